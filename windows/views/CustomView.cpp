#include "CustomView.h"

#include "PaletteTones.h"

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

DrawingPlan CustomView::plan(const QPalette &palette, const QRectF &frame)
{
    const auto tone = [&palette](qreal level) { return PaletteTones::grey(palette, level, PaletteTones::Surface::Window); };
    const qreal w = frame.width();
    const qreal h = frame.height();
    DrawingPlan plan;
    if (h == collapsedHeight) {
        plan << fill(roundedRect(frame, 8, Corners::All), PlanGradient { tone(0.788), tone(0.957), 90 });
        return plan;
    }

    const qreal middle = h >= bottomHeight + middleHeight ? middleHeight : h - collapsedHeight;
    if (middle > 0) {
        QPainterPath band;
        band.addRect(QRectF(frame.x(), bottomHeight, w, middle));
        plan << fill(band, tone(0.902));
    }

    const QColor shadowTop = tone(0.898);
    const QColor shadowBottom = tone(0.585);
    if (h > bottomHeight + middleHeight) {
        plan << fill(QRectF(frame.x(), h - 95, gapStart, 6), PlanGradient { shadowTop, shadowBottom, 90 });
        plan << fill(QRectF(gapEnd, h - 95, w - gapEnd, 6), PlanGradient { shadowTop, shadowBottom, 90 });
    }
    plan << fill(QRectF(frame.x(), bottomHeight, w, 6), PlanGradient { shadowTop, shadowBottom, -90 });

    plan << fill(roundedRect(QRectF(frame.x(), frame.y(), w, bottomHeight), 8, Corners::Lower),
        PlanGradient { tone(0.804), tone(0.788), -90 });
    return plan;
}

void CustomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawingPlans::paint(painter, plan(palette(), QRectF(rect())), height());
}

} // namespace quorvel
