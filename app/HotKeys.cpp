#include "HotKeys.h"

#include "GlobalHotKeys.h"
#include "HotKeyCodes.h"
#include "ShellRegistry.h"
#include "UserDefaults.h"

#include <QObject>

namespace quorvel::HotKeys {

namespace {

constexpr std::uint32_t kDefaultModifiers = HotKeyCodes::CmdKey | HotKeyCodes::OptionKey;

void registerFromDefaults(int id, const QString &codeKey, const QString &flagsKey)
{
    // The key as the desktop names it ("Ctrl+Alt+N"), or the older key code with its mask.
    const UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.contains(codeKey))
        return;
    const auto combination = HotKeyCodes::storedCombination(defaults.value(codeKey), defaults.value(flagsKey));
    if (combination)
        GlobalHotKeys::shared().registerHotKey(id, *combination);
    else
        GlobalHotKeys::shared().registerHotKey(id, { 0, kDefaultModifiers });
}

QMetaObject::Connection g_handler;

} // namespace

void registerHotKey()
{
    GlobalHotKeys &keys = GlobalHotKeys::shared();
    if (!g_handler)
        g_handler = QObject::connect(&keys, &GlobalHotKeys::hotKeyPressed, &keys, &hotKeyEventHandler);
    keys.unregisterAll();
    registerFromDefaults(1, QStringLiteral("hotkeyCodeNewCall"), QStringLiteral("modifierFlagsNewCall"));
    registerFromDefaults(2, QStringLiteral("hotkeyCodeList"), QStringLiteral("modifierFlagsList"));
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
}

void clear()
{
    ShellRegistry::shared().registerHotKey = {};
    QObject::disconnect(g_handler);
    g_handler = {};
    GlobalHotKeys::shared().unregisterAll();
}

} // namespace quorvel::HotKeys
