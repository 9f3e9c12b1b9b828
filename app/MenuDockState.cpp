/*
 * Turns the stored "MENU_DOCK_STATE" value into the pair of status-item and dock-icon flags, and
 * narrows that pair to dock-only when no tray exists.
 */
#include "MenuDockState.h"

#include "UserDefaults.h"

namespace quorvel {

MenuDockState MenuDockState::fromValue(const QVariant &stored)
{
    // An absent value shows both, the same as a stored 2.
    if (!stored.isValid())
        return {true, true};
    bool isNumber = false;
    // A true flag or a fraction can also convert to an int, so the next test rejects both; only a
    // whole number names a state.
    const int value = stored.toInt(&isNumber);
    // Only whole numbers name a state; a flag or a fraction is "any other value".
    if (!isNumber || stored.typeId() == QMetaType::Bool || stored.toDouble() != value)
        return {false, false};
    switch (value) {
    case 0:
        return {true, false};
    case 1:
        return {false, true};
    case 2:
        return {true, true};
    default:
        return {false, false};
    }
}

MenuDockState MenuDockState::fromDefaults()
{
    return fromValue(UserDefaults::standard().value(QStringLiteral("MENU_DOCK_STATE")));
}

MenuDockState MenuDockState::forTray(bool trayAvailable) const
{
    if (trayAvailable)
        return *this;
    // Without a tray the stored choice is ignored: the result is always dock only.
    return {false, true};
}

} // namespace quorvel
