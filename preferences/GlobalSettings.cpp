/*
 * Moves the application-wide settings between the user defaults and GlobalSettings' fields, where
 * the widgets read and edit them. The constructor hands the preferences controller four callbacks:
 * fill the "callto" menu, open, save and ask for changes. The destructor withdraws them. Opening
 * reads every value, clears the error and the changed mark, then emits controlsChanged. Saving
 * writes the values back, stores the name order in the edited location when it differs, stores the
 * hot keys and re-registers them. The badge boxes, the login item and the "callto" choice skip
 * this cycle and take effect on their own call.
 */
#include "GlobalSettings.h"

#include "GlobalHotKeys.h"
#include "HotKeyCodes.h"
#include "LocalizedStrings.h"
#include "LoginItem.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesController.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RVUserDefaults.h"
#include "SchemeHandlers.h"
#include "methods.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>

Q_LOGGING_CATEGORY(lcGlobalSettings, "quorvel.preferences.general")

namespace quorvel {

namespace {

const QString kCallto = QStringLiteral("callto");
// The name parts of a contact in the contact format's keys.
const QString kNameParts[] = { QStringLiteral("Firstname"), QStringLiteral("Surname"), QStringLiteral("Company") };

// Either test alone makes the key absent, so a stored number of -1 reads as absent too.
bool isAbsent(const QString &key)
{
    return methods::getDefaultsNumberForKey(key) == -1 || !RVApplicationHelper::prefKeyExists(key);
}

// A present key is true only when its stored value reads exactly 1.
bool boolOr(const QString &key, bool absent)
{
    return isAbsent(key) ? absent : methods::getDefaultsBoolForKey(key) == 1;
}

qint64 numberOr(const QString &key, qint64 absent)
{
    return isAbsent(key) ? absent : methods::getDefaultsNumberForKey(key);
}

// A stored hot key as text: the text form as stored, the older key code with its mask as the
// active layout names that key; the default when nothing usable is stored.
GlobalSettings::HotKey storedHotKey(const QString &codeKey, const QString &flagsKey, const QString &absent)
{
    const UserDefaults &defaults = RVUserDefaults::userDefaults();
    const auto combination = HotKeyCodes::storedCombination(defaults.value(codeKey), defaults.value(flagsKey));
    const QString text = combination ? HotKeyCodes::textForCombination(*combination) : QString();
    // An empty text, whether no combination was found or the layout gives it no name, falls back
    // to the default.
    return { text.isEmpty() ? absent : text };
}

// The text goes under the key code's key; the modifiers are part of it, so the older mask goes.
void storeHotKey(const GlobalSettings::HotKey &key, const QString &codeKey, const QString &flagsKey)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.remove(flagsKey);
    defaults.setValue(codeKey, key.text);
    defaults.synchronize();
}

} // namespace

// The three empty tokens make positions 0 to 2 indexable before the first open.
GlobalSettings::GlobalSettings(QVPreferencesController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_contactTokens(3)
{
    // The desktop portal confirms keys later than they are registered.
    connect(&GlobalHotKeys::shared(), &GlobalHotKeys::statusChanged, this, &GlobalSettings::hotKeysRegistered);
    // The controller calls these four callbacks. The destructor hands it an empty set, so no
    // callback outlives this object.
    controller.setGeneralPane({ [this] { setDefaultAppMenu(); }, [this] { openGlobalSettings(); },
        [this] { saveGlobalSettings(); }, [this] { return hasChanges(); } });
}

GlobalSettings::~GlobalSettings()
{
    m_controller.setGeneralPane({});
}

void GlobalSettings::openGlobalSettings()
{
    m_showOnStart = boolOr(QStringLiteral("showCallinglistOnStart"), true);
    m_loadOnStart = boolOr(QStringLiteral("ListAtStartup"), true);
    m_loadAfterCall = boolOr(QStringLiteral("ListAferCall"), true);
    // An interval of 14 gives a ticked box and the text "14". An absent key, 0 or a negative
    // number gives an unticked box and "".
    const qint64 interval = numberOr(QStringLiteral("ListDeleteInterval"), 0);
    m_deleteList = interval > 0;
    m_deleteListDays = m_deleteList ? QString::number(interval) : QString();
    m_menuDockState = static_cast<int>(numberOr(QStringLiteral("MENU_DOCK_STATE"), 2));
    m_newCallKey = savedHotKey(NewCallHotKey);
    m_listKey = savedHotKey(ListHotKey);
    m_showNewCalls = methods::getDefaultsBoolForKey(QStringLiteral("badgeNewCalls")) == 1;
    m_showAbsentiaCalls = methods::getDefaultsBoolForKey(QStringLiteral("badgeNewAbsentiaCalls")) == 1;
    m_startupItem = LoginItem::willStartAtLogin();

    // Reset at each open, so a position the format does not name stays empty instead of keeping a
    // token from before.
    m_contactTokens = QStringList(3);
    if (const auto location = m_controller.editPreferences()) {
        const ContactNameFormat format = location->contactFormat();
        for (auto it = format.cbegin(); it != format.cend(); ++it) {
            // Positions outside 0 to 2 are dropped. With Firstname:0, Surname:1, Company:2 the
            // tokens read the localized First name, Surname, Company in that order.
            if (it.value() >= 0 && it.value() < 3)
                m_contactTokens[it.value()] = tr_(it.key());
        }
    }
    // Cleared last, so hasChanges reports only edits made after this fill.
    m_errorText.clear();
    m_changed = false;
    emit controlsChanged();
}

void GlobalSettings::saveGlobalSettings()
{
    m_changed = false;
    methods::setDefaultsForBool(m_showOnStart, QStringLiteral("showCallinglistOnStart"));
    methods::setDefaultsForBool(m_loadOnStart, QStringLiteral("ListAtStartup"));
    methods::setDefaultsForBool(m_loadAfterCall, QStringLiteral("ListAferCall"));
    // An empty or unreadable field purges nothing, as the value 0 does.
    const int days = m_deleteList ? std::max(0, m_deleteListDays.trimmed().toInt()) : 0;
    // A negative entry such as "-5" is clamped to 0 too. With the box unticked, 0 is written
    // whatever the field holds.
    methods::setDefaultsForNumber(days, QStringLiteral("ListDeleteInterval"));

    ContactNameFormat format;
    // Turns each token's text back into its name part by comparing it with every localized part,
    // giving part-to-position pairs.
    for (int position = 0; position < m_contactTokens.size(); ++position) {
        for (const QString &part : kNameParts) {
            if (m_contactTokens.at(position) == tr_(part))
                format.insert(part, position);
        }
    }
    const auto location = m_controller.editPreferences();
    // Only a complete order is stored: all three parts found, a location being edited and an order
    // that differs. The callers' names are renewed even when the save fails; the failure is only
    // logged.
    if (location && format.size() == 3 && format != location->contactFormat()) {
        location->setContactFormat(format);
        const Result<void> saved = location->save();
        if (!saved.ok())
            qCWarning(lcGlobalSettings).noquote() << "the name order was not saved:" << saved.message();
        threadRenewContactCache();
    }

    methods::setDefaultsForNumber(m_menuDockState, QStringLiteral("MENU_DOCK_STATE"));
    storeHotKey(m_newCallKey, QStringLiteral("hotkeyCodeNewCall"), QStringLiteral("modifierFlagsNewCall"));
    storeHotKey(m_listKey, QStringLiteral("hotkeyCodeList"), QStringLiteral("modifierFlagsList"));
    // hotKeysRegistered is emitted even when no registration function was set, so the pane reads
    // the status again either way.
    if (m_registerHotKey)
        m_registerHotKey();
    emit hotKeysRegistered();
}

void GlobalSettings::threadRenewContactCache()
{
    // The store renames its cached callers in the new order and posts "RELOADCALLINGLIST".
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    // The renaming runs on a pool thread; when no store exists by then, nothing happens.
    QThreadPool::globalInstance()->start([location] {
        if (QVCallinglist *store = QVCallinglist::sharedInstance())
            store->updateCallerNamesUsePreferences(location);
    });
}

void GlobalSettings::setDefaultAppMenu()
{
    QStringList identifiers = SchemeHandlers::installedHandlers(kCallto);
    QString defaultHandler = SchemeHandlers::defaultHandler(kCallto);
    // With no default handler, this program's identifier is taken as the default.
    if (defaultHandler.isEmpty())
        defaultHandler = kOwnCalltoIdentifier;
    // The default is appended when it is not installed. For example, installed [a, b] with no
    // default gives [a, b, own] and selects index 2.
    if (!identifiers.contains(defaultHandler))
        identifiers << defaultHandler;
    m_calltoItems.clear();
    for (const QString &identifier : std::as_const(identifiers)) {
        const QString file = SchemeHandlers::applicationFile(identifier);
        QString title = file.isEmpty() ? QString() : SchemeHandlers::displayNameForFile(file);
        // This program by its name, also where its desktop file is not installed (run from
        // the build): a file name says nothing to the user.
        if (title.isEmpty() && identifier == kOwnCalltoIdentifier)
            title = QCoreApplication::applicationName();
        m_calltoItems.append({ identifier, title });
    }
    m_selectedCallto = static_cast<int>(identifiers.lastIndexOf(defaultHandler));
    emit controlsChanged();
}

void GlobalSettings::toogleDefaultPhoneApp(int index)
{
    // An index outside the items changes nothing and emits nothing.
    if (index < 0 || index >= m_calltoItems.size())
        return;
    const Result<bool> written = SchemeHandlers::setDefaultHandler(kCallto, m_calltoItems.at(index).identifier);
    // The selection moves only on success. On failure the emitted signal brings the pop-up back to
    // the previous entry and shows the message.
    m_errorText = written.ok() ? QString() : written.message();
    if (written.ok())
        m_selectedCallto = index;
    else
        qCWarning(lcGlobalSettings).noquote() << written.message();
    emit controlsChanged();
}

void GlobalSettings::toogleDeleteDays(bool on)
{
    // Either way the day field is emptied, so a ticked box starts blank and is marked as changed.
    edit(m_deleteList, on);
    edit(m_deleteListDays, QString());
    emit controlsChanged();
}

void GlobalSettings::toogelShowNewCalls(bool on)
{
    // Written to the defaults at once and not through edit, so hasChanges stays as it was.
    m_showNewCalls = on;
    methods::setDefaultsForBool(on, QStringLiteral("badgeNewCalls"));
}

void GlobalSettings::toogelShowAbsentiaCalls(bool on)
{
    m_showAbsentiaCalls = on;
    methods::setDefaultsForBool(on, QStringLiteral("badgeNewAbsentiaCalls"));
}

void GlobalSettings::toggleStartupItem(bool on)
{
    const Result<bool> done = on ? LoginItem::addAppAsLoginItem() : LoginItem::deleteAppFromLoginItem();
    m_errorText = done.ok() ? QString() : done.message();
    if (!done.ok())
        qCWarning(lcGlobalSettings).noquote() << done.message();
    // Read back from the login item rather than taken from the request, so a failed change leaves
    // the box showing the real state.
    m_startupItem = LoginItem::willStartAtLogin();
    emit controlsChanged();
}

bool GlobalSettings::hotKeysAvailable()
{
    return GlobalHotKeys::isAvailable();
}

GlobalSettings::HotKey GlobalSettings::savedHotKey(HotKeyId id)
{
    if (id == NewCallHotKey)
        return storedHotKey(QStringLiteral("hotkeyCodeNewCall"), QStringLiteral("modifierFlagsNewCall"), kDefaultNewCallKey);
    // Any id other than NewCallHotKey reads the list key.
    return storedHotKey(QStringLiteral("hotkeyCodeList"), QStringLiteral("modifierFlagsList"), kDefaultListKey);
}

QString GlobalSettings::hotKeysNote()
{
    switch (GlobalHotKeys::mechanism()) {
    case GlobalHotKeys::Mechanism::X11Grabs:
        break;
    case GlobalHotKeys::Mechanism::Portal:
        return tr_(QStringLiteral("pref_hotKeysPortal"));
    case GlobalHotKeys::Mechanism::None:
        return tr_(QStringLiteral("pref_hotKeysUnavailable"));
    }
    return QString();
}

QString GlobalSettings::hotKeyProblem(HotKeyId id)
{
    // NotRegistered, Registered and Unavailable give no text.
    switch (GlobalHotKeys::shared().status(id)) {
    case GlobalHotKeys::Status::Refused:
        return tr_(QStringLiteral("pref_hotKeyTaken"));
    case GlobalHotKeys::Status::UnknownKey:
        return tr_(QStringLiteral("pref_hotKeyNoKey"));
    case GlobalHotKeys::Status::Pending:
        return tr_(QStringLiteral("pref_hotKeyPending"));
    case GlobalHotKeys::Status::Declined:
        return tr_(QStringLiteral("pref_hotKeyDeclined"));
    case GlobalHotKeys::Status::NotRegistered:
    case GlobalHotKeys::Status::Registered:
    case GlobalHotKeys::Status::Unavailable:
        break;
    }
    return QString();
}

} // namespace quorvel
