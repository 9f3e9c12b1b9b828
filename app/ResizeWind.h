#pragma once

#include <QRect>
#include <QVariantList>

#include <optional>

class QWidget;

namespace quorvel {

// Places a window by a frame given as [x1, y1, x2, y2] in y-up screen coordinates (origin at the
// lower left of the primary screen), as scripts give it.
class ResizeWind
{
public:
    // The frame as a top-left based screen rectangle on a screen screenHeight pixels high;
    // nothing for fewer than four numbers or a negative width or height.
    static std::optional<QRect> screenRect(const QVariantList &frame, int screenHeight);
    // Gives the window that outer frame; a frame it cannot use leaves the window as it is.
    static bool resize(QWidget *window, const QVariantList &frame);
};

} // namespace quorvel
