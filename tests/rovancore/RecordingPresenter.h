/*
 * present() appends each title and body pair to shown in call order; bodies() returns just the
 * bodies, in the same order, for tests that compare texts only.
 */
#pragma once

#include "AlertPresenter.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace quorvel::testing {

// Keeps the alerts instead of showing them.
class RecordingPresenter final : public AlertPresenter
{
public:
    void present(const QString &title, const QString &body) override { shown.append({ title, body }); }
    QStringList bodies() const
    {
        QStringList out;
        for (const auto &alert : shown)
            out << alert.second;
        return out;
    }
    QList<QPair<QString, QString>> shown;
};

} // namespace quorvel::testing
