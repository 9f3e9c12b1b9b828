#include "TrafficChartPlan.h"

#include <QLocale>

#include <algorithm>

namespace quorvel {

namespace {

const QString kUpload = QStringLiteral("\u2B06");
const QString kDownload = QStringLiteral("\u2B07");

// Pixels above the baseline for the smallest rate: a low rate against a fast line's maximum
// would otherwise be a sliver no screen shows.
constexpr double kLowestVisibleRise = 1.5;

// Upload areas are built from the base up and filled from the top down, so that each area,
// which holds the ones below it, leaves them visible.
const QStringList kUploadBuildOrder { QStringLiteral("us_low"), QStringLiteral("us_default"),
    QStringLiteral("us_important"), QStringLiteral("us_realtime") };
const QStringList kDownloadBuildOrder { QStringLiteral("ds_tv"), QStringLiteral("ds_internet") };

} // namespace

const TrafficArea *TrafficChartPlan::area(const QString &key) const
{
    for (const TrafficArea &candidate : areas) {
        if (candidate.key == key)
            return &candidate;
    }
    return nullptr;
}

TrafficChartPlanner::TrafficChartPlanner(const TrafficSample &sample, const TrafficChartGeometry &geometry)
    : m_sample(sample), m_geometry(geometry)
{
}

TrafficChartPlan TrafficChartPlanner::plan(const std::function<QColor(const QString &)> &colorForKey)
{
    TrafficChartPlan plan;
    const bool smallSized = isSmallSized();
    const double width = m_geometry.size.width();
    const double height = m_geometry.size.height();

    if (m_geometry.inStatusBar && m_geometry.showGraph && m_geometry.useMenuColor) {
        plan.hasBackground = true;
        plan.background = QRectF(kTrafficLabelColumn, 2, width - kTrafficLabelColumn, height - 3);
        plan.backgroundColor = colorForKey(QStringLiteral("Menu"));
    }

    const auto addAreas = [&](const QStringList &buildOrder, bool upload) {
        QList<TrafficArea> built;
        for (const QString &key : buildOrder) {
            const QPolygonF polygon
                = upload ? bezierUploadPathForKey(key, smallSized) : bezierDownloadPathForKey(key, smallSized);
            built.prepend({ key, polygon, colorForKey(key) });
        }
        plan.areas += built;
    };

    if (m_geometry.showGraph) {
        m_uploadSum.clear();
        addAreas(kUploadBuildOrder, true);
    }
    if (m_geometry.showLabels) {
        float rate = 0;
        for (const QString &key : kUploadBuildOrder)
            rate += currentBPSForKey(key);
        // Just under the middle line.
        plan.labels << drawCurrentBPS(rate, kUpload, height * 0.5 - 4 - normalLabelHeight(), 2, smallSized);
    }
    if (m_geometry.showGraph) {
        m_downloadSum.clear();
        addAreas(kDownloadBuildOrder, false);
    }
    if (m_geometry.showLabels) {
        const float rate = currentBPSForKey(QStringLiteral("ds_internet")) + currentBPSForKey(QStringLiteral("ds_tv"));
        // At the top edge.
        plan.labels << drawCurrentBPS(rate, kDownload, height - normalLabelHeight(), height + 2 - smallLabelHeight(),
                                      smallSized);
    }
    return plan;
}

float TrafficChartPlanner::currentBPSForKey(const QString &key) const
{
    const QStringList series = m_sample.series(key);
    if (series.isEmpty())
        return 0;
    return kbitPerSecond(series.first().toFloat());
}

double TrafficChartPlanner::sumUploadForIndex(int index, double add)
{
    double &sum = m_uploadSum[QString::number(index)];
    sum += add;
    return sum;
}

double TrafficChartPlanner::sumDownloadForIndex(int index, double add)
{
    double &sum = m_downloadSum[QString::number(index)];
    sum += add;
    return sum;
}

QPolygonF TrafficChartPlanner::bezierUploadPathForKey(const QString &key, bool smallSized)
{
    return areaForKey(key, true, smallSized);
}

QPolygonF TrafficChartPlanner::bezierDownloadPathForKey(const QString &key, bool smallSized)
{
    return areaForKey(key, false, smallSized);
}

QPolygonF TrafficChartPlanner::areaForKey(const QString &key, bool upload, bool smallSized)
{
    const QStringList series = m_sample.series(key);
    if (series.isEmpty())
        return {};
    bool valid = false;
    const float maximum = kbitPerSecond((upload ? m_sample.max_us : m_sample.max_ds).toFloat(&valid));
    // Without a usable maximum there is nothing to scale against.
    if (!valid || !(maximum > 0))
        return {};

    const double width = m_geometry.size.width();
    const double height = m_geometry.size.height();
    double x0 = 0;
    double baseline = 0;
    double scale = height * 0.5;
    double span = width;
    if (!smallSized) {
        baseline = upload ? 0 : height * 0.5;
    } else {
        baseline = 2;
        scale = height - 3;
        const bool labels = m_geometry.showLabels;
        span = labels ? (width - kTrafficLabelColumn) * 0.5 : width * 0.5;
        if (upload)
            x0 = labels ? kTrafficLabelColumn + (width - kTrafficLabelColumn) * 0.5 : width * 0.5;
        else
            x0 = labels ? kTrafficLabelColumn : 0;
    }
    const qsizetype count = series.size();
    const double step = count < 2 ? span : span / double(count - 1);

    QPolygonF polygon;
    polygon << QPointF(x0, baseline);
    double x = x0;
    double lastX = x0;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const int index = int(i);
        const double value = series.at(i).toDouble();
        const double sum = upload ? sumUploadForIndex(index, value) : sumDownloadForIndex(index, value);
        const double rate = kbitPerSecond(sum);
        // A rate far below the maximum still shows: at least a thin line above the baseline.
        if (rate > 0)
            polygon << QPointF(x, baseline + std::max(scale * rate / maximum, kLowestVisibleRise));
        lastX = x;
        x += step;
    }
    polygon << QPointF(lastX, baseline) << QPointF(x0, baseline);
    return polygon;
}

TrafficLabel TrafficChartPlanner::drawCurrentBPS(
    float rate, const QString &label, double normalY, double smallY, bool smallSized) const
{
    // In the user's number format, as the scale beside it.
    const QString value = QLocale().toString(double(rate), 'f', 1);
    TrafficLabel result;
    if (m_geometry.inStatusBar) {
        result.place = TrafficLabelPlace::MenuBar;
        result.text = value + QLatin1Char(' ') + label;
        result.rect = QRectF(1, smallY, 53, 10);
        result.fontScale = kTrafficSmallLabelScale;
        result.alignment = Qt::AlignRight;
    } else if (smallSized) {
        result.place = TrafficLabelPlace::WindowSmall;
        result.text = label + QLatin1Char(' ') + value;
        result.rect = QRectF(10, smallY, 53, smallLabelHeight());
    } else {
        result.place = TrafficLabelPlace::WindowNormal;
        result.text = label + QLatin1Char(' ') + value + QStringLiteral(" kbit/s");
        result.rect = QRectF(10, normalY, 120, normalLabelHeight());
    }
    return result;
}

QColor trafficLabelColor(TrafficLabelPlace place, bool darkPanel, bool activeWindow)
{
    if (place == TrafficLabelPlace::MenuBar)
        return darkPanel ? QColor(Qt::white) : QColor(Qt::black);
    return activeWindow ? QColor(Qt::white) : QColor(Qt::gray);
}

} // namespace quorvel

namespace quorvel {

namespace {

// A maximum as the scale shows it: whole kbit/s, or a dash while none is known.
QString maximumText(const std::optional<TrafficSample> &sample, bool upload)
{
    bool ok = false;
    const double value = sample ? (upload ? sample->max_us : sample->max_ds).toDouble(&ok) : 0;
    if (!ok || value <= 0)
        return QStringLiteral("\u2013 kbit/s");
    return QLocale().toString(kbitPerSecond(value), 'f', 0) + QStringLiteral(" kbit/s");
}

TrafficLabel scaleLabel(const QString &text, double y, double height)
{
    TrafficLabel label;
    label.text = text;
    label.rect = QRectF(0, y, 0, height);
    label.fontScale = kTrafficSmallLabelScale;
    label.alignment = Qt::AlignRight;
    return label;
}

} // namespace

TrafficScale trafficScale(const std::optional<TrafficSample> &sample, const QSizeF &size, double textHeight)
{
    const double box = std::max(12.0, textHeight);
    const double w = size.width();
    const double h = size.height();
    const double middle = h * 0.5;
    TrafficScale scale;
    // Zero of the upload at the bottom edge, of the download in the middle; each half's top
    // stands for its maximum.
    scale.lines = { { 0.5, true }, { middle, true }, { middle * 0.5, false }, { middle * 1.5, false },
        { h - 0.5, false } };
    // Each figure beside its line: the maxima under the top edge and under the middle, the zeros
    // over the middle and over the bottom edge.
    scale.labels = { scaleLabel(maximumText(sample, false), h - 1 - box, box),
        scaleLabel(QStringLiteral("0"), middle + 1, box), scaleLabel(maximumText(sample, true), middle - 1 - box, box),
        scaleLabel(QStringLiteral("0"), 1, box) };
    for (TrafficLabel &label : scale.labels)
        label.rect = QRectF(w - 124, label.rect.y(), 120, label.rect.height());
    return scale;
}

double trafficScaleHeight(double textHeight)
{
    return 4 * std::max(12.0, textHeight) + 4;
}

double trafficChartMinimumHeight(double textHeight)
{
    const double small = std::max(12.0, textHeight);
    // The small chart: the upload label 2 over the bottom, the download label 2 over the top.
    if (2 * small <= kTrafficSmallChartHeight)
        return std::max(22.0, 2 * small);
    // The normal chart: the download label at the top, the upload label 4 under the middle.
    return 2 * (std::max(16.0, textHeight) + 4);
}

} // namespace quorvel
