/*
 * Exercises the shared location manager against the keyring, using the shared defaults singleton,
 * the shared manager and Keyring::shared(), so each test first calls resetDomain to drop state
 * left by the other. The first test saves a location with three passwords and checks the defaults
 * file holds the host name but no password text. It then restarts the manager and reads every
 * field back, removes the location, and checks all three keyring items are gone. The second test
 * seeds a profile stored in the older numbered form and checks startUp moves its keyring item to a
 * uid-named service.
 */
#include "Keyring.h"
#include "QVPreferencesManager.h"
#include "RVUserDefaults.h"
#include "UserDefaults.h"

#include <QFile>
#include <QTest>

using namespace quorvel;

// The locations against the real secret service on the test's private bus.
class TestLocationsKeyring : public QObject
{
    Q_OBJECT

private slots:
    void passwordsLiveOnlyInTheKeyring()
    {
        UserDefaults &defaults = RVUserDefaults::userDefaults();
        defaults.resetDomain();
        auto &manager = QVPreferencesManager::sharedManager();
        manager.startUp();

        // The returned uid is the suffix of every keyring service name checked at the end of this
        // test.
        const QString uid = manager.addNewLocation();
        manager.activateCurrentLocation();
        const auto location = manager.currentPreferences();
        location->setHostName(QStringLiteral("router.test"));
        location->setUserName(QStringLiteral("admin"));
        location->setPassWord(QStringLiteral("router-secret-one"));
        location->setRemotePassWord(QStringLiteral("remote-secret-two"));
        location->setFTPPassWord(QStringLiteral("storage-secret-three"));
        // save yields a result that tests true on success and carries a message for the failure
        // report.
        const auto saved = location->save();
        QVERIFY2(saved, qPrintable(saved.message()));

        QFile file(defaults.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("router.test"));
        // All three passwords contain "secret", so this single substring check proves none of them
        // reached the defaults file.
        QVERIFY(!text.contains("secret"));

        // A fresh start reads everything back, the passwords from the keyring.
        UserDefaults::resetStandard();
        // Restarting after resetStandard makes the manager read the location again from disk and
        // the keyring, not from memory.
        manager.startUp();
        const auto reloaded = manager.currentPreferences();
        QCOMPARE(reloaded->uid(), uid);
        QCOMPARE(reloaded->hostName(), QStringLiteral("router.test"));
        QCOMPARE(reloaded->passWord(), QStringLiteral("router-secret-one"));
        QCOMPARE(reloaded->remotePassWord(), QStringLiteral("remote-secret-two"));
        QCOMPARE(reloaded->FTPPassWord(), QStringLiteral("storage-secret-three"));

        QVERIFY(manager.removeLocationForID(uid));
        const QString account = QStringLiteral("Fritz!Box Pass");
        // Each password kind has its own service, "Quorvel.<purpose>.<uid>", for example
        // "Quorvel.FTPPass.<uid>"; removing the location must delete all three.
        for (const char *purpose : {"Profile", "RemotePass", "FTPPass"}) {
            const QString service = QStringLiteral("Quorvel.%1.%2").arg(QLatin1String(purpose), uid);
            QCOMPARE(Keyring::shared().readPassword(service, account).code(), int(Keyring::NotFound));
        }
    }

    void olderProfilesMoveTheirKeyringItems()
    {
        UserDefaults &defaults = RVUserDefaults::userDefaults();
        defaults.resetDomain();
        const QString account = QStringLiteral("Fritz!Box Pass");
        // The older item is keyed by the profile number 1 instead of a uid.
        QVERIFY(Keyring::shared().writePassword(QStringLiteral("Quorvel.Profile.1"), account, QStringLiteral("old-1")));
        defaults.setValue(QStringLiteral("Profiles"), QVariantList{QVariantMap{{QStringLiteral("Name"), QStringLiteral("A")}}});
        // ActiveProfile 1 points at the single profile in the list, matching the number in the
        // seeded service name.
        defaults.setValue(QStringLiteral("ActiveProfile"), 1);
        auto &manager = QVPreferencesManager::sharedManager();
        manager.startUp();
        QCOMPARE(manager.currentPreferences()->passWord(), QStringLiteral("old-1"));
        // After startUp the numbered item is gone and its value sits under the uid that startUp
        // assigned to the profile.
        QCOMPARE(Keyring::shared().readPassword(QStringLiteral("Quorvel.Profile.1"), account).code(),
                 int(Keyring::NotFound));
        QCOMPARE(Keyring::shared()
                     .readPassword(QStringLiteral("Quorvel.Profile.") + manager.currentUID(), account)
                     .valueOr({}),
                 QStringLiteral("old-1"));
    }
};

QTEST_GUILESS_MAIN(TestLocationsKeyring)
#include "tst_locations_keyring.moc"
