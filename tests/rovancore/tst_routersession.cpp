// The router login against the simulator: digest, refusal, block time, the older login,
// firmware without session ids, session reuse, re-login and the answer markers.
#include "Keyring.h"
#include "MemoryKeyring.h"
#include "QVAction.h"
#include "RVBoxConnectionHelper.h"
#include "RVStringHelper.h"
#include "RouterFixture.h"
#include "RouterTypes.h"
#include "Timeouts.h"
#include "UserDefaults.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FailureMode;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;

namespace {

const QString kAddress = QStringLiteral("127.0.0.61");

// Builds a simulator configuration with a single router user named "admin" on the given firmware
// kind. The default password holds a character outside Latin-1, so the login has to handle text
// beyond single bytes. Tests that need a refused login change the location's password and leave
// this configuration alone.
FakeBoxConfig configFor(FirmwareKind kind, const QString &password = QStringLiteral("s€cret"))
{
    FakeBoxConfig config;
    config.firmware = kind;
    config.users = { fakebox::makeUser(QStringLiteral("admin"), password) };
    return config;
}

// Sends one command for the fixture's location through the connection helper and returns the raw
// answer. Number and port default to null strings. Across these tests, a command that did not get
// through comes back as a single space.
QString send(
    RouterFixture &f, const QString &action, const QString &number = QString(), const QString &port = QString())
{
    return RVBoxConnectionHelper::dialWithAction(action, number, port, f.location);
}

// The requests that carried the location's password in clear (as firmware without session ids
// wants it), in any form.
QStringList requestsWithPassword(const RouterFixture &f)
{
    // Reads the location's password at call time, so a test that changed it is checked against the
    // changed value.
    const QString password = f.location->passWord();
    // The password is searched in its url-encoded and its raw UTF-8 form, in both body and query,
    // along with the older login's password field. A password sent in any of these shapes is
    // therefore caught.
    const QByteArray encoded = RVStringHelper::urlencode(password).toUtf8();
    QStringList found;
    for (const fakebox::LoggedRequest &request : f.box.requests()) {
        // Each matching request is listed once, even when it matches several forms, so the failure
        // message names each request that carried the password.
        if (request.fields.contains(QStringLiteral("login:command/password")) || request.body.contains(encoded)
            || request.query.contains(encoded) || request.body.contains(password.toUtf8())
            || request.query.contains(password.toUtf8()))
            found << request.maskedSummary();
    }
    return found;
}

// Counts the requests that answered a challenge, through either the newer login's "response" field
// or the older login's "login:command/response" field. A request holding both still counts once.
int loginResponses(const RouterFixture &f)
{
    int responses = 0;
    for (const fakebox::LoggedRequest &request : f.box.requests()) {
        responses += request.fields.contains(QStringLiteral("response"))
                || request.fields.contains(QStringLiteral("login:command/response"))
            ? 1
            : 0;
    }
    return responses;
}

} // namespace

// Each slot builds its own RouterFixture on kAddress and then checks three things: the simulator's
// request log, the session's state and the alerts that were shown.
class TestRouterSession : public QObject
{
    Q_OBJECT

private slots:
    // A full login on firmware that reports per-user rights, using a password outside Latin-1.
    void newerLoginWithPasswordAboveLatin1()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        // The router user is "admin", so the rights lookup must match the name regardless of case.
        f.location->setUserName(QStringLiteral("Admin"));
        // Logs in through the session directly, without sending any command.
        f.session().currentSessionIDUsePreferences(f.location);

        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeWithRights));
        // The location holds a 16-character session id after the login.
        QCOMPARE(f.location->sessionID().size(), 16);
        QVERIFY(f.location->sessionID() != QStringLiteral("0000000000000000"));
        // "5" for every right of the router user (the user name differs in case), plus TR-064.
        const quint32 expected = QVSessionRightBase | RightBoxAdminLocal | RightBoxAdminRemote | QVSessionRightDialLocal
            | QVSessionRightDialRemote | RightNASLocal | RightNASRemote | QVSessionRightPhoneLocal
            | QVSessionRightPhoneRemote | RightTR064;
        // The rights are the union of every local and remote right the user holds, plus TR-064.
        QCOMPARE(f.session().userRights(), expected);
        QVERIFY(f.alerts.shown.isEmpty());

        // The user list asked only for what the rights need.
        const auto queries = f.requestsFor(QStringLiteral("/query.lua"));
        // The first /query.lua request is the login's user list, read here after percent-decoding.
        QVERIFY(!queries.isEmpty());
        const QString userQuery = QString::fromUtf8(QByteArray::fromPercentEncoding(queries.first().query));
        QVERIFY2(userQuery.contains(QStringLiteral("list(name,box_admin_rights,nas_rights,phone_rights,dial_rights)")),
            qPrintable(userQuery));
        // The user query must not ask for passwords or e-mail addresses; it asks only for the four
        // rights fields and the name.
        QVERIFY(!userQuery.contains(QStringLiteral("password")));
        QVERIFY(!userQuery.contains(QStringLiteral("email")));
        // The response went out with the user name.
        const auto logins = f.requestsFor(QStringLiteral("/login_sid.lua"));
        // Two requests go to the login page, and the last one carries the user name exactly as the
        // location spells it.
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins.last().fields.value(QStringLiteral("username")), QStringLiteral("Admin"));
    }

    void refusedPasswordIsNotTriedAgain()
    {
        // Current firmware: PBKDF2 login, no "/cgi-bin/webcm"; each refusal doubles the block.
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        config.pbkdf2Login = true;
        config.withoutWebcm = true;
        // Block times for the first, second and third refusal in a row, in seconds.
        config.blockTimes = { 8, 16, 32 };
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.location->setPassWord(QStringLiteral("wrong"));

        // A minute of what the program asks for: a check, an import, variable queries for the
        // menus, a page, a dial over TR-064.
        const QStringList commands { QStringLiteral("passcheck"), QStringLiteral("refreshFoncalls"),
            QStringLiteral("csv"), QStringLiteral("query"), QStringLiteral("getWLAN"), QStringLiteral("call") };
        // Six commands are sent 10 seconds apart. The first refusal blocks for 8 seconds, so from
        // the second command onward the block is already over. A new login could go out, but none
        // does, because the refusal itself is remembered.
        for (const QString &command : commands) {
            // A single space means the command got nothing back, and each command leaves the
            // session in the refused state.
            QCOMPARE(send(f, command, QStringLiteral("&x=x&var:cnt=1")), QStringLiteral(" "));
            QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
            f.clock.advance(10'000);
        }
        int responses = 0;
        for (const fakebox::LoggedRequest &request : f.box.requests())
            responses += request.fields.contains(QStringLiteral("response")) ? 1 : 0;
        // One challenge response in a minute: only the first command tried the password.
        QCOMPARE(responses, 1);
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 0);
        // The router saw only one refusal, so the 16- and 32-second blocks were never reached.
        QCOMPARE(f.box.login().refusedInRow(), 1);
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });
        QVERIFY(f.session().isPasswordRefused(*f.location));
        // After 60 seconds of clock, the 8-second block is long over.
        QCOMPARE(f.session().blockSecondsLeft(), 0);

        // The corrected password logs in at once, with one login.
        f.box.clearRequests();
        f.location->setPassWord(f.box.config().users.first().password);
        // Setting a different password alone ends the refused state; no clear call is needed.
        QVERIFY(!f.session().isPasswordRefused(*f.location));
        QVERIFY(!send(f, QStringLiteral("query"), QStringLiteral("&x=x&var:cnt=1")).trimmed().isEmpty());
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        // One new login: the challenge request and the response request.
        QCOMPARE(f.requestsFor(QStringLiteral("/login_sid.lua")).size(), 2);
        // The only alert is still the wrong-password one, and a successful login adds none.
        QCOMPARE(f.alerts.shown.size(), 1);
    }

    void checkAgainHonoursTheBlockTime()
    {
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        // A single block time of 30 seconds.
        config.blockTimes = { 30 };
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.location->setPassWord(QStringLiteral("wrong"));
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        // Right after the refusal, the full 30 seconds are left.
        QCOMPARE(f.session().blockSecondsLeft(), 30);

        // "Check connection" forgets the refusal, but no login starts inside the block time.
        f.session().clearRefusedPassword();
        QVERIFY(!f.session().isPasswordRefused(*f.location));
        const int before = static_cast<int>(f.box.requests().size());
        // 29.999 seconds in, 1 ms of the block is left: no request goes out, and the remaining
        // time is reported as 1 second, so it is rounded up.
        f.clock.advance(29'999);
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(static_cast<int>(f.box.requests().size()), before);
        QCOMPARE(f.session().blockSecondsLeft(), 1);

        // Two more milliseconds put the clock 30.001 seconds in, past the block. The wrong
        // password goes out again, and the router counts a second refusal in a row.
        f.clock.advance(2);
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.box.login().refusedInRow(), 2);
        // Told once until something works again.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });

        // The corrected password waits for the end of the block time, then logs in.
        f.location->setPassWord(f.box.config().users.first().password);
        // Snapshot of the log to prove that the corrected password waits for the block.
        const int blocked = static_cast<int>(f.box.requests().size());
        // Five seconds after the second refusal the block still holds, so passcheck sends nothing.
        f.clock.advance(5'000);
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(static_cast<int>(f.box.requests().size()), blocked);
        // Thirty-five seconds after the second refusal, the corrected password logs in and
        // passcheck returns the menu.
        f.clock.advance(30'000);
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        // The wrong-password alert remains the only one; the successful login adds nothing.
        QVERIFY2(f.alerts.shown.size() == 1, qPrintable(f.alerts.bodies().join(QLatin1Char('\n'))));
    }

    void unreadableLoginAnswer_data()
    {
        // Each row is a body that answers the login response and is not a readable session
        // document.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a document");
        QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html><body>Fehler</body></html>");
        QTest::newRow("cut off") << QByteArray("<?xml version=\"1.0\"?><SessionInfo><SID>00000000000");
    }

    void unreadableLoginAnswer()
    {
        QFETCH(QByteArray, answer);
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        // The simulator answers the login responses with the row's bytes.
        f.answerLoginResponsesWith(answer);
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        // The alert names an unreadable answer, not a wrong password.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorLoginAnswerUnreadable")) });
        QVERIFY(f.session().loginAnswerUnreadable());
        // Nothing was said about the password: the next request logs in again, and the older
        // login page is not asked for a router that offers the newer one.
        QVERIFY(!f.session().isPasswordRefused(*f.location));
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 0);
        send(f, QStringLiteral("passcheck"));
        // Four login page requests, two for each of the two passchecks, because nothing held the
        // second login back.
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 4);
    }

    // A login page nobody can read never makes the router one without session ids: no request
    // carries the password, however often the program asks.
    void unreadableLoginPageIsNoFirmwareWithoutSessionIds_data()
    {
        // The failure mode travels as an int through the test data and is cast back with
        // FailureMode(failure) below.
        QTest::addColumn<int>("failure");
        // Tells whether the row's failure is reported as an unreadable answer or as a router that
        // does not answer.
        QTest::addColumn<bool>("unreadable"); // said as such; else the router does not answer
        // A 100 MB body; the size comes from setHugeAnswerBytes below.
        QTest::newRow("100 MB") << int(FailureMode::Huge) << true;
        QTest::newRow("no HTTP") << int(FailureMode::Malformed) << true;
        QTest::newRow("garbled") << int(FailureMode::Garbled) << true;
        QTest::newRow("empty") << int(FailureMode::Empty) << true;
        QTest::newRow("status 500") << int(FailureMode::ServerError) << true;
        QTest::newRow("broken off") << int(FailureMode::StallMidBody) << true;
        // The only row expected as a network error rather than an unreadable answer.
        QTest::newRow("no answer in time") << int(FailureMode::NoAnswer) << false;
        // The connection closed without an answer after the request went out: nothing to read.
        QTest::newRow("dropped") << int(FailureMode::DropConnection) << true;
    }

    void unreadableLoginPageIsNoFirmwareWithoutSessionIds()
    {
        QFETCH(int, failure);
        QFETCH(bool, unreadable);
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        // Timeouts are cut to one second so the stalling and silent rows end quickly.
        Timeouts::routerLoginMs = 1000;
        Timeouts::routerCommandMs = 1000;
        Timeouts::routerStallMs = 1000;
        // Sets the size the Huge row sends.
        f.box.setHugeAnswerBytes(100'000'000);
        f.location->setUserName(QStringLiteral("admin"));
        // A count of -1 makes every request to the login page fail until clearFailures below.
        f.box.failNext(FailureMode(failure), QStringLiteral("/login_sid.lua"), -1);
        // Three rounds of a passcheck and a value query, 10 minutes apart. That is longer than the
        // 550 seconds of session reuse shown in sessionReusedFor550Seconds, so each round logs in
        // anew.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
            QCOMPARE(send(f, QStringLiteral("querylua"), QStringLiteral("&a=telcfg:settings/DialPort")), QStringLiteral(" "));
            f.clock.advance(600'000);
        }
        // requestsWithPassword runs a second time only to build the message for a failed check.
        QVERIFY2(requestsWithPassword(f).isEmpty(), qPrintable(requestsWithPassword(f).join(QLatin1Char('\n'))));
        // A login page that cannot be read never turns the session id into the marker for firmware
        // without session ids.
        QVERIFY(f.location->sessionID() != RouterAnswerMarkers::noSessionFirmware());
        // Without a session, the value query never reaches the router.
        QCOMPARE(f.count(QStringLiteral("/query.lua")), 0);
        QVERIFY(!f.session().isPasswordRefused(*f.location));
        QCOMPARE(f.session().loginAnswerUnreadable(), unreadable);
        // An unreadable answer leaves the session refused; a silent router leaves a network error.
        QCOMPARE(f.session().sessionResult(), int(unreadable ? QVSessionRefused : QVSessionNetworkError));
        if (unreadable) {
            // The older login page is no way round an answer that could not be read.
            QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 0);
            QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorLoginAnswerUnreadable")) });
        }

        // Readable again: the router logs in as it always did.
        f.box.clearFailures();
        // Once the failures are cleared, the next passcheck logs in and returns the menu, and the
        // unreadable flag is reset.
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QVERIFY(!f.session().loginAnswerUnreadable());
        // Even the working login sends no password in clear.
        QVERIFY(requestsWithPassword(f).isEmpty());
    }

    // Refused remote-access credentials are said as such, not as an answer that could not be read.
    void wrongRemotePasswordIsNoUnreadableAnswer()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        // Remote access with a wrong remote password, while the local credentials stay correct.
        f.location->setRemoteAccess(true);
        f.location->setRemotePassWord(QStringLiteral("wrong"));
        // Pins the fingerprint of the simulator's own certificate, so the only thing wrong is the
        // remote password.
        f.location->setRemoteCertSHA256(RVCertificatePinning::fingerprint(f.box.certificate()));
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
        QVERIFY(!f.session().loginAnswerUnreadable());
        // The remote session id also never becomes the marker for firmware without session ids.
        QVERIFY(f.location->remoteSessionID() != RouterAnswerMarkers::noSessionFirmware());
        // The alert names the remote login and not an unreadable answer.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongRemoteLogin")) });
    }

    // Once the router showed a login document, the location keeps that across starts: later login
    // pages that say nothing of session ids (no such page) never make it send the password.
    void routerThatShowedSessionIdsIsNeverOneWithout()
    {
        // The location is saved and read back by uid, so a memory keyring is made shared and the
        // defaults domain is reset both before and after.
        MemoryKeyring keyring;
        Keyring::setShared(&keyring);
        UserDefaults::standard().resetDomain();
        {
            RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
            QVERIFY(f.started);
            f.location->setUid(QStringLiteral("SESSION-IDS"));
            f.location->setUserName(QStringLiteral("admin"));
            QVERIFY(f.location->save());
            // Before any login, the saved preferences for this uid do not record session ids.
            QVERIFY(!QVPreferences::initWithLocationUID(QStringLiteral("SESSION-IDS"))->routerHasSessionIDs());
            QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
            QVERIFY(f.location->routerHasSessionIDs());
            // A fresh read by uid sees the flag, so the login stored it and did not only set it on
            // the location in memory.
            QVERIFY(QVPreferences::initWithLocationUID(QStringLiteral("SESSION-IDS"))->routerHasSessionIDs());
            // A save of a copy read before keeps it.
            QVERIFY(f.location->save());
            QVERIFY(QVPreferences::initWithLocationUID(QStringLiteral("SESSION-IDS"))->routerHasSessionIDs());

            // From here on, both login pages answer 404 with an HTML body that says nothing about
            // session ids.
            const auto noSuchPage = [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
                return fakebox::HttpResponse::text(404, QByteArray("<html><body>404 Not Found</body></html>"));
            };
            f.box.addPage(QStringLiteral("/login_sid.lua"), noSuchPage);
            f.box.addPage(QStringLiteral("/cgi-bin/webcm"), noSuchPage);
            // Ten minutes later the earlier session is not reused, so a new login is forced
            // against the 404 pages.
            f.clock.advance(600'000);
            f.box.clearRequests();
            QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
            QVERIFY(f.location->sessionID() != RouterAnswerMarkers::noSessionFirmware());
            QVERIFY2(requestsWithPassword(f).isEmpty(), qPrintable(requestsWithPassword(f).join(QLatin1Char('\n'))));
            // A 404 page for a router known to use session ids is reported as an unreadable
            // answer.
            QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorLoginAnswerUnreadable")) });

        }
        // Cleanup runs after the fixture's block has closed, so the fixture is destroyed before
        // the shared keyring is taken away.
        UserDefaults::standard().resetDomain();
        Keyring::setShared(nullptr);
    }

    // A router that ends every new session at once, told by its login page or by its answer to
    // the question whether the session holds: a request logs in once more and repeats once at
    // most, then fails; the user is told once.
    void sessionEndedAtOnceCostsOneLoginPerRequest_data()
    {
        QTest::addColumn<bool>("askTheRouter");
        // The router's own login page tells that the session ended.
        QTest::newRow("login page") << false;
        // Only the router's answer to a session check tells that the session ended.
        QTest::newRow("session check says ended") << true;
    }

    void sessionEndedAtOnceCostsOneLoginPerRequest()
    {
        QFETCH(bool, askTheRouter);
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        // The simulator ends every new session at once.
        config.refuseSessions = true;
        // Pages answer the shell of the current login page, which only the router's answer about
        // the session tells apart from a page.
        config.currentLoginPage = askTheRouter;
        config.loginPageHeadOnly = askTheRouter;
        // The session check reports the session as ended, but only in the row that asks the
        // router.
        config.sessionCheckEnded = askTheRouter;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));

        // Five requests sent 10 seconds apart.
        const int requests = 5;
        for (int i = 0; i < requests; ++i) {
            const QString answer = send(f, QStringLiteral("query"), QStringLiteral("&telcfg:settings/DialPort=x"));
            // None of the requests got its values, because every session had ended.
            QVERIFY2(!answer.contains(QStringLiteral("DialPort")), qPrintable(answer));
            f.clock.advance(10'000);
        }
        // The first request's own login and its new one, then at most one more per request.
        QVERIFY2(loginResponses(f) >= 2 && loginResponses(f) <= requests + 1, qPrintable(QString::number(loginResponses(f))));
        // A single alert across all five requests.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorSessionEndedAtOnce")) });
        QVERIFY(!f.session().isPasswordRefused(*f.location));

        // The router keeps its sessions again: the next request goes through.
        f.box.config().refuseSessions = false;
        f.box.config().sessionCheckEnded = false;
        QVERIFY(send(f, QStringLiteral("query"), QStringLiteral("&telcfg:settings/DialPort=x")).contains(QStringLiteral("DialPort")));
        // The request that works adds no alert.
        QCOMPARE(f.alerts.shown.size(), 1);
    }

    void stalledRightsLookupIsNoAnswer()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        Timeouts::routerCommandMs = 1000;
        f.location->setUserName(QStringLiteral("admin"));
        // The user list of the login gets no answer in time.
        f.box.failNext(FailureMode::NoAnswer, QStringLiteral("/query.lua"));
        f.session().currentSessionIDUsePreferences(f.location);
        // The login still counts as logged in, and local box administration is granted even though
        // the list never answered.
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QVERIFY(f.session().userRights() & RightBoxAdminLocal);

        // The next query goes through, and the user list is asked for again.
        const QStringList values = RVBoxConnectionHelper::componentsArrayForVariables(
            { QStringLiteral("telcfg:settings/DialPort") }, f.location);
        QCOMPARE(values.size(), 1);
        int userLists = 0;
        for (const fakebox::LoggedRequest &request : f.requestsFor(QStringLiteral("/query.lua")))
            userLists += request.query.contains("boxusers") ? 1 : 0;
        // The user list was requested twice: the stalled one during the login, and the repeat.
        QCOMPARE(userLists, 2);
        QVERIFY2(f.alerts.shown.isEmpty(), qPrintable(f.alerts.bodies().join(QLatin1Char('\n'))));
        const quint32 all = QVSessionRightBase | RightBoxAdminLocal | RightBoxAdminRemote | QVSessionRightDialLocal
            | QVSessionRightDialRemote | RightNASLocal | RightNASRemote | QVSessionRightPhoneLocal
            | QVSessionRightPhoneRemote | RightTR064;
        // Once the repeat answered, the session holds the full rights of the router user.
        QCOMPARE(f.session().userRights(), all);

        // Later the look-up stalls again: the rights the router gave stay.
        f.clock.advance(551'000);
        f.box.failNext(FailureMode::NoAnswer, QStringLiteral("/query.lua"));
        f.session().currentSessionIDUsePreferences(f.location);
        // A stalled lookup keeps the rights that were read earlier and does not drop them.
        QCOMPARE(f.session().userRights(), all);
    }

    // The TR-064 switch brought no answer, neither in the login nor when asked again: that is not
    // "switched off", so a dial still goes to the router.
    void unreadTR064SwitchIsNotOff()
    {
        // Firmware whose login page carries no rights, with a plain ASCII password.
        RouterFixture f(kAddress, configFor(FirmwareKind::LuaWithoutRights, QStringLiteral("secret")));
        QVERIFY(f.started);
        Timeouts::routerCommandMs = 1000;
        f.location->setUserName(QStringLiteral("admin"));
        // Two answers are lost on /query.lua, covering the login's TR-064 switch query and the
        // later attempt to ask again.
        f.box.failNext(FailureMode::NoAnswer, QStringLiteral("/query.lua"), 2);
        f.session().currentSessionIDUsePreferences(f.location);
        QVERIFY(!(f.session().userRights() & RightTR064));
        // The TR-064 right is not granted, but the switch is marked as unknown rather than off.
        QVERIFY(f.session().tr064SwitchUnknown());

        // Dials the number on port "1" through TR-064.
        const QString answer = send(f, QStringLiteral("call"), QStringLiteral("0301234"), QStringLiteral("1"));
        QVERIFY2(answer.contains(QStringLiteral("X_AVM-DE_DialNumberResponse")), qPrintable(answer));
        // The simulator logged exactly one dial, to the number that was sent.
        QCOMPARE(eventsOf(f, QStringLiteral("dial")), QStringList { QStringLiteral("0301234") });
        QVERIFY2(f.alerts.shown.isEmpty(), qPrintable(f.alerts.bodies().join(QLatin1Char('\n'))));
    }

    void expiryFoundByAskingTheRouter_data()
    {
        // Columns: the command, its number argument, and a text that the right kind of answer
        // contains.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("list page") << QStringLiteral("refreshFoncalls") << QString() << QStringLiteral("foncalls_list");
        QTest::newRow("call list") << QStringLiteral("csv") << QString() << QStringLiteral("sep=;");
        QTest::newRow("variables") << QStringLiteral("query") << QStringLiteral("&telcfg:settings/DialPort=x")
                                   << QStringLiteral("DialPort");
        QTest::newRow("user list") << QStringLiteral("userrights") << QStringLiteral("&users=boxusers:settings/user/list(name)")
                                   << QStringLiteral("users");
    }

    void expiryFoundByAskingTheRouter()
    {
        QFETCH(QString, command);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        config.pbkdf2Login = true;
        config.withoutWebcm = true;
        // With these two settings an expired session is answered with the bare shell of the login
        // page, which only the session check tells apart from a page.
        config.currentLoginPage = true;
        config.loginPageHeadOnly = true;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // The CSV type is set to the list page again after the login, so it is the type in effect
        // for the send.
        f.session().setCsvType(QVCsvTypeListPage);
        f.session().currentSessionIDUsePreferences(f.location);
        f.session().setCsvType(QVCsvTypeListPage);
        // The session is expired and the log cleared, so the counts below cover only the send.
        f.box.expireSessions();
        f.box.clearRequests();

        const QString answer = send(f, command, number);
        QVERIFY2(answer.contains(expected), qPrintable(answer.left(300)));
        int responses = 0;
        int checks = 0;
        for (const fakebox::LoggedRequest &request : f.requestsFor(QStringLiteral("/login_sid.lua"))) {
            responses += request.fields.contains(QStringLiteral("response")) ? 1 : 0;
            checks += request.query.contains("sid=") ? 1 : 0;
        }
        // Exactly one new login went out.
        QCOMPARE(responses, 1);
        // Exactly one session check, a login page request carrying "sid=", decided that the
        // session had ended.
        QCOMPARE(checks, 1);
        QVERIFY(f.alerts.shown.isEmpty());

        // An answer of the right kind costs no question.
        f.box.clearRequests();
        // With a live session and an answer of the expected kind, the login page is not requested
        // at all.
        QVERIFY(send(f, command, number).contains(expected));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 0);
    }

    void olderLoginWhenThePageHasNoRights()
    {
        // The newer login page carries no rights here, so the session falls back to the older
        // login.
        RouterFixture f(kAddress, configFor(FirmwareKind::LuaWithoutRights));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeOlderLogin));
        // A single request to the newer login page, after which the login continues on
        // /cgi-bin/webcm.
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 1);
        const auto webcm = f.requestsFor(QStringLiteral("/cgi-bin/webcm"));
        QVERIFY(webcm.size() >= 2);
        // The second webcm request answers the challenge.
        QVERIFY(webcm.at(1).fields.contains(QStringLiteral("login:command/response")));
        // Default rights of a local user with a name, and TR-064 from the router's switch.
        QCOMPARE(f.session().userRights(),
            quint32(QVSessionRightBase | RightNASNone | RightBoxAdminLocal | QVSessionRightDialLocal
                | QVSessionRightPhoneLocal | RightTR064));
    }

    void olderFirmwareWithoutUserName()
    {
        // Older firmware, with no user name set on the location.
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeNone));
        // Only the base right, no NAS, and TR-064.
        QCOMPARE(f.session().userRights(), quint32(QVSessionRightBase | RightNASNone | RightTR064));
    }

    void firmwareWithoutSessionIds()
    {
        // A password with '&' and '=', which must be escaped inside a form body.
        RouterFixture f(kAddress, configFor(FirmwareKind::NoChallenge, QStringLiteral("pa&ss=1")));
        QVERIFY(f.started);
        const QString answer = send(f, QStringLiteral("passcheck"));
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        // Both the local and the remote session id become "-1" after this login.
        QCOMPARE(f.location->sessionID(), QStringLiteral("-1"));
        QCOMPARE(f.location->remoteSessionID(), QStringLiteral("-1"));
        QVERIFY2(answer.contains(QStringLiteral("menu")), qPrintable(answer));
        const auto last = f.requestsFor(QStringLiteral("/cgi-bin/webcm")).last();
        // The password goes last in the body, url-encoded: '&' becomes %26 and '=' becomes %3D.
        QVERIFY(last.body.endsWith("&login:command/password=pa%26ss%3D1"));
        // Decoded by the simulator, the field equals the password exactly as it was set.
        QCOMPARE(last.fields.value(QStringLiteral("login:command/password")), QStringLiteral("pa&ss=1"));
    }

    void refusedOlderLoginIsNeverLoggedIn()
    {
        // A challenge was answered but no session id came back: not firmware without sessions.
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        // The page returns a challenge to a request without a response field, and a document
        // without an SID element to one with a response field.
        f.box.addPage(QStringLiteral("/cgi-bin/webcm"), [](const fakebox::HttpRequest &request, fakebox::FakeBox &) {
            const bool response = request.fields().contains(QStringLiteral("login:command/response"));
            return fakebox::HttpResponse::text(200,
                response
                    ? QByteArray("<SessionInfo><iswriteaccess>0</iswriteaccess></SessionInfo>")
                    : QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>abc</Challenge></SessionInfo>"));
        });
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
        // Because a challenge was answered, the missing SID is not read as firmware without
        // session ids.
        QVERIFY(f.location->sessionID() != QStringLiteral("-1"));
    }

    void sessionReusedFor550Seconds()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        // The first login costs two login page requests.
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);
        const QString first = f.location->sessionID();

        // Exactly 550 seconds later the session is still reused, and no login page request goes
        // out.
        f.clock.advance(550'000);
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);

        // One more millisecond makes it 550.001 seconds, which forces a new login: the count rises
        // to 4 and the id changes.
        f.clock.advance(1);
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 4);
        QVERIFY(f.location->sessionID() != first);
        const auto passchecks = f.requestsFor(QStringLiteral("/cgi-bin/webcm"));
        // The passcheck after the new login carries the new session id.
        QCOMPARE(passchecks.last().fields.value(QStringLiteral("sid")), f.location->sessionID());
    }

    void loginPageTriggersOneReloginAndOneRepeat()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        // The simulator ends the session, so the next webcm request returns its login page.
        f.box.expireSessions();
        f.box.clearRequests();

        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        // One new login (two login page requests) and two webcm requests: the one that got the
        // login page and its repeat.
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 2);
        QVERIFY(!f.location->loginError());
        QVERIFY(f.alerts.shown.isEmpty());

        // The login page twice in a row: one alert, no third try. The router took the password
        // for the new session, so the alert says it ended the session, not that the password
        // is wrong.
        f.box.clearRequests();
        // The next two webcm requests each return the login page.
        f.box.failNext(FailureMode::LoginPage, QStringLiteral("/cgi-bin/webcm"), 2);
        // The second login page is passed back to the caller as it stands.
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(loginPageMarker()));
        // Exactly two webcm requests, with no third try.
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 2);
        // The alert says that the session ended at once, not that the password is wrong.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorSessionEndedAtOnce")) });
    }

    // The repeat rule of the dispatcher's rows, by the kind of answer: after the session ended,
    // one new login and one repeat; the login page's own request and a command without a
    // session never log in again.
    void repeatRulePerAnswerKind_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("olderFirmware");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("logins");
        // A page command is sent twice, the original and its repeat, with one login in between.
        QTest::newRow("page") << "passcheck" << QString() << false << "/cgi-bin/webcm"
                              << "menu2" << 2 << 1;
        QTest::newRow("call list") << "csv" << QString() << false << "/fon_num/foncalls_list.lua"
                                   << "csv" << 2 << 1;
        QTest::newRow("values as JSON") << "query"
                                        << "&x=telcfg:settings/DialPort" << false << "/query.lua"
                                        << "x=" << 2 << 1;
        // Value lines on older firmware, through /cgi-bin/webcm.
        QTest::newRow("values as lines") << "query"
                                         << "&var:n[0]=telcfg:settings/DialPort&var:cnt=1" << true << "/cgi-bin/webcm"
                                         << "DialPort" << 2 << 1;
        // The login page's own request is sent once and does not lead to a new login.
        QTest::newRow("the login page itself") << "loginScreen" << QString() << false << "/cgi-bin/webcm"
                                               << "logincheck" << 1 << 0;
        // A file that needs no session, read once from older firmware.
        QTest::newRow("no session needed") << "config.def" << QString() << true << "/html/config.def"
                                           << "config.def" << 1 << 0;
    }

    void repeatRulePerAnswerKind()
    {
        QFETCH(QString, command);
        QFETCH(QString, number);
        QFETCH(bool, olderFirmware);
        QFETCH(QString, path);
        RouterFixture f(kAddress, configFor(olderFirmware ? FirmwareKind::Webcm : FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        // The call list is read as the list page.
        f.session().setCsvType(QVCsvTypeListPage);
        // The session is expired and the log cleared, so the send below meets an ended session.
        f.box.expireSessions();
        f.box.clearRequests();

        send(f, command, number);
        // The command's own requests, not those of the login (which reads values too).
        QFETCH(QString, marker);
        // Only requests whose masked summary contains the row's marker are counted, which leaves
        // out those of the login.
        int sent = 0;
        for (const fakebox::LoggedRequest &request : f.requestsFor(path))
            sent += request.maskedSummary().contains(marker) ? 1 : 0;
        // QTEST compares the count against the row's "sent" column.
        QTEST(sent, "sent");
        QTEST(loginResponses(f), "logins");
        // No row shows an alert.
        QVERIFY(f.alerts.shown.isEmpty());
    }

    void markers_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("answer");
        // Each failure of the exchange comes back to the caller as "-2".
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
        // Short timeouts so the stalling rows end quickly.
        Timeouts::routerCommandMs = 1000;
        Timeouts::routerStallMs = 1000;
        f.location->setUserName(QStringLiteral("admin"));
        // Logging in first means the failure hits the passcheck and not the login.
        f.session().currentSessionIDUsePreferences(f.location);
        // Every try fails: the network layer may resend once on a reused connection.
        f.box.failNext(FailureMode(failure), QStringLiteral("/cgi-bin/webcm"), -1);
        QCOMPARE(send(f, QStringLiteral("passcheck")), answer);
        // Nothing of the failed exchange reaches the next one.
        f.box.clearFailures();
        // Once the failures are cleared, the next passcheck works, so nothing of the failed
        // exchange remains.
        QVERIFY(send(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
    }

    void noDataIsEmpty()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        // The root page answers 200 with an empty body.
        f.box.addPage(QStringLiteral("/"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200, QByteArray());
        });
        const QString answer = send(f, QStringLiteral("login"));
        QVERIFY(answer.isEmpty());
        // An empty body stays empty and is kept distinct from the "-2" answer for a failed
        // exchange.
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
        // The login page gives no answer once.
        f.box.failNext(FailureMode::NoAnswer, QStringLiteral("/login_sid.lua"));
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionNetworkError));
        // A network failure during login sets both session ids to "-2".
        QCOMPARE(f.location->sessionID(), QStringLiteral("-2"));
        QCOMPARE(f.location->remoteSessionID(), QStringLiteral("-2"));
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("situation");
        // Each row ends with the command refused before anything is sent.
        QTest::newRow("not logged in") << QStringLiteral("refused");
        QTest::newRow("logins blocked") << QStringLiteral("blocked");
        QTest::newRow("right missing") << QStringLiteral("right");
    }

    void refusedBeforeSending()
    {
        QFETCH(QString, situation);
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        // A 60-second block after a refusal.
        config.blockTimes = { 60 };
        if (situation == QLatin1String("right"))
            config.users.first().boxAdminRights = QStringLiteral("0");
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        if (situation != QLatin1String("right"))
            f.location->setPassWord(QStringLiteral("wrong"));
        // The login is refused in the first two rows and succeeds in the third.
        f.session().currentSessionIDUsePreferences(f.location);
        if (situation == QLatin1String("blocked")) {
            // The right password, but the router still holds logins back.
            f.location->setPassWord(f.box.config().users.first().password);
            QCOMPARE(f.session().blockSecondsLeft(), 60);
        }
        // The counts are snapshotted before the query.
        const int requests = static_cast<int>(f.box.requests().size());
        const int before = f.count(QStringLiteral("/query.lua"));
        QCOMPARE(send(f, QStringLiteral("querylua"), QStringLiteral("&a=a")), QStringLiteral(" "));
        // The row with a missing right may send other requests, so only /query.lua is compared
        // there; the other rows send nothing at all.
        if (situation == QLatin1String("right"))
            QCOMPARE(f.count(QStringLiteral("/query.lua")), before);
        else
            QCOMPARE(static_cast<int>(f.box.requests().size()), requests);
    }

    void missingRightsReport()
    {
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        // Rights values set as text: box administration "0", NAS "3", dial "5" and phone "0".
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
        // The alert body is the second element of the shown pair.
        const QString body = f.alerts.shown.first().second;
        // The body starts with the command and a masked session id.
        QVERIFY2(body.startsWith(QStringLiteral("query - 5 - *** - 1700000000.000000 / 1700000000.000000 - ")),
            qPrintable(body));
        // The body ends with the right that was needed, the rights present, and the missing-rights
        // text, in that order.
        QVERIFY2(body.endsWith(QString(
                     QLatin1Char('\n') + tr_(QStringLiteral("rightNeeded"))
                     + QStringLiteral("RightBoxAdminLocal \n") + tr_(QStringLiteral("rightsPresent"))
                     + QStringLiteral("RightBoxAdminNone "
                                    "RightNASLocal QVSessionRightDialLocal QVSessionRightDialRemote "
                                    "QVSessionRightPhoneNone : ")
                     + tr_(QStringLiteral("missingUserRights")))),
            qPrintable(body));
        // The real session id does not appear in the alert body.
        QVERIFY(!body.contains(f.location->sessionID()));
    }

    void authorizationRequiredAfterFailedLogin()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        // The next webcm request returns the login page once, and the one after it requires
        // authorization once.
        f.box.addFailure({ FailureMode::LoginPage, QStringLiteral("/cgi-bin/webcm"), fakebox::Service::Any, 1 });
        f.box.addFailure(
            { FailureMode::AuthorizationRequired, QStringLiteral("/cgi-bin/webcm"), fakebox::Service::Any, 1 });
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        // The authorization failure after the login page is reported as missing user rights.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("missingUserRights")) });
    }

    void unauthorizedMarksTheExchangesOwnLocation()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // Another profile is made current while the exchange keeps using f.location.
        auto other = QVPreferences::initWithProfileID(2);
        QVPreferencesManager::sharedManager().setCurrentPreferences(other);
        f.session().currentSessionIDUsePreferences(f.location);
        // The next webcm request answers 401.
        f.box.failNext(FailureMode::Unauthorized, QStringLiteral("/cgi-bin/webcm"));
        const QString answer = send(f, QStringLiteral("passcheck"));
        // The 401 answer is passed on to the caller.
        QVERIFY2(answer.contains(QStringLiteral("401")), qPrintable(answer));
        // The login error is set on the exchange's own location, not on the current preferences.
        QVERIFY(!other->loginError());
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestRouterSession)
#include "tst_routersession.moc"
