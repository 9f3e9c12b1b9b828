// The statistics sheet: its pop-up codes, the rest line, the pie slices and the drawn pies.
#include "CallerlistSheets.h"
#include "CallerlistToolbar.h"
#include "CallerlistWindowFixture.h"
#include "ExportSheet.h"
#include "ImportSheet.h"
#include "PhonebookSheet.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglistDataSource.h"
#include "LocalizedStrings.h"
#include "PaletteTones.h"
#include "Palettes.h"
#include "PieChart.h"
#include "QVGraphView.h"
#include "Screenshots.h"
#include "StatisticsSheet.h"
#include "StatisticsSheetController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QDir>
#include <QTest>
#include <QTextEdit>

using namespace quorvel;
using quorvel::testing::CallerlistWindowFixture;

// Lets QList<StatisticFigures> serve as a QTest data column in pieSlices_data.
Q_DECLARE_METATYPE(QList<quorvel::StatisticFigures>)

namespace {

using F = CallerlistWindowFixture;

// 2023: one incoming call of 0301 (0:04). 2024: two outgoing calls of 0302 (1:00, 0:05).
// 2025: three incoming calls of 0303 in March (0:10 each) and a missed call of 0304 in May.
void fillCalls(F &f)
{
    // Sums: 1 + 2 + 3 + 1 = 7 calls and 4 + 60 + 5 + 3 × 10 + 0 = 99 minutes, the all-years totals
    // checked in choicesReachTheStore.
    f.insertCall(1, 1, F::local(2023, 7, 1), QStringLiteral("0301"), QStringLiteral("Fon"), QStringLiteral("111"),
        QStringLiteral("0:04"));
    f.insertCall(1, 3, F::local(2024, 2, 1), QStringLiteral("0302"), QStringLiteral("Fon"), QStringLiteral("222"),
        QStringLiteral("1:00"));
    f.insertCall(1, 3, F::local(2024, 2, 2), QStringLiteral("0302"), QStringLiteral("Fon"), QStringLiteral("222"),
        QStringLiteral("0:05"));
    for (int day = 1; day <= 3; ++day)
        f.insertCall(1, 1, F::local(2025, 3, day), QStringLiteral("0303"), QStringLiteral("Fon"),
            QStringLiteral("111"), QStringLiteral("0:10"));
    f.insertCall(1, 2, F::local(2025, 5, 1), QStringLiteral("0304"), QStringLiteral("Fon"), QStringLiteral("111"),
        QStringLiteral("0:00"));
}

// Builds the figure rows in the given order from (calls, minutes) pairs.
QList<StatisticFigures> rows(std::initializer_list<std::pair<qint64, qint64>> pairs)
{
    QList<StatisticFigures> list;
    for (const auto &[calls, minutes] : pairs)
        list.append({ calls, minutes });
    return list;
}

// Three decimals per channel, so colours compare as strings and a mismatch prints readably.
QString colourText(const StatisticColour &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red, 0, 'f', 3).arg(c.green, 0, 'f', 3).arg(c.blue, 0, 'f', 3);
}

// "start-end" per slice, whole degrees, the rest slice marked with "r".
QString layout(const QList<PieSlice> &slices)
{
    // For example, a rest slice from 120° to 360° is written "r120-360".
    QStringList parts;
    for (const PieSlice &s : slices)
        parts << QStringLiteral("%1%2-%3").arg(s.isRest ? QStringLiteral("r") : QString()).arg(qRound(s.start)).arg(qRound(s.end));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The statistics sheet opened over sixty calls of seven hours in all.
struct OpenSheet
{
    // Members are initialised in declaration order, so the calls are in the store, and the
    // controller and sheet exist, before openStatistics runs.
    OpenSheet() { sheet.openStatistics(); }

    F f;
    // The comma expression inserts the calls during member initialisation, before the controller
    // is constructed from the store.
    bool filled = (f.insertCalls(60, 7 * 3600), true);
    StatisticsSheetController controller { f.store(), QVPreferencesManager::sharedManager().currentPreferences() };
    QWidget parent;
    // Declared after parent, so the sheet is destroyed first.
    StatisticsSheet sheet { controller, &parent };
};

class TestStatisticsSheet : public QObject
{
    Q_OBJECT

private:
    QString m_output;

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = quorvel::test::screenshotFolder(QStringLiteral("tst_statisticssheet"));
        QVERIFY(!m_output.isEmpty());
    }

    // Index 0 of each pop-up means "all", giving an empty string or 0. Year index n picks years[n
    // - 1], so 2 picks the second year, and months are zero-padded.
    void popUpValues()
    {
        const QStringList years { QStringLiteral("2025"), QStringLiteral("2024") };
        QCOMPARE(StatisticsSheetController::yearValue(0, years), QString());
        QCOMPARE(StatisticsSheetController::yearValue(2, years), QStringLiteral("2024"));
        QCOMPARE(StatisticsSheetController::monthValue(0), QString());
        QCOMPARE(StatisticsSheetController::monthValue(3), QStringLiteral("03"));
        QCOMPARE(StatisticsSheetController::monthValue(12), QStringLiteral("12"));
        // The third call-state item is outgoing calls (code 3); there is none for missed calls.
        QCOMPARE(StatisticsSheetController::callStateValue(0), 0);
        QCOMPARE(StatisticsSheetController::callStateValue(1), 1);
        QCOMPARE(StatisticsSheetController::callStateValue(2), 3);
        // An index past the pop-up also gives 0.
        QCOMPARE(StatisticsSheetController::callStateValue(7), 0);
        QCOMPARE(StatisticsSheetController::orderValue(0), QStringLiteral("callcnt"));
        QCOMPARE(StatisticsSheetController::orderValue(1), QStringLiteral("callduration"));
    }

    void choicesReachTheStore()
    {
        F f;
        fillCalls(f);
        StatisticsSheetController controller(f.store(), QVPreferencesManager::sharedManager().currentPreferences());
        controller.openStatistics();
        // Newest year first; "all" comes before them in the sheet.
        QCOMPARE(controller.yearItems(),
            QStringList({ QStringLiteral("2025"), QStringLiteral("2024"), QStringLiteral("2023") }));
        // All years and states: 7 calls, 99 minutes.
        QCOMPARE(controller.allStatistic().totals, (StatisticFigures { 7, 99 }));

        controller.setYearIndex(1); // 2025
        // Three calls of 10 minutes and one missed call of 0: 4 calls, 30 minutes.
        QCOMPARE(controller.allStatistic().totals, (StatisticFigures { 4, 30 }));
        controller.setMonthIndex(5); // May 2025: the missed call only
        QCOMPARE(controller.allStatistic().totals, (StatisticFigures { 1, 0 }));
        controller.setMonthIndex(0);
        controller.setYearIndex(0);
        controller.setCallStateIndex(2); // outgoing
        // The two outgoing calls: 60 + 5 = 65 minutes.
        QCOMPARE(controller.allStatistic().totals, (StatisticFigures { 2, 65 }));
        QCOMPARE(controller.phoneStatistic().rows, rows({ { 2, 65 } }));
        // The single number is listed, so nothing is left over for the rest line.
        QCOMPARE(controller.restText(), QStringLiteral("  0 calls"));
        controller.setSortIndex(1);
        QCOMPARE(controller.pieColumn(), 1);
        // Sorted by duration, one degree stands for total minutes / 360, here 65 / 360.
        QCOMPARE(controller.oneDegree(), 65.0f / 360.0f);
        // By duration, the rest line shows hours and minutes.
        QCOMPARE(controller.restText(), QStringLiteral("  0 h 0 min"));

        // Reopening rebuilds the years (back to "all") and keeps the other choices.
        controller.setYearIndex(2);
        controller.openStatistics();
        QCOMPARE(controller.yearIndex(), 0);
        QCOMPARE(controller.callStateIndex(), 2);
        QCOMPARE(controller.sortIndex(), 1);
    }

    void restText_data()
    {
        QTest::addColumn<int>("sortIndex");
        QTest::addColumn<qint64>("totalCalls");
        QTest::addColumn<qint64>("totalMinutes");
        QTest::addColumn<qint64>("listedCalls");
        QTest::addColumn<qint64>("listedMinutes");
        QTest::addColumn<QString>("text");
        // By calls: 40 − 33 = 7 left over. By duration: 500 − 375 = 125 minutes, shown as 2 h 5
        // min.
        QTest::newRow("by calls") << 0 << qint64(40) << qint64(500) << qint64(33) << qint64(375) << QStringLiteral("  7 calls");
        QTest::newRow("by duration, 125 minutes")
            << 1 << qint64(40) << qint64(500) << qint64(33) << qint64(375) << QStringLiteral("  2 h 5 min");
        // Exactly one call left over uses the singular "call".
        QTest::newRow("one call left") << 0 << qint64(12) << qint64(30) << qint64(11) << qint64(28)
                                       << QStringLiteral("  1 call");
        QTest::newRow("ten numbers hold all") << 0 << qint64(12) << qint64(30) << qint64(12) << qint64(30)
                                              << QStringLiteral("  0 calls");
        QTest::newRow("no calls, by duration") << 1 << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                               << QStringLiteral("  0 h 0 min");
    }
    void restText()
    {
        QFETCH(int, sortIndex);
        QFETCH(qint64, totalCalls);
        QFETCH(qint64, totalMinutes);
        QFETCH(qint64, listedCalls);
        QFETCH(qint64, listedMinutes);
        QFETCH(QString, text);
        QCOMPARE(StatisticsSheetController::restValueText(
                     { totalCalls, totalMinutes }, { listedCalls, listedMinutes }, sortIndex),
            text);
    }

    // A slice spans value / oneDegree degrees, counting calls or minutes by sortIndex. For
    // example, 9 calls at 36/360 per degree give 90°, 3 give 30°, and the rest fills the circle up
    // to 360°.
    void pieSlices_data()
    {
        QTest::addColumn<QList<StatisticFigures>>("data");
        QTest::addColumn<float>("oneDegree");
        QTest::addColumn<int>("sortIndex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rows and a rest") << rows({ { 9, 0 }, { 3, 0 } }) << 36.0f / 360.0f << 0 << QStringLiteral("0-90 90-120 r120-360");
        QTest::newRow("by minutes") << rows({ { 9, 18 }, { 3, 6 } }) << 36.0f / 360.0f << 1 << QStringLiteral("0-180 180-240 r240-360");
        QTest::newRow("no rows: a full circle") << rows({}) << 0.0f << 0 << QStringLiteral("r0-360");
        QTest::newRow("rows hold everything") << rows({ { 2, 0 }, { 2, 0 } }) << 4.0f / 360.0f << 0 << QStringLiteral("0-180 180-360");
        // By minutes the middle row has 0, so it gets no slice: 10 / (40/360) = 90° twice, then
        // the rest.
        QTest::newRow("zero rows skipped")
            << rows({ { 4, 10 }, { 3, 0 }, { 1, 10 } }) << 40.0f / 360.0f << 1 << QStringLiteral("0-90 90-180 r180-360");
        QTest::newRow("unanswered calls only, by duration")
            << rows({ { 3, 0 }, { 1, 0 } }) << 0.0f << 1 << QStringLiteral("r0-360");
        // 718 / 2 = 359° and 1 / 2 = 0.5°, so the last row ends at 359.5°, which qRound shows as
        // 360. The 0.5° rest is not drawn.
        QTest::newRow("a rest of under a degree is left out")
            << rows({ { 718, 0 }, { 1, 0 } }) << 720.0f / 360.0f << 0 << QStringLiteral("0-359 359-360");
    }
    void pieSlices()
    {
        QFETCH(QList<StatisticFigures>, data);
        QFETCH(float, oneDegree);
        QFETCH(int, sortIndex);
        QFETCH(QString, expected);
        QCOMPARE(layout(PieChart::slices(data, oneDegree, sortIndex)), expected);
    }

    void sliceColours()
    {
        // Slices take the legend colours of their rows; a skipped row keeps its colour unused.
        const QList<PieSlice> slices = PieChart::slices(rows({ { 4, 0 }, { 0, 0 }, { 2, 0 } }), 8.0f / 360.0f, 0);
        QCOMPARE(colourText(slices.at(0).colour), QStringLiteral("1.000,0.724,0.070"));
        QCOMPARE(colourText(slices.at(1).colour), QStringLiteral("0.927,0.293,0.081"));
        QCOMPARE(colourText(slices.at(2).colour), QStringLiteral("0.895,0.038,0.083")); // rest after 3 rows
        // The rest slice, and the rest line's swatch, after 4 and after 10 numbers.
        QCOMPARE(colourText(PieChart::restColour(4)), QStringLiteral("0.742,0.000,0.408"));
        QCOMPARE(colourText(PieChart::restColour(10)), QStringLiteral("0.469,0.683,0.135"));
        // With no listed rows, the rest takes the first slice colour.
        QCOMPARE(colourText(PieChart::restColour(0)), QStringLiteral("1.000,0.724,0.070"));
        // Eleven and more rows (own numbers): computed colours stay within 0..1; the rest is grey.
        QList<StatisticFigures> many;
        for (int i = 0; i < 30; ++i)
            many.append({ 1, 0 });
        // Thirty rows of one call at 31/360 per degree: 30 slices plus a rest worth one call, 31
        // in all.
        const QList<PieSlice> manySlices = PieChart::slices(many, 31.0f / 360.0f, 0);
        QCOMPARE(manySlices.size(), 31);
        for (const PieSlice &s : manySlices) {
            for (double part : { s.colour.red, s.colour.green, s.colour.blue })
                QVERIFY(part >= 0.0 && part <= 1.0);
        }
        QCOMPARE(colourText(manySlices.at(11).colour), QStringLiteral("0.500,0.962,0.400"));
        QCOMPARE(colourText(manySlices.constLast().colour), QStringLiteral("0.032,0.032,0.032"));
    }

    void graphViewDraws()
    {
        QVGraphView view;
        // Grabbed before any data, to show that drawing the pie changes the image.
        const QImage before = view.grab().toImage();
        // At 12/360 per degree, 6 calls span 180° and 3 span 90°, leaving a 90° rest after two
        // rows.
        view.updatePieChartWithData(rows({ { 6, 0 }, { 3, 0 } }), 12.0f / 360.0f, 0);
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(image != before.convertToFormat(QImage::Format_RGB32));
        // Counter-clockwise from the x axis: the first half (above the centre) in colour 0, the
        // next quarter (lower left) in colour 1, the last quarter (lower right) the rest in colour 2.
        const auto near = [&image](int x, int y, const StatisticColour &c) {
            // Points are given on a 142 × 142 grid and scaled to the grabbed image, so the check
            // does not depend on the image's pixel size.
            const QColor got = image.pixelColor(x * image.width() / 142, y * image.height() / 142);
            return qAbs(got.redF() - c.red) < 0.02 && qAbs(got.greenF() - c.green) < 0.02
                && qAbs(got.blueF() - c.blue) < 0.02;
        };
        QVERIFY(near(71, 30, PieChart::sliceColour(0)));
        QVERIFY(near(40, 100, PieChart::sliceColour(1)));
        QVERIFY(near(100, 100, PieChart::restColour(2)));
        QCOMPARE(quorvel::test::saveScreenshot(&view, m_output, QStringLiteral("pie"), 3), QString());
    }

    void sheetShowsReportsAndPies()
    {
        OpenSheet open;
        StatisticsSheetController &controller = open.controller;
        StatisticsSheet &sheet = open.sheet;
        QCOMPARE(sheet.yearChoice()->itemText(0), QStringLiteral("All years"));
        // One more item than years, for "All years" at index 0.
        QCOMPARE(sheet.yearChoice()->count(), controller.yearItems().size() + 1);
        QVERIFY(sheet.phoneGraph()->hasData());
        QCOMPARE(sheet.phoneGraph()->pieData(), controller.phoneStatistic().rows);
        QCOMPARE(controller.phoneStatistic().rows.size(), 10);
        const QString top = sheet.topText()->toPlainText();
        QVERIFY(top.contains(QStringLiteral("Other numbers")));
        // The rest line is the last line of the top report.
        QVERIFY(top.endsWith(QStringLiteral("  50 calls")));
        sheet.resize(sheet.sizeHint().expandedTo(QSize(900, 560)));
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("statistics-sheet"), 20), QString());

        sheet.sortChoice()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal the sheet reacts to is emitted by
        // hand.
        emit sheet.sortChoice()->activated(1);
        QCOMPARE(controller.sortIndex(), 1);
        QVERIFY(sheet.topText()->toPlainText().endsWith(QStringLiteral(" min")));
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("statistics-sheet-duration"), 20),
            QString());
    }

    // The desktop switches between light and dark while the sheet is open: the reports' colours,
    // taken from the palette, are written anew, and read on the new paper.
    void reportsFollowASwitchOfLooks()
    {
        const QPalette before = QApplication::palette();
        // The global palette is put back even when a check fails.
        auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(quorvel::test::lightPalette());
        OpenSheet open;
        StatisticsSheetController &controller = open.controller;
        StatisticsSheet &sheet = open.sheet;
        // The grey of the details and the red of the ranks, as the first line of each shows them.
        const auto inkOf = [](QTextEdit *view, const QString &runText) {
            for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
                for (auto run = block.begin(); !run.atEnd(); ++run) {
                    if (run.fragment().text().contains(runText))
                        return run.fragment().charFormat().foreground().color();
                }
            }
            return QColor();
        };
        const QString rest = controller.restText().trimmed();
        const QColor lightGrey = inkOf(sheet.topText(), rest);
        QVERIFY(lightGrey.isValid());

        QApplication::setPalette(quorvel::test::darkPalette());
        // QTRY waits, since the reports are rewritten only after the palette change reaches the
        // sheet.
        QTRY_VERIFY(inkOf(sheet.topText(), rest) != lightGrey);
        const QColor paper = sheet.topText()->palette().color(QPalette::Base);
        QVERIFY(paper.lightness() < 100);
        // The rest line must reach a contrast of at least 3 against the dark base.
        QVERIFY2(PaletteTones::contrast(inkOf(sheet.topText(), rest), paper) >= 3,
            qPrintable(inkOf(sheet.topText(), rest).name() + QStringLiteral(" on ") + paper.name()));
        // The texts stay as they were.
        QVERIFY(sheet.topText()->toPlainText().endsWith(QStringLiteral("  50 calls")));
        sheet.resize(sheet.sizeHint().expandedTo(QSize(900, 560)));
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("statistics-sheet-switched-dark"), 20),
            QString());

        QApplication::setPalette(quorvel::test::lightPalette());
        // Back in light, the grey must be exactly the first one again.
        QTRY_COMPARE(inkOf(sheet.topText(), rest), lightGrey);
    }

    void toolbarOpensTheSheets()
    {
        F f;
        fillCalls(f);
        QVCallinglistDataSource source(&f.store());
        // No live calls, and zero voicemail and fax counters, so only the stored calls reach the
        // window.
        source.setCurrentCallsSource([] { return QList<MonitorCall>(); });
        source.setVoicemailFaxCounters([] { return 0; }, [] { return 0; });
        QVCallerlistWindow window(source);
        window.resize(1000, 640);
        window.openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([&source] { return !source.isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(window.sheets());
        CallerlistToolbar *toolbar = window.toolbar();
        for (ToolbarItem item : { ToolbarItem::Phonebook, ToolbarItem::SaveList, ToolbarItem::ImportList,
                 ToolbarItem::Statistic })
            QVERIFY(toolbar->actionFor(item)->isEnabled());

        toolbar->actionFor(ToolbarItem::Statistic)->trigger();
        StatisticsSheet *statistics = window.sheets()->statisticsSheet();
        QVERIFY(statistics->isVisible());
        // "All years" plus the three years in fillCalls.
        QCOMPARE(statistics->yearChoice()->count(), 4);
        // Each sheet is closed before the next action opens another.
        statistics->accept();
        toolbar->actionFor(ToolbarItem::ImportList)->trigger();
        QVERIFY(window.sheets()->importSheet()->isVisible());
        window.sheets()->importSheet()->reject();
        toolbar->actionFor(ToolbarItem::SaveList)->trigger();
        QVERIFY(window.sheets()->exportSheet()->isVisible());
        window.sheets()->exportSheet()->closeExport();
        toolbar->actionFor(ToolbarItem::Phonebook)->trigger();
        QVERIFY(window.sheets()->phonebookSheet()->isVisible());
        window.sheets()->phonebookSheet()->accept();
    }
};

QTEST_MAIN(TestStatisticsSheet)
#include "tst_statisticssheet.moc"
