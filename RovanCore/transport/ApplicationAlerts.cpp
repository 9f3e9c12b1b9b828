/*
 * Routes error alerts raised on any thread to the main thread, where they pass the current
 * location's first-alert-only flag and then reach the presenter, or only the log. A thread-local
 * rewrite function, installed and restored by AlertScope, reshapes or swallows each alert before
 * anything else. The presenter pointer and the presenting switch are process-wide atomics.
 */
#include "ApplicationAlerts.h"

#include "AlertPresenter.h"
#include "MainThread.h"
#include "QVPreferencesManager.h"
#include "RouterExchange.h"

#include <QLoggingCategory>

#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcAlert, "quorvel.alert")

namespace quorvel {

namespace {
std::atomic<AlertPresenter *> s_presenter{nullptr};
std::atomic<bool> s_presenting{true};
} // namespace

void ApplicationAlerts::setAlertPresenter(AlertPresenter *presenter)
{
    s_presenter.store(presenter);
}

AlertPresenter *ApplicationAlerts::alertPresenter()
{
    return s_presenter.load();
}

void ApplicationAlerts::stopPresentingAlerts()
{
    s_presenting.store(false);
}

namespace {
thread_local std::function<AlertParams(AlertParams)> t_alertRewrite;
} // namespace

// Scopes nest: each keeps the rewrite it replaces and its destructor puts that one back, so scopes
// on a thread must end in reverse order.
ApplicationAlerts::AlertScope::AlertScope(std::function<AlertParams(AlertParams)> rewrite)
    : m_previous(std::exchange(t_alertRewrite, std::move(rewrite)))
{
}

ApplicationAlerts::AlertScope::~AlertScope()
{
    t_alertRewrite = std::move(m_previous);
}

void ApplicationAlerts::showAlertWithParams(const AlertParams &raised)
{
    const AlertParams params = t_alertRewrite ? t_alertRewrite(raised) : raised;
    // A scope that took the alert over left nothing to show.
    if (!params.title && !params.body)
        return;
    if (!isMainThread()) {
        // A job the user stopped has nothing more to say.
        if (RouterExchange::isCancelled())
            return;
        // The already rewritten alert is queued without waiting; on the main thread it passes that
        // thread's scope, if one lives there, once more.
        runOnMainThread([params] { showAlertWithParams(params); }, false);
        return;
    }
    const bool ignoreFlag = params.ignoreErrorMessageShown.value_or(false);
    // An alert with both texts and ignoreErrorMessageShown skips the flag entirely; one with the
    // flag but a missing text still needs a clear flag, yet leaves it clear.
    const bool bypassesFlag = ignoreFlag && params.title && params.body;
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    if (!bypassesFlag) {
        if (location && location->errorMessageShown())
            return;
        if (location && !ignoreFlag)
            location->setErrorMessageShown(true);
    }
    const QString title = params.title.value_or(QString());
    const QString body = params.body.value_or(QString());
    AlertPresenter *presenter = s_presenter.load();
    if (presenter && s_presenting.load())
        presenter->present(title, body);
    else
        qCWarning(lcAlert).noquote() << "alert:" << title << "-" << body;
}

} // namespace quorvel
