#pragma once

#include "AlertPresenter.h"

namespace quorvel {

// Informational message boxes: the title as their text, the body as informative text. A sheet
// is a window-modal box that does not block the caller.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    void present(const QString &title, const QString &body) override;
    void presentAsSheet(const QString &title, const QString &body, QObject *window,
        std::function<void()> completion) override;
};

} // namespace quorvel
