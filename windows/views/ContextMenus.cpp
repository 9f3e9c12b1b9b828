/*
 * Turns caller-list items into a menu of separators and actions; each action takes its item's key
 * as object name, gets a keyboard letter and its given enabled state, and reports the item's
 * action through trigger.
 */
#include "ContextMenus.h"

#include "LocalizedStrings.h"
#include "WindowKeys.h"

#include <QAction>
#include <QMenu>

namespace quorvel {

void fillContextMenu(
    QMenu &menu, const CallerlistMenuItems &items, const std::function<void(CallerlistAction)> &trigger)
{
    menu.setTitle(tr_(QStringLiteral("menu_open")));
    // Each item gets a letter of its own for the keyboard, in whatever language.
    QStringList texts;
    // Separators get an empty text so that the list stays index for index with items, as
    // texts.at(i) below needs.
    for (const CallerlistMenuItem &item : items)
        texts << (item.isSeparator() ? QString() : tr_(item.key));
    texts = WindowKeys::withMnemonics(texts);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const CallerlistMenuItem &item = items.at(i);
        if (item.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(texts.at(i));
        action->setObjectName(item.key);
        action->setEnabled(item.enabled);
        const CallerlistAction chosen = item.action;
        if (chosen == CallerlistAction::CallNumber)
            action->setShortcut(callBackShortcut());
        // trigger and chosen are copied into the lambda; the connection lasts only as long as the
        // menu does.
        QObject::connect(action, &QAction::triggered, &menu, [trigger, chosen] { trigger(chosen); });
    }
}

} // namespace quorvel
