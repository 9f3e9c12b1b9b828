#include "CertificateConfirmer.h"
#include "Keyring.h"
#include "MemoryKeyring.h"
#include "PreferencesFixture.h"
#include "RVBoxConnectionHelper.h"
#include "QVSessionManager.h"
#include "RVCertificatePinning.h"
#include "RouterFixture.h"
#include "Timeouts.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>


using namespace quorvel;
using namespace quorvel::testing;

using Field = QVPreferencesController::Field;


// Saving a location from the preferences window against the router simulator and the desktop's
// real secret service on a private bus.
class TestPreferencesSave : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferencesFixture> m_f;

    QVPreferencesController &controller() { return *m_f->controller; }
    static QVPreferencesManager &manager() { return QVPreferencesManager::sharedManager(); }

    bool openOn(int row)
    {
        if (!m_f->open())
            return false;
        if (row != controller().editProfile() && !controller().selectRow(row))
            return false;
        return controller().editProfile() == row && m_f->settle();
    }

    void typeInto(Field field, const QString &text)
    {
        controller().setFieldText(field, text);
        controller().finishEditing(field);
    }

    // The simulator's address and login, and Berlin's dialling prefixes.
    void typeRouterAndPrefixes()
    {
        typeInto(Field::Host, m_f->host());
        typeInto(Field::User, m_f->user());
        typeInto(Field::Password, m_f->password());
        typeInto(Field::ExitCode, QStringLiteral("00"));
        typeInto(Field::CountryCode, QStringLiteral("49"));
        typeInto(Field::TrunkCode, QStringLiteral("0"));
        typeInto(Field::AreaCode, QStringLiteral("30"));
    }

private slots:
    void initTestCase()
    {
        fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig::demo();
        config.users.first().password = QStringLiteral("Box-Secret-7");
        m_f = std::make_unique<PreferencesFixture>(32, config, PreferencesFixture::Passwords::InSecretService);
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init() { m_f->reset(); }
    void cleanup() { m_f->finish(); }

    void passwordsGoOnlyToTheKeyring()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openOn(0));
        typeInto(Field::Password, m_f->password());
        typeInto(Field::RemotePassword, QStringLiteral("remote-Secret-1"));
        typeInto(Field::FTPPassword, QStringLiteral("ftp-Secret-2"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        QVERIFY(m_f->alerts.shown.isEmpty());

        QVERIFY(UserDefaults::standard().synchronize());
        QFile file(UserDefaults::standardPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.isEmpty());
        for (const QString &secret : { m_f->password(), QStringLiteral("remote-Secret-1"), QStringLiteral("ftp-Secret-2") })
            QVERIFY2(!stored.contains(secret.toUtf8()), qPrintable(secret));

        const auto reread = QVPreferences::initWithLocationUID(home->uid());
        QCOMPARE(reread->passWord(), m_f->password());
        QCOMPARE(reread->remotePassWord(), QStringLiteral("remote-Secret-1"));
        QCOMPARE(reread->FTPPassWord(), QStringLiteral("ftp-Secret-2"));
        QVERIFY(reread->useCallmonitor());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
    }

    // A program just started knows no rights of its router user yet; the save still switches the
    // call monitor on when the language is already stored (no login before the command).
    void freshSessionWithStoredLanguageSwitchesTheFeedOn()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("BoxLanguage")).toString(),
            QStringLiteral("de"));
        manager().startUp(); // fresh objects and sessions, as after a start
        QVERIFY(openOn(0));
        // The session has not logged in yet (the router display's login has not run).
        controller().editPreferences()->setSessionManager(std::make_shared<QVSessionManager>());
        const int loginsBefore = static_cast<int>(m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size());
        typeInto(Field::User, m_f->user());
        controller().setFieldText(Field::AreaCode, QStringLiteral("40"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        QVERIFY(m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size() > loginsBefore);
    }

    // A TR-064 command is the first router request of a session: the rights come from a login.
    void tr064CommandOfAFreshSessionLogsInFirst()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setUseLUA(true);
        home->setSessionManager(std::make_shared<QVSessionManager>());
        QVERIFY(runOnWorker(
            [home] { RVBoxConnectionHelper::dialWithAction(QStringLiteral("WLAN2on"), QString(), QString(), home); }));
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
        QCOMPARE(m_f->eventCount(QStringLiteral("wlan")), 1);
    }

    // Current firmware has no "/cgi-bin/webcm" at all (PBKDF2 login, eight-column lists). A
    // location saved by hand does not know that yet: its 404 is no "TR-064 switched off".
    void savingOnFirmwareWithoutWebcm()
    {
        fakebox::FakeBoxConfig &config = m_f->box.config();
        const fakebox::FakeBoxConfig before = config;
        config.withoutWebcm = true;
        config.pbkdf2Login = true;
        config.callListColumns = 8;
        const auto restore = qScopeGuard([&config, before] { config = before; });
        m_f->addLocation(QStringLiteral("Home"));
        // The router's definitions do not say which pages it has (its box info is not read),
        // so the location keeps the older ones as far as it knows.
        m_f->box.failNext(fakebox::FailureMode::DropConnection, QStringLiteral("/jason_boxinfo.xml"), -1);
        const auto clearFailures = qScopeGuard([this] { m_f->box.clearFailures(); });
        manager().startUp();
        QVERIFY(openOn(0));
        typeInto(Field::AreaCode, QStringLiteral("89"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        // The router's switch was read where the router offers it, and the missing page was
        // asked for once.
        bool switchRead = false;
        for (const auto &request : m_f->box.requestLog().forPath(QStringLiteral("/query.lua")))
            switchRead = switchRead || request.query.contains("tr064:settings/enabled");
        QVERIFY(switchRead);
        QVERIFY(!controller().editPreferences()->useLUA());
        const auto webcm = m_f->box.requestLog().forPath(QStringLiteral("/cgi-bin/webcm"));
        QCOMPARE(webcm.size(), 1);
        QCOMPARE(webcm.first().status, 404);
    }

    void savingEndsTheOldSessionBeforeAskingTheLanguage()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setBoxLanguage(QString());
        QVERIFY(home->save());
        QVERIFY(openOn(0));
        home->setSessionID(QStringLiteral("5a5a5a5a5a5a5a5a"));
        home->setUpdateTime(QVSessionManager::now());
        typeInto(Field::AreaCode, QStringLiteral("89"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(m_f->alerts.shown.isEmpty());
        QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("BoxLanguage")).toString(),
            m_f->box.config().language);
        for (const auto &request : m_f->box.requests()) {
            QVERIFY2(!request.query.contains("5a5a5a5a5a5a5a5a") && !request.body.contains("5a5a5a5a5a5a5a5a"),
                qPrintable(request.path));
        }
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
    }

    void activationOnlyForTheCurrentLocation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("profileZeroCurrent");
        QTest::addColumn<int>("activations");
        QTest::newRow("current location") << 0 << false << 1;
        QTest::newRow("another location") << 1 << false << 0;
        QTest::newRow("another location, unsaved default current") << 1 << true << 1;
    }

    void activationOnlyForTheCurrentLocation()
    {
        QFETCH(int, row);
        QFETCH(bool, profileZeroCurrent);
        QFETCH(int, activations);
        m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        QVERIFY(openOn(row));
        if (profileZeroCurrent)
            manager().setCurrentPreferences(QVPreferences::initWithProfileID(0));
        NotificationRecorder notes({ QStringLiteral("ACTIVATESETTINGS") });
        typeInto(Field::AreaCode, QStringLiteral("221"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        QCOMPARE(notes.count(QStringLiteral("ACTIVATESETTINGS")), activations);
    }

    void newLocationReadsItsPhonesOnlyWhenSaved()
    {
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openOn(0));
        const auto queries = [this] { return m_f->box.requestLog().forPath(QStringLiteral("/query.lua")).size(); };
        const qsizetype beforeAdding = queries();
        controller().addProfile();
        QVERIFY(controller().isNewProfile());
        const auto added = controller().editPreferences();
        QVERIFY(m_f->settle());
        typeRouterAndPrefixes();
        QVERIFY(m_f->settle());
        m_f->box.clearEvents();
        const qsizetype before = queries();
        QCOMPARE(before, beforeAdding); // nothing read while it is edited

        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
        QVERIFY(!controller().isNewProfile());
        QVERIFY(queries() > before);
        QStringList names;
        for (const ExtensionEntry &extension : added->extensions())
            names << extension.title;
        QVERIFY2(names.contains(QStringLiteral("Kitchen")), qPrintable(names.join(QLatin1Char(','))));
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
    }

    // The router never answers: the save waits on its job while the window's event loop turns;
    // Cancel (or closing the window) ends the wait at once. What was written before the stop
    // stays written, nothing after it is sent.
    void stalledSaveKeepsTheWindowResponsive_data()
    {
        QTest::addColumn<bool>("newLocation");
        QTest::addColumn<bool>("byClosing");
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored location, switching the call monitor on, Cancel") << false << false << true;
        QTest::newRow("stored location, closing the window") << false << true << true;
        QTest::newRow("new location, reading the router's facts, Cancel") << true << false << false;
    }

    void stalledSaveKeepsTheWindowResponsive()
    {
        QFETCH(bool, newLocation);
        QFETCH(bool, byClosing);
        QFETCH(bool, stored);
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openOn(0));
        if (newLocation) {
            controller().addProfile();
            typeRouterAndPrefixes();
        } else {
            typeInto(Field::AreaCode, QStringLiteral("69"));
        }
        const auto location = controller().editPreferences();
        m_f->box.failNext(fakebox::FailureMode::NoAnswer, QString(), -1);
        const auto answerAgain = qScopeGuard([this] { m_f->box.clearFailures(); });
        // Only the abort can end the job: the no-response timers are out of reach.
        for (std::atomic<int> *ms : {&Timeouts::routerCommandMs, &Timeouts::routerLoginMs, &Timeouts::routerStallMs,
                                     &Timeouts::routerAnswerMs, &Timeouts::tcpProbeMs})
            *ms = 600'000;
        const auto restoreTimeouts = qScopeGuard([] { Timeouts::restoreDefaults(); });
        const int requestsBefore = m_f->box.requestLog().count();

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        controller().validateSettings();
        QVERIFY(controller().isBusy());
        // A second save or an add wait for the running one.
        QVERIFY(!controller().saveSettings());
        const auto count = manager().locations().size();
        controller().addProfile();
        QCOMPARE(manager().locations().size(), count);
        QTRY_VERIFY(m_f->box.requestLog().count() > requestsBefore);
        // The window goes on while the job waits for the router.
        QTRY_VERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(controller().isBusy());

        if (byClosing)
            QVERIFY(controller().windowShouldClose());
        else
            controller().cancelBusyWork();
        QVERIFY(!controller().isBusy());
        QVERIFY(!controller().isSaving());
        // The job's request is aborted: nothing else could end it.
        QTRY_COMPARE(controller().runningJobs(), 0);
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 0);
        QCOMPARE(controller().settingsChanged(), !stored);
        const QVariantMap entry = PreferencesFixture::storedEntry(location->uid());
        QCOMPARE(entry.value(QStringLiteral("Prefixis")).toStringList().value(3) == QLatin1String(newLocation ? "30" : "69"), stored);
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));

        // Once the router answers again the same edits are saved.
        m_f->box.clearFailures();
        if (!stored) {
            controller().validateSettings();
            QVERIFY(m_f->settle());
            QVERIFY(!controller().settingsChanged());
            QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        }
    }

    void failingKeyringWriteKeepsTheEdits()
    {
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openOn(0));
        typeInto(Field::FTPPassword, QStringLiteral("changed"));
        MemoryKeyring unavailable;
        unavailable.setAvailable(false);
        Keyring::setShared(&unavailable);
        controller().validateSettings();
        QVERIFY(m_f->settle());
        Keyring::setShared(nullptr);
        QCOMPARE(m_f->alerts.shown.size(), 1);
        QCOMPARE(m_f->alerts.shown.constFirst().first, tr_(QStringLiteral("errorSaving")));
        QVERIFY(controller().settingsChanged());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 0);
        // Once the keyring is back the same edits are saved.
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
    }

    // A router reset renews its certificate: once the user forgets the old pin, the new
    // certificate is asked about instead of being refused.
    void forgottenPinIsAskedAgain()
    {
        AnsweringConfirmer confirmer;
        RVCertificatePinning::setConfirmer(&confirmer);
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setRemoteHostName(m_f->address());
        home->setRemotesslPort(m_f->box.ports().https);
        home->setRemoteUserName(m_f->box.config().remoteUser);
        home->setRemotePassWord(m_f->box.config().remotePassword);
        QVERIFY(home->save());
        const auto remoteRequest = [home] {
            home->setRemoteAccess(true);
            RVBoxConnectionHelper::dialWithAction(QStringLiteral("loginScreen"), QString(), QString(), home);
            home->setRemoteAccess(false);
        };
        QVERIFY(runOnWorker(remoteRequest));
        // A worker's exchange asks without waiting for the answer.
        QTRY_COMPARE(confirmer.asked.size(), 1);
        const QString pinned = home->remoteCertSHA256();
        QVERIFY(!pinned.isEmpty());

        QVERIFY(m_f->box.renewCertificate());
        QVERIFY(openOn(0));
        QCOMPARE(controller().remoteCertificatePin(), pinned);
        controller().forgetRemoteCertificate();
        QVERIFY(controller().settingsChanged());
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("RemoteCertSHA256")).toString(), QString());

        QVERIFY(runOnWorker(remoteRequest));
        QTRY_COMPARE(confirmer.asked.size(), 2);
        QVERIFY(confirmer.asked.at(1) != pinned);
        RVCertificatePinning::setConfirmer(nullptr);
    }
};

QTEST_MAIN(TestPreferencesSave)
#include "tst_preferencessave.moc"
