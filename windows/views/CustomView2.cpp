#include "CustomView2.h"

#include "PaletteTones.h"

#include <QPainter>

namespace quorvel {

using namespace DrawingPlans;

CustomView2::CustomView2(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

CustomView2::~CustomView2() = default;

DrawingPlan CustomView2::plan(const QPalette &palette, const QRectF &frame)
{
    const auto tone = [&palette](qreal level) { return PaletteTones::grey(palette, level, PaletteTones::Surface::Window); };
    const qreal w = frame.width();
    const qreal h = frame.height();
    const qreal base = h - headerHeight;
    DrawingPlan plan;
    plan << fill(roundedRect(QRectF(frame.x(), base, w, headerHeight), 8, Corners::Upper),
        PlanGradient { tone(0.808), tone(0.957), 90 });
    if (h <= notchMinimumHeight)
        return plan;

    QPainterPath notch;
    notch.moveTo(337, h - 74);
    notch.lineTo(325, base);
    notch.lineTo(349, base);
    notch.closeSubpath();
    plan << fill(notch, tone(0.902));

    QPainterPath outline;
    outline.moveTo(324, base);
    outline.lineTo(325, base);
    outline.lineTo(337, h - 74);
    outline.cubicTo(QPointF(336.5, h - 74), QPointF(349.08, base), QPointF(349, base));
    outline.cubicTo(QPointF(349.92, base), QPointF(350.08, base), QPointF(350, base));
    PlanStep stroke;
    stroke.kind = PlanStep::Kind::Stroke;
    stroke.path = outline;
    stroke.color = tone(0.6);
    stroke.lineWidth = 1;
    stroke.shadow = PlanShadow { QPointF(0, -2), 3, tone(1.0 / 3.0) };
    plan << stroke;
    return plan;
}

void CustomView2::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawingPlans::paint(painter, plan(palette(), QRectF(rect())), height());
}

} // namespace quorvel
