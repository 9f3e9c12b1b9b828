/*
 * Controls the call-monitor window. It follows calls from StreamListener, keeps the current call,
 * runs the memo and contact sheets, and sends signals the window acts on. The current call, the
 * memo's call and the contact's call are held by uid, not by row, because rows shift as calls are
 * added or removed. Notification-center posts update or reload the list. While the window is open,
 * a one-second timer refreshes running durations. closeCallmonitor saves an open memo first, then
 * removes ended calls and resets the profile's counters.
 */
#include "QVCallmonitorController.h"

#include "AddressBookLinks.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "RVBoxConnectionHelper.h"
#include "StreamListener.h"
#include "UserDefaults.h"
#include "methods.h"
#include "Clock.h"

#include <QLoggingCategory>

#include <utility>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcMonitorController, "quorvel.windows.monitor")

const QString kUpdateCallmonitorDetails = QStringLiteral("UPDATECALLMONITORDETAILS");
const QString kReloadCurrentCalls = QStringLiteral("RELOADCURRENTCALLS");
const QString kAlwaysOnTop = QStringLiteral("monitorAlwaysOnTop");
const QString kExpanded = QStringLiteral("monitorExpanded");
const QString kUseWindowAnimation = QStringLiteral("UseWindowAnimation");

// The stored value wins whenever one exists; an absent key gives whenAbsent, e.g. true for
// kExpanded.
bool defaultsFlag(const QString &key, bool whenAbsent)
{
    const QVariant value = UserDefaults::standard().value(key);
    return value.isValid() ? value.toBool() : whenAbsent;
}

std::shared_ptr<QVPreferences> currentLocation()
{
    return QVPreferencesManager::sharedManager().currentPreferences();
}
} // namespace

QVCallmonitorController::QVCallmonitorController(StreamListener &listener, CallinglistRef store, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
    , m_store(store)
    , m_model(listener)
    , m_memoSheet(store)
    , m_contactSheet(store)
    , m_openLink(&AddressBookLinks::openLink)
{
    // One-second ticks, so a running duration moves on each second.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &QVCallmonitorController::refresh);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // An update also follows a newly ringing or dialled call and may auto-close the window; see
    // updateCallmonitor.
    center.addObserver(kUpdateCallmonitorDetails, this, [this](QObject *) { updateCallmonitor(); });
    // A reload only rebuilds the list and keeps the current call, unlike an update.
    center.addObserver(kReloadCurrentCalls, this, [this](QObject *) {
        m_model.reload();
        closeSheetsOfGoneCalls();
        emit currentRowChanged(currentCall());
    });
}

QVCallmonitorController::~QVCallmonitorController()
{
    // Removes the observers added in the constructor; their lambdas capture this.
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool QVCallmonitorController::autoClose() const
{
    const auto prefs = currentLocation();
    return prefs && prefs->callAutoClose();
}

bool QVCallmonitorController::alwaysOnTop() const
{
    return defaultsFlag(kAlwaysOnTop, false);
}

int QVCallmonitorController::currentCall() const
{
    // No current uid gives -1; otherwise the row is whatever indexForUID returns for the uid,
    // which callForUID treats as absent when negative.
    return m_currentUID.isEmpty() ? -1 : int(m_listener.indexForUID(m_currentUID));
}

const MonitorCall *QVCallmonitorController::callForUID(const QString &uid) const
{
    if (uid.isEmpty())
        return nullptr;
    const qsizetype i = m_listener.indexForUID(uid);
    // The pointer points into the listener's list and is valid only until that list changes.
    return i < 0 ? nullptr : &m_listener.monitorCalls().at(i);
}

QString QVCallmonitorController::activeProfile() const
{
    const auto prefs = currentLocation();
    return prefs ? prefs->activeProfile() : QString();
}

// Opening and following the calls

void QVCallmonitorController::openCallmonitorWindow()
{
    // The fade is used only when the window is not already open, and animation defaults to on.
    const bool fadeIn = !m_open && defaultsFlag(kUseWindowAnimation, true);
    // With no current call, the first call in the list becomes current.
    if (currentCall() < 0 && !m_listener.monitorCalls().isEmpty())
        m_currentUID = m_listener.monitorCalls().constFirst().uid;
    m_open = true;
    m_model.reload();
    setExpanded(defaultsFlag(kExpanded, true));
    emit autoCloseChanged(autoClose());
    emit alwaysOnTopChanged(alwaysOnTop());
    // Kept above the other windows, the monitor does not take the keys from the program the user
    // works in when a call comes; a call the user has just dialled here is the work, so it does.
    const QList<MonitorCall> &calls = m_listener.monitorCalls();
    // Example: with always-on-top set, a newest RING gives false, so the window opens without
    // taking the keys, while a newest DIAL gives true.
    const bool ownDial = !calls.isEmpty() && calls.constLast().cmd == CallMonitorCommand::DIAL;
    emit openRequested(!alwaysOnTop() || ownDial, fadeIn);
    showDetails();
    emit currentRowChanged(currentCall());
    // The details and durations are refreshed once now; after that the timer does it each second.
    refresh();
    if (!m_timer.isActive())
        m_timer.start();
}

void QVCallmonitorController::updateCallmonitor()
{
    emit alwaysOnTopChanged(alwaysOnTop());
    m_model.reload();
    closeSheetsOfGoneCalls();
    const QList<MonitorCall> &calls = m_listener.monitorCalls();
    using namespace CallMonitorCommand;
    // A dial the router did not take up draws the eye like a new call: its reason is to be read,
    // so it is shown and the window stays open for it.
    const auto follows = [](const MonitorCall &call) {
        return call.cmd == RING || call.cmd == DIAL || call.cmd == CALL
            || (call.cmd == DISCONNECT && !call.dialError.isEmpty());
    };
    // Only the newest call is followed. It becomes current when its uid or cmd differs from the
    // last one followed, or when no call is current; if the same update repeats, the row the user
    // picked since is kept.
    if (!calls.isEmpty() && follows(calls.constLast())) {
        const MonitorCall &newest = calls.constLast();
        if (newest.uid != m_followedUID || newest.cmd != m_followedCmd || currentCall() < 0) {
            m_followedUID = newest.uid;
            m_followedCmd = newest.cmd;
            setCurrent(newest.uid);
        } else {
            showDetails();
            emit currentRowChanged(currentCall());
        }
        // A followed call returns before the auto-close check, so the window stays open for it.
        return;
    }
    // If the current call has left the list, the first remaining call becomes current, or none
    // when the list is empty.
    if (currentCall() < 0)
        m_currentUID = calls.isEmpty() ? QString() : calls.constFirst().uid;
    showDetails();
    emit currentRowChanged(currentCall());
    // A name found later or a changed contact also comes here while the window is hidden;
    // closing then would mark calls seen that nobody saw.
    if (m_open && autoClose())
        closeCallmonitor();
}

void QVCallmonitorController::selectRow(int row)
{
    const QList<MonitorCall> &calls = m_listener.monitorCalls();
    // A row outside the list is ignored and keeps the current call.
    if (row < 0 || row >= calls.size())
        return;
    setCurrent(calls.at(row).uid);
}

void QVCallmonitorController::setCurrent(const QString &uid)
{
    m_currentUID = uid;
    showDetails();
    emit currentRowChanged(currentCall());
}

void QVCallmonitorController::showDetails()
{
    const MonitorCall *call = callForUID(m_currentUID);
    // With no current call, the details become empty defaults.
    m_details = call ? CallmonitorTexts::detailsForCall(*call, true, Clock::current().now()) : CallmonitorDetails();
    emit detailsChanged();
}

void QVCallmonitorController::refresh()
{
    const MonitorCall *call = callForUID(m_currentUID);
    // Only a connected call has a duration that moves on, so only then are the details rebuilt
    // each tick; the list's cells are refreshed on every tick.
    if (call && call->cmd == CallMonitorCommand::CONNECT) {
        m_details = CallmonitorTexts::detailsForCall(*call, true, Clock::current().now());
        emit detailsChanged();
    }
    m_model.refreshTexts();
}

void QVCallmonitorController::closeSheetsOfGoneCalls()
{
    // A contact sheet without its call has nothing to file; a memo still saves on its own.
    if (!m_contactUID.isEmpty() && !callForUID(m_contactUID))
        cancelAddContact();
}

// Buttons

void QVCallmonitorController::actionButtonClicked()
{
    // The button's meaning comes from the last details built, so it matches what the window shows.
    switch (m_details.buttonMode) {
    case CallmonitorCallBack:
        callBack();
        break;
    case CallmonitorHangUp:
        cancelCall();
        break;
    case CallmonitorNewMemo:
        openMemo();
        break;
    default:
        break;
    }
}

void QVCallmonitorController::cancelCall()
{
    // Guards against a second hang-up starting while the first one's requests wait in their event
    // loop.
    if (m_hangingUp)
        return;
    const MonitorCall *call = callForUID(m_currentUID);
    // Only a call being dialled or placed can be cancelled here.
    if (!call || (call->cmd != CallMonitorCommand::DIAL && call->cmd != CallMonitorCommand::CALL))
        return;
    const auto prefs = currentLocation();
    m_hangingUp = true;
    // The call is marked cancelled in the listener before the requests go out; call may be stale
    // after them.
    m_listener.cancelCallForUID(call->uid);
    // The requests wait in a local event loop: the list may change meanwhile, so nothing after
    // them looks at the record.
    if (prefs) {
        // A login request goes before cancelCall, the second one on the location's dial port; with
        // no location, only the listener is told.
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("login"), QString(), QString(), prefs);
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("cancelCall"), QString(), prefs->dialPort(), prefs);
    }
    m_hangingUp = false;
}

void QVCallmonitorController::callBack()
{
    const MonitorCall *call = callForUID(m_currentUID);
    // The callbacks are optional; if one is not set, the button does nothing.
    if (call && m_callBack)
        m_callBack(call->number, call->contact);
}

void QVCallmonitorController::openMemoWindow()
{
    const MonitorCall *call = callForUID(m_currentUID);
    if (call && m_openMemoWindow)
        m_openMemoWindow(call->number, true);
}

void QVCallmonitorController::openNewCallWindow()
{
    if (m_openNewCallWindow)
        m_openNewCallWindow();
}

void QVCallmonitorController::openCallinglistWindow()
{
    if (m_openCallinglistWindow)
        m_openCallinglistWindow();
}

void QVCallmonitorController::toggleAutoclose(bool on)
{
    const auto prefs = currentLocation();
    if (!prefs)
        return;
    prefs->setCallAutoClose(on);
    // The choice is set on the location and stored under "CallAutoClose".
    QVPreferencesManager::sharedManager().saveCurrentLocationValue(on, QStringLiteral("CallAutoClose"));
}

void QVCallmonitorController::toggleExpanded()
{
    setExpanded(!m_expanded);
}

void QVCallmonitorController::setExpanded(bool expanded)
{
    // The value is stored and synchronised before the signal, so the next opening reads the same
    // state.
    UserDefaults::standard().setValue(kExpanded, expanded);
    UserDefaults::standard().synchronize();
    m_expanded = expanded;
    emit expandedChanged(expanded);
}

void QVCallmonitorController::closeCallmonitor()
{
    // An open memo is kept: it is saved into its call before ended calls go. One that could not
    // be stored keeps the window open with its text.
    if (isMemoSheetOpen()) {
        // closeMemo keeps the sheet open when saving failed; then the window stays open as well.
        closeMemo();
        if (isMemoSheetOpen())
            return;
    }
    if (isContactSheetOpen())
        cancelAddContact();
    // Each step after this runs only once the sheets are closed.
    m_timer.stop();
    m_open = false;
    emit closeRequested();
    // Ended calls leave the list, and the first call left becomes current.
    m_listener.removeEndedCalls();
    const QList<MonitorCall> &calls = m_listener.monitorCalls();
    m_currentUID = calls.isEmpty() ? QString() : calls.constFirst().uid;
    m_model.reload();
    showDetails();
    // The status item title and the dock icon are cleared.
    QVStatusMenu::sharedInstance().setStatusItemTitle(QString());
    methods::updateDockIcon(QString());
    const QString profile = activeProfile();
    // The profile's last date for new calls and its call counter are updated only when a store and
    // an active profile exist.
    if (m_store && !profile.isEmpty()) {
        m_store->setLastDateForNewCallsForProfile(profile);
        m_store->refreshCallsCounterForProfile(profile);
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
}

// Memo sheet

void QVCallmonitorController::openMemo()
{
    const MonitorCall *call = callForUID(m_currentUID);
    // Only one memo sheet can be open at a time.
    if (!call || isMemoSheetOpen())
        return;
    m_memoUID = call->uid;
    m_memoSheet.open(call->number, call->dateStart, call->memoID);
    m_memoSheet.setCallTitle(
        MemoSheetController::titleForCall(CallmonitorTexts::partyWithNumber(*call), CallmonitorTexts::beganAt(*call)));
    // When the sheet dropped the call's memo, the call's memo id becomes -1.
    if (m_memoSheet.memoWasDropped())
        m_listener.setMemoIDForUID(-1, m_memoUID);
    emit memoSheetOpened();
}

void QVCallmonitorController::closeMemo()
{
    if (!isMemoSheetOpen())
        return;
    // Saved also when the call left the list meanwhile; then no record takes the id.
    const std::optional<qint64> id = m_memoSheet.save(activeProfile());
    if (id)
        m_listener.setMemoIDForUID(*id, m_memoUID);
    // Not stored (a full disk): the sheet stays open with its text and says why.
    if (!m_memoSheet.saveError().isEmpty())
        return;
    m_memoUID.clear();
    emit memoSheetClosed();
}

// Contact sheet

void QVCallmonitorController::openContact()
{
    const MonitorCall *call = callForUID(m_currentUID);
    if (!call || isContactSheetOpen())
        return;
    // A known contact is opened in the address book instead of the sheet, and only when the call
    // has a number.
    if (!call->contact.abid.isEmpty()) {
        if (!call->number.isEmpty() && m_openLink)
            m_openLink(AddressBookLinks::linkForUniqueId(call->contact.abid));
        return;
    }
    m_contactUID = call->uid;
    m_contactSheet.open(call->number, call->contact.name);
    emit contactSheetOpened();
}

void QVCallmonitorController::cancelAddContact()
{
    if (!isContactSheetOpen())
        return;
    m_contactUID.clear();
    emit contactSheetClosed();
}

void QVCallmonitorController::addContactToAddressbook()
{
    if (!isContactSheetOpen())
        return;
    // The uid is taken and cleared before saving, so the sheet counts as closed even if the save
    // fails; the local copy still names the call.
    const QString uid = std::exchange(m_contactUID, QString());
    emit contactSheetClosed();
    const std::optional<ContactTriple> contact = m_contactSheet.save();
    // An error is logged and reported, but a contact the save still returned is filed below.
    if (!m_contactSheet.lastError().isEmpty()) {
        qCWarning(lcMonitorController).noquote() << "address book not changed:" << m_contactSheet.lastError();
        emit contactNotSaved(m_contactSheet.lastError());
    }
    if (!contact)
        return;
    m_listener.setContactForUID(*contact, uid);
    // The new contact is opened in the address book once it has an id.
    if (!contact->abid.isEmpty() && m_openLink)
        m_openLink(AddressBookLinks::linkForUniqueId(contact->abid));
}

} // namespace quorvel
