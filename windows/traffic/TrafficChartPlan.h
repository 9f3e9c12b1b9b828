#pragma once

#include "TrafficSample.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvel {

// What a traffic chart is drawn into and what it shows.
struct TrafficChartGeometry
{
    QSizeF size;
    // The chart behind the tray item rather than the one in the window.
    bool inStatusBar = false;
    bool showLabels = true;
    bool showGraph = true;
    // Fill the tray chart's graph part with the "Menu" colour.
    bool useMenuColor = false;
    // The line height of the window's label font: the label boxes grow to it, so that a large
    // desktop font keeps the labels inside the chart. The tray's picture has boxes of its own.
    double textHeight = 0;
};

// The labels' sizes against the desktop's font: 11 and 10 of its usual 13 pixels.
constexpr qreal kTrafficWindowLabelScale = 11.0 / 13.0;
constexpr qreal kTrafficSmallLabelScale = 10.0 / 13.0;

// Where a rate label is drawn: it decides the text, the box, the font and the colour.
enum class TrafficLabelPlace { MenuBar, WindowSmall, WindowNormal };

struct TrafficLabel
{
    TrafficLabelPlace place = TrafficLabelPlace::WindowNormal;
    QString text;
    // In chart coordinates (y grows upwards).
    QRectF rect;
    // The font's size against the desktop's (1 is the desktop's usual 13 pixels): labels follow
    // the user's font. The tray's picture is drawn on a base of 13 pixels.
    qreal fontScale = kTrafficWindowLabelScale;
    Qt::Alignment alignment = Qt::AlignLeft;

    bool operator==(const TrafficLabel &) const = default;
};

struct TrafficArea
{
    QString key;
    // The filled area in chart coordinates (y grows upwards); empty for a missing series.
    QPolygonF polygon;
    QColor color;
};

// Everything a chart draws, in drawing order within each list: the background first, then the
// areas, then the labels. Coordinates have y growing upwards from the chart's bottom edge.
struct TrafficChartPlan
{
    bool hasBackground = false;
    QRectF background;
    QColor backgroundColor;
    QList<TrafficArea> areas;
    QList<TrafficLabel> labels;

    const TrafficArea *area(const QString &key) const;
};

// A chart of the small kind (the tray's) is at most this high.
constexpr double kTrafficSmallChartHeight = 30;
// The tray chart's label column on the left.
constexpr double kTrafficLabelColumn = 54;

// Plans one drawing of a sample. Upload areas stack the four priority queues with the lowest at
// the base; download areas stack television over internet traffic. Areas are scaled against the
// sample's maxima; a maximum that is not a positive number draws no area.
class TrafficChartPlanner
{
public:
    TrafficChartPlanner(const TrafficSample &sample, const TrafficChartGeometry &geometry);

    // Colours come from colorForKey (series keys and "Menu").
    TrafficChartPlan plan(const std::function<QColor(const QString &)> &colorForKey);

    // The newest rate of a series in kbit/s; 0 for a missing series.
    float currentBPSForKey(const QString &key) const;
    // The running sums per sample index over the series built so far.
    double sumUploadForIndex(int index, double add);
    double sumDownloadForIndex(int index, double add);
    QPolygonF bezierUploadPathForKey(const QString &key, bool smallSized);
    QPolygonF bezierDownloadPathForKey(const QString &key, bool smallSized);
    TrafficLabel drawCurrentBPS(float rate, const QString &label, double normalY, double smallY, bool smallSized) const;
    // The boxes of the window's labels: the standard height, or the text's when it is taller.
    double normalLabelHeight() const { return std::max(16.0, m_geometry.textHeight); }
    double smallLabelHeight() const { return std::max(12.0, m_geometry.textHeight); }

    bool isSmallSized() const { return m_geometry.size.height() <= kTrafficSmallChartHeight; }

private:
    QPolygonF areaForKey(const QString &key, bool upload, bool smallSized);

    const TrafficSample &m_sample;
    TrafficChartGeometry m_geometry;
    QHash<QString, double> m_uploadSum;
    QHash<QString, double> m_downloadSum;
};

// One line of the window chart's scale, at y in chart coordinates: an axis (a zero line) or a
// grid line half-way up a half.
struct TrafficScaleLine
{
    double y = 0;
    bool axis = false;

    bool operator==(const TrafficScaleLine &) const = default;
};

// The window chart's axes and scale, drawn under the areas; shown before the first sample too.
struct TrafficScale
{
    QList<TrafficScaleLine> lines;
    // Right-aligned at the right edge: the download maximum at the top, "0" above the middle,
    // the upload maximum below it and "0" at the bottom; a maximum not known yet reads "– kbit/s".
    QList<TrafficLabel> labels;
};

// textHeight as in TrafficChartGeometry: the figures' boxes grow to it.
TrafficScale trafficScale(const std::optional<TrafficSample> &sample, const QSizeF &size, double textHeight = 0);
// The least height of a window chart whose labels of textHeight all fit: the small chart's two
// labels one above the other, else the normal chart's, one in each half.
double trafficChartMinimumHeight(double textHeight);
// The least height of a window chart whose scale's four figures stand clear of each other.
double trafficScaleHeight(double textHeight);

// The colour of a rate label: in the tray white on a dark panel, else black; in the window
// white while the program is active and the window has the focus, else grey.
QColor trafficLabelColor(TrafficLabelPlace place, bool darkPanel, bool activeWindow);

} // namespace quorvel
