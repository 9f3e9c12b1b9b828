#pragma once

#include "AlertParams.h"

#include <QString>

#include <functional>

namespace quorvel {

class AlertPresenter;

// Error alerts under the first-alert-only rule, raised by the router work on any thread.
class ApplicationAlerts
{
public:
    // Shows an alert on the main thread (called from another thread, it is handed over without
    // waiting). An alert without ignoreErrorMessageShown YES is shown only while the current
    // location's error-shown flag is clear, and sets it.
    static void showAlertWithParams(const AlertParams &params);

    // Where alerts go. Without a presenter they are only logged. The caller keeps ownership.
    static void setAlertPresenter(AlertPresenter *presenter);
    static AlertPresenter *alertPresenter();
    // From the program's end on, alerts are only logged.
    static void stopPresentingAlerts();

    // While a scope lives on a thread, the alerts raised there pass through its function first,
    // which may change their texts for the window that started the work, or take an alert over
    // (answer one without title and body: nothing is shown).
    class AlertScope
    {
    public:
        explicit AlertScope(std::function<AlertParams(AlertParams)> rewrite);
        ~AlertScope();
        AlertScope(const AlertScope &) = delete;
        AlertScope &operator=(const AlertScope &) = delete;

    private:
        std::function<AlertParams(AlertParams)> m_previous;
    };
};

} // namespace quorvel
