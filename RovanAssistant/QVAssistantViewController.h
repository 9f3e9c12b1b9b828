#pragma once

#include "QVAssistantDatasource.h"
#include "RouterExchange.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <memory>

namespace quorvel {

class QVPreferences;

// The pages of the set-up assistant.
enum AssistantStep : int {
    AssistantWelcome = 0,
    AssistantRouter = 1,
    AssistantLogin = 2,
    AssistantRemote = 3,
    AssistantSuccess = 4,
};

// The set-up assistant without its widgets: which page shows, the state of the back and next
// buttons and the indicators, the help text, and the job that turns what the router told into
// the first location. The view mirrors it and forwards the user's actions. Main thread only,
// except for its save job.
class QVAssistantViewController final : public QObject
{
    Q_OBJECT

public:
    struct Button
    {
        bool visible = false;
        QString title;
        bool operator==(const Button &) const = default;
    };

    static QVAssistantViewController &sharedController();
    explicit QVAssistantViewController(QObject *parent = nullptr);
    ~QVAssistantViewController() override;

    // Starts again at the welcome page. With useXibWelcomeText the layout's welcome and success
    // texts stay, otherwise our own texts naming the program replace them. The view shows the
    // window on windowShowRequested.
    void openAssistant(bool useXibWelcomeText);

    // Next (also the welcome page's start control), back, and the table row chosen.
    void chooseAssistant();
    void lastStep();
    void chooseRow(int row);
    // A row of the found routers selected without going on (keyboard); -1 for none.
    void selectRow(int row);
    // The router page's tab: 0 the list of found routers, 1 a typed host.
    void setTab(int tab);
    // The welcome page's manual set-up: hides the window and hands over to the shell.
    void chooseManual();
    // Closes the window without a location, at once: a router check that runs is stopped.
    void cancel();
    // What the manual choice opens instead (the preferences window with a new location).
    void setManualSetUp(std::function<void()> manual) { m_manual = std::move(manual); }

    // The fields the view keeps up to date.
    void setTypedHost(const QString &text) { m_typedHost = text; }
    void setUserName(const QString &text) { m_userName = text; }
    void setPassword(const QString &text) { m_password = text; }
    void setRemotePassword(const QString &text) { m_remotePassword = text; }

    int currentStep() const { return m_currentStep; }
    AssistantStep shownPage() const { return m_shownPage; }
    int tab() const { return m_tab; }
    QString choosenHost() const { return m_choosenHost; }
    Button backButton() const { return m_back; }
    Button nextButton() const { return m_next; }
    bool buttonsEnabled() const { return !m_checking; }
    // Next can act: not while a check runs, nor on the found routers' tab without a selection.
    bool nextEnabled() const;
    bool isSearching() const { return m_searching; }
    bool isCheckingLogin() const { return m_checking && m_currentStep == AssistantLogin; }
    // A router check of the next button runs on its job.
    bool isChecking() const { return m_checking; }
    int checksRunning() const { return m_runningChecks.load(); }
    // The router the router page chose, for the login page: its model and address.
    QString foundRouterText() const;
    // What the save will store, for the last page: location name, router, area code, dial port.
    QString summaryText() const;
    QString remotePasswordTitle() const { return m_remotePasswordTitle; }
    // Why the last login check on the login page failed, for the page itself; "" when it did not.
    // Each failed try says so anew, with its number.
    QString loginProblemText() const { return m_loginProblemText; }
    bool useXibWelcomeText() const { return m_useXibWelcomeText; }
    bool skipRemoteAccess() const { return m_skipRemoteAccess; }
    void setSkipRemoteAccess(bool skip) { m_skipRemoteAccess = skip; }
    QVAssistantDatasource *datasource() const { return m_datasource.get(); }
    QList<DiscoveredRouter> devices() const;

    // The welcome and success texts of this opening; empty when the layout's own texts stay.
    QString welcomeText() const;
    QString successText() const;
    static QString windowTitle();

    // The help text for the page on show.
    QString helpTextKey() const;
    QString helpText() const;

    // Progress of the save job: 0 to 1, and whether it runs.
    double progress() const { return m_progress; }
    bool isSaving() const { return m_saving; }
    int savesRunning() const { return m_runningSaves.load(); }
    // The uid of the location the last save made, "" when none.
    QString savedUID() const { return m_savedUID; }

    // For tests: the search settings of the next data source.
    void setSearchOptions(const QVAssistantDatasource::SearchOptions &options) { m_searchOptions = options; }

    // The n-th stage of a save (n from 1) reached; applied at once on the main thread, else
    // handed over and waited for.
    void reportStage();

Q_SIGNALS:
    // Any of the states above changed.
    void changed();
    // The page on show changed; forward is the direction of the push.
    void pageChanged(AssistantStep page, bool forward);
    void devicesChanged();
    void windowShowRequested();
    void windowHideRequested();
    // The n-th stage of the running save was reported, with the progress it left.
    void stageReported(int stage, double progress);
    // A save job ended, with a stored location or not.
    void saveFinished(bool saved);

private:
    void showPage(AssistantStep page, bool forward);
    void setButtons(const std::optional<QString> &back, const std::optional<QString> &next);
    void doneAction();
    void applyStage();
    void finishSavePreferences();
    void saveFailed();
    // Main thread: stores the new location from the logged-in one; false when it could not.
    bool storeLocation(const std::shared_ptr<QVPreferences> &work);
    // Runs a router check of the data source on a job of its own; done gets its answer on the
    // main thread unless the check was cancelled meanwhile.
    void runCheck(std::function<bool(QVAssistantDatasource &)> check, std::function<void(bool)> done);
    void stopCheck();

    int m_currentStep = AssistantWelcome;
    AssistantStep m_shownPage = AssistantWelcome;
    int m_tab = 0;
    QString m_choosenHost;
    QString m_typedHost;
    QString m_userName;
    QString m_password;
    QString m_remotePassword;
    QString m_remotePasswordTitle;
    QString loginProblemFor(const QString &host) const;

    QString m_loginProblemText;
    // Login checks tried on the login page since it was reached.
    int m_loginTries = 0;
    Button m_back;
    Button m_next;
    bool m_checking = false;
    bool m_searching = false;
    bool m_skipRemoteAccess = false;
    bool m_useXibWelcomeText = false;
    double m_progress = 0;
    bool m_saving = false;
    int m_updateProgressLevel = 0;
    std::atomic<int> m_runningSaves { 0 };
    QString m_savedUID;
    // Shared with a check that runs, which may outlive a new search.
    std::shared_ptr<QVAssistantDatasource> m_datasource;
    RouterExchange::CancelFlag m_checkFlag;
    std::atomic<int> m_runningChecks { 0 };
    QVAssistantDatasource::SearchOptions m_searchOptions;
    std::function<void()> m_manual;
};

} // namespace quorvel
