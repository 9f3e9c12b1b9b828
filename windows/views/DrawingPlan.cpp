/*
 * Turns shapes and colours into PlanStep values and paints a plan's steps in order on a QPainter.
 * Shapes, gradient bounds and shadow offsets are all given in y-up coordinates; paint flips the
 * painter once, and the steps are then drawn under that flip. A fill step fills its path with a
 * solid or gradient brush. A stroke step first draws its optional shadow as widening faint rings,
 * then the stroke on top.
 */
#include "DrawingPlan.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quorvel::DrawingPlans {

namespace {

// The control-point distance that makes a cubic curve a quarter circle.
constexpr qreal kQuarterCircle = 0.5522847498;

QLinearGradient linearGradient(const PlanGradient &gradient, const QRectF &bounds)
{
    // The gradient line runs through the centre at the angle, long enough to span the bounds.
    const qreal radians = gradient.angle * M_PI / 180.0;
    // The direction is in the plan's y-up terms because the brush is used under the flipped
    // transform: 90 gives (0, 1), running bottom to top, and 270 gives (0, -1), running top to
    // bottom.
    const QPointF direction(std::cos(radians), std::sin(radians));
    // Half the bounds' extent projected on the direction, so the ends reach the bounds' farthest
    // corners: for bounds 100 by 40 at angle 90, half = (0·100 + 1·40) / 2 = 20, spanning exactly
    // bottom to top.
    const qreal half = (std::abs(direction.x()) * bounds.width() + std::abs(direction.y()) * bounds.height()) / 2;
    const QPointF centre = bounds.center();
    QLinearGradient linear(centre - direction * half, centre + direction * half);
    linear.setColorAt(0, gradient.start);
    linear.setColorAt(1, gradient.end);
    return linear;
}

} // namespace

QColor white(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QPainterPath roundedRect(const QRectF &rect, qreal radius, Corners corners)
{
    // The radius is capped at half the shorter side: a 40 by 10 rect with radius 8 gets r = 5, so
    // its short ends become half circles.
    const qreal r = std::min({ radius, rect.width() / 2, rect.height() / 2 });
    // All rounds both pairs, Lower only the lower pair and Upper only the upper pair.
    const bool lower = corners != Corners::Upper;
    const bool upper = corners != Corners::Lower;
    const qreal k = r * kQuarterCircle;
    const qreal left = rect.left();
    const qreal right = rect.right();
    const qreal bottom = rect.top(); // y-up: the smaller y is the lower edge
    const qreal top = rect.bottom();
    QPainterPath path;
    // The path starts after the lower-left arc when that corner is rounded, so the last cubic ends
    // back at this point.
    path.moveTo(left + (lower ? r : 0), bottom);
    if (lower) {
        path.lineTo(right - r, bottom);
        // Control points sit k = r·0.5523 along each tangent, which gives a close quarter circle:
        // r = 10 puts them 5.52 from the arc's ends.
        path.cubicTo(right - r + k, bottom, right, bottom + r - k, right, bottom + r);
    } else {
        path.lineTo(right, bottom);
    }
    if (upper) {
        path.lineTo(right, top - r);
        path.cubicTo(right, top - r + k, right - r + k, top, right - r, top);
        path.lineTo(left + r, top);
        path.cubicTo(left + r - k, top, left, top - r + k, left, top - r);
    } else {
        path.lineTo(right, top);
        path.lineTo(left, top);
    }
    if (lower) {
        path.lineTo(left, bottom + r);
        path.cubicTo(left, bottom + r - k, left + r - k, bottom, left + r, bottom);
    }
    // With square lower corners this also draws the left edge down from (left, top) to the start
    // point.
    path.closeSubpath();
    return path;
}

PlanStep fill(const QPainterPath &path, const QColor &color)
{
    PlanStep step;
    step.path = path;
    step.color = color;
    return step;
}

PlanStep fill(const QPainterPath &path, const PlanGradient &gradient)
{
    PlanStep step;
    step.path = path;
    step.gradient = gradient;
    return step;
}

PlanStep fill(const QRectF &rect, const PlanGradient &gradient)
{
    QPainterPath path;
    path.addRect(rect);
    return fill(path, gradient);
}

void paint(QPainter &painter, const DrawingPlan &plan, qreal height)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The flip maps y to height − y, combined with the current transform: with height 100, a y-up
    // point at y 10 lands 90 px down. save and restore keep the flip and antialiasing from
    // reaching later painting.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, height), true);
    for (const PlanStep &step : plan) {
        const QBrush brush = step.gradient ? QBrush(linearGradient(*step.gradient, step.bounds())) : QBrush(step.color);
        if (step.kind == PlanStep::Kind::Fill) {
            painter.fillPath(step.path, brush);
            continue;
        }
        if (step.shadow) {
            // A soft shadow: the stroke repeated under the offset, widening and fading out.
            const PlanShadow &shadow = *step.shadow;
            // Rings follow the blur rounded up and never drop below one: a blur of 2.5 gives 3
            // rings, and a blur of 0 still gives 1.
            const int rings = std::max(1, int(std::ceil(shadow.blurRadius)));
            for (int ring = rings; ring >= 1; --ring) {
                QColor shade = shadow.color;
                // Each ring gets alpha / (rings + 1), drawn widest first. The rings overlap, so
                // the shadow is darkest near the path and faintest at its edge. For example, blur
                // 3 at full alpha gives three strokes at 0.25, wider by 6, 4 and 2.
                shade.setAlphaF(shade.alphaF() / float(rings + 1));
                painter.strokePath(step.path.translated(shadow.offset), QPen(shade, step.lineWidth + 2 * ring));
            }
        }
        painter.strokePath(step.path, QPen(brush, step.lineWidth));
    }
    painter.restore();
}

} // namespace quorvel::DrawingPlans
