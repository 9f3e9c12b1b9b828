// The assistant's save: the first location made from what the router told, stored with its
// passwords in the keyring on a private session bus, against the router simulator.
#include "AssistantFixture.h"
#include "FakeNetworkFacts.h"
#include "Keyring.h"
#include "MemoryKeyring.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"

#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// These router variables come back in the saved entry: the domain as RemoteHost, 8443 as
// RemoteSSLPort, "remote" as RemoteUser and 51 as dialport.
fakebox::FakeBoxConfig remoteRouter()
{
    fakebox::FakeBoxConfig config;
    config.variables.insert(QStringLiteral("ddns:settings/account0/domain"), QStringLiteral("home.example.org"));
    config.variables.insert(QStringLiteral("remoteman:settings/https_port"), QStringLiteral("8443"));
    config.variables.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("1"));
    config.variables.insert(QStringLiteral("remoteman:settings/username"), QStringLiteral("remote"));
    config.variables.insert(QStringLiteral("telcfg:settings/DialPort"), QStringLiteral("51"));
    return config;
}

} // namespace

// One AssistantFixture serves every test. init resets it and the network facts before each one, so
// each save starts again from the login.
class TestAssistantSave : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and dropped in cleanupTestCase; tests that change its box config put
    // the values back themselves.
    std::unique_ptr<AssistantFixture> m_box;
    // Filled by useNetwork before each test: one interface, a name lookup and an ARP table, with
    // or without the router's MAC.
    FakeNetworkFacts m_network;

    // Runs the assistant to its last page and saves; the stages reported, in order.
    QList<QPair<int, double>> save(const QString &remotePassword = QStringLiteral("remotesecret"))
    {
        // When the login fails, save returns no stages. On the remote page the password is set and
        // chooseAssistant moves on to the last page; the second chooseAssistant presses save.
        auto &c = *m_box->controller;
        if (!m_box->pastLogin())
            return {};
        if (c.currentStep() == AssistantRemote) {
            c.setRemotePassword(remotePassword);
            c.chooseAssistant();
            // Typed after save was pressed: not taken.
        }
        QList<QPair<int, double>> stages;
        // The lambda holds the local list by reference, so the connection is dropped before
        // returning; a later save would otherwise append to a list that no longer exists.
        connect(&c, &QVAssistantViewController::stageReported, this,
                [&stages](int stage, double progress) { stages.append({ stage, progress }); });
        QSignalSpy finished(&c, &QVAssistantViewController::saveFinished);
        c.chooseAssistant();
        // Set after save was pressed; savesTheFirstLocation checks that the keyring still holds
        // the password passed in.
        c.setRemotePassword(QStringLiteral("typed later"));
        // The wait's result is not checked: on timeout the stages seen so far are returned and the
        // caller's comparisons fail.
        finished.wait(quorvel::test::hangMs);
        disconnect(&c, &QVAssistantViewController::stageReported, this, nullptr);
        return stages;
    }

    void useNetwork(bool macFound)
    {
        const QString address = m_box->box.address().toString();
        m_network.interfaceList = { { QStringLiteral("eth0"), QStringLiteral("192.168.178.20"),
                                      QStringLiteral("255.255.255.0"), QStringLiteral("192.168.178.255"), true, false } };
        m_network.routeInterface = QStringLiteral("eth0");
        m_network.names.insert(address, address);
        // With only the header line the router's address has no row, so no MAC is found. With
        // macFound, the row gives 3c:a6:2f:00:11:22, the value stored as MAC.
        m_network.arpText = QStringLiteral("IP address       HW type     Flags       HW address            Mask     Device\n");
        if (macFound)
            m_network.arpText += address + QStringLiteral("     0x1         0x2         3c:a6:2f:00:11:22     *        eth0\n");
    }

private slots:
    void initTestCase()
    {
        m_box = std::make_unique<AssistantFixture>(45, remoteRouter());
        QVERIFY(m_box->started);
    }

    void cleanupTestCase() { m_box.reset(); }

    void init()
    {
        // Each test starts with the MAC found and a fixture reset; automaticRemoteAccess then
        // replaces the network facts for its own rows.
        useNetwork(true);
        m_box->reset();
    }

    void savesTheFirstLocation()
    {
        QObject context;
        int activations = 0;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("ACTIVATESETTINGS"), &context,
                                                        [&activations](QObject *) { ++activations; });
        QSignalSpy hidden(m_box->controller.get(), &QVAssistantViewController::windowHideRequested);
        const auto stages = save();
        // Six stages, in order; stages 3 and 4 both report 0.75 before 0.9 and 1.0.
        const QList<QPair<int, double>> expected = { { 1, 0.25 }, { 2, 0.5 }, { 3, 0.75 }, { 4, 0.75 }, { 5, 0.9 }, { 6, 1.0 } };
        QCOMPARE(stages, expected);
        // One ACTIVATESETTINGS notification and one hide request follow the save, and saving has
        // ended once saveFinished was seen.
        QCOMPARE(activations, 1);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!m_box->controller->isSaving());

        const QString uid = m_box->controller->savedUID();
        QVERIFY(!uid.isEmpty());
        // The saved UID becomes the current location both in the user defaults and in the
        // preferences manager, which holds exactly one location.
        QCOMPARE(RVUserDefaults::userDefaults().value(QStringLiteral("CurrentLocation")).toString(), uid);
        QCOMPARE(QVPreferencesManager::sharedManager().currentUID(), uid);
        QCOMPARE(QVPreferencesManager::sharedManager().locations().size(), 1);
        // The router recorded one callmonitor event during the save.
        QCOMPARE(m_box->eventCount(QStringLiteral("callmonitor")), 1);

        const QVariantMap entry = AssistantFixture::storedEntry(uid);
        const QStringList keys = {
            QStringLiteral("DefaultCallArt"), QStringLiteral("hideOwnNumber"), QStringLiteral("Lines"),
            QStringLiteral("FaxLines"), QStringLiteral("RemoteAccess"), QStringLiteral("Name"),
            QStringLiteral("Prefixis"), QStringLiteral("Broadcast"), QStringLiteral("MAC"),
            QStringLiteral("AutoRemoteAccess"), QStringLiteral("AppleScript"), QStringLiteral("AppleScriptParams"),
            QStringLiteral("CallAutoClose"), QStringLiteral("CallMonitor"), QStringLiteral("cbc"),
            QStringLiteral("cbcUse"), QStringLiteral("ConfirmDial"), QStringLiteral("reverseSearch"),
            QStringLiteral("showCallOptions"), QStringLiteral("showNotifierMonitor"), QStringLiteral("showUserNC"),
            QStringLiteral("Extensions"), QStringLiteral("dialport"), QStringLiteral("FTPUserName"),
            QStringLiteral("Host"), QStringLiteral("userName"), QStringLiteral("RemoteHost"),
            QStringLiteral("RemoteUser"), QStringLiteral("RemoteSSLPort"), QStringLiteral("BoxLanguage"),
        };
        // Every key must exist in the stored entry, even when its value is empty or false.
        for (const QString &key : keys)
            QVERIFY2(entry.contains(key), qPrintable(key));
        QCOMPARE(entry.value(QStringLiteral("Host")).toString(), m_box->host());
        QCOMPARE(entry.value(QStringLiteral("userName")).toString(), m_box->user());
        QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("FRITZ!Box Fon WLAN 7390"));
        // Four prefixes in this order, as the router reported them.
        QCOMPARE(entry.value(QStringLiteral("Prefixis")).toStringList(),
                 (QStringList{ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") }));
        QCOMPARE(entry.value(QStringLiteral("RemoteHost")).toString(), QStringLiteral("home.example.org"));
        QCOMPARE(entry.value(QStringLiteral("RemoteUser")).toString(), QStringLiteral("remote"));
        QCOMPARE(entry.value(QStringLiteral("RemoteSSLPort")).toInt(), 8443);
        QCOMPARE(entry.value(QStringLiteral("dialport")).toString(), QStringLiteral("51"));
        QCOMPARE(entry.value(QStringLiteral("BoxLanguage")).toString(), QStringLiteral("de"));
        QCOMPARE(entry.value(QStringLiteral("MAC")).toString(), QStringLiteral("3c:a6:2f:00:11:22"));
        QCOMPARE(entry.value(QStringLiteral("Broadcast")).toString(), QStringLiteral("192.168.178.255"));
        QCOMPARE(entry.value(QStringLiteral("CallMonitor")).toBool(), true);
        QCOMPARE(entry.value(QStringLiteral("RemoteAccess")).toBool(), false);
        QCOMPARE(entry.value(QStringLiteral("ConfirmDial")).toBool(), true);
        QCOMPARE(entry.value(QStringLiteral("showNotifierMonitor")).toBool(), false);
        // An empty FTP user name is stored; the FTP password below is also empty.
        QCOMPARE(entry.value(QStringLiteral("FTPUserName")).toString(), QString());
        QVERIFY(!entry.value(QStringLiteral("Lines")).toList().isEmpty()
                || !entry.value(QStringLiteral("Extensions")).toList().isEmpty());

        // The three passwords went to the keyring: the remote one as typed when save was pressed.
        QVPreferences reloaded;
        // A fresh QVPreferences loads the passwords back by UID, which shows they can be read from
        // the keyring.
        reloaded.loadPreferencesWithLocationUID(uid);
        QCOMPARE(reloaded.passWord(), m_box->password());
        QCOMPARE(reloaded.remotePassWord(), QStringLiteral("remotesecret"));
        QCOMPARE(reloaded.FTPPassWord(), QString());
    }

    // AutoRemoteAccess is true only with both a MAC found and a non-empty remote password; each
    // row lacking one of them gives false.
    void automaticRemoteAccess_data()
    {
        QTest::addColumn<bool>("macFound");
        QTest::addColumn<QString>("remotePassword");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("MAC and remote access") << true << QStringLiteral("remotesecret") << true;
        QTest::newRow("MAC, no remote password") << true << QString() << false;
        QTest::newRow("no MAC, remote access") << false << QStringLiteral("remotesecret") << false;
        QTest::newRow("neither") << false << QString() << false;
    }

    void automaticRemoteAccess()
    {
        QFETCH(bool, macFound);
        QFETCH(QString, remotePassword);
        QFETCH(bool, automatic);
        useNetwork(macFound);
        // An empty QString as remote password means the automatic access needs the MAC and the
        // password together.
        save(remotePassword);
        const QVariantMap entry = AssistantFixture::storedEntry(m_box->controller->savedUID());
        QCOMPARE(entry.value(QStringLiteral("AutoRemoteAccess")).toBool(), automatic);
    }

    // The domain is emptied only for this save and restored right after, so later tests see the
    // shared config unchanged.
    void automaticRemoteAccessNeedsRemoteHostAndUser()
    {
        // A router without a remote host: nothing to reach from outside.
        m_box->box.config().variables.insert(QStringLiteral("ddns:settings/account0/domain"), QStringLiteral(""));
        save();
        m_box->box.config().variables.insert(QStringLiteral("ddns:settings/account0/domain"), QStringLiteral("home.example.org"));
        const QVariantMap entry = AssistantFixture::storedEntry(m_box->controller->savedUID());
        // An empty domain leaves RemoteHost empty, and AutoRemoteAccess stays false even with MAC
        // and remote password.
        QCOMPARE(entry.value(QStringLiteral("RemoteHost")).toString(), QString());
        QCOMPARE(entry.value(QStringLiteral("AutoRemoteAccess")).toBool(), false);
    }

    void aFailedLoginStoresNothing()
    {
        auto &c = *m_box->controller;
        // The first chooseAssistant after the remote password only reaches the last page; the save
        // is pressed later, after the router's password has been changed.
        QVERIFY(m_box->pastLogin());
        c.setRemotePassword(QStringLiteral("remotesecret"));
        c.chooseAssistant();
        // The password changes on the router between the check and the save.
        m_box->box.config().users.first().password = QStringLiteral("changed");
        QList<double> progress;
        connect(&c, &QVAssistantViewController::stageReported, this,
                [&progress](int, double level) { progress.append(level); });
        QSignalSpy finished(&c, &QVAssistantViewController::saveFinished);
        c.chooseAssistant();
        QVERIFY(finished.wait(quorvel::test::hangMs));
        // The password is restored before any check, so a failing comparison cannot leave the box
        // refusing later logins.
        m_box->box.config().users.first().password = QStringLiteral("secret");
        // The first argument of the first saveFinished emission is the success flag.
        QCOMPARE(finished.first().first().toBool(), false);
        // Only the first stage, 0.25, is reported before the failed login stops the save.
        QCOMPARE(progress, QList<double>{ 0.25 });
        QVERIFY(m_box->alerts.bodies().contains(tr_(QStringLiteral("errorSaving"))));
        QVERIFY(!c.isSaving());
        // A failed save leaves no location, no CurrentLocation and no callmonitor event on the
        // router.
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
        QVERIFY(!RVUserDefaults::userDefaults().contains(QStringLiteral("Locations")));
        QVERIFY(!RVUserDefaults::userDefaults().contains(QStringLiteral("CurrentLocation")));
        QCOMPARE(m_box->eventCount(QStringLiteral("callmonitor")), 0);

        // A second save starts again from the first stage.
        progress.clear();
        finished.clear();
        // With the router's password restored, the same controller saves again and reports all six
        // stages from 0.25 on.
        c.chooseAssistant();
        QVERIFY(finished.wait(quorvel::test::hangMs));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(progress, (QList<double>{ 0.25, 0.5, 0.75, 0.75, 0.9, 1.0 }));
        QCOMPARE(QVPreferencesManager::sharedManager().locations().size(), 1);
    }

    void refusedRequestsAfterTheLogin_data()
    {
        QTest::addColumn<bool>("refuseSessions");
        QTest::addColumn<QString>("loginPageFor");
        // The router takes the login but no request behind it: the first read finds out.
        QTest::newRow("sessions refused") << true << QString();
        // The definitions already come back as the login page, twice: before any read.
        QTest::newRow("definitions refused") << false << QStringLiteral("/jason_boxinfo.xml");
    }

    void refusedRequestsAfterTheLogin()
    {
        QFETCH(bool, refuseSessions);
        QFETCH(QString, loginPageFor);
        auto &c = *m_box->controller;
        QVERIFY(m_box->pastLogin());
        c.setRemotePassword(QStringLiteral("remotesecret"));
        c.chooseAssistant();
        // Between the check and the save the router starts refusing.
        m_box->box.config().refuseSessions = refuseSessions;
        if (!loginPageFor.isEmpty())
            m_box->box.failNext(fakebox::FailureMode::LoginPage, loginPageFor, 2);
        QSignalSpy finished(&c, &QVAssistantViewController::saveFinished);
        c.chooseAssistant();
        // The result is kept and the router restored before QVERIFY, so a timeout cannot leave
        // later tests facing a refusing router.
        const bool ended = finished.wait(quorvel::test::hangMs);
        m_box->box.config().refuseSessions = false;
        m_box->box.clearFailures();
        QVERIFY(ended);

        // The login worked, so the location is made, but without anything the router did not tell.
        QCOMPARE(finished.first().first().toBool(), true);
        const QVariantMap entry = AssistantFixture::storedEntry(c.savedUID());
        QVERIFY(!entry.isEmpty());
        // The lists the router would have given stay empty, yet the Host is stored and no
        // callmonitor event occurs.
        for (const char *key : { "Lines", "Extensions", "FaxLines" })
            QVERIFY2(entry.value(QLatin1String(key)).toList().isEmpty(), key);
        QCOMPARE(entry.value(QStringLiteral("Host")).toString(), m_box->host());
        QCOMPARE(m_box->eventCount(QStringLiteral("callmonitor")), 0);
        // The router took the password and still answered its login page: said as a session it
        // ended at once, not as a wrong password.
        QVERIFY2(m_box->alerts.bodies().contains(tr_(QStringLiteral("errorSessionEndedAtOnce"))),
            qPrintable(m_box->alerts.bodies().join(QLatin1Char('\n'))));
        // The alert is the session-ended message, never the wrong-password one.
        QVERIFY(!m_box->alerts.bodies().contains(tr_(QStringLiteral("errorWrongPass"))));
    }

    void aFailedKeyringWriteStoresNothing()
    {
        MemoryKeyring broken;
        // An unavailable MemoryKeyring makes the password write fail at the save.
        broken.setAvailable(false);
        auto &c = *m_box->controller;
        QVERIFY(m_box->pastLogin());
        c.setRemotePassword(QStringLiteral("remotesecret"));
        c.chooseAssistant();
        QSignalSpy finished(&c, &QVAssistantViewController::saveFinished);
        // The broken keyring is installed only after the last page is reached and is removed right
        // after the wait, before any check can return early.
        Keyring::setShared(&broken);
        c.chooseAssistant();
        const bool ended = finished.wait(quorvel::test::hangMs);
        Keyring::setShared(nullptr);
        QVERIFY(ended);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(m_box->alerts.bodies().contains(tr_(QStringLiteral("errorSaving"))));
        // When the keyring write fails, nothing is kept: no location, no defaults entries and no
        // callmonitor event.
        QVERIFY(QVPreferencesManager::sharedManager().locations().isEmpty());
        QVERIFY(!RVUserDefaults::userDefaults().contains(QStringLiteral("Locations")));
        QVERIFY(!RVUserDefaults::userDefaults().contains(QStringLiteral("CurrentLocation")));
        QCOMPARE(m_box->eventCount(QStringLiteral("callmonitor")), 0);
    }
};

QTEST_GUILESS_MAIN(TestAssistantSave)
#include "tst_assistantsave.moc"
