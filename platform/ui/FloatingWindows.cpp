/*
 * Finds visible top-level windows that asked to stay on top, and gives boxes and short-lived
 * windows the same hint before they open so they do not end up beneath such a window.
 */
#include "FloatingWindows.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace quorvel::FloatingWindows {

QWidget *shown(const QWidget *except)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.cbegin(), windows.cend(), [except](const QWidget *window) {
        // except keeps the window about to open from counting itself.
        return window != except && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
    return found == windows.cend() ? nullptr : *found;
}

bool anyShown(const QWidget *except)
{
    return shown(except) != nullptr;
}

void openOver(QWidget *window)
{
    // The flag is only changed before showing, because changing window flags on a visible widget
    // hides it.
    if (!window || window->isVisible())
        return;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, anyShown(window));
}

void keepAbove(QWidget *box)
{
    if (box && !box->isVisible() && anyShown(box))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace quorvel::FloatingWindows
