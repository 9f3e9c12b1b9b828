// The caller-list window on 100,000 calls over five years: its first page (query, hand-over
// to the main thread, model, and every visible cell read) and a paging click, each reported
// against the same rows read by a bare prepared statement on an open connection, as the store
// benchmark measures them; and one scroll step (three rows, repainted) over 1,000 loaded calls.

#include "BenchStores.h"
#include "CallListModel.h"
#include "IPhoneTableView.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>

using namespace quorvel;

namespace {

constexpr int callCount = 100'000;
const QString profile = QStringLiteral("1");

const bench::ScratchHome scratchHome;

class WindowFixture
{
public:
    static WindowFixture &instance()
    {
        if (!s_instance)
            s_instance.reset(new WindowFixture);
        return *s_instance;
    }
    // Widgets must go before the application object does.
    static void release() { s_instance.reset(); }

    QVCallinglistDataSource &source() { return *m_source; }
    QVCallerlistWindow &window() { return *m_window; }
    sqlite3 *bare() { return m_bare.handle(); }

    bool settle()
    {
        while (m_source->isQuerying())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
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

    // Back to the first page of all calls.
    void firstPage()
    {
        m_source->startListSearch(QString());
        settle();
    }

    void clickPagingRow()
    {
        m_source->chooseListRow(m_window->listTable()->model()->rowCount() - 1);
        settle();
    }

private:
    WindowFixture()
    {
        const QString path = m_dir.filePath(QStringLiteral("Quorvel.db"));
        m_store = std::make_unique<QVCallinglist>(path);
        bench::fillCallHistory(path, callCount);
        m_store->refreshCallsCounterForProfile(profile);
        m_bare = SqliteDatabase(path);

        QVPreferencesManager::sharedManager().setCurrentPreferences(QVPreferences::initWithProfileID(1));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        m_source = std::make_unique<QVCallinglistDataSource>(m_store.get());
        m_source->setCurrentCallsSource([] { return QList<MonitorCall>(); });
        m_source->setVoicemailFaxCounters([] { return 0; }, [] { return 0; });
        m_window = std::make_unique<QVCallerlistWindow>(*m_source);
        m_window->resize(1000, 700);
        m_window->openCallinglistWindow();
        settle();
    }

    static inline std::unique_ptr<WindowFixture> s_instance;

    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
    SqliteDatabase m_bare;
    std::unique_ptr<QVCallinglistDataSource> m_source;
    std::unique_ptr<QVCallerlistWindow> m_window;
};


// The page query as the store benchmark answers it bare.
const char *const listSql
    = "SELECT callinglist.rowid AS rowid, callinglist.*, caller.name, caller.abid, caller.label FROM "
      "callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE "
      "callinglist.profile = 1 ORDER BY callinglist.calldate DESC LIMIT ?";

// The store's rows read bare, every column of every row.
void bareQuery(sqlite3 *db, int limit)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, listSql, -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, limit);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
}

void compare(benchmark::State &state, const std::function<void()> &prepare, const std::function<void()> &windowWork,
    int bareLimit)
{
    WindowFixture &fixture = WindowFixture::instance();
    bench::compareWithBare(state, "window_ms", prepare, windowWork,
        [&] { bareQuery(fixture.bare(), bareLimit); });
}

void BM_FirstPage(benchmark::State &state)
{
    WindowFixture &fixture = WindowFixture::instance();
    compare(
        state, [&] { fixture.clickPagingRow(); },
        [&] {
            fixture.firstPage();
            fixture.readVisibleCells();
        },
        50);
    state.counters["calls"] = fixture.source().page().count;
}

void BM_PagingClick(benchmark::State &state)
{
    WindowFixture &fixture = WindowFixture::instance();
    compare(
        state, [&] { fixture.firstPage(); },
        [&] {
            fixture.clickPagingRow();
            fixture.readVisibleCells();
        },
        100);
    state.counters["calls"] = fixture.source().page().count;
}

void BM_ScrollStep(benchmark::State &state)
{
    WindowFixture &fixture = WindowFixture::instance();
    fixture.firstPage();
    while (fixture.source().page().count < 1000)
        fixture.clickPagingRow();
    IPhoneTableView *list = fixture.window().listTable();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int step = 3 * IPhoneTableView::callRowHeight;
    int direction = 1;
    for (auto _ : state) {
        bar->setValue(bar->value() + direction * step);
        list->viewport()->repaint();
        direction = -direction;
    }
    state.counters["calls"] = fixture.source().page().count;
    state.counters["rows"] = list->model()->rowCount();
}

} // namespace

BENCHMARK(BM_FirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagingClick)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The window is measured without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WindowFixture::release();
    return 0;
}
