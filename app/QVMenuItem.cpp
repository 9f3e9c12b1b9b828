/*
 * Adds a separator to a menu; a null menu gives nullptr.
 */
#include "QVMenuItem.h"

#include <QMenu>

namespace quorvel {

QAction *QVMenuItem::createSeparatorItem(QMenu *menu)
{
    return menu ? menu->addSeparator() : nullptr;
}

} // namespace quorvel
