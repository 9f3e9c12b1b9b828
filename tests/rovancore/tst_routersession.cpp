// The router login against the simulator: digest, refusal, block time, the older login,
// firmware without session ids, session reuse, re-login and the answer markers.
#include "QVAction.h"
#include "RVBoxConnectionHelper.h"
#include "RouterFixture.h"
#include "RouterTypes.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FailureMode;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;

namespace {

const QString kAddress = QStringLiteral("127.0.0.61");

FakeBoxConfig configFor(FirmwareKind kind, const QString &password = QStringLiteral("s€cret"))
{
    FakeBoxConfig config;
    config.firmware = kind;
    config.users = { fakebox::makeUser(QStringLiteral("admin"), password) };
    return config;
}

QString send(
    RouterFixture &f, const QString &action, const QString &number = QString(), const QString &port = QString())
{
    return RVBoxConnectionHelper::dialWithAction(action, number, port, f.location);
}

} // namespace

class TestRouterSession : public QObject
{
    Q_OBJECT

private slots:
    void newerLoginWithPasswordAboveLatin1()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(QStringLiteral("Admin"));
        f.session().currentSessionIDUsePreferences(f.location);

        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeWithRights));
        QCOMPARE(f.location->sessionID().size(), 16);
        QVERIFY(f.location->sessionID() != QStringLiteral("0000000000000000"));
        // "5" for every right of the router user (the user name differs in case), plus TR-064.
        const quint32 expected = QVSessionRightBase | RightBoxAdminLocal | RightBoxAdminRemote | QVSessionRightDialLocal
            | QVSessionRightDialRemote | RightNASLocal | RightNASRemote | QVSessionRightPhoneLocal
            | QVSessionRightPhoneRemote | RightTR064;
        QCOMPARE(f.session().userRights(), expected);
        QVERIFY(f.alerts.shown.isEmpty());

        // The user list asked only for what the rights need.
        const auto queries = f.requestsFor(QStringLiteral("/query.lua"));
        QVERIFY(!queries.isEmpty());
        const QString userQuery = QString::fromUtf8(QByteArray::fromPercentEncoding(queries.first().query));
        QVERIFY2(userQuery.contains(QStringLiteral("list(name,box_admin_rights,nas_rights,phone_rights,dial_rights)")),
            qPrintable(userQuery));
        QVERIFY(!userQuery.contains(QStringLiteral("password")));
        QVERIFY(!userQuery.contains(QStringLiteral("email")));
        // The response went out with the user name.
        const auto logins = f.requestsFor(QStringLiteral("/login_sid.lua"));
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins.last().fields.value(QStringLiteral("username")), QStringLiteral("Admin"));
    }

    void refusalThenBlockTimeHoldsLoginsBack()
    {
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        config.blockTimes = { 0, 0, 30 };
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setPassWord(QStringLiteral("wrong"));

        // Refused by the newer login, then by the older one; one alert for both.
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
        QCOMPARE(f.session().userRights(), quint32(QVSessionRightBase));
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);
        QVERIFY(f.count(QStringLiteral("/cgi-bin/webcm")) >= 2);

        // The third refusal in a row announces 30 seconds: shown even after the first alert.
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionBlocked));
        QCOMPARE(f.alerts.bodies().last(), tr_(QStringLiteral("errorBlockTime")).arg(QStringLiteral("30")));

        f.location->setPassWord(f.box.config().users.first().password);
        const int before = static_cast<int>(f.box.requests().size());
        f.clock.advance(29'999);
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(static_cast<int>(f.box.requests().size()), before);

        f.clock.advance(2);
        const QString answer = send(f, QStringLiteral("passcheck"));
        QVERIFY(answer.contains(QStringLiteral("menu")));
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
    }

    void olderLoginWhenThePageHasNoRights()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::LuaWithoutRights));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeOlderLogin));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 1);
        const auto webcm = f.requestsFor(QStringLiteral("/cgi-bin/webcm"));
        QVERIFY(webcm.size() >= 2);
        QVERIFY(webcm.at(1).fields.contains(QStringLiteral("login:command/response")));
        // Default rights of a local user with a name, and TR-064 from the router's switch.
        QCOMPARE(f.session().userRights(),
            quint32(QVSessionRightBase | RightNASNone | RightBoxAdminLocal | QVSessionRightDialLocal
                | QVSessionRightPhoneLocal | RightTR064));
    }

    void olderFirmwareWithoutUserName()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeNone));
        QCOMPARE(f.session().userRights(), quint32(QVSessionRightBase | RightNASNone | RightTR064));
    }

    void firmwareWithoutSessionIds()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::NoChallenge, QStringLiteral("pa&ss=1")));
        QVERIFY(f.started);
        const QString answer = send(f, QStringLiteral("passcheck"));
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.location->sessionID(), QStringLiteral("-1"));
        QCOMPARE(f.location->remoteSessionID(), QStringLiteral("-1"));
        QVERIFY2(answer.contains(QStringLiteral("menu")), qPrintable(answer));
        const auto last = f.requestsFor(QStringLiteral("/cgi-bin/webcm")).last();
        QVERIFY(last.body.endsWith("&login:command/password=pa%26ss%3D1"));
        QCOMPARE(last.fields.value(QStringLiteral("login:command/password")), QStringLiteral("pa&ss=1"));
    }

    void refusedOlderLoginIsNeverLoggedIn()
    {
        // A challenge was answered but no session id came back: not firmware without sessions.
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        f.box.addPage(QStringLiteral("/cgi-bin/webcm"), [](const fakebox::HttpRequest &request, fakebox::FakeBox &) {
            const bool response = request.fields().contains(QStringLiteral("login:command/response"));
            return fakebox::HttpResponse::text(200,
                response
                    ? QByteArray("<SessionInfo><iswriteaccess>0</iswriteaccess></SessionInfo>")
                    : QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>abc</Challenge></SessionInfo>"));
        });
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
        QVERIFY(f.location->sessionID() != QStringLiteral("-1"));
    }

    void sessionReusedFor550Seconds()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);
        const QString first = f.location->sessionID();

        f.clock.advance(550'000);
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);

        f.clock.advance(1);
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 4);
        QVERIFY(f.location->sessionID() != first);
        const auto passchecks = f.requestsFor(QStringLiteral("/cgi-bin/webcm"));
        QCOMPARE(passchecks.last().fields.value(QStringLiteral("sid")), f.location->sessionID());
    }

    void loginPageTriggersOneReloginAndOneRepeat()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        f.box.expireSessions();
        f.box.clearRequests();

        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 2);
        QVERIFY(!f.location->loginError());
        QVERIFY(f.alerts.shown.isEmpty());

        // The login page twice in a row: one alert, no third try.
        f.box.clearRequests();
        f.box.failNext(FailureMode::LoginPage, QStringLiteral("/cgi-bin/webcm"), 2);
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(loginPageMarker()));
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 2);
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });
    }

    void markers_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("answer");
        QTest::newRow("no answer in time") << int(FailureMode::NoAnswer) << QStringLiteral("-2");
        QTest::newRow("dropped connection") << int(FailureMode::DropConnection) << QStringLiteral("-2");
        QTest::newRow("stalls after the header") << int(FailureMode::StallAfterHeader) << QStringLiteral("-2");
        QTest::newRow("stalls mid-body") << int(FailureMode::StallMidBody) << QStringLiteral("-2");
        QTest::newRow("not HTTP") << int(FailureMode::Malformed) << QStringLiteral("-2");
    }

    void markers()
    {
        QFETCH(int, failure);
        QFETCH(QString, answer);
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        Timeouts::routerCommandMs = 1000;
        Timeouts::routerStallMs = 1000;
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        // Every try fails: the network layer may resend once on a reused connection.
        f.box.failNext(FailureMode(failure), QStringLiteral("/cgi-bin/webcm"), -1);
        QCOMPARE(send(f, QStringLiteral("passcheck")), answer);
        // Nothing of the failed exchange reaches the next one.
        f.box.clearFailures();
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
    }

    void noDataIsEmpty()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.box.addPage(QStringLiteral("/"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200, QByteArray());
        });
        const QString answer = send(f, QStringLiteral("login"));
        QVERIFY(answer.isEmpty());
        QVERIFY(answer != QStringLiteral("-2"));
        // The login command posts the menu page of the current location's language and the session.
        const auto posted = f.requestsFor(QStringLiteral("/")).last();
        QCOMPARE(posted.body,
            QByteArray("&getpage=../html/") + f.location->boxLanguage().toUtf8()
                + "/menus/menu2.html&sid=" + f.location->sessionID().toUtf8());
    }

    void loginFailingOnTheNetwork()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        Timeouts::routerLoginMs = 1000;
        f.box.failNext(FailureMode::NoAnswer, QStringLiteral("/login_sid.lua"));
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionNetworkError));
        QCOMPARE(f.location->sessionID(), QStringLiteral("-2"));
        QCOMPARE(f.location->remoteSessionID(), QStringLiteral("-2"));
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("not logged in") << QStringLiteral("refused");
        QTest::newRow("logins blocked") << QStringLiteral("blocked");
        QTest::newRow("right missing") << QStringLiteral("right");
    }

    void refusedBeforeSending()
    {
        QFETCH(QString, situation);
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        config.blockTimes = { 60 };
        if (situation == QLatin1String("right"))
            config.users.first().boxAdminRights = QStringLiteral("0");
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        if (situation != QLatin1String("right"))
            f.location->setPassWord(QStringLiteral("wrong"));
        f.session().currentSessionIDUsePreferences(f.location);
        if (situation == QLatin1String("blocked"))
            QCOMPARE(f.session().sessionResult(), int(QVSessionBlocked));
        const int before = f.count(QStringLiteral("/query.lua"));
        QCOMPARE(send(f, QStringLiteral("querylua"), QStringLiteral("&a=a")), QStringLiteral(" "));
        if (situation == QLatin1String("right"))
            QCOMPARE(f.count(QStringLiteral("/query.lua")), before);
    }

    void missingRightsReport()
    {
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        config.users.first().boxAdminRights = QStringLiteral("0");
        config.users.first().nasRights = QStringLiteral("3");
        config.users.first().dialRights = QStringLiteral("5");
        config.users.first().phoneRights = QStringLiteral("0");
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // The login's own TR-064 query already needs box administration.
        QCOMPARE(send(f, QStringLiteral("querylua"), QStringLiteral("&a=a")), QStringLiteral(" "));
        QCOMPARE(f.alerts.shown.size(), 1);
        const QString body = f.alerts.shown.first().second;
        QVERIFY2(body.startsWith(QStringLiteral("query - 5 - *** - 1700000000.000000 / 1700000000.000000 - ")),
            qPrintable(body));
        QVERIFY2(body.endsWith(QString(
                     QLatin1Char('\n') + tr_(QStringLiteral("rightNeeded"))
                     + QStringLiteral("RightBoxAdminLocal \n") + tr_(QStringLiteral("rightsPresent"))
                     + QStringLiteral("RightBoxAdminNone "
                                    "RightNASLocal QVSessionRightDialLocal QVSessionRightDialRemote "
                                    "QVSessionRightPhoneNone : ")
                     + tr_(QStringLiteral("missingUserRights")))),
            qPrintable(body));
        QVERIFY(!body.contains(f.location->sessionID()));
    }

    void authorizationRequiredAfterFailedLogin()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        f.box.addFailure({ FailureMode::LoginPage, QStringLiteral("/cgi-bin/webcm"), fakebox::Service::Any, 1 });
        f.box.addFailure(
            { FailureMode::AuthorizationRequired, QStringLiteral("/cgi-bin/webcm"), fakebox::Service::Any, 1 });
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("missingUserRights")) });
    }

    void unauthorizedMarksTheExchangesOwnLocation()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        auto other = QVPreferences::initWithProfileID(2);
        QVPreferencesManager::sharedManager().setCurrentPreferences(other);
        f.session().currentSessionIDUsePreferences(f.location);
        f.box.failNext(FailureMode::Unauthorized, QStringLiteral("/cgi-bin/webcm"));
        const QString answer = send(f, QStringLiteral("passcheck"));
        QVERIFY2(answer.contains(QStringLiteral("401")), qPrintable(answer));
        QVERIFY(!other->loginError());
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });
    }
};

QTEST_GUILESS_MAIN(TestRouterSession)
#include "tst_routersession.moc"
