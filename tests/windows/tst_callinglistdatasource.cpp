/*
 * Qt Test cases for the call-list data source, run against a fixture store. Each case fills the
 * fixture's database with calls and smart lists and seeds the stored side-row choice in
 * UserDefaults. It then builds a Window helper that wires the source's list query, current-calls
 * source and voicemail/fax counters, opens it, and checks pages, badges, emitted signals and
 * stored settings. List queries run off the test thread, so the helpers wait on isQuerying, and
 * some cases swap in a query blocked on a semaphore to control the order of results. Posted
 * notifications such as UPDATESIDETABLE, RELOADCALLINGLIST and RELOADCURRENTCALLS stand for
 * changes made to the store.
 */
#include "CallListColumns.h"
#include "CallListModel.h"
#include "CallerlistRoles.h"
#include "CallerlistWindowFixture.h"
#include "CallinglistMethods.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVCallinglistDataSource.h"
#include "QVStatusMenu.h"
#include "SideTableModel.h"
#include "SideTableRows.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace quorvel;
using quorvel::testing::CallerlistWindowFixture;
using quorvel::testing::strings;

// Lets QVariant hold a list of menu items, so such lists can pass through Qt's meta-type system.
Q_DECLARE_METATYPE(QList<quorvel::CallerlistMenuItem>)

namespace {

// UserDefaults key under which the source keeps the chosen side row; cases seed it before opening
// and read it back after a choice.
const QString selCLGrp = QStringLiteral("SelCLGrp");

// The numbers of the calls in the page, in order.
QStringList numbers(const CallerlistPage &page)
{
    QStringList out;
    for (const CallinglistItem &item : page.items) {
        // Page items are a variant, and get_if yields null for every alternative that is not a
        // call row, so day headers and other items are skipped.
        if (const auto *call = std::get_if<CallinglistRow>(&item))
            out << page.textOf(*call, CallinglistRow::PhoneNumber);
    }
    return out;
}

// Builds one entry for the current-calls list; time, line, extension and a contact name with
// markup are fixed, so cases can check that these texts reach the model and the copied details
// unchanged.
MonitorCall monitorCall(const QString &cmd, bool shown, const QString &number, int type = CallStateIncoming)
{
    MonitorCall call;
    call.cmd = cmd;
    call.showCall = shown;
    call.number = number;
    call.calltype = type;
    call.calltime = QStringLiteral("15.06.25 12:00:00");
    call.line = QStringLiteral("5551");
    call.extension = QStringLiteral("1");
    call.contact.name = QStringLiteral("<b>Anna</b>");
    return call;
}

// A controller on the fixture's store with both models under test, counting the list queries.
struct Window
{
    // Member order matters: source is declared before both testers, so the models they watch exist
    // when the testers are built.
    explicit Window(CallerlistWindowFixture &fixture)
        : source(std::make_unique<QVCallinglistDataSource>(&fixture.store())),
          sideTester(source->sideTableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest),
          listTester(source->callListModel(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        QVCallinglist *store = &fixture.store();
        // The query runs on the source's worker, which is why the counter is atomic; it lets cases
        // check whether an action asked the store at all.
        source->setListQuery([store, this](const CallerlistRequest &request) {
            ++queries;
            return QVCallinglistDataSource::queryStore(store, request);
        });
        // Read at each current-calls reload, so a case edits monitorCalls and then posts
        // RELOADCURRENTCALLS to make the list follow.
        source->setCurrentCallsSource([this] { return monitorCalls; });
        // Fixed counts 2 and 3, which refreshDates expects as the badges of the voicemail and fax
        // rows.
        source->setVoicemailFaxCounters([] { return 2; }, [] { return 3; });
    }

    // Opens the window and waits for its first list.
    bool open()
    {
        // Returns false if the first query is still running after hangMs.
        source->openCallinglistWindow();
        return QTest::qWaitFor([this] { return !source->isQuerying(); }, quorvel::test::hangMs);
    }
    // True only when the row was accepted and the source then stopped querying; the wait runs even
    // when the row is refused.
    bool choose(int row)
    {
        const bool taken = source->chooseSideRow(row);
        return QTest::qWaitFor([this] { return !source->isQuerying(); }, quorvel::test::hangMs) && taken;
    }
    // Waits for any running query, such as one started by a posted notification or a paging click.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !source->isQuerying(); }, quorvel::test::hangMs);
    }
    int rows() const { return source->listRowCount(); }
    // The paging row sits just past the page's items, so this asks whether an extra row follows
    // the last item.
    bool hasPagingRow() const { return source->isPagingRow(int(source->page().items.size())); }

    // Owned here so that a case can reset the Window and check what happens to queries still
    // running.
    std::unique_ptr<QVCallinglistDataSource> source;
    QAbstractItemModelTester sideTester;
    QAbstractItemModelTester listTester;
    // Incremented on the query thread and read on the test thread.
    std::atomic<int> queries { 0 };
    // Current calls handed to the source; starts empty, so the current-calls row shows nothing
    // until a case fills it.
    QList<MonitorCall> monitorCalls;
};

} // namespace

// QTest runs the private slots in order, each with its own fixture; expected texts assume the
// language that initTestCase sets.
class TestCallinglistDataSource : public QObject
{
    Q_OBJECT

private slots:
    // English titles are assumed by the expected strings, such as "6 calls" and "Missed call".
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void rowCodes_data()
    {
        // For each side row: the call-state code used for the list, the code used when sorting
        // from the header, and the image name; the all-calls row is the only one where the two
        // codes differ (0 and 4).
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("listCode");
        QTest::addColumn<int>("headerCode");
        QTest::addColumn<QString>("image");
        QTest::newRow("incoming") << 0 << 1 << 1 << "CallinSmall";
        QTest::newRow("outgoing") << 1 << 3 << 3 << "CalloutSmall";
        QTest::newRow("missed") << 2 << 2 << 2 << "CallinfailedSmall";
        QTest::newRow("all calls") << 3 << 0 << 4 << "NSFolderSmart";
        QTest::newRow("current calls") << 4 << 5 << 5 << "NSFolderSmart";
        QTest::newRow("new calls") << 5 << 6 << 6 << "NSFolderSmart";
        QTest::newRow("voicemail") << 6 << 7 << 7 << "voicemail";
        QTest::newRow("fax") << 7 << 8 << 8 << "fax";
        QTest::newRow("first smart list") << 8 << 9 << 9 << "NSFolderSmart";
        QTest::newRow("second smart list") << 9 << 10 << 10 << "NSFolderSmart";
    }

    void rowCodes()
    {
        QFETCH(int, row);
        QFETCH(int, listCode);
        QFETCH(int, headerCode);
        QFETCH(QString, image);
        // Row 4 yields code 5 and row 8 yields 9, so all rows from 4 on map to row plus one.
        QCOMPARE(SideTableRows::callStateForRow(row), listCode);
        QCOMPARE(SideTableRows::sortCallStateForRow(row), headerCode);
        QCOMPARE(SideTableRows::imageForRow(row), image);
    }

    // Each side row shows its own list from the store, with its badge.
    void sideRowShowsItsList_data()
    {
        // Expected numbers are newest first by their inserted times; row 5 leaves out 0300, which
        // was inserted before the new-calls mark; 0399 is inserted with a first argument of 2
        // instead of 1 and appears in no list; the "Fon 1" smart list matches only 0302 and 0303,
        // the calls inserted without a fifth argument.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("badge");
        QTest::newRow("incoming") << 0 << strings({ "0301", "0304", "0300" }) << 3;
        QTest::newRow("outgoing") << 1 << strings({ "0303" }) << 1;
        QTest::newRow("missed") << 2 << strings({ "0302" }) << 1;
        QTest::newRow("all") << 3 << strings({ "0301", "0302", "0303", "0304", "0300" }) << 5;
        QTest::newRow("new calls") << 5 << strings({ "0301", "0302", "0303", "0304" }) << 4;
        QTest::newRow("smart list: Fon 1") << 8 << strings({ "0302", "0303" }) << 2;
        QTest::newRow("smart list: missed") << 9 << strings({ "0302" }) << 1;
    }

    void sideRowShowsItsList()
    {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        QFETCH(int, badge);
        CallerlistWindowFixture fixture;
        // Seen before the others arrived.
        fixture.insertCall(1, 1, fixture.local(2025, 5, 1, 9), QStringLiteral("0300"), QStringLiteral("Alt"));
        // Sets the new-calls mark after 0300, so only the later inserts count as new.
        fixture.store().setLastDateForNewCallsForProfile(CallerlistWindowFixture::profile);
        fixture.insertCall(1, 1, fixture.local(2025, 6, 3, 9), QStringLiteral("0301"), QStringLiteral("Küche"));
        fixture.insertCall(1, 2, fixture.local(2025, 6, 3, 8), QStringLiteral("0302"));
        fixture.insertCall(1, 3, fixture.local(2025, 6, 2, 18), QStringLiteral("0303"));
        fixture.insertCall(1, 1, fixture.local(2025, 6, 1, 7), QStringLiteral("0304"), QStringLiteral("Büro"));
        fixture.insertCall(2, 1, fixture.local(2025, 6, 3, 10), QStringLiteral("0399"));
        fixture.store().insertSmartList(
            CallerlistWindowFixture::profile, QStringLiteral("Fon 1"), { { 3, 0, QStringLiteral("Fon 1") } });
        fixture.store().insertSmartList(CallerlistWindowFixture::profile, QStringLiteral("Missed"), { { 6, 2, {} } });
        // Counts are refreshed before the window opens, so the badges match the inserts.
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);

        Window window(fixture);
        QVERIFY(window.open());
        // Eight fixed rows plus the two smart lists inserted above.
        QCOMPARE(window.source->sideTableRowCount(), 10);
        QVERIFY(window.choose(row));
        QCOMPARE(numbers(window.source->page()), expected);
        QCOMPARE(window.source->badgeForRow(row), badge);
        // Choosing a row also writes it to UserDefaults.
        QCOMPARE(UserDefaults::standard().value(selCLGrp).toInt(), row);
        // No list here reaches 50 calls, so no paging row follows.
        QVERIFY(!window.hasPagingRow());
    }

    void opening_data()
    {
        // Columns: the stored value (invalid means absent), whether counters are refreshed before
        // opening, the row that must be shown, and whether opening queries the store; with one
        // smart list, rows 0 to 8 exist, so 9 and -4 fall back to row 1.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("countersFirst");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("queried");
        QTest::newRow("absent") << QVariant() << true << 1 << true;
        QTest::newRow("valid") << QVariant(2) << true << 2 << true;
        QTest::newRow("smart list") << QVariant(8) << true << 8 << true;
        QTest::newRow("beyond the smart lists") << QVariant(9) << true << 1 << true;
        QTest::newRow("negative") << QVariant(-4) << true << 1 << true;
        QTest::newRow("smart list before the counters") << QVariant(8) << false << 8 << true;
        // The current-calls and voicemail rows show without asking the store.
        QTest::newRow("current calls") << QVariant(4) << true << 4 << false;
        QTest::newRow("voicemail") << QVariant(6) << true << 6 << false;
    }

    void opening()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, countersFirst);
        QFETCH(int, shown);
        QFETCH(bool, queried);
        CallerlistWindowFixture fixture;
        fixture.insertCall(1, 3, fixture.local(2025, 6, 3, 9), QStringLiteral("0301"));
        fixture.store().insertSmartList(CallerlistWindowFixture::profile, QStringLiteral("All"), {});
        // When counters are not refreshed first, the stored smart-list row must still be found at
        // opening.
        if (countersFirst)
            fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        if (stored.isValid())
            UserDefaults::standard().setValue(selCLGrp, stored);

        Window window(fixture);
        QSignalSpy selected(window.source.get(), &QVCallinglistDataSource::sideRowSelected);
        // Clicks are refused until the window has been opened.
        QVERIFY(!window.source->chooseSideRow(2));
        QCOMPARE(window.source->selCLGrp(), -1);
        QVERIFY(window.open());
        QCOMPARE(window.source->selCLGrp(), shown);
        // Opening emits sideRowSelected exactly once, with the row it settled on, and stores that
        // row.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), shown);
        QCOMPARE(UserDefaults::standard().value(selCLGrp).toInt(), shown);
        QVERIFY(!window.source->isFirstOpening());
        QCOMPARE(window.queries.load() > 0, queried);
        // A second opening shows the row again but starts no query of its own.
        const int before = window.queries.load();
        QVERIFY(window.open());
        QCOMPARE(window.queries.load(), before);
    }

    void paging()
    {
        CallerlistWindowFixture fixture;
        // Exactly 50 calls fill one page with nothing left over, so no paging row is shown.
        fixture.insertCalls(50);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());
        QCOMPARE(window.source->page().count, 50);
        QVERIFY(!window.hasPagingRow());
        QCOMPARE(window.rows(), window.source->page().items.size());

        // One more call makes 51 in the store; after the reload the limit stays 50, so the page
        // holds 50 and the paging row appears as the last row.
        fixture.insertCalls(1, 5 * 3600, 50);
        NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
        QVERIFY(window.settle());
        QCOMPARE(window.source->listLimit(), 50);
        QCOMPARE(window.source->page().count, 50);
        QVERIFY(window.hasPagingRow());
        const int pagingRow = window.rows() - 1;
        QCOMPARE(window.source->callListModel()->data(window.source->callListModel()->index(pagingRow, 1)).toString(),
            tr_(QStringLiteral("showMoreCalls")));
        // The paging row reads "showMoreCalls" in column 1 and cannot be selected.
        QVERIFY(!(window.source->callListModel()->flags(window.source->callListModel()->index(pagingRow, 1))
            & Qt::ItemIsSelectable));

        // The paging row is not selected; it loads one page more, once while it loads.
        const int before = window.queries.load();
        // A click on the paging row returns false and starts loading; the second click during that
        // load starts no second query.
        QVERIFY(!window.source->chooseListRow(pagingRow));
        QVERIFY(window.source->isLoadingMore());
        QVERIFY(!window.source->chooseListRow(pagingRow));
        QVERIFY(window.settle());
        QCOMPARE(window.queries.load(), before + 1);
        QCOMPARE(window.source->page().count, 51);
        // The limit becomes 51, not 100, since only 51 calls exist, and with all of them shown the
        // paging row goes away.
        QCOMPARE(window.source->listLimit(), 51);
        QVERIFY(!window.source->isLoadingMore());
        QVERIFY(!window.hasPagingRow());
    }

    void limitAfterSearchRowChangeAndHeaderClick()
    {
        CallerlistWindowFixture fixture;
        // With 200 calls, the two paging clicks below raise the limit from 50 to 100 and then to
        // 150.
        fixture.insertCalls(200, 3 * 3600);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());
        QVERIFY(window.source->chooseListRow(1)); // a call is selectable
        QVERIFY(!window.source->chooseListRow(0)); // a day header is not
        for (int click = 0; click < 2; ++click) {
            // The last row is the paging row; only the settled limit is checked.
            window.source->chooseListRow(window.rows() - 1);
            QVERIFY(window.settle());
        }
        QCOMPARE(window.source->listLimit(), 150);

        // A header click answers at most a page, in the new order; the limit stays.
        QVERIFY(window.source->sortListBy(QStringLiteral("number"), true));
        // The order is stored as a list of column name and ascending flag.
        QCOMPARE(UserDefaults::standard().value(CallinglistMethods::sortOrderingKey).toList(),
            QVariantList({ QStringLiteral("number"), true }));
        QCOMPARE(window.source->page().count, 50);
        // Ascending by number puts numberFor(0) first and numberFor(49) last in the 50-row answer.
        QCOMPARE(numbers(window.source->page()).first(), CallerlistWindowFixture::numberFor(0));
        QCOMPARE(numbers(window.source->page()).last(), CallerlistWindowFixture::numberFor(49));
        QCOMPARE(window.source->listLimit(), 150);
        // The kept limit of 150 plus one page of 50 gives 200, so a single paging click after the
        // header click shows every call.
        window.source->chooseListRow(window.rows() - 1);
        QVERIFY(window.settle());
        QCOMPARE(window.source->page().count, 200);
        QCOMPARE(numbers(window.source->page()).last(), CallerlistWindowFixture::numberFor(199));

        // A search starts again from a 50-row page, and matchText counts the rows on that page.
        window.source->startListSearch(QStringLiteral("0301"));
        QVERIFY(window.settle());
        QCOMPARE(window.source->page().count, 50);
        QCOMPARE(window.source->matchText(), QStringLiteral("50 matches"));
        // A search of 50 or more matches still pages while the list holds more.
        QVERIFY(window.hasPagingRow());
        window.source->chooseListRow(window.rows() - 1);
        QVERIFY(window.settle());
        // Paging within a search raises the limit from 50 to 100.
        QCOMPARE(window.source->listLimit(), 100);

        QSignalSpy reset(window.source.get(), &QVCallinglistDataSource::searchTextReset);
        // Choosing another side row clears the search: searchTextReset is emitted once, both texts
        // empty, and the limit returns to 50.
        QVERIFY(window.choose(0));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(window.source->searchString(), QString());
        QCOMPARE(window.source->matchText(), QString());
        QCOMPARE(window.source->listLimit(), 50);
    }

    void search()
    {
        CallerlistWindowFixture fixture;
        // 293 plus the 7 calls below give the 300 shown on the all-calls badge.
        fixture.insertCalls(293, 2 * 3600);
        // i = 0 falls on one day, and i = 1 to 6 fall on the next, at hours 8 + i, so the search
        // finds two day groups.
        for (int i = 0; i < 7; ++i) {
            fixture.insertCall(
                1, 1, fixture.local(2025, 6, 20 + (i < 1 ? 0 : 1), 8 + i), QStringLiteral("0777%1").arg(i));
        }
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());
        QCOMPARE(window.source->badgeForRow(3), 300);
        QSignalSpy match(window.source.get(), &QVCallinglistDataSource::matchTextChanged);
        window.source->startListSearch(QStringLiteral("0777"));
        QVERIFY(window.settle());
        QCOMPARE(window.source->page().count, 7);
        QCOMPARE(window.source->matchText(), QStringLiteral("7 matches"));
        QCOMPARE(match.size(), 1);
        QVERIFY(!window.hasPagingRow());
        // Nine rows: 7 matching calls plus one header for each of the two days.
        QCOMPARE(window.rows(), 9);

        // Two days: one call on the 20th, six on the 21st, newest first.
        CallListModel *model = window.source->callListModel();
        // Row 0 heads the newer day (6 calls), row 7 heads the older one (1 call), and row 8 is
        // its only call, 07770.
        QVERIFY(model->data(model->index(0, 0), GroupRowRole).toBool());
        QCOMPARE(model->data(model->index(0, CallListColumns::Name)).toString(), QStringLiteral("6 calls"));
        QCOMPARE(model->data(model->index(7, CallListColumns::Name)).toString(), QStringLiteral("1 call"));
        QCOMPARE(model->data(model->index(0, 0), ImageNameRole).toString(), QStringLiteral("spacer"));
        QCOMPARE(model->data(model->index(8, CallListColumns::Number)).toString(), QStringLiteral("07770"));
        // A call row's image name is its call state as text ("1" for incoming); header rows use
        // "spacer".
        QCOMPARE(model->data(model->index(8, 0), ImageNameRole).toString(), QStringLiteral("1"));
        QCOMPARE(model->data(model->index(8, CallListColumns::Date), RawValueRole).toDateTime(),
            fixture.local(2025, 6, 20, 8));

        // An empty search ends searching: matchText is cleared and the list returns to a 50-row
        // page.
        window.source->startListSearch(QString());
        QVERIFY(window.settle());
        QCOMPARE(window.source->matchText(), QString());
        QCOMPARE(window.source->page().count, 50);
    }

    void staleResultIsDropped()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(20);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());

        // The first search's query waits until the second one has been installed.
        QSemaphore slowMayFinish;
        // Set once the blocked query has finished, so the case can wait for its result to be sent.
        std::atomic<bool> slowDone { false };
        QVCallinglist *store = &fixture.store();
        window.source->setListQuery([&](const CallerlistRequest &request) {
            // Only the first search blocks, so the second one finishes first.
            const bool slow = request.searchString == QLatin1String("0301000");
            if (slow)
                slowMayFinish.acquire();
            CallerlistPage page = QVCallinglistDataSource::queryStore(store, request);
            if (slow)
                slowDone = true;
            return page;
        });
        window.source->startListSearch(QStringLiteral("0301000"));
        window.source->startListSearch(QStringLiteral("03010001"));
        // The second search's answer arrives while the first query is still blocked.
        QTRY_COMPARE(numbers(window.source->page()).value(0), CallerlistWindowFixture::numberFor(10));
        // Only the newest request counts for isQuerying; the blocked older one does not keep it
        // set.
        QVERIFY(!window.source->isQuerying());
        slowMayFinish.release();
        QTRY_VERIFY(slowDone.load());
        // Delivers the late answer of the first search, so the checks below see whether it
        // replaced the page.
        QCoreApplication::processEvents();
        QCOMPARE(numbers(window.source->page()).size(), 10);
        QCOMPARE(numbers(window.source->page()).value(0), CallerlistWindowFixture::numberFor(10));
        QCOMPARE(window.source->matchText(), QStringLiteral("10 matches"));
        QCOMPARE(window.source->searchString(), QStringLiteral("03010001"));
    }

    // Closing waits for the queries still running; their answers reach nothing.
    void closingWhileAQueryRuns()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(3);
        // Held by pointer so that reset can destroy the source while its queries run.
        auto window = std::make_unique<Window>(fixture);
        QVERIFY(window->open());
        QSemaphore mayFinish;
        std::atomic<int> finished { 0 };
        QVCallinglist *store = &fixture.store();
        // Every query blocks until released, so the three searches below leave three queries
        // waiting.
        window->source->setListQuery([&](const CallerlistRequest &request) {
            mayFinish.acquire();
            CallerlistPage page = QVCallinglistDataSource::queryStore(store, request);
            ++finished;
            return page;
        });
        window->source->startListSearch(QStringLiteral("0301"));
        window->source->startListSearch(QStringLiteral("03010"));
        window->source->startListSearch(QStringLiteral("030100"));
        mayFinish.release(3);
        // Destroying the Window must wait for all three queries, so finished is 3 right after
        // reset.
        window.reset();
        QCOMPARE(finished.load(), 3);
        // Delivers any queued answers after the source is gone; the case fails if one reaches it.
        QCoreApplication::processEvents();
    }

    void reloadFromAWorker()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(3);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        // One current call with showCall set, used later when the current-calls row is shown.
        window.monitorCalls = { monitorCall(QStringLiteral("RING"), true, QStringLiteral("0401")) };
        QVERIFY(window.open());
        QCOMPARE(window.source->page().count, 3);

        // The list changes on this thread: made anew, or (its first calls kept) with rows put in.
        QThread *resetOn = nullptr;
        // A direct connection runs the slot in the emitting thread, so it records where the model
        // was changed.
        connect(
            window.source->callListModel(), &QAbstractItemModel::modelReset, this,
            [&] { resetOn = QThread::currentThread(); }, Qt::DirectConnection);
        connect(
            window.source->callListModel(), &QAbstractItemModel::rowsInserted, this,
            [&] { resetOn = QThread::currentThread(); }, Qt::DirectConnection);
        fixture.insertCalls(1, 3600, 10);
        // The reload is requested from a plain std::thread; the model must still change on the
        // test thread.
        std::thread worker([] { NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST")); });
        worker.join();
        QTRY_COMPARE(window.source->page().count, 4);
        QCOMPARE(resetOn, QThread::currentThread());
        // A reload keeps the 50-row limit.
        QCOMPARE(window.source->listLimit(), 50);

        // While current calls are shown no list of the store is asked for and the list stays;
        // the side table's badges are read again.
        QVERIFY(window.choose(4));
        QSignalSpy listReset(window.source->callListModel(), &QAbstractItemModel::modelReset);
        QSignalSpy badges(window.source->sideTableModel(), &QAbstractItemModel::dataChanged);
        const int before = window.queries.load();
        fixture.insertCalls(1, 3600, 11);
        // A refresh started here turns the spinner until the import's notification.
        window.source->reloadCallinglist();
        QVERIFY(window.source->isQuerying());
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"));
        QVERIFY(window.settle());
        // No store query ran, the model was not reset, and the one shown current call stays as the
        // only row.
        QCOMPARE(window.queries.load(), before);
        QTRY_VERIFY(!badges.isEmpty());
        QCOMPARE(listReset.size(), 0);
        QCOMPARE(window.rows(), 1);
    }

    void sideTableFollowsTheStore()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(5);
        const QString profile = CallerlistWindowFixture::profile;
        fixture.store().insertSmartList(profile, QStringLiteral("One"), {});
        // A smart list with an empty title shows as "-ERROR-".
        fixture.store().insertSmartList(profile, QString(), {});
        UserDefaults::standard().setValue(selCLGrp, 9);
        Window window(fixture);
        QVERIFY(window.open());
        QCOMPARE(window.source->selCLGrp(), 9);
        QCOMPARE(window.source->titleForRow(8), QStringLiteral("One"));
        QCOMPARE(window.source->titleForRow(9), QStringLiteral("-ERROR-"));
        QCOMPARE(window.source->titleForRow(0), tr_(QStringLiteral("CallinPhoneList")));

        // A title with markup shows as is in the Title column, but the tooltip escapes it.
        fixture.store().insertSmartList(profile, QStringLiteral("<i>Three</i>"), {});
        NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
        QVERIFY(window.settle());
        SideTableModel *side = window.source->sideTableModel();
        // Eight fixed rows plus three smart lists; the shown row 9 is unchanged.
        QCOMPARE(side->rowCount(), 11);
        QCOMPARE(side->data(side->index(10, SideTableModel::Title)).toString(), QStringLiteral("<i>Three</i>"));
        QVERIFY(side->data(side->index(10, SideTableModel::Title), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("&lt;i&gt;")));
        QCOMPARE(window.source->selCLGrp(), 9);

        // Another location without smart lists: the shown row is gone and row 1 is stored.
        QSignalSpy selected(window.source.get(), &QVCallinglistDataSource::sideRowSelected);
        // Profile 2 has no smart lists, so the table drops to 8 rows; row 9 no longer exists, so
        // the source falls back to row 1, emits sideRowSelected once and stores it.
        QVPreferencesManager::sharedManager().setCurrentPreferences(QVPreferences::initWithProfileID(2));
        NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
        QVERIFY(window.settle());
        QCOMPARE(side->rowCount(), 8);
        QCOMPARE(window.source->selCLGrp(), 1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(UserDefaults::standard().value(selCLGrp).toInt(), 1);
        // The page for row 1 under profile 2 is empty.
        QCOMPARE(window.source->page().count, 0);
    }

    // A new page with the counters as they were leaves the side table alone; a changed counter
    // or title marks the rows that changed.
    void sideTableSignalsOnlyChangedRows()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(10);
        const QString profile = CallerlistWindowFixture::profile;
        fixture.store().insertSmartList(profile, QStringLiteral("One"), {});
        UserDefaults::standard().setValue(selCLGrp, SideTableRows::AllCalls);
        Window window(fixture);
        QVERIFY(window.open());
        SideTableModel *side = window.source->sideTableModel();
        const QModelIndex allCalls = side->index(SideTableRows::AllCalls, SideTableModel::Counter);
        // Ten calls and one smart list with no rules, so row 3 shows 10 now and the smart list
        // will follow the count.
        QCOMPARE(allCalls.data(BadgeCountRole).toLongLong(), 10);
        QSignalSpy changed(side, &QAbstractItemModel::dataChanged);
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"));
        // Waits for the reload's query (the second after opening), so that an unneeded dataChanged
        // would already have been caught.
        QVERIFY(QTest::qWaitFor([&] { return window.queries >= 2; }, quorvel::test::hangMs));
        QVERIFY(window.settle());
        QCOMPARE(changed.size(), 0);

        // The fixed lists' counts are told before the smart list's: at most one change each.
        fixture.insertCalls(1, 5 * 3600, 10);
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"));
        const QModelIndex smartList = side->index(SideTableRows::FirstSmartList, SideTableModel::Counter);
        // The smart list with empty rules counts every call, so waiting for 11 here covers both
        // badges.
        QVERIFY(QTest::qWaitFor([&] { return smartList.data(BadgeCountRole).toLongLong() == 11; }, quorvel::test::hangMs));
        QVERIFY(window.settle());
        // Rows 3 and 8 each fall inside some reported range, using one or two dataChanged signals.
        QVERIFY(changed.size() >= 1 && changed.size() <= 2);
        for (const int row : { int(SideTableRows::AllCalls), int(SideTableRows::FirstSmartList) }) {
            QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [row](const QList<QVariant> &change) {
                return change.at(0).toModelIndex().row() <= row && row <= change.at(1).toModelIndex().row();
            }));
        }
        QCOMPARE(allCalls.data(BadgeCountRole).toLongLong(), 11);

        // Renaming smart list 0 changes only its title, so exactly row 8 is reported, from 8 to 8.
        const qint64 one = fixture.store().getSmartListForProfile(profile, 0).rowId;
        fixture.store().updateSmartListForProfile(profile, QStringLiteral("Uno"), {}, one);
        changed.clear();
        NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
        QVERIFY(QTest::qWaitFor([&] { return changed.size() > 0; }, quorvel::test::hangMs));
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 8);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 8);
        QCOMPARE(side->index(8, SideTableModel::Title).data().toString(), QStringLiteral("Uno"));
    }

    void leavingNewCalls()
    {
        CallerlistWindowFixture fixture;
        const QString profile = CallerlistWindowFixture::profile;
        // Ten calls before the new-calls mark and four after it give badge 4 on row 5.
        fixture.insertCalls(1, 5 * 3600, 10);
        fixture.store().setLastDateForNewCallsForProfile(profile);
        fixture.insertCalls(4);
        UserDefaults::standard().setValue(selCLGrp, 5);
        Window window(fixture);
        QVERIFY(window.open());
        QCOMPARE(window.source->badgeForRow(5), 4);
        QVStatusMenu &statusMenu = QVStatusMenu::sharedInstance();
        QObject trayMenu;
        // The status item gets a title of "4" here; leaving new calls must clear it.
        statusMenu.alloc_status_item(&trayMenu);
        statusMenu.setStatusItemTitle(QStringLiteral("4"));
        QSignalSpy statusChanged(&statusMenu, &QVStatusMenu::statusItemChanged);

        QVERIFY(window.choose(5)); // staying does nothing
        QCOMPARE(statusChanged.size(), 0);
        QCOMPARE(window.source->badgeForRow(5), 4);

        // Leaving new calls clears the status item title and marks the calls as seen; the badge
        // drops to 0 once they are counted again.
        QVERIFY(window.choose(0));
        const qsizetype changes = statusChanged.size();
        QVERIFY(changes > 0);
        QCOMPARE(statusMenu.statusItem()->title, QString());
        // The calls are counted again on a worker; the badge follows.
        QTRY_COMPARE(window.source->badgeForRow(5), 0);
        QVERIFY(fixture.store().lastSavedDateForNewCalls() > 0);
        // Leaving row 0 for row 1 does not touch the status item, and previousCallState is 1, the
        // list code of row 0.
        QVERIFY(window.choose(1));
        QCOMPARE(statusChanged.size(), changes);
        QCOMPARE(window.source->previousCallState(), 1);

        // With every call marked seen, the new-calls list is empty.
        QVERIFY(window.choose(5));
        QCOMPARE(window.source->page().count, 0);
        statusMenu.release_status_item();
    }

    void currentCalls()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(3);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        // Only the third entry counts: the first is a DISCONNECT and the second is not shown, so
        // the badge is 1 and the single row is 0403.
        window.monitorCalls = { monitorCall(QStringLiteral("DISCONNECT"), true, QStringLiteral("0401")),
            monitorCall(QStringLiteral("RING"), false, QStringLiteral("0402")),
            monitorCall(QStringLiteral("CALL"), true, QStringLiteral("0403"), CallStateOutgoing) };
        QVERIFY(window.open());
        QCOMPARE(window.source->badgeForRow(4), 1);

        QSignalSpy searchEnabled(window.source.get(), &QVCallinglistDataSource::searchEnabledChanged);
        QVERIFY(window.choose(4));
        // The current-calls row turns search off and emits searchEnabledChanged(false).
        QCOMPARE(searchEnabled.last().first().toBool(), false);
        QVERIFY(!window.source->isSearchEnabled());
        QCOMPARE(window.rows(), 1);
        CallListModel *model = window.source->callListModel();
        QCOMPARE(model->data(model->index(0, CallListColumns::Number)).toString(), QStringLiteral("0403"));
        QCOMPARE(model->data(model->index(0, CallListColumns::Name)).toString(), QStringLiteral("<b>Anna</b>"));
        QCOMPARE(model->data(model->index(0, CallListColumns::Date)).toString(), QStringLiteral("15.06.25 12:00:00"));
        // A current call shows its calltime text as given and "..." as its duration; its image
        // name is its type, 3 for outgoing.
        QCOMPARE(model->data(model->index(0, CallListColumns::Duration)).toString(), QStringLiteral("..."));
        QCOMPARE(model->data(model->index(0, 0), ImageNameRole).toString(), QStringLiteral("3"));
        QVERIFY(!model->data(model->index(0, 0), GroupRowRole).toBool());
        QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable);
        // Unlike header and paging rows, a current call can be selected.
        QVERIFY(window.source->chooseListRow(0));

        // Search and header clicks do nothing here.
        const int before = window.queries.load();
        window.source->startListSearch(QStringLiteral("04"));
        QVERIFY(!window.source->sortListBy(QStringLiteral("name"), true));
        QCOMPARE(window.queries.load(), before);
        // A refused header click stores no sort order.
        QVERIFY(!UserDefaults::standard().contains(CallinglistMethods::sortOrderingKey));

        // A new call arrives: list and badge follow.
        window.monitorCalls.append(monitorCall(QStringLiteral("RING"), true, QStringLiteral("0404")));
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCURRENTCALLS"));
        QTRY_COMPARE(window.rows(), 2);
        QCOMPARE(window.source->badgeForRow(4), 2);

        QVERIFY(window.choose(3));
        // Going back to all calls turns search on again.
        QVERIFY(window.source->isSearchEnabled());
    }

    // The column and side-row titles are those of the language in use, also after it changed.
    void titlesFollowTheLanguage()
    {
        CallerlistWindowFixture fixture;
        Window window(fixture);
        // Restores English on every exit, including a failed comparison.
        const auto guard = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        QAbstractItemModel *model = window.source->callListModel();
        QAbstractItemModel *side = window.source->sideTableModel();
        const auto titles = [model, side] {
            return QStringList { model->headerData(CallListColumns::Date, Qt::Horizontal).toString(),
                side->index(SideTableRows::AllCalls, SideTableModel::Title).data().toString() };
        };
        QCOMPARE(titles(), QStringList({ QStringLiteral("Date"), QStringLiteral("All Calls") }));
        LocalizedStrings::setLanguage(QStringLiteral("de"));
        QCOMPARE(titles(), QStringList({ QStringLiteral("Datum"), QStringLiteral("Alle Anrufe") }));
        // The image column has an empty header title in each language.
        QCOMPARE(model->headerData(CallListColumns::CallStateImage, Qt::Horizontal).toString(), QString());
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QCOMPARE(titles(), QStringList({ QStringLiteral("Date"), QStringLiteral("All Calls") }));
    }

    void refreshDates()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(2);
        Window window(fixture);
        QVERIFY(window.open());
        // No import row exists yet, so the refresh date is invalid.
        QVERIFY(!window.source->refreshDate().isValid());
        const QDateTime imported = fixture.local(2025, 6, 16, 7, 45);
        // Writes the row that the refresh date is read from, as refreshDateFollowsImports also
        // does.
        fixture.db().execute(QStringLiteral("INSERT INTO callinglist VALUES (-1, 0, ?, '', '', '', '')"), { imported });
        QSignalSpy changed(window.source.get(), &QVCallinglistDataSource::refreshDateChanged);
        // Choosing a list row reads the date and emits refreshDateChanged once.
        QVERIFY(window.choose(0));
        QCOMPARE(window.source->refreshDate(), imported);
        QCOMPARE(changed.size(), 1);
        // The voicemail and fax rows show no list and no refresh date, and their badges come from
        // the Window's fixed counters.
        QVERIFY(window.choose(6));
        QVERIFY(!window.source->refreshDate().isValid());
        QCOMPARE(window.rows(), 0);
        QCOMPARE(window.source->badgeForRow(6), 2);
        QCOMPARE(window.source->badgeForRow(7), 3);
        QVERIFY(window.choose(7));
        QVERIFY(!window.source->refreshDate().isValid());
    }

    // The date of the last import is read when an import, deletion or location switch may have
    // changed it, on the list's worker with the next page; a search or a paging click leaves it.
    void refreshDateFollowsImports()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(60);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());
        QVERIFY(!window.source->refreshDate().isValid());
        // Keeps a single import row by deleting the old one before inserting a new time.
        const auto writeImportTime = [&fixture](const QDateTime &when) {
            fixture.db().execute(QStringLiteral("DELETE FROM callinglist WHERE profile = -1 AND callstate = 0"));
            fixture.db().execute(QStringLiteral("INSERT INTO callinglist VALUES (-1, 0, ?, '', '', '', '')"), { when });
        };

        const QDateTime first = fixture.local(2025, 6, 16, 7, 45);
        writeImportTime(first);
        // A search and a paging click query the list but leave the refresh date unread.
        window.source->startListSearch(QStringLiteral("0"));
        QVERIFY(window.settle());
        QVERIFY(window.hasPagingRow());
        QVERIFY(!window.source->chooseListRow(window.rows() - 1));
        QVERIFY(window.settle());
        QVERIFY(!window.source->refreshDate().isValid());

        QSignalSpy changed(window.source.get(), &QVCallinglistDataSource::refreshDateChanged);
        // A reload notification reads the date with the next page, and emits refreshDateChanged
        // once.
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"));
        QVERIFY(window.settle());
        QTRY_COMPARE(window.source->refreshDate(), first);
        QCOMPARE(changed.size(), 1);

        // A search sent before the import's page arrived replaces that page; the date still comes.
        const QDateTime second = fixture.local(2025, 6, 17, 8, 30);
        writeImportTime(second);
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"));
        // The reload starts its query at once, so the search below is sent while that query is
        // still running.
        QVERIFY(window.source->isQuerying());
        window.source->startListSearch(QString());
        QVERIFY(window.settle());
        QCOMPARE(window.source->refreshDate(), second);
        QCOMPARE(changed.size(), 2);
    }

    void contextMenu()
    {
        CallerlistWindowFixture fixture;
        // One call with an empty number and one with 0301; the 0301 call is newer, so rows are
        // header, 0301, then the empty number.
        fixture.insertCall(1, 2, fixture.local(2025, 6, 3, 9), QString());
        fixture.insertCall(1, 1, fixture.local(2025, 6, 3, 10), QStringLiteral("0301"));
        fixture.insertCaller(QStringLiteral("0301"), QStringLiteral("Anna"));
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());
        QVCallinglistDataSource &source = *window.source;
        // Rows: header, the call with a number, the suppressed one.
        QVERIFY(source.contextMenuForRow(-1).isEmpty());
        const CallerlistMenuItems suppressed = source.contextMenuForRow(2);
        QCOMPARE(suppressed.size(), 1);
        QCOMPARE(suppressed.first().key, QStringLiteral("CopyCallDetails"));
        QVERIFY(suppressed.first().enabled);

        QStringList keys;
        QStringList enabled;
        for (const CallerlistMenuItem &item : source.contextMenuForRow(1)) {
            keys << (item.isSeparator() ? QStringLiteral("-") : item.key);
            if (item.enabled)
                enabled << item.key;
        }
        QCOMPARE(keys,
            strings({ "CallNumber", "ShowAllCallsToNumber", "reverseSearch", "-", "newMemo", "showMemo", "-",
                "CopyNumber", "CopyCallDetails", "-", "DeleteContactForNumber" }));
        // Without a dial window registered, calling, reverse search and the memo items stay
        // disabled.
        QCOMPARE(enabled, strings({ "ShowAllCallsToNumber", "CopyNumber", "CopyCallDetails", "DeleteContactForNumber" }));

        // With the dial window registered the call item works; it gets the number and no contact.
        QString dialled;
        // Filled beforehand so that the check below proves the callback cleared the contact.
        ContactTriple contact { QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x") };
        source.setOpenNewCallWindowWithNumber([&](const QString &number, const ContactTriple &c) {
            dialled = number;
            contact = c;
        });
        QVERIFY(source.contextMenuForRow(1).first().enabled);
        source.triggerListAction(CallerlistAction::CallNumber, 1);
        QCOMPARE(dialled, QStringLiteral("0301"));
        QVERIFY(contact.isEmpty());
        dialled.clear();
        // Calling the row with no number never reaches the dial window.
        source.triggerListAction(CallerlistAction::CallNumber, 2);
        QCOMPARE(dialled, QString());

        QClipboard *clipboard = QGuiApplication::clipboard();
        source.triggerListAction(CallerlistAction::CopyNumber, 1);
        QCOMPARE(clipboard->text(), QStringLiteral("0301"));
        source.triggerListAction(CallerlistAction::CopyCallDetails, 2);
        // Copied details are lines of kind, date, name, number, line name, line and duration; the
        // row with no number leaves name and number empty.
        QCOMPARE(clipboard->text(), QStringLiteral("Missed call\n03.06.2025 09:00\n\n\nFon 1\n5551\n0:01"));
        source.triggerListAction(CallerlistAction::CopyCallDetails, 1);
        QCOMPARE(clipboard->text(), QStringLiteral("Incoming call\n03.06.2025 10:00\nAnna\n0301\nFon 1\n5551\n0:01"));

        // Forgetting the name re-queries the list.
        source.triggerListAction(CallerlistAction::DeleteContactForNumber, 1);
        QTRY_COMPARE(source.listText(1, CallListColumns::Name), QString());
        // The caller row is also removed from the database.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller WHERE phonenumber = '0301'")), 0);
    }

    void copiedDetailsPerKind_data()
    {
        // Call states 1, 2 and 3 with the kind text each must be copied with.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("kind");
        QTest::newRow("incoming") << 1 << "Incoming call";
        QTest::newRow("missed") << 2 << "Missed call";
        QTest::newRow("outgoing") << 3 << "Outgoing call";
    }

    void copiedDetailsPerKind()
    {
        QFETCH(int, state);
        QFETCH(QString, kind);
        CallerlistWindowFixture fixture;
        fixture.insertCall(1, state, fixture.local(2025, 6, 3, 9), QStringLiteral("0301"));
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(selCLGrp, 3);
        Window window(fixture);
        QVERIFY(window.open());
        // Only the first two lines are compared: the kind and the formatted date.
        QCOMPARE(window.source->callDetailsForRow(1).section(QLatin1Char('\n'), 0, 1),
            kind + QStringLiteral("\n03.06.2025 09:00"));

        // A current call is copied with the kind of its type.
        window.monitorCalls = { monitorCall(QStringLiteral("RING"), true, QStringLiteral("0401"), state) };
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCURRENTCALLS"));
        QVERIFY(window.choose(4));
        // A current call uses its raw calltime and contact name, markup included, the shown column
        // 4 text, its line and "..." as duration.
        QCOMPARE(window.source->callDetailsForRow(0),
            kind + QStringLiteral("\n15.06.25 12:00:00\n<b>Anna</b>\n0401\n") + window.source->listText(0, 4)
                + QStringLiteral("\n5551\n..."));
    }

    void smartListMenu()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(3);
        const QString profile = CallerlistWindowFixture::profile;
        fixture.store().insertSmartList(profile, QStringLiteral("One"), {});
        fixture.store().insertSmartList(profile, QStringLiteral("Two"), {});
        fixture.store().refreshCallsCounterForProfile(profile);
        UserDefaults::standard().setValue(selCLGrp, 9);
        Window window(fixture);
        QVERIFY(window.open());
        QVCallinglistDataSource &source = *window.source;
        // Fixed rows have no menu; a smart-list row offers edit (disabled here) and delete.
        for (int row = 0; row < 8; ++row)
            QVERIFY(source.sideMenuForRow(row).isEmpty());
        const CallerlistMenuItems items = source.sideMenuForRow(8);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).key, QStringLiteral("editSmartList"));
        QVERIFY(!items.at(0).enabled);
        QCOMPARE(items.at(1).key, QStringLiteral("delSmartList"));
        QVERIFY(items.at(1).enabled);

        int updates = 0;
        QObject observer;
        // Counts UPDATESIDETABLE posts; each delete posts one before triggerSideAction returns.
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("UPDATESIDETABLE"), &observer, [&](QObject *) { ++updates; });
        // Deleting a list that is not shown keeps the shown one.
        source.triggerSideAction(CallerlistAction::DeleteSmartList, 8);
        QCOMPARE(updates, 1);
        QVERIFY(window.settle());
        QCOMPARE(source.sideTableRowCount(), 9);
        QCOMPARE(source.titleForRow(8), QStringLiteral("Two"));
        // The shown list moved up a row and stays shown.
        QCOMPARE(source.selCLGrp(), 8);
        QCOMPARE(UserDefaults::standard().value(selCLGrp).toInt(), 8);

        // Deletes the shown list, which has moved to row 8, leaving eight fixed rows and an empty
        // smartlist table.
        source.triggerSideAction(CallerlistAction::DeleteSmartList, 8);
        QCOMPARE(updates, 2);
        QVERIFY(window.settle());
        QCOMPARE(source.sideTableRowCount(), 8);
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM smartlist")), 0);
    }

    void deletingTheShownSmartListShowsAllCalls()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(3);
        const QString profile = CallerlistWindowFixture::profile;
        // The smart list's rule matches one of the three calls, so the page shows 1 call before
        // deletion.
        fixture.store().insertSmartList(profile, QStringLiteral("One"), { { 6, 1, {} } });
        fixture.store().refreshCallsCounterForProfile(profile);
        UserDefaults::standard().setValue(selCLGrp, 8);
        Window window(fixture);
        QVERIFY(window.open());
        QCOMPARE(window.source->page().count, 1);
        QSignalSpy selected(window.source.get(), &QVCallinglistDataSource::sideRowSelected);
        // Deleting the shown smart list falls back to all calls (row 3), emits sideRowSelected
        // once, stores 3 and shows all 3 calls.
        window.source->triggerSideAction(CallerlistAction::DeleteSmartList, 8);
        QVERIFY(window.settle());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toInt(), 3);
        QCOMPARE(window.source->selCLGrp(), 3);
        QCOMPARE(UserDefaults::standard().value(selCLGrp).toInt(), 3);
        QCOMPARE(window.source->page().count, 3);
    }
};

// Runs every case above; the .moc include supplies the meta-object code for the class declared in
// this file.
QTEST_MAIN(TestCallinglistDataSource)
#include "tst_callinglistdatasource.moc"
