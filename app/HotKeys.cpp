#include "HotKeys.h"

#include "GlobalHotKeys.h"
#include "GlobalSettings.h"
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

// The key of a stored code; a code never stored takes shownCode when there is one (>= 0).
void registerFromDefaults(int id, const QString &codeKey, const QString &flagsKey, int shownCode = -1)
{
    if (exists(codeKey)) {
        const std::uint32_t modifiers = exists(flagsKey)
            ? HotKeyCodes::hotKeyModifiersForFlags(
                  static_cast<std::uint32_t>(methods::getDefaultsNumberForKey(flagsKey)))
            : kDefaultModifiers;
        GlobalHotKeys::shared().registerHotKey(id, methods::getDefaultsNumberForKey(codeKey), modifiers);
    } else if (shownCode >= 0) {
        // What the General pane shows for a key never recorded: its code with its modifiers.
        GlobalHotKeys::shared().registerHotKey(id, shownCode,
            HotKeyCodes::hotKeyModifiersForFlags(static_cast<std::uint32_t>(GlobalSettings::kDefaultModifierFlags)));
    }
}

QMetaObject::Connection g_handler;

} // namespace

namespace {

void registerBoth(bool withShownDefaults)
{
    GlobalHotKeys &keys = GlobalHotKeys::shared();
    if (!g_handler)
        g_handler = QObject::connect(&keys, &GlobalHotKeys::hotKeyPressed, &keys, &hotKeyEventHandler);
    keys.unregisterAll();
    registerFromDefaults(1, QStringLiteral("hotkeyCodeNewCall"), QStringLiteral("modifierFlagsNewCall"),
        withShownDefaults ? GlobalSettings::kDefaultNewCallKeyCode : -1);
    registerFromDefaults(2, QStringLiteral("hotkeyCodeList"), QStringLiteral("modifierFlagsList"),
        withShownDefaults ? GlobalSettings::kDefaultListKeyCode : -1);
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
