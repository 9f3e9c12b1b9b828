// The traffic sample built from the router's answers, and the chart's drawing plans: areas,
// labels and background in chart coordinates (y up), read as tables rather than as pixels.
// Pictures of the window go to build/test-output/tst_trafficchart for a person to look at.
#include "DesktopFont.h"
#include "../support/Screenshots.h"

#include <algorithm>
#include "FontScale.h"
#include "QVTrafficChart.h"
#include "TrafficChartPlan.h"
#include "TrafficColors.h"
#include "TrafficLegend.h"
#include "TrafficSample.h"
#include "TrafficWindow.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QScopeGuard>
#include <QLocale>
#include <QTest>

using namespace quorvel;

namespace {

// Arrow characters that the label texts expect: kUp marks the upload figure and kDown the download
// figure, before the number in the window and after it in the tray.
const QString kUp = QStringLiteral("\u2B06");
const QString kDown = QStringLiteral("\u2B07");

// Splits on commas only and leaves spaces in place, so the test strings are written without spaces
// after the commas.
QStringList list(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(','));
}

// The nine answers in the router's order; queue 2 first.
QStringList answers(const char *queue2, const char *queue3)
{
    // Slot order as sampleFromAnswers reads it back: queue 2, queue 3, us_important, us_default,
    // us_low, max_ds, max_us, ds_internet, ds_tv.
    return { QString::fromLatin1(queue2), QString::fromLatin1(queue3), QStringLiteral("4,5"), QStringLiteral("6"),
        QStringLiteral("7,8,9"), QStringLiteral("50000"), QStringLiteral("12000"), QStringLiteral("100,200"),
        QStringLiteral("0,0") };
}

// Twelve samples of every series, as a busy line gives them.
TrafficSample busySample()
{
    // The maxima are the router's raw figures, in the same units as the series, so the chart
    // scales each side against kbitPerSecond of these values.
    TrafficSample sample;
    sample.us_realtime = list("300,500,200,100,400,350,250,150,100,300,200,220");
    sample.us_important = list("400,300,600,500,200,300,100,200,400,300,250,260");
    sample.us_default = list("800,900,700,1000,1200,900,800,600,700,900,800,820");
    sample.us_low = list("1500,1200,1600,1400,1700,1300,1100,1500,1400,1200,1250,1300");
    sample.ds_internet = list("20000,25000,18000,30000,28000,22000,26000,24000,21000,27000,23000,22000");
    sample.ds_tv = list("5000,6000,4000,7000,8000,6000,5000,4000,6000,7000,5000,6000");
    sample.max_us = QStringLiteral("6000");
    sample.max_ds = QStringLiteral("60000");
    return sample;
}

// The area a series with these rates (kbit/s, oldest first) should give.
QPolygonF expectedArea(double x0, double baseline, double scale, double step, const QList<double> &rates, double max)
{
    // Worked example from the window upload row of geometry: x0 0, baseline 0, scale 100, step
    // 150, rates {8.8, 0, 4.4}, max 35.2 gives (0,0) (0,25) (300,12.5) (300,0) (0,0).
    QPolygonF polygon { QPointF(x0, baseline) };
    double x = x0;
    double lastX = x0;
    for (const double rate : rates) {
        if (rate > 0)
            polygon << QPointF(x, baseline + std::max(scale * rate / max, 1.5)); // a low rate stays visible
        // lastX moves for zero rates too, so a trailing zero still widens the closing edge along
        // the baseline.
        lastX = x;
        x += step;
    }
    // Closing back to (x0, baseline) repeats the first point, so even a series with no rate above
    // zero gives a polygon of three points.
    return polygon << QPointF(lastX, baseline) << QPointF(x0, baseline);
}

bool samePolygon(const QPolygonF &actual, const QPolygonF &expected)
{
    // The tolerance absorbs rounding from the float and double arithmetic in kbitPerSecond and the
    // scaling, so exact equality is not required.
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (qAbs(actual[i].x() - expected[i].x()) > 1e-6 || qAbs(actual[i].y() - expected[i].y()) > 1e-6)
            return false;
    }
    return true;
}

double areaOf(const QPolygonF &polygon)
{
    // Shoelace sum of cross products; it comes out zero when every point lies on one line, which
    // is what degenerateSeries checks.
    double twice = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        // The modulo joins the last point back to the first. On an empty polygon the loop body
        // never runs, so there is no modulo by zero and the result is 0.
        const QPointF b = polygon[(i + 1) % polygon.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return qAbs(twice) / 2;
}

TrafficChartPlan planFor(const TrafficSample &sample, const TrafficChartGeometry &geometry)
{
    TrafficChartPlanner planner(sample, geometry);
    // Keys with no default colour get an invalid QColor instead of a missing value, so every area
    // in the plan still carries a colour field.
    return planner.plan([](const QString &key) {
        return TrafficColors::defaultColorForKey(key).value_or(QColor());
    });
}

QString debug(const QPolygonF &polygon)
{
    // Only used to build QVERIFY2 failure messages, so a mismatched polygon can be read in the
    // test log.
    QStringList points;
    for (const QPointF &point : polygon)
        points << QStringLiteral("(%1,%2)").arg(point.x()).arg(point.y());
    return points.join(u' ');
}

} // namespace

// Needed so TrafficLabelPlace can be used as a QTest data column and fetched with QFETCH in
// labelColor.
Q_DECLARE_METATYPE(TrafficLabelPlace)

class TestTrafficChart : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QtTest runs init before every test function. colorDefaults relies on no colour key being
        // stored, and trayBackgroundFromTheSetting relies on the menu colour setting starting off.
        UserDefaults::standard().resetDomain();
    }

    void sampleFromAnswers_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QStringList>("realtime");

        // Realtime is queue 2 plus queue 3 at each index: 1+10, 2+20, 3+30.
        QTest::newRow("equal lengths") << answers("1,2,3", "10,20,30") << true << list("11,22,33");
        // From the first index queue 3 lacks, queue 2 stands alone; the length follows queue 2.
        QTest::newRow("queue3 shorter") << answers("1,2,3,4", "10") << true << list("11,2,3,4");
        QTest::newRow("queue3 longer") << answers("1,2", "10,20,30") << true << list("11,22");
        // Eleven answers: anything past the ninth is not read, and 5+5 gives realtime 10.
        QTest::newRow("two extra lines ignored") << (answers("5", "5") << QString() << QString()) << true
                                                 << list("10");
        // Only eight answers, so there is no ds_tv and fromValues gives no sample.
        QTest::newRow("eight values") << answers("1", "1").mid(0, 8) << false << QStringList();
        QTest::newRow("nothing") << QStringList() << false << QStringList();
        QStringList unknown = answers("1", "1");
        // The last answer is replaced by text that is not a number list, and that alone is enough
        // to reject the whole sample.
        unknown[8] = QStringLiteral("er");
        QTest::newRow("router does not know a counter") << unknown << false << QStringList();
    }

    void sampleFromAnswers()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, built);
        QFETCH(QStringList, realtime);
        const std::optional<TrafficSample> sample = TrafficSample::fromValues(values);
        QCOMPARE(sample.has_value(), built);
        if (!built)
            return;
        QCOMPARE(sample->us_realtime, realtime);
        QCOMPARE(sample->us_important, list("4,5"));
        QCOMPARE(sample->us_default, list("6"));
        QCOMPARE(sample->us_low, list("7,8,9"));
        QCOMPARE(sample->max_ds, QStringLiteral("50000"));
        QCOMPARE(sample->max_us, QStringLiteral("12000"));
        QCOMPARE(sample->ds_internet, list("100,200"));
        QCOMPARE(sample->ds_tv, list("0,0"));
    }

    void conversion()
    {
        // The factor is 8 * 11 / 10000, so 1000 becomes 8.8. It holds for both the float and
        // double overloads.
        QCOMPARE(kbitPerSecond(1000.0f), 8.8f);
        QCOMPARE(kbitPerSecond(1000.0), 8.8);
        QCOMPARE(kbitPerSecond(0.0f), 0.0f);
        TrafficSample sample;
        sample.ds_tv = list("1000,5");
        // Only the size is given, so the remaining geometry fields take their defaults.
        // currentBPSForKey reads only the series, not the geometry.
        TrafficChartPlanner planner(sample, { QSizeF(200, 100) });
        // Only the first (newest) entry counts: 1000 out of "1000,5" gives 8.8. A series that is
        // absent, like us_low here, reads as 0.
        QCOMPARE(planner.currentBPSForKey(QStringLiteral("ds_tv")), 8.8f);
        QCOMPARE(planner.currentBPSForKey(QStringLiteral("us_low")), 0.0f);
    }

    void labels_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("inStatusBar");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QRectF>("upRect");
        QTest::addColumn<QRectF>("downRect");
        QTest::addColumn<qreal>("fontScale");

        // Tray: upload is 4 × 1000 = 4000 → 35.2, and download is 600 + 400 = 1000 → 8.8. The two
        // boxes are 10 high and stack inside 22 pixels, so there is no room for a unit.
        QTest::newRow("tray") << QSizeF(144, 22) << true
                              << QStringList { QStringLiteral("35.2 ") + kUp, QStringLiteral("8.8 ") + kDown }
                              << QRectF(1, 2, 53, 10) << QRectF(1, 12, 53, 10) << kTrafficSmallLabelScale;
        // At height 30 the window is still "small": the arrow comes first as in the window, but
        // the unit is dropped as in the tray.
        QTest::newRow("window, small") << QSizeF(300, 30) << false
                                       << QStringList { kUp + QStringLiteral(" 35.2"), kDown + QStringLiteral(" 8.8") }
                                       << QRectF(10, 2, 53, 12) << QRectF(10, 20, 53, 12) << kTrafficWindowLabelScale;
        // Rects are in y-up chart coordinates, so the download box at y 184 sits above the upload
        // box at y 80, near the top of the upper half.
        QTest::newRow("window, normal") << QSizeF(300, 200) << false
                                        << QStringList { kUp + QStringLiteral(" 35.2 kbit/s"),
                                               kDown + QStringLiteral(" 8.8 kbit/s") }
                                        << QRectF(10, 80, 120, 16) << QRectF(10, 184, 120, 16) << kTrafficWindowLabelScale;
    }

    void labels()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, inStatusBar);
        QFETCH(QStringList, texts);
        QFETCH(QRectF, upRect);
        QFETCH(QRectF, downRect);
        QFETCH(qreal, fontScale);
        // Upload: the four queues' newest rates together; download: internet and television.
        TrafficSample sample;
        // Only index 0 of each series is summed. The trailing 1 and 9 are older samples and must
        // not show in the label.
        sample.us_low = list("1000,1");
        sample.us_default = list("1000");
        sample.us_important = list("1000");
        sample.us_realtime = list("1000");
        sample.ds_internet = list("600,9");
        sample.ds_tv = list("400");
        // The fields are size, inStatusBar, showLabels, showGraph and useMenuColor. The graph is
        // off here, which is why no areas are planned.
        TrafficChartGeometry geometry { size, inStatusBar, true, false, false };
        const TrafficChartPlan plan = planFor(sample, geometry);
        QCOMPARE(plan.areas.size(), 0);
        QCOMPARE(plan.labels.size(), 2);
        QCOMPARE(QStringList({ plan.labels[0].text, plan.labels[1].text }), texts);
        QCOMPARE(plan.labels[0].rect, upRect);
        QCOMPARE(plan.labels[1].rect, downRect);
        QCOMPARE(plan.labels[0].fontScale, fontScale);
        // The tray right-aligns its labels and the window left-aligns them, matching the text
        // order that puts the arrow after or before the number.
        QCOMPARE(plan.labels[0].alignment, Qt::Alignment(inStatusBar ? Qt::AlignRight : Qt::AlignLeft));
    }

    void uploadStacksWithLowestAtTheBase()
    {
        TrafficSample sample;
        // The negative -50 and the zero are kept on purpose, to show they enter the running sum
        // rather than being dropped or clamped.
        sample.us_low = list("100,50");
        sample.us_default = list("200,0");
        sample.us_important = list("300");
        sample.us_realtime = list("400,-50");
        sample.max_us = QStringLiteral("2000");
        const TrafficChartPlan plan = planFor(sample, { QSizeF(200, 100) });

        QStringList order;
        for (const TrafficArea &area : plan.areas)
            order << area.key;
        // The stack comes back top first: realtime, which holds all four queues, leads the list
        // and us_low comes last.
        QCOMPARE(order.mid(0, 4), QStringList({ QStringLiteral("us_realtime"), QStringLiteral("us_important"),
                                      QStringLiteral("us_default"), QStringLiteral("us_low") }));
        // Each area holds the ones below it: index 1 (oldest) left, index 0 (newest) right.
        const double max = kbitPerSecond(2000.0f);
        const auto top = [&](double oldest, double newest) {
            // In a 200 × 100 chart the upload half is 50 high, and two samples span the full
            // width, so the step is 200.
            return expectedArea(0, 0, 50, 200, { kbitPerSecond(oldest), kbitPerSecond(newest) }, max);
        };
        // The oldest value of 50 gives 0.44 kbit/s, only 1.25 of height, so the 1.5 floor raises
        // it. The newest, 100, gives 2.5.
        QVERIFY(samePolygon(plan.area(QStringLiteral("us_low"))->polygon, top(50, 100)));
        QVERIFY(samePolygon(plan.area(QStringLiteral("us_default"))->polygon, top(50, 300)));
        // A series shorter than the others adds nothing at the indices it lacks.
        QVERIFY(samePolygon(plan.area(QStringLiteral("us_important"))->polygon,
            expectedArea(0, 0, 50, 200, { kbitPerSecond(600.0) }, max)));
        // The oldest index sums to 50 + 0 + (-50) = 0, because important has no entry there, so no
        // point is drawn. The newest sums to 100 + 200 + 300 + 400 = 1000, a height of 25.
        QVERIFY2(samePolygon(plan.area(QStringLiteral("us_realtime"))->polygon, top(0, 1000)),
            qPrintable(debug(plan.area(QStringLiteral("us_realtime"))->polygon)));
        // Colours come from the planFor callback, so with no stored settings the area holds the
        // default colour.
        QCOMPARE(plan.area(QStringLiteral("us_low"))->color, *TrafficColors::defaultColorForKey(QStringLiteral("us_low")));
    }

    void geometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("showLabels");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("baseline");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("step");

        const QSizeF window(300, 200);
        const QSizeF tray(144, 22);
        // The window splits its 200 height into two halves of 100: upload sits on baseline 0 and
        // download on baseline 100. Three samples over 300 wide give a step of 150.
        QTest::newRow("window upload") << window << true << true << 0.0 << 0.0 << 100.0 << 150.0;
        QTest::newRow("window download") << window << true << false << 0.0 << 100.0 << 100.0 << 150.0;
        QTest::newRow("window without labels") << window << false << true << 0.0 << 0.0 << 100.0 << 150.0;
        // Tray with labels: both graphs are 45 wide (2 steps of 22.5) at baseline 2 and 19 high.
        // Upload ends at 99 + 45 = 144, the right edge, and download runs from 54 to 99, to its
        // left.
        QTest::newRow("tray upload, labels") << tray << true << true << 99.0 << 2.0 << 19.0 << 22.5;
        // Without labels the 92-wide tray holds download from 0 to 46 and upload from 46 to 92,
        // with a step of 23.
        QTest::newRow("tray upload, no labels") << QSizeF(92, 22) << false << true << 46.0 << 2.0 << 19.0 << 23.0;
        QTest::newRow("tray download, labels") << tray << true << false << 54.0 << 2.0 << 19.0 << 22.5;
        QTest::newRow("tray download, no labels") << QSizeF(92, 22) << false << false << 0.0 << 2.0 << 19.0 << 23.0;
        // At 30 high the window is planned like the tray, with a single baseline of 2 for both
        // sides. The graph starts at 154 and ends at 254.
        QTest::newRow("window at 30 is small") << QSizeF(254, 30) << true << true << 154.0 << 2.0 << 27.0 << 50.0;
    }

    void geometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, showLabels);
        QFETCH(bool, upload);
        QFETCH(double, x0);
        QFETCH(double, baseline);
        QFETCH(double, scale);
        QFETCH(double, step);
        // Three samples, newest first; the one at zero adds no point but still takes its step.
        TrafficSample sample;
        (upload ? sample.us_low : sample.ds_internet) = list("500,0,1000");
        sample.max_us = sample.max_ds = QStringLiteral("4000");
        // The status bar flag is derived here from the height (30 or less), so the row at height
        // 30 is planned as small.
        const TrafficChartPlan plan = planFor(sample, { size, size.height() <= 30, showLabels, true, false });
        const TrafficArea *area = plan.area(upload ? QStringLiteral("us_low") : QStringLiteral("ds_internet"));
        QVERIFY(area);
        // Rates are listed oldest first, so the newest 500 comes last, at x0 + 2 × step.
        const QPolygonF expected = expectedArea(
            x0, baseline, scale, step, { kbitPerSecond(1000.0), 0, kbitPerSecond(500.0) }, kbitPerSecond(4000.0f));
        QVERIFY2(samePolygon(area->polygon, expected), qPrintable(debug(area->polygon) + u" / " + debug(expected)));
    }

    void degenerateSeries_data()
    {
        QTest::addColumn<QStringList>("series");
        QTest::addColumn<QString>("max");
        QTest::addColumn<int>("points");

        // One sample in the window: its point stands on the start line, so only the baseline shows.
        QTest::newRow("one sample") << list("1000") << QStringLiteral("4000") << 4;
        // Three zero samples add no raised point: only the two baseline corners and the repeated
        // start point remain.
        QTest::newRow("nothing above zero") << list("0,0,0") << QStringLiteral("4000") << 3;
        // A maximum that is zero, negative, not a number or empty leaves the area with no points
        // at all, rather than dividing by it.
        QTest::newRow("zero maximum") << list("1000,2000") << QStringLiteral("0") << 0;
        QTest::newRow("negative maximum") << list("1000,2000") << QStringLiteral("-4") << 0;
        QTest::newRow("maximum not a number") << list("1000,2000") << QStringLiteral("n/a") << 0;
        QTest::newRow("no maximum") << list("1000,2000") << QString() << 0;
    }

    void degenerateSeries()
    {
        QFETCH(QStringList, series);
        QFETCH(QString, max);
        QFETCH(int, points);
        TrafficSample sample;
        sample.ds_internet = series;
        sample.max_ds = max;
        // The window's download baseline is 100, so any point off that line must be a raised
        // point.
        const TrafficChartPlan plan = planFor(sample, { QSizeF(300, 200) });
        const TrafficArea *area = plan.area(QStringLiteral("ds_internet"));
        QVERIFY(area);
        QCOMPARE(area->polygon.size(), points);
        QCOMPARE(areaOf(area->polygon), 0.0);
        for (const QPointF &point : area->polygon) {
            // Baseline points may sit anywhere along the line. A raised point is only allowed at x
            // 0, which is where the single sample of the first row stands.
            if (point.y() == 100.0)
                continue;
            QCOMPARE(point.x(), 0.0);
        }
        // Without a series there is no area at all; the labels are drawn either way.
        QVERIFY(plan.area(QStringLiteral("ds_tv"))->polygon.isEmpty());
        // Labels do not depend on the maxima, so both are still planned when the area is empty.
        QCOMPARE(plan.labels.size(), 2);
    }

    void trayBackground_data()
    {
        QTest::addColumn<bool>("inStatusBar");
        QTest::addColumn<bool>("showGraph");
        QTest::addColumn<bool>("useMenuColor");
        QTest::addColumn<bool>("filled");

        // The background is filled only when all three hold: tray, graph shown and setting on.
        QTest::newRow("tray, graph, setting on") << true << true << true << true;
        QTest::newRow("setting off") << true << true << false << false;
        QTest::newRow("labels only") << true << false << true << false;
        QTest::newRow("window") << false << true << true << false;
    }

    void trayBackground()
    {
        QFETCH(bool, inStatusBar);
        QFETCH(bool, showGraph);
        QFETCH(bool, useMenuColor);
        QFETCH(bool, filled);
        TrafficSample sample;
        const TrafficChartPlan plan = planFor(sample, { QSizeF(92, 22), inStatusBar, false, showGraph, useMenuColor });
        QCOMPARE(plan.hasBackground, filled);
        if (filled) {
            // The background is 19 high from the baseline of 2, like the tray graphs, and its
            // right edge 54 + 38 reaches the 92 width.
            QCOMPARE(plan.background, QRectF(54, 2, 38, 19));
            QCOMPARE(plan.backgroundColor, QColor::fromRgbF(0, 0, 0, 0.4f));
        }
    }

    void trayBackgroundFromTheSetting()
    {
        QVTrafficChart chart;
        chart.setInStatusBar(true);
        chart.updateTrafficChartWithData(TrafficSample());
        // Setting the value only after the sample still changes the result, so the setting is read
        // when planForSize runs, not when the data arrives.
        QVERIFY(!chart.planForSize(QSizeF(144, 22))->hasBackground);
        UserDefaults::standard().setValue(QStringLiteral("trafficMonitorUseMenuColor"), true);
        QVERIFY(chart.planForSize(QSizeF(144, 22))->hasBackground);
    }

    void nothingWithoutASample()
    {
        QVTrafficChart chart;
        // With no sample there is no plan at all, and rendering still returns an image of the
        // requested size that is fully transparent.
        QVERIFY(!chart.planForSize(QSizeF(300, 200)));
        const QImage image = chart.renderImage(QSize(144, 22), false);
        QCOMPARE(image.size(), QSize(144, 22));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }

    void colorDefaults()
    {
        UserDefaults &defaults = UserDefaults::standard();
        // An absent colour is the default one, and is stored as a text at its first use.
        for (const QString &key : TrafficColors::keys()) {
            const QString defaultsKey = QStringLiteral("trafficMonitorColor") + key;
            // This holds because init reset the stored settings. colorForKey then writes the key
            // itself.
            QVERIFY(!defaults.contains(defaultsKey));
            const QColor color = TrafficColors::colorForKey(defaults, key);
            QCOMPARE(color, *TrafficColors::defaultColorForKey(key));
            // The colour is stored in HexArgb form, with alpha before red, green and blue, so a
            // translucent default survives the round trip.
            QCOMPARE(defaults.value(defaultsKey).toString(), color.name(QColor::HexArgb));
        }
        QCOMPARE(TrafficColors::colorForKey(defaults, QStringLiteral("ds_internet")).alpha(), 204);
        // A picked colour stays; an unreadable one gives way to the default.
        defaults.setValue(QStringLiteral("trafficMonitorColorus_low"), QStringLiteral("#80ff0000"));
        // "#80ff0000" is read as HexArgb: alpha 0x80 = 128 and pure red.
        QCOMPARE(TrafficColors::colorForKey(defaults, QStringLiteral("us_low")), QColor(255, 0, 0, 128));
        // An unreadable stored value falls back to the default colour and does not make the colour
        // invalid.
        defaults.setValue(QStringLiteral("trafficMonitorColorus_low"), QStringLiteral("not a colour"));
        QCOMPARE(TrafficColors::colorForKey(defaults, QStringLiteral("us_low")),
            *TrafficColors::defaultColorForKey(QStringLiteral("us_low")));
        // Other keys have no colour and store nothing.
        QVERIFY(!TrafficColors::colorForKey(defaults, QStringLiteral("max_us")).isValid());
        // No key outside TrafficColors::keys() gets an entry stored, even after colorForKey has
        // been asked for it.
        QVERIFY(!defaults.contains(QStringLiteral("trafficMonitorColormax_us")));
    }

    void labelColor_data()
    {
        QTest::addColumn<TrafficLabelPlace>("place");
        QTest::addColumn<bool>("darkPanel");
        QTest::addColumn<bool>("activeWindow");
        QTest::addColumn<QColor>("color");

        // In the tray only the panel brightness matters, and the active flag is ignored.
        QTest::newRow("tray, light panel") << TrafficLabelPlace::MenuBar << false << true << QColor(Qt::black);
        QTest::newRow("tray, dark panel") << TrafficLabelPlace::MenuBar << true << false << QColor(Qt::white);
        QTest::newRow("window, in front") << TrafficLabelPlace::WindowNormal << false << true << QColor(Qt::white);
        // In the window only the active flag matters: the label is white in front and gray behind,
        // whatever the panel.
        QTest::newRow("window, behind") << TrafficLabelPlace::WindowNormal << true << false << QColor(Qt::gray);
        QTest::newRow("small window, behind") << TrafficLabelPlace::WindowSmall << false << false << QColor(Qt::gray);
    }

    // The current rates and the scale beside them share the user's number format.
    void germanRatesAndScale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // QCOMPARE returns early on failure, and the guard still puts the C locale back, so later
        // tests do not run in German.
        auto locale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        TrafficSample sample;
        sample.us_low = list("1000,1");
        sample.us_default = list("1000");
        sample.us_important = list("1000");
        sample.us_realtime = list("1000");
        sample.ds_internet = list("1560000");
        sample.ds_tv = list("0");
        sample.max_ds = QStringLiteral("2500000");
        sample.max_us = QStringLiteral("40000");
        const TrafficChartPlan plan = planFor(sample, { QSizeF(300, 200), false, true, false, false });
        QCOMPARE(plan.labels.size(), 2);
        // 1560000 × 8 × 11 / 10000 = 13728, written with a dot as the thousands separator and a
        // comma before the one decimal.
        QCOMPARE(plan.labels[1].text, kDown + QStringLiteral(" 13.728,0 kbit/s"));
        // The scale figure has no decimal part, unlike the current rate, but it uses the same
        // group separator.
        QCOMPARE(trafficScale(sample, QSizeF(400, 200)).labels.first().text, QStringLiteral("22.000 kbit/s"));
    }

    void labelColor()
    {
        QFETCH(TrafficLabelPlace, place);
        QFETCH(bool, darkPanel);
        QFETCH(bool, activeWindow);
        QFETCH(QColor, color);
        QCOMPARE(trafficLabelColor(place, darkPanel, activeWindow), color);
    }

    void scale_data()
    {
        QTest::addColumn<QString>("maxDownload");
        QTest::addColumn<QString>("maxUpload");
        QTest::addColumn<bool>("withSample");
        QTest::addColumn<QStringList>("texts");
        // An en dash stands in for the maximum whenever it cannot be used, including when no
        // sample exists yet.
        const QString none = QStringLiteral("\u2013 kbit/s");
        QTest::newRow("before the first sample") << QString() << QString() << false
                                                 << QStringList { none, QStringLiteral("0"), none, QStringLiteral("0") };
        // 2500000 * 8 * 11 / 10000 and 40000 * 8 * 11 / 10000.
        QTest::newRow("the router's maxima") << QStringLiteral("2500000") << QStringLiteral("40000") << true
                                             << QStringList { QStringLiteral("22,000 kbit/s"), QStringLiteral("0"),
                                                    QStringLiteral("352 kbit/s"), QStringLiteral("0") };
        // A maximum of "0" gets the dash just like "-", so only a positive number is printed.
        QTest::newRow("a maximum that is no number") << QStringLiteral("-") << QStringLiteral("0") << true
                                                     << QStringList { none, QStringLiteral("0"), none, QStringLiteral("0") };
    }

    // The window chart's axes and scale stand from the start; the maxima come with the sample.
    void scale()
    {
        QFETCH(QString, maxDownload);
        QFETCH(QString, maxUpload);
        QFETCH(bool, withSample);
        QFETCH(QStringList, texts);
        // A fixed US English locale keeps the comma grouping in "22,000" independent of the
        // machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto locale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        std::optional<TrafficSample> sample;
        if (withSample) {
            sample = TrafficSample();
            sample->max_ds = maxDownload;
            sample->max_us = maxUpload;
        }
        const TrafficScale scale = trafficScale(sample, QSizeF(400, 200));
        QStringList shown;
        for (const TrafficLabel &label : scale.labels) {
            shown << label.text;
            QCOMPARE(label.alignment, Qt::AlignRight);
            // Every scale figure is right-aligned to 396, 4 inside the 400-wide chart, and kept
            // within the 200 height.
            QCOMPARE(label.rect.right(), 396.0);
            QVERIFY(label.rect.top() >= 0 && label.rect.bottom() <= 200);
        }
        QCOMPARE(shown, texts);
        // The two zero lines (upload at the bottom, download in the middle) are the axes.
        QList<double> axes;
        for (const TrafficScaleLine &line : scale.lines) {
            if (line.axis)
                axes << line.y;
        }
        // The axes are the zero lines: upload at 0.5, half a pixel up so a line one pixel wide
        // stays on the chart, and download at 100, the middle.
        QCOMPARE(axes, (QList<double> { 0.5, 100.0 }));
    }

    // A large desktop font: the label boxes take the text's height and stay inside the chart and
    // clear of each other, at the least height the chart asks for and at a roomy one.
    void labelsFitTheFont_data()
    {
        QTest::addColumn<double>("textHeight");
        QTest::addColumn<bool>("tall");
        // Each text height gets two rows, one at the least height the chart asks for and one at
        // 240 or more. A height of 0 checks the fallback.
        for (const double height : { 0.0, 13.0, 18.0, 25.0, 40.0 }) {
            QTest::addRow("text %g, least height", height) << height << false;
            QTest::addRow("text %g, 240 high", height) << height << true;
        }
    }

    void labelsFitTheFont()
    {
        QFETCH(double, textHeight);
        QFETCH(bool, tall);
        // Whatever the font, the least height never drops below the tray's 22.
        const double least = trafficChartMinimumHeight(textHeight);
        QVERIFY(least >= 22);
        const QSizeF size(360, tall ? std::max(240.0, least) : least);
        TrafficSample sample;
        sample.us_low = list("1000,1");
        sample.ds_internet = list("600,9");
        sample.max_us = QStringLiteral("40000");
        sample.max_ds = QStringLiteral("2500000");
        // The graph and labels are on and the chart is not in the status bar. textHeight is set
        // after construction because the brace list does not reach it.
        TrafficChartGeometry geometry { size, false, true, true, false };
        geometry.textHeight = textHeight;
        const TrafficChartPlan plan = planFor(sample, geometry);
        const QRectF chart(QPointF(0, 0), size);
        const auto fits = [&](const QList<TrafficLabel> &labels) {
            for (qsizetype i = 0; i < labels.size(); ++i) {
                const QRectF box = labels[i].rect;
                QVERIFY(box.height() >= textHeight);
                // The small chart's download label may stand 2 over the top edge, as in the tray.
                QVERIFY2(chart.adjusted(0, 0, 0, 2).contains(box), qPrintable(QVariant(box).toString()));
                for (qsizetype j = i + 1; j < labels.size(); ++j)
                    QVERIFY(!box.intersects(labels[j].rect));
            }
        };
        // Two labels (upload and download) are expected at every text height, even at the least
        // height.
        QCOMPARE(plan.labels.size(), 2);
        fits(plan.labels);
        // The scale's four figures share the right edge; they need a chart four figures high.
        if (size.height() >= trafficScaleHeight(textHeight))
            fits(trafficScale(sample, size, textHeight).labels);
    }

    // The window at a large desktop font: the chart asks for room for its labels, the legend for
    // its two lines, and the labels are drawn larger than at the usual font.
    void windowFollowsTheDesktopFont()
    {
        // DesktopFont changes the application's desktop font for this test. Changing it is read
        // back asynchronously, which is why QTRY_VERIFY polls.
        test::DesktopFont desktopFont;
        TrafficWindow window;
        const double usualText = window.trafficChart()->textHeight();
        desktopFont.set(16);
        QTRY_VERIFY(window.trafficChart()->textHeight() > usualText);
        const double text = window.trafficChart()->textHeight();
        // The chart's minimum height follows the new text height, so resizing the window down can
        // never squeeze its labels.
        QVERIFY(window.trafficChart()->minimumSizeHint().height() >= trafficChartMinimumHeight(text));
        // The legend draws at 10/13 of its font, so its size hint must leave room for at least two
        // such lines.
        QVERIFY(window.legend()->sizeHint().height()
            >= 2 * QFontMetrics(scaledFont(window.legend()->font(), 10.0 / 13.0)).height());

        window.trafficChart()->updateTrafficChartWithData(busySample());
        window.resize(420, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        const QString output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_trafficchart");
        QVERIFY(QDir().mkpath(output));
        // The whole legend: its rows wrap in the narrow window, every name whole and shown.
        TrafficLegend *legend = window.legend();
        const QFontMetrics legendText(scaledFont(legend->font(), 10.0 / 13.0));
        // layoutForWidth gives one placed entry for each of the six legend names. A row of 2 or
        // more means the names wrap onto at least three rows at this width.
        const QList<TrafficLegend::Placed> placed = legend->layoutForWidth(legend->width());
        QCOMPARE(placed.size(), 6);
        QVERIFY(placed.constLast().row >= 2);
        // The legend's height settles after layout, so the test waits until it covers
        // heightForWidth before checking the rows.
        QTRY_VERIFY(legend->height() >= legend->heightForWidth(legend->width()));
        for (const TrafficLegend::Placed &item : placed) {
            // Each name must end before the legend's right edge, so no title is cut off.
            QVERIFY2(item.x + legendText.horizontalAdvance(TrafficLegend::titleForKey(item.key)) < legend->width(),
                qPrintable(item.key));
            QVERIFY((item.row + 1) * legendText.height() <= legend->height());
        }
        // saveScreenshot returns an empty string on success and an error message otherwise.
        QString error = test::saveScreenshot(&window, output, QStringLiteral("window-16pt"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // As low as it goes: the labels still fit.
        window.resize(420, 10);
        // The window cannot go below its minimum, so the chart settles at exactly its minimum
        // height, the tightest case for the labels.
        QTRY_COMPARE(window.trafficChart()->height(), window.trafficChart()->minimumSizeHint().height());
        error = test::saveScreenshot(&window, output, QStringLiteral("window-16pt-low"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void windowScreenshots()
    {
        const QString output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_trafficchart");
        QVERIFY(QDir().mkpath(output));
        TrafficWindow window;
        window.trafficChart()->updateTrafficChartWithData(busySample());
        window.resize(360, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        // At 220 high the chart is taller than 30, which selects the normal window labels.
        QVERIFY(window.trafficChart()->height() > 30);
        QCOMPARE(window.trafficChart()->planForSize(window.trafficChart()->size())->labels.first().place,
            TrafficLabelPlace::WindowNormal);
        QString error = test::saveScreenshot(&window, output, QStringLiteral("window-normal"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Made low, the window shows the small chart.
        window.resize(360, window.colorsButton()->sizeHint().height() + 36);
        // The button height plus 36 leaves the chart 30 high or less, the limit at which it
        // switches to the small layout.
        QTRY_VERIFY(window.trafficChart()->height() <= 30);
        QCOMPARE(window.trafficChart()->planForSize(window.trafficChart()->size())->labels.first().place,
            TrafficLabelPlace::WindowSmall);
        error = test::saveScreenshot(&window, output, QStringLiteral("window-small"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

QTEST_MAIN(TestTrafficChart)
#include "tst_trafficchart.moc"
