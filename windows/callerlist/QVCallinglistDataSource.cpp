#include "QVCallinglistDataSource.h"

#include "CallListColumns.h"
#include "CallListImport.h"
#include "CallListModel.h"
#include "CallMemoMarks.h"
#include "CallinglistMethods.h"
#include "LocalizedStrings.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QVFTPDatasource.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "RVBoxPhoneHelper.h"
#include "RouterOutage.h"
#include "SideTableModel.h"
#include "SideTableRows.h"
#include "StreamListener.h"
#include "UserDefaults.h"
#include "VoicemailFaxView.h"
#include "methods.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>

#include <cstring>

namespace quorvel {

Q_LOGGING_CATEGORY(lcCallerlistWindow, "quorvel.callerlist")
// When each page reaches the list; off unless asked for (start-up measurements).
Q_LOGGING_CATEGORY(lcCallerlistPages, "quorvel.callerlist.pages", QtInfoMsg)

namespace {

const QString selCLGrpKey = QStringLiteral("SelCLGrp");

const CallinglistRow *callAt(const CallerlistPage &page, int row)
{
    if (row < 0 || row >= page.items.size())
        return nullptr;
    return std::get_if<CallinglistRow>(&page.items.at(row));
}

const CallinglistDayHeaderRow *headerAt(const CallerlistPage &page, int row)
{
    if (row < 0 || row >= page.items.size())
        return nullptr;
    return std::get_if<CallinglistDayHeaderRow>(&page.items.at(row));
}

// The day header of the shown page that the next page continues (its first day is the shown
// page's last one, which then keeps a single header for both): its row, or -1.
qsizetype continuedDayHeader(const CallerlistPage &shown, const CallerlistPage &next)
{
    const auto *first = next.items.isEmpty() ? nullptr : std::get_if<CallinglistDayHeaderRow>(&next.items.first());
    if (!first)
        return -1;
    for (qsizetype i = shown.items.size() - 1; i >= 0; --i) {
        if (const auto *header = std::get_if<CallinglistDayHeaderRow>(&shown.items.at(i)))
            return header->dayText == first->dayText ? i : -1;
    }
    return -1;
}

// The picture name of a call's state, its number: the usual states' names are made once.
QString callStateImage(int state)
{
    static const std::array<QString, 4> usual { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3") };
    return state >= 0 && state < int(usual.size()) ? usual[std::size_t(state)] : QString::number(state);
}

QList<QString> sideTitleKeys()
{
    QList<QString> keys;
    for (int row = 0; row < QVCallinglistDataSource::fixedSideRows; ++row)
        keys.append(SideTableRows::titleKeyForRow(row));
    return keys;
}

} // namespace

CallerlistPage QVCallinglistDataSource::queryStore(QVCallinglist *store, const CallerlistRequest &request)
{
    if (!store)
        return {};
    CallerlistQueryOptions options;
    options.dates = CallerlistDates::OnDemand;
    options.holdTexts = true;
    options.after = request.after;
    options.superseded = request.superseded;
    options.failWhenBusy = request.failWhenBusy;
    return store->callerlistPageForProfile(request.profile, request.callState, request.searchString, QString(),
        request.order.expression, request.order.direction, request.limit, options);
}

QVCallinglistDataSource::QVCallinglistDataSource(QVCallinglist *store, QObject *parent)
    : QVCallinglistDataSource(store, &QVFTPDatasource::sharedInstance(), parent)
{ }

QVCallinglistDataSource::QVCallinglistDataSource(QVCallinglist *store, QVFTPDatasource *storage, QObject *parent)
    : QObject(parent), m_store(store), m_sideTitles(sideTitleKeys())
{
    m_query = [store](const CallerlistRequest &request) { return queryStore(store, request); };
    m_currentCallsSource = [] { return StreamListener::sharedInstance().monitorCalls(); };
    m_voicemailCounter = [storage] { return storage->voicemailCounter(); };
    m_faxCounter = [storage] { return storage->faxCounter(); };
    // Queries of one window do not need more than two threads; later ones supersede earlier ones.
    m_queries.setMaxThreadCount(2);
    // The caller names are renewed one run at a time.
    m_storeJobs.setMaxThreadCount(1);

    reloadSmartListNames();
    // The models read the state above, so they come last.
    m_sideModel = std::make_unique<SideTableModel>(*this);
    m_listModel = std::make_unique<CallListModel>(*this);
    observe(QStringLiteral("RELOADCALLINGLIST"), &QVCallinglistDataSource::updateCallinglist);
    observe(QStringLiteral("ROUTEROUTAGE"), &QVCallinglistDataSource::updateFetchProblem);
    observe(QStringLiteral("RELOADCURRENTCALLS"), &QVCallinglistDataSource::updateCurrentCalls);
    observe(QStringLiteral("UPDATESIDETABLE"), &QVCallinglistDataSource::updateSideTable);
    // Loading the voicemail and fax lists starts with the controller.
    m_voicemailFax = std::make_unique<VoicemailFaxView>(*storage, store);
    connectVoicemailFax();
    m_memoMarks = std::make_unique<CallMemoMarks>(store);
    connect(m_memoMarks.get(), &CallMemoMarks::changed, this, &QVCallinglistDataSource::showMemoMarks);
    observe(QStringLiteral("RELOADMEMOS"), &QVCallinglistDataSource::reloadMemoMarks);
    showCountsOf(store);
}

void QVCallinglistDataSource::recountInBackground()
{
    // The counts read every call (a smart list's rules may read them whole): at a million calls
    // that takes from a tenth of a second to seconds, which this thread never waits for. The
    // badges follow as the store tells its new counts.
    if (m_store)
        m_storeJobs.start([store = m_store, profile = profile()] { store->refreshCallsCounterForProfile(profile); });
}

void QVCallinglistDataSource::showCountsOf(QVCallinglist *store)
{
    // The badges follow the store's counts as they come in, the fixed lists' before the smart
    // lists' (a smart list may read every call).
    if (!store)
        return;
    connect(store, &QVCallinglist::callsCounterChanged, this, [this] {
        reloadSideTable();
        // The paging row follows the shown list's count: counted after its page came (at a
        // start, or after calls came in), the list may now hold more calls than it shows.
        if (!SideTableRows::showsNoStoreList(m_selCLGrp))
            m_listModel->followRowCount();
        const std::optional<CallsCounterArray> counts = m_store ? m_store->callsCounter() : std::nullopt;
        qCDebug(lcCallerlistPages) << "counts shown:" << (counts ? counts->toList() : QList<qint64>());
    });
}

QVCallinglistDataSource::~QVCallinglistDataSource()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_queries.waitForDone();
    m_storeJobs.waitForDone();
}

std::unique_ptr<QVCallinglistDataSource> QVCallinglistDataSource::withSharedStore()
{
    auto source = std::make_unique<QVCallinglistDataSource>(QVCallinglist::sharedInstanceIfOpen());
    if (!source->m_store && QVCallinglist::sharedInstanceIsOpening()) {
        source->m_waitsForSharedStore = true;
        // Its queries wait on their worker for the opening to end; this thread never does.
        source->m_query
            = [](const CallerlistRequest &request) { return queryStore(QVCallinglist::sharedInstance(), request); };
        source->m_queryIsStores = false;
        source->observe(QStringLiteral("STOREOPENINGCHANGED"), &QVCallinglistDataSource::sharedStoreOpened);
        source->sharedStoreOpened();
    }
    return source;
}

void QVCallinglistDataSource::sharedStoreOpened()
{
    if (!m_waitsForSharedStore)
        return;
    const bool checking = QVCallinglist::sharedInstanceIsBeingChecked();
    if (checking != m_storeChecking) {
        m_storeChecking = checking;
        emit storeCheckChanged(checking);
    }
    if (QVCallinglist::sharedInstanceIsOpening())
        return;
    m_waitsForSharedStore = false;
    // Read, not opened again: a file that could not be opened is not tried over and over.
    m_store = QVCallinglist::sharedInstanceIfOpened();
    if (!m_store)
        return;
    m_query = [store = m_store](const CallerlistRequest &request) { return queryStore(store, request); };
    m_queryIsStores = true;
    m_memoMarks->setStore(m_store);
    reloadMemoMarks();
    showCountsOf(m_store);
    // What the window showed without the store: names of the smart lists, their counts, the
    // date of the last import. A page already asked for arrives by itself.
    reloadSmartListNames();
    reloadSideTable();
    if (m_selCLGrp >= 0)
        updateRefreshDateLabels();
    emit storeOpened();
}

void QVCallinglistDataSource::observe(const QString &name, void (QVCallinglistDataSource::*handler)())
{
    // Posted from any thread (the import posts from its own); the work is done on ours.
    NotificationCenter::defaultCenter().addObserver(
        name, this, [this, handler](QObject *) { QMetaObject::invokeMethod(this, handler); });
}

void QVCallinglistDataSource::reloadMemoMarks()
{
    m_memoMarks->reload(profile());
}

void QVCallinglistDataSource::showMemoMarks()
{
    m_listModel->memoMarksChanged();
    const int row = singleSelectedRow();
    if (m_detailsShown && callAt(m_page, row)) {
        m_details = *detailsForRow(row);
        emit detailsChanged();
    }
}

std::optional<MemoRow> QVCallinglistDataSource::memoForRow(int row) const
{
    if (SideTableRows::showsNoStoreList(m_selCLGrp))
        return std::nullopt;
    const CallinglistRow *call = callAt(m_page, row);
    if (!call)
        return std::nullopt;
    // Most numbers have no memo: the duration is read only for those that do.
    const QString number = shownText(row, *call, CallinglistRow::PhoneNumber);
    if (!m_memoMarks->hasMemosForNumber(number))
        return std::nullopt;
    return m_memoMarks->memoForCall(
        number, call->callDate(), CallMemoMarks::durationSeconds(shownText(row, *call, CallinglistRow::Duration)));
}

void QVCallinglistDataSource::setVoicemailFaxCounters(std::function<int()> voicemail, std::function<int()> fax)
{
    m_voicemailCounter = std::move(voicemail);
    m_faxCounter = std::move(fax);
}

QString QVCallinglistDataSource::profile() const
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    return current ? current->activeProfile() : QString();
}

// --- Side table ---

int QVCallinglistDataSource::sideTableRowCount() const
{
    return fixedSideRows + static_cast<int>(m_smartListNames.size());
}

QString QVCallinglistDataSource::titleForRow(int row) const
{
    if (row < fixedSideRows)
        return m_sideTitles.text(row);
    const qsizetype index = row - fixedSideRows;
    if (index >= m_smartListNames.size() || m_smartListNames.at(index).isEmpty())
        return QStringLiteral("-ERROR-");
    return m_smartListNames.at(index);
}

qint64 QVCallinglistDataSource::badgeForRow(int row) const
{
    switch (row) {
    case SideTableRows::CurrentCalls:
        return m_currentCalls.size();
    case SideTableRows::Voicemail:
        return m_voicemailCounter ? m_voicemailCounter() : 0;
    case SideTableRows::Fax:
        return m_faxCounter ? m_faxCounter() : 0;
    default: {
        const std::optional<CallsCounterArray> counters = m_store ? m_store->callsCounter() : std::nullopt;
        return counters ? counters->at(row) : -1;
    }
    }
}

void QVCallinglistDataSource::reloadSmartListNames()
{
    m_smartListNames = m_store ? m_store->getAllSmartListNamesForProfile(profile()) : QStringList();
}

void QVCallinglistDataSource::reloadSideTable()
{
    m_sideModel->reload();
}

// --- List table ---

int QVCallinglistDataSource::listRowCount() const
{
    if (showsVoicemailFax())
        return m_voicemailFax->rowCount();
    if (m_selCLGrp == SideTableRows::Voicemail || m_selCLGrp == SideTableRows::Fax)
        return 0;
    if (showsCurrentCalls())
        return static_cast<int>(m_currentCalls.size());
    const int n = static_cast<int>(m_page.items.size());
    if (m_selCLGrp < 0 || m_selCLGrp >= sideTableRowCount())
        return n;
    // A search shorter than a page has all its matches; otherwise the badge (the whole list's
    // count) tells whether more calls wait.
    if (!m_searchString.isEmpty() && m_page.count < pageSize)
        return n;
    return badgeForRow(m_selCLGrp) > m_page.count ? n + 1 : n;
}

bool QVCallinglistDataSource::isPagingRow(int row) const
{
    return !showsCurrentCalls() && !showsVoicemailFax() && row == m_page.items.size() && row < listRowCount();
}

bool QVCallinglistDataSource::isDayHeaderRow(int row) const
{
    if (showsVoicemailFax())
        return m_voicemailFax->isGroupRow(row);
    return !showsCurrentCalls() && headerAt(m_page, row) != nullptr;
}

bool QVCallinglistDataSource::isGroupRow(int row) const
{
    return isDayHeaderRow(row) || isPagingRow(row);
}

QString QVCallinglistDataSource::listImage(int row) const
{
    if (showsVoicemailFax())
        return m_voicemailFax->image(row);
    if (showsCurrentCalls()) {
        return row >= 0 && row < m_currentCalls.size() ? QString::number(m_currentCalls.at(row).calltype) : QString();
    }
    if (const CallinglistRow *call = callAt(m_page, row))
        return callStateImage(call->callState);
    return isGroupRow(row) ? QStringLiteral("spacer") : QString();
}

QString QVCallinglistDataSource::listText(int row, int column) const
{
    using namespace CallListColumns;
    if (column == CallStateImage)
        return QString();
    if (showsVoicemailFax())
        return m_voicemailFax->text(row, column);
    if (showsCurrentCalls()) {
        if (row < 0 || row >= m_currentCalls.size())
            return QString();
        const MonitorCall &call = m_currentCalls.at(row);
        switch (column) {
        case Date:
            return call.calltime;
        case Name:
            return call.contact.name;
        case Number:
            return call.number;
        case Extension:
            return RVBoxPhoneHelper::extensionNameForIntern(call.extension);
        case Line:
            return call.line;
        case Duration:
            return QStringLiteral("...");
        default:
            return QString();
        }
    }
    if (const CallinglistRow *call = callAt(m_page, row)) {
        switch (column) {
        case Date:
            return dateTextOf(row, *call);
        case Name:
            return shownText(row, *call, CallinglistRow::Name);
        case Number:
            return shownText(row, *call, CallinglistRow::PhoneNumber);
        case Extension:
            return shownText(row, *call, CallinglistRow::Extension);
        case Line:
            return shownText(row, *call, CallinglistRow::Line);
        case Duration:
            return shownText(row, *call, CallinglistRow::Duration);
        default:
            return QString();
        }
    }
    if (const CallinglistDayHeaderRow *header = headerAt(m_page, row)) {
        if (column == Date)
            return header->dayText;
        if (column == Name) {
            const QString key
                = header->callCount == QLatin1String("1") ? QStringLiteral("call_label") : QStringLiteral("stat_calls");
            return header->callCount + QLatin1Char(' ') + tr_(key);
        }
        return QString();
    }
    if (isPagingRow(row) && column == Date)
        return tr_(QStringLiteral("showMoreCalls"));
    return QString();
}

QString QVCallinglistDataSource::dateTextOf(int row, const CallinglistRow &call) const
{
    // Formatted once per row and page: every paint of a row asks for its date again.
    if (!call.dateText.isNull() || !m_page.dateFormat)
        return call.dateText;
    QString &kept = shownTextsOf(row).date;
    if (!kept.isNull())
        return kept;
    // The list shows the same calls again (its first page after a search, a reload, more calls):
    // a moment written in this form is not written anew. A compiled form writes the local time's
    // fields only, so the local moment names the text.
    if (!m_page.dateFormat->isCompiled()) {
        kept = m_page.dateFormat->format(call.callMSecs, call.utcOffset);
        return kept;
    }
    if (m_writtenDatesForm != m_page.dateFormat || m_writtenDates.size() >= 4096) {
        m_writtenDates.clear();
        m_writtenDatesForm = m_page.dateFormat;
    }
    QString &written = m_writtenDates[call.localMSecs()];
    if (written.isNull())
        written = m_page.dateFormat->format(call.callMSecs, call.utcOffset);
    kept = written;
    return kept;
}

QVCallinglistDataSource::ShownTexts &QVCallinglistDataSource::shownTextsOf(int row) const
{
    if (m_shownTexts.size() != m_page.items.size())
        m_shownTexts.resize(m_page.items.size());
    return m_shownTexts[row];
}

QString QVCallinglistDataSource::shownText(int row, const CallinglistRow &call, CallinglistRow::Text text) const
{
    // Made once per row and page, from the bytes the page holds: only the rows shown need theirs.
    if (!call.textsHeld)
        return call.field(text);
    QString &kept = shownTextsOf(row).texts[std::size_t(text)];
    if (kept.isNull()) {
        const QByteArrayView utf8 = m_page.heldUtf8(call, text);
        // A location's few lines, extensions and durations are shared by the rows.
        kept = text == CallinglistRow::Name || text == CallinglistRow::PhoneNumber
            ? QString::fromUtf8(utf8.isNull() ? QByteArrayView("", 0) : utf8)
            : m_shownRepeats.text(utf8);
        if (kept.isNull())
            kept = QStringLiteral("");
    }
    return kept;
}

bool QVCallinglistDataSource::isCallRow(int row) const
{
    return callRowAt(row) != nullptr;
}

const CallinglistRow *QVCallinglistDataSource::callRowAt(int row) const
{
    return SideTableRows::showsNoStoreList(m_selCLGrp) ? nullptr : callAt(m_page, row);
}

std::shared_ptr<const CompiledDateFormat> QVCallinglistDataSource::listDateFormat() const
{
    return SideTableRows::showsNoStoreList(m_selCLGrp) ? nullptr : m_page.dateFormat;
}

QVariant QVCallinglistDataSource::listRawValue(int row, int column) const
{
    using namespace CallListColumns;
    if (showsVoicemailFax()) {
        // Rows of the voicemail and fax lists sort as they show.
    } else if (!showsCurrentCalls()) {
        if (const CallinglistRow *call = callAt(m_page, row)) {
            if (column == Date)
                return call->callDate();
            if (column == CallStateImage)
                return call->callState;
        }
    } else if (row >= 0 && row < m_currentCalls.size()) {
        const MonitorCall &call = m_currentCalls.at(row);
        if (column == Date)
            return call.dateStart;
        if (column == CallStateImage)
            return call.calltype;
    }
    if (column == CallStateImage)
        return listImage(row);
    return listText(row, column);
}

void QVCallinglistDataSource::reloadList()
{
    m_listModel->reload();
}

// --- Opening and choosing ---

void QVCallinglistDataSource::openCallinglistWindow()
{
    reloadSmartListNames();
    updateCurrentCalls();

    int row = methods::getDefaultsNumberForKey(selCLGrpKey);
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(sideTableRowCount()))
        row = SideTableRows::Outgoing;
    selectRowByCode(row);

    if (m_isFirstOpening) {
        m_isFirstOpening = false;
        if (!SideTableRows::showsNoStoreList(row))
            updateCallinglist();
        else if (showsVoicemailFax())
            m_voicemailFax->startShowing(row);
    }
    updateRefreshDateLabels();
}

void QVCallinglistDataSource::selectRowByCode(int row)
{
    m_selCLGrp = row;
    m_voicemailFax->setShownRow(row);
    reloadSideTable();
    reloadList();
    emit sideRowSelected(row);
    emit searchEnabledChanged(isSearchEnabled());
    methods::setDefaultsForNumber(row, selCLGrpKey);
}

bool QVCallinglistDataSource::chooseSideRow(int row)
{
    if (m_selCLGrp == -1 || m_isFirstOpening || row < 0 || row >= sideTableRowCount())
        return false;
    m_listLimit = pageSize;
    if (!m_searchString.isEmpty() || !m_matchText.isEmpty()) {
        m_searchString.clear();
        m_matchText.clear();
        emit searchTextReset();
        emit matchTextChanged(m_matchText);
    }
    toogleDetailsView(-1);
    methods::setDefaultsForNumber(row, selCLGrpKey);
    m_selCLGrp = row;
    m_voicemailFax->setFilterText(QString());
    m_voicemailFax->setShownRow(row);
    updateRefreshDateLabels();
    checkAndUpdateUnreadCallsForState(row);
    emit searchEnabledChanged(isSearchEnabled());

    if (row == SideTableRows::Voicemail || row == SideTableRows::Fax) {
        emit listScrolledToTop();
        m_voicemailFax->startShowing(row);
    } else if (showsCurrentCalls()) {
        emit listScrolledToTop();
        emit listDeselected();
        reloadList();
    } else {
        emit listScrolledToTop();
        // The old list stays until the new one arrives, under the new row's paging rule.
        reloadList();
        startQuery(SideTableRows::callStateForRow(row));
    }
    return true;
}

bool QVCallinglistDataSource::chooseListRow(int row)
{
    if (showsCurrentCalls())
        return true;
    if (showsVoicemailFax()) {
        if (!m_voicemailFax->hasEntryAt(row))
            return false;
        m_details = *detailsForRow(row);
        emit detailsChanged();
        toogleDetailsView(row);
        m_voicemailFax->playVoicemail(row);
        return true;
    }
    if (callAt(m_page, row)) {
        m_details = *detailsForRow(row);
        emit detailsChanged();
        toogleDetailsView(row);
        return true;
    }
    if (isPagingRow(row) && !m_isLoadingMore) {
        m_isLoadingMore = true;
        toogleDetailsView(-1);
        m_listLimit += pageSize;
        // The next page only, from where the shown one ended.
        startQuery(SideTableRows::callStateForRow(m_selCLGrp), m_page.end);
    }
    return false;
}

void QVCallinglistDataSource::startListSearch(const QString &text)
{
    if (!isSearchEnabled())
        return;
    m_searchString = text;
    if (showsVoicemailFax()) {
        // The messages and faxes are filtered where they are held; no call list is asked.
        m_voicemailFax->setFilterText(text);
        showMatchCount(m_voicemailFax->matchCount());
        return;
    }
    m_listLimit = pageSize;
    // A search changes nothing the store keeps: the date of the last import stays as it is.
    requeryList();
}

void QVCallinglistDataSource::showMatchCount(int count)
{
    const QString match
        = m_searchString.isEmpty() ? QString() : LocalizedStrings::plural(QStringLiteral("matchCount"), count);
    if (match != m_matchText) {
        m_matchText = match;
        emit matchTextChanged(m_matchText);
    }
}

bool QVCallinglistDataSource::sortListBy(const QString &identifier, bool ascending)
{
    if (showsVoicemailFax()) {
        // The loader keeps its own order: a header click reloads in it.
        updateABFaxList();
        return false;
    }
    if (m_selCLGrp < 0 || SideTableRows::showsNoStoreList(m_selCLGrp))
        return false;
    UserDefaults::standard().setValue(CallinglistMethods::sortOrderingKey, QVariantList { identifier, ascending });

    // Answered at once, at most a page in the new order; the limit stays, so the next paging
    // click loads what was loaded before plus a page.
    CallerlistRequest request { profile(), SideTableRows::sortCallStateForRow(m_selCLGrp), m_searchString,
        CallinglistMethods::getSortDescriptorForCallinglist(), pageSize };
    const quint64 id = ++m_latestRequest;
    if (m_waitsForSharedStore) {
        // The store is still being opened: the page comes when it is.
        m_listLimit = pageSize;
        startQuery(request.callState);
        return true;
    }
    request.superseded = [this, id] { return m_latestRequest.load(std::memory_order_relaxed) != id; };
    retirePage(std::exchange(m_page, m_query(request)), std::exchange(m_shownTexts, {}));
    m_isLoadingMore = false;
    setQuerying(false);
    reloadList();
    return true;
}

// --- Queries ---

void QVCallinglistDataSource::updateCallinglist()
{
    // An import, a deletion or a location switch may have changed the date of the last import:
    // the next list query reads it along with its page.
    m_refreshDateDue = true;
    requeryList();
}

void QVCallinglistDataSource::requeryList()
{
    // Whichever list is shown, a fetch that failed is said in the status line.
    updateFetchProblem();
    if (m_selCLGrp < 0)
        return; // nothing is shown before the first opening, which queries itself
    if (SideTableRows::showsNoStoreList(m_selCLGrp)) {
        // Current calls, messages and faxes are no list of the store: asking it would only read
        // some other list. The call rows' badges may have changed all the same, and a refresh of
        // the call list started here has ended (the messages' own load keeps its spinner).
        reloadSideTable();
        if (!showsVoicemailFax()
            || (!m_voicemailFax->isDeleting() && !m_voicemailFax->storage().isCurrentlyUpdating()))
            setQuerying(false);
        return;
    }
    setQuerying(false);
    startQuery(SideTableRows::callStateForRow(m_selCLGrp));
}

void QVCallinglistDataSource::startQuery(int callState, std::optional<CallerlistPosition> after)
{
    const bool more = after.has_value();
    // More rows are what the limit asks beyond those shown: a page, or (after a header click
    // showed one page of a longer list) what was loaded before plus a page.
    const int limit = more ? std::max(m_listLimit - static_cast<int>(m_page.count), 1) : m_listLimit;
    CallerlistRequest request { profile(), callState, m_searchString,
        CallinglistMethods::getSortDescriptorForCallinglist(), limit, std::move(after) };
    const quint64 id = ++m_latestRequest;
    // A search typed on runs on while the earlier one is read: that one stops.
    request.superseded = [this, id] { return m_latestRequest.load(std::memory_order_relaxed) != id; };
    // The date of the last import is read with the page, and only when it may have changed.
    QVCallinglist *const dateStore = m_refreshDateDue ? m_store : nullptr;

    updateFetchProblem();
    if (answersAtOnce(request)) {
        // No hand-off: the page is read here, in less time than two thread switches take.
        request.failWhenBusy = true;
        CallerlistPage page = m_query(request);
        if (!page.cancelled) {
            std::optional<QDateTime> refreshDate;
            if (dateStore)
                refreshDate = dateStore->getCallingListRefreshDateForProfile(request.profile);
            installPage(id, std::move(page), refreshDate, more);
            return;
        }
        // A writer holds the file (an import): the worker waits for it instead.
        request.failWhenBusy = false;
    }

    // Everything this thread has to do for the request is done before the worker is woken: a
    // woken thread mostly waits for its waker's processor, so the worker starts once this
    // thread is back in its event loop.
    setQuerying(true);
    m_queries.start([this, query = m_query, request, id, dateStore, more]() mutable {
        CallerlistPage page = query(request);
        if (page.cancelled)
            return;
        std::optional<QDateTime> refreshDate;
        if (dateStore)
            refreshDate = dateStore->getCallingListRefreshDateForProfile(request.profile);
        // Queued to this object: dropped if it is gone (the destructor waits for us anyway).
        QMetaObject::invokeMethod(
            this,
            [this, id, page = std::move(page), refreshDate, more]() mutable {
                installPage(id, std::move(page), refreshDate, more);
            },
            Qt::QueuedConnection);
    });
}

bool QVCallinglistDataSource::answersAtOnce(const CallerlistRequest &request) const
{
    if (!m_queryIsStores || !m_store || m_waitsForSharedStore || m_pagesShown == 0
        || !request.searchString.isEmpty() || request.limit > pageSize)
        return false;
    // The plain lists (all, incoming, missed, outgoing) by date run down the store's index;
    // smart lists, new calls and other orders may read the whole list.
    if (request.callState < CallListAll || request.callState > CallListOutgoing)
        return false;
    return QVCallinglist::sortExpressionFor(request.order.expression) == QLatin1String("callinglist.calldate")
        || request.order.expression.isEmpty();
}

void QVCallinglistDataSource::installPage(
    quint64 request, CallerlistPage page, std::optional<QDateTime> refreshDate, bool appended)
{
    // Only the answer to the latest request counts: an earlier, slower one would undo a newer
    // search or page.
    if (request != m_latestRequest.load())
        return;
    if (refreshDate && m_selCLGrp != SideTableRows::Voicemail && m_selCLGrp != SideTableRows::Fax) {
        m_refreshDateDue = false;
        showRefreshDate(*refreshDate);
    }
    const bool listed = !SideTableRows::showsNoStoreList(m_selCLGrp);
    if (appended) {
        // Loading more: the shown rows stay, the new page's rows go in behind them (before the
        // paging row), so the list lays out, measures and announces only those.
        appendPage(std::move(page), listed);
    }
    // A new list whose first rows the list shows already (back to the first page, a refresh or an
    // opening that found what was shown): those rows stay as they are, with the texts made for
    // them; only the rows after them go and come.
    QList<int> recounted;
    const qsizetype alike = !appended && listed && showsPage() ? leadingRowsAlike(m_page, page, recounted) : 0;
    if (alike > 0) {
        emit listDeselected();
        replaceRowsAfter(alike, std::move(page), recounted);
    } else if (!appended) {
        retirePage(std::exchange(m_page, std::move(page)), std::exchange(m_shownTexts, {}));
        emit listDeselected();
    }
    // The memos are the location's: read again when another location's list arrives.
    if (m_memoMarks->profile() != profile())
        reloadMemoMarks();
    // The limit follows what was loaded, but never below a page: a short list that grows (an
    // import) shows its new calls instead of pushing older ones behind the paging row.
    m_listLimit = qMax(m_page.count, pageSize);
    if (listed) {
        if (!appended && alike == 0)
            reloadList();
        showMatchCount(m_page.count);
    }
    setQuerying(false);
    reloadSideTable();
    m_isLoadingMore = false;
    ++m_pagesShown;
    qCDebug(lcCallerlistPages) << "list page shown:" << m_page.count << "calls";
}

namespace {

// Whether two calls' held texts are the same bytes. A page holds a call's texts one after the
// other: mostly they are compared at once.
bool sameHeldTexts(const CallerlistPage &page, const CallinglistRow &call, const CallerlistPage &otherPage,
    const CallinglistRow &other)
{
    bool inOne = true;
    for (std::size_t text = 0; text < call.held.size(); ++text) {
        if (call.held[text].size != other.held[text].size)
            return false;
        if (text > 0) {
            inOne = inOne && call.held[text].at == call.held[text - 1].at + call.held[text - 1].size
                && other.held[text].at == other.held[text - 1].at + other.held[text - 1].size;
        }
    }
    const auto bytes = [](const CallerlistPage &of, const CallinglistRow &row) {
        const HeldText &first = row.held.front();
        const HeldText &last = row.held.back();
        return of.texts.size() >= qsizetype(last.at) + last.size && first.at >= 0
            ? QByteArrayView(of.texts.constData() + first.at, qsizetype(last.at) + last.size - first.at)
            : QByteArrayView();
    };
    if (inOne) {
        const QByteArrayView mine = bytes(page, call);
        const QByteArrayView theirs = bytes(otherPage, other);
        return !mine.isNull() && !theirs.isNull() && mine.size() == theirs.size()
            && std::memcmp(mine.data(), theirs.data(), std::size_t(mine.size())) == 0;
    }
    for (int text = 0; text < CallinglistRow::TextCount; ++text) {
        const auto which = CallinglistRow::Text(text);
        if (page.heldUtf8(call, which) != otherPage.heldUtf8(other, which))
            return false;
    }
    return true;
}

} // namespace

bool QVCallinglistDataSource::showsPage() const
{
    // The list model's rows are the page's, and the paging row where there is one.
    const qsizetype rows = m_listModel->rowCount();
    return rows == m_page.items.size() || rows == m_page.items.size() + 1;
}

qsizetype QVCallinglistDataSource::leadingRowsAlike(
    const CallerlistPage &shown, const CallerlistPage &next, QList<int> &recounted)
{
    // Dates written in another form (the settings changed) make every row another.
    if (shown.dateFormat != next.dateFormat
        && (!shown.dateFormat || !next.dateFormat || !shown.dateFormat->writesAs(*next.dateFormat)))
        return 0;
    const qsizetype rows = std::min(shown.items.size(), next.items.size());
    qsizetype row = 0;
    for (; row < rows; ++row) {
        const CallinglistItem &before = shown.items.at(row);
        const CallinglistItem &now = next.items.at(row);
        if (const auto *header = std::get_if<CallinglistDayHeaderRow>(&before)) {
            const auto *nowHeader = std::get_if<CallinglistDayHeaderRow>(&now);
            if (!nowHeader || nowHeader->dayText != header->dayText)
                break;
            // The same day with another count (a day that ran on into the next page): only its
            // text changes.
            if (nowHeader->callCount != header->callCount)
                recounted.append(int(row));
            continue;
        }
        const auto &call = std::get<CallinglistRow>(before);
        const auto *nowCall = std::get_if<CallinglistRow>(&now);
        // The same call shows the same only with the same texts (a name found since, say).
        if (!nowCall || !call.textsHeld || !nowCall->textsHeld || nowCall->rowId != call.rowId
            || nowCall->callMSecs != call.callMSecs || nowCall->utcOffset != call.utcOffset
            || nowCall->callState != call.callState || nowCall->dateText != call.dateText)
            break;
        if (!sameHeldTexts(shown, call, next, *nowCall))
            break;
    }
    // A day header last among them is followed by other calls: it goes with them.
    if (row > 0 && row < rows && std::holds_alternative<CallinglistDayHeaderRow>(shown.items.at(row - 1)))
        --row;
    while (!recounted.isEmpty() && recounted.last() >= row)
        recounted.removeLast();
    return row;
}

void QVCallinglistDataSource::replaceRowsAfter(qsizetype alike, CallerlistPage page, const QList<int> &recounted)
{
    const int first = static_cast<int>(alike);
    m_listModel->replaceRowsFrom(first, [this, first, &page] {
        // The texts made for the rows that stay are theirs still; the others go with the old page.
        QList<ShownTexts> texts = std::exchange(m_shownTexts, {});
        if (texts.size() > first) {
            m_shownTexts = texts.first(first);
            texts.remove(0, first);
        } else {
            m_shownTexts = std::exchange(texts, {});
        }
        retirePage(std::exchange(m_page, std::move(page)), std::move(texts));
    });
    for (const int row : recounted)
        m_listModel->rowChanged(row);
}

void QVCallinglistDataSource::retirePage(CallerlistPage page, QList<ShownTexts> texts)
{
    // Freeing a page's rows and the texts made for them is no part of showing the new one: a
    // short page is freed once the list has drawn (its event comes after the drawing's), a long
    // list's rows (which take a while to free) on a pooled thread.
    if (page.items.size() <= 4 * pageSize) {
        QMetaObject::invokeMethod(
            this, [retired = std::move(page), texts = std::move(texts)] { }, Qt::QueuedConnection);
        return;
    }
    QThreadPool::globalInstance()->start([retired = std::move(page), texts = std::move(texts)]() mutable {
        retired = CallerlistPage();
        texts = QList<ShownTexts>();
    });
}

void QVCallinglistDataSource::appendPage(CallerlistPage page, bool listed)
{
    const int first = static_cast<int>(m_page.items.size());
    const qsizetype continued = continuedDayHeader(m_page, page);
    const int added = static_cast<int>(page.items.size()) - (continued >= 0 ? 1 : 0);
    if (!listed) {
        m_page.append(std::move(page));
        return;
    }
    // A new list is shown unselected; so are more rows of it.
    emit listDeselected();
    if (added > 0)
        m_listModel->beginAppend(first, added);
    m_page.append(std::move(page));
    if (added > 0)
        m_listModel->endAppend(added);
    if (m_page.items.size() != first + added) {
        // The page was put together otherwise than foreseen: the list is read anew.
        m_shownTexts.clear();
        reloadList();
        return;
    }
    // The paging row goes once the list's count is loaded; a day running on across the pages
    // has a new count in its header.
    m_listModel->followRowCount();
    if (continued >= 0)
        m_listModel->rowChanged(static_cast<int>(continued));
}

void QVCallinglistDataSource::setQuerying(bool running)
{
    if (running == m_querying)
        return;
    m_querying = running;
    emit queryingChanged(running);
}

void QVCallinglistDataSource::updateFetchProblem()
{
    // While the router does not answer, that is what the line says, whatever the last fetch was.
    QString problem = RouterOutage::statusText(profile());
    if (problem.isEmpty())
        problem = CallListImport::lastFetchProblem(profile());
    if (problem != m_fetchProblem) {
        m_fetchProblem = problem;
        emit fetchProblemChanged(problem);
    }
}

void QVCallinglistDataSource::updateRefreshDateLabels()
{
    updateFetchProblem();
    QDateTime date;
    if (m_store) {
        const QString p = profile();
        if (m_selCLGrp == SideTableRows::Voicemail)
            date = QDateTime::fromSecsSinceEpoch(m_store->getLastDateForVoicemailForProfile(p));
        else if (m_selCLGrp == SideTableRows::Fax)
            date = QDateTime::fromSecsSinceEpoch(m_store->getLastDateForFaxForProfile(p));
        else
            date = m_store->getCallingListRefreshDateForProfile(p);
    }
    showRefreshDate(date);
}

void QVCallinglistDataSource::showRefreshDate(QDateTime date)
{
    // The store's 0 (the start of 1970) means the list was never loaded: no date at all.
    if (date.isValid() && date.toSecsSinceEpoch() <= 0)
        date = QDateTime();
    if (date != m_refreshDate) {
        m_refreshDate = date;
        emit refreshDateChanged(date);
    }
}

void QVCallinglistDataSource::checkAndUpdateUnreadCallsForState(int row)
{
    if (m_previousCallState == SideTableRows::NewCalls && row != SideTableRows::NewCalls) {
        QVStatusMenu::sharedInstance().setStatusItemTitle(QString());
        runOnMainThread([] { methods::updateDockIcon(QString()); });
        if (m_store)
            m_store->setLastDateForNewCallsForProfile(profile());
        recountInBackground();
        reloadSideTable();
    }
    m_previousCallState = row;
}

// --- Notifications ---

void QVCallinglistDataSource::updateCurrentCalls()
{
    QList<MonitorCall> calls;
    const QList<MonitorCall> all = m_currentCallsSource ? m_currentCallsSource() : QList<MonitorCall>();
    for (const MonitorCall &call : all) {
        if (call.cmd != CallMonitorCommand::DISCONNECT && call.showCall)
            calls.append(call);
    }
    m_currentCalls = std::move(calls);
    reloadSideTable();
    if (showsCurrentCalls()) {
        emit listDeselected();
        reloadList();
    }
}

void QVCallinglistDataSource::updateSideTable()
{
    reloadSmartListNames();
    // After a location switch the shown smart list may be gone: fall back as at opening.
    if (m_selCLGrp >= sideTableRowCount())
        selectRowByCode(SideTableRows::Outgoing);
    else
        reloadSideTable();
    updateCallinglist();
}

// --- Context menus ---

CallerlistMenuItems QVCallinglistDataSource::contextMenuForRow(int selectedRow) const
{
    if (selectedRow < 0 || selectedRow >= listRowCount())
        return {};
    const QString number = listText(selectedRow, CallListColumns::Number);
    if (number.isEmpty())
        return { { QStringLiteral("CopyCallDetails"), CallerlistAction::CopyCallDetails, true } };
    const CallerlistMenuItem separator;
    return {
        { QStringLiteral("CallNumber"), CallerlistAction::CallNumber, bool(m_dial) },
        { QStringLiteral("ShowAllCallsToNumber"), CallerlistAction::ShowAllCallsOfNumber, true },
        { QStringLiteral("reverseSearch"), CallerlistAction::ReverseSearch, bool(m_reverseSearch) },
        separator,
        { QStringLiteral("newMemo"), CallerlistAction::NewMemo, bool(m_openMemo) },
        { QStringLiteral("showMemo"), CallerlistAction::ShowMemo, bool(m_showMemo) },
        separator,
        { QStringLiteral("CopyNumber"), CallerlistAction::CopyNumber, true },
        { QStringLiteral("CopyCallDetails"), CallerlistAction::CopyCallDetails, true },
        separator,
        { QStringLiteral("DeleteContactForNumber"), CallerlistAction::DeleteContactForNumber, true },
    };
}

CallerlistMenuItems QVCallinglistDataSource::sideMenuForRow(int selectedRow) const
{
    if (selectedRow < fixedSideRows || selectedRow >= sideTableRowCount())
        return {};
    return {
        { QStringLiteral("editSmartList"), CallerlistAction::EditSmartList, bool(m_editSmartList) },
        { QStringLiteral("delSmartList"), CallerlistAction::DeleteSmartList, true },
    };
}

QString QVCallinglistDataSource::callDetailsForRow(int row) const
{
    static const QHash<QString, QString> kinds {
        { QStringLiteral("1"), QStringLiteral("incomingcall") },
        { QStringLiteral("2"), QStringLiteral("callabsentia") },
        { QStringLiteral("3"), QStringLiteral("outgoingcall") },
        { QStringLiteral("voicemail"), QStringLiteral("Voicemail") },
        { QStringLiteral("fax"), QStringLiteral("FaxDevice") },
    };
    const QString kindKey = kinds.value(listImage(row));
    QStringList lines { kindKey.isEmpty() ? QString() : tr_(kindKey) };
    using namespace CallListColumns;
    for (int column : { Date, Name, Number, Extension, Line, Duration })
        lines << listText(row, column);
    return lines.join(QLatin1Char('\n'));
}

void QVCallinglistDataSource::triggerListAction(CallerlistAction action, int selectedRow)
{
    if (selectedRow < 0 || selectedRow >= listRowCount())
        return;
    const QString number = listText(selectedRow, CallListColumns::Number);
    const auto withNumber = [&number](const NumberHook &hook) {
        if (hook && !number.isEmpty())
            hook(number);
    };
    switch (action) {
    case CallerlistAction::CallNumber:
        if (m_dial && !number.isEmpty())
            m_dial(number, ContactTriple {});
        break;
    case CallerlistAction::ShowAllCallsOfNumber:
        if (!number.isEmpty()) {
            m_selectedRows = { selectedRow };
            showAllCallsOfNumber();
        }
        break;
    case CallerlistAction::ReverseSearch:
        withNumber(m_reverseSearch);
        break;
    case CallerlistAction::NewMemo:
        // The memo is for the row the menu was opened on; a suppressed number is no reason
        // to refuse it.
        m_selectedRows = { selectedRow };
        if (m_openMemo)
            m_openMemo(number);
        break;
    case CallerlistAction::ShowMemo:
        withNumber(m_showMemo);
        break;
    case CallerlistAction::CopyNumber:
        if (!number.isEmpty())
            QGuiApplication::clipboard()->setText(number);
        break;
    case CallerlistAction::CopyCallDetails:
        QGuiApplication::clipboard()->setText(callDetailsForRow(selectedRow));
        break;
    case CallerlistAction::DeleteContactForNumber:
        // The store posts "RELOADCALLINGLIST", which re-queries the list.
        if (!number.isEmpty() && m_store)
            m_store->resetCallerNamesForNumber(number);
        break;
    default:
        break;
    }
}

void QVCallinglistDataSource::triggerSideAction(CallerlistAction action, int selectedRow)
{
    if (selectedRow < fixedSideRows || selectedRow >= sideTableRowCount() || !m_store)
        return;
    if (action == CallerlistAction::EditSmartList && m_editSmartList)
        m_editSmartList(m_store->getSmartListForProfile(profile(), selectedRow - fixedSideRows));
    else if (action == CallerlistAction::DeleteSmartList)
        deleteSmartListAtRow(selectedRow);
}

void QVCallinglistDataSource::addSmartList()
{
    if (m_editSmartList)
        m_editSmartList(SmartListRow {});
}

void QVCallinglistDataSource::deleteSmartListAtRow(int row)
{
    const SmartListRow list = m_store->getSmartListForProfile(profile(), row - fixedSideRows);
    if (!list.isValid()) {
        qCWarning(lcCallerlistWindow) << "No smart list at side row" << row;
        return;
    }
    m_store->deleteSmartListForID(list.rowId, row);
    if (row < m_selCLGrp) {
        // The shown list moves up a row; it stays shown.
        selectRowByCode(m_selCLGrp - 1);
        m_previousCallState = m_selCLGrp;
    } else if (row == m_selCLGrp) {
        // The shown list is gone: show all calls instead.
        m_listLimit = pageSize;
        selectRowByCode(SideTableRows::AllCalls);
        checkAndUpdateUnreadCallsForState(SideTableRows::AllCalls);
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
}

} // namespace quorvel
