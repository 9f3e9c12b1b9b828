/*
 * Holds one location's settings behind m_mutex. It loads them from the stored "Locations"
 * dictionary under the location's uid, writes them back, and reads its three passwords from the
 * keyring only when they are first needed. Loading fills every field, using defaults for an
 * unknown uid, and marks the passwords pending. save and currentFTPPass call readPendingPasswords,
 * which reads the keyring under a separate keyring mutex while m_mutex is free. The factories
 * create a shared instance and pass it to the registered session factory. The FTP getters then
 * consult that session's rights. Login state such as session ids is reset on every load, and save
 * leaves it out.
 */
#include "QVPreferences.h"

#include "ApplicationNames.h"
#include "Clock.h"
#include "Keyring.h"
#include "NotificationCenter.h"
#include "QVPreferencesManager.h"
#include "RouterTypes.h"
#include "RVUserDefaults.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPreferences, "quorvel.preferences")

namespace quorvel {

namespace {

const QString kLocations = QStringLiteral("Locations");

// A plain function pointer held atomically, so setSessionFactory and the factories may run on
// different threads. It is null until a factory is registered.
std::atomic<QVPreferences::SessionFactory> s_sessionFactory{nullptr};

void giveSession(QVPreferences &location)
{
    // Without a registered factory nothing is done. The FTP getters then see no session and treat
    // the rights as 0.
    if (const QVPreferences::SessionFactory factory = s_sessionFactory.load())
        factory(location);
}

ContactNameFormat defaultContactFormat()
{
    return {{QStringLiteral("Firstname"), 0}, {QStringLiteral("Surname"), 1}, {QStringLiteral("Company"), 2}};
}

QList<bool> defaultLoadVoicemails()
{
    // Five flags, all on. A location gets these when nothing is stored or the stored value is not
    // a plain list.
    return {true, true, true, true, true};
}

// The locale's numeric day, month, four-digit year, hours and minutes. The calendar year is used
// on purpose: a week-based year shows the wrong year around New Year.
QString localeDateFormatString()
{
    const QLocale locale;
    // The C locale gets a fixed day.month.year form with a 24-hour time.
    if (locale.language() == QLocale::C)
        return QStringLiteral("dd.MM.yyyy HH:mm");
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // The steps widen a two-digit year first, then double a single day or month letter only when
    // no doubled form exists. For example, "M/d/yy" becomes "M/d/yyyy", then "M/dd/yyyy", then
    // "MM/dd/yyyy".
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    if (!date.contains(QLatin1String("dd")))
        date.replace(QLatin1Char('d'), QLatin1String("dd"));
    if (!date.contains(QLatin1String("MM")))
        date.replace(QLatin1Char('M'), QLatin1String("MM"));
    return date % QLatin1Char(' ') % locale.timeFormat(QLocale::ShortFormat);
}

// The three keyring items of a location.
QString profileService(const QString &uid)
{
    // Each service name joins the shared prefix, the kind of password and the location's uid. All
    // three use the same account, so two locations never share an item.
    return ApplicationNames::keychainServicePrefix() % QStringLiteral(".Profile.") % uid;
}
QString remotePassService(const QString &uid)
{
    return ApplicationNames::keychainServicePrefix() % QStringLiteral(".RemotePass.") % uid;
}
QString ftpPassService(const QString &uid)
{
    return ApplicationNames::keychainServicePrefix() % QStringLiteral(".FTPPass.") % uid;
}
QString keyringAccount()
{
    return ApplicationNames::keychainAccountForKey(QString());
}

// A missing or unreadable item gives "".
QString readPassword(const QString &service)
{
    // valueOr discards the error kind. Only the router password keeps its source, through
    // readRouterPassword.
    return Keyring::shared().readPassword(service, keyringAccount()).valueOr(QString());
}

// The router password with where it came from; a missing one is said in the log.
std::pair<QString, QVPreferences::PasswordSource> readRouterPassword(const QString &uid)
{
    const auto read = Keyring::shared().readPassword(profileService(uid), keyringAccount());
    if (read)
        return {read.value(), QVPreferences::PasswordSource::Keyring};
    // NotFound means no router password is stored for this uid. Refused means the locked keyring
    // was not opened. Both are logged and give an empty password.
    if (read.error().code == Keyring::NotFound) {
        qCWarning(lcPreferences).noquote() << "no password is stored in the keyring for location" << uid;
        return {QString(), QVPreferences::PasswordSource::MissingInKeyring};
    }
    if (read.error().code == Keyring::Refused) {
        qCWarning(lcPreferences).noquote() << "the keyring is locked and was not opened; the password of location"
                                           << uid << "cannot be read";
        return {QString(), QVPreferences::PasswordSource::KeyringRefused};
    }
    qCWarning(lcPreferences).noquote() << "the keyring is not available; the password of location" << uid
                                       << "cannot be read:" << read.error().message;
    // Unavailable is reported as such, and every other error code is reported as missing. The log
    // still carries the error's message.
    const auto source = read.error().code == Keyring::Unavailable ? QVPreferences::PasswordSource::KeyringUnavailable
                                                                  : QVPreferences::PasswordSource::MissingInKeyring;
    return {QString(), source};
}

// The dialing prefixes a location must have: international prefix, country code, trunk prefix
// and area code, empty where not stored.
QStringList fourPrefixes(QStringList stored)
{
    // Pads to four entries but keeps any extra ones, so ["00", "49"] becomes ["00", "49", "", ""].
    while (stored.size() < 4)
        stored.append(QString());
    return stored;
}

QVariantList list(const QVariantMap &entry, const QString &key)
{
    // Goes through storedArray, so a text under the key gives an empty list instead of its
    // characters.
    return storedArray(entry.value(key));
}

QString text(const QVariantMap &entry, const QString &key)
{
    return entry.value(key).toString();
}

bool boolean(const QVariantMap &entry, const QString &key, bool missing = false)
{
    const QVariant value = entry.value(key);
    // Only an absent or invalid value gives the fallback. Every call in the load passes none, so
    // an absent switch loads as false.
    return value.isValid() ? value.toBool() : missing;
}

// Integer value of a number or of a text holding one.
qint64 integer(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    // Texts are trimmed first, so " 2 " gives 2. A non-numeric text or an absent key gives 0.
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toLongLong();
    return value.toLongLong();
}

QMap<QString, QStringList> scriptParams(const QVariant &stored)
{
    QMap<QString, QStringList> params;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        params.insert(it.key(), it->typeId() == QMetaType::QString ? QStringList{it->toString()} : it->toStringList());
    return params;
}

QVariantMap storedScriptParams(const QMap<QString, QStringList> &params)
{
    QVariantMap map;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        map.insert(it.key(), *it);
    return map;
}

ContactNameFormat contactFormatFrom(const QVariant &stored)
{
    // An absent value gives the default format. A present value that is not a dictionary gives an
    // empty format rather than the default.
    if (!stored.isValid())
        return defaultContactFormat();
    ContactNameFormat format;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        format.insert(it.key(), it->toInt());
    return format;
}

QVariantMap storedContactFormat(const ContactNameFormat &format)
{
    QVariantMap map;
    for (auto it = format.cbegin(); it != format.cend(); ++it)
        map.insert(it.key(), *it);
    return map;
}

QList<bool> loadVoicemailsFrom(const QVariant &stored)
{
    if (!stored.isValid())
        return defaultLoadVoicemails();
    QList<bool> flags;
    // A value of any other type, a text list included, also gives the defaults. A stored plain
    // list keeps its own length, even if it is not five.
    if (stored.typeId() != QMetaType::QVariantList)
        return defaultLoadVoicemails();
    for (const auto &value : stored.toList())
        flags.append(value.toBool());
    return flags;
}

QVariantList storedFlags(const QList<bool> &flags)
{
    QVariantList list;
    for (bool flag : flags)
        list.append(flag);
    return list;
}

} // namespace

QVPreferences::QVPreferences()
{
    // setDefaultsLocked and resetRunTimeLocked run with m_mutex held, and every caller in this
    // class takes it first.
    QMutexLocker lock(&m_mutex);
    setDefaultsLocked();
}

QVPreferences::~QVPreferences() = default;

std::shared_ptr<QVPreferences> QVPreferences::initWithLocationUID(const QString &uid)
{
    // The location is loaded before the session factory runs, so the factory sees the stored
    // settings.
    auto location = std::make_shared<QVPreferences>();
    location->loadPreferencesWithLocationUID(uid);
    giveSession(*location);
    return location;
}

std::shared_ptr<QVPreferences> QVPreferences::initWithProfileID(qint64 profile)
{
    auto location = std::make_shared<QVPreferences>();
    // Only the profile number is set, and the uid is not. save refuses any location whose uid is
    // empty.
    location->setActiveProfileInt(profile);
    giveSession(*location);
    return location;
}

void QVPreferences::setSessionFactory(SessionFactory factory)
{
    s_sessionFactory.store(factory);
}

std::shared_ptr<QVPreferences> QVPreferences::initWithDummy()
{
    // The session factory is not called, so this instance gets no session from it.
    return std::make_shared<QVPreferences>();
}

void QVPreferences::setActiveProfileInt(qint64 v)
{
    QMutexLocker lock(&m_mutex);
    m_activeProfileInt = v;
    // The number and its text are updated together under one lock.
    m_activeProfile = QString::number(v);
}

void QVPreferences::setActiveProfile(const QString &v)
{
    QMutexLocker lock(&m_mutex);
    m_activeProfile = v;
    // The reverse of setActiveProfileInt. A text that is not a number stores 0 as the number while
    // the text keeps what was given.
    m_activeProfileInt = v.toLongLong();
}

void QVPreferences::setDialPortInt(int v)
{
    QMutexLocker lock(&m_mutex);
    m_dialPortInt = v;
    m_dialPort = QString::number(v);
}

void QVPreferences::setDialPort(const QString &v)
{
    QMutexLocker lock(&m_mutex);
    m_dialPort = v;
    // As with the profile, "abc" stores 0 as the number, while m_dialPort keeps "abc" and is saved
    // that way.
    m_dialPortInt = v.toInt();
}

void QVPreferences::resetRunTimeLocked()
{
    // Clears the state of the current login. Both setDefaultsLocked and the load end with this
    // call.
    m_sessionID.clear();
    m_remoteSessionID.clear();
    m_updateTime = 0;
    m_remoteUpdateTime = 0;
    m_loginError = false;
    m_errorMessageShown.store(false);
    m_WLANStatus = 4;
    m_DECTStatus = 4;
    m_wlanSSID.clear();
    m_wlanSSID_scnd.clear();
}

void QVPreferences::setDefaultsLocked()
{
    m_locationName = QStringLiteral("Location");
    m_hostName.clear();
    m_userName.clear();
    m_passWord.clear();
    // Cleared passwords are not pending, so a location without stored settings never reads the
    // keyring.
    m_passWordPending = m_remotePassWordPending = m_FTPPassWordPending = false;
    m_activeProfileInt = 0;
    m_activeProfile = QStringLiteral("0");
    m_lines.clear();
    m_extensions.clear();
    m_faxLines.clear();
    m_faxHeader.clear();
    m_faxID.clear();
    m_appleScripts.clear();
    m_appleScriptsParams.clear();
    m_boxLanguage.clear();
    m_defaultCallArt = 0;
    m_dialPortInt = 0;
    // A null text, not just an empty one. save removes the "dialport" key for it.
    m_dialPort = QString();
    m_prefixis = fourPrefixes({});
    m_hideOwnNumber = false;
    m_cbcUse = false;
    m_cbcNumbers.clear();
    m_useCallmonitor = false;
    m_useNotifier = false;
    m_useNotifications = false;
    m_useReverseSearch = true;
    m_callAutoClose = false;
    m_confirmDial = true;
    m_showCallOptions = true;
    m_contactFormat = defaultContactFormat();
    m_remoteHostName.clear();
    m_remoteUserName.clear();
    m_remotePassWord.clear();
    // 443 is the usual HTTPS port; currentHostnameWithPort builds an https address from it.
    m_remotesslPort = 443;
    m_remoteCertSHA256.clear();
    m_routerHasSessionIDs = false;
    m_remoteAccess = false;
    m_autoRemoteAccess = false;
    m_broadcastaddress.clear();
    m_macaddress.clear();
    m_wakeOnLan.clear();
    m_loadVoicemails = defaultLoadVoicemails();
    m_FTPUsername.clear();
    m_FTPPassWord.clear();
    m_FTPSSL = false;
    m_listAtStartup = false;
    m_listAfterCall = false;
    // Taken from the current locale each time, never from the stored entry.
    m_dateFormatString = localeDateFormatString();
    resetRunTimeLocked();
    m_useLUA = false;
}

void QVPreferences::loadNonConfiguredPreferences()
{
    QMutexLocker lock(&m_mutex);
    setDefaultsLocked();
}

void QVPreferences::loadPreferencesWithLocationUID(const QString &uid)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.synchronize();
    const QVariantMap locations = defaults.value(kLocations).toMap();
    const auto found = locations.constFind(uid);
    // An empty or unknown uid is still recorded, with every setting at its default and nothing
    // pending. For an unknown uid a later save creates the entry; an empty uid cannot be saved.
    if (uid.isEmpty() || found == locations.constEnd()) {
        QMutexLocker lock(&m_mutex);
        m_uid = uid;
        setDefaultsLocked();
        return;
    }
    const QVariantMap entry = found->toMap();

    // These two switches are read from the top level of the store rather than from the location's
    // entry, although save writes them into the entry.
    const bool listAtStartup = defaults.value(QStringLiteral("ListAtStartup")).toBool();
    const bool listAfterCall = defaults.value(QStringLiteral("ListAferCall")).toBool();

    // Every field is assigned under one lock, so no reader sees a half-loaded location.
    QMutexLocker lock(&m_mutex);
    m_uid = uid;
    m_activeProfileInt = integer(entry, QStringLiteral("Profile"));
    m_activeProfile = QString::number(m_activeProfileInt);

    m_locationName = text(entry, QStringLiteral("Name"));
    m_hostName = text(entry, QStringLiteral("Host"));
    m_userName = text(entry, QStringLiteral("userName"));
    // Read from the keyring when first asked for.
    m_passWord.clear();
    m_remotePassWord.clear();
    m_FTPPassWord.clear();
    // Marking all three pending and recording m_passwordsUid lets the first read fetch them for
    // this uid. If another uid is loaded while that read runs, its result is dropped.
    m_passWordPending = m_remotePassWordPending = m_FTPPassWordPending = true;
    m_passwordsUid = uid;
    // The key's presence decides, not its content. A stored empty "Lines" list stays empty instead
    // of falling back to "CallMonitorFilter"; the same holds for "Extensions" and "Ports".
    if (entry.contains(QStringLiteral("Lines")))
        m_lines = lineEntriesFromVariantList(list(entry, QStringLiteral("Lines")));
    else
        m_lines = lineEntriesFromCallMonitorFilter(list(entry, QStringLiteral("CallMonitorFilter")));
    if (entry.contains(QStringLiteral("Extensions")))
        m_extensions = extensionEntriesFromVariantList(list(entry, QStringLiteral("Extensions")));
    else
        m_extensions = extensionEntriesFromPorts(list(entry, QStringLiteral("Ports")));
    m_faxLines = faxLineEntriesFromVariantList(list(entry, QStringLiteral("FaxLines")));
    m_faxHeader = text(entry, QStringLiteral("FaxHeader"));
    m_faxID = text(entry, QStringLiteral("FaxID"));
    m_appleScripts = scriptTriggerRowsFromVariantList(list(entry, QStringLiteral("AppleScript")));
    m_appleScriptsParams = scriptParams(entry.value(QStringLiteral("AppleScriptParams")));
    m_boxLanguage = text(entry, QStringLiteral("BoxLanguage"));
    m_defaultCallArt = int(integer(entry, QStringLiteral("DefaultCallArt")));
    // An absent "dialport" gives 0 and the text "0", not a null text, so a later save writes the
    // key instead of removing it.
    m_dialPortInt = int(integer(entry, QStringLiteral("dialport")));
    m_dialPort = QString::number(m_dialPortInt);
    // Older or hand-made entries may lack them; the import needs all four.
    if (!entry.contains(QStringLiteral("Prefixis")))
        qCInfo(lcPreferences).noquote() << "location" << uid << "has no dialing prefixes stored; using empty ones";
    m_prefixis = fourPrefixes(entry.value(QStringLiteral("Prefixis")).toStringList());
    m_hideOwnNumber = boolean(entry, QStringLiteral("hideOwnNumber"));
    m_cbcUse = boolean(entry, QStringLiteral("cbcUse"));
    // Goes through list(), so a "cbc" value that is not an array gives no rules.
    m_cbcNumbers = callByCallRowsFromVariantList(list(entry, QStringLiteral("cbc")));
    m_useCallmonitor = boolean(entry, QStringLiteral("CallMonitor"));
    m_useNotifier = boolean(entry, QStringLiteral("showNotifierMonitor"));
    m_useNotifications = boolean(entry, QStringLiteral("showUserNC"));
    m_useReverseSearch = boolean(entry, QStringLiteral("reverseSearch"));
    m_callAutoClose = boolean(entry, QStringLiteral("CallAutoClose"));
    m_confirmDial = boolean(entry, QStringLiteral("ConfirmDial"));
    m_showCallOptions = boolean(entry, QStringLiteral("showCallOptions"));
    m_contactFormat = contactFormatFrom(entry.value(QStringLiteral("contactFormat")));
    m_remoteHostName = text(entry, QStringLiteral("RemoteHost"));
    m_remoteUserName = text(entry, QStringLiteral("RemoteUser"));
    // An absent, non-numeric or zero port all read as 0, and each is then replaced by 443.
    m_remotesslPort = int(integer(entry, QStringLiteral("RemoteSSLPort")));
    if (m_remotesslPort == 0)
        m_remotesslPort = 443;
    m_remoteCertSHA256 = text(entry, QStringLiteral("RemoteCertSHA256"));
    m_routerHasSessionIDs = boolean(entry, QStringLiteral("RouterHasSessionIDs"));
    // Stored as a number or a boolean; integer() reads true as 1 and false as 0.
    m_remoteAccess = integer(entry, QStringLiteral("RemoteAccess")) != 0;
    m_autoRemoteAccess = integer(entry, QStringLiteral("AutoRemoteAccess")) != 0;
    m_broadcastaddress = text(entry, QStringLiteral("Broadcast"));
    m_macaddress = text(entry, QStringLiteral("MAC"));
    m_wakeOnLan = list(entry, QStringLiteral("WakeOnLan"));
    m_loadVoicemails = loadVoicemailsFrom(entry.value(QStringLiteral("LoadVoicemails")));
    m_FTPUsername = text(entry, QStringLiteral("FTPUserName"));
    m_FTPSSL = boolean(entry, QStringLiteral("FTPSSL"));
    m_listAtStartup = listAtStartup;
    m_listAfterCall = listAfterCall;

    m_dateFormatString = localeDateFormatString();
    resetRunTimeLocked();
}

void QVPreferences::reloadPasswords()
{
    // A location with no uid has no keyring items to read.
    const QString uid = this->uid();
    if (uid.isEmpty())
        return;
    // The keyring mutex keeps this method and readPendingPasswords from reading the keyring at the
    // same time. m_mutex is taken only after all three reads, so other getters are not blocked
    // while the keyring is slow.
    QMutexLocker reading(&m_keyringMutex);
    const auto [passWord, passWordSource] = readRouterPassword(uid);
    const QString remotePassWord = readPassword(remotePassService(uid));
    const QString ftpPassWord = readPassword(ftpPassService(uid));
    QMutexLocker lock(&m_mutex);
    m_passWord = passWord;
    m_passWordSource = passWordSource;
    m_remotePassWord = remotePassWord;
    m_FTPPassWord = ftpPassWord;
    // All three are replaced and none stays pending. This includes any value set with a setter
    // while the reads ran.
    m_passWordPending = m_remotePassWordPending = m_FTPPassWordPending = false;
}

void QVPreferences::readPendingPasswords() const
{
    QString uid;
    bool router = false, remote = false, ftp = false;
    // Copies the uid and the three pending flags under m_mutex, and tells whether any read is
    // still due.
    const auto pending = [&] {
        QMutexLocker lock(&m_mutex);
        uid = m_passwordsUid;
        router = m_passWordPending;
        remote = m_remotePassWordPending;
        ftp = m_FTPPassWordPending;
        return router || remote || ftp;
    };
    if (!pending())
        return;
    QMutexLocker reading(&m_keyringMutex);
    // Another asker may have read them while this one waited.
    if (!pending())
        return;
    // The keyring may take a while (a prompt to open it, even): read it without the lock.
    std::pair<QString, PasswordSource> routerRead;
    QString remoteRead, ftpRead;
    // Only the passwords still pending are read, so a password set earlier is never asked for.
    if (router)
        routerRead = readRouterPassword(uid);
    if (remote)
        remoteRead = readPassword(remotePassService(uid));
    if (ftp)
        ftpRead = readPassword(ftpPassService(uid));
    {
        QMutexLocker lock(&m_mutex);
        // A load of another location or a password set meanwhile is not overwritten.
        if (m_passwordsUid != uid)
            return;
        // Each flag is checked again because a setter that ran during the read cleared it, and
        // that newer value is kept.
        if (router && m_passWordPending) {
            m_passWord = routerRead.first;
            m_passWordSource = routerRead.second;
            m_passWordPending = false;
        }
        if (remote && m_remotePassWordPending) {
            m_remotePassWord = remoteRead;
            m_remotePassWordPending = false;
        }
        if (ftp && m_FTPPassWordPending) {
            m_FTPPassWord = ftpRead;
            m_FTPPassWordPending = false;
        }
    }
    // Whether the keyring answered shows in the tray's tool tip.
    if (router)
        NotificationCenter::defaultCenter().post(QStringLiteral("ROUTERPASSWORDREAD"));
}

std::optional<QVPreferences::PasswordSource> QVPreferences::passWordSourceIfRead() const
{
    QMutexLocker lock(&m_mutex);
    // Empty while the router password is pending, so a caller can tell a source not yet read from
    // one that was read.
    if (m_passWordPending)
        return std::nullopt;
    return m_passWordSource;
}

void QVPreferences::setPassWord(const QString &v)
{
    QMutexLocker lock(&m_mutex);
    m_passWord = v;
    // A set password is no longer pending, so a read under way leaves it alone and save writes it
    // as given.
    m_passWordPending = false;
}

void QVPreferences::setRemotePassWord(const QString &v)
{
    QMutexLocker lock(&m_mutex);
    m_remotePassWord = v;
    m_remotePassWordPending = false;
}

void QVPreferences::setFTPPassWord(const QString &v)
{
    QMutexLocker lock(&m_mutex);
    m_FTPPassWord = v;
    m_FTPPassWordPending = false;
}

std::pair<QString, QString> QVPreferences::routerPasswordItem(const QString &uid)
{
    // The service and account of the router password, the same pair that readRouterPassword and
    // save use.
    return {profileService(uid), keyringAccount()};
}

Result<void> QVPreferences::save()
{
    // Every password is written back: those not asked for yet are read first.
    readPendingPasswords();
    QString uid;
    QVariantMap values;
    QString passWord, remotePassWord, ftpPassWord;
    {
        QMutexLocker lock(&m_mutex);
        uid = m_uid;
        // Nothing is written when the uid is empty: neither the settings nor the keyring.
        if (uid.isEmpty())
            return Result<void>::failure(0, QStringLiteral("A location without an identity cannot be saved."));
        values = {
            {QStringLiteral("Name"), m_locationName},
            {QStringLiteral("Host"), m_hostName},
            {QStringLiteral("Lines"), toVariantList(m_lines)},
            {QStringLiteral("FaxLines"), toVariantList(m_faxLines)},
            {QStringLiteral("FaxHeader"), m_faxHeader},
            {QStringLiteral("FaxID"), m_faxID},
            {QStringLiteral("AppleScript"), toVariantList(m_appleScripts)},
            {QStringLiteral("AppleScriptParams"), storedScriptParams(m_appleScriptsParams)},
            {QStringLiteral("BoxLanguage"), m_boxLanguage},
            {QStringLiteral("DefaultCallArt"), m_defaultCallArt},
            // null for the default location: the key is removed
            {QStringLiteral("dialport"), m_dialPort.isNull() ? QVariant() : QVariant(m_dialPort)},
            {QStringLiteral("Prefixis"), m_prefixis},
            {QStringLiteral("hideOwnNumber"), m_hideOwnNumber},
            {QStringLiteral("cbcUse"), m_cbcUse},
            {QStringLiteral("CallMonitor"), m_useCallmonitor},
            {QStringLiteral("ListAtStartup"), m_listAtStartup},
            {QStringLiteral("ListAferCall"), m_listAfterCall},
            {QStringLiteral("showNotifierMonitor"), m_useNotifier},
            {QStringLiteral("showUserNC"), m_useNotifications},
            {QStringLiteral("CallAutoClose"), m_callAutoClose},
            {QStringLiteral("ConfirmDial"), m_confirmDial},
            {QStringLiteral("showCallOptions"), m_showCallOptions},
            {QStringLiteral("cbc"), toVariantList(m_cbcNumbers)},
            {QStringLiteral("contactFormat"), storedContactFormat(m_contactFormat)},
            {QStringLiteral("Extensions"), toVariantList(m_extensions)},
            {QStringLiteral("RemoteHost"), m_remoteHostName},
            {QStringLiteral("RemoteUser"), m_remoteUserName},
            {QStringLiteral("RemoteSSLPort"), m_remotesslPort},
            {QStringLiteral("RemoteCertSHA256"), m_remoteCertSHA256},
            {QStringLiteral("RemoteAccess"), m_remoteAccess},
            {QStringLiteral("AutoRemoteAccess"), m_autoRemoteAccess},
            {QStringLiteral("Broadcast"), m_broadcastaddress},
            {QStringLiteral("MAC"), m_macaddress},
            {QStringLiteral("LoadVoicemails"), storedFlags(m_loadVoicemails)},
            {QStringLiteral("userName"), m_userName},
            {QStringLiteral("FTPUserName"), m_FTPUsername},
            {QStringLiteral("FTPSSL"), m_FTPSSL},
            {QStringLiteral("reverseSearch"), m_useReverseSearch},
            {QStringLiteral("WakeOnLan"), m_wakeOnLan},
        };
        // Only ever set: a copy loaded before the router showed its session ids must not clear it.
        if (m_routerHasSessionIDs)
            values.insert(QStringLiteral("RouterHasSessionIDs"), true);
        // The passwords are copied under the lock so the keyring writes below run without holding
        // it.
        passWord = m_passWord;
        remotePassWord = m_remotePassWord;
        ftpPassWord = m_FTPPassWord;
    }

    UserDefaults &defaults = RVUserDefaults::userDefaults();
    QVariantMap locations = defaults.value(kLocations).toMap();
    // Starts from the stored entry, so keys this object does not know keep their stored values.
    QVariantMap entry = locations.value(uid).toMap();
    // The store keeps its bookkeeping under minus the profile number, so a stored location needs
    // one of at least 1: the one it was stored with, else its own, else a new one.
    qint64 profile = entry.value(QStringLiteral("Profile")).toLongLong();
    if (profile < 1)
        profile = activeProfileInt();
    if (profile < 1) {
        // From what is stored, so that saving never sets up the manager as a side effect.
        QList<qint64> used;
        for (const QVariant &stored : std::as_const(locations))
            used.append(stored.toMap().value(QStringLiteral("Profile")).toLongLong());
        // Absent or non-numeric stored profiles count as 0 in this list.
        profile = QVPreferencesManager::newProfileNumberAmong(used);
    }
    // The object takes the profile it is saved under, so its own number matches the store
    // afterwards.
    if (profile != activeProfileInt())
        setActiveProfileInt(profile);
    values.insert(QStringLiteral("Profile"), profile);
    // An invalid value removes its key, and here only the null dial port is invalid. Every other
    // value overwrites its key.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it->isValid())
            entry.insert(it.key(), *it);
        else
            entry.remove(it.key());
    }
    locations.insert(uid, entry);
    defaults.setValue(kLocations, locations);
    defaults.setValue(QStringLiteral("SaveDate"), Clock::current().now());
    // The result is held back until after the keyring writes, so the passwords are written even
    // when the file was not.
    const bool written = defaults.synchronize();
    qCDebug(lcPreferences) << "save:" << values.value(QStringLiteral("contactFormat"));

    QStringList failed;
    Error lastError;
    const QString account = keyringAccount();
    const std::pair<QString, QString> passwords[] = {
        {profileService(uid), passWord},
        {remotePassService(uid), remotePassWord},
        {ftpPassService(uid), ftpPassWord},
    };
    // All three passwords are written, empty ones too, and a failure does not stop the rest. Only
    // the last error's code and message are reported.
    for (const auto &[service, password] : passwords) {
        const auto stored = Keyring::shared().writePassword(service, account, password);
        if (!stored) {
            failed.append(service);
            lastError = stored.error();
        }
    }
    // When the keyring and the file both fail, the keyring failure is the one returned.
    if (!failed.isEmpty()) {
        return Result<void>::failure(
            lastError.code,
            QStringLiteral("The passwords of the location could not be stored in the keyring; they were not saved. ")
                % lastError.message);
    }
    if (!written)
        return Result<void>::failure(0, QStringLiteral("The settings file could not be written."));
    return {};
}

namespace {

// Writes one value into the stored entry of the location uid; nothing for an unsaved location.
// False when the settings file could not be written.
bool storeInEntry(const QString &uid, const QString &key, const QVariant &value)
{
    // With no uid there is nothing to write, and that counts as success.
    if (uid.isEmpty())
        return true;
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    QVariantMap locations = defaults.value(kLocations).toMap();
    // A location that was never saved gets no entry here; only save creates one.
    if (!locations.contains(uid))
        return true;
    QVariantMap entry = locations.value(uid).toMap();
    entry.insert(key, value);
    locations.insert(uid, entry);
    defaults.setValue(kLocations, locations);
    return defaults.synchronize();
}

} // namespace

void QVPreferences::saveRemoteCertSHA256()
{
    // Writes the certificate alone, without a full save or any keyring access.
    if (!storeInEntry(uid(), QStringLiteral("RemoteCertSHA256"), remoteCertSHA256()))
        qCWarning(lcPreferences) << "the confirmed certificate could not be stored";
}

void QVPreferences::noteRouterHasSessionIDs()
{
    {
        QMutexLocker lock(&m_mutex);
        // Already known, so nothing is written again. Once set, the flag stays set in memory even
        // if the write below fails.
        if (m_routerHasSessionIDs)
            return;
        m_routerHasSessionIDs = true;
    }
    if (!storeInEntry(uid(), QStringLiteral("RouterHasSessionIDs"), true))
        qCWarning(lcPreferences) << "that the router has session ids could not be stored";
}

QString QVPreferences::currentHostname() const
{
    QMutexLocker lock(&m_mutex);
    // Remote access switches the host and the session id together, so the two always belong to the
    // same kind of access.
    return m_remoteAccess ? m_remoteHostName : m_hostName;
}

QString QVPreferences::currentSessionID() const
{
    QMutexLocker lock(&m_mutex);
    return m_remoteAccess ? m_remoteSessionID : m_sessionID;
}

QString QVPreferences::currentHostnameWithPort() const
{
    QMutexLocker lock(&m_mutex);
    if (m_remoteAccess)
        return QStringLiteral("https://%1:%2").arg(m_remoteHostName).arg(m_remotesslPort);
    return QStringLiteral("http://") % m_hostName;
}

bool QVPreferences::isRemoteAccessConfigured() const
{
    {
        QMutexLocker lock(&m_mutex);
        // The keyring is asked only when the rest is there.
        if (m_remoteHostName.isEmpty() || m_remoteUserName.isEmpty())
            return false;
    }
    // The lock is released before the password is asked for.
    return !remotePassWord().isEmpty();
}

void QVPreferences::performWithUserRights()
{
    // Nothing happens without a session or without the base right. weak_from_this only succeeds
    // for an instance owned by a shared_ptr, as the factories create.
    const auto session = get(m_session);
    if (!session || !(session->userRights() & QVSessionRightBase))
        return;
    if (const auto self = weak_from_this().lock())
        session->currentSessionIDUsePreferences(self);
}

QString QVPreferences::currentFTPUser()
{
    performWithUserRights();
    const auto session = get(m_session);
    // Rights are read after performWithUserRights, so a fresh login done there counts.
    const quint32 rights = session ? session->userRights() : 0;
    QMutexLocker lock(&m_mutex);
    // With the NAS right for the current kind of access, the router login is used. Otherwise the
    // FTP user name is used, or "ftpuser" when none is set.
    if (rights & (m_remoteAccess ? RightNASRemote : RightNASLocal))
        return m_userName;
    return m_FTPUsername.isEmpty() ? QStringLiteral("ftpuser") : m_FTPUsername;
}

QString QVPreferences::currentFTPPass()
{
    performWithUserRights();
    // The router and FTP passwords may still be pending, so they are read before the lock is
    // taken.
    readPendingPasswords();
    const auto session = get(m_session);
    const quint32 rights = session ? session->userRights() : 0;
    QMutexLocker lock(&m_mutex);
    // Follows the same rule as currentFTPUser, so the user name and password always come from the
    // same login.
    if (rights & (m_remoteAccess ? RightNASRemote : RightNASLocal))
        return m_passWord;
    return m_FTPPassWord;
}

QString QVPreferences::dump() const
{
    QMutexLocker lock(&m_mutex);
    // Passwords and session ids are masked, and every other field is shown as it is held.
    const QString hidden = QStringLiteral("***");
    auto show = [](const QVariant &value) {
        QString out;
        QDebug(&out).nospace().noquote() << value;
        return out;
    };
    const QList<std::pair<const char *, QString>> fields = {
        {"uid", m_uid},
        {"locationName", m_locationName},
        {"hostName", m_hostName},
        {"userName", m_userName},
        {"passWord", hidden},
        {"activeProfileInt", QString::number(m_activeProfileInt)},
        {"activeProfile", m_activeProfile},
        {"lines", show(toVariantList(m_lines))},
        {"extensions", show(toVariantList(m_extensions))},
        {"faxLines", show(toVariantList(m_faxLines))},
        {"faxHeader", m_faxHeader},
        {"faxID", m_faxID},
        {"appleScripts", show(toVariantList(m_appleScripts))},
        {"appleScriptsParams", show(storedScriptParams(m_appleScriptsParams))},
        {"boxLanguage", m_boxLanguage},
        {"defaultCallArt", QString::number(m_defaultCallArt)},
        {"dialPortInt", QString::number(m_dialPortInt)},
        {"dialPort", m_dialPort},
        {"prefixis", m_prefixis.join(QLatin1Char(','))},
        {"hideOwnNumber", QString::number(m_hideOwnNumber)},
        {"cbcUse", QString::number(m_cbcUse)},
        {"cbcNumbers", show(toVariantList(m_cbcNumbers))},
        {"useCallmonitor", QString::number(m_useCallmonitor)},
        {"useNotifier", QString::number(m_useNotifier)},
        {"useNotifications", QString::number(m_useNotifications)},
        {"useReverseSearch", QString::number(m_useReverseSearch)},
        {"callAutoClose", QString::number(m_callAutoClose)},
        {"confirmDial", QString::number(m_confirmDial)},
        {"showCallOptions", QString::number(m_showCallOptions)},
        {"contactFormat", show(storedContactFormat(m_contactFormat))},
        {"remoteHostName", m_remoteHostName},
        {"remoteUserName", m_remoteUserName},
        {"remotePassWord", hidden},
        {"remotesslPort", QString::number(m_remotesslPort)},
        {"remoteAccess", QString::number(m_remoteAccess)},
        {"autoRemoteAccess", QString::number(m_autoRemoteAccess)},
        {"broadcastaddress", m_broadcastaddress},
        {"macaddress", m_macaddress},
        {"wakeOnLan", show(m_wakeOnLan)},
        {"loadVoicemails", show(storedFlags(m_loadVoicemails))},
        {"FTPUsername", m_FTPUsername},
        {"FTPPassWord", hidden},
        {"FTPSSL", QString::number(m_FTPSSL)},
        {"listAtStartup", QString::number(m_listAtStartup)},
        {"listAfterCall", QString::number(m_listAfterCall)},
        {"dateFormatString", m_dateFormatString},
        {"sessionID", hidden},
        {"remoteSessionID", hidden},
        {"updateTime", QString::number(m_updateTime)},
        {"remoteUpdateTime", QString::number(m_remoteUpdateTime)},
        {"loginError", QString::number(m_loginError)},
        {"errorMessageShown", QString::number(m_errorMessageShown.load())},
        {"WLANStatus", QString::number(m_WLANStatus)},
        {"DECTStatus", QString::number(m_DECTStatus)},
        {"wlanSSID", m_wlanSSID},
        {"wlanSSID_scnd", m_wlanSSID_scnd},
        {"useLUA", QString::number(m_useLUA)},
    };
    // The object's address in hexadecimal tells instances apart in the log. Each field follows on
    // its own line.
    QString out = QStringLiteral("<QVPreferences:0x%1").arg(quintptr(this), 0, 16);
    for (const auto &[name, value] : fields)
        out += QLatin1Char(' ') % QLatin1String(name) % QStringLiteral(" = ") % value % QLatin1Char('\n');
    return out % QLatin1Char('>');
}

} // namespace quorvel
