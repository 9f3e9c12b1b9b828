#include "HotKeys.h"

#include "GlobalHotKeys.h"
#include "GlobalSettings.h"
#include "HotKeyCodes.h"
#include "LocalizedStrings.h"
#include "ShellRegistry.h"
#include "UserDefaults.h"

#include <QObject>

namespace quorvel::HotKeys {

namespace {

constexpr std::uint32_t kDefaultModifiers = HotKeyCodes::CmdKey | HotKeyCodes::OptionKey;

// The key as the desktop names it ("Ctrl+Alt+N"), or the older key code with its mask. A key never
// stored takes shownDefault, what the General pane shows for it, when one is given.
void registerFromDefaults(int id, const QString &codeKey, const QString &flagsKey, const QString &shownDefault = {})
{
    const UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.contains(codeKey)) {
        if (const auto shown = HotKeyCodes::combinationForText(shownDefault))
            GlobalHotKeys::shared().registerHotKey(id, *shown);
        return;
    }
    const auto combination = HotKeyCodes::storedCombination(defaults.value(codeKey), defaults.value(flagsKey));
    // A key that the recorder refuses (Tab, a bare letter), stored by an older version or by
    // hand, is never taken from the whole desktop.
    if (combination && HotKeyCodes::refusalForCombination(*combination) != HotKeyCodes::HotKeyRefusal::Usable)
        return;
    if (combination)
        GlobalHotKeys::shared().registerHotKey(id, *combination);
    else
        GlobalHotKeys::shared().registerHotKey(id, { 0, kDefaultModifiers });
}

QMetaObject::Connection g_handler;

} // namespace

namespace {

void registerBoth(bool withShownDefaults)
{
    GlobalHotKeys &keys = GlobalHotKeys::shared();
    // What the desktop's dialog names the keys by, where the desktop portal takes them.
    keys.setDescription(1, tr_(QStringLiteral("hotKeyNewCallDescription")));
    keys.setDescription(2, tr_(QStringLiteral("hotKeyListDescription")));
    if (!g_handler)
        g_handler = QObject::connect(&keys, &GlobalHotKeys::hotKeyPressed, &keys, &hotKeyEventHandler);
    keys.unregisterAll();
    registerFromDefaults(1, QStringLiteral("hotkeyCodeNewCall"), QStringLiteral("modifierFlagsNewCall"),
        withShownDefaults ? GlobalSettings::kDefaultNewCallKey : QString());
    registerFromDefaults(2, QStringLiteral("hotkeyCodeList"), QStringLiteral("modifierFlagsList"),
        withShownDefaults ? GlobalSettings::kDefaultListKey : QString());
}

} // namespace

void registerHotKey()
{
    registerBoth(false);
}

void registerHotKeyAtStart()
{
    registerBoth(true);
}

void hotKeyEventHandler(int id)
{
    const ShellRegistry &registry = ShellRegistry::shared();
    if (id == 2 && registry.openCallinglistWindow)
        registry.openCallinglistWindow();
    else if (id == 1 && registry.openNewCallWindow)
        registry.openNewCallWindow(true);
}

void install()
{
    ShellRegistry::shared().registerHotKey = &registerHotKey;
    ShellRegistry::shared().registerHotKeyAtStart = &registerHotKeyAtStart;
}

void clear()
{
    ShellRegistry::shared().registerHotKey = {};
    ShellRegistry::shared().registerHotKeyAtStart = {};
    QObject::disconnect(g_handler);
    g_handler = {};
    GlobalHotKeys::shared().unregisterAll();
}

} // namespace quorvel::HotKeys
