/*
 * Exercises QVPreferences as a per-location settings object: its built-in defaults, the values
 * that follow the remote-access switch, save and reload through UserDefaults with passwords sent
 * to the shared Keyring, and how older or oddly typed stored entries load. The fixture installs an
 * in-memory keyring once for the whole run. Before every test it makes the keyring available,
 * empties it and resets the defaults domain, so no test sees another's stored locations or
 * secrets. Stored entries live in a "Locations" map keyed by uid, and the two helpers read and
 * write one entry of that map directly so tests can prepare input for a load or inspect what
 * save() wrote.
 */
#include "MemoryKeyring.h"
#include "QVPreferences.h"
#include "RVUserDefaults.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <QThread>

using namespace quorvel;

namespace {

// Uid shared by the tests that store, load or inspect an entry; every test starts from a reset
// domain, so reusing it carries nothing over between tests.
const QString kUid = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");

// Returns the raw map stored for uid inside "Locations"; a missing "Locations" key or a missing
// uid gives an empty map, because toMap() of an invalid QVariant is empty.
QVariantMap storedEntry(const QString &uid)
{
    return UserDefaults::standard().value(QStringLiteral("Locations")).toMap().value(uid).toMap();
}

// Rewrites the whole "Locations" map: other uids in it are kept, while an existing entry for uid
// is replaced entirely rather than merged.
void storeEntry(const QString &uid, const QVariantMap &entry)
{
    QVariantMap locations = UserDefaults::standard().value(QStringLiteral("Locations")).toMap();
    locations.insert(uid, entry);
    UserDefaults::standard().setValue(QStringLiteral("Locations"), locations);
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    // Installed as the shared keyring for the whole run; tests count its items() to see which
    // secrets save() stored.
    MemoryKeyring m_keyring;

private slots:
    // Set before the first test and cleared after the last, so the shared pointer never outlives
    // m_keyring, which dies with this object.
    void initTestCase() { Keyring::setShared(&m_keyring); }
    void cleanupTestCase() { Keyring::setShared(nullptr); }

    // Runs before each test function and each data row. Availability is restored because
    // saveWithoutSecretServiceFailsClearly switches it off, and the keyring and defaults are
    // emptied so item counts and file contents start from nothing.
    void init()
    {
        m_keyring.setAvailable(true);
        m_keyring.clear();
        UserDefaults::standard().resetDomain();
    }

    // Defaults of a default-constructed location. The profile is an int that reads back as its
    // decimal text, so a profile id of -1 gives "-1".
    void builtInDefaults()
    {
        QVPreferences location;
        QCOMPARE(location.locationName(), QStringLiteral("Location"));
        QCOMPARE(location.activeProfileInt(), 0);
        QCOMPARE(location.activeProfile(), QStringLiteral("0"));
        QVERIFY(location.useReverseSearch());
        QVERIFY(location.confirmDial());
        QVERIFY(location.showCallOptions());
        QVERIFY(!location.useCallmonitor());
        QCOMPARE(location.remotesslPort(), 443);
        QCOMPARE(location.loadVoicemails(), QList<bool>(5, true));
        QCOMPARE(location.contactFormat().value(QStringLiteral("Surname")), 1);
        QCOMPARE(location.WLANStatus(), 4u);
        QCOMPARE(location.DECTStatus(), 4u);
        // A fresh location has a null dial port text; after a load, an unparsable stored dial port
        // reads back as "0" instead (see storedValuesOfOtherKinds).
        QVERIFY(location.dialPort().isNull());
        QCOMPARE(location.dateFormatString(), QStringLiteral("dd.MM.yyyy HH:mm"));

        const auto trial = QVPreferences::initWithProfileID(-1);
        QCOMPARE(trial->activeProfile(), QStringLiteral("-1"));
    }

    void derivedValues()
    {
        QVPreferences location;
        location.setHostName(QStringLiteral("router.home"));
        location.setRemoteHostName(QStringLiteral("box.example.net"));
        location.setRemotesslPort(8443);
        location.setSessionID(QStringLiteral("home-sid"));
        location.setRemoteSessionID(QStringLiteral("remote-sid"));
        QCOMPARE(location.currentHostname(), QStringLiteral("router.home"));
        QCOMPARE(location.currentSessionID(), QStringLiteral("home-sid"));
        QCOMPARE(location.currentHostnameWithPort(), QStringLiteral("http://router.home"));
        location.setRemoteAccess(true);
        QCOMPARE(location.currentHostname(), QStringLiteral("box.example.net"));
        QCOMPARE(location.currentSessionID(), QStringLiteral("remote-sid"));
        QCOMPARE(location.currentHostnameWithPort(), QStringLiteral("https://box.example.net:8443"));
    }

    // One row per empty credential; remote access counts as configured only when host, user and
    // password are all non-empty.
    void remoteAccessConfigured_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("configured");
        QTest::newRow("all") << "h" << "u" << "p" << true;
        QTest::newRow("no host") << "" << "u" << "p" << false;
        QTest::newRow("no user") << "h" << "" << "p" << false;
        QTest::newRow("no password") << "h" << "u" << "" << false;
    }

    void remoteAccessConfigured()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, configured);
        QVPreferences location;
        location.setRemoteHostName(host);
        location.setRemoteUserName(user);
        location.setRemotePassWord(password);
        QCOMPARE(location.isRemoteAccessConfigured(), configured);
    }

    // With no storage user name set, the storage user falls back to "ftpuser" and the storage
    // password is the storage one, not the router password. Once a storage user name is set, it is
    // the one returned, here with remote access on.
    void storageCredentialsWithoutStorageRight()
    {
        // no session manager and no rights: the storage's own user and password
        QVPreferences location;
        location.setUserName(QStringLiteral("admin"));
        location.setPassWord(QStringLiteral("router"));
        location.setFTPPassWord(QStringLiteral("storage"));
        QCOMPARE(location.currentFTPUser(), QStringLiteral("ftpuser"));
        QCOMPARE(location.currentFTPPass(), QStringLiteral("storage"));
        location.setFTPUsername(QStringLiteral("nas"));
        location.setRemoteAccess(true);
        QCOMPARE(location.currentFTPUser(), QStringLiteral("nas"));
    }

    // German and C give the same format, so the date format does not follow the default locale.
    void dateFormatUsesTheCalendarYear_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::newRow("German") << "de_DE" << "dd.MM.yyyy HH:mm";
        QTest::newRow("C") << "C" << "dd.MM.yyyy HH:mm";
    }
    void dateFormatUsesTheCalendarYear()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        // QLocale::setDefault is process-wide, so the C locale is restored before QCOMPARE, which
        // returns early on failure and would otherwise leave later tests in another locale.
        QLocale::setDefault(QLocale(locale));
        const QString actual = QVPreferences().dateFormatString();
        QLocale::setDefault(QLocale::c());
        QCOMPARE(actual, format);
        // a call on 30.12.2024 shows 2024, not the week-based 2025
        QCOMPARE(QDateTime(QDate(2024, 12, 30), QTime(10, 0)).toString(actual), QStringLiteral("30.12.2024 10:00"));
    }

    // Sets nearly every persisted field to a non-default value, saves, drops the standard defaults
    // and reloads by uid. Each field must therefore round-trip through the stored defaults and the
    // keyring, not just through this object.
    void saveAndReloadKeepsEverySetting()
    {
        QVPreferences location;
        location.setUid(kUid);
        location.setLocationName(QStringLiteral("Home"));
        location.setHostName(QStringLiteral("fritz.box"));
        location.setUserName(QStringLiteral("admin"));
        location.setPassWord(QStringLiteral("router-secret-1"));
        location.setRemotePassWord(QStringLiteral("remote-secret-2"));
        location.setFTPPassWord(QStringLiteral("storage-secret-3"));
        location.setLines({{QStringLiteral("123456"), QStringLiteral("123456"), true, true, false}});
        location.setExtensions({{QStringLiteral("612"), QStringLiteral("Kitchen"), QStringLiteral("DECT"), false}});
        location.setFaxLines({{QStringLiteral("999"), QStringLiteral("999"), true}});
        location.setFaxHeader(QStringLiteral("Header"));
        location.setFaxID(QStringLiteral("+49 30 1"));
        location.setAppleScripts({{QStringLiteral("Mute iTunes"), {true, false, true, false}}});
        location.setAppleScriptsParams({{QStringLiteral("Mute iTunes"), {QStringLiteral("param")}}});
        location.setBoxLanguage(QStringLiteral("de"));
        location.setDefaultCallArt(2);
        location.setDialPortInt(12);
        location.setPrefixis({QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")});
        location.setHideOwnNumber(true);
        location.setCbcUse(true);
        location.setCbcNumbers({{8, 18, 2, 2, QStringLiteral("01013")}});
        location.setUseCallmonitor(true);
        location.setUseNotifier(true);
        location.setUseNotifications(true);
        location.setUseReverseSearch(false);
        location.setCallAutoClose(true);
        location.setConfirmDial(false);
        location.setShowCallOptions(false);
        location.setContactFormat({{QStringLiteral("Surname"), 0}, {QStringLiteral("Firstname_Short"), 1}});
        location.setRemoteHostName(QStringLiteral("box.example.net"));
        location.setRemoteUserName(QStringLiteral("remote"));
        location.setRemotesslPort(8443);
        location.setRemoteAccess(true);
        location.setAutoRemoteAccess(true);
        location.setBroadcastaddress(QStringLiteral("192.0.2.255"));
        location.setMacaddress(QStringLiteral("00:11:22:33:44:55"));
        location.setWakeOnLan({QStringLiteral("pc")});
        location.setLoadVoicemails({true, false, true, false, true});
        location.setFTPUsername(QStringLiteral("storage"));
        location.setFTPSSL(true);
        // save() returns a result that converts to bool; it fails for a location without a uid
        // (see locationWithoutUidIsNeverSaved).
        QVERIFY(location.save());

        // Passwords are only in the keyring, never in the defaults file.
        QFile file(UserDefaults::standard().path());
        // The raw file bytes are searched, so a secret written in plain text under any key fails
        // the check.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.isEmpty());
        for (const char *secret : {"router-secret-1", "remote-secret-2", "storage-secret-3"})
            QVERIFY2(!stored.contains(secret), secret);
        // save() also writes a top-level SaveDate key next to "Locations".
        QVERIFY(UserDefaults::standard().value(QStringLiteral("SaveDate")).isValid());
        // Three items, one for each password set above: router, remote and storage.
        QCOMPARE(m_keyring.items().size(), 3);

        // Replaces the standard UserDefaults instance so the reload cannot be answered from values
        // the save left in memory.
        UserDefaults::resetStandard();
        const auto reloaded = QVPreferences::initWithLocationUID(kUid);
        QCOMPARE(reloaded->uid(), kUid);
        QCOMPARE(reloaded->locationName(), QStringLiteral("Home"));
        QCOMPARE(reloaded->hostName(), QStringLiteral("fritz.box"));
        QCOMPARE(reloaded->userName(), QStringLiteral("admin"));
        QCOMPARE(reloaded->passWord(), QStringLiteral("router-secret-1"));
        QCOMPARE(reloaded->remotePassWord(), QStringLiteral("remote-secret-2"));
        QCOMPARE(reloaded->FTPPassWord(), QStringLiteral("storage-secret-3"));
        QCOMPARE(reloaded->lines(), location.lines());
        QCOMPARE(reloaded->extensions(), location.extensions());
        QCOMPARE(reloaded->faxLines(), location.faxLines());
        QCOMPARE(reloaded->faxHeader(), location.faxHeader());
        QCOMPARE(reloaded->faxID(), location.faxID());
        QCOMPARE(reloaded->appleScripts(), location.appleScripts());
        QCOMPARE(reloaded->appleScriptsParams(), location.appleScriptsParams());
        QCOMPARE(reloaded->boxLanguage(), QStringLiteral("de"));
        QCOMPARE(reloaded->defaultCallArt(), 2);
        QCOMPARE(reloaded->dialPortInt(), 12);
        // The stored dial port also reads back as its decimal text.
        QCOMPARE(reloaded->dialPort(), QStringLiteral("12"));
        QCOMPARE(reloaded->prefixis(), location.prefixis());
        QVERIFY(reloaded->hideOwnNumber());
        QVERIFY(reloaded->cbcUse());
        QCOMPARE(reloaded->cbcNumbers(), location.cbcNumbers());
        QVERIFY(reloaded->useCallmonitor());
        QVERIFY(reloaded->useNotifier());
        QVERIFY(reloaded->useNotifications());
        QVERIFY(!reloaded->useReverseSearch());
        QVERIFY(reloaded->callAutoClose());
        QVERIFY(!reloaded->confirmDial());
        QVERIFY(!reloaded->showCallOptions());
        QCOMPARE(reloaded->contactFormat(), location.contactFormat());
        QCOMPARE(reloaded->remoteHostName(), location.remoteHostName());
        QCOMPARE(reloaded->remoteUserName(), location.remoteUserName());
        QCOMPARE(reloaded->remotesslPort(), 8443);
        QVERIFY(reloaded->remoteAccess());
        QVERIFY(reloaded->autoRemoteAccess());
        QCOMPARE(reloaded->broadcastaddress(), location.broadcastaddress());
        QCOMPARE(reloaded->macaddress(), location.macaddress());
        QCOMPARE(reloaded->wakeOnLan(), location.wakeOnLan());
        QCOMPARE(reloaded->loadVoicemails(), location.loadVoicemails());
        QCOMPARE(reloaded->FTPUsername(), QStringLiteral("storage"));
        QVERIFY(reloaded->FTPSSL());
    }

    // Load takes Profile from the entry (7), but save leaves the stored Profile alone, so the 9
    // set in memory never reaches it. Keys that QVPreferences does not handle, such as Custom,
    // survive the save, and dialport is written as a string even though it was never set.
    void saveKeepsUnknownKeysAndNeverWritesProfile()
    {
        storeEntry(kUid, {{QStringLiteral("Profile"), 7}, {QStringLiteral("Custom"), QStringLiteral("kept")}});
        const auto location = QVPreferences::initWithLocationUID(kUid);
        QCOMPARE(location->activeProfileInt(), 7);
        location->setActiveProfileInt(9);
        QVERIFY(location->save());
        const QVariantMap entry = storedEntry(kUid);
        QCOMPARE(entry.value(QStringLiteral("Profile")).toInt(), 7);
        QCOMPARE(entry.value(QStringLiteral("Custom")).toString(), QStringLiteral("kept"));
        QCOMPARE(entry.value(QStringLiteral("dialport")).typeId(), QMetaType::QString);
    }

    // Without a uid, save() fails before writing anything: no "Locations" key and no keyring item,
    // even though a password was set.
    void locationWithoutUidIsNeverSaved()
    {
        QVPreferences location;
        location.setPassWord(QStringLiteral("secret"));
        QVERIFY(!location.save());
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("Locations")));
        QVERIFY(m_keyring.items().isEmpty());
    }

    // With the keyring unavailable, save() fails with a message that names the keyring and never
    // echoes the password. The password also does not end up in the defaults file instead.
    void saveWithoutSecretServiceFailsClearly()
    {
        m_keyring.setAvailable(false);
        const auto location = QVPreferences::initWithLocationUID(kUid);
        location->setPassWord(QStringLiteral("router-secret-1"));
        const auto saved = location->save();
        QVERIFY(!saved);
        QVERIFY(saved.message().contains(QStringLiteral("keyring")));
        QVERIFY(!saved.message().contains(QStringLiteral("router-secret-1")));
        QFile file(UserDefaults::standard().path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("router-secret-1"));
    }

    // Entries that lack the checked keys: one empty, and one whose stored SSL port is 0, which
    // must still load as 443.
    void missingKeysLoadAsSpecified_data()
    {
        QTest::addColumn<QVariantMap>("entry");
        QTest::newRow("empty") << QVariantMap{};
        QTest::newRow("port zero") << QVariantMap{{QStringLiteral("RemoteSSLPort"), 0}};
    }

    void missingKeysLoadAsSpecified()
    {
        QFETCH(QVariantMap, entry);
        storeEntry(kUid, entry);
        const auto location = QVPreferences::initWithLocationUID(kUid);
        // Unlike a fresh location, missing booleans load as false, the location name loads empty
        // rather than "Location", and the contact format gets this fixed three-key order.
        QCOMPARE(location->remotesslPort(), 443);
        QCOMPARE(location->loadVoicemails(), QList<bool>(5, true));
        QVERIFY(!location->useNotifications());
        QVERIFY(!location->useReverseSearch());
        QVERIFY(!location->confirmDial());
        const ContactNameFormat expected{
            {QStringLiteral("Firstname"), 0}, {QStringLiteral("Surname"), 1}, {QStringLiteral("Company"), 2}};
        QCOMPARE(location->contactFormat(), expected);
        QVERIFY(location->lines().isEmpty());
        QVERIFY(location->extensions().isEmpty());
        QCOMPARE(location->locationName(), QString());
        QCOMPARE(location->passWord(), QString());
    }

    // Older keys are converted only when the current keys are absent. A CallMonitorFilter item
    // [number, flag, name] becomes the line shown, and a Ports item [name, flag] becomes an
    // extension with the number "1" and an empty type.
    void olderListsAreConvertedWhenTheNewKeysAreMissing()
    {
        storeEntry(kUid, {{QStringLiteral("CallMonitorFilter"),
                           QVariantList{QVariant(QVariantList{QStringLiteral("030"), true, QStringLiteral("Office")})}},
                          {QStringLiteral("Ports"), QVariantList{QVariant(QVariantList{QStringLiteral("Fax"), false})}}});
        auto location = QVPreferences::initWithLocationUID(kUid);
        QCOMPARE(location->lines(), (QList<LineEntry>{{QStringLiteral("030"), QStringLiteral("Office"), true, true, false}}));
        QCOMPARE(location->extensions(),
                 (QList<ExtensionEntry>{{QStringLiteral("1"), QStringLiteral("Fax"), QString(), false}}));

        // the current keys win over the older ones
        storeEntry(kUid, {{QStringLiteral("Lines"), QVariantList()},
                          {QStringLiteral("CallMonitorFilter"),
                           QVariantList{QVariant(QVariantList{QStringLiteral("030"), true, QStringLiteral("Office")})}}});
        // Reloading the same object re-reads the entry; the empty Lines list counts as present, so
        // CallMonitorFilter is not converted.
        location->loadPreferencesWithLocationUID(kUid);
        QVERIFY(location->lines().isEmpty());
    }

    // Stored dialport and RemoteAccess values of several QVariant types: text "12" and int 7 both
    // give the port, int 1 and bool false give the switch, and unparsable "x" gives port 0 with
    // the switch off.
    void storedValuesOfOtherKinds_data()
    {
        QTest::addColumn<QVariant>("dialport");
        QTest::addColumn<QVariant>("remoteAccess");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("remote");
        QTest::newRow("text and integer") << QVariant(QStringLiteral("12")) << QVariant(1) << 12 << true;
        QTest::newRow("number and boolean") << QVariant(7) << QVariant(false) << 7 << false;
        QTest::newRow("garbage") << QVariant(QStringLiteral("x")) << QVariant(0) << 0 << false;
    }

    void storedValuesOfOtherKinds()
    {
        QFETCH(QVariant, dialport);
        QFETCH(QVariant, remoteAccess);
        QFETCH(int, port);
        QFETCH(bool, remote);
        storeEntry(kUid, {{QStringLiteral("dialport"), dialport}, {QStringLiteral("RemoteAccess"), remoteAccess}});
        const auto location = QVPreferences::initWithLocationUID(kUid);
        QCOMPARE(location->dialPortInt(), port);
        // For every row, dialPort() equals the decimal text of dialPortInt(), whatever type was
        // stored.
        QCOMPARE(location->dialPort(), QString::number(port));
        QCOMPARE(location->remoteAccess(), remote);
    }

    // ListAtStartup in the entry is ignored on load; the switches come from top-level defaults,
    // where the key ListAferCall is set. save() then copies the switch values into the entry, so
    // the entry's true ListAtStartup is overwritten with false.
    void globalSwitchesComeFromTheDefaultsNotTheEntry()
    {
        storeEntry(kUid, {{QStringLiteral("ListAtStartup"), true}});
        UserDefaults::standard().setValue(QStringLiteral("ListAferCall"), true);
        const auto location = QVPreferences::initWithLocationUID(kUid);
        QVERIFY(!location->listAtStartup());
        QVERIFY(location->listAfterCall());
        QVERIFY(location->save());
        QCOMPARE(storedEntry(kUid).value(QStringLiteral("ListAferCall")), QVariant(true));
        QCOMPARE(storedEntry(kUid).value(QStringLiteral("ListAtStartup")), QVariant(false));
    }

    // A reload brings back the stored host name over the unsaved one. It clears the session ids,
    // update time, error flags and SSID, and returns WLAN status to 4, while useLUA and the config
    // definition keep the values set.
    void reloadResetsRunTimeState()
    {
        storeEntry(kUid, {{QStringLiteral("Host"), QStringLiteral("fritz.box")}});
        const auto location = QVPreferences::initWithLocationUID(kUid);
        // The second round shows that the same object can be dirtied and reset again after a first
        // reload.
        for (int round = 0; round < 2; ++round) {
            location->setSessionID(QStringLiteral("sid"));
            location->setRemoteSessionID(QStringLiteral("rsid"));
            location->setUpdateTime(5);
            location->setLoginError(true);
            location->setErrorMessageShown(true);
            location->setWLANStatus(1);
            location->setWlanSSID(QStringLiteral("net"));
            location->setUseLUA(true);
            location->setConfigDefinition({{QStringLiteral("ProduktName"), QStringLiteral("Box")}});
            location->setHostName(QStringLiteral("unsaved"));
            location->loadPreferencesWithLocationUID(kUid);
            QCOMPARE(location->hostName(), QStringLiteral("fritz.box"));
            QCOMPARE(location->sessionID(), QString());
            QCOMPARE(location->remoteSessionID(), QString());
            QCOMPARE(location->updateTime(), 0.0);
            QVERIFY(!location->loginError());
            QVERIFY(!location->errorMessageShown());
            QCOMPARE(location->WLANStatus(), 4u);
            QCOMPARE(location->wlanSSID(), QString());
            // learnt from the router, kept across reloads
            QVERIFY(location->useLUA());
            QCOMPARE(location->configDefinition().value(QStringLiteral("ProduktName")), QStringLiteral("Box"));
        }
    }

    // A uid with no stored entry keeps that uid and gets the built-in defaults, unlike an empty
    // stored entry, which loads as in missingKeysLoadAsSpecified.
    void unknownUidKeepsUidWithDefaults()
    {
        const auto location = QVPreferences::initWithLocationUID(QStringLiteral("unknown"));
        QCOMPARE(location->uid(), QStringLiteral("unknown"));
        QCOMPARE(location->locationName(), QStringLiteral("Location"));
        QVERIFY(location->useReverseSearch());
    }

    // dump() wraps the fields in "<QVPreferences:0x...>" with one " name = value" line each.
    // Passwords print as "***", and none of the five secret strings, session ids included, may
    // appear anywhere.
    void dumpHidesSecrets()
    {
        QVPreferences location;
        location.setPassWord(QStringLiteral("router-secret-1"));
        location.setRemotePassWord(QStringLiteral("remote-secret-2"));
        location.setFTPPassWord(QStringLiteral("storage-secret-3"));
        location.setSessionID(QStringLiteral("sid-secret-4"));
        location.setRemoteSessionID(QStringLiteral("sid-secret-5"));
        location.setHostName(QStringLiteral("fritz.box"));
        const QString dump = location.dump();
        QVERIFY(dump.startsWith(QStringLiteral("<QVPreferences:0x")));
        QVERIFY(dump.endsWith(QLatin1Char('>')));
        QVERIFY(dump.contains(QStringLiteral(" hostName = fritz.box\n")));
        QVERIFY(dump.contains(QStringLiteral(" passWord = ***\n")));
        QVERIFY(!dump.contains(QStringLiteral("secret")));
    }

    // Worker threads write the run-time fields while the main thread reads settings; under the
    // thread sanitizer this shows the guard, without it it at least must not crash or tear.
    void concurrentAccessIsDefined()
    {
        // Captured by reference by the writer lambda, so the writer must be joined before this
        // object goes out of scope.
        QVPreferences location;
        // Atomic, so the writer sees the stop request without a data race.
        std::atomic<bool> stop{false};
        QThread *writer = QThread::create([&] {
            for (int i = 0; !stop.load(); ++i) {
                location.setSessionID(QString::number(i));
                location.setWlanSSID(QStringLiteral("net-%1").arg(i));
                location.setConfigDefinition({{QStringLiteral("n"), QString::number(i)}});
            }
        });
        writer->start();
        // Each read must be empty (before the first write) or a whole "net-" value; a torn string
        // fails the check. Writing the host name from this thread adds writes on both sides.
        for (int i = 0; i < 20000; ++i) {
            const QString ssid = location.wlanSSID();
            QVERIFY(ssid.isEmpty() || ssid.startsWith(QStringLiteral("net-")));
            location.setHostName(QString::number(i));
        }
        stop.store(true);
        // Joins the writer before location and stop are destroyed; the QThread from
        // QThread::create is owned here, hence the delete.
        writer->wait();
        delete writer;
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
