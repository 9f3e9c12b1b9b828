#pragma once

class QAction;
class QMenu;

namespace quorvel {

class QVMenuItem
{
public:
    // Appends a separator to the menu and answers it.
    static QAction *createSeparatorItem(QMenu *menu);
};

} // namespace quorvel
