/*
 * Paints the pie from PieChart::slices at a fixed size of 142 by 142 pixels, and draws only after
 * the first data arrives.
 */
#include "QVGraphView.h"

#include "PieChart.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel {

QVGraphView::QVGraphView(QWidget *parent) : QWidget(parent)
{
    // Fixes the widget at the sizeHint of 142 by 142, which matches the drawing coordinates below.
    setFixedSize(sizeHint());
}

void QVGraphView::updatePieChartWithData(const QList<StatisticFigures> &rows, float oneDegree, int sortIndex)
{
    m_pieData = rows;
    m_oneDegree = oneDegree;
    m_sortIndex = sortIndex;
    m_hasData = true;
    update();
}

void QVGraphView::paintEvent(QPaintEvent *)
{
    if (!m_hasData)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Slices keep their colours; the outline is the window's ink, so it shows on a dark palette.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // A radius of 70 around (71, 71) leaves one pixel for the outline pen at each edge.
    const QPointF centre(71, 71);
    const QRectF circle(centre.x() - 70, centre.y() - 70, 140, 140);
    for (const PieSlice &slice : PieChart::slices(m_pieData, m_oneDegree, m_sortIndex)) {
        // Each path starts at the centre, so closing it after the arc gives a wedge; arcTo takes
        // the start and the sweep in degrees, counter-clockwise.
        QPainterPath path(centre);
        path.arcTo(circle, slice.start, slice.end - slice.start);
        path.closeSubpath();
        painter.setBrush(QColor::fromRgbF(float(slice.colour.red), float(slice.colour.green), float(slice.colour.blue)));
        painter.drawPath(path);
    }
}

} // namespace quorvel
