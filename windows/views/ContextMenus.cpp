#include "ContextMenus.h"

#include "LocalizedStrings.h"

#include <QAction>
#include <QMenu>

namespace quorvel {

void fillContextMenu(
    QMenu &menu, const CallerlistMenuItems &items, const std::function<void(CallerlistAction)> &trigger)
{
    menu.setTitle(tr_(QStringLiteral("menu_open")));
    for (const CallerlistMenuItem &item : items) {
        if (item.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(tr_(item.key));
        action->setObjectName(item.key);
        action->setEnabled(item.enabled);
        const CallerlistAction chosen = item.action;
        QObject::connect(action, &QAction::triggered, &menu, [trigger, chosen] { trigger(chosen); });
    }
}

} // namespace quorvel
