#include "CallListDelegate.h"
#include "CallMemoMarks.h"
#include "CallListModel.h"
#include "CallerlistToolbar.h"
#include "CallerlistRoles.h"
#include "CallerlistWindowFixture.h"
#include "CallinglistMethods.h"
#include "GradientTableView.h"
#include "IPhoneTableView.h"
#include "LocalizedStrings.h"
#include "PaletteTones.h"
#include "../support/KeyboardWalk.h"
#include "../support/Palettes.h"
#include "QVBadgeCell.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglistDataSource.h"
#include "QueryIndicator.h"
#include "../support/Screenshots.h"
#include "SideTableModel.h"
#include "WindowKeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

using namespace quorvel;
using quorvel::testing::CallerlistWindowFixture;


namespace {

// A window on the fixture's store; opened offscreen at a fixed size.
struct OpenWindow
{
    explicit OpenWindow(CallerlistWindowFixture &fixture, int row = 3) : source(&fixture.store()), window(source)
    {
        source.setCurrentCallsSource([] { return QList<MonitorCall>(); });
        source.setVoicemailFaxCounters([] { return 0; }, [] { return 0; });
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), row);
        window.resize(1000, 640);
        window.openCallinglistWindow();
    }
    // The page is in (a short page may have come at once, before the window laid itself out)
    // and what it started has been handled.
    bool settle()
    {
        const bool paged = QTest::qWaitFor([this] { return !source.isQuerying(); }, quorvel::test::hangMs);
        QCoreApplication::processEvents();
        return paged;
    }
    IPhoneTableView *list() const { return window.listTable(); }

    QVCallinglistDataSource source;
    QVCallerlistWindow window;
};

QColor pixelOfRow(IPhoneTableView *view, int row)
{
    const QImage image = view->viewport()->grab().toImage();
    // Within the viewport: on a small screen the window is shrunk to fit and the column may lie past it.
    const int x = qMin(view->columnViewportPosition(CallListColumns::Line) + view->columnWidth(CallListColumns::Line),
                      view->viewport()->width()) - 4;
    const int y = view->rowViewportPosition(row) + view->rowHeight(row) / 2;
    return image.pixelColor(
        x * image.width() / view->viewport()->width(), y * image.height() / view->viewport()->height());
}

// A table whose cell options can be read as the view hands them to its delegate.
class OptionTable : public QTableView
{
public:
    using QTableView::initViewItemOption;
};

// The picture of a cell that shows one: four colours, so that a mirrored or shifted one shows.
QIcon cellPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 8, 8, Qt::red);
    painter.fillRect(8, 0, 8, 8, Qt::green);
    painter.fillRect(0, 8, 8, 8, Qt::blue);
    painter.fillRect(8, 8, 5, 5, Qt::black);
    return QIcon(picture);
}

// One cell drawn by the list's delegate into a picture of the cell's size; with a picture, as
// the call's kind is shown (and an empty text, as the list gives it).
QImage paintedCell(CallListDelegate &delegate, QStyle *style, const QString &text, int width, bool selected,
    bool active, Qt::LayoutDirection direction, bool picture = false)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text);
    if (picture)
        model.setData(model.index(0, 0), cellPicture(), Qt::DecorationRole);
    model.setData(model.index(0, 0), QVariant(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    OptionTable view;
    view.setStyle(style);
    view.setWordWrap(false); // as the list

    view.setModel(&model);
    QStyleOptionViewItem option;
    view.initViewItemOption(&option);
    option.rect = QRect(0, 0, width, IPhoneTableView::callRowHeight);
    option.direction = direction;
    option.state.setFlag(QStyle::State_Selected, selected);
    option.state.setFlag(QStyle::State_Active, active);
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// Column titles that a reset may change without announcing it.
class TitleModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return 2; }
    int columnCount(const QModelIndex & = {}) const override { return int(titles.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.value(section);
        return {};
    }
    void resetTo(const QStringList &next)
    {
        beginResetModel();
        titles = next;
        endResetModel();
    }
    void retitleAnnounced(int section, const QString &title)
    {
        titles[section] = title;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    QStringList titles;
};

} // namespace

class TestCallerlistViews : public QObject
{
    Q_OBJECT

private:
    QString m_output;

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_callerlistviews");
        QVERIFY(QDir().mkpath(m_output));
    }

    void badgeGeometry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("5") << 5 << true;
        QTest::newRow("42") << 42 << false;
        QTest::newRow("1234") << 1234 << false;
    }

    void badgeGeometry()
    {
        QFETCH(int, count);
        QFETCH(bool, narrow);
        const QFontMetricsF metrics(QVBadgeCell::badgeFont());
        const qreal text = metrics.horizontalAdvance(QString::number(count));
        QCOMPARE(text < 8, narrow);
        const int width = narrow ? 20 : int(text + 8);
        QCOMPARE(QVBadgeCell::badgeWidth(count, metrics), width);
        const QRect frame(10, 36, 60, 18);
        QCOMPARE(QVBadgeCell::badgeRect(frame, count, metrics), QRect(10 + 60 - 5 - width, 38, width, 14));
    }

    void badgeColours_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("selected");
        const QList<std::pair<QString, QPalette>> palettes { { QStringLiteral("light"), test::lightPalette() },
            { QStringLiteral("dark"), test::darkPalette() } };
        for (const auto &entry : palettes) {
            const QString &name = entry.first;
            const QPalette &palette = entry.second;
            const auto row = [&name](const char *state) -> QTestData & {
                return QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(state)));
            };
            row("unselected") << palette << true << true << false;
            row("unselected, hidden window") << palette << false << false << false;
            row("selected, focused") << palette << true << true << true;
            row("selected, unfocused") << palette << true << false << true;
            row("selected, hidden window") << palette << false << true << true;
        }
    }

    // Every badge's count reads well on it, light or dark, and a selected row's badge is the
    // list's paper, never a white blot on a dark list.
    void badgeColours()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, visible);
        QFETCH(bool, focused);
        QFETCH(bool, selected);
        const QVBadgeCell::Colors colours = QVBadgeCell::colors(palette, visible, focused, selected);
        QVERIFY2(PaletteTones::contrast(colours.badge, colours.text) >= 4.5,
            qPrintable(colours.badge.name() + QLatin1Char('/') + colours.text.name()));
        if (selected)
            QCOMPARE(colours.badge, palette.color(QPalette::Base));
        else if (PaletteTones::isDark(palette))
            QVERIFY(colours.badge.lightnessF() < 0.5);
    }

    void badgeKeepsItsLookOnALightPalette()
    {
        const QPalette light = test::lightPalette();
        QCOMPARE(QVBadgeCell::colors(light, true, true, true).text, QColor(0x1c, 0x5b, 0xc8));
        const QColor unselected = QVBadgeCell::colors(light, true, true, false).badge;
        // The blue-grey of the light look, only as much deeper as white text needs.
        QVERIFY(unselected.blue() > unselected.red());
        QVERIFY(PaletteTones::contrast(unselected, QColor::fromRgbF(0.527f, 0.58f, 0.642f)) < 1.6);
    }

    void gradientFollowsActivation()
    {
        const QPalette light = test::lightPalette();
        QCOMPARE(GradientTableView::backgroundColors(light, true).top, QColor::fromRgbF(0.887f, 0.906f, 0.932f));
        QCOMPARE(GradientTableView::backgroundColors(light, false).bottom, QColor::fromRgbF(0.907f, 0.907f, 0.907f));
        QVERIFY(GradientTableView::selectionColors(light, true) != GradientTableView::selectionColors(light, false));
    }

    // The side table's titles read on its background and on the selection, in either palette.
    void sideTableTextReads_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << test::lightPalette();
        QTest::newRow("dark") << test::darkPalette();
    }

    void sideTableTextReads()
    {
        QFETCH(QPalette, palette);
        for (const bool active : { true, false }) {
            for (const bool selected : { true, false }) {
                const GradientTableView::GradientColors band = selected
                    ? GradientTableView::selectionColors(palette, active)
                    : GradientTableView::backgroundColors(palette, active);
                const QColor text = GradientTableView::textColor(palette, active, selected);
                for (const QColor &colour : { band.top, band.bottom })
                    QVERIFY2(PaletteTones::contrast(colour, text) >= 3.0,
                        qPrintable(QStringLiteral("active %1 selected %2: %3 on %4")
                                       .arg(active).arg(selected).arg(text.name(), colour.name())));
            }
        }
        if (PaletteTones::isDark(palette))
            QVERIFY(GradientTableView::backgroundColors(palette, true).top.lightnessF() < 0.4);
    }

    // After each header the first call is white, the second light blue, and so on.
    void columnHeaderHintFollowsWhatItMeasures()
    {
        // The list's header keeps its size hint between pages; after each change it must be
        // what a header measuring afresh gives.
        TitleModel model;
        model.titles = QStringList { QStringLiteral("Date"), QStringLiteral("Name"), QStringLiteral("Number") };
        IPhoneTableView view;
        view.setModel(&model);
        QHeaderView *header = view.horizontalHeader();
        const auto fresh = [&] {
            QHeaderView measuring(Qt::Horizontal);
            measuring.setFont(header->font());
            measuring.setSortIndicatorShown(header->isSortIndicatorShown());
            measuring.setModel(&model);
            for (int section = 0; section < header->count(); ++section)
                measuring.setSectionHidden(section, header->isSectionHidden(section));
            return measuring.sizeHint();
        };
        const QSize first = header->sizeHint();
        QCOMPARE(first, fresh());

        const QList<std::pair<const char *, std::function<void()>>> changes {
            { "same titles again", [&] { model.resetTo(model.titles); } },
            { "taller title on a reset", [&] { model.resetTo({ QStringLiteral("Date\nof call"), QStringLiteral("Name"), QStringLiteral("Number") }); } },
            { "announced title", [&] { model.retitleAnnounced(2, QStringLiteral("Number\nand\nline")); } },
            { "longest title hidden", [&] { header->setSectionHidden(2, true); } },
            { "larger font", [&] { QFont font = header->font(); font.setPointSize(font.pointSize() * 2); header->setFont(font); } },
            { "a column more", [&] { model.resetTo({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D\nE\nF\nG") }); } },
        };
        const auto shownTitles = [&] {
            QStringList shown;
            for (int section = 0; section < header->count(); ++section)
                shown << header->model()->headerData(section, Qt::Horizontal).toString();
            return shown;
        };
        for (const auto &[what, change] : changes) {
            change();
            QVERIFY2(header->sizeHint() == fresh(), what);
            QVERIFY2(shownTitles() == model.titles, what);
        }
        QVERIFY(header->sizeHint().height() > first.height());

        // A new page (the same columns) leaves what the user set on the header alone.
        header->setSortIndicator(1, Qt::AscendingOrder);
        header->resizeSection(0, 140);
        model.resetTo(model.titles);
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(header->sectionSize(0), 140);
    }

    // The columns fit what the pages show: a later page with a longer text widens its column
    // (one already measured does not narrow it again), a column the user sized stays as it is,
    // and each location's first page fits them anew, also when coming back to a location whose
    // long texts were measured before.
    void columnsFitThePagesTexts()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(60, 3600);
        const QString longExtension = QStringLiteral("Anrufbeantworter im Keller des Hinterhauses");
        // Older than every other call: on the second page.
        fixture.insertCall(1, 1, CallerlistWindowFixture::local(2020, 1, 2), QStringLiteral("0309"), longExtension);
        fixture.insertCall(2, 1, CallerlistWindowFixture::local(2025, 6, 1), QStringLiteral("0308"), QStringLiteral("Fon 1"));
        // The store counts the location asked last.
        const auto showLocation = [&fixture](int profile) {
            QVPreferencesManager::sharedManager().setCurrentPreferences(QVPreferences::initWithProfileID(profile));
            fixture.store().refreshCallsCounterForProfile(QString::number(profile));
        };
        showLocation(1);
        OpenWindow open(fixture, 3);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window));
        QVERIFY(open.settle());
        IPhoneTableView *list = open.list();
        const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const int needed = QFontMetrics(list->font()).horizontalAdvance(longExtension) + margin;
        const auto extensionWidth = [list] { return list->columnWidth(CallListColumns::Extension); };
        const auto morePage = [&open, list] {
            open.source.chooseListRow(list->model()->rowCount() - 1);
            return open.settle();
        };
        QVERIFY(extensionWidth() < needed);

        QVERIFY(morePage());
        QCOMPARE(open.source.page().count, 61);
        QVERIFY2(extensionWidth() >= needed, qPrintable(QString::number(extensionWidth())));
        const int widened = extensionWidth();
        open.source.startListSearch(QString());
        QVERIFY(open.settle());
        QVERIFY(morePage());
        QCOMPARE(extensionWidth(), widened);

        // Sized by the user: left alone.
        list->setColumnWidth(CallListColumns::Line, 33);
        open.source.startListSearch(QString());
        QVERIFY(open.settle());
        QCOMPARE(list->columnWidth(CallListColumns::Line), 33);

        // Another location with short texts, then back: narrower there, wide again here.
        showLocation(2);
        open.source.updateCallinglist();
        QVERIFY(open.settle());
        QCOMPARE(open.source.page().count, 1);
        QVERIFY(extensionWidth() < needed);
        showLocation(1);
        open.source.updateCallinglist();
        QVERIFY(open.settle());
        QVERIFY(morePage());
        QVERIFY2(extensionWidth() >= needed, qPrintable(QString::number(extensionWidth())));
    }

    // More calls go in behind the shown ones as rows; the list then shows, marks and measures
    // what reading the whole list anew shows: texts, day headers (a day running on across two
    // pages keeps one header with both counts), memo marks, stripes, row heights, column widths,
    // and no paging row once all calls are in. The selection goes, as with a new list.
    void morePagesShowWhatAReloadShows()
    {
        CallerlistWindowFixture fixture;
        // Eight calls a day: the first page ends within a day, which the second page continues.
        fixture.insertCalls(120, 3 * 3600);
        // The oldest call, on the third page, with a line longer than the others.
        const QString longLine = QStringLiteral("Internet: 030 12345678901234 (Keller)");
        fixture.insertCall(1, 2, CallerlistWindowFixture::local(2025, 5, 1, 9), QStringLiteral("0309"),
            QStringLiteral("Fon 1"), longLine);
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        OpenWindow open(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window));
        QVERIFY(open.settle());
        QVERIFY(open.source.memoMarks().waitForLoaded(quorvel::test::hangMs));
        QCoreApplication::processEvents();
        // A memo of a call on the second page.
        const QDateTime memoCall = CallerlistWindowFixture::local(2025, 6, 15, 12, 0).addSecs(-70LL * 3 * 3600);
        MemoRow memo;
        memo.subject = QStringLiteral("Call back");
        memo.phoneNumber = CallerlistWindowFixture::numberFor(70);
        memo.callDate = memoCall;
        open.source.memoMarks().setMemos({ memo });
        IPhoneTableView *list = open.list();
        QAbstractItemModel *model = list->model();
        const auto lineWidth = [list] { return list->columnWidth(CallListColumns::Line); };
        const int shortLineWidth = lineWidth();

        const auto state = [list, model] {
            QStringList rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    cells << index.data().toString() << QString::number(index.data(Qt::DecorationRole).isValid());
                }
                cells << QString::number(list->isGroupRow(row)) << model->index(row, 0).data(StripeDistanceRole).toString()
                      << QString::number(list->rowHeight(row));
                rows << cells.join(QLatin1Char('|'));
            }
            for (int column = 0; column < model->columnCount(); ++column)
                rows << QString::number(list->columnWidth(column));
            rows << QString::number(list->pinnedRow());
            return rows;
        };

        const auto morePage = [&open, list] {
            open.source.chooseListRow(list->model()->rowCount() - 1);
            return open.settle();
        };
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QVERIFY(morePage());
        QCOMPARE(open.source.page().count, 100);
        list->selectRow(2);
        QVERIFY(list->selectionModel()->hasSelection());
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(morePage());
        QCOMPARE(open.source.page().count, 121);
        QVERIFY(!list->selectionModel()->hasSelection());
        QVERIFY(!open.source.isPagingRow(model->rowCount() - 1));
        QVERIFY(lineWidth() > shortLineWidth);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 2);
        // One header a day.
        QSet<QString> days;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (list->isGroupRow(row)) {
                const QString day = model->index(row, CallListColumns::Date).data().toString();
                QVERIFY2(!days.contains(day), qPrintable(day));
                days.insert(day);
            }
        }
        const int memoRow = [&] {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->index(row, CallListColumns::Number).data() == CallerlistWindowFixture::numberFor(70))
                    return row;
            }
            return -1;
        }();
        QVERIFY(model->index(memoRow, CallListColumns::Name).data(Qt::DecorationRole).isValid());

        const QStringList appended = state();
        open.source.callListModel()->reload();
        QCoreApplication::processEvents();
        QCOMPARE(state(), appended);
    }

    // A new list that begins with rows the list shows keeps them and changes only the rest; what
    // the list then shows (texts, kinds, heights, the paging row) is what a list made anew shows:
    // back to the first page, a name found since for a call among the first rows, a new call on
    // top (a day's count changes), the same calls in another list.
    void newListKeepsRowsAlike_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("first page again") << QStringLiteral("none") << true;
        QTest::newRow("a name found since") << QStringLiteral("name") << true;
        QTest::newRow("another language") << QStringLiteral("language") << true;
        QTest::newRow("a new call on top") << QStringLiteral("newCall") << false;
        QTest::newRow("a search") << QStringLiteral("search") << false;
    }

    void newListKeepsRowsAlike()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        auto english = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        CallerlistWindowFixture fixture;
        // Three hours apart: eight calls a day, a page runs over several days.
        fixture.insertCalls(120, 3 * 3600);
        OpenWindow open(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window));
        QVERIFY(open.settle());
        IPhoneTableView *list = open.list();
        QAbstractItemModel *model = list->model();
        open.source.chooseListRow(model->rowCount() - 1);
        QVERIFY(open.settle());
        QCOMPARE(open.source.page().count, 100);

        // Row 5 is the fifth call (a header leads the first four).
        const int renamedRow = 5;
        QVERIFY(open.source.isCallRow(renamedRow));
        const QString renamedNumber = open.source.listText(renamedRow, CallListColumns::Number);
        if (change == QLatin1String("name")) {
            fixture.insertCaller(renamedNumber, QStringLiteral("Erika Mustermann"));
        } else if (change == QLatin1String("language")) {
            LocalizedStrings::setLanguage(QStringLiteral("de"));
        } else if (change == QLatin1String("newCall")) {
            fixture.insertCall(1, 1, CallerlistWindowFixture::local(2025, 6, 15, 13, 0), QStringLiteral("0309"));
            fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        }
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        if (change == QLatin1String("search"))
            open.source.startListSearch(QStringLiteral("0301001"));
        else
            open.source.startListSearch(QString());
        QVERIFY(open.settle());
        QCOMPARE(resets.isEmpty(), kept);
        if (kept) {
            // The rows before the renamed call (or all of the first page) stayed.
            QCOMPARE(removed.size(), 1);
            const int firstGone = removed.first().at(1).toInt();
            QVERIFY2(firstGone >= (change == QLatin1String("name") ? 1 : 40), qPrintable(QString::number(firstGone)));
            QVERIFY(firstGone <= renamedRow || change != QLatin1String("name"));
        }
        if (change == QLatin1String("name"))
            QCOMPARE(model->index(renamedRow, CallListColumns::Name).data().toString(), QStringLiteral("Erika Mustermann"));
        if (change == QLatin1String("newCall"))
            QCOMPARE(model->index(1, CallListColumns::Number).data().toString(), QStringLiteral("0309"));
        // The header shows the titles of the language now chosen.
        QCOMPARE(list->horizontalHeader()->model()->headerData(CallListColumns::Date, Qt::Horizontal).toString(),
            tr_(QStringLiteral("title_date")));

        // What the list shows, and the same list made anew.
        const auto shown = [&] {
            QStringList rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList cells { QString::number(list->rowHeight(row)),
                    QString::number(open.source.isGroupRow(row)), QString::number(open.source.isPagingRow(row)) };
                for (int column = 0; column < model->columnCount(); ++column)
                    cells << model->index(row, column).data().toString();
                rows << cells.join(u'|');
            }
            return rows;
        };
        const QStringList inPlace = shown();
        QCOMPARE(model->rowCount(), open.source.listRowCount());
        // (The search finds ten calls: no paging row.)
        QCOMPARE(open.source.isPagingRow(model->rowCount() - 1), change != QLatin1String("search"));
        open.source.callListModel()->reload();
        QCoreApplication::processEvents();
        QCOMPARE(inPlace, shown());
    }

    // A new page, more calls, a search and its end are each drawn once (the list, its scroll bar
    // and the frame around them), and every row has its kind's height, whatever the list before
    // showed in its place.
    void eachPageDrawnOnce()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(200, 3 * 3600);
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        OpenWindow open(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window));
        QVERIFY(open.settle());
        IPhoneTableView *list = open.list();
        QVERIFY(list->verticalScrollBar()->isVisible());

        // Paints of the list and of its scroll bar, and every event delivered.
        struct Counter : QObject
        {
            QObject *viewport = nullptr;
            QObject *bar = nullptr;
            int listPaints = 0;
            int barPaints = 0;
            quint64 events = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                ++events;
                if (event->type() == QEvent::Paint) {
                    listPaints += watched == viewport ? 1 : 0;
                    barPaints += watched == bar ? 1 : 0;
                }
                return false;
            }
        } counter;
        counter.viewport = list->viewport();
        counter.bar = list->verticalScrollBar();
        qApp->installEventFilter(&counter);
        auto removeFilter = qScopeGuard([&counter] { qApp->removeEventFilter(&counter); });
        // Until a turn of the event loop delivers nothing: all a step set off has been drawn.
        const auto untilIdle = [&counter] {
            for (int turn = 0; turn < 100; ++turn) {
                const quint64 before = counter.events;
                QCoreApplication::processEvents();
                if (counter.events == before)
                    return true;
            }
            return false;
        };
        QVERIFY(untilIdle());

        const auto toPagingRow = [&] { list->scrollTo(list->model()->index(list->model()->rowCount() - 1, 1)); };
        const struct
        {
            const char *step;
            std::function<void()> run;
            bool drawnAnew;
        } steps[] = {
            { "more calls", [&] { open.source.chooseListRow(list->model()->rowCount() - 1); }, false },
            { "new page", [&] { open.source.startListSearch(QString()); }, true },
            { "more calls again", [&] { open.source.chooseListRow(list->model()->rowCount() - 1); }, false },
            // As a user clicks it: the paging row in view, the new calls drawn where it was.
            { "scrolled to the paging row", toPagingRow, true },
            { "more calls in view", [&] { open.source.chooseListRow(list->model()->rowCount() - 1); }, true },
            // Ten calls over two days: their headers fall on rows that show calls without the search.
            { "search", [&] { open.source.startListSearch(QStringLiteral("03010011")); }, true },
            { "search cleared", [&] { open.source.startListSearch(QString()); }, true },
        };
        for (const auto &step : steps) {
            counter.listPaints = 0;
            counter.barPaints = 0;
            const bool barBefore = list->verticalScrollBar()->isVisible();
            step.run();
            QVERIFY2(open.settle(), step.step);
            QVERIFY2(untilIdle(), step.step);
            const QString drawn = QStringLiteral("%1: list drawn %2 times, scroll bar %3 times")
                                      .arg(QLatin1String(step.step))
                                      .arg(counter.listPaints)
                                      .arg(counter.barPaints);
            // A scroll bar that comes or goes is laid out in a turn of its own.
            const bool barAfter = list->verticalScrollBar()->isVisible();
            const bool barDrawnOnce = barBefore != barAfter || counter.barPaints == (barAfter ? 1 : 0);
            // More calls are drawn where they lie in view, which may be nowhere.
            const int listPaints = step.drawnAnew ? 1 : std::min(counter.listPaints, 1);
            QVERIFY2(counter.listPaints == listPaints && barDrawnOnce, qPrintable(drawn));
            // What the window shows is what the list draws anew: no row left as it was before.
            const QPoint at = list->viewport()->mapTo(&open.window, QPoint(0, 0));
            const QImage shown = open.window.screen()
                                     ->grabWindow(open.window.winId(), at.x(), at.y(), list->viewport()->width(),
                                         list->viewport()->height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage drawnAnew = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(shown == drawnAnew, step.step);
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                QCOMPARE(list->rowHeight(row),
                    list->isGroupRow(row) ? IPhoneTableView::groupRowHeight : IPhoneTableView::callRowHeight);
            }
        }
    }

    void stripes()
    {
        CallerlistWindowFixture fixture;
        // Three calls on 15 June, two on 14 June.
        for (int hour : { 11, 10, 9 })
            fixture.insertCall(1, 1, fixture.local(2025, 6, 15, hour), QStringLiteral("0301"));
        for (int hour : { 11, 10 })
            fixture.insertCall(1, 1, fixture.local(2025, 6, 14, hour), QStringLiteral("0302"));
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        OpenWindow open(fixture);
        QVERIFY(open.settle());
        IPhoneTableView *list = open.list();
        QCOMPARE(list->model()->rowCount(), 7);
        const QColor white(Qt::white);
        const QColor blue = QColor::fromRgbF(0.911f, 0.938f, 0.997f);
        const QList<std::pair<int, QColor>> expected { { 1, white }, { 2, blue }, { 3, white }, { 5, white },
            { 6, blue } };
        for (const auto &[row, colour] : expected) {
            QCOMPARE(list->model()->index(row, 0).data(StripeDistanceRole).toInt() % 2 == 1, colour == white);
            QCOMPARE(
                CallListDelegate::stripeColor(list->palette(), list->model()->index(row, 0).data(StripeDistanceRole).toInt()), colour);
            const QColor drawn = pixelOfRow(list, row);
            QVERIFY2(qAbs(drawn.red() - colour.red()) < 3 && qAbs(drawn.blue() - colour.blue()) < 3,
                qPrintable(QStringLiteral("row %1: %2").arg(row).arg(drawn.name())));
        }
        // A grey line under each call row, across the whole row; none under a day header.
        const QImage drawn = list->viewport()->grab().toImage();
        const qreal scale = qreal(drawn.width()) / list->viewport()->width();
        const auto pixel = [&](int x, int y) { return drawn.pixelColor(int(x * scale), int(y * scale)); };
        const int lastColumn = CallListColumns::Count - 1;
        // Within the viewport: the name keeps room for a full name, and the list may scroll sideways.
        const int rightEdge = std::min(list->columnViewportPosition(lastColumn) + list->columnWidth(lastColumn),
                                  list->viewport()->width()) - 2;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const int bottom = list->rowViewportPosition(row) + list->rowHeight(row) - 1;
            for (const int x : { 1, list->columnViewportPosition(CallListColumns::Name) + 3, rightEdge }) {
                const bool grid = pixel(x, bottom).rgb() == CallListDelegate::gridColor(list->palette()).rgb();
                QVERIFY2(grid != list->isGroupRow(row),
                    qPrintable(QStringLiteral("row %1, x %2: %3").arg(row).arg(x).arg(pixel(x, bottom).name())));
            }
        }
        QCOMPARE(list->rowHeight(0), IPhoneTableView::groupRowHeight);
        QCOMPARE(list->rowHeight(1), IPhoneTableView::callRowHeight);
        // Without any header the first row counts as odd: white.
        QCOMPARE(CallListDelegate::stripeColor(list->palette(), 0 - (-1)), white);
    }

    // The spinner turns while a query runs and draws nothing once the page is in; it is never
    // hidden, so the search bar keeps its layout.
    void spinnerTurnsWhileAQueryRuns()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(3, 3600);
        OpenWindow open(fixture, 3);
        open.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&open.window, quorvel::test::hangMs));
        QVERIFY(open.settle());
        QueryIndicator *spinner = open.window.progressList();
        const QRect place = spinner->geometry();
        const auto drawn = [spinner] {
            const QImage image = spinner->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            int marked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    marked += image.pixelColor(x, y) != image.pixelColor(0, 0) ? 1 : 0;
            }
            return marked;
        };
        QVERIFY(!spinner->isRunning());
        QCOMPARE(drawn(), 0);

        QSemaphore release;
        open.source.setListQuery([&release, store = &fixture.store()](const CallerlistRequest &request) {
            release.acquire();
            return QVCallinglistDataSource::queryStore(store, request);
        });
        const auto finish = qScopeGuard([&release] { release.release(); });
        open.source.startListSearch(QStringLiteral("0301"));
        QVERIFY(spinner->isRunning());
        QVERIFY(drawn() > 0);
        QVERIFY(spinner->parentWidget()->grab().save(m_output + QStringLiteral("/search-bar-querying.png")));
        const int firstStep = spinner->step();
        QTRY_VERIFY(spinner->step() != firstStep);

        release.release();
        QVERIFY(open.settle());
        QVERIFY(!spinner->isRunning());
        QCOMPARE(drawn(), 0);
        QVERIFY(spinner->isVisible());
        QCOMPARE(spinner->geometry(), place);
    }

    void clicksReachTheController()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(60, 3600);
        OpenWindow open(fixture, 3);
        QVERIFY(open.settle());
        GradientTableView *side = open.window.sideTable();
        QCOMPARE(side->selectedRow(), 3);

        QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualRect(side->model()->index(0, 1)).center());
        QVERIFY(open.settle());
        QCOMPARE(open.source.selCLGrp(), 0);
        QCOMPARE(side->selectedRow(), 0);
        QCOMPARE(open.source.page().count, 20);

        // A right click elsewhere keeps the selection, and the menu is the selected row's.
        IPhoneTableView *list = open.list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 2)).center());
        QCOMPARE(list->selectedRow(), 1);
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(3, 2)).center());
        QCOMPARE(list->selectedRow(), 1);
        QMenu menu;
        list->buildContextMenu(menu);
        QCOMPARE(menu.title(), tr_(QStringLiteral("menu_open")));
        QStringList texts;
        for (QAction *action : menu.actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        QCOMPARE(texts.size(), 8);
        QCOMPARE(WindowKeys::withoutMnemonic(texts.first()), tr_(QStringLiteral("CallNumber")));
        // Every item has a letter of its own.
        QSet<QChar> letters;
        for (const QString &text : std::as_const(texts)) {
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
            letters.insert(text.at(mark + 1).toLower());
        }
        QCOMPARE(letters.size(), texts.size());
        QVERIFY(!menu.actions().first()->isEnabled());
        menu.findChild<QAction *>(QStringLiteral("CopyNumber"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), open.source.listText(1, CallListColumns::Number));

        // A day header cannot be selected.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
        QCOMPARE(list->selectedRow(), 1);

        // The header's sort indicator is stored and applied.
        const int numberX = list->horizontalHeader()->sectionViewportPosition(CallListColumns::Number) + 20;
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(numberX, 8));
        const QVariantList saved = UserDefaults::standard().value(CallinglistMethods::sortOrderingKey).toList();
        QCOMPARE(saved.value(0).toString(), QStringLiteral("number"));

        // Current calls: the search field is off.
        QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualRect(side->model()->index(4, 1)).center());
        QCOMPARE(open.source.selCLGrp(), 4);
        QVERIFY(!open.window.searchField()->isEnabled());

        // Smart-list menu only on smart-list rows.
        QMenu sideMenu;
        side->buildContextMenu(sideMenu);
        QVERIFY(sideMenu.isEmpty());
    }

    // Cells of one line are drawn from kept glyphs: pixel for pixel what the style draws (a
    // proxy of the same style makes the delegate leave every cell to the style), and a repaint
    // shapes nothing anew. Texts of several lines are left to the style.
    void keptCellTextsAsTheStyleDrawsThem_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("picture");
        struct Case
        {
            const char *name;
            QString text;
            int width;
            bool selected;
            bool active;
            bool rightToLeft;
            bool kept;
            bool picture = false;
        };
        const QList<Case> cases {
            { "name", QStringLiteral("Caller 1234"), 180, false, true, false, true },
            { "date", QStringLiteral("30.05.2025 01:56"), 140, false, true, false, true },
            { "number", QStringLiteral("+49 30 1234567"), 120, false, true, false, true },
            { "elided", QStringLiteral("Anna Maria Theresia von Habsburg-Lothringen"), 120, false, true, false, true },
            { "markup as text", QStringLiteral("Anna <b>O'Brien</b>"), 180, false, true, false, true },
            { "umlauts", QStringLiteral("Meyer & Söhne"), 180, false, true, false, true },
            { "hebrew", QStringLiteral("שלום עולם"), 180, false, true, false, true },
            { "arabic elided", QStringLiteral("مرحبا بالعالم مرحبا بالعالم مرحبا"), 90, false, true, false, true },
            { "mixed directions", QStringLiteral("Fon 1 שלום 2"), 180, false, true, false, true },
            { "fallback font", QStringLiteral("北京 电话 ☎"), 180, false, true, false, true },
            { "spaces and tab", QStringLiteral("  a\tb  "), 180, false, true, false, true },
            { "too narrow", QStringLiteral("Caller 1234"), 10, false, true, false, true },
            { "empty", QString(), 180, false, true, false, true },
            { "selected", QStringLiteral("Caller 1234"), 180, true, true, false, true },
            { "selected, window inactive", QStringLiteral("Caller 1234"), 180, true, false, false, true },
            { "right to left", QStringLiteral("Caller 1234"), 180, false, true, true, true },
            { "right to left elided", QStringLiteral("Anna Maria Theresia von Habsburg"), 100, false, true, true, true },
            { "two lines", QStringLiteral("first\nsecond"), 180, false, true, false, false },
            { "line separator", QStringLiteral("first") + QChar::LineSeparator + QStringLiteral("second"), 180, false,
                true, false, false },
            { "picture", QString(), 28, false, true, false, true, true },
            { "picture, narrow", QString(), 12, false, true, false, true, true },
            { "picture, selected", QString(), 28, true, true, false, true, true },
            { "picture, selected, window inactive", QString(), 28, true, false, false, true, true },
            { "picture, right to left", QString(), 40, false, true, true, true, true },
            { "picture beside a text", QStringLiteral("Caller 1234"), 180, false, true, false, false, true },
        };
        for (const char *style : { "Fusion", "Windows" }) {
            for (const Case &c : cases) {
                QTest::addRow("%s, %s", style, c.name) << QString::fromLatin1(style) << c.text << c.width << c.selected
                                                       << c.active << c.rightToLeft << c.kept << c.picture;
            }
        }
    }

    void keptCellTextsAsTheStyleDrawsThem()
    {
        QFETCH(QString, styleName);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, selected);
        QFETCH(bool, active);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, kept);
        QFETCH(bool, picture);
        std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        QVERIFY(style);
        QProxyStyle proxy(QStyleFactory::create(styleName));
        const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;

        CallListDelegate delegate;
        const QImage byStyle = paintedCell(delegate, &proxy, text, width, selected, active, direction, picture);
        QCOMPARE(delegate.keptTextHits() + delegate.keptTextMisses(), 0);
        const QImage first = paintedCell(delegate, style.get(), text, width, selected, active, direction, picture);
        const int misses = delegate.keptTextMisses();
        const QImage again = paintedCell(delegate, style.get(), text, width, selected, active, direction, picture);
        if (first != byStyle) {
            byStyle.save(m_output + QStringLiteral("/cell-by-style.png"));
            first.save(m_output + QStringLiteral("/cell-kept.png"));
        }
        QCOMPARE(first, byStyle);
        QCOMPARE(again, byStyle);
        QCOMPARE(delegate.keptTextMisses(), misses);
        if (!kept || text.isEmpty()) {
            QCOMPARE(delegate.keptTextHits() + misses, 0);
        } else {
            QCOMPARE(misses, 1);
            QCOMPARE(delegate.keptTextHits(), 1);
        }
    }

    // 2,000 calls paged to 200 and scrolled to the middle, with a pinned day header.
    void firstLookInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
    }

    // A new user's window: never imported, every side title whole, and sorted by name the calls
    // stand without day headers (by date they are grouped again).
    void firstLookInEachLanguage()
    {
        QFETCH(QString, language);
        LocalizedStrings::setLanguage(language);
        auto english = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        CallerlistWindowFixture fixture;
        fixture.insertCalls(40, 5 * 3600);
        fixture.insertCaller(CallerlistWindowFixture::numberFor(3), QStringLiteral("Zoe Adler"));
        fixture.insertCaller(CallerlistWindowFixture::numberFor(7), QStringLiteral("Anna Berg"));
        fixture.insertCaller(CallerlistWindowFixture::numberFor(12), QStringLiteral("Meyer & Söhne"));
        OpenWindow open(fixture, 3);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window, quorvel::test::hangMs));
        QVERIFY(open.settle());

        QCOMPARE(open.window.refreshDateField()->text(), tr_(QStringLiteral("lastLoadNever")));
        GradientTableView *side = open.window.sideTable();
        QFont bold = side->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int row = 0; row < side->model()->rowCount(); ++row) {
            const QModelIndex title = side->model()->index(row, SideTableModel::Title);
            QVERIFY2(side->visualRect(title).width() > metrics.horizontalAdvance(title.data().toString()) + 4,
                qPrintable(title.data().toString()));
        }
        QString error = quorvel::test::saveScreenshot(
            &open.window, m_output, QStringLiteral("callerlist-before-import-") + language, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        IPhoneTableView *list = open.list();
        const auto groupRows = [list] {
            int groups = 0;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                groups += list->model()->index(row, 0).data(GroupRowRole).toBool() ? 1 : 0;
            return groups;
        };
        list->horizontalHeader()->setSortIndicator(CallListColumns::Name, Qt::AscendingOrder);
        QVERIFY(open.settle());
        QCOMPARE(list->model()->index(0, CallListColumns::Name).data().toString(), QString());
        // No day headers (and no paging row: the 40 calls fit a page).
        QCOMPARE(groupRows(), 0);
        QCOMPARE(list->pinnedRow(), -1);
        error = quorvel::test::saveScreenshot(
            &open.window, m_output, QStringLiteral("callerlist-sorted-by-name-") + language, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        list->horizontalHeader()->setSortIndicator(CallListColumns::Date, Qt::DescendingOrder);
        QVERIFY(open.settle());
        QVERIFY(groupRows() > 5);
    }

    // By keys alone: Tab reaches every control and leaves each list; Return offers a call's
    // actions (the menu Shift+F10 and the Menu key open) and loads more on the paging row. A
    // screen reader names every control and reads the kind of each call and each count.
    void keyboardAndScreenReader()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(60, 3600);
        OpenWindow open(fixture, 3);
        QVERIFY(open.settle());
        open.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&open.window, quorvel::test::hangMs));
        IPhoneTableView *list = open.list();
        list->setFocus(Qt::TabFocusReason);
        const QString walk = test::tabReachesEveryControl(&open.window);
        QVERIFY2(walk.isEmpty(), qPrintable(walk));
        const QStringList nameless = test::namelessControls(&open.window);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("; "))));

        // Row 0 is the day's header; calls 0 and 1 are an incoming and a missed one.
        QCOMPARE(test::accessibleRow(list, 1).value(CallListColumns::CallStateImage), tr_(QStringLiteral("incomingcall")));
        QCOMPARE(test::accessibleRow(list, 2).value(CallListColumns::CallStateImage), tr_(QStringLiteral("callabsentia")));
        QCOMPARE(test::accessibleRow(list, 2).value(CallListColumns::Number), CallerlistWindowFixture::numberFor(1));
        QAccessibleInterface *kindHeader = QAccessible::queryAccessibleInterface(list)->tableInterface()->cellAt(1, 0);
        QVERIFY(kindHeader && kindHeader->tableCellInterface());
        // Qt hands out the header cells new and unregistered: registered, Qt's cache frees them.
        const QList<QAccessibleInterface *> headers = kindHeader->tableCellInterface()->columnHeaderCells();
        const QString kindHeaderName = headers.isEmpty() ? QString() : headers.constFirst()->text(QAccessible::Name);
        for (QAccessibleInterface *header : headers)
            QAccessible::registerAccessibleInterface(header);
        QCOMPARE(kindHeaderName, tr_(QStringLiteral("smart_callstate")));
        GradientTableView *side = open.window.sideTable();
        QAccessibleInterface *countCell = QAccessible::queryAccessibleInterface(side)->tableInterface()->cellAt(2, SideTableModel::Counter);
        const qint64 count = open.source.badgeForRow(2);
        QCOMPARE(countCell->text(QAccessible::Name), count > 0 ? QString::number(count) : QString());
        const QList<QAccessibleInterface *> sideHeaders = countCell->tableCellInterface()->columnHeaderCells();
        const QString countHeaderName = sideHeaders.value(0) ? sideHeaders.value(0)->text(QAccessible::Name) : QString();
        for (QAccessibleInterface *header : sideHeaders)
            QAccessible::registerAccessibleInterface(header);
        QCOMPARE(countHeaderName, tr_(QStringLiteral("accessibleListCount")));

        // Return on a call: its menu, call back first.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, CallListColumns::Name));
        QStringList offered;
        QTimer::singleShot(0, this, [&offered] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                for (QAction *action : popup->actions()) {
                    if (!action->isSeparator())
                        offered << WindowKeys::withoutMnemonic(action->text());
                }
                popup->close();
            }
        });
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(offered.value(0), tr_(QStringLiteral("CallNumber")));
        offered.clear();
        open.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&open.window, quorvel::test::hangMs));
        QTimer::singleShot(0, this, [&offered] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                offered << QStringLiteral("menu");
                popup->close();
            }
        });
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(offered, QStringList { QStringLiteral("menu") });
    }

    // The desktop's usual font and a large one (16 pt), in a window as wide as a small screen
    // allows: every toolbar item on the toolbar (pictures alone where labels do not fit, never in
    // the overflow), whole names, badges and day headers as large as the list's text.
    void followsTheDesktopFont_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("width");
        QTest::newRow("usual font, wide") << 0.0 << 1200;
        QTest::newRow("16 pt, wide") << 16.0 << 1200;
        QTest::newRow("16 pt, small screen") << 16.0 << 980;
    }

    void followsTheDesktopFont()
    {
        QFETCH(qreal, points);
        QFETCH(int, width);
        const QFont usual = QApplication::font();
        auto restore = qScopeGuard([usual] { QApplication::setFont(usual); });
        if (points > 0) {
            QFont large = usual;
            large.setPointSizeF(points);
            QApplication::setFont(large);
        }
        CallerlistWindowFixture fixture;
        fixture.insertCalls(12, 5 * 3600);
        fixture.insertCaller(CallerlistWindowFixture::numberFor(1), QStringLiteral("Erika Mustermann"));
        OpenWindow open(fixture, 3);
        open.window.resize(width, 560);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window));
        QVERIFY(open.settle());

        CallerlistToolbar *toolbar = open.window.toolbar();
        QTRY_COMPARE(toolbar->width(), open.window.width());
        for (QAction *action : toolbar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QWidget *item = toolbar->widgetForAction(action);
            QVERIFY2(item && item->isVisible() && toolbar->rect().contains(item->geometry()),
                qPrintable(action->text() + QStringLiteral(" is not on the toolbar")));
        }
        // Labels where they fit, pictures alone where they do not.
        QCOMPARE(toolbar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon, toolbar->labelledWidth() <= toolbar->width());
        QVERIFY(open.window.minimumWidth() >= toolbar->iconOnlyWidth());

        IPhoneTableView *list = open.list();
        const QFontMetrics cells(list->font());
        QVERIFY(list->columnWidth(CallListColumns::Name) > cells.horizontalAdvance(QStringLiteral("Erika Mustermann")));
        QVERIFY(CallListDelegate::headerFont(list->font()).pointSizeF() >= list->font().pointSizeF());
        GradientTableView *side = open.window.sideTable();
        const QFontMetricsF badge(QVBadgeCell::badgeFont(side->font()));
        const QModelIndex counter = side->model()->index(3, SideTableModel::Counter);
        const QRect cell = side->visualRect(counter);
        const QRect pill = QVBadgeCell::badgeRect(cell, 999, badge);
        QVERIFY(pill.height() >= badge.height());
        QVERIFY2(cell.contains(pill), qPrintable(QStringLiteral("the badge %1 is cut by its cell %2").arg(QVariant(pill).toString(), QVariant(cell).toString())));

        const QString error = quorvel::test::saveScreenshot(&open.window, m_output,
            QStringLiteral("callerlist-font-%1pt-%2").arg(points).arg(width), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A million calls has seven digits: every count stays whole on its badge, the chosen row's
    // too.
    void badgesOfAMillionCalls()
    {
        CallerlistWindowFixture fixture;
        fixture.insertManyCalls(1'000'000);
        OpenWindow open(fixture, 3);
        QVERIFY(open.settle());
        GradientTableView *side = open.window.sideTable();
        QAbstractItemModel *model = side->model();
        QVERIFY(QTest::qWaitFor(
            [&] { return model->index(3, SideTableModel::Counter).data(BadgeCountRole).toInt() == 1'000'000; },
            quorvel::test::hangMs));
        QCoreApplication::processEvents();
        const QFontMetricsF metrics(QVBadgeCell::badgeFont(side->font()));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex counter = model->index(row, SideTableModel::Counter);
            const QRect cell = side->visualRect(counter);
            const QRect pill = QVBadgeCell::badgeRect(cell, counter.data(BadgeCountRole).toInt(), metrics);
            QVERIFY2(cell.contains(pill), qPrintable(QStringLiteral("row %1: the badge from x %2 (%3 wide) is cut by its cell from x %4")
                                                         .arg(row).arg(pill.x()).arg(pill.width()).arg(cell.x())));
        }
        // The titles keep their room beside the wider counts.
        const QFontMetrics titles(side->font());
        const QString allCalls = model->index(3, SideTableModel::Title).data().toString();
        QVERIFY(side->columnWidth(SideTableModel::Title) >= titles.horizontalAdvance(allCalls));
        IPhoneTableView *list = open.list();
        QVERIFY(open.source.isPagingRow(list->model()->rowCount() - 1));
        const QString error = quorvel::test::saveScreenshot(&open.window, m_output, QStringLiteral("million-calls-badges"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // "Show more calls" reads whole whatever the date column's width: fitted, narrowed by the
    // user, or kept from before; in English and in German. The paging row also comes where the
    // list's count changes after its page was shown (the store counted again after it grew past
    // a page while the list was open), and a width the user chose stays.
    void pagingRowReadsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("dateWidth");
        QTest::addColumn<bool>("grows");
        QTest::newRow("en, fitted") << QStringLiteral("en") << 0 << false;
        QTest::newRow("en, narrowed") << QStringLiteral("en") << 40 << false;
        QTest::newRow("de, fitted") << QStringLiteral("de") << 0 << false;
        QTest::newRow("de, narrowed") << QStringLiteral("de") << 40 << false;
        QTest::newRow("de, a little narrower") << QStringLiteral("de") << 90 << false;
        QTest::newRow("en, wider than fitted") << QStringLiteral("en") << 300 << false;
        QTest::newRow("en, store grows while open") << QStringLiteral("en") << 0 << true;
        QTest::newRow("de, narrowed, store grows while open") << QStringLiteral("de") << 40 << true;
    }

    void pagingRowReadsWhole()
    {
        QFETCH(QString, language);
        QFETCH(int, dateWidth);
        QFETCH(bool, grows);
        LocalizedStrings::setLanguage(language);
        auto english = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        CallerlistWindowFixture fixture;
        fixture.insertCalls(grows ? 30 : 120, 3 * 3600);
        OpenWindow open(fixture, 3);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window));
        QVERIFY(open.settle());
        IPhoneTableView *list = open.list();
        QAbstractItemModel *model = list->model();
        if (dateWidth > 0)
            list->setColumnWidth(CallListColumns::Date, dateWidth);
        const int shownWidth = list->columnWidth(CallListColumns::Date);
        if (grows) {
            QVERIFY(!open.source.isPagingRow(model->rowCount() - 1));
            // Calls come in; the list shows the newest page, and the store counts them after.
            for (int i = 0; i < 40; ++i)
                fixture.insertCall(1, 1, CallerlistWindowFixture::local(2025, 7, 1).addSecs(-i * 600), QStringLiteral("0302"));
            open.source.updateCallinglist();
            QVERIFY(open.settle());
            QCOMPARE(open.source.page().count, 50);
            fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        }
        QTRY_VERIFY(model->rowCount() > 0 && open.source.isPagingRow(model->rowCount() - 1));
        const int paging = model->rowCount() - 1;
        QCOMPARE(list->columnWidth(CallListColumns::Date), shownWidth);
        list->scrollToBottom();
        QCoreApplication::processEvents();

        // The label's ink spans its whole width in the paging row, from the date column on.
        const QString label = tr_(QStringLiteral("showMoreCalls"));
        const int advance = QFontMetrics(CallListDelegate::headerFont(list->font())).horizontalAdvance(label);
        const QImage shot = list->viewport()->grab().toImage();
        const qreal scale = qreal(shot.width()) / list->viewport()->width();
        const int top = list->rowViewportPosition(paging);
        int inkLeft = shot.width();
        int inkRight = -1;
        for (int y = int(top * scale); y < int((top + list->rowHeight(paging)) * scale); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y).lightnessF() < 0.5) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
            }
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
        QVERIFY(shot.save(m_output + QStringLiteral("/paging-row-") + tag + QStringLiteral(".png")));
        const int dateLeft = list->columnViewportPosition(CallListColumns::Date);
        QVERIFY2(inkLeft >= int(dateLeft * scale) && inkRight >= 0,
            qPrintable(QStringLiteral("ink from %1 to %2, date column from %3").arg(inkLeft).arg(inkRight).arg(dateLeft)));
        QVERIFY2((inkRight - inkLeft + 1) / scale >= advance - 4,
            qPrintable(QStringLiteral("%1 drawn over %2 px of %3").arg(label).arg((inkRight - inkLeft + 1) / scale).arg(advance)));

        // It loads more, and the width stays the one shown.
        QVERIFY(!open.source.chooseListRow(paging));
        QVERIFY(open.settle());
        QVERIFY(open.source.page().count > 50);
        QCOMPARE(list->columnWidth(CallListColumns::Date), shownWidth);
    }

    void screenshot()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCalls(2000, 4 * 3600 + 17 * 60);
        fixture.insertCaller(CallerlistWindowFixture::numberFor(74), QStringLiteral("Anna <b>O'Brien</b>"));
        fixture.insertCaller(CallerlistWindowFixture::numberFor(77), QStringLiteral("Meyer & Söhne"));
        fixture.store().insertSmartList(
            CallerlistWindowFixture::profile, QStringLiteral("Fon 2"), { { 3, 0, QStringLiteral("Fon 2") } });
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        OpenWindow open(fixture, 3);
        QVERIFY(QTest::qWaitForWindowExposed(&open.window, quorvel::test::hangMs));
        QVERIFY(open.settle());
        IPhoneTableView *list = open.list();
        for (int click = 0; click < 3; ++click) {
            list->scrollToBottom();
            QCoreApplication::processEvents();
            const int paging = list->model()->rowCount() - 1;
            QVERIFY(list->model()->index(paging, 0).data(GroupRowRole).toBool());
            QTest::mouseClick(
                list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(paging, 1)).center());
            QVERIFY(open.settle());
        }
        QCOMPARE(open.source.page().count, 200);
        QCOMPARE(open.source.listLimit(), 200);

        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        const int first = list->rowAt(0);
        QVERIFY(first > 0);
        const int pinned = list->pinnedRow();
        QVERIFY(pinned >= 0 && pinned <= first);
        QVERIFY(list->model()->index(pinned, 0).data(GroupRowRole).toBool());
        for (int row = pinned + 1; row <= first; ++row)
            QVERIFY(!list->model()->index(row, 0).data(GroupRowRole).toBool());

        // Keep the picture where the name with markup shows as plain text.
        list->selectRow(first + 2);
        const QImage shot = open.window.grab().toImage();
        QVERIFY(shot.save(m_output + QStringLiteral("/callerlist-paged-middle.png")));
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 7) {
            for (int x = 0; x < shot.width(); x += 7)
                colours.insert(shot.pixel(x, y));
        }
        QVERIFY2(colours.size() > 20, "the window is blank");

        // The next header pushes the pinned one up as it reaches the top.
        int next = first + 1;
        while (next < list->model()->rowCount() && !list->model()->index(next, 0).data(GroupRowRole).toBool())
            ++next;
        QVERIFY(next < list->model()->rowCount());
        bar->setValue(bar->value() + list->rowViewportPosition(next) - 10);
        QCoreApplication::processEvents();
        QCOMPARE(list->rowViewportPosition(next), 10);
        QCOMPARE(list->pinnedRect().top(), 10 - IPhoneTableView::groupRowHeight);
        QVERIFY(list->pinnedRow() < next);
        QVERIFY(open.window.grab().save(m_output + QStringLiteral("/callerlist-header-pushed.png")));
    }
};

QTEST_MAIN(TestCallerlistViews)
#include "tst_callerlistviews.moc"
