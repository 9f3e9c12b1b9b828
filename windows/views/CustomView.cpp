/*
 * Builds the panel body's drawing as a plan of fills and paints it on each paint event. plan()
 * picks a shape from the height: exactly the collapsed height plus any header growth gives one
 * rounded gradient; any other height gives a middle band, shadows and a rounded bottom strip.
 * setHeaderHeight() keeps the height at least the default and repaints only on a change.
 */
#include "CustomView.h"

#include "PaletteTones.h"

#include <QPainter>

#include <algorithm>

namespace quorvel {

using namespace DrawingPlans;

CustomView::CustomView(QWidget *parent) : QWidget(parent)
{
    // The panel's corners show what lies behind it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

CustomView::~CustomView() = default;

void CustomView::setHeaderHeight(int height)
{
    height = std::max(height, int(defaultHeaderHeight));
    if (height == m_headerHeight)
        return;
    m_headerHeight = height;
    update();
}

DrawingPlan CustomView::plan(const QPalette &palette, const QRectF &frame, int header)
{
    const auto tone = [&palette](qreal level) { return PaletteTones::grey(palette, level, PaletteTones::Surface::Window); };
    const qreal w = frame.width();
    const qreal h = frame.height();
    DrawingPlan plan;
    // What a taller header adds moves every edge the header bounds by as much.
    const qreal extra = std::max(header, int(defaultHeaderHeight)) - defaultHeaderHeight;
    if (h == collapsedHeight + extra) {
        plan << fill(roundedRect(frame, 8, Corners::All), PlanGradient { tone(0.788), tone(0.957), 90 });
        return plan;
    }

    // Below 141 the band fills what lies above the bottom strip and below the header: at h = 120
    // with the usual header it is 20 high, from y = 11 to 31.
    const qreal middle = h >= bottomHeight + middleHeight ? middleHeight : h - collapsedHeight - extra;
    if (middle > 0) {
        QPainterPath band;
        band.addRect(QRectF(frame.x(), bottomHeight, w, middle));
        plan << fill(band, tone(0.902));
    }

    const QColor shadowTop = tone(0.898);
    const QColor shadowBottom = tone(0.585);
    // The header's shadow is split around the notch's gap, 325 to 350; at h = 200 with the usual
    // header it lies from y = 105 to 111, just below the header.
    if (h > bottomHeight + middleHeight + extra) {
        const qreal shadow = h - defaultHeaderHeight - extra - 6;
        plan << fill(QRectF(frame.x(), shadow, gapStart, 6), PlanGradient { shadowTop, shadowBottom, 90 });
        plan << fill(QRectF(gapEnd, shadow, w - gapEnd, 6), PlanGradient { shadowTop, shadowBottom, 90 });
    }
    plan << fill(QRectF(frame.x(), bottomHeight, w, 6), PlanGradient { shadowTop, shadowBottom, -90 });

    plan << fill(roundedRect(QRectF(frame.x(), frame.y(), w, bottomHeight), 8, Corners::Lower),
        PlanGradient { tone(0.804), tone(0.788), -90 });
    return plan;
}

void CustomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawingPlans::paint(painter, plan(palette(), QRectF(rect()), m_headerHeight), height());
}

} // namespace quorvel
