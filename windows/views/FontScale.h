#pragma once

#include <QFont>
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

} // namespace quorvel
