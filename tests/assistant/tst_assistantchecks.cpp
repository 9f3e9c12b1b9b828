// The assistant's two router checks against the router simulator: the definition check of a
// typed or found host, and the login check that reads the values of the new location.
#include "FakeBox.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "QVAssistantDatasource.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RVUserDefaults.h"
#include "RecordingPresenter.h"
#include "RouterPorts.h"
#include "UserDefaults.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::fakebox;

namespace {

// Starts a simulator at a fixed loopback address with the given config and points the global
// TR-064 port at it until destruction; started tells the test whether the start worked.
struct Router
{
    explicit Router(FakeBoxConfig config = FakeBoxConfig())
        : box(std::move(config))
    {
        started = box.start(FakeBox::processLoopbackAddress(42), FakeBoxPorts::any(), true);
        RouterPorts::tr064 = box.ports().tr064;
    }
    ~Router()
    {
        RouterPorts::restoreDefaults();
        box.stop();
    }
    QString host() const { return box.address().toString() + QLatin1Char(':') + QString::number(box.ports().http); }
    FakeBox box;
    bool started = false;
};

// Wraps a body as a 200 answer with an XML content type, the way the box info page is replaced
// below.
HttpResponse xmlAnswer(const QByteArray &body)
{
    return HttpResponse::text(200, body, "text/xml; charset=utf-8");
}

} // namespace

class TestAssistantChecks : public QObject
{
    Q_OBJECT

private:
    // Installed as the shared keyring for the whole run and removed again in cleanupTestCase.
    MemoryKeyring m_keyring;
    // Collects the alerts the datasource shows; init empties it before each test.
    testing::RecordingPresenter m_alerts;

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        RVApplicationHelper::setAlertPresenter(&m_alerts);
    }

    void cleanupTestCase()
    {
        RVApplicationHelper::setAlertPresenter(nullptr);
        Keyring::setShared(nullptr);
    }

    void init()
    {
        m_alerts.shown.clear();
        // Each test starts with no stored locations, so isConfigured() can show that a check
        // stored nothing.
        RVUserDefaults::userDefaults().resetDomain();
        QVPreferencesManager::sharedManager().startUp();
    }

    void definitions_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QByteArray>("boxInfo");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        // With an empty boxInfo the simulator serves its own pages, and the expected name is the
        // same for both firmware kinds.
        QTest::newRow("config.def with ProduktName") << int(FirmwareKind::Webcm) << QByteArray() << true
                                                     << QStringLiteral("FRITZ!Box Fon WLAN 7390");
        QTest::newRow("box info with Name only") << int(FirmwareKind::Lua) << QByteArray() << true
                                                 << QStringLiteral("FRITZ!Box Fon WLAN 7390");
        // Without either name element the name falls back to "Location"; when both are present,
        // ProduktName wins over Name.
        QTest::newRow("neither name") << int(FirmwareKind::Lua)
                                      << QByteArray("<j:BoxInfo>\n<j:HW>185</j:HW>\n</j:BoxInfo>\n") << true
                                      << QStringLiteral("Location");
        QTest::newRow("box info with both") << int(FirmwareKind::Lua)
                                            << QByteArray("<j:ProduktName>Own</j:ProduktName>\n<j:Name>Other</j:Name>\n")
                                            << true << QStringLiteral("Own");
    }

    void definitions()
    {
        QFETCH(int, firmware);
        QFETCH(QByteArray, boxInfo);
        QFETCH(bool, found);
        QFETCH(QString, name);
        FakeBoxConfig config;
        config.firmware = static_cast<FirmwareKind>(firmware);
        Router router(config);
        QVERIFY(router.started);
        // Only a non-empty body replaces the box info page, which then answers every request with
        // that body.
        if (!boxInfo.isEmpty())
            router.box.addPage(QStringLiteral("/jason_boxinfo.xml"),
                               [boxInfo](const HttpRequest &, FakeBox &) { return xmlAnswer(boxInfo); });
        QVAssistantDatasource source;
        // Both the result and the name read are compared; the box language is "de" in every row.
        QCOMPARE(source.configDefinitionsForHost(router.host()), found);
        QCOMPARE(source.preferences().name, name);
        QCOMPARE(source.preferences().boxLanguage, QStringLiteral("de"));
        // The check needs no login and stores nothing.
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
    }

    void hostsWithoutDefinitions_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::newRow("empty config.def and box info") << int(FirmwareKind::Webcm);
        QTest::newRow("empty box info") << int(FirmwareKind::Lua);
    }

    void hostsWithoutDefinitions()
    {
        QFETCH(int, firmware);
        FakeBoxConfig config;
        config.firmware = static_cast<FirmwareKind>(firmware);
        // With emptyDefinitions set, the check must fail for both firmware kinds and leave the
        // name empty.
        config.emptyDefinitions = true;
        Router router(config);
        QVERIFY(router.started);
        QVAssistantDatasource source;
        QVERIFY(!source.configDefinitionsForHost(router.host()));
        QVERIFY(source.preferences().name.isEmpty());
    }

    void nobodyAtTheAddress()
    {
        QVAssistantDatasource source;
        // No simulator is started in this test, so the check is pointed at port 1 of the address
        // and must return false.
        QVERIFY(!source.configDefinitionsForHost(FakeBox::processLoopbackAddress(42).toString() + QStringLiteral(":1")));
    }

    void loginReadsTheLocationValues()
    {
        Router router;
        QVERIFY(router.started);
        QVAssistantDatasource source;
        // The login check fills preferences() from the simulator's defaults; host, user name and
        // password are the ones passed in.
        QVERIFY(source.assistantDataForHost(router.host(), QStringLiteral("admin"), QStringLiteral("secret")));
        const AssistantSettings &settings = source.preferences();
        QCOMPARE(settings.prefixis, (QStringList{ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") }));
        QCOMPARE(settings.dialPort, QStringLiteral("50"));
        QCOMPARE(settings.host, router.host());
        QCOMPARE(settings.userName, QStringLiteral("admin"));
        QCOMPARE(settings.pass, QStringLiteral("secret"));
        QCOMPARE(settings.remoteHost, QString());
        // The default simulator gives no remote host but a remote SSL port of "443".
        QCOMPARE(settings.remoteSSLPort, QStringLiteral("443"));
        // Remote access is off, the best administrator is still the remote user.
        QCOMPARE(settings.remoteUser, QStringLiteral("admin"));
        QVERIFY(!source.remoteAccessEnabled());
        // needsRemoteHost is true because remoteHost is empty, even though remote access is off; a
        // good login shows no alert and stores no location.
        QVERIFY(source.needsRemoteHost());
        QVERIFY(!source.useMyFRITZ());
        QVERIFY(source.useUserLogin());
        QVERIFY(m_alerts.shown.isEmpty());
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
    }

    void remoteAccess_data()
    {
        QTest::addColumn<QVariantMap>("variables");
        QTest::addColumn<QString>("remoteHost");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("remoteUser");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("myFritz");
        QTest::addColumn<bool>("needsHost");
        // A registered, enabled MyFRITZ! account with an empty HTTPS port; the rows below change
        // single keys of this map or of plain.
        const QVariantMap myFritz = {
            { QStringLiteral("jasonii:settings/is_box_registered"), QStringLiteral("1") },
            { QStringLiteral("jasonii:settings/enabled"), QStringLiteral("1") },
            { QStringLiteral("jasonii:settings/dyndnsname"), QStringLiteral("abc.myfritz.net") },
            { QStringLiteral("jasonii:settings/user_email"), QStringLiteral("me@example.org") },
            { QStringLiteral("remoteman:settings/https_port"), QStringLiteral("") },
            { QStringLiteral("remoteman:settings/enabled"), QStringLiteral("1") },
        };
        // With MyFRITZ! the remote host is the dyndnsname, the remote user is the account e-mail,
        // and the empty port becomes "443".
        QTest::newRow("MyFRITZ! with the default port") << myFritz << QStringLiteral("abc.myfritz.net")
                                                        << QStringLiteral("443") << QStringLiteral("me@example.org")
                                                        << true << true << false;
        QVariantMap ownPort = myFritz;
        ownPort.insert(QStringLiteral("remoteman:settings/https_port"), QStringLiteral("8443"));
        QTest::newRow("MyFRITZ! with its port") << ownPort << QStringLiteral("abc.myfritz.net") << QStringLiteral("8443")
                                                << QStringLiteral("me@example.org") << true << true << false;
        // Once is_box_registered is "0", the ddns domain and the remoteman user name are used
        // instead, and the empty port stays empty.
        QVariantMap unregistered = myFritz;
        unregistered.insert(QStringLiteral("jasonii:settings/is_box_registered"), QStringLiteral("0"));
        unregistered.insert(QStringLiteral("ddns:settings/account0/domain"), QStringLiteral("home.example.org"));
        unregistered.insert(QStringLiteral("remoteman:settings/username"), QStringLiteral("remote"));
        QTest::newRow("MyFRITZ! not registered") << unregistered << QStringLiteral("home.example.org") << QString()
                                                 << QStringLiteral("remote") << true << false << false;
        const QVariantMap plain = {
            { QStringLiteral("ddns:settings/account0/domain"), QStringLiteral("home.example.org") },
            { QStringLiteral("remoteman:settings/https_port"), QStringLiteral("8443") },
            { QStringLiteral("remoteman:settings/enabled"), QStringLiteral("1") },
            { QStringLiteral("remoteman:settings/username"), QStringLiteral("remote") },
        };
        QTest::newRow("plain remote access") << plain << QStringLiteral("home.example.org") << QStringLiteral("8443")
                                             << QStringLiteral("remote") << true << false << false;
        // An empty ddns domain leaves no remote host; this is the only row where needsRemoteHost
        // is true.
        QVariantMap noHost = plain;
        noHost.insert(QStringLiteral("ddns:settings/account0/domain"), QStringLiteral(""));
        QTest::newRow("remote host missing") << noHost << QString() << QStringLiteral("8443") << QStringLiteral("remote")
                                             << true << false << true;
        // With remoteman disabled the values are still read; only remoteAccessEnabled turns false.
        QVariantMap off = plain;
        off.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("0"));
        QTest::newRow("remote access off") << off << QStringLiteral("home.example.org") << QStringLiteral("8443")
                                           << QStringLiteral("remote") << false << false << false;
    }

    void remoteAccess()
    {
        QFETCH(QVariantMap, variables);
        QFETCH(QString, remoteHost);
        QFETCH(QString, port);
        QFETCH(QString, remoteUser);
        QFETCH(bool, enabled);
        QFETCH(bool, myFritz);
        QFETCH(bool, needsHost);
        FakeBoxConfig config;
        // Each row's map is inserted into the simulator's variables as strings, replacing keys of
        // the same name.
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            config.variables.insert(it.key(), it.value().toString());
        Router router(config);
        QVERIFY(router.started);
        QVAssistantDatasource source;
        QVERIFY(source.assistantDataForHost(router.host(), QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(source.preferences().remoteHost, remoteHost);
        QCOMPARE(source.preferences().remoteSSLPort, port);
        QCOMPARE(source.preferences().remoteUser, remoteUser);
        QCOMPARE(source.remoteAccessEnabled(), enabled);
        QCOMPARE(source.useMyFRITZ(), myFritz);
        QCOMPARE(source.needsRemoteHost(), needsHost);
    }

    void compatibilityMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("userLogin");
        QTest::newRow("user logins") << QStringLiteral("0") << true;
        QTest::newRow("password only allowed") << QStringLiteral("1") << false;
        // Of these rows only "0" allows user logins; "1" and a value that is not a number both
        // give false.
        QTest::newRow("not readable") << QStringLiteral("er") << false;
    }

    void compatibilityMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, userLogin);
        FakeBoxConfig config;
        config.compatibilityMode = mode;
        Router router(config);
        QVERIFY(router.started);
        QVAssistantDatasource source;
        QVERIFY(source.assistantDataForHost(router.host(), QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(source.useUserLogin(), userLogin);
    }

    void remoteUserPick_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("user");
        // name, nas, admin, dial, nas, phone, UID
        const auto user = [](const char *name, const char *nas, const char *admin, const char *dial,
                             const char *phone, const char *uid) {
            // The nas argument fills two of the seven places, so each user is a group of seven
            // values ending with the UID.
            return QStringList{ QString::fromLatin1(name), QString::fromLatin1(nas), QString::fromLatin1(admin),
                                QString::fromLatin1(dial), QString::fromLatin1(nas), QString::fromLatin1(phone),
                                QString::fromLatin1(uid) };
        };
        // a and b both have admin 5, and b's values are all higher; c is left out for its admin
        // value of 3.
        QTest::newRow("highest sum with admin 5")
            << user("a", "3", "5", "3", "3", "u1") + user("b", "5", "5", "5", "5", "u2") + user("c", "5", "3", "5", "5", "u3")
            << QStringLiteral("b");
        // The uid boxuser98 is taken as soon as it is met, even with all its other values at 0 and
        // a later user c as high as a.
        QTest::newRow("working user wins at once")
            << user("a", "5", "5", "5", "5", "u1") + user("w", "0", "0", "0", "0", "boxuser98") + user("c", "5", "5", "5", "5", "u3")
            << QStringLiteral("w");
        // a holds 5,5,3,5,5 and b holds 5,5,5,5,3, so the sums are equal and the earlier a is
        // kept.
        QTest::newRow("equal sums keep the earlier")
            << user("a", "5", "5", "3", "5", "u1") + user("b", "5", "5", "5", "3", "u2") << QStringLiteral("a");
        // x's empty nas stops the walk before b, so a is picked although b's values are higher.
        QTest::newRow("empty nas ends the walk")
            << user("a", "3", "5", "0", "0", "u1") + user("x", "", "5", "5", "5", "u2") + user("b", "5", "5", "5", "5", "u3")
            << QStringLiteral("a");
        QTest::newRow("nobody with admin 5") << user("a", "5", "3", "5", "5", "u1") << QString();
        // mid(0, 6) drops the UID and leaves six values, too few for a group, so no user is read.
        QTest::newRow("half a group is not read") << user("a", "5", "5", "5", "5", "u1").mid(0, 6) << QString();
        QTest::newRow("no users") << QStringList() << QString();
    }

    void remoteUserPick()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, user);
        QCOMPARE(QVAssistantDatasource::remoteUserFromUserValues(values), user);
    }

    void remoteUserFromTheRoutersUserList()
    {
        FakeBoxConfig config;
        // weak gets dial rights "0"; app gets box admin rights "0" and the uid boxuser98, and app
        // is still the user picked from the router's list.
        BoxUser weak = makeUser(QStringLiteral("weak"), QStringLiteral("x"));
        weak.dialRights = QStringLiteral("0");
        BoxUser working = makeUser(QStringLiteral("app"), QStringLiteral("y"));
        working.boxAdminRights = QStringLiteral("0");
        working.uid = QStringLiteral("boxuser98");
        config.users.append(weak);
        config.users.append(working);
        Router router(config);
        QVERIFY(router.started);
        QVAssistantDatasource source;
        QVERIFY(source.assistantDataForHost(router.host(), QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(source.preferences().remoteUser, QStringLiteral("app"));
        QCOMPARE(QVAssistantDatasource::userVariables().size(), 35);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("failingQuery"); // 0 none, 1 the settings, 2 the user list
        // With failingQuery 0 nothing is dropped, and the wrong password alone makes the check
        // fail.
        QTest::newRow("wrong password") << QStringLiteral("wrong") << 0;
        QTest::newRow("settings unreadable") << QStringLiteral("secret") << 1;
        QTest::newRow("user list unreadable") << QStringLiteral("secret") << 2;
    }

    void failures()
    {
        QFETCH(QString, password);
        QFETCH(int, failingQuery);
        Router router;
        QVERIFY(router.started);
        int queries = 0;
        // Counts each logged request whose path contains "query". After the first such request,
        // queries is 1 and 1 + 1 == 2, so for failingQuery 2 the second query is dropped. For
        // failingQuery 1 this never matches, since queries is at least 1 here.
        connect(&router.box, &FakeBox::requestLogged, &router.box, [&](int index) {
            if (!router.box.requestLog().at(index).path.contains(QLatin1String("query")))
                return;
            ++queries;
            if (queries + 1 == failingQuery)
                router.box.failNext(FailureMode::DropConnection, QStringLiteral("query"), -1);
        });
        // The first query has no earlier one to hook onto, so its failure is armed before the
        // check starts.
        if (failingQuery == 1)
            router.box.failNext(FailureMode::DropConnection, QStringLiteral("query"), -1);
        QVAssistantDatasource source;
        QVERIFY(!source.assistantDataForHost(router.host(), QStringLiteral("admin"), password));
        // Shows that the check got as far as the user list query before failing.
        if (failingQuery == 2)
            QCOMPARE(queries >= 2, true);
    }

    void missingAdminRightsAlwaysAlerts()
    {
        FakeBoxConfig config;
        // The first configured user loses its box admin rights, which must make the login check
        // fail.
        config.users.first().boxAdminRights = QStringLiteral("0");
        Router router(config);
        QVERIFY(router.started);
        // An alert was shown before: the error-shown flag of the current location is set.
        QVPreferencesManager::sharedManager().currentPreferences()->setErrorMessageShown(true);
        // Even with that flag already set, exactly one alert appears, titled Error, naming the
        // application and starting with the missing-rights text.
        QVAssistantDatasource source;
        QVERIFY(!source.assistantDataForHost(router.host(), QStringLiteral("admin"), QStringLiteral("secret")));
        QCOMPARE(m_alerts.shown.size(), 1);
        QCOMPARE(m_alerts.shown.first().first, QStringLiteral("Error"));
        QVERIFY(m_alerts.shown.first().second.contains(RVApplicationHelper::applicationBundleName()));
        QVERIFY(m_alerts.shown.first().second.startsWith(QStringLiteral("This user may not change")));
    }
};

QTEST_GUILESS_MAIN(TestAssistantChecks)
#include "tst_assistantchecks.moc"
