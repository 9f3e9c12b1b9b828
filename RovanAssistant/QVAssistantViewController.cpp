/*
 * Runs the set-up assistant as a page state machine driven by the view: Next and Back move
 * m_currentStep through welcome, router, login, the optional remote page and success, and keep the
 * shown page, buttons and texts in step. The welcome step creates a data source and starts its
 * router search. The router and login steps ask the router on a QThread job through runCheck, and
 * each answer comes back to the main thread only while its cancel flag is still the current one.
 * The success step starts the save job. It builds a temporary location off the main thread and
 * reports five stages, each waited for on the main thread. It has the main thread store the
 * location with a blocking call, then finishes with the sixth stage. Job counters let the
 * destructor wait until no job still refers to this object.
 */
#include "QVAssistantViewController.h"

#include "AlertParams.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxPhoneHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVNetworkHelper.h"
#include "RVUserDefaults.h"
#include "RouterAddress.h"
#include "RouterTypes.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

namespace quorvel {

namespace {

// Progress after the n-th stage of a save; nothing for a stage that leaves it as it is.
std::optional<double> progressForStage(int stage)
{
    // Stage 4 leaves the progress unchanged, so the six stages of a save show 0.25, 0.5, 0.75,
    // 0.75, 0.9 and 1.0.
    switch (stage) {
    case 1:
        return 0.25;
    case 2:
        return 0.5;
    case 3:
        return 0.75;
    case 5:
        return 0.9;
    case 6:
        return 1.0;
    default:
        return std::nullopt;
    }
}

void showError(const QString &bodyKey)
{
    // An alert titled "Error" whose body is the translation of bodyKey, flagged with
    // ignoreErrorMessageShown.
    AlertParams alert;
    alert.title = tr_(QStringLiteral("Error"));
    alert.body = tr_(bodyKey);
    alert.ignoreErrorMessageShown = true;
    RVApplicationHelper::showAlertWithParams(alert);
}

// The values of a new location that the save job worked out, onto the stored object.
void copyNewLocationValues(const QVPreferences &from, QVPreferences &to)
{
    to.setHostName(from.hostName());
    to.setUserName(from.userName());
    to.setPassWord(from.passWord());
    to.setLoginError(from.loginError());
    to.setRemoteHostName(from.remoteHostName());
    to.setRemoteUserName(from.remoteUserName());
    to.setRemotePassWord(from.remotePassWord());
    to.setRemotesslPort(from.remotesslPort());
    // Remote access is stored switched off whatever the source says.
    to.setRemoteAccess(false);
    to.setBoxLanguage(from.boxLanguage());
    to.setUseLUA(from.useLUA());
    // Without a definition on the source, the target keeps the one it had.
    if (from.hasConfigDefinition())
        to.setConfigDefinition(from.configDefinition());
    to.setDefaultCallArt(from.defaultCallArt());
    to.setHideOwnNumber(from.hideOwnNumber());
    to.setLines(from.lines());
    to.setFaxLines(from.faxLines());
    to.setExtensions(from.extensions());
    to.setLocationName(from.locationName());
    to.setPrefixis(from.prefixis());
    to.setBroadcastaddress(from.broadcastaddress());
    to.setMacaddress(from.macaddress());
    to.setAutoRemoteAccess(from.autoRemoteAccess());
    to.setAppleScripts(from.appleScripts());
    to.setAppleScriptsParams(from.appleScriptsParams());
    to.setCallAutoClose(from.callAutoClose());
    to.setUseCallmonitor(from.useCallmonitor());
    to.setCbcNumbers(from.cbcNumbers());
    to.setCbcUse(from.cbcUse());
    to.setConfirmDial(from.confirmDial());
    to.setUseReverseSearch(from.useReverseSearch());
    to.setShowCallOptions(from.showCallOptions());
    to.setUseNotifier(from.useNotifier());
    to.setUseNotifications(from.useNotifications());
    to.setDialPort(from.dialPort());
    to.setFTPUsername(from.FTPUsername());
    to.setFTPPassWord(from.FTPPassWord());
}

} // namespace

QVAssistantViewController &QVAssistantViewController::sharedController()
{
    // Created once on first use and never deleted, so it lasts for the rest of the process.
    static auto *controller = new QVAssistantViewController();
    return *controller;
}

QVAssistantViewController::QVAssistantViewController(QObject *parent)
    : QObject(parent)
{
}

QVAssistantViewController::~QVAssistantViewController()
{
    // A save or check job still running reports to this object; wait for it.
    stopCheck();
    // Jobs capture this, so the object has to outlive them; pumping events lets their queued
    // finished handlers run and bring the counters down to zero.
    while (m_runningSaves.load() > 0 || m_runningChecks.load() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QList<DiscoveredRouter> QVAssistantViewController::devices() const
{
    // Empty until the first search has created a data source.
    return m_datasource ? m_datasource->devices() : QList<DiscoveredRouter>();
}

QString QVAssistantViewController::windowTitle()
{
    return tr_(QStringLiteral("assistantWindowTitle")).arg(RVApplicationHelper::applicationBundleName());
}

QString QVAssistantViewController::welcomeText() const
{
    if (m_useXibWelcomeText)
        return QString();
    const QString name = RVApplicationHelper::applicationBundleName();
    // The program name fills both placeholders of the welcome text.
    return tr_(QStringLiteral("assistantWelcomeText")).arg(name, name);
}

QString QVAssistantViewController::successText() const
{
    if (m_useXibWelcomeText)
        return QString();
    return tr_(QStringLiteral("assistantSuccessText")).arg(RVApplicationHelper::applicationBundleName());
}

void QVAssistantViewController::openAssistant(bool useXibWelcomeText)
{
    // Stops a running check before anything is reset, so its answer cannot reach the fresh welcome
    // page.
    stopCheck();
    m_useXibWelcomeText = useXibWelcomeText;
    m_currentStep = AssistantWelcome;
    m_tab = 0;
    m_choosenHost.clear();
    m_typedHost.clear();
    m_userName.clear();
    m_password.clear();
    m_remotePassword.clear();
    m_loginProblemText.clear();
    m_loginTries = 0;
    m_progress = 0;
    showPage(AssistantWelcome, true);
    // The welcome page has its own start control, so both buttons are hidden.
    setButtons(std::nullopt, std::nullopt);
    emit windowShowRequested();
}

void QVAssistantViewController::showPage(AssistantStep page, bool forward)
{
    // Kept apart from m_currentStep because the two can differ, for instance when the remote page
    // is skipped; lastStep reads it.
    m_shownPage = page;
    emit pageChanged(page, forward);
}

void QVAssistantViewController::setButtons(const std::optional<QString> &back, const std::optional<QString> &next)
{
    // A hidden button keeps its previous title; titles change only for buttons that are shown.
    m_back.visible = back.has_value();
    m_next.visible = next.has_value();
    if (next)
        m_next.title = *next;
    if (back)
        m_back.title = *back;
    emit changed();
}

void QVAssistantViewController::setTab(int tab)
{
    m_tab = tab;
    // Outside the router step the tab is only recorded.
    if (m_currentStep != AssistantRouter)
        return;
    // Both tabs go on with Next: the found routers' tab once a row is selected, by mouse or keys.
    m_choosenHost.clear();
    setButtons(tr_(QStringLiteral("Back")), tr_(QStringLiteral("next")));
}

bool QVAssistantViewController::nextEnabled() const
{
    if (m_checking || !m_next.visible)
        return false;
    // On the router step with tab 0 and nothing selected this is false. On tab 1 it is true even
    // with an empty typed host, and chooseAssistant then does nothing.
    return m_currentStep != AssistantRouter || m_tab != 0 || !m_choosenHost.isEmpty();
}

void QVAssistantViewController::selectRow(int row)
{
    if (m_checking || m_currentStep != AssistantRouter)
        return;
    // A row outside the list clears the choice, which disables Next on the list tab.
    m_choosenHost = row >= 0 && row < devices().size() ? devices().at(row).host : QString();
    emit changed();
}

void QVAssistantViewController::chooseRow(int row)
{
    if (m_checking || m_currentStep != AssistantRouter || row < 0 || row >= devices().size())
        return;
    // Activating a row selects it and goes on at once, as Next would.
    m_choosenHost = devices().at(row).host;
    chooseAssistant();
}

void QVAssistantViewController::chooseAssistant()
{
    // A second press while a router check runs is ignored.
    if (m_checking)
        return;
    const QString back = tr_(QStringLiteral("Back"));
    const QString next = tr_(QStringLiteral("next"));
    switch (m_currentStep) {
    case AssistantWelcome: {
        // Cleared by the searchCompleted handler below, which also has the view reload the device
        // list.
        m_searching = true;
        // A check still winding down after a Cancel may hold the old data source: it goes when
        // the last holder lets go, on its own thread.
        m_datasource = std::shared_ptr<QVAssistantDatasource>(
            new QVAssistantDatasource, [](QVAssistantDatasource *datasource) { datasource->deleteLater(); });
        // Options are set before lookupDevices so the search uses them.
        m_datasource->setSearchOptions(m_searchOptions);
        connect(m_datasource.get(), &QVAssistantDatasource::searchCompleted, this, [this] {
            m_searching = false;
            emit devicesChanged();
            emit changed();
        });
        m_datasource->lookupDevices();
        m_tab = 0;
        m_choosenHost.clear();
        showPage(AssistantRouter, true);
        setButtons(back, next);
        break;
    }
    case AssistantRouter: {
        // The typed host replaces any selection. An empty one stops silently, and a malformed one
        // raises the configuration error.
        if (m_tab == 1) {
            m_choosenHost = RouterAddress::normalized(m_typedHost);
            if (m_choosenHost.isEmpty())
                return;
            if (!RouterAddress::isValidHost(m_choosenHost)) {
                showError(QStringLiteral("assistantErrorConfig"));
                return;
            }
        }
        if (m_choosenHost.isEmpty())
            return;
        const QString host = m_choosenHost;
        // The step advances only in the callback, once the host answered with its definitions;
        // until then the page and step stay on the router page.
        runCheck([host](QVAssistantDatasource &datasource) { return datasource.configDefinitionsForHost(host); },
            [this, back, next](bool found) {
                if (!found) {
                    showError(QStringLiteral("assistantErrorConfig"));
                    return;
                }
                m_loginProblemText.clear();
                m_loginTries = 0;
                showPage(AssistantLogin, true);
                setButtons(back, next);
                ++m_currentStep;
                emit changed();
            });
        // Returns so the shared increment at the end does not run before the check has answered.
        return;
    }
    case AssistantLogin: {
        // Copies taken on the main thread, so the job never reads fields the view may change
        // meanwhile.
        const QString host = m_choosenHost;
        const QString user = m_userName;
        const QString password = m_password;
        // The page shows no old verdict while the new try runs.
        m_loginProblemText.clear();
        // Counted before the check so the problem text names this try, for example 3 for the third
        // press of Next.
        ++m_loginTries;
        runCheck(
            [host, user, password](QVAssistantDatasource &datasource) {
                return datasource.assistantDataForHost(host, user, password);
            },
            [this, back, next, host](bool read) {
                if (!read) {
                    m_loginProblemText = loginProblemFor(host);
                    emit changed();
                    return;
                }
                // With remote access the step goes from 2 to 3. Otherwise it is raised here and
                // again below, from 2 to 4, so the remote page is skipped.
                if (m_datasource->remoteAccessEnabled() && !m_skipRemoteAccess) {
                    m_remotePasswordTitle = tr_(m_datasource->useMyFRITZ() ? QStringLiteral("myfritzPassTitle")
                                                                            : QStringLiteral("remotePassTitle"));
                    showPage(AssistantRemote, true);
                    setButtons(back, next);
                } else {
                    ++m_currentStep;
                    showPage(AssistantSuccess, true);
                    setButtons(std::nullopt, tr_(QStringLiteral("saveTitle")));
                }
                // Shared by both branches above.
                ++m_currentStep;
                emit changed();
            });
        return;
    }
    case AssistantRemote:
        showPage(AssistantSuccess, true);
        setButtons(std::nullopt, tr_(QStringLiteral("saveTitle")));
        break;
    case AssistantSuccess:
        // Starts the save job; both buttons hide while it runs, and the step stays on the success
        // page.
        doneAction();
        setButtons(std::nullopt, std::nullopt);
        return;
    default:
        setButtons(back, next);
        break;
    }
    ++m_currentStep;
    emit changed();
}

void QVAssistantViewController::lastStep()
{
    // Back is ignored while a check or a save runs.
    if (m_checking || m_saving)
        return;
    const QString back = tr_(QStringLiteral("Back"));
    const QString next = tr_(QStringLiteral("next"));
    // The step before the decrement picks the case.
    const int former = m_currentStep;
    --m_currentStep;
    switch (former) {
    case AssistantRouter:
        showPage(AssistantWelcome, false);
        setButtons(std::nullopt, std::nullopt);
        break;
    case AssistantLogin:
        // The typed host stays for tab 1. The list's selection is dropped, so Next needs a new
        // one.
        m_choosenHost = m_tab == 1 ? m_choosenHost : QString();
        showPage(AssistantRouter, false);
        setButtons(back, next);
        break;
    case AssistantRemote:
        showPage(AssistantLogin, false);
        setButtons(back, next);
        break;
    case AssistantSuccess:
        // The remote page was left out when remote access is off: back to the login page.
        if (m_shownPage == AssistantSuccess && (m_skipRemoteAccess || !m_datasource || !m_datasource->remoteAccessEnabled())) {
            --m_currentStep;
            showPage(AssistantLogin, false);
        } else {
            showPage(AssistantRemote, false);
        }
        setButtons(back, next);
        break;
    default:
        // Undoes the decrement when there is no earlier page, so the welcome step stays at 0 and
        // nothing is signalled.
        ++m_currentStep;
        return;
    }
    emit changed();
}

void QVAssistantViewController::chooseManual()
{
    emit windowHideRequested();
    // Without a manual set-up callback the window only hides.
    if (m_manual)
        m_manual();
}

void QVAssistantViewController::cancel()
{
    stopCheck();
    emit windowHideRequested();
}

void QVAssistantViewController::stopCheck()
{
    // Nothing to stop when no check runs.
    if (!m_checkFlag)
        return;
    // The job is not waited for. Resetting the flag is what makes its pending answer be dropped in
    // runCheck.
    RouterExchange::cancel(m_checkFlag);
    m_checkFlag.reset();
    m_checking = false;
    emit changed();
}

void QVAssistantViewController::runCheck(std::function<bool(QVAssistantDatasource &)> check,
    std::function<void(bool)> done)
{
    m_checking = true;
    m_checkFlag = RouterExchange::newCancelFlag();
    emit changed();
    // Copies held by the job, so a later search or Cancel that replaces m_datasource or
    // m_checkFlag leaves it with what it started with.
    const auto flag = m_checkFlag;
    const auto datasource = m_datasource;
    // Lowered only by the finished handler below; the destructor waits for it to reach zero.
    ++m_runningChecks;
    QThread *job = QThread::create([this, flag, datasource, check = std::move(check), done = std::move(done)] {
        bool answer = false;
        {
            // The check runs under the cancel flag of this try.
            const RouterExchange::CancelScope scope(flag);
            // The user types the password on this very page, not in the preferences. The alerts
            // are about this try, not about the current location: each try may raise its own.
            const RVApplicationHelper::AlertScope alerts([](AlertParams alert) {
                // A wrong-password alert from this try gets the assistant's own wording instead of
                // the general one.
                if (alert.body == tr_(QStringLiteral("errorWrongPass")))
                    alert.body = tr_(QStringLiteral("assistantWrongPass"));
                alert.ignoreErrorMessageShown = true;
                return alert;
            });
            // Runs on the job thread; the data source's values are read later on the main thread,
            // in done.
            answer = check(*datasource);
        }
        QMetaObject::invokeMethod(
            this,
            [this, flag, answer, done] {
                // A stale answer, after a Cancel or from an older check, is dropped and leaves the
                // page as it is.
                if (flag != m_checkFlag)
                    return;
                m_checkFlag.reset();
                m_checking = false;
                emit changed();
                done(answer);
            },
            Qt::QueuedConnection);
    });
    // Runs on this object's thread once the job ends, whether its answer was used or dropped.
    connect(job, &QThread::finished, this, [this, job] {
        job->deleteLater();
        --m_runningChecks;
    });
    job->start();
}

QString QVAssistantViewController::loginProblemFor(const QString &host) const
{
    // No problem text before the first search created a data source.
    if (!m_datasource)
        return QString();
    using Problem = QVAssistantDatasource::LoginProblem;
    QString text;
    switch (m_datasource->loginProblem()) {
    case Problem::None:
        // No problem means no text at all, not even the try number.
        return QString();
    case Problem::Refused:
        text = tr_(QStringLiteral("assistantWrongPass"));
        break;
    case Problem::Blocked:
        text = tr_(QStringLiteral("errorBlockTime")).arg(m_datasource->loginBlockSeconds());
        break;
    case Problem::NoAnswer:
        text = tr_(QStringLiteral("assistantLoginNoAnswer")).arg(host);
        break;
    case Problem::Unreadable:
        text = tr_(QStringLiteral("assistantLoginUnreadable")).arg(host);
        break;
    case Problem::NoAdminRights:
        text = tr_(QStringLiteral("missingUserRightsAssistant")).arg(RVApplicationHelper::applicationBundleName());
        break;
    case Problem::NoValues:
        text = tr_(QStringLiteral("assistantLoginNoValues")).arg(host);
        break;
    }
    // The try number comes first, then the reason; a third refused try shows 3 with the
    // wrong-password text.
    return tr_(QStringLiteral("assistantLoginTry")).arg(m_loginTries).arg(text);
}

QString QVAssistantViewController::foundRouterText() const
{
    if (!m_datasource || m_choosenHost.isEmpty())
        return QString();
    const QString model = m_datasource->preferences().name;
    // The generic "Location" text stands in when the definitions gave no name.
    return tr_(QStringLiteral("assistantFoundRouter")).arg(model.isEmpty() ? tr_(QStringLiteral("Location")) : model, m_choosenHost);
}

QString QVAssistantViewController::summaryText() const
{
    if (!m_datasource)
        return QString();
    const AssistantSettings &settings = m_datasource->preferences();
    const QString none = tr_(QStringLiteral("assistantSummaryNone"));
    // Index 3 of the prefixes; value() gives an empty string when there are fewer than four
    // entries, and the summary then shows the none text.
    const QString areaCode = settings.prefixis.value(3);
    // The telephone by its name, with the port for those who know it by that.
    const QString dialPort = settings.dialPort.isEmpty() ? none
        : settings.dialPortName.isEmpty()               ? settings.dialPort
                                                        : QStringLiteral("%1 (%2)").arg(settings.dialPortName, settings.dialPort);
    return tr_(QStringLiteral("assistantSummary"))
        .arg(settings.name.isEmpty() ? none : settings.name, settings.host.isEmpty() ? m_choosenHost : settings.host,
            areaCode.isEmpty() ? none : areaCode, dialPort);
}

QString QVAssistantViewController::helpTextKey() const
{
    switch (m_currentStep) {
    case AssistantWelcome:
        return QStringLiteral("assistantHelp0");
    case AssistantRouter:
        return QStringLiteral("assistantHelp1");
    case AssistantLogin:
        return QStringLiteral("assistantHelp2");
    case AssistantRemote:
        // The remote page has a second help text for myFRITZ access.
        return m_datasource && m_datasource->useMyFRITZ() ? QStringLiteral("assistantHelp3_1")
                                                          : QStringLiteral("assistantHelp3");
    case AssistantSuccess:
        return QStringLiteral("assistantHelp4");
    default:
        return QString();
    }
}

QString QVAssistantViewController::helpText() const
{
    const QString key = helpTextKey();
    return key.isEmpty() ? QString() : tr_(key);
}

// Saving ------------------------------------------------------------------------------------------

void QVAssistantViewController::reportStage()
{
    // On the main thread the stage is applied directly, because a blocking queued call from the
    // object's own thread would wait for itself. From the job it waits until the main thread has
    // applied it.
    if (QThread::currentThread() == thread())
        applyStage();
    else
        QMetaObject::invokeMethod(this, [this] { applyStage(); }, Qt::BlockingQueuedConnection);
}

void QVAssistantViewController::applyStage()
{
    // Stages count up from 1 in the order they are reported; doneAction resets the count to 0.
    ++m_updateProgressLevel;
    if (const auto level = progressForStage(m_updateProgressLevel)) {
        m_progress = *level;
        emit changed();
    }
    // Emitted for every stage, including stage 4, which keeps the progress.
    emit stageReported(m_updateProgressLevel, m_progress);
}

void QVAssistantViewController::saveFailed()
{
    // Cleared before the alert and signal, so Back and a new save are possible again.
    m_saving = false;
    emit changed();
    showError(QStringLiteral("errorSaving"));
    emit saveFinished(false);
}

void QVAssistantViewController::doneAction()
{
    // A second Next during a save, or one without a data source, is ignored.
    if (m_saving || !m_datasource)
        return;
    m_progress = 0;
    m_saving = true;
    m_updateProgressLevel = 0;
    m_savedUID.clear();
    // A copy taken on the main thread; the job never touches the data source.
    const AssistantSettings settings = m_datasource->preferences();
    const QString remotePassword = m_remotePassword;
    emit changed();

    // Raised on the main thread before the job starts, so the destructor cannot miss it.
    ++m_runningSaves;
    QThread *job = QThread::create([this, settings, remotePassword] {
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        // Nothing is stored before the router accepted the login.
        const auto work = QVPreferences::initWithProfileID(manager.newProfileNumber());
        work->setHostName(settings.host);
        work->setUserName(settings.userName);
        work->setPassWord(settings.pass);
        work->setLoginError(false);
        work->setRemoteHostName(settings.remoteHost);
        work->setRemoteUserName(settings.remoteUser);
        work->setRemotesslPort(settings.remoteSSLPort.toInt());
        work->setRemoteAccess(false);
        work->setSessionID(QStringLiteral(""));
        work->setRemoteSessionID(QStringLiteral(""));
        work->setUpdateTime(0);
        work->setRemoteUpdateTime(0);
        // Stage 1, 0.25.
        reportStage();

        work->setBoxLanguage(RVBoxSystemHelper::requestBoxLanguageUsePreferences(work));
        const auto session = work->sessionManager();
        // Without a logged-in session the save stops here and saveFailed runs on the main thread;
        // nothing is stored.
        if (!session || session->sessionResult() != QVSessionLoggedIn) {
            QMetaObject::invokeMethod(this, [this] { saveFailed(); }, Qt::QueuedConnection);
            return;
        }
        // Stage 2, 0.5.
        reportStage();

        // The definitions are set only when the router returned them.
        if (const auto definitions = RVBoxSystemHelper::configDefinitionsForPreferences(work))
            work->setConfigDefinition(*definitions);
        // Lines, extensions and fax lines are read from the router only while there is no login
        // error; otherwise they are stored empty.
        if (!work->loginError()) {
            work->setLines(RVBoxPhoneHelper::getLinesFromBoxAndMerge({}, work));
            work->setExtensions(RVBoxPhoneHelper::getExtensionsFromBoxAndMerge({}, work));
            work->setFaxLines(RVBoxPhoneHelper::getFaxLinesFromBoxAndMerge({}, work));
        } else {
            work->setLines({});
            work->setExtensions({});
            work->setFaxLines({});
        }
        // Stage 3, 0.75.
        reportStage();

        work->setPassWord(settings.pass);
        work->setRemotePassWord(remotePassword);
        // Stage 4, which keeps the progress at 0.75.
        reportStage();

        work->setDefaultCallArt(0);
        work->setHideOwnNumber(false);
        work->setRemoteAccess(false);
        work->setLocationName(settings.name);
        work->setPrefixis(settings.prefixis);
        const HomeLocation home = RVNetworkHelper::getHomeLocationForHost(settings.host);
        work->setBroadcastaddress(home.broadcast);
        work->setMacaddress(home.mac);
        // Automatic remote access needs a MAC address of the home network and a configured remote
        // access.
        work->setAutoRemoteAccess(!home.mac.isEmpty() && work->isRemoteAccessConfigured());
        work->setAppleScripts({});
        work->setAppleScriptsParams({});
        work->setCallAutoClose(false);
        work->setUseCallmonitor(true);
        work->setCbcNumbers({});
        work->setCbcUse(false);
        work->setConfirmDial(true);
        work->setUseReverseSearch(true);
        work->setShowCallOptions(true);
        work->setUseNotifier(false);
        work->setUseNotifications(false);
        // toInt gives 0 for an empty or non-numeric port.
        work->setDialPortInt(settings.dialPort.toInt());
        work->setFTPUsername(QStringLiteral(""));
        work->setFTPPassWord(QStringLiteral(""));

        bool stored = false;
        // Stored on the main thread, which owns the preferences manager. The blocking call is what
        // keeps the reference to the local stored valid until storeLocation returns.
        QMetaObject::invokeMethod(
            this, [this, work, &stored] { stored = storeLocation(work); }, Qt::BlockingQueuedConnection);
        if (!stored) {
            // On failure saveFailed is queued and the job ends without the last stages.
            QMetaObject::invokeMethod(this, [this] { saveFailed(); }, Qt::QueuedConnection);
            return;
        }
        // Only for a location without a login error.
        if (!work->loginError())
            RVBoxConnectionHelper::dialWithAction(QStringLiteral("CALLon"), QStringLiteral(""), QStringLiteral(""), work);
        // Stage 5, 0.9; stage 6 follows in finishSavePreferences on the main thread.
        reportStage();
        QMetaObject::invokeMethod(this, [this] { finishSavePreferences(); }, Qt::QueuedConnection);
    });
    connect(job, &QThread::finished, this, [this, job] {
        job->deleteLater();
        --m_runningSaves;
    });
    job->start();
}

bool QVAssistantViewController::storeLocation(const std::shared_ptr<QVPreferences> &work)
{
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    // A new location is created first, and its stored preferences object receives the job's
    // values.
    const QString uid = manager.addNewLocation();
    const auto location = manager.locationPreferencesForUID(uid);
    if (!location)
        return false;
    copyNewLocationValues(*work, *location);
    if (!location->save()) {
        // A location that could not be saved is removed again, so no half-stored location remains.
        manager.removeLocationForID(uid);
        return false;
    }
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    // The new location becomes the current one, written out before it is activated.
    defaults.setValue(QStringLiteral("CurrentLocation"), uid);
    defaults.synchronize();
    manager.activateCurrentLocation();
    m_savedUID = uid;
    return true;
}

void QVAssistantViewController::finishSavePreferences()
{
    // Stage 6 sets the progress to 1.
    applyStage();
    NotificationCenter::defaultCenter().post(QStringLiteral("ACTIVATESETTINGS"));
    m_saving = false;
    emit changed();
    emit windowHideRequested();
    emit saveFinished(true);
}

} // namespace quorvel
