/*
 * Backs the extension, call-monitor and call-by-call panes: it keeps copies of the edited
 * location's extensions and own numbers, the controls' states and the call-by-call selection, and
 * four table models read their rows from it. fill loads a location's stored values, and load
 * starts router jobs that merge the router's lists into them. Each toggle writes both the copy and
 * the location and marks the preferences changed. Router work runs on a small thread pool of its
 * own; startJob queues each result back to this object's thread, and the list results are applied
 * only while the same location is edited under the same load number. The destructor waits for
 * running jobs before it returns.
 */
#include "TelephonySettings.h"

#include "LateBoundServices.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesController.h"
#include "QVPreferencesManager.h"
#include "QuestionPresenter.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxPhoneHelper.h"
#include "RouterExchange.h"
#include "StreamListener.h"
#include "TelephonyTableModels.h"
#include "UserNotificationCenter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>

namespace quorvel {

namespace {

// Keeps only the entries marked online, in their order; the hide-calls table is sized by this
// list.
QList<LineEntry> onlineLines(const QList<LineEntry> &lines)
{
    QList<LineEntry> online;
    for (const LineEntry &line : lines) {
        if (line.online)
            online.append(line);
    }
    return online;
}

// The desktop notifier has no counterpart here: it runs only when a registered probe says so.
bool desktopNotifierRunning()
{
    // Without a registered probe the notifier counts as not running.
    const auto probe = LateBoundServices::notifierRunning();
    return probe && probe();
}

// Resets a model around a change of the list it shows.
template<typename Change> void resetAround(TelephonyTableModel *model, Change change)
{
    // beginReset and endReset bracket the change, so views never read a half-changed list.
    model->beginReset();
    change();
    model->endReset();
}

// The router jobs of the panes share a few threads of their own; each waits on the network.
QThreadPool &routerPool()
{
    // Made once on first use and owned by the application object; at most four router jobs run at
    // the same time.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

} // namespace

// Each table model gets this object to read its rows from.
TelephonySettings::TelephonySettings(QVPreferencesController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(&controller)
    , m_extensionTable(new ExtensionTableModel(*this, this))
    , m_hideCallsTable(new HideCallsTableModel(*this, this))
    , m_filterTable(new LineFilterTableModel(*this, this))
    , m_callByCallTable(new CallByCallTableModel(*this, this))
{
    // The preferences controller fills and loads the panes and reads the call-by-call switch
    // through these callbacks.
    QVPreferencesController::TelephonyPane pane;
    pane.fill = [this](const std::shared_ptr<QVPreferences> &location, bool isNew) { fill(location, isNew); };
    pane.load = [this](const std::shared_ptr<QVPreferences> &location) { load(location); };
    pane.cbcUse = [this] { return m_cbcUse; };
    controller.setTelephonyPane(std::move(pane));
    // A save may have read a new location's lists from the router: the tables show them.
    connect(&controller, &QVPreferencesController::busyChanged, this, [this](bool busy) {
        // Acts only when the controller stops being busy and a location is shown.
        if (!busy && m_location)
            showStoredLists();
    });
    // Fills at once when a location is already being edited.
    if (controller.editPreferences())
        fill(controller.editPreferences(), controller.isNewProfile());
}

TelephonySettings::~TelephonySettings()
{
    // Clears the callbacks so the preferences controller no longer calls into this object.
    if (m_controller)
        m_controller->setTelephonyPane({});
    // A job may wait for a router answered on this thread: keep its events flowing. The panes
    // and the window may be half gone by now, so results are dropped and nothing is announced.
    m_closing = true;
    blockSignals(true);
    // Each finished job lowers m_runningJobs in its queued call, which only these processed events
    // deliver; the loop polls in slices of up to 50 ms until none are left.
    while (m_runningJobs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QList<CallByCallRow> TelephonySettings::callByCallRows() const
{
    // Without a location the list is empty, so every rule index check below fails.
    return m_location ? m_location->cbcNumbers() : QList<CallByCallRow>();
}

QString TelephonySettings::dialPort() const
{
    return m_location ? m_location->dialPort() : QString();
}

void TelephonySettings::markChanged()
{
    if (m_controller)
        m_controller->markTelephonyChanged();
}

// A result belongs only to the location that is both shown here and edited by the controller, and
// only to the load that started it. For example, a job started at load number 3 that finishes
// after a fill raised it to 4 is dropped.
bool TelephonySettings::isEdited(const std::shared_ptr<QVPreferences> &location, int loadNumber) const
{
    return location && location == m_location && m_controller && location == m_controller->editPreferences()
        && loadNumber == m_loadNumber;
}

// work runs on the pool and returns the step to apply on this object's thread; the counter rises
// here and falls in the queued call even when that step is empty or skipped.
void TelephonySettings::startJob(std::function<std::function<void()>()> work)
{
    ++m_runningJobs;
    routerPool().start([this, work = std::move(work)] {
        std::function<void()> apply = work();
        QMetaObject::invokeMethod(
            this,
            [this, apply = std::move(apply)] {
                --m_runningJobs;
                if (apply && !m_closing)
                    apply();
                // Emitted for every finished job, also when its result was dropped.
                emit backgroundJobFinished();
            },
            Qt::QueuedConnection);
    });
}

// Loading a location --------------------------------------------------------------------------

void TelephonySettings::fill(const std::shared_ptr<QVPreferences> &location, bool isNew)
{
    // A new location first closes an open call-by-call sheet.
    if (m_sheetOpen) {
        m_sheetOpen = false;
        emit callByCallSheetClosed();
    }
    // Raising the load number makes the results of earlier jobs stale; both loading counters start
    // again at zero.
    ++m_loadNumber;
    m_loadingExtensions = 0;
    m_loadingLines = 0;
    m_isNew = isNew;
    m_selectedRule = -1;
    // All four tables are reset together around the swap of the location and its lists.
    m_extensionTable->beginReset();
    m_hideCallsTable->beginReset();
    m_filterTable->beginReset();
    m_callByCallTable->beginReset();
    m_location = location;
    // Until the router answers, the stored lists are shown.
    m_extensions = location ? location->extensions() : QList<ExtensionEntry>();
    m_lines = location ? location->lines() : QList<LineEntry>();
    m_linesOnline = onlineLines(m_lines);
    m_extensionTable->endReset();
    m_hideCallsTable->endReset();
    m_filterTable->endReset();
    m_callByCallTable->endReset();

    // The default extension text starts as the location's dial port.
    m_standardExtension = location ? location->dialPort() : QString();
    m_callmonitorType = CallMonitorWindow;
    // With both flags set the desktop notifier wins; with neither, the call-monitor window is
    // used.
    if (location && location->useNotifier())
        m_callmonitorType = DesktopNotifier;
    else if (location && location->useNotifications())
        m_callmonitorType = NotificationCentre;
    // A location choosing the desktop notifier, which does not run, shows the call-monitor window.
    if (m_callmonitorType == DesktopNotifier && !isCallmonitorTypeEnabled(DesktopNotifier))
        m_callmonitorType = CallMonitorWindow;
    m_autoClose = location && location->callAutoClose();
    m_cbcUse = location && location->cbcUse();
    m_useCallmonitor = location && location->useCallmonitor();
    // No call-by-call rule is selected after a fill.
    emit callByCallSelectionChanged(-1);
    emit controlsChanged();
}

void TelephonySettings::showStoredLists()
{
    // A save can turn a new profile into a stored one, so the flag is read again for the edited
    // location.
    if (m_controller && m_location == m_controller->editPreferences())
        m_isNew = m_controller->isNewProfile();
    // Only a list that differs from the shown one replaces it, so tables are not reset without a
    // change.
    if (m_location->extensions() != m_extensions)
        setExtensions(m_location->extensions());
    if (m_location->lines() != m_lines)
        setLines(m_location->lines());
    // The save switches the call monitor on: both switches show what the location now holds.
    if (m_location->useCallmonitor() != m_useCallmonitor) {
        resetAround(m_hideCallsTable, [&] { m_useCallmonitor = m_location->useCallmonitor(); });
        emit controlsChanged();
    }
}

void TelephonySettings::load(const std::shared_ptr<QVPreferences> &location)
{
    // Loads only the location already filled; any other location, or none, is ignored.
    if (!location || location != m_location)
        return;
    ++m_loadNumber;
    m_loadingExtensions = 0;
    m_loadingLines = 0;
    // Three router jobs start at once, and each result checks the load number on its own.
    loadExtensionsFromBoxAndMerge();
    loadLinesFromBoxAndMerge();
    loadFaxLinesFromBoxAndMerge();
}

void TelephonySettings::setExtensions(const QList<ExtensionEntry> &extensions)
{
    // The new list goes to both the shown copy and the location.
    resetAround(m_extensionTable, [&] { m_extensions = extensions; });
    if (m_location)
        m_location->setExtensions(extensions);
}

void TelephonySettings::setLines(const QList<LineEntry> &lines)
{
    // Both number tables read m_lines or m_linesOnline, so both are reset while the lines change
    // and the online list is rebuilt.
    m_hideCallsTable->beginReset();
    m_filterTable->beginReset();
    m_lines = lines;
    m_linesOnline = onlineLines(lines);
    m_filterTable->endReset();
    m_hideCallsTable->endReset();
    if (m_location)
        m_location->setLines(lines);
}

void TelephonySettings::setRules(const QList<CallByCallRow> &rules)
{
    // The rules live only in the location; the table reads them through callByCallRows.
    resetAround(m_callByCallTable, [&] {
        if (m_location)
            m_location->setCbcNumbers(rules);
    });
}

void TelephonySettings::loadExtensionsFromBoxAndMerge()
{
    const auto location = m_location;
    if (!location)
        return;
    const int number = m_loadNumber;
    // The job merges into a copy of the stored list; the copy is also kept to tell whether the
    // router changed anything.
    const QList<ExtensionEntry> copy = location->extensions();
    resetAround(m_extensionTable, [&] {
        m_extensions = copy;
        // The counter rises inside the reset; the extension toggles refuse to act while
        // isLoadingExtensions holds.
        ++m_loadingExtensions;
    });
    startJob([this, location, number, copy]() -> std::function<void()> {
        const QList<ExtensionEntry> merged = RVBoxPhoneHelper::getExtensionsFromBoxAndMerge(copy, location);
        return [this, location, number, copy, merged] {
            if (!isEdited(location, number))
                return;
            // Kept at zero or above, since fill and load reset the counter while older jobs can
            // still be out.
            m_loadingExtensions = qMax(0, m_loadingExtensions - 1);
            setExtensions(merged);
            // The router's changes, not the language the program names its own entries in.
            if (!RVBoxPhoneHelper::sameExtensions(merged, copy))
                markChanged();
        };
    });
}

void TelephonySettings::loadLinesFromBoxAndMerge()
{
    const auto location = m_location;
    if (!location)
        return;
    const int number = m_loadNumber;
    const bool isNew = m_isNew;
    const QList<LineEntry> copy = location->lines();
    // Both number tables are reset around the raised loading counter; the lists themselves stay as
    // they are.
    m_hideCallsTable->beginReset();
    m_filterTable->beginReset();
    ++m_loadingLines;
    m_filterTable->endReset();
    m_hideCallsTable->endReset();
    startJob([this, location, number, isNew, copy]() -> std::function<void()> {
        QList<LineEntry> working = copy;
        // Numbers the stored calls name but the router no longer reports stay choosable; a
        // location without own numbers gets only the router's.
        QVCallinglist *store = QVCallinglist::sharedInstance();
        // For example, the location lists 111 and 222 and the stored calls name 222 and 333: 333
        // is appended with the number in its first two fields and its three flags false.
        if (!isNew && !working.isEmpty() && store) {
            for (const QString &known : store->getLinesForProfile(location->activeProfile())) {
                const bool listed = std::any_of(
                    working.cbegin(), working.cend(), [&known](const LineEntry &entry) { return entry.line == known; });
                if (!listed)
                    working.append({ known, known, false, false, false });
            }
        }
        const QList<LineEntry> merged = RVBoxPhoneHelper::getLinesFromBoxAndMerge(working, location);
        return [this, location, number, copy, merged] {
            if (!isEdited(location, number))
                return;
            m_loadingLines = qMax(0, m_loadingLines - 1);
            setLines(merged);
            // A plain list comparison, so any difference from the stored lines counts as a change.
            if (merged != copy)
                markChanged();
        };
    });
}

void TelephonySettings::loadFaxLinesFromBoxAndMerge()
{
    const auto location = m_location;
    if (!location)
        return;
    const int number = m_loadNumber;
    // Fax lines have no table and no loading counter; the merged list only goes to the location.
    const QList<FaxLineEntry> copy = location->faxLines();
    startJob([this, location, number, copy]() -> std::function<void()> {
        const QList<FaxLineEntry> merged = RVBoxPhoneHelper::getFaxLinesFromBoxAndMerge(copy, location);
        return [this, location, number, merged] {
            if (isEdited(location, number))
                location->setFaxLines(merged);
        };
    });
}

// Extensions ------------------------------------------------------------------------------------

void TelephonySettings::toogleDefaultExtension(int row)
{
    // Ignored without a location, for a row out of range, or while the router's extensions are
    // still loading.
    if (!m_location || row < 0 || row >= m_extensions.size() || isLoadingExtensions())
        return;
    const ExtensionEntry entry = m_extensions.at(row);
    m_standardExtension = entry.intern;
    // The location's dial port holds the default extension; the table is reset around the change.
    resetAround(m_extensionTable, [&] { m_location->setDialPort(entry.intern); });
    markChanged();
    emit controlsChanged();
    // The default telephone is always one the menus offer.
    if (!entry.show)
        toogleExtension(row);
}

void TelephonySettings::toogleExtension(int row)
{
    if (!m_location || row < 0 || row >= m_extensions.size() || isLoadingExtensions())
        return;
    // Flips the show flag on a copy and writes the copy through setExtensions.
    QList<ExtensionEntry> changed = m_extensions;
    changed[row].show = !changed.at(row).show;
    setExtensions(changed);
    markChanged();
}

void TelephonySettings::setStandardExtension(const QString &text)
{
    // Keeps the typed text without marking a change; testExtension uses it only when the location
    // has no dial port.
    m_standardExtension = text;
}

// Logs in and then sends the action, both on the pool; then is returned as the job's result, so it
// runs on this object's thread unless the object is closing.
void TelephonySettings::dialOnPool(const QString &action, const QString &port, std::function<void()> then)
{
    const auto location = m_location;
    startJob([location, action, port, then = std::move(then)]() -> std::function<void()> {
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("login"), QString(), QString(), location);
        RVBoxConnectionHelper::dialWithAction(action, QString(), port, location);
        return then;
    });
}

void TelephonySettings::testExtension()
{
    // A second test is refused while the first one is still ringing.
    if (!m_location || m_testing)
        return;
    const QString stored = m_location->dialPort();
    // Example: with no stored dial port and the typed text " 12 ", port 12 is tested.
    const QString port = stored.isEmpty() ? m_standardExtension.trimmed() : stored;
    m_testing = true;
    emit testExtensionChanged(true);
    // The alert comes whether or not the router took the command.
    dialOnPool(QStringLiteral("testExtension"), port, [this, location = m_location, port] { showTestAlert(location, port); });
}

void TelephonySettings::showTestAlert(const std::shared_ptr<QVPreferences> &location, const QString &port)
{
    // endRing sends the cancel command on the pool and clears the testing state at once, without
    // waiting for the router.
    const auto endRing = [this, location, port] {
        startJob([location, port]() -> std::function<void()> {
            RVBoxConnectionHelper::dialWithAction(QStringLiteral("login"), QString(), QString(), location);
            RVBoxConnectionHelper::dialWithAction(QStringLiteral("cancelTestExtension"), QString(), port, location);
            return {};
        });
        m_testing = false;
        emit testExtensionChanged(false);
    };
    QuestionPresenter *presenter = m_controller ? m_controller->questionPresenter() : nullptr;
    // Without a presenter the ring is stopped right away.
    if (!presenter) {
        endRing();
        return;
    }
    Question question;
    question.style = Question::Style::Critical;
    question.text = tr_(QStringLiteral("attention"));
    question.informativeText = tr_(QStringLiteral("testExtension"));
    question.buttons = { tr_(QStringLiteral("Ok")) };
    // Guards endRing, which captures this, against an object destroyed while the sheet was open.
    QPointer<TelephonySettings> self(this);
    // Closed without the button, the telephone would ring on: it is stopped as well.
    presenter->askAsSheet(question, m_controller->sheetWindow(), [self, endRing](int) {
        if (self)
            endRing();
    });
}

// Own numbers -----------------------------------------------------------------------------------

void TelephonySettings::toogleHideLine(int row)
{
    // row counts in the online list, which the hide-calls table shows; the entry is then found in
    // the full list by its number.
    if (!m_location || row < 0 || row >= m_linesOnline.size() || isLoadingLines())
        return;
    const QString number = m_linesOnline.at(row).line;
    QList<LineEntry> changed = m_lines;
    for (LineEntry &entry : changed) {
        if (entry.line != number)
            continue;
        // Only the first entry with that number is changed: it is set online and its monitor flag
        // is flipped.
        entry.online = true;
        entry.hideMonitor = !entry.hideMonitor;
        setLines(changed);
        markChanged();
        return;
    }
}

void TelephonySettings::toogleFilter(int row)
{
    // row counts in the full list of own numbers.
    if (!m_location || row < 0 || row >= m_lines.size() || isLoadingLines())
        return;
    QList<LineEntry> changed = m_lines;
    // The entry is set offline here, while m_linesOnline stays as it was.
    changed[row].online = false;
    changed[row].hideList = !changed.at(row).hideList;
    // The hide-calls table keeps its rows until the numbers are loaded or toggled there again.
    resetAround(m_filterTable, [&] { m_lines = changed; });
    m_location->setLines(changed);
    markChanged();
}

// Announcement and call monitor -----------------------------------------------------------------

bool TelephonySettings::isCallmonitorTypeEnabled(int row) const
{
    // The window is always available; the notifier and the notification centre only while their
    // service reports it.
    switch (row) {
    case CallMonitorWindow:
        return true;
    case DesktopNotifier:
        return desktopNotifierRunning();
    case NotificationCentre:
        return UserNotificationCenter::defaultCenter().isAvailable();
    default:
        return false;
    }
}

void TelephonySettings::toogleCallmonitorType(int row)
{
    if (!m_location || !isCallmonitorTypeEnabled(row))
        return;
    // Both location flags follow the choice, so the call-monitor window is stored as both flags
    // off.
    m_callmonitorType = row;
    m_location->setUseNotifier(row == DesktopNotifier);
    m_location->setUseNotifications(row == NotificationCentre);
    markChanged();
    emit controlsChanged();
}

void TelephonySettings::toggleAutoclose(bool on)
{
    if (!m_location)
        return;
    m_autoClose = on;
    m_location->setCallAutoClose(on);
    markChanged();
}

void TelephonySettings::toogleCallmonitor(bool on)
{
    const auto location = m_location;
    if (!location)
        return;
    // The hide-calls table is reset around the switch.
    resetAround(m_hideCallsTable, [&] { m_useCallmonitor = on; });
    location->setUseCallmonitor(on);
    markChanged();
    emit controlsChanged();
    // The feed is the current location's: another location's switch is only its setting.
    if (!QVPreferencesManager::sharedManager().isUIDCurrentLocation(location->uid()))
        return;
    // Switching off disconnects the feed at once, without a router command.
    if (!on) {
        StreamListener::sharedInstance().disconnect();
        return;
    }
    // The host is taken from the host field as typed, trimmed and passed through
    // RouterExchange::hostOf; without a controller it stays empty.
    const QString host = m_controller
        ? RouterExchange::hostOf(m_controller->fieldText(QVPreferencesController::Field::Host).trimmed())
        : QString();
    // The load number lets the callback drop out when another location was filled or loaded
    // meanwhile.
    const int number = m_loadNumber;
    dialOnPool(QStringLiteral("CALLon"), QString(), [this, location, number, host] {
        // Switched off or left meanwhile: the feed stays as it is.
        if (!isEdited(location, number) || !m_useCallmonitor)
            return;
        if (!QVPreferencesManager::sharedManager().isUIDCurrentLocation(location->uid()) || host.isEmpty())
            return;
        StreamListener::sharedInstance().connect(host);
    });
}

// Changes only the setting and the shown state; neither the router nor the feed is touched.
void TelephonySettings::toogleUseCallmonitor(bool on)
{
    if (!m_location)
        return;
    resetAround(m_hideCallsTable, [&] { m_useCallmonitor = on; });
    m_location->setUseCallmonitor(on);
    markChanged();
    emit controlsChanged();
}

// Call by call ----------------------------------------------------------------------------------

void TelephonySettings::toogleUseCallByCall(bool on)
{
    // Only the kept state changes, and nothing happens when it already equals on; the controller
    // reads it through the cbcUse callback.
    if (!m_location || m_cbcUse == on)
        return;
    m_cbcUse = on;
    markChanged();
}

void TelephonySettings::selectCallByCall(int row)
{
    // A row out of range counts as no selection, -1; the signal fires only on a change.
    const int selected = row >= 0 && row < callByCallRows().size() ? row : -1;
    if (selected == m_selectedRule)
        return;
    m_selectedRule = selected;
    emit callByCallSelectionChanged(selected);
}

void TelephonySettings::addCallByCall()
{
    if (!m_location || m_sheetOpen)
        return;
    QList<CallByCallRow> rules = callByCallRows();
    // The new rule runs from hour 0 to 12 with day kind 1, zone 1 and an empty prefix.
    rules.append({ 0, 12, 1, 1, QString() });
    setRules(rules);
    markChanged();
    // Cleared first, so selectCallByCall sees a change and emits the signal even when the new last
    // row was already selected.
    m_selectedRule = -1;
    selectCallByCall(static_cast<int>(rules.size()) - 1);
    editCallByCall();
}

void TelephonySettings::editCallByCall()
{
    const QList<CallByCallRow> rules = callByCallRows();
    if (!m_location || m_sheetOpen || m_selectedRule < 0 || m_selectedRule >= rules.size())
        return;
    const CallByCallRow &rule = rules.at(m_selectedRule);
    // The draft holds the hours as text and the day kind and zone as zero-based list items; for
    // example day kind 2 becomes item 1.
    m_draft = { QString::number(rule.firstHour), QString::number(rule.stopHour), rule.dayKind - 1, rule.zone - 1,
        rule.prefix };
    m_sheetOpen = true;
    emit callByCallSheetRequested();
}

bool TelephonySettings::saveCallByCall(const CallByCallDraft &draft)
{
    QList<CallByCallRow> rules = callByCallRows();
    if (!m_location || !m_sheetOpen || m_selectedRule < 0 || m_selectedRule >= rules.size())
        return false;
    const QString prefix = draft.prefix.trimmed();
    // An invalid prefix keeps the sheet open and changes nothing.
    if (!isDialPrefix(prefix))
        return false;
    m_sheetOpen = false;
    emit callByCallSheetClosed();
    // Hours as typed: the dial window reads the rules as they are.
    rules[m_selectedRule]
        = { draft.from.trimmed().toInt(), draft.to.trimmed().toInt(), draft.dayItem + 1, draft.zoneItem + 1, prefix };
    // The edited row is reselected after the table reset, with m_selectedRule cleared first so the
    // signal fires; toInt above gives 0 for hours that are not numbers.
    const int selected = m_selectedRule;
    setRules(rules);
    m_selectedRule = -1;
    selectCallByCall(selected);
    markChanged();
    return true;
}

void TelephonySettings::cancelCallByCall()
{
    if (!m_sheetOpen)
        return;
    m_sheetOpen = false;
    emit callByCallSheetClosed();
}

void TelephonySettings::deleteCallByCall()
{
    QList<CallByCallRow> rules = callByCallRows();
    if (!m_location || m_sheetOpen || m_selectedRule < 0 || m_selectedRule >= rules.size())
        return;
    // The rows after the removed one move up by one, so the selection is cleared.
    rules.removeAt(m_selectedRule);
    setRules(rules);
    m_selectedRule = -1;
    emit callByCallSelectionChanged(-1);
    markChanged();
}

bool TelephonySettings::isDialPrefix(const QString &text)
{
    // Accepts only digits, *, # and +, and also the empty text, since the pattern allows zero
    // characters.
    static const QRegularExpression dialAlphabet(QStringLiteral("^[0-9*#+]*$"));
    return dialAlphabet.match(text).hasMatch();
}

QString TelephonySettings::dayText(int dayKind)
{
    // Day kinds 1 to 3 have names; any other gives an empty text.
    switch (dayKind) {
    case 1:
        return tr_(QStringLiteral("daily"));
    case 2:
        return tr_(QStringLiteral("weekday"));
    case 3:
        return tr_(QStringLiteral("weekend"));
    default:
        return QString();
    }
}

QString TelephonySettings::zoneText(int zone)
{
    // Zones 1 to 4 have names; any other zone shows its number.
    switch (zone) {
    case 1:
        return tr_(QStringLiteral("city"));
    case 2:
        return tr_(QStringLiteral("distant"));
    case 3:
        return tr_(QStringLiteral("mobile"));
    case 4:
        return tr_(QStringLiteral("foreign"));
    default:
        return QString::number(zone);
    }
}

QString TelephonySettings::lineText(const LineEntry &line)
{
    // A title containing "SIP" marks an internet line, any other title a fixed line; for example
    // number 123 with title "SIP1" gives "123" followed by the inet text.
    const QString kind = line.title.contains(QLatin1String("SIP")) ? tr_(QStringLiteral("inet")) : tr_(QStringLiteral("fixed"));
    return QStringLiteral("%1 %2").arg(line.line, kind);
}

} // namespace quorvel
