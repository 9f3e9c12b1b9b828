/*
 * Tests the router simulator FakeBox end to end over real sockets on a loopback address of this
 * process. Requests go out through a QNetworkAccessManager, via send, which waits for the reply on
 * this thread, or through curl, via runCurl, whose waiting keeps the event loop turning so the
 * in-process box can answer. Most tests build a FakeBoxConfig, start a FakeBox on kAddress and
 * drive it with client requests. They then check the box's answers and its recorded state: events,
 * variables, sessions and the request log. Time-dependent tests inject a millisecond clock with
 * setClock instead of sleeping.
 */
#include "CurlRunner.h"
#include "FakeBox.h"

#include <QAuthenticator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslSocket>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel::fakebox;

namespace {

// Every test of this executable runs its simulator on this process's own address.
const QString kAddress = FakeBox::processLoopbackAddress(5).toString();

// What send keeps of a finished reply; status is 0 when no HTTP status arrived, for example when
// the connection failed.
struct Reply
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Posts form-encoded data when a body is given or post is set, so an empty-bodied POST is still
// possible; otherwise issues a GET. It then waits up to hangMs and reads the reply as it stands
// after the wait.
Reply send(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &body = QByteArray(), bool post = false)
{
    QNetworkRequest request(url);
    QNetworkReply *reply = nullptr;
    if (post || !body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam.post(request, body);
    } else {
        reply = nam.get(request);
    }
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished will not emit finished again, so waiting on the spy would
    // only burn the whole hangMs.
    if (!reply->isFinished())
        finished.wait(quorvel::test::hangMs);
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.error = reply->error();
    // Deferred deletion: the reply object lives on until the event loop next turns, which happens
    // during a later wait.
    reply->deleteLater();
    return out;
}

// Answers the first capture group, or an empty string when the pattern does not match. Since "."
// does not cross line breaks by default, a greedy "(.*)" stays on the matching line.
QString capture(const QByteArray &text, const QString &pattern)
{
    return QRegularExpression(pattern).match(QString::fromUtf8(text)).captured(1);
}

// Joined as text rather than resolved against the base URL, so the path and any query reach the
// box exactly as written.
QUrl url(const FakeBox &box, const QString &pathAndQuery)
{
    return QUrl(box.httpUrl().toString() + pathAndQuery);
}

// Logs in through "/login_sid.lua" the way a client does and answers the session id.
QString luaLogin(QNetworkAccessManager &nam, const FakeBox &box, const QString &user, const QString &password,
                 QByteArray *answer = nullptr)
{
    // The first GET of the login page only fetches a fresh challenge; no session exists yet.
    const Reply page = send(nam, url(box, QStringLiteral("/login_sid.lua")));
    const QString challenge = capture(page.body, QStringLiteral("<Challenge>(.*)</Challenge>"));
    // The response field is the challenge, a dash and the hex digest of challenge and password,
    // the same form luaLogin's callers and luaLoginRoundTrip build by hand.
    const QString response = challenge + u'-' + LoginService::md5Response(challenge, password);
    // A non-empty body makes send POST this as a form.
    const Reply login = send(nam, url(box, QStringLiteral("/login_sid.lua")),
                             "response=" + response.toLatin1() + "&username=" + user.toUtf8());
    if (answer)
        *answer = login.body;
    // The SID element of the answer; an empty string if the answer has none.
    return capture(login.body, QStringLiteral("<SID>(.*)</SID>"));
}

// The older login through "/cgi-bin/webcm" and "login_sid.xml"; answers the whole login answer.
QByteArray webcmLogin(QNetworkAccessManager &nam, const FakeBox &box, const QString &password)
{
    const QUrl webcm = url(box, QStringLiteral("/cgi-bin/webcm"));
    // The getpage path is sent percent-encoded, as a client of that firmware posts it.
    const Reply xml = send(nam, webcm, "getpage=..%2Fhtml%2Flogin_sid.xml");
    const QString challenge = capture(xml.body, QStringLiteral("<Challenge>(.*)</Challenge>"));
    // Without a challenge there is nothing to answer, so callers get an empty array and any SID
    // capture on it yields an empty string.
    if (challenge.isEmpty())
        return {};
    const QByteArray response = (challenge + u'-' + LoginService::md5Response(challenge, password)).toLatin1();
    // The second post repeats getpage and adds the response as the login:command/response field;
    // the whole answer is returned.
    return send(nam, webcm, "getpage=..%2Fhtml%2Flogin_sid.xml&login:command/response=" + response).body;
}

} // namespace

// QtTest runs each private slot as a test function, in declaration order; md5Response gets one run
// per row added by md5Response_data.
class TestFakeBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void md5Response_data();
    void md5Response();
    void startsOnLoopbackOnly();
    void luaLoginRoundTrip();
    void refusedLoginGrowsBlockTime();
    void sessionExpiresAfterLifetime();
    void refusedSessionsGetTheLoginPage();
    void sessionCheckAlwaysSaysEnded();
    void luaPageWithoutRightsFallsBackToWebcmLogin();
    void webcmFirmwareLoginAndQueryTxt();
    void firmwareWithoutChallengeWantsPasswordEachTime();
    void webcmCommandsChangeTheBox();
    void queryLuaAnswersVariablesAndUserList();
    void callListIsSentInChunks();
    void pacedCallListLetsClientsStopEarly();
    void tr064DigestRefusesWrongPassword();
    void tr064WithQtDigestClient();
    void tr064ChecksActionAndAnswersFaults();
    void httpsCertificateIsStableAndReported();
    void httpsNeedsBasicAuthorizationAndServesTr064();
    void requestLogKeepsSecretsOutOfSummaries();
    void addedPagesAndServicesDropIn();
    void scenarioFileIsRead();
};

// Each row pairs a challenge and password with the expected hex digest from
// LoginService::md5Response.
void TestFakeBox::md5Response_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    // The first row is the router maker's published example.
    QTest::newRow("latin1 umlaut") << "1234567z" << QStringLiteral("äbc") << "9e224a41eeefa284df7bb0f26c2913e2";
    // The row names state the character rule under test: a character above U+00FF versus one
    // inside Latin-1.
    QTest::newRow("above U+00FF becomes a dot") << "abcd1234" << QStringLiteral("a€b")
                                                << "79f2a5c1517266f84618add3e8398d06";
    QTest::newRow("U+00F6 stays") << "abcd1234" << QStringLiteral("aöb") << "226bc348fb36ff91ac8726da45b015da";
}

void TestFakeBox::md5Response()
{
    QFETCH(QString, challenge);
    QFETCH(QString, password);
    QFETCH(QString, digest);
    QCOMPARE(LoginService::md5Response(challenge, password), digest);
}

// The box must refuse to bind to the wildcard address or any non-loopback one, and must say why in
// errorString.
void TestFakeBox::startsOnLoopbackOnly()
{
    FakeBox box;
    QVERIFY(!box.start(QStringLiteral("0.0.0.0")));
    QVERIFY(box.errorString().contains(QStringLiteral("loopback")));
    QVERIFY(!box.start(QStringLiteral("192.168.178.1")));

    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    // Started without explicit ports, the box leaves all three services on nonzero ports that
    // ports() reports.
    QVERIFY(box.ports().http != 0 && box.ports().tr064 != 0 && box.ports().https != 0);
    // A second simulator on the same address and ports is an error, not a silent move.
    FakeBox clash;
    // Handing the first box's ports to a second box on the same address has to fail rather than
    // pick other ports.
    QVERIFY(!clash.start(kAddress, box.ports()));
    QVERIFY(clash.errorString().contains(QStringLiteral("cannot listen")));
}

void TestFakeBox::luaLoginRoundTrip()
{
    FakeBoxConfig config;
    // A password with a character outside Latin-1 exercises the same encoding path as the
    // md5Response rows.
    config.users = {makeUser(QStringLiteral("anna"), QStringLiteral("pässwörd€"))};
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;

    const Reply page = send(nam, url(box, QStringLiteral("/login_sid.lua")));
    QCOMPARE(page.status, 200);
    // The answer is a single line at most, optionally ending in one line break.
    QVERIFY(!page.body.contains('\n') || page.body.indexOf('\n') == page.body.size() - 1);
    // Before any login the page reports an all-zero SID, block time 0 and an empty Rights element,
    // while still handing out a challenge.
    QCOMPARE(capture(page.body, QStringLiteral("<SID>(.*)</SID>")), QStringLiteral("0000000000000000"));
    QCOMPARE(capture(page.body, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("0"));
    QVERIFY(page.body.contains("<Rights></Rights>"));
    const QString challenge = capture(page.body, QStringLiteral("<Challenge>(.*)</Challenge>"));
    QVERIFY(!challenge.isEmpty());

    const QString response = challenge + u'-' + LoginService::md5Response(challenge, QStringLiteral("pässwörd€"));
    const Reply login =
        send(nam, url(box, QStringLiteral("/login_sid.lua")), "response=" + response.toLatin1() + "&username=anna");
    const QString sid = capture(login.body, QStringLiteral("<SID>(.*)</SID>"));
    // A granted session id has 16 characters and differs from the all-zero one.
    QCOMPARE(sid.size(), 16);
    QVERIFY(sid != QLatin1String("0000000000000000"));
    QVERIFY(!capture(login.body, QStringLiteral("<Rights>(.*)</Rights>")).isEmpty());

    // The session opens the pages; a challenge is good for one login only.
    const Reply query = send(nam, url(box, QStringLiteral("/query.lua?x=tr064:settings/enabled&sid=") + sid));
    // query.lua answers a JSON object keyed by the query parameter names, here "x".
    QCOMPARE(QJsonDocument::fromJson(query.body).object().value(QLatin1String("x")).toString(), QStringLiteral("1"));
    // Replaying the exact response that just logged in must be refused, because its challenge is
    // already used up.
    const Reply again =
        send(nam, url(box, QStringLiteral("/login_sid.lua")), "response=" + response.toLatin1() + "&username=anna");
    QCOMPARE(capture(again.body, QStringLiteral("<SID>(.*)</SID>")), QStringLiteral("0000000000000000"));
}

// Block times count in seconds while the injected clock counts milliseconds. With blockTimes {0,
// 4, 8}, the first refusal blocks for 0 s, the second for 4 s and the third for 8 s.
void TestFakeBox::refusedLoginGrowsBlockTime()
{
    qint64 now = 1'000'000;
    FakeBoxConfig config;
    config.blockTimes = {0, 4, 8};
    FakeBox box(config);
    // The clock lambda reads now by reference on every request, so moving now moves the box's
    // time; now is declared before box and so outlives it.
    box.setClock([&now] { return now; });
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    QByteArray answer;

    QCOMPARE(luaLogin(nam, box, QStringLiteral("admin"), QStringLiteral("wrong"), &answer),
             QStringLiteral("0000000000000000"));
    QCOMPARE(capture(answer, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("0"));
    QCOMPARE(luaLogin(nam, box, QStringLiteral("admin"), QStringLiteral("wrong"), &answer),
             QStringLiteral("0000000000000000"));
    QCOMPARE(capture(answer, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("4"));

    // While blocked even the right password is refused, and the page counts down.
    now += 1500;
    // The right password, given while blocked, is refused without growing the block: the next page
    // still shows 3. At that point 1500 ms of the 4 s have passed, and 2.5 s left is shown as 3.
    QCOMPARE(luaLogin(nam, box, QStringLiteral("admin"), QStringLiteral("secret"), &answer),
             QStringLiteral("0000000000000000"));
    QCOMPARE(capture(answer, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("3"));
    const Reply page = send(nam, url(box, QStringLiteral("/login_sid.lua")));
    QCOMPARE(capture(page.body, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("3"));

    // This brings the total to 4000 ms since the second refusal, so the 4 s block is over; the
    // third wrong try then draws blockTimes[2], 8 s.
    now += 2500;
    QCOMPARE(luaLogin(nam, box, QStringLiteral("admin"), QStringLiteral("wrong"), &answer),
             QStringLiteral("0000000000000000"));
    QCOMPARE(capture(answer, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("8"));
    now += 8000;
    // After the full 8 s the right password gets a session and the block time reads 0 again.
    const QString sid = luaLogin(nam, box, QStringLiteral("admin"), QStringLiteral("secret"), &answer);
    QVERIFY(sid != QLatin1String("0000000000000000"));
    QCOMPARE(capture(answer, QStringLiteral("<BlockTime>(.*)</BlockTime>")), QStringLiteral("0"));
    // A successful login resets the run of refused attempts.
    QCOMPARE(box.login().refusedInRow(), 0);
}

void TestFakeBox::sessionExpiresAfterLifetime()
{
    qint64 now = 5'000'000;
    FakeBoxConfig config;
    config.sessionLifetimeSec = 600;
    FakeBox box(config);
    box.setClock([&now] { return now; });
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    // An empty user name logs in with just the password.
    const QString sid = luaLogin(nam, box, QString(), QStringLiteral("secret"));
    QCOMPARE(sid.size(), 16);
    const QUrl page = url(box, QStringLiteral("/home/home.lua?sid=") + sid);

    now += 600'000; // each use extends the session
    // After exactly the lifetime, 600 s as 600000 ms, the session still opens the page, so expiry
    // is strictly after the lifetime.
    QVERIFY(send(nam, page).body.contains("<!-- pagename:/home/home.lua-->"));
    // One millisecond past the lifetime renewed by the previous use.
    now += 600'001;
    const Reply expired = send(nam, page);
    // An expired session is not an HTTP error; the page answers with the login form instead.
    QVERIFY(expired.body.contains("<input type=\"password\""));

    const QString again = luaLogin(nam, box, QString(), QStringLiteral("secret"));
    // expireSessions ends every session at once without moving the clock.
    box.expireSessions();
    QVERIFY(send(nam, url(box, QStringLiteral("/home/home.lua?sid=") + again)).body.contains("<input type=\"password\""));
}

void TestFakeBox::refusedSessionsGetTheLoginPage()
{
    // The JSON key refuse_sessions sets refuseSessions; fields not in the object come from the
    // default config passed as the base.
    const FakeBoxConfig config
        = FakeBoxConfig::fromJson(QJsonObject{{QStringLiteral("refuse_sessions"), true}}, FakeBoxConfig());
    QVERIFY(config.refuseSessions);
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    // The login itself succeeds ...
    const QString sid = luaLogin(nam, box, QString(), QStringLiteral("secret"));
    QCOMPARE(sid.size(), 16);
    QVERIFY(sid != QStringLiteral("0000000000000000"));
    // ... but no page behind it takes the session; pages without a login still answer.
    const QUrl query = url(box, QStringLiteral("/query.lua?port=telcfg:settings/DialPort&sid=") + sid);
    QVERIFY(send(nam, query).body.contains("<input type=\"password\""));
    // The box info page needs no session, so refusing sessions does not touch it.
    QVERIFY(send(nam, url(box, QStringLiteral("/jason_boxinfo.xml"))).body.contains("<j:Name>"));

    // The session was not ended by the refusal.
    box.config().refuseSessions = false;
    const QJsonObject answer = QJsonDocument::fromJson(send(nam, query).body).object();
    QCOMPARE(answer.value(QLatin1String("port")).toString(), QStringLiteral("50"));
}

void TestFakeBox::sessionCheckAlwaysSaysEnded()
{
    // session_check_ended makes the login page report an all-zero SID for a session the other
    // pages still accept.
    const FakeBoxConfig config
        = FakeBoxConfig::fromJson(QJsonObject{{QStringLiteral("session_check_ended"), true}}, FakeBoxConfig());
    QVERIFY(config.sessionCheckEnded);
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    const QString sid = luaLogin(nam, box, QString(), QStringLiteral("secret"));
    QCOMPARE(sid.size(), 16);
    // Asked about the fresh session, the router says it has ended ...
    const Reply check = send(nam, url(box, QStringLiteral("/login_sid.lua?sid=") + sid));
    QCOMPARE(capture(check.body, QStringLiteral("<SID>(.*)</SID>")), QStringLiteral("0000000000000000"));
    // ... while its pages still take it.
    const QUrl query = url(box, QStringLiteral("/query.lua?port=telcfg:settings/DialPort&sid=") + sid);
    const QJsonObject answer = QJsonDocument::fromJson(send(nam, query).body).object();
    QCOMPARE(answer.value(QLatin1String("port")).toString(), QStringLiteral("50"));
}

// This firmware kind serves the Lua login page with a challenge but without Rights, and its webcm
// login answers without Rights either.
void TestFakeBox::luaPageWithoutRightsFallsBackToWebcmLogin()
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind::LuaWithoutRights;
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;

    const Reply page = send(nam, url(box, QStringLiteral("/login_sid.lua")));
    QVERIFY(!capture(page.body, QStringLiteral("<Challenge>(.*)</Challenge>")).isEmpty());
    QVERIFY(!page.body.contains("<Rights>"));

    const QByteArray login = webcmLogin(nam, box, QStringLiteral("secret"));
    const QString sid = capture(login, QStringLiteral("<SID>(.*)</SID>"));
    QCOMPARE(sid.size(), 16);
    QVERIFY(sid != QLatin1String("0000000000000000"));
    QVERIFY(!login.contains("<Rights>"));
}

void TestFakeBox::webcmFirmwareLoginAndQueryTxt()
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind::Webcm;
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;

    // Webcm firmware has neither the Lua login page nor the box info page; config.def carries the
    // product name instead.
    QCOMPARE(send(nam, url(box, QStringLiteral("/login_sid.lua"))).status, 404);
    QCOMPARE(send(nam, url(box, QStringLiteral("/jason_boxinfo.xml"))).status, 404);
    const Reply def = send(nam, url(box, QStringLiteral("/html/config.def")));
    QVERIFY(def.body.contains("setvariable var:ProduktName 'FRITZ!Box Fon WLAN 7390'\n"));

    const QByteArray refused = webcmLogin(nam, box, QStringLiteral("nope"));
    QCOMPARE(capture(refused, QStringLiteral("<SID>(.*)</SID>")), QStringLiteral("0000000000000000"));
    // A refused webcm login answers with the all-zero SID and carries no BlockTime element.
    QVERIFY(!refused.contains("BlockTime"));
    const QString sid = capture(webcmLogin(nam, box, QStringLiteral("secret")), QStringLiteral("<SID>(.*)</SID>"));
    QCOMPARE(sid.size(), 16);

    const QUrl webcm = url(box, QStringLiteral("/cgi-bin/webcm"));
    // query.txt names each variable as var:n[i], with var:cnt giving the count, and answers one
    // line per variable in order. An unknown name gives "er".
    const Reply values = send(nam, webcm,
                              "&var:n[0]=telcfg:settings/DialPort&var:n0=telcfg:settings/DialPort"
                              "&var:n[1]=no:such/var&var:n1=no:such/var&var:cnt=2&getpage=../html/query.txt&sid="
                                  + sid.toLatin1());
    QCOMPARE(values.body, QByteArray("50\ner\n"));
    // The query page of newer firmware is not there.
    QCOMPARE(send(nam, url(box, QStringLiteral("/query.lua?a=b&sid=") + sid)).status, 404);
}

void TestFakeBox::firmwareWithoutChallengeWantsPasswordEachTime()
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind::NoChallenge;
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    const QUrl webcm = url(box, QStringLiteral("/cgi-bin/webcm"));

    QCOMPARE(send(nam, url(box, QStringLiteral("/login_sid.lua"))).status, 404);
    // This firmware's login_sid.xml has no challenge, so every command must carry the plain
    // password in login:command/password.
    QVERIFY(capture(send(nam, webcm, "getpage=..%2Fhtml%2Flogin_sid.xml").body, QStringLiteral("<Challenge>(.*)</Challenge>"))
                .isEmpty());
    const QByteArray dial = "&telcfg:settings/DialPort=50&telcfg:settings/UseClickToDial=1&telcfg:command/Dial=0301234";
    // A wrong password gets the login form and produces no event.
    QVERIFY(send(nam, webcm, dial + "&login:command/password=wrong").body.contains("<input type=\"password\""));
    QVERIFY(box.events().isEmpty());
    const Reply ok = send(nam, webcm, dial + "&login:command/password=secret");
    QVERIFY(!ok.body.contains("<input type=\"password\""));
    // The right password lets the same dial command through as exactly one dial event, carrying
    // the dialled number.
    QCOMPARE(box.events().size(), 1);
    QCOMPARE(box.events().first().kind, QStringLiteral("dial"));
    QCOMPARE(box.events().first().value, QStringLiteral("0301234"));
}

void TestFakeBox::webcmCommandsChangeTheBox()
{
    FakeBoxConfig config;
    // A second user whose dial and box-admin rights are "0", used below to show refusal.
    BoxUser viewer = makeUser(QStringLiteral("viewer"), QStringLiteral("view"));
    viewer.dialRights = QStringLiteral("0");
    viewer.boxAdminRights = QStringLiteral("0");
    config.users.append(viewer);
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    const QString sid = luaLogin(nam, box, QStringLiteral("admin"), QStringLiteral("secret"));
    const QUrl webcm = url(box, QStringLiteral("/cgi-bin/webcm"));
    const QByteArray sidField = "&sid=" + sid.toLatin1();

    // The percent-encoded %2B arrives as "+" in the dial event, and the event keeps the DialPort
    // given alongside it.
    send(nam, webcm, "&telcfg:settings/DialPort=51&telcfg:settings/UseClickToDial=1&telcfg:command/Dial=%2B4930123" + sidField);
    // An empty Dial together with Hangup yields a hangup event and no dial event.
    send(nam, webcm, "&telcfg:settings/DialPort=51&telcfg:settings/UseClickToDial=1&telcfg:command/Dial=&telcfg:command/Hangup=" + sidField);
    // The '#' sits in a form body rather than a URL, so it is not a fragment. This dial string
    // yields a callmonitor event with value "1" instead of a dial event, and its DialPort 50 is
    // what the variable holds afterwards.
    send(nam, webcm, "&telcfg:settings/DialPort=50&telcfg:settings/UseClickToDial=1&telcfg:command/Dial=#96*5*" + sidField);
    // One post that sets both settings yields two events, "wlan" and "wlan5", so four posts make
    // the five events checked below.
    send(nam, webcm, "&wlan:settings/ap_enabled=0&wlan:settings/ap_enabled_scnd=0" + sidField);

    const QList<BoxEvent> events = box.events();
    QCOMPARE(events.size(), 5);
    QCOMPARE(events[0].kind, QStringLiteral("dial"));
    QCOMPARE(events[0].value, QStringLiteral("+4930123"));
    QCOMPARE(events[0].port, QStringLiteral("51"));
    QCOMPARE(events[1].kind, QStringLiteral("hangup"));
    QCOMPARE(events[2].kind, QStringLiteral("callmonitor"));
    QCOMPARE(events[2].value, QStringLiteral("1"));
    QCOMPARE(events[3].kind, QStringLiteral("wlan"));
    QCOMPARE(events[4].kind, QStringLiteral("wlan5"));
    QCOMPARE(box.variable(QStringLiteral("wlan:settings/ap_enabled")), QStringLiteral("0"));
    QCOMPARE(box.variable(QStringLiteral("telcfg:settings/DialPort")), QStringLiteral("50"));

    // A user without the right gets the router's refusal and changes nothing.
    box.clearEvents();
    const QString viewerSid = luaLogin(nam, box, QStringLiteral("viewer"), QStringLiteral("view"));
    // A user without the right gets an answer containing "AuthorizationRequired" instead of the
    // change.
    const Reply refused = send(nam, webcm, "&telcfg:command/Dial=0301&sid=" + viewerSid.toLatin1());
    QVERIFY(refused.body.contains("AuthorizationRequired"));
    QVERIFY(send(nam, webcm, "&wlan:settings/ap_enabled=1&sid=" + viewerSid.toLatin1()).body.contains("AuthorizationRequired"));
    QVERIFY(box.events().isEmpty());
    // The refused wlan change left the value the admin set earlier.
    QCOMPARE(box.variable(QStringLiteral("wlan:settings/ap_enabled")), QStringLiteral("0"));

    // Pages the clients look for by their markers.
    const Reply calls = send(nam, webcm, "&var%3Alang%3Dde&var%3Amenu%3Dfon&var%3Apagename%3Dfoncalls"
                                         "&getpage=../html/de/menus/menu2.html" + sidField);
    QVERIFY(calls.body.contains("name=\"var:pagename\" value=\"foncalls\""));
    // The leading ".*" is greedy, so the capture takes the last value="...csv" on its line.
    QCOMPARE(capture(calls.body, QStringLiteral(".*value=\"(.*).csv\".*")), QStringLiteral("../html/de/FRITZ!Box_Anrufliste"));
    const Reply check = send(nam, webcm, "getpage=../html/logincheck.html" + sidField);
    QCOMPARE(capture(check.body, QStringLiteral(".*/html/(.*)/menus/.*")), QStringLiteral("de"));
    // A POST to "/" with getpage and a valid session serves the page, not the login form.
    const Reply menu = send(nam, url(box, QStringLiteral("/")), "&getpage=../html/de/menus/menu2.html" + sidField);
    QCOMPARE(menu.status, 200);
    QVERIFY(!menu.body.contains("<input type=\"password\""));
}

void TestFakeBox::queryLuaAnswersVariablesAndUserList()
{
    FakeBoxConfig config;
    BoxUser second = makeUser(QStringLiteral("Bert"), QStringLiteral("b"));
    second.dialRights = QStringLiteral("3");
    config.users.append(second);
    config.compatibilityMode = QStringLiteral("1");
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    // Logging in as "bert" reaches the user stored as "Bert": the query answers below mark Bert's
    // row as is_myself.
    const QString sid = luaLogin(nam, box, QStringLiteral("bert"), QStringLiteral("b"));

    // Each parameter name becomes a key of the JSON answer; the unknown "no:such" answers "er",
    // and var:cnt is not echoed.
    const Reply values = send(nam, url(box, QStringLiteral("/query.lua?&telcfg:settings/DialPort=telcfg:settings/DialPort"
                                                           "&bad=no:such&var:cnt=2&sid=") + sid));
    const QJsonObject answer = QJsonDocument::fromJson(values.body).object();
    QCOMPARE(answer.value(QLatin1String("telcfg:settings/DialPort")).toString(), QStringLiteral("50"));
    QCOMPARE(answer.value(QLatin1String("bad")).toString(), QStringLiteral("er"));
    QVERIFY(!answer.contains(QLatin1String("var:cnt")));

    // list(...) answers one object per user with exactly the named columns. The default user comes
    // first and the added Bert second, and passwords come back as "****".
    const Reply users = send(nam, url(box, QStringLiteral("/query.lua?users=boxusers:settings/user/list(UID,name,password,"
                                                          "is_myself,dial_rights)&compatibility_mode=boxusers:settings/"
                                                          "compatibility_mode&sid=") + sid));
    const QJsonObject list = QJsonDocument::fromJson(users.body).object();
    QCOMPARE(list.value(QLatin1String("compatibility_mode")).toString(), QStringLiteral("1"));
    const QJsonArray rows = list.value(QLatin1String("users")).toArray();
    QCOMPARE(rows.size(), 2);
    const QJsonObject bert = rows[1].toObject();
    QCOMPARE(bert.value(QLatin1String("name")).toString(), QStringLiteral("Bert"));
    QCOMPARE(bert.value(QLatin1String("dial_rights")).toString(), QStringLiteral("3"));
    QCOMPARE(bert.value(QLatin1String("is_myself")).toString(), QStringLiteral("1"));
    QCOMPARE(bert.value(QLatin1String("password")).toString(), QStringLiteral("****"));
    QCOMPARE(bert.keys().size(), 5);

    // Without a sid, query.lua answers with the login form.
    QVERIFY(send(nam, url(box, QStringLiteral("/query.lua?a=tr064:settings/enabled"))).body.contains("<input type=\"password\""));
}

void TestFakeBox::callListIsSentInChunks()
{
    FakeBoxConfig config = FakeBoxConfig::demo();
    // With two lines per chunk, the demo call list goes out in several chunks; curl's --raw keeps
    // the chunk framing in the body for parsing.
    config.callListChunkLines = 2;
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    const QString sid = luaLogin(nam, box, QStringLiteral("quorvel"), QStringLiteral("demo"));

    const QString target = box.httpUrl().toString() + QStringLiteral("/fon_num/foncalls_list.lua?csv=");
    const CurlResult raw = runCurl({QStringLiteral("--raw"), QStringLiteral("--max-time"), kCurlHangSeconds,
                                    QStringLiteral("--data"), QStringLiteral("&sid=") + sid, target});
    QCOMPARE(raw.exitCode, 0);
    QVERIFY(raw.headers.toLower().contains("transfer-encoding: chunked"));
    // 2 header lines + 5 calls, two lines per chunk: four data chunks, each ending on a line.
    QList<QByteArray> chunks;
    QByteArray rest = raw.body;
    // Each chunk is a hex size line ending in CRLF, then the data, then CRLF; a size of 0 ends the
    // body. A malformed line fails the test through QVERIFY, which returns from the function.
    while (true) {
        const qsizetype eol = rest.indexOf("\r\n");
        QVERIFY(eol > 0);
        bool ok = false;
        const int size = rest.left(eol).toInt(&ok, 16);
        QVERIFY(ok);
        if (size == 0)
            break;
        chunks.append(rest.mid(eol + 2, size));
        // Skips the size line, the data and the CRLF that follows the data.
        rest = rest.mid(eol + 2 + size + 2);
    }
    QCOMPARE(chunks.size(), 4);
    QCOMPARE(chunks[0], QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n"));
    for (const QByteArray &chunk : chunks)
        QVERIFY(chunk.endsWith('\n'));

    // QNetworkAccessManager removes the chunk framing, so the same list arrives as plain lines.
    const Reply csv = send(nam, QUrl(target), "&sid=" + sid.toLatin1());
    const QList<QByteArray> lines = csv.body.split('\n');
    QCOMPARE(lines.value(0), QByteArray("sep=;"));
    QCOMPARE(lines.value(1), QByteArray("Typ;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer"));
    QCOMPARE(lines.value(2), QByteArray("1;14.12.26 09:12;Erika Mustermann;030123456;Kitchen;987654;0:03"));
    QCOMPARE(lines.size(), 8); // seven lines and the final line break

}

void TestFakeBox::pacedCallListLetsClientsStopEarly()
{
    FakeBoxConfig config = FakeBoxConfig::demo();
    // Three lines per chunk with 300 ms between chunks, so the first readyRead is expected to
    // carry the first chunk alone.
    config.callListChunkLines = 3;
    config.callListChunkDelayMs = 300;
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    const QString sid = luaLogin(nam, box, QStringLiteral("quorvel"), QStringLiteral("demo"));
    QNetworkRequest request(QUrl(box.httpUrl().toString() + QStringLiteral("/fon_num/foncalls_list.lua?csv=&sid=") + sid));

    // The first chunk (separator line, header and the newest call) arrives on its own; a client
    // that found what it wanted there hangs up and the box drops the rest.
    QNetworkReply *early = nam.get(request);
    QSignalSpy firstBytes(early, &QNetworkReply::readyRead);
    QVERIFY(firstBytes.wait(quorvel::test::hangMs));
    const QByteArray first = early->readAll();
    QVERIFY(first.contains("Erika Mustermann"));
    QVERIFY(!first.contains("Max Mustermann"));
    // Aborting mid-list must not disturb the box for the next request on the same manager.
    early->abort();
    early->deleteLater();

    // Read to the end, the same list comes whole; the connection serves the next request after it.
    QNetworkReply *whole = nam.get(request);
    QSignalSpy finished(whole, &QNetworkReply::finished);
    QVERIFY(finished.wait(quorvel::test::hangMs));
    const QByteArray all = whole->readAll();
    // Seven line breaks: separator line, header and five calls, as in callListIsSentInChunks.
    QCOMPARE(all.count('\n'), 7);
    QVERIFY(all.endsWith("Max Mustermann;040555666;Kitchen;987654;0:25\n"));
    whole->deleteLater();
    // The box info page still answers 200 after the aborted and the complete replies.
    QCOMPARE(send(nam, url(box, QStringLiteral("/jason_boxinfo.xml"))).status, 200);
}

void TestFakeBox::tr064DigestRefusesWrongPassword()
{
    FakeBox box;
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    const QString control = box.tr064Url().toString() + QStringLiteral("/upnp/control/x_voip");
    const QString envelope = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:ns1=\"urn:dslforum-org:service:X_VoIP:1\" SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<SOAP-ENV:Body><ns1:X_AVM-DE_DialNumber><NewX_AVM-DE_PhoneNumber>**610</NewX_AVM-DE_PhoneNumber>"
        "</ns1:X_AVM-DE_DialNumber></SOAP-ENV:Body></SOAP-ENV:Envelope>\n");
    const QStringList soap = {QStringLiteral("--max-time"), kCurlHangSeconds, QStringLiteral("-H"),
                              QStringLiteral("Content-Type: text/xml; charset=utf-8"), QStringLiteral("-H"),
                              QStringLiteral("SOAPAction: urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber"),
                              QStringLiteral("--data-binary"), envelope, control};

    // Without credentials the control URL answers 401 with a Digest challenge in the realm the
    // header check names.
    const CurlResult none = runCurl(soap);
    QCOMPARE(none.httpCode, 401);
    QVERIFY(none.headers.contains("WWW-Authenticate: Digest realm=\"F!Box SOAP-Auth\""));

    const CurlResult wrong = runCurl(QStringList{QStringLiteral("--digest"), QStringLiteral("-u"), QStringLiteral("admin:wrong")} + soap);
    // Digest with a wrong password stays at 401, and no dial event is recorded.
    QCOMPARE(wrong.httpCode, 401);
    QVERIFY(box.events().isEmpty());

    // The right pair gets the action's response element and one dial event recorded as coming
    // through TR-064.
    const CurlResult right = runCurl(QStringList{QStringLiteral("--digest"), QStringLiteral("-u"), QStringLiteral("admin:secret")} + soap);
    QCOMPARE(right.httpCode, 200);
    QVERIFY(right.body.contains("<u:X_AVM-DE_DialNumberResponse xmlns:u=\"urn:dslforum-org:service:X_VoIP:1\">"));
    QCOMPARE(box.events().size(), 1);
    QCOMPARE(box.events().first().value, QStringLiteral("**610"));
    QCOMPARE(box.events().first().via, Service::Tr064);

    // Without a user name clients log in as "dslf-config" with the box password.
    const CurlResult dslf = runCurl(QStringList{QStringLiteral("--digest"), QStringLiteral("-u"), QStringLiteral("dslf-config:secret")} + soap);
    QCOMPARE(dslf.httpCode, 200);
}

void TestFakeBox::tr064WithQtDigestClient()
{
    FakeBox box;
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QNetworkAccessManager nam;
    int asked = 0;
    // Counts how often Qt asks for credentials; the lambda supplies the admin pair each time.
    connect(&nam, &QNetworkAccessManager::authenticationRequired, this, [&asked](QNetworkReply *, QAuthenticator *auth) {
        ++asked;
        auth->setUser(QStringLiteral("admin"));
        auth->setPassword(QStringLiteral("secret"));
    });
    QNetworkRequest request(QUrl(box.tr064Url().toString() + QStringLiteral("/upnp/control/wlanconfig2")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader("SOAPAction", "urn:dslforum-org:service:WLANConfiguration:2#SetEnable");
    request.setRawHeader("User-Agent", "AVM UPnP/1.0 Client 1.0");
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:ns1=\"urn:dslforum-org:service:WLANConfiguration:2\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><ns1:SetEnable>"
        "<NewEnable xsi:type=\"xsd:int\">0</NewEnable></ns1:SetEnable></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
    QNetworkReply *reply = nam.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(quorvel::test::hangMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Qt answered the Digest challenge with one credentials request, and SetEnable on wlanconfig2
    // switched the second WLAN variable to "0".
    QCOMPARE(asked, 1);
    QCOMPARE(box.variable(QStringLiteral("wlan:settings/ap_enabled_scnd")), QStringLiteral("0"));
    reply->deleteLater();

    // A new box on the same address does not know the nonce Qt cached; it says "stale" and the
    // client retries with its credentials without asking again.
    const FakeBoxPorts ports = box.ports();
    box.stop();
    FakeBox next;
    QVERIFY2(next.start(kAddress, ports, false), qPrintable(next.errorString()));
    QNetworkReply *second = nam.post(request, body);
    QSignalSpy secondFinished(second, &QNetworkReply::finished);
    QVERIFY(secondFinished.wait(quorvel::test::hangMs));
    QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(asked, 1);
    const QList<LoggedRequest> log = next.requests();
    // The new box logs two requests: Qt's first try with the cached nonce, which gets 401, and the
    // retry with a fresh Authorization, which gets 200, while asked stays at 1.
    QCOMPARE(log.size(), 2);
    QVERIFY(log[0].header("Authorization").startsWith("Digest "));
    QCOMPARE(log[0].status, 401);
    QVERIFY(log[0].header("Authorization") != log[1].header("Authorization"));
    QCOMPARE(log[1].status, 200);
    second->deleteLater();
}

void TestFakeBox::tr064ChecksActionAndAnswersFaults()
{
    FakeBox box;
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    const QString base = box.tr064Url().toString();
    // Sends one authenticated SOAP call to the given control path with the given SOAPAction header
    // and envelope.
    auto call = [&](const QString &control, const QString &action, const QString &envelope) {
        return runCurl({QStringLiteral("--max-time"), kCurlHangSeconds, QStringLiteral("--digest"), QStringLiteral("-u"),
                        QStringLiteral("admin:secret"), QStringLiteral("-H"), QStringLiteral("SOAPAction: ") + action,
                        QStringLiteral("-H"), QStringLiteral("Content-Type: text/xml; charset=utf-8"),
                        QStringLiteral("--data-binary"), envelope, base + control});
    };
    const QString hangup = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:ns1=\"urn:dslforum-org:service:X_VoIP:1\"><SOAP-ENV:Body><ns1:X_AVM-DE_DialHangup></ns1:X_AVM-DE_DialHangup>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n");
    const QString voip = QStringLiteral("/upnp/control/x_voip");

    const CurlResult ok = call(voip, QStringLiteral("urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialHangup"), hangup);
    QCOMPARE(ok.httpCode, 200);
    QCOMPARE(box.events().value(0).kind, QStringLiteral("hangup"));

    // SOAPAction and envelope must name the same action of the control's service.
    const CurlResult mismatch = call(voip, QStringLiteral("urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber"), hangup);
    // An action named in SOAPAction but not in the envelope gets HTTP 500 with a SOAP fault whose
    // errorCode is 401. So do a service the control does not serve and an envelope that is not
    // SOAP.
    QCOMPARE(mismatch.httpCode, 500);
    QVERIFY(mismatch.body.contains("<errorCode>401</errorCode>"));
    const CurlResult wrongService =
        call(voip, QStringLiteral("urn:dslforum-org:service:WLANConfiguration:1#X_AVM-DE_DialHangup"), hangup);
    QVERIFY(wrongService.body.contains("<errorCode>401</errorCode>"));
    const CurlResult broken = call(voip, QStringLiteral("urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialHangup"),
                                   QStringLiteral("<not-soap/>"));
    QVERIFY(broken.body.contains("<errorCode>401</errorCode>"));
    // An unknown control path gets a plain 404, not a fault.
    QCOMPARE(call(QStringLiteral("/upnp/control/nothing"), QStringLiteral("x"), hangup).httpCode, 404);

    // setTr064Fault makes calls to the named action answer with the given code and description.
    box.setTr064Fault(QStringLiteral("X_AVM-DE_DialHangup"), QStringLiteral("606"), QStringLiteral("Action Not Authorized"));
    const CurlResult fault = call(voip, QStringLiteral("urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialHangup"), hangup);
    QCOMPARE(fault.httpCode, 500);
    QVERIFY(fault.body.contains("<errorCode>606</errorCode>\n<errorDescription>Action Not Authorized</errorDescription>"));
    // Given no description, the fault has an errorCode only, without an errorDescription element.
    box.setTr064Fault(QStringLiteral("X_AVM-DE_DialHangup"), QStringLiteral("401"));
    const CurlResult bare = call(voip, QStringLiteral("urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialHangup"), hangup);
    QVERIFY(bare.body.contains("<errorCode>401</errorCode>"));
    QVERIFY(!bare.body.contains("errorDescription"));
    // Only the first, successful hangup produced an event; mismatches and configured faults change
    // nothing.
    QCOMPARE(box.events().size(), 1);
}

void TestFakeBox::httpsCertificateIsStableAndReported()
{
    FakeBox box;
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    const QString reported = box.certificateFingerprint();
    // The reported fingerprint is 32 colon-separated uppercase hex bytes, the length of a SHA-256
    // digest.
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){31}[0-9A-F]{2}$")).match(reported).hasMatch());

    auto peerFingerprint = [&box]() {
        QSslSocket socket;
        // The test only reads the served certificate, so peer verification is turned off.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(box.address().toString(), box.ports().https);
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        if (!encrypted.wait(quorvel::test::hangMs))
            return QString();
        return QString::fromLatin1(socket.peerCertificate().digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    };
    // Two separate handshakes must see the same certificate the box reports.
    QCOMPARE(peerFingerprint(), reported);
    QCOMPARE(peerFingerprint(), reported);

    // A renewed identity is a different certificate, served from then on.
    QVERIFY(box.renewCertificate());
    QVERIFY(box.certificateFingerprint() != reported);
    QCOMPARE(peerFingerprint(), box.certificateFingerprint());
}

void TestFakeBox::httpsNeedsBasicAuthorizationAndServesTr064()
{
    FakeBox box;
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    const QString base = box.httpsUrl().toString();
    const QStringList tls = {QStringLiteral("--insecure"), QStringLiteral("--max-time"), kCurlHangSeconds};

    // Over HTTPS, every request first needs Basic authorization with the remote pair; without it,
    // or with a wrong password, the answer is 401.
    const CurlResult anonymous = runCurl(tls + QStringList{base + QStringLiteral("/login_sid.lua")});
    QCOMPARE(anonymous.httpCode, 401);
    QVERIFY(anonymous.headers.contains("WWW-Authenticate: Basic"));
    QCOMPARE(runCurl(tls + QStringList{QStringLiteral("-u"), QStringLiteral("remote:bad"), base + QStringLiteral("/login_sid.lua")}).httpCode,
             401);
    const CurlResult page =
        runCurl(tls + QStringList{QStringLiteral("-u"), QStringLiteral("remote:remotesecret"), base + QStringLiteral("/login_sid.lua")});
    QCOMPARE(page.httpCode, 200);
    const QString challenge = capture(page.body, QStringLiteral("<Challenge>(.*)</Challenge>"));
    const QString response = challenge + u'-' + LoginService::md5Response(challenge, QStringLiteral("remotesecret"));
    // The Lua login over HTTPS uses the same challenge-response, and the session it yields is
    // marked remote.
    const CurlResult login = runCurl(tls + QStringList{QStringLiteral("-u"), QStringLiteral("remote:remotesecret"),
                                                       QStringLiteral("--data"), QStringLiteral("response=") + response + QStringLiteral("&username=remote"),
                                                       base + QStringLiteral("/login_sid.lua")});
    const QString sid = capture(login.body, QStringLiteral("<SID>(.*)</SID>"));
    QCOMPARE(sid.size(), 16);
    QVERIFY(box.login().isRemoteSession(sid));

    // TR-064 below "/tr064" wants Digest with the remote pair, not Basic.
    const QStringList soap = {QStringLiteral("-H"), QStringLiteral("SOAPAction: urn:dslforum-org:service:WLANConfiguration:1#SetEnable"),
                              QStringLiteral("--data-binary"),
                              QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                             "<s:Body><u:SetEnable xmlns:u=\"urn:dslforum-org:service:WLANConfiguration:1\">"
                                             "<NewEnable>0</NewEnable></u:SetEnable></s:Body></s:Envelope>"),
                              base + QStringLiteral("/tr064/upnp/control/wlanconfig1")};
    // Under "/tr064", Basic credentials alone get 401; curl's --digest with the same pair gets
    // 200, and the event is recorded as coming through HTTPS.
    QCOMPARE(runCurl(tls + QStringList{QStringLiteral("-u"), QStringLiteral("remote:remotesecret")} + soap).httpCode, 401);
    const CurlResult digest = runCurl(tls + QStringList{QStringLiteral("--digest"), QStringLiteral("-u"), QStringLiteral("remote:remotesecret")} + soap);
    QCOMPARE(digest.httpCode, 200);
    QCOMPARE(box.variable(QStringLiteral("wlan:settings/ap_enabled")), QStringLiteral("0"));
    QCOMPARE(box.events().value(0).via, Service::Https);
}

void TestFakeBox::requestLogKeepsSecretsOutOfSummaries()
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind::NoChallenge;
    FakeBox box(config);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    // requestLogged carries the index of each logged request, counted from 0.
    QSignalSpy logged(&box, &FakeBox::requestLogged);
    QNetworkAccessManager nam;
    send(nam, url(box, QStringLiteral("/cgi-bin/webcm")), "&wlan:settings/ap_enabled=1&login:command/password=secret");
    send(nam, url(box, QStringLiteral("/cgi-bin/webcm?getpage=x&sid=0123456789abcdef")));
    // The older login's response, as webcm gets it.
    send(nam, url(box, QStringLiteral("/cgi-bin/webcm")),
         "getpage=..%2Fhtml%2Flogin_sid.xml&login:command/response=1234abcd-0123456789abcdef0123456789abcdef");

    const QList<LoggedRequest> log = box.requests();
    QCOMPARE(log.size(), 3);
    // Each request is reported once, in order.
    QCOMPARE(logged.size(), 3);
    for (int i = 0; i < logged.size(); ++i)
        QCOMPARE(logged.at(i).at(0).toInt(), i);
    QCOMPARE(box.requestLog().at(2).path, log[2].path);
    QCOMPARE(log[0].method, QByteArray("POST"));
    QCOMPARE(log[0].path, QStringLiteral("/cgi-bin/webcm"));
    // The logged request keeps parsed form fields and the raw body unmasked; only maskedSummary
    // hides secrets.
    QCOMPARE(log[0].fields.value(QStringLiteral("login:command/password")), QStringLiteral("secret"));
    QVERIFY(log[0].body.contains("ap_enabled=1"));
    QCOMPARE(log[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(log[0].status, 200);
    // query holds the raw query string, sid included.
    QCOMPARE(log[1].query, QByteArray("getpage=x&sid=0123456789abcdef"));
    for (const LoggedRequest &request : log) {
        const QString line = request.maskedSummary();
        // No summary may contain the password or the 16-character sid used above.
        QVERIFY2(!line.contains(QStringLiteral("secret")) && !line.contains(QStringLiteral("0123456789abcdef")), qPrintable(line));
    }
    QVERIFY(log[0].maskedSummary().contains(QStringLiteral("login:command/password=***")));
    // The older login's response field is masked in the summary as well.
    QVERIFY2(log[2].maskedSummary().contains(QStringLiteral("login:command/response=***")), qPrintable(log[2].maskedSummary()));
    box.clearRequests();
    QCOMPARE(box.requests().size(), 0);
}

namespace {

// A service that counts starts and stops through the given counter, letting the test see when the
// box starts and stops added services.
class CountingService final : public FakeBoxService
{
public:
    explicit CountingService(int *starts)
        : m_starts(starts)
    {
    }
    QString name() const override { return QStringLiteral("counting"); }
    bool start(FakeBox &box, const QHostAddress &address, QString *) override
    {
        ++*m_starts;
        // Start succeeds only when the box passes its own address and has the requested call
        // monitor port at 1012.
        return address == box.address() && box.requestedPorts().callMonitor == 1012;
    }
    void stop() override { --*m_starts; }

private:
    int *m_starts;
};

} // namespace

void TestFakeBox::addedPagesAndServicesDropIn()
{
    FakeBox box;
    int running = 0;
    // Adding a service does not start it; the box starts it in its own start.
    QVERIFY(box.addService(std::make_unique<CountingService>(&running)));
    QCOMPARE(running, 0);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    QCOMPARE(running, 1);
    QVERIFY(box.service(QStringLiteral("counting")));

    // A page added to a running box is served at once; the handler here echoes the request method.
    box.addPage(QStringLiteral("/cgi-bin/firmwarecfg"), [](const HttpRequest &request, FakeBox &) {
        return HttpResponse::text(200, "form " + request.method);
    });
    QNetworkAccessManager nam;
    QCOMPARE(send(nam, url(box, QStringLiteral("/cgi-bin/firmwarecfg")), "x=1").body, QByteArray("form POST"));
    // Stopping the box stops every added service, bringing the counter back to 0.
    box.stop();
    QCOMPARE(running, 0);
}

void TestFakeBox::scenarioFileIsRead()
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/fakebox/scenarios/example.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll());
    QVERIFY(json.isObject());
    FakeBoxConfig base;
    // A base value that the scenario file overrides, so the check below shows file values win over
    // the base.
    base.sessionLifetimeSec = 77;
    const FakeBoxConfig config = FakeBoxConfig::fromJson(json.object(), base);
    QCOMPARE(config.firmware, FirmwareKind::Lua);
    QCOMPARE(config.users.size(), 2);
    QCOMPARE(config.users[1].name, QStringLiteral("kids"));
    QCOMPARE(config.users[1].dialRights, QStringLiteral("3"));
    // Block times, users, variables and the call list all come from the file.
    QCOMPARE(config.blockTimes, (QList<int>{0, 2, 4, 8, 16}));
    QCOMPARE(config.sessionLifetimeSec, 1200);
    QCOMPARE(config.variables.value(QStringLiteral("wlan:settings/ssid")), QStringLiteral("Home"));
    // Variables not named keep their defaults.
    QCOMPARE(config.variables.value(QStringLiteral("telcfg:settings/DialPort")), QStringLiteral("50"));
    QCOMPARE(config.callList.size(), 2);
    QCOMPARE(config.callList[1].number, QStringLiteral("01701234567"));

    // With no base argument, the string "webcm" selects the Webcm firmware kind.
    QVERIFY(FakeBoxConfig::fromJson(QJsonObject{{QStringLiteral("firmware"), QStringLiteral("webcm")}}).firmware
            == FirmwareKind::Webcm);
}

// Creates the application object that the network classes and the event loop need, then runs every
// test slot; the moc include supplies the Q_OBJECT code for this file's class.
QTEST_MAIN(TestFakeBox)
#include "tst_fakebox.moc"
