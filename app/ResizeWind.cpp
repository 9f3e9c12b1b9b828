/*
 * Converts a script frame from y-up coordinates on the primary screen into a Qt rectangle. It then
 * gives a window that outer frame, minus the window manager's decoration.
 */
#include "ResizeWind.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvel {

std::optional<QRect> ResizeWind::screenRect(const QVariantList &frame, int screenHeight)
{
    if (frame.size() < 4)
        return std::nullopt;
    const int x1 = frame.at(0).toInt();
    const int y1 = frame.at(1).toInt();
    const int x2 = frame.at(2).toInt();
    const int y2 = frame.at(3).toInt();
    // Zero width or height passes; only a negative extent is refused.
    if (x2 < x1 || y2 < y1)
        return std::nullopt;
    // The y axis is flipped against the screen height. On a 1080-pixel screen, [100, 200, 500,
    // 600] becomes QRect(100, 480, 400, 400).
    return QRect(x1, screenHeight - y2, x2 - x1, y2 - y1);
}

bool ResizeWind::resize(QWidget *window, const QVariantList &frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return false;
    const QRect primary = screen->geometry();
    std::optional<QRect> outer = screenRect(frame, primary.height());
    if (!outer)
        return false;
    // The rectangle is relative to the primary screen, so it is moved to that screen's origin on
    // the virtual desktop.
    outer->translate(primary.topLeft());
    // The frame is the outer one, title bar included; the window manager's decoration is taken off.
    const QRect decorated = window->frameGeometry();
    const QRect inner = window->geometry();
    // Each margin is the gap between the frame geometry and the client geometry on that side.
    const QMargins decoration(inner.left() - decorated.left(), inner.top() - decorated.top(),
        decorated.right() - inner.right(), decorated.bottom() - inner.bottom());
    // setGeometry sets the client area, so the outer frame shrinks by the decoration first.
    window->setGeometry(outer->marginsRemoved(decoration));
    window->update();
    return true;
}

} // namespace quorvel
