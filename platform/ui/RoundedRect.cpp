#include "RoundedRect.h"

#include <QtMath>

#include <algorithm>

namespace quorvel::RoundedRect {

namespace {

// Appends a circular arc of radius r that turns from the current point's direction towards
// the line from corner to next, as a tangent arc through the corner does.
void arcThroughCorner(QPainterPath &path, const QPointF &corner, const QPointF &next, qreal r)
{
    const QPointF from = path.currentPosition();
    const QPointF inDir = corner - from;
    const QPointF outDir = next - corner;
    const qreal inLen = std::hypot(inDir.x(), inDir.y());
    const qreal outLen = std::hypot(outDir.x(), outDir.y());
    if (inLen <= 0 || outLen <= 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF start = corner - inDir / inLen * r;
    const QPointF end = corner + outDir / outLen * r;
    path.lineTo(start);
    // Both edges meet at right angles, so the arc is a quarter circle whose control points,
    // for a cubic approximation, sit on the edges at kappa * r from the ends.
    constexpr qreal kappa = 0.5522847498;
    path.cubicTo(start + inDir / inLen * r * kappa, end - outDir / outLen * r * kappa, end);
}

} // namespace

qreal effectiveRadius(const QRectF &rect, float cornerRadius)
{
    return std::min<qreal>(cornerRadius, std::min(rect.width(), rect.height()) / 2.0);
}

void appendBezierPathWithRoundedRect(QPainterPath &path, const QRectF &rect, float cornerRadius)
{
    if (rect.isEmpty())
        return;
    if (cornerRadius <= 0) {
        path.addRect(rect);
        return;
    }
    const qreal r = effectiveRadius(rect, cornerRadius);
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    path.moveTo(x + w / 2, y + h);
    arcThroughCorner(path, QPointF(x, y + h), QPointF(x, y), r);
    arcThroughCorner(path, QPointF(x, y), QPointF(x + w, y), r);
    arcThroughCorner(path, QPointF(x + w, y), QPointF(x + w, y + h), r);
    arcThroughCorner(path, QPointF(x + w, y + h), QPointF(x, y + h), r);
    path.closeSubpath();
}

QPainterPath bezierPathWithRoundedRect(const QRectF &rect, float cornerRadius)
{
    QPainterPath path;
    appendBezierPathWithRoundedRect(path, rect, cornerRadius);
    return path;
}

} // namespace quorvel::RoundedRect
