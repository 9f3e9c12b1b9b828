#pragma once

#include <QPainterPath>
#include <QRectF>

namespace quorvel {

// A rectangle with rounded corners, drawn from the middle of the top edge around the corners
// in the order top-left, bottom-left, bottom-right, top-right (y grows upwards in the
// rectangle's own terms: "top" is y + height). The radius is capped at half the smaller side.
namespace RoundedRect {

QPainterPath bezierPathWithRoundedRect(const QRectF &rect, float cornerRadius);
void appendBezierPathWithRoundedRect(QPainterPath &path, const QRectF &rect, float cornerRadius);
// The radius actually used for rect.
qreal effectiveRadius(const QRectF &rect, float cornerRadius);

} // namespace RoundedRect
} // namespace quorvel
