#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace quorvel {

// One entry of a menu as the shell builds it, free of any toolkit: an item or a separator.
// The views turn entries into their own menu items.
struct MenuEntry
{
    bool separator = false;
    QString title;
    // A second line under the title; empty for a plain item.
    QString subtitle;
    // The name of the entry's picture ("in_menu", "status-available", ...); empty for none.
    QString image;
    bool checked = false;
    bool enabled = true;
    qint64 tag = 0;
    // What the entry acts on when chosen (the call entry, the location's uid, ...).
    QVariant payload;
    // The entries of the submenu the entry opens; empty for a plain item.
    QList<MenuEntry> submenu;

    static MenuEntry makeSeparator()
    {
        MenuEntry entry;
        entry.separator = true;
        return entry;
    }

    bool operator==(const MenuEntry &) const = default;
};

// Whether a switch of the menus can be used and is ticked.
struct MenuSwitchState
{
    bool enabled = true;
    bool checked = false;

    bool operator==(const MenuSwitchState &) const = default;
};

} // namespace quorvel
