#include "FloatingWindows.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace quorvel::FloatingWindows {

bool anyShown(const QWidget *except)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [except](const QWidget *window) {
        return window != except && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

void keepAbove(QWidget *box)
{
    if (box && !box->isVisible() && anyShown(box))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace quorvel::FloatingWindows
