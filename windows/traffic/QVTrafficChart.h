#pragma once

#include "TrafficChartPlan.h"
#include "TrafficSample.h"

#include <QWidget>

#include <optional>

namespace quorvel {

// The traffic chart: the latest sample's upload and download areas and rate labels. The same
// chart draws in the traffic window and, rendered into an image, as the tray item's picture.
// Colours are read from the user defaults at each drawing.
class QVTrafficChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVTrafficChart)

public:
    explicit QVTrafficChart(QWidget *parent = nullptr);
    ~QVTrafficChart() override;

    const std::optional<TrafficSample> &pieData() const { return m_pieData; }
    bool inStatusBar() const { return m_inStatusBar; }
    void setInStatusBar(bool inStatusBar);
    bool showLabels() const { return m_showLabels; }
    void setShowLabels(bool showLabels);
    bool showGraph() const { return m_showGraph; }
    void setShowGraph(bool showGraph);

    // The text the window's chart shows while it has no sample ("" for none).
    void setStatusText(const QString &text);
    QString statusText() const { return m_statusText; }

    // Keeps a copy of the sample and redraws.
    void updateTrafficChartWithData(const TrafficSample &sample);
    void updateTrafficChart();

    // What a drawing at this size would show; nothing without a sample.
    std::optional<TrafficChartPlan> planForSize(const QSizeF &size) const;
    // Draws the chart into a painter whose device is size big (y grows downwards there); the
    // labels' fonts are scaled from base.
    void render(QPainter &painter, const QSizeF &size, const QColor &labelColor, const QFont &base) const;
    // The tray picture: the chart at the given size, labels in the panel's colour.
    QImage renderImage(const QSize &size, bool darkPanel) const;

    // The line height of the window's rate labels in the widget's font.
    double textHeight() const;
    // High enough for the labels at the widget's font.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The window chart's axes and grid (under the areas) and its figures (over them).
    void drawScaleLines(QPainter &painter, const TrafficScale &scale, const QColor &labelColor) const;
    void drawScaleLabels(QPainter &painter, const TrafficScale &scale, const QColor &labelColor) const;

    std::optional<TrafficSample> m_pieData;
    bool m_inStatusBar = false;
    bool m_showLabels = true;
    bool m_showGraph = true;
    QString m_statusText;
};

} // namespace quorvel
