/*
 * Draws a traffic chart from the last sample. planForSize passes the sample and a geometry to
 * TrafficChartPlanner. The geometry holds the size, placement flags, the menu-colour setting and
 * the label text height. The planner returns a background, areas and labels in coordinates whose y
 * grows upwards, and render flips them into the painter's y-down space. paintEvent adds scale
 * lines under the areas and scale figures over them, plus a status text while there is no sample.
 * renderImage draws the same plan into a transparent image. The setters only store values and
 * schedule a repaint.
 */
#include "QVTrafficChart.h"

#include "FontScale.h"
#include "TrafficColors.h"
#include "UserDefaults.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QWindow>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace quorvel {

QVTrafficChart::QVTrafficChart(QWidget *parent)
    : QWidget(parent)
{
    // The chart does not cover every pixel, so the widget is not marked as painting opaquely.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The labels are white only while the chart's window has the focus.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { update(); });
    // A change in the application's state can change whether the labels are drawn as active, so it
    // repaints too.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
}

QVTrafficChart::~QVTrafficChart() = default;

void QVTrafficChart::setInStatusBar(bool inStatusBar)
{
    m_inStatusBar = inStatusBar;
    updateTrafficChart();
}

void QVTrafficChart::setShowLabels(bool showLabels)
{
    m_showLabels = showLabels;
    updateTrafficChart();
}

void QVTrafficChart::setShowGraph(bool showGraph)
{
    m_showGraph = showGraph;
    updateTrafficChart();
}

void QVTrafficChart::setStatusText(const QString &text)
{
    // The same text again does not schedule a repaint.
    if (text == m_statusText)
        return;
    m_statusText = text;
    update();
}

void QVTrafficChart::updateTrafficChartWithData(const TrafficSample &sample)
{
    m_pieData = sample;
    updateTrafficChart();
}

void QVTrafficChart::updateTrafficChart()
{
    update();
}

std::optional<TrafficChartPlan> QVTrafficChart::planForSize(const QSizeF &size) const
{
    // With no sample there is no plan, and render draws nothing.
    if (!m_pieData)
        return std::nullopt;
    UserDefaults &defaults = UserDefaults::standard();
    TrafficChartGeometry geometry;
    geometry.size = size;
    geometry.inStatusBar = m_inStatusBar;
    geometry.showLabels = m_showLabels;
    geometry.showGraph = m_showGraph;
    geometry.useMenuColor = defaults.value(QStringLiteral("trafficMonitorUseMenuColor")).toBool();
    // In the status bar the planner gets no label text height.
    geometry.textHeight = m_inStatusBar ? 0 : textHeight();
    TrafficChartPlanner planner(*m_pieData, geometry);
    // Colours are looked up from the user defaults each time a plan is made, so a changed colour
    // setting shows on the next paint.
    return planner.plan([&defaults](const QString &key) { return TrafficColors::colorForKey(defaults, key); });
}

double QVTrafficChart::textHeight() const
{
    return QFontMetricsF(scaledFont(font(), kTrafficWindowLabelScale)).height();
}

QSize QVTrafficChart::minimumSizeHint() const
{
    // The width is fixed at 120 pixels; the height comes from the label text height, rounded up.
    return QSize(120, qCeil(trafficChartMinimumHeight(textHeight())));
}

void QVTrafficChart::render(QPainter &painter, const QSizeF &size, const QColor &labelColor, const QFont &base) const
{
    const std::optional<TrafficChartPlan> plan = planForSize(size);
    if (!plan)
        return;
    const double height = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The plan has y growing upwards; flip once for the areas.
    painter.translate(0, height);
    painter.scale(1, -1);
    if (plan->hasBackground)
        painter.fillRect(plan->background, plan->backgroundColor);
    for (const TrafficArea &area : plan->areas) {
        // Empty polygons are skipped rather than drawn.
        if (area.polygon.isEmpty())
            continue;
        painter.setBrush(area.color);
        painter.drawPolygon(area.polygon);
    }
    painter.restore();

    painter.save();
    painter.setPen(labelColor);
    for (const TrafficLabel &label : plan->labels) {
        painter.setFont(scaledFont(base, label.fontScale));
        // The labels are drawn unflipped so the text stays upright, and each box is flipped by
        // hand. Example: at a height of 100, a label with y 10 and height 15 gets its top at 100 -
        // 10 - 15 = 75.
        const QRectF box(label.rect.x(), height - label.rect.y() - label.rect.height(), label.rect.width(),
            label.rect.height());
        // TextDontClip lets the text run past its box.
        painter.drawText(box, int(label.alignment | Qt::AlignTop) | Qt::TextDontClip, label.text);
    }
    painter.restore();
}

QImage QVTrafficChart::renderImage(const QSize &size, bool darkPanel) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The panel's picture has a size in pixels of its own; its labels are sized to it.
    QFont base = font();
    // A fixed pixel size, so the labels follow the image's pixel size rather than the screen font.
    base.setPixelSize(13);
    // The panel image uses the menu-bar label colour for a dark or light panel, never the active
    // one.
    render(painter, QSizeF(size), trafficLabelColor(TrafficLabelPlace::MenuBar, darkPanel, false), base);
    return image;
}

void QVTrafficChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The labels count as active only while the application is active and this widget's window is
    // active.
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive && isActiveWindow();
    // A chart at or below kTrafficSmallChartHeight gets no scale lines or figures.
    const bool small = height() <= kTrafficSmallChartHeight;
    const TrafficLabelPlace place = small ? TrafficLabelPlace::WindowSmall : TrafficLabelPlace::WindowNormal;
    const QColor labelColor = trafficLabelColor(place, false, active);
    // The rules lie under the areas, the scale's figures over them.
    const TrafficScale scale = trafficScale(m_pieData, QSizeF(size()), textHeight());
    if (!small)
        drawScaleLines(painter, scale, labelColor);
    render(painter, QSizeF(size()), labelColor, font());
    // The scale's four figures one above the other, where the chart is high enough for them.
    if (!small && height() >= trafficScaleHeight(textHeight()))
        drawScaleLabels(painter, scale, labelColor);
    if (!m_pieData && !m_statusText.isEmpty()) {
        painter.setPen(labelColor);
        painter.setFont(scaledFont(font(), small ? kTrafficSmallLabelScale : 12.0 / 13.0));
        // Clear of the scale's figures on the right.
        painter.drawText(rect().adjusted(40, 0, -40, 0), Qt::AlignCenter | Qt::TextWordWrap, m_statusText);
    }
}

void QVTrafficChart::drawScaleLines(QPainter &painter, const TrafficScale &scale, const QColor &labelColor) const
{
    painter.save();
    QColor axis = labelColor;
    // The axis line is drawn more opaque than the grid lines, and solid where the grid is dotted.
    axis.setAlphaF(0.55f);
    QColor grid = labelColor;
    grid.setAlphaF(0.2f);
    for (const TrafficScaleLine &rule : scale.lines) {
        painter.setPen(QPen(rule.axis ? axis : grid, 1, rule.axis ? Qt::SolidLine : Qt::DotLine));
        // Each line's y is measured upwards from the bottom, so it is flipped with height - y like
        // the plan.
        painter.drawLine(QLineF(0, height() - rule.y, width(), height() - rule.y));
    }
    painter.restore();
}

void QVTrafficChart::drawScaleLabels(QPainter &painter, const TrafficScale &scale, const QColor &labelColor) const
{
    painter.save();
    painter.setFont(scaledFont(font(), kTrafficSmallLabelScale));
    QColor text = labelColor;
    text.setAlphaF(0.8f);
    painter.setPen(text);
    for (const TrafficLabel &label : scale.labels) {
        const QRectF box(label.rect.x(), height() - label.rect.y() - label.rect.height(), label.rect.width(),
            label.rect.height());
        // Scale figures are centred vertically on their box, unlike the plan's labels, which are
        // top-aligned.
        painter.drawText(box, int(label.alignment | Qt::AlignVCenter) | Qt::TextDontClip, label.text);
    }
    painter.restore();
}

void QVTrafficChart::changeEvent(QEvent *event)
{
    // A window activation change switches the label colour, so the chart repaints.
    if (event->type() == QEvent::ActivationChange)
        update();

    QWidget::changeEvent(event);
}

} // namespace quorvel
