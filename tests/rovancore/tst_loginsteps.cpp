// The login's decisions, one exchange at a time: what is sent next after each kind of answer,
// on which firmware, and that nothing but a challenge response ever carries the password.
#include "LoginSteps.h"
#include "QVSessionManager.h"
#include "RouterTypes.h"

#include <QRegularExpression>
#include <QTest>

using namespace quorvel;

namespace {

// The local and remote passwords differ, so each row shows which one the step chose, and
// loginSteps can check that neither one appears in any response.
const QString kPassword = QStringLiteral("pa55word");
const QString kRemotePassword = QStringLiteral("remote-pa55");

using Exchange = LoginExchange;
using Kind = LoginReply::Kind;
using Finding = LoginStep::Finding;

// Builds a parsed session-info reply with HTTP status 200. Callers override only the challenge,
// the rights element, the block time or the sid, so each row differs from a plain challenge page
// in just the field it tests.
LoginReply document(const QString &challenge, bool rights = true, const QString &blockTime = QStringLiteral("0"),
    const QString &sid = QStringLiteral("0000000000000000"))
{
    LoginReply reply;
    reply.kind = Kind::Document;
    reply.status = 200;
    reply.answer.isSessionInfo = true;
    reply.answer.challenge = challenge;
    reply.answer.hasRightsElement = rights;
    reply.answer.blockTime = blockTime;
    reply.answer.sid = sid;
    return reply;
}

// This is the router's answer to a sent response. It carries no challenge, only the sid and block
// time under test.
LoginReply answerWith(const QString &sid, const QString &blockTime = QStringLiteral("0"))
{
    return document(QString(), true, blockTime, sid);
}

// Builds a reply with no parsed document, where only the kind and HTTP status are set. The default
// status 0 is used in the rows where no HTTP answer is given.
LoginReply noDocument(Kind kind, int status = 0)
{
    LoginReply reply;
    reply.kind = kind;
    reply.status = status;
    return reply;
}

// Facts of a router: whether it showed session ids before, and whether it is reached remotely.
LoginFacts facts(bool showedSessionIDs = false, bool remote = false, const QString &password = kPassword,
    const QString &remotePassword = kRemotePassword)
{
    // Brace initialisation is positional, so the arguments must follow LoginFacts's member order.
    // Otherwise the two flags or the two passwords would be swapped without any error.
    return LoginFacts { showedSessionIDs, remote, password, remotePassword };
}

// This is the expected MD5 response for the challenge "1234abcd": the challenge, a dash, then
// md5ResponseFromString of challenge, dash and password. The password enters only through the
// hash, which the test's own password check at the end of loginSteps relies on.
const QString kMd5Response
    = QStringLiteral("1234abcd-") + QVSessionManager::md5ResponseFromString(QStringLiteral("1234abcd-") + kPassword);
// This is built the same way with the remote password, for the rows where the router is reached
// remotely and the newer page is used.
const QString kRemoteMd5Response = QStringLiteral("1234abcd-")
    + QVSessionManager::md5ResponseFromString(QStringLiteral("1234abcd-") + kRemotePassword);
// A challenge of dollar-separated fields beginning with "2". The PBKDF2 row expects the response
// to be its last field, a dollar sign and 64 lowercase hex digits.
const QString kPbkdf2 = QStringLiteral("2$10$5A1711$20$5A1722");

} // namespace

// These registrations let QTest hold these types in data columns and read them back with QFETCH
// and QTEST; addColumn does not compile for types unknown to QMetaType.
Q_DECLARE_METATYPE(LoginExchange)
Q_DECLARE_METATYPE(LoginReply)
Q_DECLARE_METATYPE(LoginFacts)
Q_DECLARE_METATYPE(LoginStep::Finding)

class TestLoginSteps : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one call of loginStep: the exchange just done, the router's reply and the
    // router's facts, followed by everything the step must return.
    void loginSteps_data()
    {
        QTest::addColumn<LoginExchange>("done");
        QTest::addColumn<LoginReply>("reply");
        QTest::addColumn<LoginFacts>("facts");
        QTest::addColumn<LoginExchange>("next");
        QTest::addColumn<LoginStep::Finding>("finding");
        // result is compared only when the step ends the login (next is Done), so rows that go on
        // carry 0 there.
        QTest::addColumn<int>("result");
        // luaType is -1 where the step decides no lua type, and otherwise a QVLuaType value.
        QTest::addColumn<int>("luaType");
        // On the newer page this is true for every document and for 401 and 403, but false for
        // 404. On the older page it is true only when a document came back.
        QTest::addColumn<bool>("showedSessionIDs");
        // The response as sent, or a pattern of it ("re:...").
        QTest::addColumn<QString>("response");

        // A default reply stands for Start, where no answer has arrived yet.
        const LoginReply none;
        const int logged = QVSessionLoggedIn;
        const int refused = QVSessionRefused;
        // clang-format off
        QTest::newRow("first: the newer page") << Exchange::Start << none << facts() << Exchange::NewerPage << Finding::None << 0 << -1 << false << QString();

        // Newer firmware: "/login_sid.lua".
        QTest::newRow("newer page: router not reached") << Exchange::NewerPage << noDocument(Kind::Unreachable) << facts() << Exchange::Done << Finding::Unreachable << int(QVSessionNetworkError) << -1 << false << QString();
        // An unreadable answer with status 500 ends the login as refused; it does not fall back to
        // the older page the way a missing page does.
        QTest::newRow("newer page: unreadable") << Exchange::NewerPage << noDocument(Kind::Unreadable, 500) << facts() << Exchange::Done << Finding::Unreadable << refused << -1 << false << QString();
        // A 404 falls back to the older page without deciding anything, and it does not count as
        // the router having shown session ids.
        QTest::newRow("newer page: none (404)") << Exchange::NewerPage << noDocument(Kind::Missing, 404) << facts() << Exchange::OlderPage << Finding::None << 0 << -1 << false << QString();
        // A 403 also falls back, but unlike 404 it counts as the router having shown session ids.
        QTest::newRow("newer page: closed (403)") << Exchange::NewerPage << noDocument(Kind::Missing, 403) << facts() << Exchange::OlderPage << Finding::None << 0 << -1 << true << QString();
        QTest::newRow("newer page: remote credentials refused (401)") << Exchange::NewerPage << noDocument(Kind::Missing, 401) << facts(false, true) << Exchange::OlderPage << Finding::None << 0 << -1 << true << QString();
        // A session-info document without a challenge can't be answered, so the login ends as
        // unreadable even though the page exists.
        QTest::newRow("newer page: document without challenge") << Exchange::NewerPage << document(QString()) << facts() << Exchange::Done << Finding::Unreadable << refused << -1 << true << QString();
        // Without a rights element the lua type is set to the older login and the step moves on to
        // the older page instead of answering the challenge here.
        QTest::newRow("newer page: no rights element, older login") << Exchange::NewerPage << document(QStringLiteral("1234abcd"), false) << facts() << Exchange::OlderPage << Finding::None << 0 << int(QVLuaTypeOlderLogin) << true << QString();
        QTest::newRow("newer page: MD5 challenge") << Exchange::NewerPage << document(QStringLiteral("1234abcd")) << facts() << Exchange::NewerResponse << Finding::None << 0 << int(QVLuaTypeWithRights) << true << kMd5Response;
        QTest::newRow("newer page: MD5, remote password") << Exchange::NewerPage << document(QStringLiteral("1234abcd")) << facts(false, true) << Exchange::NewerResponse << Finding::None << 0 << int(QVLuaTypeWithRights) << true << kRemoteMd5Response;
        // Only the shape of the response is checked: the last challenge field, a dollar sign and
        // 64 hex digits.
        QTest::newRow("newer page: PBKDF2 challenge") << Exchange::NewerPage << document(kPbkdf2) << facts() << Exchange::NewerResponse << Finding::None << 0 << int(QVLuaTypeWithRights) << true << QStringLiteral("re:^5A1722\\$[0-9a-f]{64}$");
        // A challenge whose second field is 99999999 is refused as unusable before anything is
        // computed, and no response goes out.
        QTest::newRow("newer page: PBKDF2 out of reason") << Exchange::NewerPage << document(QStringLiteral("2$99999999$5A17$20$5A17")) << facts() << Exchange::Done << Finding::ChallengeUnusable << refused << int(QVLuaTypeWithRights) << true << QString();
        // A nonzero block time stops the login with QVSessionBlocked even though the challenge
        // could be answered.
        QTest::newRow("newer page: blocked 30 s") << Exchange::NewerPage << document(QStringLiteral("1234abcd"), true, QStringLiteral("30")) << facts() << Exchange::Done << Finding::Blocked << int(QVSessionBlocked) << int(QVLuaTypeWithRights) << true << QString();
        // A block time of "0" is not a block; the response goes out as in the plain MD5 row.
        QTest::newRow("newer page: block time 0 is none") << Exchange::NewerPage << document(QStringLiteral("1234abcd"), true, QStringLiteral("0")) << facts() << Exchange::NewerResponse << Finding::None << 0 << int(QVLuaTypeWithRights) << true << kMd5Response;
        QTest::newRow("newer page: no password") << Exchange::NewerPage << document(QStringLiteral("1234abcd")) << facts(false, false, QString()) << Exchange::Done << Finding::NoPassword << refused << int(QVLuaTypeWithRights) << true << QString();
        // Reached remotely with an empty remote password, the newer page stops with NoPassword; it
        // does not fall back to the local password that is set.
        QTest::newRow("newer page: no remote password") << Exchange::NewerPage << document(QStringLiteral("1234abcd")) << facts(false, true, kPassword, QString()) << Exchange::Done << Finding::NoPassword << refused << int(QVLuaTypeWithRights) << true << QString();

        // Older firmware: "/cgi-bin/webcm" with "login_sid.xml".
        QTest::newRow("older page: router not reached") << Exchange::OlderPage << noDocument(Kind::Unreachable) << facts() << Exchange::Done << Finding::Unreachable << int(QVSessionNetworkError) << -1 << false << QString();
        // On the older page an unreadable answer is refused even with status 200.
        QTest::newRow("older page: unreadable") << Exchange::OlderPage << noDocument(Kind::Unreadable, 200) << facts() << Exchange::Done << Finding::Unreadable << refused << -1 << false << QString();
        // A remote 401 on the older page ends refused with no finding, since there is no further
        // page to try.
        QTest::newRow("older page: remote credentials refused (401)") << Exchange::OlderPage << noDocument(Kind::Missing, 401) << facts(true, true) << Exchange::Done << Finding::None << refused << -1 << false << QString();
        // Here, unlike on the newer page, a remote router is answered with the local password, so
        // the expected response is kMd5Response and not kRemoteMd5Response.
        QTest::newRow("older page: MD5 challenge, local password also remotely") << Exchange::OlderPage << document(QStringLiteral("1234abcd")) << facts(true, true) << Exchange::OlderResponse << Finding::None << 0 << -1 << true << kMd5Response;
        // Any nonzero block time blocks, here 8 on the older page.
        QTest::newRow("older page: blocked") << Exchange::OlderPage << document(QStringLiteral("1234abcd"), true, QStringLiteral("8")) << facts() << Exchange::Done << Finding::Blocked << int(QVSessionBlocked) << -1 << true << QString();
        QTest::newRow("older page: document without challenge") << Exchange::OlderPage << document(QString()) << facts() << Exchange::Done << Finding::Unreadable << refused << -1 << true << QString();
        // The only way to the password in every request: neither page ever showed a login.
        QTest::newRow("no login page on a router that never showed one") << Exchange::OlderPage << noDocument(Kind::Missing, 404) << facts(false) << Exchange::Done << Finding::NoSessionIDs << logged << -1 << false << QString();
        // The same 404 on a router that did show session ids before is treated as unreadable and
        // refused, not as a login without sessions.
        QTest::newRow("no login page on a router that showed session ids") << Exchange::OlderPage << noDocument(Kind::Missing, 404) << facts(true) << Exchange::Done << Finding::Unreadable << refused << -1 << false << QString();
        // A Missing reply with status 200, an ordinary web page where the login page should be, is
        // refused in the same way.
        QTest::newRow("web page for the login page, router showed session ids") << Exchange::OlderPage << noDocument(Kind::Missing, 200) << facts(true) << Exchange::Done << Finding::Unreadable << refused << -1 << false << QString();

        // The answer to the response, the same for both logins.
        for (const Exchange sent : { Exchange::NewerResponse, Exchange::OlderResponse }) {
            // The exchange name is put into each row name, because QTest needs a distinct name for
            // each of the two passes.
            const char *const login = sent == Exchange::NewerResponse ? "newer" : "older";
            QTest::addRow("%s response: logged in", login) << sent << answerWith(QStringLiteral("0123456789abcdef")) << facts() << Exchange::Done << Finding::LoggedIn << logged << -1 << false << QString();
            QTest::addRow("%s response: wrong password", login) << sent << answerWith(QStringLiteral("0000000000000000")) << facts() << Exchange::Done << Finding::PasswordRefused << refused << -1 << false << QString();
            // A block time on an answer that gives a refusal still reports PasswordRefused, not
            // Blocked.
            QTest::addRow("%s response: wrong password with the next block time", login) << sent << answerWith(QStringLiteral("0000000000000000"), QStringLiteral("16")) << facts() << Exchange::Done << Finding::PasswordRefused << refused << -1 << false << QString();
            // A session id together with a nonzero block time is reported as Blocked rather than
            // LoggedIn.
            QTest::addRow("%s response: session id and a block time", login) << sent << answerWith(QStringLiteral("0123456789abcdef"), QStringLiteral("16")) << facts() << Exchange::Done << Finding::Blocked << int(QVSessionBlocked) << -1 << false << QString();
            // An answer with an empty sid is refused as NoSessionID.
            QTest::addRow("%s response: no session id", login) << sent << answerWith(QString()) << facts() << Exchange::Done << Finding::NoSessionID << refused << -1 << false << QString();
            QTest::addRow("%s response: unreadable", login) << sent << noDocument(Kind::Unreadable, 200) << facts() << Exchange::Done << Finding::Unreadable << refused << -1 << false << QString();
            // A web page in place of the session-info answer is unreadable.
            QTest::addRow("%s response: a web page", login) << sent << noDocument(Kind::Missing, 200) << facts() << Exchange::Done << Finding::Unreadable << refused << -1 << false << QString();
            // A lost answer ends with a network error, like an unreached page.
            QTest::addRow("%s response: lost", login) << sent << noDocument(Kind::Unreachable) << facts() << Exchange::Done << Finding::Unreachable << int(QVSessionNetworkError) << -1 << false << QString();
        }
        // clang-format on
    }

    // Runs one row. loginStep takes only the three inputs, so no router or network is involved.
    void loginSteps()
    {
        QFETCH(LoginExchange, done);
        QFETCH(LoginReply, reply);
        QFETCH(LoginFacts, facts);
        QFETCH(QString, response);
        // step holds every output the row checks: the next exchange, the finding, the result, the
        // lua type, the session-id flag, the response and the explanation.
        const LoginStep step = loginStep(done, reply, facts);
        QTEST(step.next, "next");
        QTEST(step.finding, "finding");
        // Only a finished login has a result; the result of a step that goes on is not checked.
        if (step.next == LoginExchange::Done)
            QTEST(step.result, "result");
        QTEST(step.luaType, "luaType");
        QTEST(step.showedSessionIDs, "showedSessionIDs");
        // A "re:" prefix turns the expected response into a pattern. The actual response is
        // printed if the match fails.
        if (response.startsWith(QLatin1String("re:")))
            QVERIFY2(QRegularExpression(response.mid(3)).match(step.response).hasMatch(), qPrintable(step.response));
        else
            QCOMPARE(step.response, response);
        // Whatever the step, the password itself never goes out with it.
        QVERIFY(!step.response.contains(facts.passWord) || facts.passWord.isEmpty());
        // Empty passwords are skipped, because every string contains the empty string and the
        // check would always fail.
        QVERIFY(!step.response.contains(facts.remotePassWord) || facts.remotePassWord.isEmpty());
        // Every Unreadable finding must carry a non-empty explanation in why.
        if (step.finding == LoginStep::Finding::Unreadable)
            QVERIFY(!step.why.isEmpty());
    }

    // Whatever the router answers, a login ends: no step leads back to one already taken.
    void everyLoginEnds()
    {
        // These replies cover each reply kind: unreachable, unreadable, missing with 404 and 401,
        // documents with and without challenge or rights element, and both answers. Each one is
        // fed after every exchange, fitting or not.
        const QList<LoginReply> replies { noDocument(Kind::Unreachable), noDocument(Kind::Unreadable, 500),
            noDocument(Kind::Missing, 404), noDocument(Kind::Missing, 401), document(QString()),
            document(QStringLiteral("1234abcd"), false), document(QStringLiteral("1234abcd")),
            answerWith(QStringLiteral("0123456789abcdef")), answerWith(QStringLiteral("0000000000000000")) };
        // All four combinations of earlier session ids and remote access are walked.
        for (const bool showed : { false, true }) {
            for (const bool remote : { false, true }) {
                // Every path through the replies, depth first; a login has at most four exchanges.
                QList<QList<LoginExchange>> paths { { LoginExchange::Start } };
                // Paths are kept on a stack and taken from its end, so the walk is depth first.
                while (!paths.isEmpty()) {
                    const QList<LoginExchange> path = paths.takeLast();
                    // Five entries means Start plus at most four exchanges.
                    QVERIFY(path.size() <= 5);
                    for (const LoginReply &reply : replies) {
                        const LoginStep step = loginStep(path.last(), reply, facts(showed, remote));
                        if (step.next == LoginExchange::Done)
                            continue;
                        // Reaching an exchange already in the path would be a loop. This check
                        // also bounds the walk, since each path grows only by exchanges not in it
                        // yet.
                        QVERIFY(!path.contains(step.next));
                        paths.append(path + QList<LoginExchange> { step.next });
                    }
                }
            }
        }
    }
};

// QTEST_GUILESS_MAIN supplies a main with a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLoginSteps)
#include "tst_loginsteps.moc"
