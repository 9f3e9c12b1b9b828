#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvel::WindowPlacement {

QRect frameInUserSpace(const QRect &frame, const QRect &available)
{
    QRect placed = frame;
    if (frame.top() < available.top())
        placed.moveTop(available.top());
    else if (frame.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    return placed;
}

QScreen *screenForWindow(const QWidget *window)
{
    if (window) {
        if (QScreen *screen = window->screen())
            return screen;
    }
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

void resetToUserSpaceForWindow(QWidget *window)
{
    if (!window)
        return;
    QWidget *topLevel = window->window();
    QScreen *screen = screenForWindow(topLevel);
    if (!screen)
        return;
    const QRect frame = topLevel->frameGeometry();
    const QRect placed = frameInUserSpace(frame, screen->availableGeometry());
    // For a top-level window, move() places the frame, decorations included.
    if (placed.topLeft() != frame.topLeft())
        topLevel->move(placed.topLeft());
}

} // namespace quorvel::WindowPlacement
