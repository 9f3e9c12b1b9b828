#pragma once

#include "CallerlistMenu.h"

#include <functional>

class QMenu;
class QWidget;

namespace quorvel {

// Builds a context menu titled "menu_open" from its items; choosing one calls trigger.
// Items keep the enabled state they were given.
void fillContextMenu(
    QMenu &menu, const CallerlistMenuItems &items, const std::function<void(CallerlistAction)> &trigger);

} // namespace quorvel
