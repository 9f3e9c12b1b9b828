#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QtMath>

namespace quorvel {

// base at scale times its size, so that a text drawn larger or smaller than the desktop's font
// keeps its proportion when the user picks a larger font. The desktop's usual 10 pt is about
// 13 px: a text drawn at 13 px on it has scale 1.
inline QFont scaledFont(QFont base, qreal scale)
{
    if (base.pointSizeF() > 0)
        base.setPointSizeF(base.pointSizeF() * scale);
    else if (base.pixelSize() > 0)
        base.setPixelSize(qMax(1, qRound(base.pixelSize() * scale)));
    return base;
}

// The side of a picture that stands in a line of text, such as a call's kind in a list: the
// style's usual 16 pixels, as tall as the text where the text is taller.
inline int iconSideForFont(const QFont &font)
{
    return qMax(16, QFontMetrics(font).height());
}

// A cell's picture, given as an icon, at iconSideForFont of the cell's font: for delegates, after
// the common item options are filled. Icons from SVG draw sharp at any size.
inline void fitDecorationToFont(QStyleOptionViewItem *option)
{
    if (option->features.testFlag(QStyleOptionViewItem::HasDecoration) && !option->icon.isNull()) {
        const int side = iconSideForFont(option->font);
        option->decorationSize = QSize(side, side);
    }
}

} // namespace quorvel
