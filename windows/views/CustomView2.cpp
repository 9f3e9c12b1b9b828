/*
 * Builds the panel header's drawing as a plan and paints it on each paint event: a gradient band
 * with rounded upper corners across the top of the frame and, once the frame is tall enough, a
 * filled notch with a stroked, shadowed outline at fixed x positions from 324 to 350.
 * setHeaderHeight() keeps the height at least headerHeight and repaints only on a change.
 */
#include "CustomView2.h"

#include "PaletteTones.h"

#include <QPainter>

#include <algorithm>

namespace quorvel {

using namespace DrawingPlans;

CustomView2::CustomView2(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

CustomView2::~CustomView2() = default;

void CustomView2::setHeaderHeight(int height)
{
    height = std::max(height, int(headerHeight));
    if (height == m_headerHeight)
        return;
    m_headerHeight = height;
    update();
}

DrawingPlan CustomView2::plan(const QPalette &palette, const QRectF &frame, int header)
{
    const auto tone = [&palette](qreal level) { return PaletteTones::grey(palette, level, PaletteTones::Surface::Window); };
    const qreal w = frame.width();
    const qreal h = frame.height();
    const qreal drawn = std::max(header, int(headerHeight));
    const qreal base = h - drawn;
    // The notch's tip, as far into the header as at the usual height.
    const qreal tip = base + (headerHeight - 74);
    DrawingPlan plan;
    plan << fill(roundedRect(QRectF(frame.x(), base, w, drawn), 8, Corners::Upper),
        PlanGradient { tone(0.808), tone(0.957), 90 });
    // With the usual header the notch appears once h exceeds 125; each pixel the header grows
    // raises that bound by one.
    if (h <= notchMinimumHeight + drawn - headerHeight)
        return plan;

    QPainterPath notch;
    notch.moveTo(337, tip);
    notch.lineTo(325, base);
    notch.lineTo(349, base);
    notch.closeSubpath();
    plan << fill(notch, tone(0.902));

    QPainterPath outline;
    outline.moveTo(324, base);
    outline.lineTo(325, base);
    outline.lineTo(337, tip);
    outline.cubicTo(QPointF(336.5, tip), QPointF(349.08, base), QPointF(349, base));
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
    DrawingPlans::paint(painter, plan(palette(), QRectF(rect()), m_headerHeight), height());
}

} // namespace quorvel
