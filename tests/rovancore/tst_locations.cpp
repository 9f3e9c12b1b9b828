/*
 * Checks how QVPreferencesManager keeps locations in the user defaults. It covers creating
 * locations, choosing profile numbers, tracking the current location, and removing a location with
 * its keyring items and call-list data. It also covers reading passwords only when asked, saving
 * single keys, and converting older profile lists and keychain services. RecordingStore records
 * the calls the manager makes on the call-list store, and CountingKeyring wraps the in-memory
 * keyring to count reads per purpose. init empties the keyring, the store and the defaults domain
 * and restarts the manager, so every slot starts with no locations. A slot that needs a registered
 * store or the counting keyring installs it itself.
 */
#include "CallinglistStore.h"
#include "MemoryKeyring.h"
#include "QVPreferencesManager.h"
#include "RVUserDefaults.h"
#include "UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace quorvel;

namespace {

class RecordingStore final : public CallinglistStore
{
public:
    // Returns whatever a slot sets, which lets it choose the store's highest profile number.
    qint64 getMaxProfileNumber() override { return maxProfile; }
    void insertSmartListForProfile(const QString &profile, const QString &name,
                                   const QList<SmartCondition> &conditions) override
    {
        // Records each default smart list the manager creates for a new location.
        smartLists.append({profile, name, conditions});
    }
    // Records each deleted profile. The removal slots show this arrives later than the removal
    // call itself.
    void deleteProfile(const QString &profile) override { deleted.append(profile); }

    struct SmartList
    {
        QString profile;
        QString name;
        QList<SmartCondition> conditions;
    };
    qint64 maxProfile = 0;
    QList<SmartList> smartLists;
    QStringList deleted;
};

const QString kAccount = QStringLiteral("Fritz!Box Pass");

// Hands everything to a keyring in memory and counts the reads per service.
class CountingKeyring final : public Keyring
{
public:
    // Reads, writes and deletes all go on to the wrapped keyring. Only reads are counted.
    explicit CountingKeyring(Keyring &inner) : m_inner(inner) {}
    Result<QString> readPassword(const QString &service, const QString &account) override
    {
        // The service's second dot-separated part is the purpose, so a service
        // "Quorvel.Profile.<uid>" counts under "Profile".
        reads[service.section(QLatin1Char('.'), 1, 1)] += 1;
        return m_inner.readPassword(service, account);
    }
    Result<void> writePassword(const QString &service, const QString &account, const QString &password) override
    {
        return m_inner.writePassword(service, account, password);
    }
    Result<void> deletePassword(const QString &service, const QString &account) override
    {
        return m_inner.deletePassword(service, account);
    }
    // Sums the reads over all purposes. Zero means the keyring was not read at all.
    int total() const
    {
        int sum = 0;
        for (const int count : reads)
            sum += count;
        return sum;
    }
    // Reads by purpose: "Profile", "RemotePass", "FTPPass".
    QMap<QString, int> reads;

private:
    // Held by reference, so the wrapped keyring must outlive this object.
    Keyring &m_inner;
};

UserDefaults &defaults()
{
    // The defaults that every manager call in these slots reads and writes.
    return RVUserDefaults::userDefaults();
}

QVariantMap storedLocations()
{
    // The "Locations" key maps each location's uid to its stored settings, and is empty when
    // missing.
    return defaults().value(QStringLiteral("Locations")).toMap();
}

QVPreferencesManager &manager()
{
    return QVPreferencesManager::sharedManager();
}

} // namespace

class TestLocations : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    RecordingStore m_store;

    // Starts the manager afresh from the defaults as they now are.
    void restart() { manager().startUp(); }

private slots:
    // The in-memory keyring is shared for the whole case, and init empties it before each slot.
    void initTestCase() { Keyring::setShared(&m_keyring); }
    void cleanupTestCase()
    {
        // Both registrations point into this object's members and are cleared before the members
        // go away.
        CallinglistStore::registerStore(nullptr);
        Keyring::setShared(nullptr);
    }

    void init()
    {
        // Every slot begins with an empty, reachable keyring, a blank unregistered store, empty
        // defaults and a manager restarted from them.
        m_keyring.clear();
        m_keyring.setAvailable(true);
        // Assigning a fresh object keeps m_store at the same address, so a later registration
        // points at this member.
        m_store = RecordingStore();
        CallinglistStore::registerStore(nullptr);
        defaults().resetDomain();
        restart();
    }

    void firstStart()
    {
        // With nothing stored the manager is not configured and has no current uid, yet
        // currentPreferences still returns a placeholder named "Location".
        QVERIFY(!manager().isConfigured());
        QCOMPARE(manager().currentUID(), QString());
        QVERIFY(manager().locations().isEmpty());
        const auto current = manager().currentPreferences();
        QVERIFY(current);
        QCOMPARE(current->locationName(), QStringLiteral("Location"));
        // no location stored: single-key saves are ignored
        QVERIFY(!manager().saveCurrentLocationValue(true, QStringLiteral("CallMonitor")));
        // The refused save does not create the "Locations" key.
        QVERIFY(!defaults().contains(QStringLiteral("Locations")));
    }

    void missingDefaultsFileIsRecreated()
    {
        // Removes the file behind the defaults, so fixDefaultsIfNeeded has to write it again.
        QFile::remove(defaults().path());
        manager().fixDefaultsIfNeeded();
        QVERIFY(QFile::exists(defaults().path()));
    }

    void firstLocationBecomesCurrentWithNewLocationSettings()
    {
        const QString uid = manager().addNewLocation();
        // The uid is 36 characters, all uppercase.
        QCOMPARE(uid.size(), 36);
        QCOMPARE(uid, uid.toUpper());
        // With no current location before, the first one becomes current in the defaults at once,
        // and general defaults such as the date format are written too.
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), uid);
        QCOMPARE(defaults().value(QStringLiteral("dateFormatString")).toString(), QStringLiteral("dd.MM.yyyy HH:mm"));
        QVERIFY(manager().isConfigured());

        const QVariantMap entry = storedLocations().value(uid).toMap();
        QCOMPARE(entry.value(QStringLiteral("Profile")).toLongLong(), 1);
        QCOMPARE(entry.value(QStringLiteral("RemoteSSLPort")).toInt(), 443);
        QCOMPARE(entry.value(QStringLiteral("FTPSSL")), QVariant(true));
        // The stored entry holds the profile and the new-location settings, but no fax id.
        QVERIFY(!entry.contains(QStringLiteral("FaxID")));

        // The manager's current uid follows the defaults only after this activation.
        manager().activateCurrentLocation();
        const auto location = manager().currentPreferences();
        QCOMPARE(manager().currentUID(), uid);
        QCOMPARE(location->uid(), uid);
        // The first location is numbered in its name and gets the default host name.
        QCOMPARE(location->locationName(), QStringLiteral("Location 1"));
        QCOMPARE(location->hostName(), QStringLiteral("fritz.box"));
        QCOMPARE(location->activeProfile(), QStringLiteral("1"));
        QVERIFY(location->useCallmonitor());
        QVERIFY(location->useReverseSearch());
        QCOMPARE(location->dialPortInt(), 1);
        // All four prefixes start empty, which cleanNumber treats as nothing to rewrite.
        QCOMPARE(location->prefixis(), QStringList(4, QString()));
        const auto extensions = location->extensions();
        // The 18 default extensions follow the extension table in order, each one shown, with
        // generated English titles.
        QCOMPARE(extensions.size(), 18);
        QStringList interns;
        for (const auto &extension : extensions) {
            interns.append(extension.intern);
            QVERIFY(extension.show);
        }
        QCOMPARE(interns.join(QLatin1Char(',')),
                 QStringLiteral("1,2,3,50,51,52,53,54,55,56,57,58,610,611,612,613,614,615"));
        QCOMPARE(extensions.at(3).title, QStringLiteral("ISDN devices"));
        QCOMPARE(extensions.at(17).title, QStringLiteral("DECT 6"));
    }

    void addingKeepsAnExistingCurrentLocation()
    {
        const QString first = manager().addNewLocation();
        const QString second = manager().addNewLocation();
        // Adding more locations leaves the current one in place, and the second location gets
        // profile 2.
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), first);
        QCOMPARE(manager().locationPreferencesForUID(second)->activeProfileInt(), 2);

        // "" after the last removal also counts as present
        defaults().setValue(QStringLiteral("CurrentLocation"), QString());
        // Because the key exists, even with an empty value, the third location is not made current
        // on adding.
        const QString third = manager().addNewLocation();
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), QString());
        // Activation with an empty current uid picks a stored location, here the third, which has
        // the largest profile number, and writes its uid back.
        manager().activateCurrentLocation();
        QCOMPARE(manager().currentUID(), third);
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), third);
    }

    void profileNumbers_data()
    {
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<qint64>("storeMax");
        QTest::addColumn<QList<qint64>>("existing");
        QTest::addColumn<qint64>("expected");
        // Without a store, the next number is one past the largest stored profile, so {1, 4} gives
        // 5. With a store, the number after the store's highest is used when free: store 7 gives
        // 8, and store 1 with {5} gives 2. Store 2 with {1, 3, 5} finds 3 taken and gives 6, one
        // past the largest stored profile.
        QTest::newRow("no store, nothing stored") << false << qint64(0) << QList<qint64>{} << qint64(1);
        QTest::newRow("no store, locations") << false << qint64(0) << QList<qint64>{1, 4} << qint64(5);
        QTest::newRow("empty store") << true << qint64(0) << QList<qint64>{} << qint64(1);
        QTest::newRow("store ahead of locations") << true << qint64(7) << QList<qint64>{1} << qint64(8);
        QTest::newRow("store number taken") << true << qint64(2) << QList<qint64>{1, 3, 5} << qint64(6);
        QTest::newRow("store behind, free") << true << qint64(1) << QList<qint64>{5} << qint64(2);
    }

    void profileNumbers()
    {
        QFETCH(bool, withStore);
        QFETCH(qint64, storeMax);
        QFETCH(QList<qint64>, existing);
        QFETCH(qint64, expected);
        QVariantMap stored;
        for (qint64 profile : existing)
            stored.insert(QVPreferencesManager::uniqueID(), QVariantMap{{QStringLiteral("Profile"), profile}});
        defaults().setValue(QStringLiteral("Locations"), stored);
        restart();
        m_store.maxProfile = storeMax;
        // The store is registered after restart and still decides the next number.
        CallinglistStore::registerStore(withStore ? &m_store : nullptr);
        QCOMPARE(manager().newProfileNumber(), expected);
        const QString uid = manager().addNewLocation();
        QCOMPARE(manager().locationPreferencesForUID(uid)->activeProfileInt(), expected);
        // The new location gets the predicted profile, and that profile maps back to its uid.
        QCOMPARE(manager().UIDForProfileNumber(expected), uid);
    }

    void addingCreatesTheDefaultSmartList()
    {
        m_store.maxProfile = 4;
        CallinglistStore::registerStore(&m_store);
        manager().addNewLocation();
        QCOMPARE(m_store.smartLists.size(), 1);
        // The smart list is filed under the new profile, 5 after the store's 4, as a single list
        // "Today" with one condition.
        QCOMPARE(m_store.smartLists.at(0).profile, QStringLiteral("5"));
        QCOMPARE(m_store.smartLists.at(0).name, QStringLiteral("Today"));
        QCOMPARE(m_store.smartLists.at(0).conditions, (QList<SmartCondition>{{0, 0, QString()}}));
    }

    void locationsStaySortedByProfile()
    {
        QVariantMap stored;
        // The entries are stored out of order under random uids. The manager lists locations by
        // profile, and the added one gets 4.
        for (qint64 profile : {3, 1, 2})
            stored.insert(QVPreferencesManager::uniqueID(), QVariantMap{{QStringLiteral("Profile"), profile}});
        defaults().setValue(QStringLiteral("Locations"), stored);
        restart();
        manager().addNewLocation();
        QList<qint64> order;
        for (const auto &location : manager().locations())
            order.append(location->activeProfileInt());
        QCOMPARE(order, (QList<qint64>{1, 2, 3, 4}));
        const auto second = manager().locations().at(1);
        QCOMPARE(manager().locationPreferencesForProfile(QStringLiteral("2")), second);
        // UIDForLocation matches the object itself, so a different object carrying the same uid
        // gets an empty string.
        QCOMPARE(manager().UIDForLocation(second.get()), second->uid());
        QVPreferences stranger;
        stranger.setUid(second->uid());
        QCOMPARE(manager().UIDForLocation(&stranger), QString());
    }

    void removingDeletesPasswordsAndStoreDataLater()
    {
        CallinglistStore::registerStore(&m_store);
        const QString first = manager().addNewLocation();
        const QString second = manager().addNewLocation();
        for (const QString &uid : {first, second}) {
            const auto location = manager().locationPreferencesForUID(uid);
            location->setPassWord(QStringLiteral("p"));
            location->setRemotePassWord(QStringLiteral("r"));
            location->setFTPPassWord(QStringLiteral("f"));
            QVERIFY(location->save());
        }
        manager().activateCurrentLocation();
        // Three passwords for each of two locations give six keyring items.
        QCOMPARE(m_keyring.items().size(), 6);

        // The store's data for profile 2 is deleted only later. The list is still empty right
        // after the call, and QTRY_COMPARE keeps processing events until the deletion shows up.
        QVERIFY(manager().removeLocationForID(second));
        QVERIFY(m_store.deleted.isEmpty()); // not at once
        QTRY_COMPARE(m_store.deleted, QStringList{QStringLiteral("2")});
        // Only the removed location's three items go, and the services left all end with the first
        // uid.
        QCOMPARE(m_keyring.items().size(), 3);
        for (const auto &item : m_keyring.items().keys())
            QVERIFY(item.first.endsWith(first));
        QVERIFY(!storedLocations().contains(second));
        // not the current one: nothing else changes
        QCOMPARE(manager().currentUID(), first);
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), first);
        // Removing a uid that is already gone returns false.
        QVERIFY(!manager().removeLocationForID(second));
    }

    void removingWithoutStoreSkipsIt()
    {
        const QString uid = manager().addNewLocation();
        QVERIFY(manager().removeLocationForID(uid));
        // Lets queued events run, so a deferred deletion would have shown up by now.
        QTest::qWait(0);
        QVERIFY(m_store.deleted.isEmpty());
    }

    void removingTheCurrentLocation()
    {
        const QString a = manager().addNewLocation();
        const QString b = manager().addNewLocation();
        const QString c = manager().addNewLocation();
        // Makes the middle location current, so removing it forces a new choice.
        manager().activateCurrentLocationForID(b);
        QCOMPARE(manager().currentUID(), b);

        QVERIFY(manager().removeLocationForID(b));
        QCOMPARE(manager().currentUID(), c); // the largest profile number
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), c);

        QVERIFY(manager().removeLocationForID(c));
        QVERIFY(manager().removeLocationForID(a));
        // After the last removal the current key holds an empty string, and the manager falls back
        // to the unconfigured placeholder.
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), QString());
        QCOMPARE(manager().currentUID(), QString());
        QCOMPARE(manager().currentPreferences()->locationName(), QStringLiteral("Location"));
        QVERIFY(!manager().isConfigured());
    }

    void activationReloadsTheSameObject()
    {
        const QString uid = manager().addNewLocation();
        manager().activateCurrentLocation();
        const auto location = manager().currentPreferences();
        location->setHostName(QStringLiteral("unsaved.example"));
        location->setPassWord(QStringLiteral("kept-in-keyring"));
        // Host name and password are saved. The notifier flag and session id set afterwards are
        // not.
        QVERIFY(location->save());
        location->setUseNotifier(true); // in memory only
        location->setSessionID(QStringLiteral("sid"));

        manager().activateCurrentLocation();
        // Activation reloads the stored values into the same shared object and drops the unsaved
        // ones.
        QCOMPARE(manager().currentPreferences(), location);
        QCOMPARE(location->hostName(), QStringLiteral("unsaved.example"));
        QCOMPARE(location->passWord(), QStringLiteral("kept-in-keyring"));
        QVERIFY(!location->useNotifier());
        QCOMPARE(location->sessionID(), QString());
        QVERIFY(manager().isUIDCurrentLocation(uid));
    }

    void passwordsAreReadWhenFirstAskedFor()
    {
        const QString uid = manager().addNewLocation();
        manager().activateCurrentLocation();
        const auto location = manager().currentPreferences();
        location->setPassWord(QStringLiteral("router-secret"));
        location->setFTPPassWord(QStringLiteral("storage-secret"));
        QVERIFY(location->save());

        // Reads from here on go through the counting wrapper, and the shared keyring is pointed
        // back at m_keyring at the end.
        CountingKeyring counting(m_keyring);
        Keyring::setShared(&counting);
        // A start loads the locations and activates the current one several times: no keyring.
        restart();
        for (int i = 0; i < 3; ++i)
            manager().activateCurrentLocation();
        const auto loaded = manager().currentPreferences();
        QCOMPARE(counting.total(), 0);
        // std::nullopt means the password has not been read yet.
        QCOMPARE(loaded->passWordSourceIfRead(), std::nullopt);
        // No remote host and user: remote access is not set up, whatever the keyring holds.
        QVERIFY(!loaded->isRemoteAccessConfigured());
        QCOMPARE(counting.total(), 0);

        // Each item once, when first asked for, on whichever thread asks.
        QString fromThread;
        // The first read happens on a worker thread. The later read on the main thread gets the
        // same value, and the counts show the keyring was read only once.
        std::thread asker([&] { fromThread = loaded->passWord(); });
        asker.join();
        QCOMPARE(fromThread, QStringLiteral("router-secret"));
        QCOMPARE(loaded->passWord(), QStringLiteral("router-secret"));
        // The source reports where the value came from, and asking for it does not read again.
        QCOMPARE(loaded->passWordSource(), QVPreferences::PasswordSource::Keyring);
        QCOMPARE(loaded->FTPPassWord(), QStringLiteral("storage-secret"));
        // No remote password was stored, so it comes back empty, but its read still counts once.
        QCOMPARE(loaded->remotePassWord(), QString());
        QCOMPARE(counting.reads, (QMap<QString, int>{{QStringLiteral("Profile"), 1}, {QStringLiteral("RemotePass"), 1},
                                     {QStringLiteral("FTPPass"), 1}}));

        // A password set before it was read wins over the keyring's.
        manager().activateCurrentLocation();
        loaded->setPassWord(QStringLiteral("typed"));
        QCOMPARE(loaded->passWord(), QStringLiteral("typed"));
        // Saving writes back the passwords not asked for as the keyring holds them.
        QVERIFY(loaded->save());
        // Keyring items are keyed by service and account. The service is the purpose prefix
        // followed by the location's uid.
        QCOMPARE(m_keyring.items().value({QStringLiteral("Quorvel.FTPPass.") + uid, kAccount}), QStringLiteral("storage-secret"));
        QCOMPARE(m_keyring.items().value({QStringLiteral("Quorvel.Profile.") + uid, kAccount}), QStringLiteral("typed"));
        Keyring::setShared(&m_keyring);
    }

    void unreadablePasswordSaysWhy()
    {
        manager().addNewLocation();
        manager().activateCurrentLocation();
        QVERIFY(manager().currentPreferences()->save());
        restart();
        const auto location = manager().currentPreferences();
        // The keyring goes away before the password is first asked for: the reason is known then.
        m_keyring.setAvailable(false);
        // An unreachable keyring reads as an empty password and records the reason.
        QCOMPARE(location->passWord(), QString());
        QCOMPARE(location->passWordSourceIfRead(), QVPreferences::PasswordSource::KeyringUnavailable);
        m_keyring.setAvailable(true);
        // Asked again after it came back (the preferences' check does so).
        location->reloadPasswords();
        // reloadPasswords reads the keyring again, so the source now reports the keyring.
        QCOMPARE(location->passWordSource(), QVPreferences::PasswordSource::Keyring);
    }

    void staleCurrentLocationIsRepaired()
    {
        const QString a = manager().addNewLocation();
        // A current uid that names no stored location is replaced on start by a stored one, and
        // the new uid is written back.
        defaults().setValue(QStringLiteral("CurrentLocation"), QStringLiteral("GONE"));
        restart();
        QCOMPARE(manager().currentUID(), a);
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), a);
    }

    void singleKeySaveWritesOnlyThatKey()
    {
        const QString uid = manager().addNewLocation();
        manager().activateCurrentLocation();
        const auto location = manager().currentPreferences();
        location->setHostName(QStringLiteral("not-saved.example"));
        const QVariantMap before = storedLocations().value(uid).toMap();

        // Saves one key from the current location into its stored entry. Putting the old value
        // back must give the entry as before, which shows the unsaved host name was not written.
        QVERIFY(manager().saveCurrentLocationValue(true, QStringLiteral("CallAutoClose")));
        QVariantMap after = storedLocations().value(uid).toMap();
        QCOMPARE(after.value(QStringLiteral("CallAutoClose")), QVariant(true));
        after.insert(QStringLiteral("CallAutoClose"), before.value(QStringLiteral("CallAutoClose")));
        QCOMPARE(after, before);

        // An empty uid is refused and creates no entry under an empty key.
        QVERIFY(!manager().saveLocationValue(true, QStringLiteral("CallMonitor"), QString()));
        QVERIFY(!storedLocations().contains(QString()));
    }

    void olderProfilesAreConvertedOnce_data()
    {
        QTest::addColumn<QVariant>("activeProfile");
        QTest::addColumn<int>("currentIndex"); // -1: none
        // ActiveProfile counts from one, so 2 selects the second old profile. 9 matches none and
        // behaves like no value.
        QTest::newRow("second active") << QVariant(2) << 1;
        QTest::newRow("no active") << QVariant() << -1;
        QTest::newRow("active out of range") << QVariant(9) << -1;
    }

    void olderProfilesAreConvertedOnce()
    {
        QFETCH(QVariant, activeProfile);
        QFETCH(int, currentIndex);
        QVariantList profiles;
        for (int p = 1; p <= 3; ++p) {
            // Older profiles are a list of maps under "Profiles", with passwords under services
            // numbered by position from 1.
            profiles.append(QVariantMap{{QStringLiteral("Name"), QStringLiteral("Old %1").arg(p)},
                                        {QStringLiteral("Host"), QStringLiteral("host%1").arg(p)}});
            m_keyring.writePassword(QStringLiteral("Quorvel.Profile.%1").arg(p), kAccount, QStringLiteral("pw%1").arg(p));
            m_keyring.writePassword(QStringLiteral("Quorvel.FTPPass.%1").arg(p), kAccount, QStringLiteral("ftp%1").arg(p));
        }
        defaults().setValue(QStringLiteral("Profiles"), profiles);
        if (activeProfile.isValid())
            defaults().setValue(QStringLiteral("ActiveProfile"), activeProfile);
        restart();

        const auto locations = manager().locations();
        QCOMPARE(locations.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const auto &location = locations.at(i);
            QCOMPARE(location->activeProfileInt(), i + 1);
            QCOMPARE(location->locationName(), QStringLiteral("Old %1").arg(i + 1));
            // a location that is not current keeps the passwords it loaded with
            QCOMPARE(location->passWord(), QStringLiteral("pw%1").arg(i + 1));
            QCOMPARE(location->FTPPassWord(), QStringLiteral("ftp%1").arg(i + 1));
            // The old keyring item is gone after conversion.
            QVERIFY(!m_keyring.readPassword(QStringLiteral("Quorvel.Profile.%1").arg(i + 1), kAccount));
        }
        if (currentIndex >= 0) {
            QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), locations.at(currentIndex)->uid());
            QCOMPARE(manager().currentPreferences(), locations.at(currentIndex));
        } else {
            // no current uid: the activation picks a stored location and repairs the key
            const QString repaired = defaults().value(QStringLiteral("CurrentLocation")).toString();
            // The repaired key names one of the converted locations, and the manager is configured
            // again.
            QVERIFY(manager().locationPreferencesForUID(repaired));
            QCOMPARE(manager().currentUID(), repaired);
            QVERIFY(manager().isConfigured());
        }
        // The older key stays in the defaults, so the second start below must not convert it
        // again.
        QVERIFY(defaults().contains(QStringLiteral("Profiles")));

        // once: a second start leaves the locations alone
        const QStringList uids = storedLocations().keys();
        restart();
        QCOMPARE(storedLocations().keys(), uids);
    }

    void keychainServiceConversion()
    {
        const QString oldService = QStringLiteral("Quorvel.RemotePass.1");
        const QString newService = QStringLiteral("Quorvel.RemotePass.NEW");
        // With no old item, nothing is written to the new service.
        manager().convertKeychainService(oldService, newService, QString());
        QVERIFY(m_keyring.items().isEmpty());

        m_keyring.writePassword(newService, kAccount, QStringLiteral("stale"));
        m_keyring.writePassword(oldService, kAccount, QStringLiteral("moved"));
        manager().convertKeychainService(oldService, newService, QString());
        // The old value replaces what the new service held, and the old item is deleted.
        QCOMPARE(m_keyring.readPassword(newService, kAccount).valueOr({}), QStringLiteral("moved"));
        QVERIFY(!m_keyring.readPassword(oldService, kAccount));
    }
};

// Creates a QCoreApplication, whose event loop runs the deferred removals that QTRY_COMPARE and
// qWait wait for.
QTEST_GUILESS_MAIN(TestLocations)
#include "tst_locations.moc"
