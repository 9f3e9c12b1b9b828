#pragma once

#include "AlertPresenter.h"

namespace quorvel {

// A modal informational message box: the title as its text, the body as informative text.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    void present(const QString &title, const QString &body) override;
};

} // namespace quorvel
