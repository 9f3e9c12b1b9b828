// Request building and answer reading of the router access, without a router.
#include "LocalizedStrings.h"
#include "QVAction.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVSOAPConnection.h"
#include "RecordingPresenter.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using quorvel::testing::RecordingPresenter;

namespace {

// Names whose query texts add up to exactly `length` characters (newer firmware: "&n=n", so
// 2 * name + 2 each; length must be even).
QStringList namesFillingNewerBatch(int length)
{
    // Example: for 11450, 272 names of 20 characters take 272 × 42 = 11424, and the remaining 26
    // give one final name of (26 − 2) / 2 = 12 characters.
    QStringList names;
    int rest = length;
    int i = 0;
    while (rest > 0) {
        // Keeping full 20-character names while 84 or more remain leaves at least 42 for the final
        // name, so its length never drops below 20.
        const int nameLength = rest >= 84 ? 20 : (rest - 2) / 2;
        // A name starts "v<i>_" and is padded with 'x' to its length, so every name is distinct.
        names.append(QStringLiteral("v%1_").arg(i++).leftJustified(nameLength, QLatin1Char('x')));
        // Each name adds '&', the name, '=' and the name again.
        rest -= 2 * nameLength + 2;
    }
    return names;
}

} // namespace

class TestRouterRequests : public QObject
{
    Q_OBJECT

private:
    // Records every alert shown; init() installs it.
    RecordingPresenter m_presenter;

private slots:
    void init()
    {
        // English texts, so the values of tr_() match the alerts that are produced.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_presenter.shown.clear();
        RVApplicationHelper::setAlertPresenter(&m_presenter);
        // Each test gets fresh preferences.
        QVPreferencesManager::sharedManager().setCurrentPreferences(std::make_shared<QVPreferences>());
    }

    void cleanup()
    {
        // Uninstalls the presenter before its test ends, and drops the preferences.
        RVApplicationHelper::setAlertPresenter(nullptr);
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }

    void loginDigest_data()
    {
        // Password text as it enters the digest.
        QTest::addColumn<QString>("text");
        // Expected hex digest.
        QTest::addColumn<QString>("digest");
        // The router maker's published example: "ä" stays (below U+0100).
        QTest::newRow("latin-1 password")
            << QStringLiteral("1234567z-äbc") << QStringLiteral("9e224a41eeefa284df7bb0f26c2913e2");
        // "€" is above U+00FF and counts as ".".
        QTest::newRow("euro becomes dot")
            << QStringLiteral("1234567z-a€b") << QStringLiteral("5d39d7d3ced2f29d8fcf3d1f74ba7e95");
        QTest::newRow("dot itself") << QStringLiteral("1234567z-a.b")
                                    << QStringLiteral("5d39d7d3ced2f29d8fcf3d1f74ba7e95");
    }

    void loginDigest()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // Computes the MD5 response digest for the text and compares it with the row's hex string.
        QCOMPARE(RVBoxSystemHelper::md5ResponseFromString(text), digest);
    }

    void batchTexts()
    {
        const QStringList ab { QStringLiteral("a"), QStringLiteral("b") };
        // The older form lists each name twice, as "n[i]" and as "ni" with its index, then the
        // count.
        auto older = RVBoxConnectionHelper::queryBatchesForVariables(ab, false);
        QCOMPARE(older.size(), 1);
        QCOMPARE(older.first().text, QStringLiteral("&var:n[0]=a&var:n0=a&var:n[1]=b&var:n1=b&var:cnt=2"));
        // The newer form sends "&name=name" per name, then the count.
        auto newer = RVBoxConnectionHelper::queryBatchesForVariables(ab, true);
        QCOMPARE(newer.size(), 1);
        QCOMPARE(newer.first().text, QStringLiteral("&a=a&b=b&var:cnt=2"));
        // An empty list gives no batch at all.
        QVERIFY(RVBoxConnectionHelper::queryBatchesForVariables({}, true).isEmpty());
    }

    void batchSplitsWhereTextPlus550Reaches12001_data()
    {
        // Length of the query texts of the names that fill the first batch.
        QTest::addColumn<int>("firstLength");
        // 0 when the first batch should hold exactly the filled names, and -1 when it should take
        // one more.
        QTest::addColumn<int>("expectedFirstCount");
        // Query texts have even lengths, so 11451 itself never occurs.
        QTest::newRow("11450: stays open") << 11450 << -1;
        // 11452 + 550 = 12002, which reaches 12001, so the batch closes after the filled names.
        QTest::newRow("11452: closes") << 11452 << 0;
    }

    void batchSplitsWhereTextPlus550Reaches12001()
    {
        QFETCH(int, firstLength);
        QFETCH(int, expectedFirstCount);
        QStringList names = namesFillingNewerBatch(firstLength);
        const int filled = static_cast<int>(names.size());
        names << QStringLiteral("tail1") << QStringLiteral("tail2");
        const auto batches = RVBoxConnectionHelper::queryBatchesForVariables(names, true);
        QStringList joined;
        for (const auto &batch : batches)
            joined += batch.variables;
        // No name is lost, doubled or reordered across the batches.
        QCOMPARE(joined, names);
        if (expectedFirstCount == 0) {
            QCOMPARE(batches.size(), 2);
            QCOMPARE(batches.first().variables.size(), filled);
            // Example: 11452 is 273 names, so the length is 11452 + 9 for "&var:cnt=" + 3 digits =
            // 11464.
            QCOMPARE(batches.first().text.size(),
                firstLength + QStringLiteral("&var:cnt=").size() + QString::number(filled).size());
            QVERIFY(batches.first().text.endsWith(QStringLiteral("&var:cnt=") + QString::number(filled)));
            QCOMPARE(batches.last().text, QStringLiteral("&tail1=tail1&tail2=tail2&var:cnt=2"));
        } else {
            // The next name pushes it over, so the batch closes one name later.
            QCOMPARE(batches.size(), 2);
            // Adding "tail1" takes the text to 11464, and 11464 + 550 reaches 12001, so the batch
            // closes there and "tail2" goes to the second batch.
            QCOMPARE(batches.first().variables.size(), filled + 1);
            QCOMPARE(batches.last().text, QStringLiteral("&tail2=tail2&var:cnt=1"));
        }
    }

    void batchSplitOlderFirmwareRestartsIndex()
    {
        QStringList names;
        // 400 long names in the older form, more than fit in one batch.
        for (int i = 0; i < 400; ++i)
            names << QStringLiteral("telcfg:settings/MSN/Port%1/Name").arg(i, 3, 10, QLatin1Char('0'));
        const auto batches = RVBoxConnectionHelper::queryBatchesForVariables(names, false);
        QVERIFY(batches.size() >= 2);
        for (int i = 0; i < batches.size(); ++i) {
            const auto &batch = batches.at(i);
            // Text length before the closing count, the measure the split uses.
            const int before = static_cast<int>(batch.text.lastIndexOf(QStringLiteral("&var:cnt=")));
            if (i + 1 < batches.size()) {
                // Every batch but the last reaches the limit with its last entry, and without that
                // entry it would still be below the limit.
                QVERIFY(before + 550 >= 12001);
                // The last entry is rebuilt with its index inside this batch, since indexes start
                // again at 0 in each batch.
                const QString lastEntry = RVBoxConnectionHelper::stringForQueryVariable(
                    batch.variables.last(), static_cast<int>(batch.variables.size()) - 1, false);
                QVERIFY(before - lastEntry.size() + 550 < 12001);
            }
            // Each batch starts at index 0 with its own first name.
            QVERIFY(batch.text.startsWith(
                QStringLiteral("&var:n[0]=") + batch.variables.first() + QStringLiteral("&var:n0=")));
        }
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("useLUA");
        QTest::addColumn<QStringList>("values");
        const QStringList two { QStringLiteral("a"), QStringLiteral("b") };
        // Older answers are lines: two variables with one trailing empty line give three values.
        QTest::newRow("older, trailing line") << QStringLiteral("1\n0\n") << two << false
                                              << QStringList { QStringLiteral("1"), QStringLiteral("0"), QString() };
        // One line for two variables is rejected with an empty list.
        QTest::newRow("older, too few") << QStringLiteral("1") << two << false << QStringList();
        // Five parts for two variables are too many and are also rejected.
        QTest::newRow("older, three extra") << QStringLiteral("1\n0\n\n\n\n") << two << false << QStringList();
        // Newer answers are JSON; the values follow the order of the variables, not the key order.
        QTest::newRow("newer") << QStringLiteral("{\"b\":\"x\",\"a\":\"1\"}") << two << true
                               << QStringList { QStringLiteral("1"), QStringLiteral("x") };
        QTest::newRow("newer, key missing") << QStringLiteral("{\"a\":\"1\"}") << two << true << QStringList();
        // The network error, refusal, empty answer and login page markers all give no values.
        QTest::newRow("network error") << QStringLiteral("-2") << QStringList { QStringLiteral("a") } << false
                                       << QStringList();
        QTest::newRow("refused") << QStringLiteral(" ") << QStringList { QStringLiteral("a") } << false
                                 << QStringList();
        QTest::newRow("no data") << QString() << QStringList { QStringLiteral("a") } << false << QStringList();
        QTest::newRow("login page") << QStringLiteral("<input type=\"password\" name=\"pw\">")
                                    << QStringList { QStringLiteral("a") } << false << QStringList();
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, variables);
        QFETCH(bool, useLUA);
        QFETCH(QStringList, values);
        QCOMPARE(RVBoxConnectionHelper::componentsArrayForResultString(answer, variables, useLUA), values);
    }

    void invalidValues()
    {
        // These exact texts count as invalid values.
        for (const char *bad : { "er", "err", "no-emu" })
            QVERIFY(!RVBoxConnectionHelper::validQueryResult(QLatin1String(bad)));
        // An empty value and "error" stay valid, so only exact matches fail.
        QVERIFY(RVBoxConnectionHelper::validQueryResult(QStringLiteral("")));
        QVERIFY(RVBoxConnectionHelper::validQueryResult(QStringLiteral("error")));
    }

    void rightsReportOrder()
    {
        // Every bit set gives all names in a fixed order, each followed by a space.
        QCOMPARE(QVAction::debugUserRight(0xFFFFFFFF),
            QStringLiteral("RightBoxAdminNone RightBoxAdminLocal RightBoxAdminRemote RightNASNone RightNASLocal "
                           "RightNASRemote QVSessionRightDialNone QVSessionRightDialLocal QVSessionRightDialRemote "
                           "QVSessionRightPhoneNone QVSessionRightPhoneLocal QVSessionRightPhoneRemote RightTR064 "));
        // The base right alone gives no text.
        QCOMPARE(QVAction::debugUserRight(QVSessionRightBase), QString());
        // The order is fixed regardless of the order in which the flags were combined.
        QCOMPARE(QVAction::debugUserRight(RightTR064 | RightNASNone | QVSessionRightBase),
            QStringLiteral("RightNASNone RightTR064 "));
    }

    // The dispatcher's table: on the firmware each command meets, where it goes, what it answers,
    // the right and the session it needs, and what follows it.
    void commandTable_data()
    {
        using Kind = QVAction::RequestDescription::AnswerKind;
        QTest::addColumn<QString>("action");
        // Whether the location uses the newer pages (setUseLUA).
        QTest::addColumn<bool>("newerPages");
        // Login page kind passed to describe().
        QTest::addColumn<int>("luaType");
        // Call list page kind passed to describe().
        QTest::addColumn<int>("csvType");
        // Expected path; empty where the command goes to TR-064 or to the base address.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("tr064");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("right");
        QTest::addColumn<bool>("needsSession");
        QTest::addColumn<bool>("restore");
        const QString webcm = QStringLiteral("/cgi-bin/webcm");
        const quint32 base = QVSessionRightBase;
        QTest::newRow("call, older firmware") << "call" << false << 0 << 0 << webcm << false << int(Kind::Page) << base << true << false;
        // On newer firmware a call goes through TR-064 with no path.
        QTest::newRow("call, newer firmware") << "call" << true << 3 << 0 << QString() << true << int(Kind::Page) << base << true << false;
        QTest::newRow("call forwarding on, older") << "CALLon" << false << 0 << 0 << webcm << false << int(Kind::Page) << base << true << true;
        QTest::newRow("call forwarding off, newer") << "CALLoff" << true << 3 << 0 << QString() << true << int(Kind::Page) << base << true << true;
        QTest::newRow("call list, older page") << "csv" << false << 0 << 0 << webcm << false << int(Kind::Csv) << base << true << false;
        // The call list page form 2 uses the newer list page, whatever the location says.
        QTest::newRow("call list, newer page") << "csv" << false << 0 << 2 << "/fon_num/foncalls_list.lua?csv=" << false << int(Kind::Csv) << base << true << false;
        QTest::newRow("values, older firmware") << "query" << false << 0 << 0 << webcm << false << int(Kind::Text) << base << true << false;
        // Values on newer firmware need local admin rights.
        QTest::newRow("values, newer firmware") << "query" << true << 3 << 0 << "/query.lua" << false << int(Kind::Json) << quint32(RightBoxAdminLocal) << true << false;
        QTest::newRow("user list") << "userrights" << true << 3 << 0 << "/query.lua" << false << int(Kind::Json) << base << true << false;
        // The WLAN page follows the login page kind: 2 gives no path and 1 gives the settings
        // page.
        QTest::newRow("WLAN page, older login") << "getWLAN" << true << 2 << 0 << QString() << false << int(Kind::Page) << base << true << false;
        QTest::newRow("WLAN page, newer login") << "getWLAN" << false << 1 << 0 << "/wlan/wlan_settings.lua" << false << int(Kind::Page) << base << true << false;
        // The call-through lists follow the login page kind in the same way: 1 gives webcm and 2
        // gives the newer page.
        QTest::newRow("call-through, older lists") << "filter" << true << 1 << 0 << webcm << false << int(Kind::Page) << base << true << false;
        QTest::newRow("call-through, newer lists") << "filter" << false << 2 << 0 << "/fon_num/callthrough.lua" << false << int(Kind::Page) << base << true << false;
        // These two need no session.
        QTest::newRow("definitions") << "config.def" << true << 3 << 0 << "/html/config.def" << false << int(Kind::Page) << base << false << false;
        QTest::newRow("box info") << "jason_boxinfo" << false << 0 << 0 << "/jason_boxinfo.xml" << false << int(Kind::Page) << base << false << false;
        QTest::newRow("login page") << "loginScreen" << true << 3 << 0 << webcm << false << int(Kind::LoginPage) << base << true << false;
        // An unknown command goes to the base address and still needs a session.
        QTest::newRow("unknown: the base address") << "noSuchCommand" << true << 3 << 0 << QString() << false << int(Kind::Page) << base << true << false;
    }

    void commandTable()
    {
        QFETCH(QString, action);
        QFETCH(bool, newerPages);
        QFETCH(int, luaType);
        QFETCH(int, csvType);
        QVPreferences location;
        location.setUseLUA(newerPages);
        // Number "1" and port "50" are the same for every row.
        const auto d = QVAction::describe(action, QStringLiteral("1"), QStringLiteral("50"), location, luaType, csvType);
        QTEST(d.path, "path");
        QTEST(d.tr064, "tr064");
        QTEST(int(d.answerKind), "kind");
        QTEST(d.neededRight, "right");
        QTEST(d.needsSession, "needsSession");
        QTEST(d.restore, "restore");
    }

    // A router without "/cgi-bin/webcm" gets the newer forms, whatever the location says.
    void missingWebcmTakesTheNewerForms()
    {
        QVPreferences location;
        // Without the extra flag the default location gives the webcm form.
        const auto older = QVAction::describe(QStringLiteral("setDECT"), QString(), QStringLiteral("0"), location, 0, 0);
        QCOMPARE(older.path, QStringLiteral("/cgi-bin/webcm"));
        // The trailing true switches to the newer DECT page and its parameters, whatever the
        // location says.
        const auto newer
            = QVAction::describe(QStringLiteral("setDECT"), QString(), QStringLiteral("0"), location, 0, 0, true);
        QCOMPARE(newer.path, QStringLiteral("/dect/dect_settings.lua"));
        QCOMPARE(newer.parameters, QStringLiteral("&dect_assi=0&btnSave="));
    }

    // What goes with a password: the session id, the password only to firmware without session
    // ids, and nothing to a router that once showed session ids or that the login did not reach.
    void credentialForRequest_data()
    {
        using Kind = QVAction::Credential::Kind;
        QTest::addColumn<QString>("sessionID");
        QTest::addColumn<bool>("routerHasSessionIDs");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("attachment");
        const QString noSessions = RouterAnswerMarkers::noSessionFirmware();
        // A session id goes along as "&sid=", whether or not the router is known to have session
        // ids.
        QTest::newRow("session id") << "0123456789abcdef" << true << int(Kind::SessionID) << "&sid=0123456789abcdef";
        QTest::newRow("session id, router not known to have them")
            << "0123456789abcdef" << false << int(Kind::SessionID) << "&sid=0123456789abcdef";
        // The password goes only to firmware without session ids, percent-encoded: "p&w=1" becomes
        // "p%26w%3D1".
        QTest::newRow("firmware without session ids")
            << noSessions << false << int(Kind::Password) << "&login:command/password=p%26w%3D1";
        // A router that once showed session ids gets nothing, even with the no-session marker set.
        QTest::newRow("router that showed session ids") << noSessions << true << int(Kind::NotSent) << QString();
        // When the login did not reach the router, the kind is NetworkFailure and nothing is
        // attached.
        QTest::newRow("login did not reach the router")
            << RouterAnswerMarkers::networkError() << false << int(Kind::NetworkFailure) << QString();
        QTest::newRow("login did not reach a router with session ids")
            << RouterAnswerMarkers::networkError() << true << int(Kind::NetworkFailure) << QString();
    }

    void credentialForRequest()
    {
        QFETCH(QString, sessionID);
        QFETCH(bool, routerHasSessionIDs);
        const auto credential = QVAction::credentialForRequest(sessionID, routerHasSessionIDs, QStringLiteral("p&w=1"));
        QTEST(int(credential.kind), "kind");
        QTEST(credential.attachment, "attachment");
        // For every kind but Password, neither the raw nor the encoded password may appear.
        if (credential.kind != QVAction::Credential::Kind::Password)
            QVERIFY(!credential.attachment.contains(QStringLiteral("p&w=1")) && !credential.attachment.contains(QStringLiteral("p%26w")));
    }

    // Which answers make the dispatcher ask the router whether the session still holds.
    void answersOfAnotherKind_data()
    {
        using Kind = QVAction::RequestDescription::AnswerKind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("unexpected");
        // A script-built login page, used as the wrong answer for several kinds.
        const QString shell = QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<script type=\"module\" "
                                             "src=\"/js/login.js?lang=de\"></script>\n</head>\n</html>\n");
        // A list that starts with a byte order mark and "sep=;" is the expected kind.
        QTest::newRow("list") << int(Kind::Csv) << QStringLiteral("\uFEFFsep=;\r\nTyp;Datum\r\n") << false;
        QTest::newRow("list asked, page came") << int(Kind::Csv) << shell << true;
        // A whitespace-only answer to a list request counts as unexpected.
        QTest::newRow("nothing") << int(Kind::Csv) << QStringLiteral(" \n") << true;
        // Leading whitespace before the JSON is accepted.
        QTest::newRow("values") << int(Kind::Json) << QStringLiteral(" {\"a\":\"1\"}") << false;
        QTest::newRow("values asked, page came") << int(Kind::Json) << QStringLiteral("<html><body>x</body></html>") << true;
        QTest::newRow("lines") << int(Kind::Text) << QStringLiteral("1\n0\n") << false;
        QTest::newRow("lines asked, page came") << int(Kind::Text) << QStringLiteral("<!doctype HTML><p>x") << true;
        // A normal page with scripts is fine; only the login page shell counts as unexpected for a
        // page request.
        QTest::newRow("page") << int(Kind::Page)
                              << QStringLiteral("<html><head><script src=\"/js/main.js\"></script></head><body>x</body></html>")
                              << false;
        QTest::newRow("page asked, login shell came") << int(Kind::Page) << shell << true;
    }

    void answersOfAnotherKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, answer);
        QFETCH(bool, unexpected);
        QCOMPARE(QVAction::isUnexpectedAnswer(QVAction::RequestDescription::AnswerKind(kind), answer), unexpected);
    }

    void valuesCannotAddParameters_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("parameters");
        // The number keeps only its dial characters: "0301&wlan:settings/ap_enabled=0" becomes
        // "03010".
        QTest::newRow("call") << QStringLiteral("call") << QStringLiteral("0301&wlan:settings/ap_enabled=0")
                              << QStringLiteral("1")
                              << QStringLiteral("&telcfg:settings/DialPort=1&telcfg:settings/UseClickToDial=1"
                                                "&telcfg:command/Dial=03010");
        // '+', '*' and '#' are kept and percent-encoded, while spaces and parentheses are dropped.
        QTest::newRow("call keeps dial signs")
            << QStringLiteral("call") << QStringLiteral("+49 (30) 12*3#") << QStringLiteral("50")
            << QStringLiteral("&telcfg:settings/DialPort=50&telcfg:settings/"
                              "UseClickToDial=1&telcfg:command/Dial=%2B493012%2A3%23");
        // The port is percent-encoded, so "&x=y" cannot start a parameter of its own.
        QTest::newRow("port") << QStringLiteral("cancelCall") << QString() << QStringLiteral("1&x=y")
                              << QStringLiteral("&telcfg:settings/DialPort=1%26x%3Dy&telcfg:settings/UseClickToDial=1"
                                                "&telcfg:command/Dial=&telcfg:command/Hangup=");
        // The extension test dials "**" with the port, on port 50.
        QTest::newRow("test extension") << QStringLiteral("testExtension") << QString() << QStringLiteral("2")
                                        << QStringLiteral(
                                               "&telcfg:settings/DialPort=50&telcfg:settings/UseClickToDial=1"
                                               "&telcfg:command/Dial=**2");
        // The MAC address is percent-encoded in the same way.
        QTest::newRow("wake on lan") << QStringLiteral("wakeonlan") << QStringLiteral("00:11&a=b")
                                     << QStringLiteral("50") << QStringLiteral("&wakeup:settings/mac=00%3A11%26a%3Db");
    }

    void valuesCannotAddParameters()
    {
        QFETCH(QString, action);
        QFETCH(QString, number);
        QFETCH(QString, port);
        QFETCH(QString, parameters);
        QVPreferences location;
        const auto d = QVAction::describe(action, number, port, location, 0, 0);
        // With the default location, every row goes to webcm.
        QCOMPARE(d.path, QStringLiteral("/cgi-bin/webcm"));
        QCOMPARE(d.parameters, parameters);
    }

    void newerFirmwareForms()
    {
        QVPreferences location;
        location.setUseLUA(true);
        auto call = QVAction::describe(
            QStringLiteral("call"), QStringLiteral("0301<b>&amp;"), QStringLiteral("2"), location, 3, 0);
        QVERIFY(call.tr064);
        // The call checks its port "2".
        QCOMPARE(call.portCheck, QStringLiteral("2"));
        QCOMPARE(call.action, QStringLiteral("X_AVM-DE_DialNumber"));
        QVERIFY(call.actionBody.contains(QStringLiteral(">0301</NewX_AVM-DE_PhoneNumber>")));
        auto wlan = QVAction::describe(QStringLiteral("WLANon"), QString(), QString(), location, 3, 0);
        QVERIFY(wlan.wlanPair);
        auto query
            = QVAction::describe(QStringLiteral("query"), QStringLiteral("&a=a&var:cnt=1"), QString(), location, 3, 0);
        QVERIFY(query.get);
        QCOMPARE(query.neededRight, quint32(RightBoxAdminLocal));
        // With remote access on, the same command needs remote admin rights instead.
        location.setRemoteAccess(true);
        query
            = QVAction::describe(QStringLiteral("query"), QStringLiteral("&a=a&var:cnt=1"), QString(), location, 3, 0);
        QCOMPARE(query.neededRight, quint32(RightBoxAdminRemote));
        auto cancel = QVAction::describe(QStringLiteral("cancelCall"), QString(), QStringLiteral("1"), location, 3, 0);
        QVERIFY(cancel.tr064);
        // Hanging up checks no port: portCheck stays null.
        QVERIFY(cancel.portCheck.isNull());
    }

    void soapEnvelope()
    {
        // Exact envelope, trailing newline included; true becomes NewEnable 1.
        QCOMPARE(
            RVSOAPConnection::envelope(QStringLiteral("WLANConfiguration:1"), RVSOAPConnection::setEnableBody(true)),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:ns1=\"urn:dslforum-org:service:WLANConfiguration:1\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                           "<SOAP-ENV:Body><ns1:SetEnable><NewEnable xsi:type=\"xsd:int\">1</NewEnable>"
                           "</ns1:SetEnable></SOAP-ENV:Body></SOAP-ENV:Envelope>\n"));
        // The hang-up body has no arguments.
        QCOMPARE(
            RVSOAPConnection::dialHangupBody(), QStringLiteral("<ns1:X_AVM-DE_DialHangup></ns1:X_AVM-DE_DialHangup>"));
    }

    void soapFaults_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("body");
        // Code 606 has its own message.
        QTest::newRow("606") << QStringLiteral("<s:Fault><errorCode>606</errorCode></s:Fault>")
                             << tr_(QStringLiteral("errorTR064_606"));
        // Other codes use the general message with the code, and "unknown" when the description is
        // empty.
        QTest::newRow("401 without description")
            << QStringLiteral("<errorCode>401</errorCode><errorDescription></errorDescription>")
            << tr_(QStringLiteral("errorTR064_ErrorCode")).arg(QStringLiteral("401"), tr_(QStringLiteral("unknown")));
        QTest::newRow("714 with description")
            << QStringLiteral("<errorCode>714</errorCode>\n<errorDescription>NoSuchEntryInArray</errorDescription>")
            << tr_(QStringLiteral("errorTR064_ErrorCode"))
                   .arg(QStringLiteral("714"), QStringLiteral("NoSuchEntryInArray"));
        // An answer without an error code shows nothing.
        QTest::newRow("no fault") << QStringLiteral("<u:SetEnableResponse/>") << QString();
    }

    void soapFaults()
    {
        QFETCH(QString, answer);
        QFETCH(QString, body);
        // Any alert goes to m_presenter, installed in init().
        RVSOAPConnection::checkAnswerForFault(answer);
        if (body.isEmpty()) {
            QVERIFY(m_presenter.shown.isEmpty());
            return;
        }
        QCOMPARE(m_presenter.shown.size(), 1);
        QCOMPARE(m_presenter.shown.first().first, tr_(QStringLiteral("Error")));
        QCOMPARE(m_presenter.shown.first().second, body);
        // Both placeholders of the general message were filled.
        QVERIFY(!body.contains(QLatin1String("%1")));
    }

    void debugRecordHidesSecrets()
    {
        // The values of sid, password and response are masked up to the next '&' or quote, and
        // other parameters stay.
        QCOMPARE(QVAction::redactedForDebug(QStringLiteral("http://box/query.lua?&a=a&sid=0123456789abcdef&x=1")),
            QStringLiteral("http://box/query.lua?&a=a&sid=***&x=1"));
        QCOMPARE(QVAction::redactedForDebug(QStringLiteral("&login:command/password=s%26cret&response=abc-123")),
            QStringLiteral("&login:command/password=***&response=***"));
        QCOMPARE(QVAction::redactedForDebug(QStringLiteral("<a href=\"/x.lua?sid=feed\">")),
            QStringLiteral("<a href=\"/x.lua?sid=***\">"));
    }

    void rightsFromUserList()
    {
        const auto record = QJsonDocument::fromJson(
            R"({"users":[{"name":"Admin","box_admin_rights":"5","dial_rights":"3","nas_rights":"0",
                                   "phone_rights":"5"}],"compatibility_mode":"0"})")
                                .object();
        // The name match ignores case: "aDMIN" finds "Admin".
        const auto rights = RVBoxSystemHelper::rightsForUserInRecord(QStringLiteral("aDMIN"), record);
        QCOMPARE(rights.value(QStringLiteral("dial_rights")), QStringLiteral("3"));
        // An unknown name gets no rights while compatibility_mode is "0".
        QVERIFY(RVBoxSystemHelper::rightsForUserInRecord(QStringLiteral("other"), record).isEmpty());
        auto compat = record;
        compat.insert(QStringLiteral("compatibility_mode"), QStringLiteral("1"));
        // With compatibility_mode "1" an unknown name still gets a record, here holding the values
        // of the single listed user.
        const auto full = RVBoxSystemHelper::rightsForUserInRecord(QStringLiteral("other"), compat);
        QCOMPARE(full.value(QStringLiteral("nas_rights")), QStringLiteral("0"));
        QCOMPARE(full.value(QStringLiteral("box_admin_rights")), QStringLiteral("5"));
        // No record at all gives empty rights.
        QVERIFY(RVBoxSystemHelper::rightsForUserInRecord(QStringLiteral("x"), std::nullopt).isEmpty());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRouterRequests)
#include "tst_routerrequests.moc"
