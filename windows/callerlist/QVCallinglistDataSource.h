#pragma once

#include "CallerlistDetails.h"
#include "CallerlistMenu.h"
#include "CallerlistToolbarItems.h"
#include "CallMemos.h"
#include "CallinglistTypes.h"
#include "ContactTriple.h"
#include "LocalizedStrings.h"
#include "MonitorCall.h"
#include "QVCallinglist.h"
#include "RepeatedTexts.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QStringList>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class CallListModel;
class CallMemoMarks;
class QVFTPDatasource;
class SideTableModel;
class VoicemailFaxView;

// What one list query asks the store for.
struct CallerlistRequest
{
    QString profile;
    int callState = 0;
    QString searchString;
    SortDescriptor order;
    int limit = 0;
    // Loading more: the page continues after this position of the shown one.
    std::optional<CallerlistPosition> after = std::nullopt;
    // True once a newer request replaced this one; a store query then stops.
    std::function<bool()> superseded = {};
    // Asked on the thread that answers the user: a page that would have to wait for a writer
    // comes back cancelled (and is asked again on a worker).
    bool failWhenBusy = false;
};

// The controller of the caller-list window, without any widget: which list is shown, the
// page limit, search and sort, current calls, the context-menu actions; it drives the side
// table's and the list table's models. The window forwards its events here and follows the
// signals. Lives on the main thread; the notifications it observes may come from any thread.
class QVCallinglistDataSource final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCallinglistDataSource)

public:
    static constexpr int pageSize = 50;
    static constexpr int fixedSideRows = 8;

    using ListQuery = std::function<CallerlistPage(const CallerlistRequest &)>;
    using CurrentCallsSource = std::function<QList<MonitorCall>()>;
    using NumberHook = std::function<void(const QString &number)>;
    using DialHook = std::function<void(const QString &number, const ContactTriple &contact)>;
    using SmartListHook = std::function<void(const SmartListRow &list)>;

    // The store must outlive the controller. The router storage's lists are the shared ones.
    explicit QVCallinglistDataSource(QVCallinglist *store, QObject *parent = nullptr);
    // With the router storage's lists of a loader that must outlive the controller.
    QVCallinglistDataSource(QVCallinglist *store, QVFTPDatasource *storage, QObject *parent = nullptr);
    // Waits for running list queries.
    ~QVCallinglistDataSource() override;
    // With the program's shared store and the router storage's lists. The store may still be
    // opening (a file read through for damage after an unclean end): the window answers
    // meanwhile, says that the store is being checked, and fills once it is open.
    static std::unique_ptr<QVCallinglistDataSource> withSharedStore();

    SideTableModel *sideTableModel() const { return m_sideModel.get(); }
    // Which calls of the list have a memo.
    CallMemoMarks &memoMarks() const { return *m_memoMarks; }
    // The memo of a call row of the list; nothing for other rows.
    std::optional<MemoRow> memoForRow(int row) const;
    CallListModel *callListModel() const { return m_listModel.get(); }
    QVCallinglist *store() const { return m_store; }

    // --- Sources; each has a working default ---
    // The query of a list; by default the store's, on a worker thread (a short page of a list
    // by date is answered at once on this thread). One set here always runs on a worker.
    void setListQuery(ListQuery query)
    {
        m_query = std::move(query);
        m_queryIsStores = false;
    }
    // The store's answer to a list request, as the default query gives it.
    static CallerlistPage queryStore(QVCallinglist *store, const CallerlistRequest &request);
    // The call monitor's records; by default the shared call-monitor client's.
    void setCurrentCallsSource(CurrentCallsSource source) { m_currentCallsSource = std::move(source); }
    // Voicemail and fax badge counts; by default the router storage's counters.
    void setVoicemailFaxCounters(std::function<int()> voicemail, std::function<int()> fax);

    // --- Windows of other parts; unset, their menu items are disabled ---
    void setOpenNewCallWindowWithNumber(DialHook hook) { m_dial = std::move(hook); }
    void setReverseSearchForNumber(NumberHook hook) { m_reverseSearch = std::move(hook); }
    void setOpenMemo(NumberHook hook) { m_openMemo = std::move(hook); }
    void setShowMemo(NumberHook hook) { m_showMemo = std::move(hook); }
    void setEditSmartList(SmartListHook hook) { m_editSmartList = std::move(hook); }
    bool canEditSmartLists() const { return bool(m_editSmartList); }
    // Opens an "addressbook://" link; by default the address book's own opener.
    void setOpenContactLink(std::function<bool(const QString &link)> opener) { m_openLink = std::move(opener); }
    // Asked before several calls are deleted at once (their number); false keeps them. Unset,
    // they are deleted without a question. A single call goes at once: its delete can be undone.
    void setConfirmDelete(std::function<bool(int calls)> confirm) { m_confirmDelete = std::move(confirm); }

    // --- Toolbar, details pane and actions on the selection ---
    VoicemailFaxView *voicemailFax() const { return m_voicemailFax.get(); }
    // The list table's selected rows, in the order they were selected.
    void setSelectedListRows(const QList<int> &rows) { m_selectedRows = rows; }
    QList<int> selectedListRows() const { return m_selectedRows; }
    // Items whose windows are not built in stay disabled, whatever the selection.
    void setToolbarItemAvailable(ToolbarItem item, bool available);
    bool isToolbarItemAvailable(ToolbarItem item) const;
    bool validateToolbarItem(ToolbarItem item) const;
    // What the details pane shows for a row; nothing for a row that shows no call or entry.
    std::optional<CallerlistDetails> detailsForRow(int row) const;
    const CallerlistDetails &shownDetails() const { return m_details; }
    bool isDetailsViewShown() const { return m_detailsShown; }
    // Shows the pane for a row, or hides it for -1; from any thread, on the main thread.
    void toogleDetailsView(int row);
    void callNumber();
    void showAllCallsOfNumber();
    void deleteFromCallinglist();
    // Puts the calls of the last delete back; nothing when there is none to undo.
    void undoDelete();
    bool canUndoDelete() const { return !m_undoCalls.isEmpty(); }
    // What the last delete did ("2 calls deleted."), while it can be undone; else empty.
    QString undoText() const { return m_undoText; }
    void openContact();
    void openMemo();
    void reloadCallinglist();
    void renewContactCache();
    void reloadABFax();
    void refreshCleanABFaxList();
    void updateABFaxList();
    // The more menu's items 1 to 5 (call back, address-book card, memo, all calls, save a copy).
    bool isMoreMenuItemEnabled(int item) const;
    // The help page; empty while no help address is set.
    static QUrl helpURL();
    void showHelpTooltip();

    // --- State ---
    int selCLGrp() const { return m_selCLGrp; }
    int previousCallState() const { return m_previousCallState; }
    int listLimit() const { return m_listLimit; }
    bool isFirstOpening() const { return m_isFirstOpening; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool isQuerying() const { return m_querying; }
    QStringList smartListNames() const { return m_smartListNames; }
    QList<MonitorCall> currentCalls() const { return m_currentCalls; }
    const CallerlistPage &page() const { return m_page; }
    QString searchString() const { return m_searchString; }
    QString matchText() const { return m_matchText; }
    bool isSearchEnabled() const { return m_selCLGrp != 4; }
    QDateTime refreshDate() const { return m_refreshDate; }
    // Why the last fetch of the call list from the router failed; empty after one that worked.
    QString fetchProblem() const { return m_fetchProblem; }
    // Whether the shared store is being read through for damage; the list fills after.
    bool isStoreBeingChecked() const { return m_storeChecking; }

    // --- Side table ---
    // The eight fixed rows and one per smart list.
    int sideTableRowCount() const;
    QString titleForRow(int row) const;
    // The row's count; -1 while it is not known (the store still opening or being checked, its
    // calls not counted yet): no badge then rather than a wrong "0".
    qint64 badgeForRow(int row) const;

    // --- List table ---
    int listRowCount() const;
    bool isGroupRow(int row) const;
    bool isDayHeaderRow(int row) const;
    bool isPagingRow(int row) const;
    // The text of a cell (CallListColumns), the picture name of the "callstateimg" column.
    QString listText(int row, int column) const;
    QString listImage(int row) const;
    QVariant listRawValue(int row, int column) const;
    // Whether a row shows a stored call (not a header, the paging row, a current call or a message).
    bool isCallRow(int row) const;
    // The stored call a row shows; nullptr for any other row.
    const CallinglistRow *callRowAt(int row) const;
    // The form the shown list's calls have their dates written in; nothing without a store list.
    std::shared_ptr<const CompiledDateFormat> listDateFormat() const;

    // --- Events from the window ---
    // Shows the stored list; the first call also starts its query.
    void openCallinglistWindow();
    // A click on a side row: false (nothing happens) before the first opening.
    bool chooseSideRow(int row);
    // A click on a list row: whether it may be selected. A click on the paging row loads more.
    bool chooseListRow(int row);
    void startListSearch(const QString &text);
    // A header click: false when the shown list ignores sorting. Stores the order.
    bool sortListBy(const QString &identifier, bool ascending);

    // --- Notifications ---
    void updateCallinglist();
    void updateCurrentCalls();
    void updateSideTable();

    // --- Context menus ---
    CallerlistMenuItems contextMenuForRow(int selectedRow) const;
    CallerlistMenuItems sideMenuForRow(int selectedRow) const;
    void triggerListAction(CallerlistAction action, int selectedRow);
    void triggerSideAction(CallerlistAction action, int selectedRow);
    // Opens the smart-list editor for a new list.
    void addSmartList();
    // The lines "kind, date, name, number, extension, line, duration" of a row.
    QString callDetailsForRow(int row) const;

signals:
    // The side table's row was chosen by code; the view selects it without asking back.
    void sideRowSelected(int row);
    void searchTextReset();
    void searchEnabledChanged(bool enabled);
    void matchTextChanged(const QString &text);
    void queryingChanged(bool running);
    void refreshDateChanged(const QDateTime &date);
    void fetchProblemChanged(const QString &problem);
    void storeCheckChanged(bool running);
    // The shared store the window waited for is open: what needs it (the sheets) can be made.
    void storeOpened();
    void listScrolledToTop();
    void listDeselected();
    void searchTextSet(const QString &text);
    void detailsViewChanged(bool shown);
    // Messages or faxes could not be deleted on the router; the reason is for the user.
    void deleteFailed(const QString &reason);
    // Calls could not be deleted or put back (the store did not take the change).
    void callsDeleteFailed(const QString &text);
    // The last delete can be undone (the text says what it did), or no longer (empty text).
    void undoDeleteChanged(const QString &text);
    void detailsChanged();

private:
    // A call's date and texts as made for the list.
    struct ShownTexts
    {
        QString date;
        std::array<QString, CallinglistRow::TextCount> texts;
    };

    QString profile() const;
    void reloadSmartListNames();
    void reloadSideTable();
    void reloadList();
    void selectRowByCode(int row);
    // Queries the shown store list again (a search, a reload).
    void requeryList();
    // Asks for the list's page: all of it up to the limit, or (after set) the next page.
    void startQuery(int callState, std::optional<CallerlistPosition> after = std::nullopt);
    // Whether the request may be answered on this thread: a page of a list by date without a
    // search, read through its index in well under a frame.
    bool answersAtOnce(const CallerlistRequest &request) const;
    void installPage(quint64 request, CallerlistPage page, std::optional<QDateTime> refreshDate, bool appended);
    // Frees a page the list no longer shows and texts made for it, outside the step that
    // replaced it.
    void retirePage(CallerlistPage page, QList<ShownTexts> texts);
    // Whether the list model shows the page's rows.
    bool showsPage() const;
    // How many rows from the top the next page shows as the shown one does: the same days'
    // headers (recounted: those of them with another count), and the same calls with the same
    // texts.
    static qsizetype leadingRowsAlike(const CallerlistPage &shown, const CallerlistPage &next, QList<int> &recounted);
    // Shows the page, whose first rows the list shows already: only the rows after them change
    // (and the counts of the recounted headers among them).
    void replaceRowsAfter(qsizetype alike, CallerlistPage page, const QList<int> &recounted);
    // Puts the next page behind the shown one; listed: the list table shows the store's list.
    void appendPage(CallerlistPage page, bool listed);
    QString dateTextOf(int row, const CallinglistRow &call) const;
    ShownTexts &shownTextsOf(int row) const;
    // A call's text as shown, made where the page holds it.
    QString shownText(int row, const CallinglistRow &call, CallinglistRow::Text text) const;
    void setQuerying(bool running);
    // The match field: the count of what the search found, empty without a search.
    void showMatchCount(int count);
    void updateRefreshDateLabels();
    void showRefreshDate(QDateTime date);
    void updateFetchProblem();
    void checkAndUpdateUnreadCallsForState(int row);
    bool showsCurrentCalls() const { return m_selCLGrp == 4; }
    bool showsVoicemailFax() const { return m_selCLGrp == 6 || m_selCLGrp == 7; }
    void connectVoicemailFax();
    void setDetailsShown(bool shown);
    const MonitorCall *currentCallAt(int row) const;
    int singleSelectedRow() const;
    void deleteSmartListAtRow(int row);
    void observe(const QString &name, void (QVCallinglistDataSource::*handler)());
    void reloadMemoMarks();
    void showMemoMarks();
    // The shared store's opening ended (or another one began).
    void sharedStoreOpened();
    void showCountsOf(QVCallinglist *store);
    // Counts the shown location's calls again on a worker.
    void recountInBackground();

    QVCallinglist *m_store;
    // Set while the shared store is being opened: m_store stays empty until it is open.
    bool m_waitsForSharedStore = false;
    bool m_storeChecking = false;
    std::unique_ptr<SideTableModel> m_sideModel;
    std::unique_ptr<CallListModel> m_listModel;

    int m_selCLGrp = -1;
    int m_previousCallState = -1;
    int m_listLimit = pageSize;
    bool m_isFirstOpening = true;
    bool m_isLoadingMore = false;
    bool m_querying = false;
    QStringList m_smartListNames;
    // The fixed side rows' titles: the side table asks for them after every page.
    LocalizedTexts m_sideTitles;
    QList<MonitorCall> m_currentCalls;
    CallerlistPage m_page;
    // The calls' dates and texts as made, by row of m_page, as far as they were asked for.
    mutable QList<ShownTexts> m_shownTexts;
    mutable RepeatedTexts m_shownRepeats;
    // The dates written lately, by local moment, and the form they were written in.
    mutable QHash<qint64, QString> m_writtenDates;
    mutable std::shared_ptr<const CompiledDateFormat> m_writtenDatesForm;
    QString m_searchString;
    QString m_matchText;
    QDateTime m_refreshDate;
    QString m_fetchProblem;
    // Read by the workers: a query that is no longer the latest stops.
    std::atomic<quint64> m_latestRequest { 0 };
    // The date of the last import may have changed since it was last read.
    bool m_refreshDateDue = false;

    ListQuery m_query;
    bool m_queryIsStores = true;
    // Pages shown so far: the first one of a window is read on a worker, since the file may
    // not be in memory yet (the start).
    int m_pagesShown = 0;
    CurrentCallsSource m_currentCallsSource;
    std::function<int()> m_voicemailCounter;
    std::function<int()> m_faxCounter;
    DialHook m_dial;
    NumberHook m_reverseSearch;
    NumberHook m_openMemo;
    NumberHook m_showMemo;
    SmartListHook m_editSmartList;
    std::function<bool(const QString &)> m_openLink;
    std::function<bool(int)> m_confirmDelete;
    QList<DeletedCall> m_undoCalls;
    QString m_undoText;

    std::unique_ptr<VoicemailFaxView> m_voicemailFax;
    std::unique_ptr<CallMemoMarks> m_memoMarks;
    QList<int> m_selectedRows;
    std::array<bool, 11> m_itemAvailable {};
    CallerlistDetails m_details;
    bool m_detailsShown = false;

    // Last members: destroyed first, so no query outlives what it reports to. The list's pages
    // have threads of their own; longer store work (the caller names renewed) has its own.
    QThreadPool m_storeJobs;
    QThreadPool m_queries;
};

} // namespace quorvel
