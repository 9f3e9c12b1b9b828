#pragma once

#include "AlertPresenter.h"

#include <QPointer>
#include <QList>

class QMessageBox;

namespace quorvel {

// Error alerts as warning message boxes: the title as its text, the body as informative text.
// A box is opened from the event loop and never waits in a loop of its own, so whatever asked
// for it (a login during start-up) carries on and the program can still be ended while the box
// is open.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    ~MessageBoxAlertPresenter() override;

    void present(const QString &title, const QString &body) override;

    // The boxes open now (for tests).
    QList<QMessageBox *> openBoxes() const;

private:
    QList<QPointer<QMessageBox>> m_boxes;
};

} // namespace quorvel
