// The login against routers that answer like current firmware: PBKDF2, pretty-printed login
// documents, wrong passwords without a webcm page, forged block times, the interface language
// and a session that ran out on firmware with the script-built login page.
#include "QVAction.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"
#include "RouterFixture.h"
#include "RouterTypes.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <thread>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;
using fakebox::LoggedRequest;

namespace {

// Loopback address that every fake router in this file listens on and that every RouterFixture
// here connects to.
const QString kAddress = fakebox::FakeBox::processLoopbackAddress(27).toString();
// The password the fake user "admin" is created with; tests that need a refusal put a different
// password on the location instead.
const QString kPassword = QStringLiteral("1example!");

// Base configuration for current firmware: the Lua firmware kind, a single "admin" user with
// kPassword, the PBKDF2 login, no "/cgi-bin/webcm" page and the current login page. Tests take
// this and then change single flags.
FakeBoxConfig currentFirmware()
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind::Lua;
    config.users = { fakebox::makeUser(QStringLiteral("admin"), kPassword) };
    config.pbkdf2Login = true;
    config.withoutWebcm = true;
    config.currentLoginPage = true;
    return config;
}

// Sends one command through the dispatcher with the fixture's location. Number and port default to
// null strings, and the router's answer text is returned as it came.
QString send(
    RouterFixture &f, const QString &action, const QString &number = QString(), const QString &port = QString())
{
    return RVBoxConnectionHelper::dialWithAction(action, number, port, f.location);
}

// Login responses that reached the router.
QList<LoggedRequest> loginResponses(const RouterFixture &f)
{
    // Collects, in logged order, every request that carried a login response. "response" is the
    // field of the session login, and "login:command/response" is the field of the older webcm
    // login.
    QList<LoggedRequest> out;
    for (const LoggedRequest &request : f.box.requests()) {
        if (request.fields.contains(QStringLiteral("response"))
            || request.fields.contains(QStringLiteral("login:command/response")))
            out.append(request);
    }
    return out;
}

// Whether any request carried the password in a field, the query or the body.
QString requestWithPassword(const RouterFixture &f, const QString &password)
{
    // Returns the masked summary of the first request that leaks, or an empty string if none does.
    // A field named with "password" in any case counts even when its value is different, so
    // sending any password field at all is caught.
    for (const LoggedRequest &request : f.box.requests()) {
        for (const auto &field : request.fields.items) {
            if (field.first.contains(QLatin1String("password"), Qt::CaseInsensitive) || field.second == password)
                return request.maskedSummary();
        }
        // Also searches the raw query and body bytes as UTF-8, and the summary itself, so a
        // password hidden outside the parsed fields is still found.
        if (request.query.contains(password.toUtf8()) || request.body.contains(password.toUtf8())
            || request.maskedSummary().contains(password))
            return request.maskedSummary();
    }
    // Empty: no request carried the password.
    return QString();
}

} // namespace

// Login tests against a fake router. Each test builds its own RouterFixture on kAddress and reads
// the router's request log afterwards.
class TestRouterLogin : public QObject
{
    Q_OBJECT

private slots:
    // The login path from end to end, one row per kind of router and answer: what the login
    // sends, what it ends in, and where the password goes.
    void loginPath_data()
    {
        // Router kind that selects the configuration and the extra pages set up in loginPath().
        QTest::addColumn<QString>("router");
        // Expected sessionResult(), kept as int because QTEST compares it against that int getter.
        QTest::addColumn<int>("result");
        // How many login responses are expected to reach the router.
        QTest::addColumn<int>("responses");
        // Regular expression that every login response must match; it is empty for rows that send
        // no response.
        QTest::addColumn<QString>("responseForm");
        // Whether some request is expected to carry the password.
        QTest::addColumn<bool>("passwordInRequests");
        // Exact list of alert bodies that are expected to be shown.
        QTest::addColumn<QStringList>("alerts");
        // Whether the final answer is expected to be a real answer, that is, not empty and not a
        // login page.
        QTest::addColumn<bool>("answered");
        // Challenge of 8 or more hex digits, a dash, then a 32-digit hex digest, for example
        // "1234abcd-" followed by 32 hex characters.
        const QString md5 = QStringLiteral("^[0-9a-f]{8,}-[0-9a-f]{32}$");
        // 32 hex digits, a literal '$', then 64 hex digits.
        const QString pbkdf2 = QStringLiteral("^[0-9a-f]{32}\\$[0-9a-f]{64}$");
        const QStringList none;
        const int logged = QVSessionLoggedIn;
        const int refused = QVSessionRefused;
        // The single alert expected when the login page cannot be read.
        const QStringList unreadable { tr_(QStringLiteral("errorLoginAnswerUnreadable")) };
        // clang-format off
        QTest::newRow("older firmware: webcm login") << "webcm" << logged << 1 << md5 << false << none << true;
        // Firmware without session ids: no challenge response is sent, and the password travels
        // with the request, so passwordInRequests is true here and only here.
        QTest::newRow("firmware without session ids") << "no-challenge" << logged << 0 << QString() << true << none << true;
        QTest::newRow("newer firmware, MD5") << "lua" << logged << 1 << md5 << false << none << true;
        QTest::newRow("newer firmware, PBKDF2") << "pbkdf2" << logged << 1 << pbkdf2 << false << none << true;
        // Without rights in the newer page, the login falls back to the older MD5 form.
        QTest::newRow("newer page without rights: the older login") << "lua-without-rights" << logged << 1 << md5 << false << none << true;
        // A page that cannot be parsed ends in refusal, sends no response and does not fall back
        // to sending the password.
        QTest::newRow("unreadable login page") << "garbage page" << refused << 0 << QString() << false << unreadable << false;
        // Even with the webcm page absent, a router known to have session ids must not be treated
        // as firmware without them.
        QTest::newRow("login pages gone on a router that showed session ids") << "pages gone" << refused << 0 << QString() << false << unreadable << false;
        // The router gets one PBKDF2 response and refuses it.
        QTest::newRow("wrong password") << "wrong password" << refused << 1 << pbkdf2 << false << QStringList { tr_(QStringLiteral("errorWrongPass")) } << false;
        // The BlockTime 30 from the router's page appears in the alert; no response is sent while
        // the block lasts.
        QTest::newRow("blocked for 30 seconds") << "blocked" << int(QVSessionBlocked) << 0 << QString() << false << QStringList { tr_(QStringLiteral("errorBlockTime")).arg(30) } << false;
        // Two responses in all: the first login, then one new login after the session expired.
        QTest::newRow("expired session id: one new login") << "expired" << logged << 2 << pbkdf2 << false << none << true;
        // The router ends each session at once, so each of the two commands logs in once and the
        // second one alerts.
        QTest::newRow("session ended at once: one new login per request") << "ends at once" << logged << 2 << pbkdf2 << false << QStringList { tr_(QStringLiteral("errorSessionEndedAtOnce")) } << false;
        // clang-format on
    }

    void loginPath()
    {
        QFETCH(QString, router);
        QFETCH(QString, responseForm);
        // Clearing currentLoginPage gives every row here the older login page layout;
        // expiredSessionOnCurrentFirmware() covers the current one.
        FakeBoxConfig config = currentFirmware();
        config.currentLoginPage = false;
        // PBKDF2 only for these four rows; "lua" and every other row use MD5.
        config.pbkdf2Login = router == QLatin1String("pbkdf2") || router == QLatin1String("wrong password")
            || router == QLatin1String("expired") || router == QLatin1String("ends at once");
        // Every other row keeps the webcm page, so a wrong fallback to it would be visible in the
        // log.
        config.withoutWebcm = router == QLatin1String("pages gone");
        // Only "ends at once" makes the fake router end its sessions straight away.
        config.refuseSessions = router == QLatin1String("ends at once");
        if (router == QLatin1String("webcm"))
            config.firmware = FirmwareKind::Webcm;
        else if (router == QLatin1String("no-challenge"))
            config.firmware = FirmwareKind::NoChallenge;
        else if (router == QLatin1String("lua-without-rights"))
            config.firmware = FirmwareKind::LuaWithoutRights;
        RouterFixture f(kAddress, config);
        // The fixture failed to start its fake router; the box's error string explains why.
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(QStringLiteral("admin"));
        if (router == QLatin1String("garbage page")) {
            // Replaces the login page with bytes that do not form a readable login document.
            f.box.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
                return fakebox::HttpResponse::text(200, QByteArray("\x01\x7f\x02<SessionInfo><SID>0"));
            });
        } else if (router == QLatin1String("pages gone")) {
            // A router that once showed its login now answers a web page for it.
            f.location->noteRouterHasSessionIDs();
            f.box.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
                return fakebox::HttpResponse::text(200, QByteArray("<!DOCTYPE html><html><body>Wartung</body></html>"));
            });
        } else if (router == QLatin1String("blocked")) {
            // SID of zeros with a challenge and BlockTime 30: the router answers but is blocking
            // logins for 30 seconds.
            f.box.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
                return fakebox::HttpResponse::text(200,
                    QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>1234abcd</Challenge>"
                               "<BlockTime>30</BlockTime><Rights></Rights></SessionInfo>"));
            });
        } else if (router == QLatin1String("wrong password")) {
            // Only this row logs in with a password the fake user does not have.
            f.location->setPassWord(QStringLiteral("wrong-pa55word"));
        }
        // Read after any override, so the leak check searches for the password that was actually
        // used.
        const QString password = f.location->passWord();

        QString answer = send(f, QStringLiteral("passcheck"));
        // Expiring the session between two commands forces exactly one new login in the second
        // command.
        if (router == QLatin1String("expired")) {
            f.box.expireSessions();
            answer = send(f, QStringLiteral("passcheck"));
        }
        // The session the first command opened has already ended, so this command must log in once
        // more and then stop.
        if (router == QLatin1String("ends at once")) {
            // A second request within the session's lifetime: no further login.
            answer = send(f, QStringLiteral("passcheck"));
        }

        QTEST(f.session().sessionResult(), "result");
        const QList<LoggedRequest> responses = loginResponses(f);
        QTEST(int(responses.size()), "responses");
        // Each response, in either field name, must match the row's form.
        for (const LoggedRequest &request : responses) {
            const QString response = request.fields.contains(QStringLiteral("response"))
                ? request.fields.value(QStringLiteral("response"))
                : request.fields.value(QStringLiteral("login:command/response"));
            QVERIFY2(QRegularExpression(responseForm).match(response).hasMatch(), qPrintable(response));
        }
        QFETCH(bool, passwordInRequests);
        const QString leak = requestWithPassword(f, password);
        // When a leak is expected the summary must not be empty, and otherwise it must be empty.
        // For the "no-challenge" row, a missing leak fails this check.
        QVERIFY2(leak.isEmpty() != passwordInRequests, qPrintable(leak));
        // If the password was never sent, the location must not have been switched to the
        // no-session marker, because that marker is what allows the password to be sent.
        if (!passwordInRequests)
            QVERIFY(f.location->sessionID() != RouterAnswerMarkers::noSessionFirmware());
        QTEST(f.alerts.bodies(), "alerts");
        QFETCH(bool, answered);
        // A refusal comes back as " ", which trims to empty and so counts as not answered.
        QCOMPARE(!answer.trimmed().isEmpty() && !isRouterLoginPage(answer), answered);
    }

    // Commands of one request of the user after a login that failed: the router is asked for
    // its login page once in the request, and again in the next one.
    void oneUserRequestLogsInOnce_data()
    {
        QTest::addColumn<QString>("router");
        // Every request of the login page gets bytes that cannot be read.
        QTest::newRow("unreadable login page") << "garbage page";
        // Each connection to "login_sid" is closed without an answer.
        QTest::newRow("login closed without an answer") << "dropped";
    }

    void oneUserRequestLogsInOnce()
    {
        QFETCH(QString, router);
        RouterFixture f(kAddress, currentFirmware());
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(QStringLiteral("admin"));
        if (router == QLatin1String("garbage page")) {
            f.box.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
                return fakebox::HttpResponse::text(200, QByteArray("\x01\x7f\x02<SessionInfo><SID>0"));
            });
        } else {
            // The -1 count is passed as is to failNext.
            f.box.failNext(fakebox::FailureMode::DropConnection, QStringLiteral("login_sid"), -1);
        }
        // Counts every request to the login page, including the extra try the network layer makes
        // after a dropped connection.
        const auto loginPages = [&f] {
            int pages = 0;
            for (const LoggedRequest &request : f.box.requests())
                pages += request.path.contains(QLatin1String("login_sid")) ? 1 : 0;
            return pages;
        };
        int oneLogin = 0;
        {
            // While this object lives, the commands belong to one user request, and a failed login
            // is not tried again inside it.
            const QVSessionManager::OneUserRequest request;
            send(f, QStringLiteral("passcheck"));
            // (A connection closed without an answer is tried once more by the network layer.)
            oneLogin = loginPages();
            // At least one login page request, and more when the network layer retried.
            QVERIFY(oneLogin >= 1);
            // Two more commands in the same request: no new login page request, and still not
            // logged in.
            for (int command = 0; command < 2; ++command) {
                send(f, QStringLiteral("passcheck"));
                QCOMPARE(loginPages(), oneLogin);
                QVERIFY(f.session().sessionResult() != QVSessionLoggedIn);
            }
        }
        // The next request tries again.
        send(f, QStringLiteral("passcheck"));
        // Once the scope has ended, a command starts a new request, and the login is tried again.
        QVERIFY(loginPages() > oneLogin);

        // A request whose jobs run on threads of their own, at the same time (a start: its
        // questions, the WLAN read, the download): one login for all of them.
        const int before = loginPages();
        // The job is wrapped by carried() while a request exists, and it is called only after that
        // scope has ended, so it must keep the request itself.
        std::function<void()> job;
        {
            const QVSessionManager::OneUserRequest request;
            job = QVSessionManager::OneUserRequest::carried([&f] { send(f, QStringLiteral("passcheck")); });
        }
        // Two copies of the job run at the same time on two threads. Together they must cause
        // exactly as many login page requests as one login did.
        QVERIFY(runOnWorker([&job] {
            std::thread other(job);
            job();
            other.join();
        }));
        QCOMPARE(loginPages() - before, oneLogin);
        // Its jobs gone, the request is over: a job of no request logs in again.
        QVERIFY(runOnWorker([&f] { send(f, QStringLiteral("passcheck")); }));
        QVERIFY(loginPages() - before > oneLogin);
    }

    void loginForms_data()
    {
        QTest::addColumn<bool>("pbkdf2");
        QTest::addColumn<bool>("pretty");
        // The four combinations of hash form and document layout.
        QTest::newRow("MD5, one line") << false << false;
        QTest::newRow("MD5, pretty-printed") << false << true;
        QTest::newRow("PBKDF2, one line") << true << false;
        QTest::newRow("PBKDF2, pretty-printed") << true << true;
    }

    void loginForms()
    {
        QFETCH(bool, pbkdf2);
        QFETCH(bool, pretty);
        FakeBoxConfig config = currentFirmware();
        config.pbkdf2Login = pbkdf2;
        config.prettyLoginAnswer = pretty;
        // The fake user gets NAS rights "3", so RightNASLocal is expected in userRights() below.
        config.users.first().nasRights = QStringLiteral("3");
        RouterFixture f(kAddress, config);
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(QStringLiteral("admin"));
        // Logs in directly, without any command.
        f.session().currentSessionIDUsePreferences(f.location);

        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));
        QCOMPARE(f.session().luaType(), int(QVLuaTypeWithRights));
        // A session id of 16 characters was taken from the login document.
        QCOMPARE(f.location->sessionID().size(), 16);
        // The rights come from the user list only when the login document's rights were read,
        // so both layouts must give these.
        QCOMPARE(f.session().userRights(),
            quint32(QVSessionRightBase | RightBoxAdminLocal | RightBoxAdminRemote | QVSessionRightDialLocal
                | QVSessionRightDialRemote | RightNASLocal | QVSessionRightPhoneLocal | QVSessionRightPhoneRemote
                | RightTR064));
        QVERIFY(f.alerts.shown.isEmpty());

        const auto pages = f.requestsFor(QStringLiteral("/login_sid.lua"));
        // The first login page request asks for "version=2".
        QCOMPARE(pages.first().query, QByteArray("version=2"));
        const QList<LoggedRequest> responses = loginResponses(f);
        QCOMPARE(responses.size(), 1);
        const QString response = responses.first().fields.value(QStringLiteral("response"));
        const QRegularExpression form(
            pbkdf2 ? QStringLiteral("^[0-9a-f]{32}\\$[0-9a-f]{64}$") : QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{32}$"));
        QVERIFY2(form.match(response).hasMatch(), qPrintable(response));
    }

    void wrongPassword_data()
    {
        // How the older webcm page behaves when the wrong password is refused.
        QTest::addColumn<QString>("olderPage");
        QTest::newRow("older page answers 404") << "404";
        QTest::newRow("older page answers 403") << "403";
        QTest::newRow("older page has no challenge") << "plain";
        QTest::newRow("older page refuses too") << "refuses";
    }

    void wrongPassword()
    {
        QFETCH(QString, olderPage);
        FakeBoxConfig config = currentFirmware();
        // A single block time of 0 for the fake router's refusals.
        config.blockTimes = { 0 };
        // In the "404" row the webcm page is absent, so asking for it gives 404.
        config.withoutWebcm = olderPage == QLatin1String("404");
        config.firmware = olderPage == QLatin1String("refuses") ? FirmwareKind::Lua : config.firmware;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        // Replaces the webcm page with a page that has no challenge, answering 403 or 200.
        if (olderPage == QLatin1String("403") || olderPage == QLatin1String("plain")) {
            const int status = olderPage == QLatin1String("403") ? 403 : 200;
            f.box.addPage(QStringLiteral("/cgi-bin/webcm"), [status](const fakebox::HttpRequest &, fakebox::FakeBox &) {
                return fakebox::HttpResponse::text(status, QByteArray("<html><body>FRITZ!Box</body></html>"));
            });
        }
        const QString wrong = QStringLiteral("wrong-pa55word");
        f.location->setUserName(QStringLiteral("admin"));
        f.location->setPassWord(wrong);

        // " " is the refusal answer of a command.
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
        // Neither session id may fall back to the no-session marker, because that marker would let
        // later commands send the password.
        QVERIFY(f.location->sessionID() != RouterAnswerMarkers::noSessionFirmware());
        QVERIFY(f.location->remoteSessionID() != RouterAnswerMarkers::noSessionFirmware());
        QCOMPARE(f.alerts.bodies().value(0), tr_(QStringLiteral("errorWrongPass")));
        // Later commands log in again and are refused; none carries the password.
        QCOMPARE(
            send(f, QStringLiteral("querylua"), QStringLiteral("&x=telcfg:settings/DialPort")), QStringLiteral(" "));
        // The values page is never requested.
        QVERIFY(f.count(QStringLiteral("/query.lua")) == 0);
        const QString leak = requestWithPassword(f, wrong);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    // Without session ids a wrong password shows as the login page, also for the queries of the
    // new login itself: one new login, no login inside it, and the command ends.
    void wrongPasswordWithoutSessionIds()
    {
        // The default configuration rather than currentFirmware(): only the firmware kind changes.
        FakeBoxConfig config;
        config.firmware = FirmwareKind::NoChallenge;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setPassWord(QStringLiteral("wrong"));
        // With no session ids, the router's own login page comes back as the answer.
        QVERIFY(isRouterLoginPage(send(f, QStringLiteral("passcheck"))));
        QCOMPARE(f.location->sessionID(), RouterAnswerMarkers::noSessionFirmware());
        // An upper bound on all requests, so a login that started further logins inside itself
        // would fail here.
        QVERIFY2(f.box.requests().size() <= 8, qPrintable(QString::number(f.box.requests().size())));
        QVERIFY(f.alerts.bodies().contains(tr_(QStringLiteral("errorWrongPass"))));
    }

    // A newer login page that refuses access exists: no fallback to sending the password.
    void newerLoginPageRefusingAccess()
    {
        RouterFixture f(kAddress, currentFirmware());
        QVERIFY(f.started);
        // The newer login page exists but answers 403.
        f.box.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(403, QByteArray("<html><body>403 Forbidden</body></html>"));
        });
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.session().sessionResult(), int(QVSessionRefused));
        QVERIFY(f.location->sessionID() != RouterAnswerMarkers::noSessionFirmware());
        // The webcm page is requested once, and the password never goes to it.
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 1);
        const QString leak = requestWithPassword(f, kPassword);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void forgedBlockTimeIsCapped()
    {
        RouterFixture f(kAddress, currentFirmware());
        QVERIFY(f.started);
        // Block time far above the 3600 seconds the test expects as a cap.
        f.box.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200,
                QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><SessionInfo><SID>0000000000000000</SID>"
                           "<Challenge>2$10000$5A1711$2000$5A1722</Challenge><BlockTime>315360000</BlockTime>"
                           "<Rights></Rights></SessionInfo>"));
        });
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionBlocked));
        // The block ends exactly 3600 seconds from now.
        QCOMPARE(f.session().blockUntilTimeInterval() - QVSessionManager::now(), 3600.0);
        // The alert shows the capped value, not the router's value.
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorBlockTime")).arg(QStringLiteral("3600")) });

        const int before = f.count(QStringLiteral("/login_sid.lua"));
        // 3599999 and then 1 add up to 3600000, the cap counted in milliseconds: one short of it
        // no login page request is made, and reaching it allows one.
        f.clock.advance(3599'999);
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), before);
        f.clock.advance(1);
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), before + 1);
    }

    void interfaceLanguage_data()
    {
        // The language the fake router's page reports.
        QTest::addColumn<QString>("pageLanguage");
        // The language that is expected to be stored, or empty when it is refused.
        QTest::addColumn<QString>("taken");
        QTest::newRow("a language code") << "de"
                                         << "de";
        // Only a plain lower-case code is taken; '&', path characters and upper case all leave the
        // language empty.
        QTest::newRow("parameters appended") << "de&x=1"
                                             << "";
        QTest::newRow("a path") << "../../etc"
                                << "";
        QTest::newRow("upper case") << "EN"
                                    << "";
    }

    void interfaceLanguage()
    {
        QFETCH(QString, pageLanguage);
        FakeBoxConfig config;
        config.language = pageLanguage;
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // Cleared first, so the result can only come from the router.
        f.location->setBoxLanguage(QString());
        RVBoxSystemHelper::setboxLanguageUsePreferences(f.location);
        QTEST(f.location->boxLanguage(), "taken");
    }

    void expiredSessionOnCurrentFirmware()
    {
        RouterFixture f(kAddress, currentFirmware());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // Page that the "getWLAN" command fetches on this firmware.
        const QString page = QStringLiteral("/wlan/wlan_settings.lua");
        // The kind of login page is known from the first login on.
        f.session().currentSessionIDUsePreferences(f.location);
        const QString fresh = send(f, QStringLiteral("getWLAN"));
        // A real answer carries the page name marker of the WLAN page.
        QVERIFY2(fresh.contains(QStringLiteral("<!-- pagename:") + page), qPrintable(fresh));
        const QString oldSession = f.location->sessionID();

        f.box.expireSessions();
        // The log starts empty, so the counts below cover only the next command.
        f.box.clearRequests();
        // The router now answers with its script-built login page; the command logs in once
        // more and brings the real answer.
        QCOMPARE(send(f, QStringLiteral("getWLAN")), fresh);
        // One new login, and the page is requested twice: first it gives the login page, then the
        // real answer.
        QCOMPARE(loginResponses(f).size(), 1);
        QCOMPARE(f.count(page), 2);
        QVERIFY(f.location->sessionID() != oldSession);
        // The repeated request carries the new session id.
        QCOMPARE(f.requestsFor(page).last().fields.value(QStringLiteral("sid")), f.location->sessionID());
        QVERIFY(!f.location->loginError());
        QVERIFY(f.alerts.shown.isEmpty());

        // Still the login page after the new login: one alert, no third try. The router took the
        // password, so the alert says it ended the new session.
        f.box.clearRequests();
        // Both requests of the next command get the login page.
        f.box.failNext(fakebox::FailureMode::LoginPage, page, 2);
        QVERIFY(isRouterLoginPage(send(f, QStringLiteral("getWLAN"))));
        QCOMPARE(f.count(page), 2);
        QCOMPARE(loginResponses(f).size(), 1);
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorSessionEndedAtOnce")) });
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRouterLogin)
#include "tst_routerlogin.moc"
