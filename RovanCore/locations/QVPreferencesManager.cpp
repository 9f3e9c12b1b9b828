/*
 * Keeps the in-memory list of locations and the current one in step with two user defaults:
 * "Locations" (a map from uid to the stored entry) and "CurrentLocation" (a uid). The single
 * instance runs startUp when it is first made. That call makes sure the defaults file exists,
 * converts the older "Profiles" array into uid-keyed locations (moving their keyring items), and
 * then loads every location and activates the current one. m_mutex guards only m_current,
 * m_currentUID and m_locations; the defaults and the keyring are written outside it. Adding and
 * removing a location update the defaults, the list, the keyring and the calling-list store
 * together.
 */
#include "QVPreferencesManager.h"

#include "ApplicationNames.h"
#include "CallinglistStore.h"
#include "Keyring.h"
#include "LocalizedStrings.h"
#include "AtomicFile.h"
#include "PrivateFiles.h"
#include "RVUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLocations, "quorvel.locations")

namespace quorvel {

namespace {

// The two user-default keys: the uid-to-entry map, and the uid of the location in use.
const QString kLocations = QStringLiteral("Locations");
const QString kCurrentLocation = QStringLiteral("CurrentLocation");

// Keyring service "<prefix>.<purpose>.<id>". During conversion the id is the old 1-based position;
// afterwards it is the uid. For example, "FTPPass" with uid U gives "<prefix>.FTPPass.U".
QString service(const QString &purpose, const QString &id)
{
    return ApplicationNames::keychainServicePrefix() % QLatin1Char('.') % purpose % QLatin1Char('.') % id;
}

// The three keyring items each location may own. Conversion and removal walk this list, so every
// item is moved or deleted.
const QStringList &passwordPurposes()
{
    static const QStringList purposes{QStringLiteral("Profile"), QStringLiteral("RemotePass"),
                                      QStringLiteral("FTPPass")};
    return purposes;
}

// The stored entry of a fresh location. The port list has 3 analog entries, one ISDN heading, 8
// ISDN and 6 DECT, which makes 18, each marked as shown. "Prefixis" holds one empty text for each
// of the four prefix kinds.
QVariantMap newLocationEntry(qint64 profile)
{
    QVariantList ports;
    const auto shown = [&ports](const QString &title) { ports.append(QVariant(QVariantList{title, true})); };
    for (int i = 1; i <= 3; ++i)
        shown(QStringLiteral("Analog %1").arg(i));
    shown(tr_(QStringLiteral("ISDNDevices")));
    for (int i = 1; i <= 8; ++i)
        shown(QStringLiteral("ISDN %1").arg(i));
    for (int i = 1; i <= 6; ++i)
        shown(QStringLiteral("DECT %1").arg(i));

    return {
        {QStringLiteral("AppleScript"), QVariantList()},
        {QStringLiteral("AppleScriptParams"), QVariantMap()},
        {QStringLiteral("BoxLanguage"), QString()},
        {QStringLiteral("CallAutoClose"), false},
        {QStringLiteral("CallMonitor"), true},
        {QStringLiteral("Lines"), QVariantList()},
        {QStringLiteral("FaxLines"), QVariantList()},
        {QStringLiteral("FaxHeader"), QString()},
        {QStringLiteral("cbc"), QVariantList()},
        {QStringLiteral("cbcUse"), false},
        {QStringLiteral("ConfirmDial"), true},
        {QStringLiteral("DefaultCallArt"), 0},
        {QStringLiteral("dialport"), 1},
        {QStringLiteral("hideOwnNumber"), false},
        {QStringLiteral("Host"), kDefaultRouterHost},
        {QStringLiteral("userName"), QString()},
        {QStringLiteral("Name"), QString(tr_(QStringLiteral("Location")) % QLatin1Char(' ') % QString::number(profile))},
        {QStringLiteral("Extensions"), toVariantList(extensionEntriesFromPorts(ports))},
        {QStringLiteral("Prefixis"), QStringList{QString(), QString(), QString(), QString()}},
        {QStringLiteral("reverseSearch"), true},
        {QStringLiteral("showCallOptions"), true},
        {QStringLiteral("showNotifierMonitor"), false},
        {QStringLiteral("showUserNC"), false},
        {QStringLiteral("RemoteAccess"), false},
        {QStringLiteral("RemoteHost"), QString()},
        {QStringLiteral("RemoteUser"), QString()},
        {QStringLiteral("RemoteSSLPort"), 443},
        {QStringLiteral("AutoRemoteAccess"), false},
        {QStringLiteral("Broadcast"), QString()},
        {QStringLiteral("MAC"), QString()},
        {QStringLiteral("FTPUserName"), QString()},
        {QStringLiteral("FTPSSL"), true},
        {QStringLiteral("Profile"), profile},
        {QStringLiteral("WakeOnLan"), QVariantList()},
    };
}

} // namespace

QVPreferencesManager &QVPreferencesManager::sharedManager()
{
    // Function-local statics are created once, under the compiler's lock.
    static QVPreferencesManager manager;
    return manager;
}

QVPreferencesManager::QVPreferencesManager()
{
    startUp();
}

// The order matters. Conversion reads the defaults file, which must exist first. updateProfiles
// reads only "Locations", which conversion may have just written.
void QVPreferencesManager::startUp()
{
    fixDefaultsIfNeeded();
    convertToUniqueProfiles();
    updateProfiles();
}

std::shared_ptr<QVPreferences> QVPreferencesManager::currentPreferences() const
{
    QMutexLocker lock(&m_mutex);
    return m_current;
}

void QVPreferencesManager::setCurrentPreferences(std::shared_ptr<QVPreferences> preferences)
{
    QMutexLocker lock(&m_mutex);
    m_current = std::move(preferences);
}

QList<std::shared_ptr<QVPreferences>> QVPreferencesManager::locations() const
{
    QMutexLocker lock(&m_mutex);
    return m_locations;
}

void QVPreferencesManager::setLocations(const QList<std::shared_ptr<QVPreferences>> &locations)
{
    QMutexLocker lock(&m_mutex);
    m_locations = locations;
}

QString QVPreferencesManager::currentUID() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentUID;
}

void QVPreferencesManager::setCurrentUID(const QString &uid)
{
    QMutexLocker lock(&m_mutex);
    m_currentUID = uid;
}

void QVPreferencesManager::makeCurrent(std::shared_ptr<QVPreferences> location, const QString &uid)
{
    QMutexLocker lock(&m_mutex);
    m_current = std::move(location);
    m_currentUID = uid;
}

// A stable sort, so locations with equal profile numbers keep their current order. Each comparison
// locks the two locations' own mutexes while the manager mutex is held.
void QVPreferencesManager::sortLocations()
{
    QMutexLocker lock(&m_mutex);
    std::stable_sort(m_locations.begin(), m_locations.end(),
                     [](const auto &a, const auto &b) { return a->activeProfileInt() < b->activeProfileInt(); });
}

// Acts only when the defaults file is missing: it writes an encoded empty map into a private
// folder and rereads it. A failed write is only logged, and startup goes on.
void QVPreferencesManager::fixDefaultsIfNeeded()
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    const QString path = defaults.path();
    if (QFileInfo::exists(path))
        return;
    qCInfo(lcLocations).noquote() << "defaultsPath does not exist. recreate it:" << path;
    PrivateFiles::makePrivateFolder(QFileInfo(path).absolutePath());
    if (const Result<void> written = AtomicFile::write(path, UserDefaults::encode({})); !written)
        qCWarning(lcLocations).noquote() << "cannot create" << path << written.message();
    defaults.synchronize();
}

// Runs once: only while old "Profiles" exist and "Locations" does not. Position i+1 becomes the
// profile number. With three profiles and "ActiveProfile" 2, the second one's new uid becomes
// current. When no position matches, the stored current uid is an empty string.
void QVPreferencesManager::convertToUniqueProfiles()
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    if (!defaults.contains(QStringLiteral("Profiles")) || defaults.contains(kLocations))
        return;

    const QVariantList profiles = defaults.value(QStringLiteral("Profiles")).toList();
    const qint64 active = defaults.value(QStringLiteral("ActiveProfile")).toLongLong();
    QVariantMap locations;
    QString currentUid;
    for (int i = 0; i < profiles.size(); ++i) {
        const qint64 position = i + 1;
        QVariantMap entry = profiles.at(i).toMap();
        entry.insert(QStringLiteral("Profile"), position);
        const QString uid = uniqueID();
        locations.insert(uid, entry);
        if (position == active)
            currentUid = uid;
        for (const QString &purpose : passwordPurposes())
            convertKeychainService(service(purpose, QString::number(position)), service(purpose, uid), QString());
    }
    defaults.setValue(kCurrentLocation, currentUid);
    defaults.setValue(kLocations, locations);
    defaults.synchronize();
    qCInfo(lcLocations) << "converted" << profiles.size() << "older profiles into locations";
}

// Moves one keyring item. When the old service has no password, nothing happens and nothing is
// written.
void QVPreferencesManager::convertKeychainService(const QString &oldService, const QString &newService,
                                                  const QString &key)
{
    const QString account = ApplicationNames::keychainAccountForKey(key);
    Keyring &keyring = Keyring::shared();
    const auto password = keyring.readPassword(oldService, account);
    if (!password)
        return;
    // The old item goes only once the new one holds the password: a failed store loses nothing.
    if (keyring.writePassword(newService, account, password.value()))
        keyring.deletePassword(oldService, account);
}

// Drops only the manager's references; code still holding a location's shared pointer keeps a
// working object.
void QVPreferencesManager::releaseObjects()
{
    QMutexLocker lock(&m_mutex);
    m_current.reset();
    m_locations.clear();
}

// Rebuilds the list from the stored map. A QVariantMap iterates in key order, so until
// sortLocations runs the list is in uid order, and activateCurrentLocation sees it that way.
void QVPreferencesManager::updateProfiles()
{
    releaseObjects();
    const QVariantMap stored = RVUserDefaults::userDefaults().value(kLocations).toMap();
    QList<std::shared_ptr<QVPreferences>> loaded;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it.key().isEmpty()) {
            qCWarning(lcLocations) << "ignoring a stored location without uid";
            continue;
        }
        loaded.append(QVPreferences::initWithLocationUID(it.key()));
    }
    setLocations(loaded);
    activateCurrentLocation();
    sortLocations();
}

// Four outcomes. With no "CurrentLocation" key, the current location is a dummy with an empty uid.
// A known uid is reloaded in place, so every holder of that object sees the stored values. An
// unknown uid falls back to the last listed location, which is also written back as current. With
// no locations at all, the current location is a dummy and a warning is logged.
void QVPreferencesManager::activateCurrentLocation()
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.synchronize();
    if (!defaults.contains(kCurrentLocation)) {
        // The normal state before the first location is set up: nothing wrong.
        qCDebug(lcLocations) << "no current location yet";
        makeCurrent(QVPreferences::initWithDummy(), QString());
        return;
    }
    const QString uid = defaults.value(kCurrentLocation).toString();
    if (const auto location = locationPreferencesForUID(uid)) {
        location->loadPreferencesWithLocationUID(uid);
        makeCurrent(location, uid);
        return;
    }
    const auto all = locations();
    if (!all.isEmpty()) {
        const auto last = all.last();
        const QString lastUid = last->uid();
        last->loadPreferencesWithLocationUID(lastUid);
        makeCurrent(last, lastUid);
        defaults.setValue(kCurrentLocation, lastUid);
        defaults.synchronize();
        return;
    }
    qCWarning(lcLocations).noquote() << "Error activating location with uid (location not found):" << uid;
    makeCurrent(QVPreferences::initWithDummy(), QString());
}

// The uid is stored before activating; an unknown uid then takes the fallback path above.
void QVPreferencesManager::activateCurrentLocationForID(const QString &uid)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.setValue(kCurrentLocation, uid);
    defaults.synchronize();
    activateCurrentLocation();
}

// Collects the profile numbers in use, taken from a snapshot of the list.
qint64 QVPreferencesManager::newProfileNumber() const
{
    QList<qint64> used;
    for (const auto &location : locations())
        used.append(location->activeProfileInt());
    return newProfileNumberAmong(used);
}

// Takes the store's largest number plus one when a store is registered, otherwise the largest
// number in use. The result is at least 1. Only a clash moves it past the largest number in use.
// Examples: no store, used {1,3} gives candidate 3, taken, so max(4,4)=4. Nothing used gives 1.
// Store maximum 5 with used {2} gives 6.
qint64 QVPreferencesManager::newProfileNumberAmong(const QList<qint64> &used)
{
    qint64 candidate = 0;
    if (CallinglistStore *store = CallinglistStore::registeredStore()) {
        candidate = store->getMaxProfileNumber() + 1;
    } else {
        for (const qint64 profile : used)
            candidate = std::max(candidate, profile);
    }
    // Bookkeeping rows of the store live under minus the profile number, so 0 is never used.
    candidate = std::max<qint64>(candidate, 1);

    qint64 largest = 0;
    bool taken = false;
    for (const qint64 profile : used) {
        largest = std::max(largest, profile);
        taken = taken || profile == candidate;
    }
    if (!taken)
        return candidate;
    return std::max(largest + 1, candidate + 1);
}

// The entry is written to the defaults before the object is made, because initWithLocationUID
// loads from there. The new uid becomes current only when no current uid is stored yet, and the
// in-memory current location is left as it is. The date format default is set only once.
QString QVPreferencesManager::addNewLocation()
{
    const qint64 profile = newProfileNumber();
    const QVariantMap entry = newLocationEntry(profile);
    const QString uid = uniqueID();

    UserDefaults &defaults = RVUserDefaults::userDefaults();
    if (!defaults.contains(kCurrentLocation))
        defaults.setValue(kCurrentLocation, uid);
    if (!defaults.contains(QStringLiteral("dateFormatString")))
        defaults.setValue(QStringLiteral("dateFormatString"), QStringLiteral("dd.MM.yyyy HH:mm"));
    QVariantMap stored = defaults.value(kLocations).toMap();
    stored.insert(uid, entry);
    defaults.setValue(kLocations, stored);
    defaults.synchronize();

    {
        const auto location = QVPreferences::initWithLocationUID(uid);
        QMutexLocker lock(&m_mutex);
        m_locations.append(location);
    }
    sortLocations();

    // Gives the new profile its default smart list, built from one condition with zeros and empty
    // text.
    if (CallinglistStore *store = CallinglistStore::registeredStore()) {
        store->insertSmartListForProfile(QString::number(profile), tr_(QStringLiteral("smart_today")),
                                         {SmartCondition{0, 0, QString()}});
    }
    return uid;
}

// An unknown uid returns false and changes nothing. wasCurrent is taken before the location leaves
// the list, since the comparison needs the current object.
bool QVPreferencesManager::removeLocationForID(const QString &uid)
{
    const auto location = locationPreferencesForUID(uid);
    if (!location)
        return false;
    const bool wasCurrent = isUIDCurrentLocation(uid);

    // The account for an empty key, the same account conversion wrote to, so all three items of
    // the uid are deleted.
    const QString account = ApplicationNames::keychainAccountForKey(QString());
    for (const QString &purpose : passwordPurposes())
        Keyring::shared().deletePassword(service(purpose, uid), account);

    if (CallinglistStore::registeredStore()) {
        // Deleted on the next pass of the run loop, after the caller has finished with the location.
        const QString profile = location->activeProfile();
        // The profile text is captured by value, and the store is looked up again when the timer
        // fires. The deletion needs a running event loop.
        QTimer::singleShot(0, [profile] {
            if (CallinglistStore *store = CallinglistStore::registeredStore())
                store->deleteProfile(profile);
        });
    }

    {
        QMutexLocker lock(&m_mutex);
        m_locations.removeAll(location);
    }
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    QVariantMap stored = defaults.value(kLocations).toMap();
    stored.remove(uid);
    // Removing the last location clears both keys, so isConfigured turns false, and leaves a dummy
    // as current.
    if (stored.isEmpty()) {
        // Without any location the next start is a first start again.
        defaults.remove(kLocations);
        defaults.remove(kCurrentLocation);
        defaults.synchronize();
        makeCurrent(QVPreferences::initWithDummy(), QString());
        return true;
    }
    defaults.setValue(kLocations, stored);
    defaults.synchronize();

    if (!wasCurrent)
        return true;

    // The list is sorted by profile number, so the location with the highest number becomes
    // current. The in-memory list and the stored map are expected to match here.
    const auto remaining = locations();
    if (!remaining.isEmpty())
        defaults.setValue(kCurrentLocation, remaining.last()->uid());
    defaults.synchronize();
    activateCurrentLocation();
    return true;
}

// False while there is no current location.
bool QVPreferencesManager::isUIDCurrentLocation(const QString &uid) const
{
    const auto current = currentPreferences();
    return current && current->uid() == uid;
}

// Linear search; the first location with a matching uid wins, and null means none.
std::shared_ptr<QVPreferences> QVPreferencesManager::locationPreferencesForUID(const QString &uid) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto &location : m_locations) {
        if (location->uid() == uid)
            return location;
    }
    return nullptr;
}

std::shared_ptr<QVPreferences> QVPreferencesManager::locationPreferencesForProfile(const QString &profile) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto &location : m_locations) {
        if (location->activeProfile() == profile)
            return location;
    }
    return nullptr;
}

// Matches by object identity, not by uid, so only an object in the list is found.
QString QVPreferencesManager::UIDForLocation(const QVPreferences *location) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto &candidate : m_locations) {
        if (candidate.get() == location)
            return candidate->uid();
    }
    return QString();
}

// First match by number. An empty uid means no listed location has that profile.
QString QVPreferencesManager::UIDForProfileNumber(qint64 profile) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto &location : m_locations) {
        if (location->activeProfileInt() == profile)
            return location->uid();
    }
    return QString();
}

// While a dummy is current the uid is empty, and nothing is written.
bool QVPreferencesManager::saveCurrentLocationValue(const QVariant &value, const QString &key)
{
    return saveLocationValue(value, key, currentUID());
}

// Writes one key into the uid's entry; an unknown uid gets a new entry holding only that key. The
// result is whether synchronize succeeded.
bool QVPreferencesManager::saveLocationValue(const QVariant &value, const QString &key, const QString &uid)
{
    if (uid.isEmpty())
        return false;
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    QVariantMap stored = defaults.value(kLocations).toMap();
    QVariantMap entry = stored.value(uid).toMap();
    entry.insert(key, value);
    stored.insert(uid, entry);
    defaults.setValue(kLocations, stored);
    return defaults.synchronize();
}

// Configured only when the stored current uid names an existing entry; an empty uid or a missing
// entry means not configured.
bool QVPreferencesManager::isConfigured()
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.synchronize();
    if (!defaults.contains(kLocations) || !defaults.contains(kCurrentLocation))
        return false;
    return defaults.value(kLocations).toMap().contains(defaults.value(kCurrentLocation).toString());
}

// A random UUID in upper case without braces, used as the map key and in keyring service names.
QString QVPreferencesManager::uniqueID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quorvel
