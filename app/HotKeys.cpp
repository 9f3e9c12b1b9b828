#include "HotKeys.h"

#include "GlobalHotKeys.h"
#include "HotKeyCodes.h"
#include "RVApplicationHelper.h"
#include "ShellRegistry.h"
#include "methods.h"

#include <QObject>

namespace quorvel::HotKeys {

namespace {

constexpr std::uint32_t kDefaultModifiers = HotKeyCodes::CmdKey | HotKeyCodes::OptionKey;

bool exists(const QString &key)
{
    return methods::getDefaultsNumberForKey(key) != -1 && RVApplicationHelper::prefKeyExists(key);
}

void registerFromDefaults(int id, const QString &codeKey, const QString &flagsKey)
{
    if (!exists(codeKey))
        return;
    const std::uint32_t modifiers = exists(flagsKey)
        ? HotKeyCodes::hotKeyModifiersForFlags(static_cast<std::uint32_t>(methods::getDefaultsNumberForKey(flagsKey)))
        : kDefaultModifiers;
    GlobalHotKeys::shared().registerHotKey(id, methods::getDefaultsNumberForKey(codeKey), modifiers);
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
