// The caller-list window on 100,000 calls over five years (and the held steps also on 1,000,000):
// its first page (request, model, and every visible cell read) and a paging click ("Show more
// calls": the next 50 calls), each reported against the same rows read by a bare statement
// prepared once on an open connection, as the store benchmark measures them (the paging click:
// the 50 calls after the last one shown, by the same position in the date index); and one
// scroll step (three rows, repainted) over 1,000 loaded calls.
//
// BM_FirstPage and BM_PagingClick stop once the visible cells are read: the window's updates
// are held for the step and it draws afterwards, outside the clock ("ratio": over the bare
// query). Both sides start right after the list was drawn, the bare query too (the window draws
// its held step before it), so both meet the processor's caches as drawing leaves them. BM_FirstPageDrawn and BM_PagingClickDrawn also wait for the drawing; their "ratio" is
// over a floor that draws too: the bare query, its rows put at once into a plain table model
// (one reset, as the list takes a page) shown by a plain QTableView of the list's size and
// columns, drawn without a grid as the list is (each side's events processed until a turn of the
// event loop delivers none, so that neither side's drawing is left for the other's step). The
// floor of the paging click shows all rows loaded so far, as the list does; both are scrolled to
// their end before the click, as the user sees the "Show more calls" row when clicking it. The floor draws its
// cells with the list's care (texts from glyphs laid out once and kept, the kind as a picture,
// rows of fixed height, a new list laid out at once rather than drawn before and after its
// layout); a stock delegate would lay every text out at every paint. BM_ScrollStep's
// "ratio" is over the same scroll step of that plain table holding the same rows' texts.
// Besides, the drawn steps report the processor time spent drawing and how often the list was
// drawn per step ("list_paints").

#include "BenchStores.h"
#include "CallerlistImages.h"
#include "CallinglistMethods.h"
#include "CallListColumns.h"
#include "CallListModel.h"
#include "CompiledDateFormat.h"
#include "GradientTableView.h"
#include "IPhoneTableView.h"
#include "LocalTimeOffsets.h"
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
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <array>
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

// When the list model began taking the latest page.
std::chrono::steady_clock::time_point pageArrived;

// Processor time spent painting (outermost paint and update-request events) and the list's
// paints, so that the report can tell drawing from the rest of the window path.
class PaintClock : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        ++m_delivered;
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
    // Events delivered so far, of any kind.
    quint64 delivered() const { return m_delivered; }

private:
    void countListPaint(QObject *receiver, QEvent *event)
    {
        if (event->type() == QEvent::Paint && receiver == m_listViewport)
            ++m_listPaints;
    }

    int m_depth = 0;
    quint64 m_delivered = 0;
    double m_seconds = 0;
    int m_listPaints = 0;
    QObject *m_listViewport = nullptr;
};

PaintClock *paintClock()
{
    return static_cast<PaintClock *>(QCoreApplication::instance());
}

// Turns the event loop until a turn delivers nothing: what a step changed is laid out and drawn,
// and so is all that the layout and drawing set off in turn (a new scroll range, a queued
// layout, a timer). A fixed count of turns could end a side's step before its last drawing and
// leave that to be drawn, and timed, in the other side's step.
void settleEvents()
{
    for (int turn = 0; turn < 100; ++turn) {
        const quint64 before = paintClock()->delivered();
        QCoreApplication::processEvents();
        if (paintClock()->delivered() == before)
            return;
    }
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
        settleEvents();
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

    // The request the window sends for its first page.
    CallerlistRequest firstPageRequest() const
    {
        return CallerlistRequest { profile, 0, QString(), CallinglistMethods::getSortDescriptorForCallinglist(),
            QVCallinglistDataSource::pageSize };
    }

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
        // The window's own query, where the window runs it.
        m_source = std::make_unique<QVCallinglistDataSource>(m_store.get());
        m_source->setCurrentCallsSource([] { return QList<MonitorCall>(); });
        m_source->setVoicemailFaxCounters([] { return 0; }, [] { return 0; });
        m_window = std::make_unique<QVCallerlistWindow>(*m_source);
        m_window->resize(1000, 700);
        paintClock()->watchList(m_window->listTable()->viewport());
        m_window->openCallinglistWindow();
        settle();
        // A new list resets the model; more calls go in as rows.
        QObject::connect(m_source->callListModel(), &QAbstractItemModel::modelAboutToBeReset,
            [] { pageArrived = std::chrono::steady_clock::now(); });
        QObject::connect(m_source->callListModel(), &QAbstractItemModel::rowsAboutToBeInserted,
            [] { pageArrived = std::chrono::steady_clock::now(); });
    }

    static inline std::unique_ptr<WindowFixture> s_instance;

    int m_calls = 0;
    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
    SqliteDatabase m_bare;
    std::unique_ptr<QVCallinglistDataSource> m_source;
    std::unique_ptr<QVCallerlistWindow> m_window;
};


// The page queries as the store benchmark answers them bare: the first page, and the page after
// the last call shown; every column of every row read. Prepared once per connection and kept.
const char *const listSqlText
    = "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE(caller.name, ''), COALESCE(caller.abid, ''), "
      "COALESCE(caller.label, '') FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber "
      "WHERE callinglist.profile = 1 ORDER BY callinglist.calldate DESC, callinglist.rowid ASC LIMIT ?";
const char *const nextSqlText
    = "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE(caller.name, ''), COALESCE(caller.abid, ''), "
      "COALESCE(caller.label, '') FROM callinglist LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber "
      "WHERE callinglist.profile = 1 AND callinglist.calldate <= ?1 AND (callinglist.calldate < ?1 OR "
      "callinglist.rowid > ?2) ORDER BY callinglist.calldate DESC, callinglist.rowid ASC LIMIT 50";

// Where the list's shown page ended, as the bare side continues from it.
struct BareEnd
{
    qint64 date = 0;
    qint64 rowId = 0;
};

// The bare statement of a step, bound and ready to step: the first `limit` calls, or the 50
// after `after`.
sqlite3_stmt *bareStatement(sqlite3 *db, int limit, const std::optional<BareEnd> &after)
{
    static std::map<std::pair<sqlite3 *, bool>, std::unique_ptr<bench::KeptStatement>> kept;
    auto &slot = kept[{ db, after.has_value() }];
    if (!slot)
        slot = std::make_unique<bench::KeptStatement>(db, after ? nextSqlText : listSqlText);
    sqlite3_stmt *stmt = slot->fresh();
    if (after) {
        sqlite3_bind_int64(stmt, 1, after->date);
        sqlite3_bind_int64(stmt, 2, after->rowId);
    } else {
        sqlite3_bind_int(stmt, 1, limit);
    }
    return stmt;
}

// The store's rows read bare, every column of every row, each as what it holds.
void bareQuery(sqlite3 *db, int limit, const std::optional<BareEnd> &after = std::nullopt)
{
    sqlite3_stmt *stmt = bareStatement(db, limit, after);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        bench::KeptStatement::readRow(stmt);
    sqlite3_reset(stmt);
}

// A plain table model: rows of texts, taken whole with one reset.
class PlainModel final : public QAbstractTableModel
{
public:
    using Row = std::array<QString, CallListColumns::Count>;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : CallListColumns::Count;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_rows.at(index.row()).at(std::size_t(index.column()));
    }

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    QList<Row> &rows() { return m_rows; }

private:
    QList<Row> m_rows;
};

// The floor's cells, drawn with the care the list takes: the text from glyphs laid out once and
// kept by text (Qt's static text), the call's kind as its picture. A stock delegate lays every
// text out anew at every paint through the style, which the list does not: a floor drawn so
// costs more per row than the list and made it look faster than a plain table. Like a plain
// table's cells (and unlike the list's striped rows), a cell has no fill of its own: the view's
// ground shows through.
class PlainDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        if (text.isEmpty())
            return;
        if (index.column() == CallListColumns::CallStateImage) {
            const QPixmap picture = m_pictures.value(text);
            painter->drawPixmap(option.rect.x() + (option.rect.width() - picture.width()) / 2,
                option.rect.y() + (option.rect.height() - picture.height()) / 2, picture);
            return;
        }
        auto kept = m_texts.find(text);
        if (kept == m_texts.end()) {
            QStaticText laidOut(text);
            laidOut.setTextFormat(Qt::PlainText);
            laidOut.prepare(QTransform(), option.font);
            kept = m_texts.insert(text, laidOut);
        }
        const int margin = 4;
        const int height = int(kept->size().height());
        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawStaticText(option.rect.x() + margin, option.rect.y() + (option.rect.height() - height) / 2, *kept);
        painter->restore();
    }

private:
    mutable QHash<QString, QStaticText> m_texts;
    // The kinds' pictures, rendered once at the list's size, as the list's icons keep theirs.
    QHash<QString, QPixmap> m_pictures {
        { QStringLiteral("1"), CallerlistImages::icon(QStringLiteral("1")).pixmap(16, 16) },
        { QStringLiteral("2"), CallerlistImages::icon(QStringLiteral("2")).pixmap(16, 16) },
        { QStringLiteral("3"), CallerlistImages::icon(QStringLiteral("3")).pixmap(16, 16) },
    };
};

// The floor of the drawn steps: a plain table of the list's size and column widths over a plain
// model, filled from the bare query's rows and drawn as the window is. Its rows have a fixed
// height, so a new page does not size every row anew (the list's rows do not ask either).
class PlainTable
{
public:
    explicit PlainTable(IPhoneTableView &list)
    {
        m_view.setModel(&m_model);
        m_view.setItemDelegate(&m_delegate);
        m_view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_view.verticalHeader()->hide();
        m_view.verticalHeader()->setDefaultSectionSize(IPhoneTableView::callRowHeight);
        m_view.setWordWrap(false);
        // A new list is laid out at once, as the list's is: laid out at the view's next turn
        // instead, a table draws its rows twice, before and after its scroll range is set.
        QObject::connect(&m_model, &QAbstractItemModel::modelReset, &m_view, &QAbstractItemView::doItemsLayout);
        m_view.setShowGrid(list.showGrid());
        m_view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_view.setFont(list.font());
        m_view.resize(list.size());
        for (int column = 0; column < CallListColumns::Count; ++column)
            m_view.setColumnWidth(column, list.columnWidth(column));
        m_view.show();
    }

    QTableView &view() { return m_view; }

    // The dates written as the list writes them (its form, the local time found as the store
    // finds it): drawn as the raw number the store holds, the floor's date cells had fewer
    // glyphs than the list's and the floor drew less than a plain table of the calls does.
    void setDateFormat(std::shared_ptr<const CompiledDateFormat> format) { m_dateFormat = std::move(format); }

    // The rows of the bare query, in the list's columns: state, date, name, number, extension,
    // line, duration; the first `limit` calls, or the 50 after the shown ones put behind them.
    void fill(sqlite3 *db, int limit, const std::optional<BareEnd> &after = std::nullopt)
    {
        static constexpr int sourceColumns[] = { 2, 3, 8, 4, 5, 6, 7 };
        constexpr std::size_t dateColumn = 1;
        sqlite3_stmt *stmt = bareStatement(db, limit, after);
        QList<PlainModel::Row> rows = after ? m_model.rows() : QList<PlainModel::Row>();
        rows.reserve(rows.size() + limit);
        LocalTimeOffsets localTime;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            PlainModel::Row row;
            for (std::size_t column = 0; column < row.size(); ++column) {
                if (column == dateColumn && m_dateFormat) {
                    const qint64 msecs = std::llround(sqlite3_column_double(stmt, sourceColumns[column]) * 1000.0);
                    row[column] = m_dateFormat->format(localTime.localDateTime(msecs));
                    continue;
                }
                row[column] = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, sourceColumns[column])));
            }
            rows.append(std::move(row));
        }
        sqlite3_reset(stmt);
        m_model.setRows(std::move(rows));
    }

    // The same texts the list shows, row for row.
    void fillFrom(QAbstractItemModel &source)
    {
        QList<PlainModel::Row> rows;
        for (int row = 0; row < source.rowCount(); ++row) {
            PlainModel::Row items;
            for (int column = 0; column < CallListColumns::Count; ++column)
                items[std::size_t(column)] = source.index(row, column).data().toString();
            rows.append(std::move(items));
        }
        m_model.setRows(std::move(rows));
    }

    // Lets the table draw what the fill changed, as the window's steps settle.
    void settle() { settleEvents(); }

private:
    std::shared_ptr<const CompiledDateFormat> m_dateFormat;
    PlainModel m_model;
    PlainDelegate m_delegate;
    QTableView m_view;
};

// Besides the ratios: "paint_cpu_ms", the part of the window's processor time spent drawing
// ("bare_paint_cpu_ms": the floor's, where the bare side draws),
// "nodraw_cpu_ms" and "nodraw_cpu_ratio", the window's work without drawing (the process's
// processor time outside painting: the page, read on the main thread or on a worker, is in it)
// and its ratio to the bare query's, and "list_paints", how often the list was drawn per step.
void compare(benchmark::State &state, const std::function<void()> &prepare,
    const std::function<void()> &windowWork, const std::function<void()> &bare,
    const std::function<void()> &beforeBare = {})
{
    double paintSeconds = 0;
    double barePaintSeconds = 0;
    double processor = 0;
    int listPaints = 0;
    bench::compareWithBare(
        state, "window_ms", prepare,
        [&] {
            paintClock()->reset();
            processor += bench::processorSeconds(windowWork);
            paintSeconds += paintClock()->seconds();
            listPaints += paintClock()->listPaints();
        },
        [&] {
            paintClock()->reset();
            bare();
            barePaintSeconds += paintClock()->seconds();
        },
        beforeBare);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["paint_cpu_ms"] = paintSeconds / iterations * 1000.0;
    state.counters["bare_paint_cpu_ms"] = barePaintSeconds / iterations * 1000.0;
    state.counters["list_paints"] = listPaints / iterations;
    const double noDrawing = (processor - paintSeconds) / iterations * 1000.0;
    state.counters["nodraw_cpu_ms"] = noDrawing;
    state.counters["nodraw_cpu_ratio"] = noDrawing / state.counters["bare_cpu_ms"];
}

// Where the list's page now ends, for the bare side's next page.
BareEnd shownEnd(WindowFixture &fixture)
{
    const std::optional<CallerlistPosition> end = fixture.source().page().end;
    return end ? BareEnd { end->sortValue.toLongLong(), end->rowId } : BareEnd {};
}

// From the request to the visible cells read, the drawing left for after. Besides the counters
// of compare(): "arrival_ms", from the request until the page reaches the list model, and
// "install_ms", from there until the visible cells are read; "handed_off", the share of steps
// whose page was read on a worker.
void held(benchmark::State &state, WindowFixture &fixture, const std::function<void()> &prepare,
    const std::function<void()> &step, const std::function<void()> &bare)
{
    double arrival = 0;
    double install = 0;
    int handedOff = 0;
    QMetaObject::Connection querying = QObject::connect(&fixture.source(), &QVCallinglistDataSource::queryingChanged,
        [&handedOff](bool running) { handedOff += running ? 1 : 0; });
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
            install += std::chrono::duration<double>(end - pageArrived).count();
        },
        bare,
        // The step starts right after the window drew (prepare): the bare query does too, so
        // that neither side finds the store's pages and code warm in the processor's caches
        // from the other. The window draws what the step held back, as it would anyway.
        [&] { fixture.drawAfterwards(); });
    QObject::disconnect(querying);
    fixture.drawAfterwards();
    state.counters["calls"] = fixture.source().page().count;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["arrival_ms"] = arrival / iterations * 1000.0;
    state.counters["install_ms"] = install / iterations * 1000.0;
    state.counters["handed_off"] = handedOff / iterations;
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
    // The bare side reads what the step reads: the first 50 calls, or the 50 after them.
    BareEnd end;
    if (!drawn) {
        held(
            state, fixture,
            [&] {
                fixture.holdDrawing();
                run(before, false);
                fixture.drawAfterwards();
                end = shownEnd(fixture);
            },
            [&] { run(step, false); },
            [&] {
                step == Step::FirstPage ? bareQuery(fixture.bare(), 50) : bareQuery(fixture.bare(), 50, end);
            });
        return;
    }
    PlainTable floor(*fixture.window().listTable());
    floor.setDateFormat(fixture.source().listDateFormat());
    compare(
        state,
        [&] {
            run(before, true);
            end = shownEnd(fixture);
            // The floor shows what the list shows before the step.
            floor.fill(fixture.bare(), step == Step::FirstPage ? 100 : 50);
            floor.settle();
            if (step == Step::PagingClick) {
                // "Show more calls" is clicked where the user sees it: both scrolled to the end.
                fixture.window().listTable()->scrollToBottom();
                floor.view().scrollToBottom();
                settleEvents();
            }
        },
        [&] {
            run(step, true);
            fixture.readVisibleCells();
        },
        [&] {
            step == Step::FirstPage ? floor.fill(fixture.bare(), 50) : floor.fill(fixture.bare(), 50, end);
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
    // One step down or back up, drawn at once.
    const auto scroller = [](QAbstractItemView &view) {
        constexpr int step = 3 * IPhoneTableView::callRowHeight;
        QScrollBar *bar = view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        return [&view, bar, direction = 1]() mutable {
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
    const CallerlistRequest request = fixture.firstPageRequest();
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
