#pragma once

#include <QString>

namespace quorvel {

// Shows one alert to the user. The application installs a modal message box; tests install a
// recorder. Called on the main thread only.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const QString &title, const QString &body) = 0;
};

} // namespace quorvel
