#pragma once

#include <QString>

#include <functional>

class QObject;

namespace quorvel {

// Shows one alert to the user. The application installs message boxes; tests install a
// recorder. Called on the main thread only.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert. The program's message boxes return at once and stay until closed, so a
    // caller never waits on the user; a test's recorder keeps it.
    virtual void present(const QString &title, const QString &body) = 0;
    // Shows the alert modal to one window (a sheet) and returns at once; completion runs on the
    // main thread once it was closed. The default shows it and completes before returning.
    virtual void presentAsSheet(const QString &title, const QString &body, QObject *window,
        std::function<void()> completion)
    {
        Q_UNUSED(window);
        present(title, body);
        if (completion)
            completion();
    }
};

} // namespace quorvel
