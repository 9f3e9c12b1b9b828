#include "CustomView.h"

#include <QPainter>

namespace quorvel {

using namespace DrawingPlans;

CustomView::CustomView(QWidget *parent) : QWidget(parent)
{
    // The panel's corners show what lies behind it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

CustomView::~CustomView() = default;

DrawingPlan CustomView::plan(const QRectF &frame)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    DrawingPlan plan;
    if (h == collapsedHeight) {
        plan << fill(roundedRect(frame, 8, Corners::All), PlanGradient { white(0.788), white(0.957), 90 });
        return plan;
    }

    const qreal middle = h >= bottomHeight + middleHeight ? middleHeight : h - collapsedHeight;
    if (middle > 0) {
        QPainterPath band;
        band.addRect(QRectF(frame.x(), bottomHeight, w, middle));
        plan << fill(band, white(0.902));
    }

    const QColor shadowTop = white(0.898);
    const QColor shadowBottom = white(0.585);
    if (h > bottomHeight + middleHeight) {
        plan << fill(QRectF(frame.x(), h - 95, gapStart, 6), PlanGradient { shadowTop, shadowBottom, 90 });
        plan << fill(QRectF(gapEnd, h - 95, w - gapEnd, 6), PlanGradient { shadowTop, shadowBottom, 90 });
    }
    plan << fill(QRectF(frame.x(), bottomHeight, w, 6), PlanGradient { shadowTop, shadowBottom, -90 });

    plan << fill(roundedRect(QRectF(frame.x(), frame.y(), w, bottomHeight), 8, Corners::Lower),
        PlanGradient { white(0.804), white(0.788), -90 });
    return plan;
}

void CustomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawingPlans::paint(painter, plan(QRectF(rect())), height());
}

} // namespace quorvel
