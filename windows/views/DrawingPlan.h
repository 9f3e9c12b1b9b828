#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

namespace quorvel {

// A linear gradient across a shape's bounds: from start to end along angle degrees, where 90 runs
// from the bottom up and 270 (or -90) from the top down.
struct PlanGradient
{
    QColor start;
    QColor end;
    int angle = 90;

    bool operator==(const PlanGradient &) const = default;
};

struct PlanShadow
{
    QPointF offset;
    qreal blurRadius = 0;
    QColor color;

    bool operator==(const PlanShadow &) const = default;
};

// One step of a panel's drawing: a shape filled with a colour or a gradient, or stroked. Shapes are
// in y-up coordinates (origin at the lower left of the view), as the panel's measurements are
// given; a widget flips them once when it paints.
struct PlanStep
{
    enum class Kind { Fill, Stroke };

    Kind kind = Kind::Fill;
    QPainterPath path;
    // The fill or stroke colour when there is no gradient.
    QColor color;
    std::optional<PlanGradient> gradient;
    qreal lineWidth = 1;
    std::optional<PlanShadow> shadow;

    QRectF bounds() const { return path.boundingRect(); }
};

using DrawingPlan = QList<PlanStep>;

namespace DrawingPlans {

// A grey level, 0 black to 1 white.
QColor white(qreal level);

// Which corners of a rectangle are rounded; "lower" and "upper" in y-up terms.
enum class Corners { All, Lower, Upper };
QPainterPath roundedRect(const QRectF &rect, qreal radius, Corners corners);

PlanStep fill(const QPainterPath &path, const QColor &color);
PlanStep fill(const QPainterPath &path, const PlanGradient &gradient);
PlanStep fill(const QRectF &rect, const PlanGradient &gradient);

// Paints the plan onto a view of the given height, turning its y-up shapes the right way up.
void paint(QPainter &painter, const DrawingPlan &plan, qreal height);

} // namespace DrawingPlans
} // namespace quorvel
