/*
 * Holds the toolkit-free menu model behind the tray and dock menus. It builds MenuEntry lists for
 * latest calls, locations and extensions, and keeps the WLAN, call-monitor and remote-access
 * switch states. Each rebuild or state change emits a signal so the views redraw. Chosen entries
 * act through the window openers in ShellRegistry, the StreamListener and the location
 * preferences. Latest calls are looked up on the thread pool, with at most one run active and at
 * most one follow-up pending. Collaborators set through the setters are optional: the listener
 * falls back to the shared instance, and the WLAN switch starts as RVBoxSystemHelper's background
 * setter.
 */
#include "ShellMenuModel.h"

#include "RouterExchange.h"

#include "CallMemos.h"
#include "LocalizedStrings.h"
#include "OutsideText.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "QVStatusMenu.h"
#include "QuestionPresenter.h"
#include "RVBoxSystemHelper.h"
#include "RVUserDefaults.h"
#include "ShellRegistry.h"
#include "StreamListener.h"
#include "methods.h"

#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcMenus, "quorvel.app.menus")

namespace quorvel {

namespace {

const QString kOutgoingCalls = QStringLiteral("OutgoingCalls");
const QString kCurrentLocation = QStringLiteral("CurrentLocation");
const QString kCallMonitor = QStringLiteral("CallMonitor");

// Title and second line of a call entry [number, name, id, label, ...]: the number alone when
// there is no name, else the name over the number with its label, if any, in parentheses.
std::pair<QString, QString> titleAndSubtitle(const QStringList &entry, const std::function<QString(QString)> &cleanLabel)
{
    // value() gives an empty text for a missing position, so short entries are fine.
    const QString number = entry.value(0);
    const QString name = entry.value(1);
    if (name.isEmpty())
        return { number, QString() };
    // The label at position 3 is looked up in the string tables, then cleaned by the caller's
    // function. ["0301234", "Office", "7", "work"] gives "Office" over "0301234 (work
    // translated)".
    if (entry.size() >= 4 && !entry.at(3).isEmpty())
        return { name, QStringLiteral("%1 (%2)").arg(number, cleanLabel(LocalizedStrings::lookup(entry.at(3)))) };
    return { name, number };
}

QStringList toStrings(const QVariant &value)
{
    QStringList strings;
    for (const QVariant &part : value.toList())
        strings.append(part.toString());
    return strings;
}

} // namespace

ShellMenuModel::ShellMenuModel(QuestionPresenter &questions, QObject *parent)
    : QObject(parent), m_questions(questions), m_wlanSwitch(&RVBoxSystemHelper::setWLANStatusInBackground)
{
    // The watcher's finished signal brings the background result back to recentCallsFound on the
    // object's thread.
    connect(&m_recentCalls, &QFutureWatcher<QList<RecentCallEntry>>::finished, this, &ShellMenuModel::recentCallsFound);
}

ShellMenuModel::~ShellMenuModel() = default;

void ShellMenuModel::setActivation(std::function<void()> activate)
{
    m_activate = std::move(activate);
}

void ShellMenuModel::setBringToFront(std::function<bool()> bringToFront)
{
    m_bringToFront = std::move(bringToFront);
}

void ShellMenuModel::setStreamListener(StreamListener &listener)
{
    m_listener = &listener;
}

void ShellMenuModel::setWLANSwitch(std::function<void(const WLANSwitchRequest &)> wlanSwitch)
{
    m_wlanSwitch = std::move(wlanSwitch);
}

StreamListener &ShellMenuModel::listener() const
{
    // Without a listener set, the shared StreamListener is used.
    return m_listener ? *m_listener : StreamListener::sharedInstance();
}

MenuSwitchState ShellMenuModel::switchState(Switch which) const
{
    switch (which) {
    case Switch::WLAN:
        return m_wlan;
    case Switch::CallMonitor:
        return m_callMonitor;
    case Switch::Remote:
        break;
    }
    // Switch::Remote and any value outside the enumeration both answer the remote state.
    return m_remote;
}

void ShellMenuModel::setSwitch(Switch which, MenuSwitchState state)
{
    switch (which) {
    case Switch::WLAN:
        m_wlan = state;
        break;
    case Switch::CallMonitor:
        m_callMonitor = state;
        break;
    case Switch::Remote:
        m_remote = state;
        break;
    }
    // Emitted on every call, even when the state did not change.
    emit switchChanged(which);
}

// --- Latest calls ---

MenuEntry ShellMenuModel::menuItemForTitle(
    const QString &title, const QString &subtitle, const QStringList &entry, const QString &kind)
{
    // An empty title, such as an outgoing entry without a number, becomes a separator.
    if (title.isEmpty())
        return MenuEntry::makeSeparator();
    MenuEntry item;
    // Caller names and numbers: shown without their direction controls.
    item.title = OutsideText::shown(title);
    item.subtitle = OutsideText::shown(subtitle);
    // Only "in", "out" and "missed" get a picture; any other kind has none.
    if (kind == QLatin1String("in"))
        item.image = QStringLiteral("in_menu");
    else if (kind == QLatin1String("out"))
        item.image = QStringLiteral("out_menu");
    else if (kind == QLatin1String("missed"))
        item.image = QStringLiteral("missed_menu");
    // The whole string list is kept, so dialLatestNumberFromMenuItem can read number, name, id and
    // label back by position.
    item.payload = entry;
    return item;
}

void ShellMenuModel::expandLatestCallsMenu()
{
    // One look-up at a time; a request meanwhile asks for one more after it, whose answer is
    // the one shown (the store or the dialled numbers may have changed since the first began).
    if (m_recentCallsRunning) {
        // Any number of requests during a run collapse into one follow-up.
        m_recentCallsAgain = true;
        return;
    }
    const QVariantList outgoing = methods::getDefaultsArrayForKey(kOutgoingCalls);
    // Before the first location (only a stand-in is current) there are no calls to show: the
    // store, and SQLite with it, is not opened for that.
    const QVPreferencesManager &locations = QVPreferencesManager::sharedManager();
    // An empty current UID counts as no location, so the store is never opened for it.
    const auto location = locations.currentUID().isEmpty() ? nullptr : locations.currentPreferences();
    if (!location) {
        // The dialled numbers are still shown at once, without a background run.
        showLatestCalls(outgoing, {});
        return;
    }
    // The store's part reads a file that may hold years of calls: off the main thread, so that
    // neither the start, an import nor a location switch waits for it. The store is asked for
    // there too: its first opening may read the whole file through for damage.
    auto promise = std::make_shared<QPromise<QList<RecentCallEntry>>>();
    m_recentCallsRunning = true;
    // The flag and the outgoing list are set before the run starts, so recentCallsFound shows the
    // list read for this run.
    m_recentCallsOutgoing = outgoing;
    m_recentCalls.setFuture(promise->future());
    // The task holds the promise and the profile by value and no pointer to this object; the
    // result reaches it only through the watcher.
    QThreadPool::globalInstance()->start([promise, profile = location->activeProfile(), outgoing] {
        promise->start();
        // Without a store the promise finishes empty; recentCallsFound then sees no result and
        // shows no rows.
        if (QVCallinglist *store = QVCallinglist::sharedInstance())
            promise->addResult(CallMemos::getLastRecentCallsForProfile(*store, profile, outgoing));
        promise->finish();
    });
}

void ShellMenuModel::recentCallsFound()
{
    const QList<RecentCallEntry> rows = m_recentCalls.future().resultCount() > 0 ? m_recentCalls.result()
                                                                                   : QList<RecentCallEntry>();
    m_recentCallsRunning = false;
    // A pending request drops this answer and starts a new run, which reads the dialled numbers
    // again.
    if (m_recentCallsAgain) {
        m_recentCallsAgain = false;
        expandLatestCallsMenu();
        return;
    }
    showLatestCalls(m_recentCallsOutgoing, rows);
}

void ShellMenuModel::showLatestCalls(const QVariantList &outgoing, const QList<RecentCallEntry> &rows)
{
    QList<MenuEntry> menu;
    for (const QVariant &call : outgoing) {
        const QStringList entry = toStrings(call);
        // Dialled-number labels lose their tab characters; store labels below are trimmed instead.
        const auto [title, subtitle] = titleAndSubtitle(entry, [](QString label) { return label.remove(QLatin1Char('\t')); });
        menu.append(menuItemForTitle(title, subtitle, entry, QStringLiteral("out")));
    }
    QString previousKind;
    for (const RecentCallEntry &row : rows) {
        // A store row is repacked into the same positions as a dialled entry, with its kind at
        // position 4.
        const QStringList entry { row.phoneNumber, row.name, row.abid, row.label, row.kind };
        const auto [title, subtitle] = titleAndSubtitle(entry, [](const QString &label) { return label.trimmed(); });
        // A separator goes before each change of kind, and so before the first row too. Kinds in,
        // in, missed give separator, in, in, separator, missed.
        if (row.kind != previousKind)
            menu.append(MenuEntry::makeSeparator());
        menu.append(menuItemForTitle(title, subtitle, entry, row.kind));
        previousKind = row.kind;
    }
    m_latestCalls = menu;
    emit latestCallsChanged();
}

void ShellMenuModel::dialLatestNumberFromMenuItem(const MenuEntry &entry)
{
    const QStringList call = entry.payload.toStringList();
    const auto &open = ShellRegistry::shared().openNewCallWindowWithNumber;
    if (open)
        open(call.value(0), ContactTriple { call.value(2), call.value(1), call.value(3) });
}

// --- Locations ---

void ShellMenuModel::expandLocationMenuItems()
{
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    QList<MenuEntry> menu;
    for (const auto &location : manager.locations()) {
        MenuEntry item;
        item.title = location->locationName();
        // The tag carries the profile number; the payload carries the uid that
        // setActiveProfile(MenuEntry) switches to.
        item.tag = location->activeProfileInt();
        item.payload = location->uid();
        item.checked = manager.isUIDCurrentLocation(location->uid());
        menu.append(item);
    }
    m_locations = menu;
    emit locationsChanged();
}

void ShellMenuModel::setActiveProfile(const MenuEntry &entry)
{
    switchToLocation(entry.payload.toString());
}

void ShellMenuModel::setActiveProfile(qint64 profileNumber)
{
    // A profile number that maps to no uid gives an empty uid, which switchToLocation ignores.
    switchToLocation(QVPreferencesManager::sharedManager().UIDForProfileNumber(profileNumber));
}

// Choosing a location (again) or asking to connect is the user's word to try a password the
// router refused once more.
void ShellMenuModel::forgetRefusedPassword(const std::shared_ptr<QVPreferences> &location)
{
    if (!location)
        return;
    if (const auto session = location->sessionManager())
        session->clearRefusedPassword();
}

void ShellMenuModel::switchToLocation(const QString &uid)
{
    if (uid.isEmpty())
        return;
    qCInfo(lcMenus) << "switching to location" << uid;
    // The old location's feed is closed before anything else. Then the uid is stored, the new
    // location may try its refused password again, the status title is cleared, the store's
    // new-call marker is reset, activation runs, and the latest calls are looked up anew.
    listener().disconnect();
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.setValue(kCurrentLocation, uid);
    defaults.synchronize();
    forgetRefusedPassword(QVPreferencesManager::sharedManager().locationPreferencesForUID(uid));
    QVStatusMenu::sharedInstance().setStatusItemTitle(QString());
    // The store is touched only if already open; switching never opens it.
    if (QVCallinglist *store = QVCallinglist::sharedInstanceIfOpen())
        store->unsetlastSavedDateForNewCalls();
    if (m_activate)
        m_activate();
    expandLatestCallsMenu();
}

// --- Extensions ---

QString ShellMenuModel::imageForExtensionState(int state)
{
    switch (state) {
    case ExtensionFree:
        return QStringLiteral("status-available");
    case ExtensionInCall:
        return QStringLiteral("status-away");
    case ExtensionEngaged:
        return QStringLiteral("status-idle");
    default:
        break;
    }
    // Any other state gives "status-none".
    return QStringLiteral("status-none");
}

void ShellMenuModel::expandExtensionMenu()
{
    QList<MenuEntry> menu;
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    const QMap<QString, int> &states = listener().extensions();
    if (location) {
        // Every extension, also those the dial window does not offer: the menu shows their
        // call states too.
        for (const ExtensionEntry &extension : location->extensions()) {
            MenuEntry item;
            item.title = extension.title;
            // The tag is the internal number, which callExtension dials as "**" plus the tag;
            // internal number "620" dials "**620".
            item.tag = extension.intern.toLongLong();
            // An extension the listener does not report reads as state 0.
            item.image = imageForExtensionState(states.value(extension.intern, 0));
            menu.append(item);
        }
    }
    m_extensions = menu;
    emit extensionsChanged();
}

void ShellMenuModel::callExtension(const MenuEntry &entry)
{
    const auto &open = ShellRegistry::shared().openNewCallWindowWithNumber;
    if (open)
        open(QStringLiteral("**%1").arg(entry.tag), ContactTriple { QString(), entry.title, QString() });
}

// --- Switches ---

MenuSwitchState ShellMenuModel::switchStateForWLANStatus(quint64 bits)
{
    // A band that is on wins over the unknown bit. Band5On together with StatusUnknown gives
    // enabled and ticked.
    if (bits & (RVBoxSystemHelper::Band24On | RVBoxSystemHelper::Band5On))
        return { true, true };
    // Unknown, with no band on, leaves the switch disabled and unticked; any other report leaves
    // it enabled and unticked.
    if (bits & RVBoxSystemHelper::StatusUnknown)
        return { false, false };
    return { true, false };
}

void ShellMenuModel::setWLANItems(bool enabled, bool checked)
{
    setSwitch(Switch::WLAN, { enabled, checked });
}

void ShellMenuModel::setWLANStatus()
{
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // With no current location the status counts as unknown, so the switch is disabled.
    setSwitch(Switch::WLAN, switchStateForWLANStatus(location ? location->WLANStatus() : RVBoxSystemHelper::StatusUnknown));
}

void ShellMenuModel::toogleWLANState()
{
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    QString state = QStringLiteral("WLANon");
    // Only turning WLAN off asks first; turning it on needs no question.
    if (m_wlan.checked) {
        if (m_bringToFront)
            m_bringToFront();
        Question question;
        question.style = Question::Style::Critical;
        question.text = tr_(QStringLiteral("WLANoff"));
        question.informativeText = tr_(QStringLiteral("askWLANoff"));
        question.buttons = QStringList { tr_(QStringLiteral("Yes")), tr_(QStringLiteral("No")), tr_(QStringLiteral("Cancel")) };
        // Only the first button, Yes, goes on; No, Cancel or dismissal send no request.
        if (m_questions.ask(question) != 0)
            return;
        state = QStringLiteral("WLANoff");
    }
    // The switch itself changes only when the router reports its new state.
    if (m_wlanSwitch)
        m_wlanSwitch(WLANSwitchRequest { location, state });
}

void ShellMenuModel::setCallmonitorStatus()
{
    // The enabled flag is kept; the tick follows whether the listener is connected now.
    setSwitch(Switch::CallMonitor, { m_callMonitor.enabled, listener().isConnected() });
}

void ShellMenuModel::toogleCallmonitorState()
{
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // A location without a host name cannot be connected, so no preference is saved.
    if (!location || location->hostName().isEmpty()) {
        // Nothing to connect to: the item stays unticked.
        setSwitch(Switch::CallMonitor, { m_callMonitor.enabled, false });
        return;
    }
    // Decided from the connection itself rather than from the item, so that what is saved
    // always matches what the switch does.
    StreamListener &client = listener();
    // The new state is the opposite of the current connection, not of the item's tick.
    const bool on = !client.isConnected();
    location->setUseCallmonitor(on);
    QVPreferencesManager::sharedManager().saveCurrentLocationValue(on, kCallMonitor);
    if (on) {
        forgetRefusedPassword(location);
        // Only the host part of the stored host name is passed to the listener.
        client.connect(RouterExchange::hostOf(location->hostName()));
    }
    else
        client.disconnect();
    // Ticked once the feed is really open ("CALLMONITORSTATUS"), not on the wish alone.
    setSwitch(Switch::CallMonitor, { m_callMonitor.enabled, client.isConnected() });
}

void ShellMenuModel::setRemoteItems(bool enabled, bool checked)
{
    setSwitch(Switch::Remote, { enabled, checked });
}

void ShellMenuModel::toogleRemoteAccess()
{
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    if (!location)
        return;
    // In memory only: the next router request of the location uses the new choice.
    const bool on = !m_remote.checked;
    // The new state is the opposite of the current tick and is set on the location object only,
    // not saved.
    location->setRemoteAccess(on);
    setSwitch(Switch::Remote, { m_remote.enabled, on });
}

// --- Windows ---

void ShellMenuModel::openNewCallWindow()
{
    // A missing opener makes the action do nothing; the same holds for the openers below.
    if (const auto &open = ShellRegistry::shared().openNewCallWindow)
        open(true);
}

void ShellMenuModel::openCallinglistWindow()
{
    if (const auto &open = ShellRegistry::shared().openCallinglistWindow)
        open();
}

void ShellMenuModel::openMemoWindow()
{
    if (const auto &open = ShellRegistry::shared().openMemoWindow)
        open();
}

void ShellMenuModel::openPreferenceWindow()
{
    ShellRegistry &registry = ShellRegistry::shared();
    // A program not yet configured opens the assistant instead, with false.
    if (QVPreferencesManager::sharedManager().isConfigured()) {
        if (registry.openPreferenceWindow)
            registry.openPreferenceWindow();
    } else if (registry.openAssistant) {
        registry.openAssistant(false);
    }
}

void ShellMenuModel::addManualPreferences()
{
    ShellRegistry &registry = ShellRegistry::shared();
    if (registry.addProfile)
        registry.addProfile();
    if (registry.openPreferenceWindow)
        registry.openPreferenceWindow();
}

void ShellMenuModel::bringAppToForeground()
{
    // When the bring-to-front callback reports true, nothing more happens. Otherwise the caller
    // list opens once configured, or else the preferences or assistant.
    if (m_bringToFront && m_bringToFront())
        return;
    if (QVPreferencesManager::sharedManager().isConfigured())
        openCallinglistWindow();
    else
        openPreferenceWindow();
}

} // namespace quorvel
