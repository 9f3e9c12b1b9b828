// The caller-list window on 100,000 calls over five years (and the held steps also on 1,000,000):
// its first page (query, hand-over to the main thread, model, and every visible cell read) and
// a paging click, each reported against the same rows read by a bare prepared statement on an
// open connection, as the store benchmark measures them; and one scroll step (three rows,
// repainted) over 1,000 loaded calls.
//
// BM_FirstPage and BM_PagingClick stop once the visible cells are read: the window's updates
// are held for the step and it draws afterwards, outside the clock ("ratio": over the bare
// query). BM_FirstPageDrawn and BM_PagingClickDrawn also wait for the drawing; their "ratio" is
// over a floor that draws too: the bare query, its rows put into a QStandardItemModel shown by a
// plain QTableView of the list's size and columns, and that table drawn the same way (the
// events processed until it is idle). BM_ScrollStep's "ratio" is over the same scroll step of
// that plain table holding the same rows' texts. Besides, the drawn steps report the processor
// time spent drawing and how often the list was drawn per step ("list_paints"). The store's
// page alone, as the window's worker ran it, is "page_cpu_ms".

#include "BenchStores.h"
#include "CallListColumns.h"
#include "CallListModel.h"
#include "GradientTableView.h"
#include "IPhoneTableView.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>

using namespace quorvel;

namespace {

constexpr int callCount = 100'000;
const QString profile = QStringLiteral("1");

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Processor time of the store's pages, on whichever thread ran them.
std::atomic<double> pageSeconds = 0;
// When the list model began taking the latest page.
std::chrono::steady_clock::time_point pageArrived;
// When the worker began and finished the latest page.
std::atomic<std::chrono::steady_clock::time_point> pageStarted;
std::atomic<std::chrono::steady_clock::time_point> pageFinished;

// Processor time spent painting (outermost paint and update-request events) and the list's
// paints, so that the report can tell drawing from the rest of the window path.
class PaintClock : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool painting = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
        if (!painting || m_depth > 0)
            return countListPaint(receiver, event), QApplication::notify(receiver, event);
        ++m_depth;
        countListPaint(receiver, event);
        timespec start {};
        timespec end {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        const bool result = QApplication::notify(receiver, event);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        m_seconds += double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        --m_depth;
        return result;
    }

    void watchList(QObject *viewport) { m_listViewport = viewport; }
    void reset()
    {
        m_seconds = 0;
        m_listPaints = 0;
    }
    double seconds() const { return m_seconds; }
    int listPaints() const { return m_listPaints; }

private:
    void countListPaint(QObject *receiver, QEvent *event)
    {
        if (event->type() == QEvent::Paint && receiver == m_listViewport)
            ++m_listPaints;
    }

    int m_depth = 0;
    double m_seconds = 0;
    int m_listPaints = 0;
    QObject *m_listViewport = nullptr;
};

PaintClock *paintClock()
{
    return static_cast<PaintClock *>(QCoreApplication::instance());
}

class WindowFixture
{
public:
    // The window on a store of that many calls (one window at a time).
    static WindowFixture &instance(int calls = callCount)
    {
        if (!s_instance || s_instance->m_calls != calls) {
            s_instance.reset();
            s_instance.reset(new WindowFixture(calls));
        }
        return *s_instance;
    }
    // Widgets must go before the application object does.
    static void release() { s_instance.reset(); }

    QVCallinglistDataSource &source() { return *m_source; }
    QVCallerlistWindow &window() { return *m_window; }
    sqlite3 *bare() { return m_bare.handle(); }
    QVCallinglist &store() { return *m_store; }

    // Waits for the page, then lets the window finish what the page started (layout, drawing),
    // so that each step is measured with its own drawing and none of the step before.
    bool settle()
    {
        waitForPage();
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        return true;
    }

    // Reads every cell the list shows, as painting would ask for them.
    void readVisibleCells()
    {
        IPhoneTableView *list = m_window->listTable();
        QAbstractItemModel *model = list->model();
        const int first = qMax(0, list->rowAt(0));
        int last = list->rowAt(list->viewport()->height() - 1);
        if (last < 0)
            last = model->rowCount() - 1;
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                for (int role : { int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::SizeHintRole) })
                    benchmark::DoNotOptimize(model->data(index, role));
            }
        }
    }

    // Waits for the page with the window's updates held, so that nothing is drawn until
    // drawAfterwards(): the step ends when the model holds the page.
    void waitHeld() { waitForPage(); }

    void holdDrawing() { m_window->setUpdatesEnabled(false); }
    void drawAfterwards()
    {
        m_window->setUpdatesEnabled(true);
        settle();
    }

    // Back to the first page of all calls.
    void firstPage(bool drawn = true)
    {
        m_source->startListSearch(QString());
        drawn ? void(settle()) : waitHeld();
    }

    void clickPagingRow(bool drawn = true)
    {
        m_source->chooseListRow(m_window->listTable()->model()->rowCount() - 1);
        drawn ? void(settle()) : waitHeld();
    }

    // The request the window last sent to its worker.
    CallerlistRequest lastRequest() const { return m_lastRequest; }

private:
    // Sleeps in a local event loop until the data source announces the end of its query: the
    // main thread does no work while the worker runs, so its processor time is the window's own.
    void waitForPage()
    {
        if (!m_source->isQuerying())
            return;
        QEventLoop loop;
        QObject::connect(m_source.get(), &QVCallinglistDataSource::queryingChanged, &loop, [&loop](bool running) {
            if (!running)
                loop.quit();
        });
        loop.exec();
    }

    explicit WindowFixture(int calls) : m_calls(calls)
    {
        const QString path = m_dir.filePath(QStringLiteral("Quorvel.db"));
        m_store = std::make_unique<QVCallinglist>(path);
        bench::fillCallHistory(path, calls);
        m_store->refreshCallsCounterForProfile(profile);
        m_bare = SqliteDatabase(path);

        QVPreferencesManager::sharedManager().setCurrentPreferences(QVPreferences::initWithProfileID(1));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        m_source = std::make_unique<QVCallinglistDataSource>(m_store.get());
        // The window's own query, timed where it runs.
        m_source->setListQuery([this, store = m_store.get()](const CallerlistRequest &request) {
            m_lastRequest = request;
            pageStarted = std::chrono::steady_clock::now();
            const double start = threadSeconds();
            CallerlistPage page = QVCallinglistDataSource::queryStore(store, request);
            pageSeconds = pageSeconds + (threadSeconds() - start);
            pageFinished = std::chrono::steady_clock::now();
            return page;
        });
        m_source->setCurrentCallsSource([] { return QList<MonitorCall>(); });
        m_source->setVoicemailFaxCounters([] { return 0; }, [] { return 0; });
        m_window = std::make_unique<QVCallerlistWindow>(*m_source);
        m_window->resize(1000, 700);
        paintClock()->watchList(m_window->listTable()->viewport());
        m_window->openCallinglistWindow();
        settle();
        QObject::connect(m_source->callListModel(), &QAbstractItemModel::modelAboutToBeReset,
            [] { pageArrived = std::chrono::steady_clock::now(); });
    }

    static inline std::unique_ptr<WindowFixture> s_instance;

    int m_calls = 0;
    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
    SqliteDatabase m_bare;
    std::unique_ptr<QVCallinglistDataSource> m_source;
    std::unique_ptr<QVCallerlistWindow> m_window;
    CallerlistRequest m_lastRequest;
};


// The page query as the store benchmark answers it bare.
const char *const listSqlText
    = "SELECT callinglist.rowid AS rowid, callinglist.*, caller.name, caller.abid, caller.label FROM "
      "callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE "
      "callinglist.profile = 1 ORDER BY callinglist.calldate DESC LIMIT ?";

// The store's rows read bare, every column of every row.
void bareQuery(sqlite3 *db, int limit)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, listSqlText, -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, limit);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
}

// The floor of the drawn steps: a plain table of the list's size and column widths over a
// QStandardItemModel, filled from the bare query's rows and drawn as the window is.
class PlainTable
{
public:
    explicit PlainTable(IPhoneTableView &list)
    {
        m_view.setModel(&m_model);
        m_view.verticalHeader()->hide();
        m_view.verticalHeader()->setDefaultSectionSize(IPhoneTableView::callRowHeight);
        m_view.setWordWrap(false);
        m_view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_view.setFont(list.font());
        m_view.resize(list.size());
        m_model.setColumnCount(CallListColumns::Count);
        for (int column = 0; column < CallListColumns::Count; ++column)
            m_view.setColumnWidth(column, list.columnWidth(column));
        m_view.show();
    }

    QTableView &view() { return m_view; }

    // The rows of the bare query, in the list's columns: state, date, name, number, extension,
    // line, duration.
    void fill(sqlite3 *db, int limit)
    {
        static constexpr int sourceColumns[] = { 2, 3, 8, 4, 5, 6, 7 };
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, listSqlText, -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, limit);
        QList<QList<QStandardItem *>> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QList<QStandardItem *> row;
            for (const int column : sourceColumns)
                row.append(new QStandardItem(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)))));
            rows.append(row);
        }
        sqlite3_finalize(stmt);
        m_model.removeRows(0, m_model.rowCount());
        for (const QList<QStandardItem *> &row : std::as_const(rows))
            m_model.appendRow(row);
    }

    // The same texts the list shows, row for row.
    void fillFrom(QAbstractItemModel &source)
    {
        m_model.removeRows(0, m_model.rowCount());
        for (int row = 0; row < source.rowCount(); ++row) {
            QList<QStandardItem *> items;
            for (int column = 0; column < CallListColumns::Count; ++column)
                items.append(new QStandardItem(source.index(row, column).data().toString()));
            m_model.appendRow(items);
        }
    }

    // Lets the table draw what the fill changed, as the window's steps settle.
    void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }

private:
    QStandardItemModel m_model;
    QTableView m_view;
};

// Besides the ratios: "paint_cpu_ms", the part of the window's processor time spent drawing,
// "nodraw_cpu_ms" and "nodraw_cpu_ratio", the window's work without drawing (the main thread's
// processor time outside painting plus the store's page on the worker; Qt's helper threads
// for large fills are drawing too) and its ratio to the bare query's, "page_cpu_ms", the
// store's page on the worker, and "list_paints", how often the list was drawn per measured step.
void compare(benchmark::State &state, const std::function<void()> &prepare,
    const std::function<void()> &windowWork, const std::function<void()> &bare)
{
    double paintSeconds = 0;
    double pages = 0;
    double mainThread = 0;
    int listPaints = 0;
    bench::compareWithBare(
        state, "window_ms", prepare,
        [&] {
            paintClock()->reset();
            const double pagesBefore = pageSeconds;
            const double mainBefore = threadSeconds();
            windowWork();
            mainThread += threadSeconds() - mainBefore;
            pages += pageSeconds - pagesBefore;
            paintSeconds += paintClock()->seconds();
            listPaints += paintClock()->listPaints();
        },
        bare);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["paint_cpu_ms"] = paintSeconds / iterations * 1000.0;
    state.counters["list_paints"] = listPaints / iterations;
    state.counters["page_cpu_ms"] = pages / iterations * 1000.0;
    const double noDrawing = (mainThread - paintSeconds + pages) / iterations * 1000.0;
    state.counters["nodraw_cpu_ms"] = noDrawing;
    state.counters["nodraw_cpu_ratio"] = noDrawing / state.counters["bare_cpu_ms"];
}

// From the request to the visible cells read, the drawing left for after. Besides the counters
// of compare(): "arrival_ms", from the request until the page reaches the list model on the main
// thread (the store's page on the worker and both hand-overs), and "install_ms", from there until
// the visible cells are read; "dispatch_ms", from the request until the worker starts the page,
// and "handback_ms", from the page's end on the worker until the list model takes it.
void held(benchmark::State &state, WindowFixture &fixture, const std::function<void()> &prepare,
    const std::function<void()> &step, int bareLimit)
{
    double arrival = 0;
    double install = 0;
    double dispatch = 0;
    double handBack = 0;
    compare(
        state,
        [&] {
            prepare();
            fixture.holdDrawing();
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            step();
            fixture.readVisibleCells();
            const auto end = std::chrono::steady_clock::now();
            arrival += std::chrono::duration<double>(pageArrived - start).count();
            dispatch += std::chrono::duration<double>(pageStarted.load() - start).count();
            handBack += std::chrono::duration<double>(pageArrived - pageFinished.load()).count();
            install += std::chrono::duration<double>(end - pageArrived).count();
        },
        [&] { bareQuery(fixture.bare(), bareLimit); });
    fixture.drawAfterwards();
    state.counters["calls"] = fixture.source().page().count;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["arrival_ms"] = arrival / iterations * 1000.0;
    state.counters["install_ms"] = install / iterations * 1000.0;
    state.counters["dispatch_ms"] = dispatch / iterations * 1000.0;
    state.counters["handback_ms"] = handBack / iterations * 1000.0;
}

// The first page after a paging click, or a paging click (50 to 100 calls) after the first page.
enum class Step { FirstPage, PagingClick };

void measureStep(benchmark::State &state, Step step, bool drawn)
{
    WindowFixture &fixture = WindowFixture::instance(drawn ? callCount : int(state.range(0)));
    const auto run = [&fixture](Step which, bool draw) {
        if (which == Step::FirstPage)
            fixture.firstPage(draw);
        else
            fixture.clickPagingRow(draw);
    };
    const Step before = step == Step::FirstPage ? Step::PagingClick : Step::FirstPage;
    const int rows = step == Step::FirstPage ? 50 : 100;
    if (!drawn) {
        held(
            state, fixture,
            [&] {
                fixture.holdDrawing();
                run(before, false);
                fixture.drawAfterwards();
            },
            [&] { run(step, false); }, rows);
        return;
    }
    PlainTable floor(*fixture.window().listTable());
    compare(
        state, [&] { run(before, true); },
        [&] {
            run(step, true);
            fixture.readVisibleCells();
        },
        [&] {
            floor.fill(fixture.bare(), rows);
            floor.settle();
        });
    state.counters["calls"] = fixture.source().page().count;
}

void BM_FirstPage(benchmark::State &state)
{
    measureStep(state, Step::FirstPage, false);
}

void BM_PagingClick(benchmark::State &state)
{
    measureStep(state, Step::PagingClick, false);
}

void BM_FirstPageDrawn(benchmark::State &state)
{
    measureStep(state, Step::FirstPage, true);
}

void BM_PagingClickDrawn(benchmark::State &state)
{
    measureStep(state, Step::PagingClick, true);
}

void BM_ScrollStep(benchmark::State &state)
{
    WindowFixture &fixture = WindowFixture::instance();
    fixture.firstPage();
    while (fixture.source().page().count < 1000)
        fixture.clickPagingRow();
    IPhoneTableView *list = fixture.window().listTable();
    PlainTable floor(*list);
    floor.fillFrom(*list->model());
    floor.settle();
    const int step = 3 * IPhoneTableView::callRowHeight;
    // One step down or back up, drawn at once.
    const auto scroller = [step](QAbstractItemView &view) {
        QScrollBar *bar = view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        return [&view, bar, step, direction = 1]() mutable {
            bar->setValue(bar->value() + direction * step);
            view.viewport()->repaint();
            direction = -direction;
        };
    };
    auto listStep = scroller(*list);
    auto floorStep = scroller(floor.view());
    paintClock()->reset();
    double listSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const double seconds = bench::seconds(listStep);
        listSeconds += seconds;
        floorSeconds += bench::seconds(floorStep);
        state.SetIterationTime(seconds);
    }
    state.counters["list_paints"] = double(paintClock()->listPaints()) / double(state.iterations());
    state.counters["ratio"] = floorSeconds > 0 ? listSeconds / floorSeconds : 0;
    state.counters["floor_us"] = floorSeconds / double(state.iterations()) * 1e6;
    state.counters["calls"] = fixture.source().page().count;
    state.counters["rows"] = list->model()->rowCount();
}

// The window's first page (all calls) from the store alone, on the main thread, with the request
// the window itself sent: back to back, and right after the window drew its list and side table
// anew (as the window's worker meets it: drawing has pushed the store's data and code out of the
// processor's caches).
void storePage(benchmark::State &state, bool afterDrawing)
{
    WindowFixture &fixture = WindowFixture::instance();
    fixture.firstPage();
    const CallerlistRequest request = fixture.lastRequest();
    double seconds = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        if (afterDrawing) {
            fixture.window().listTable()->viewport()->repaint();
            fixture.window().sideTable()->viewport()->repaint();
        }
        const double start = threadSeconds();
        CallerlistPage page = QVCallinglistDataSource::queryStore(&fixture.store(), request);
        seconds += threadSeconds() - start;
        rows = page.items.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["page_cpu_ms"] = seconds / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["call_state"] = request.callState;
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_StorePage(benchmark::State &state)
{
    storePage(state, false);
}

void BM_StorePageAfterDrawing(benchmark::State &state)
{
    storePage(state, true);
}

} // namespace

BENCHMARK(BM_FirstPage)->Arg(callCount)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingClick)->Arg(callCount)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageDrawn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingClickDrawn)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StorePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorePageAfterDrawing)->Unit(benchmark::kMillisecond);
// The held steps again on a store ten times the size (filled once, after the rest).
BENCHMARK(BM_FirstPage)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingClick)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The window is measured without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintClock app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WindowFixture::release();
    return 0;
}
