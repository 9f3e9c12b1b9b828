// The router's login document read as XML, the PBKDF2 challenge response, recognising the
// login page in its two forms, and what debug.plist keeps of a router page.
#include "LoginAnswer.h"
#include "QVAction.h"
#include "RouterTypes.h"

#include <QTest>

using namespace quorvel;

namespace {

// The whole session document on one line with a trailing newline; it has the same content as
// kPretty.
const QByteArray kOneLine
    = "<?xml version=\"1.0\" "
      "encoding=\"utf-8\"?><SessionInfo><SID>9b1d2c3e4f5a6b7c</SID><Challenge>2$10000$5A1711$2000$"
      "5A1722</Challenge><BlockTime>0</BlockTime><Rights><Name>Dial</Name><Access>2</Access><Name>App</Name><Access>2"
      "</Access><Name>HomeAuto</Name><Access>1</Access></Rights><Users><User last=\"1\">admin</User></Users>"
      "</SessionInfo>\n";

// The same document indented, with the SID value wrapped in line breaks and blanks that parsing
// must trim.
const QByteArray kPretty = R"(<?xml version="1.0" encoding="utf-8"?>
<SessionInfo>
  <SID>
    9b1d2c3e4f5a6b7c
  </SID>
  <Challenge>2$10000$5A1711$2000$5A1722</Challenge>
  <BlockTime>0</BlockTime>
  <Rights>
    <Name>Dial</Name>
    <Access>2</Access>
    <Name>App</Name>
    <Access>2</Access>
    <Name>HomeAuto</Name>
    <Access>1</Access>
  </Rights>
  <Users>
    <User last="1">admin</User>
  </Users>
</SessionInfo>
)";

} // namespace

class TestLoginAnswer : public QObject
{
    Q_OBJECT

private slots:
    // Both layouts must give identical fields, so whitespace around element text is dropped before
    // comparing.
    void bothLayoutsReadAlike()
    {
        const LoginAnswer one = parseLoginAnswer(kOneLine);
        const LoginAnswer pretty = parseLoginAnswer(kPretty);
        for (const LoginAnswer &answer : { one, pretty }) {
            QVERIFY(answer.isSessionInfo);
            QCOMPARE(answer.sid, QStringLiteral("9b1d2c3e4f5a6b7c"));
            QCOMPARE(answer.challenge, QStringLiteral("2$10000$5A1711$2000$5A1722"));
            QCOMPARE(answer.blockSeconds(), 0);
            QVERIFY(answer.hasRightsElement);
        }
        // Rights come out as Name/Access pairs in document order, each Name paired with the Access
        // that follows it.
        const QList<LoginAnswer::Right> rights = { { QStringLiteral("Dial"), QStringLiteral("2") },
            { QStringLiteral("App"), QStringLiteral("2") }, { QStringLiteral("HomeAuto"), QStringLiteral("1") } };
        QCOMPARE(one.rights, rights);
        QCOMPARE(pretty.rights, rights);
    }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("sessionInfo");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<bool>("rightsElement");
        QTest::addColumn<qint64>("blockSeconds");

        // A document without BlockTime or Rights still counts as session info, with no rights
        // element and a block time of 0.
        QTest::newRow("older login_sid.xml") << QByteArray("<SessionInfo><iswriteaccess>0</iswriteaccess><SID>"
                                                           "0000000000000000</SID><Challenge>1234abcd</Challenge>"
                                                           "</SessionInfo>")
                                             << true << "0000000000000000" << false << qint64(0);
        // An empty <Rights/> element still sets hasRightsElement.
        QTest::newRow("empty rights element")
            << QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>ab"
                          "</Challenge><BlockTime>0</BlockTime><Rights/></SessionInfo>")
            << true << "0000000000000000" << true << qint64(0);
        QTest::newRow("block time") << QByteArray("<SessionInfo><SID>0000000000000000</SID><BlockTime>30</BlockTime>"
                                                  "</SessionInfo>")
                                    << true << "0000000000000000" << false << qint64(30);
        // A 20-digit value is too large for qint64, yet it is capped to 3600 seconds instead of
        // rejecting the document.
        QTest::newRow("forged block time capped at an hour")
            << QByteArray("<SessionInfo><BlockTime>99999999999999999999</BlockTime></SessionInfo>") << true << ""
            << false << qint64(3600);
        // Negative block times read as 0.
        QTest::newRow("negative block time")
            << QByteArray("<SessionInfo><BlockTime>-5</BlockTime></SessionInfo>") << true << "" << false << qint64(0);
        // Text after the closing root element is ignored, and the fields already read are kept.
        QTest::newRow("trailing text after the root")
            << QByteArray("<SessionInfo><SID>ab</SID></SessionInfo>\n<!-- x") << true << "ab" << false << qint64(0);
        // An HTML page is not session info even when it holds a SID element, so no fields are
        // taken from it.
        QTest::newRow("login page (HTML)") << QByteArray("<!DOCTYPE html><html><body><input type=\"password\">"
                                                         "<SID>ab</SID></body></html>")
                                           << false << "" << false << qint64(0);
        // The root element must be exactly SessionInfo.
        QTest::newRow("other root") << QByteArray("<Session><SID>ab</SID></Session>") << false << "" << false
                                    << qint64(0);
        // A truncated document is rejected as a whole: the SID already seen is not kept.
        QTest::newRow("cut short") << QByteArray("<SessionInfo><SID>ab</SID><Challenge>cd") << false << "" << false
                                   << qint64(0);
        QTest::newRow("not closed") << QByteArray("<SessionInfo><SID>ab</SID>") << false << "" << false << qint64(0);
        // A body that is not XML gives the default answer, the same as an empty body.
        QTest::newRow("network failure marker") << QByteArray("-2") << false << "" << false << qint64(0);
        QTest::newRow("empty") << QByteArray() << false << "" << false << qint64(0);
    }

    void documents()
    {
        QFETCH(QByteArray, document);
        // QTEST compares each field against the column of the same name in the current row.
        const LoginAnswer answer = parseLoginAnswer(document);
        QTEST(answer.isSessionInfo, "sessionInfo");
        QTEST(answer.sid, "sid");
        QTEST(answer.hasRightsElement, "rightsElement");
        QTEST(answer.blockSeconds(), "blockSeconds");
    }

    void pbkdf2ReferenceValue()
    {
        const QString challenge = QStringLiteral("2$10000$5A1711$2000$5A1722");
        // A challenge with no "$"-separated fields, like "1234abcd", is not taken for the PBKDF2
        // form.
        QVERIFY(isPbkdf2Challenge(challenge));
        QVERIFY(!isPbkdf2Challenge(QStringLiteral("1234abcd")));
        // The response begins with the challenge's last field and a "$", followed by 64 hex
        // digits.
        QCOMPARE(pbkdf2ChallengeResponse(challenge, QStringLiteral("1example!")),
            std::optional<QString>(
                QStringLiteral("5A1722$1798a1672bca7c6463d6b245f82b53703b0f50813401b03e4045a5861e689adb")));
    }

    // Each row breaks one rule of the challenge. There must be five fields and version 2. Rounds
    // must be a positive number below a limit, and the salt must be non-empty hex of even length.
    void pbkdf2RefusesMalformedChallenges_data()
    {
        QTest::addColumn<QString>("challenge");
        QTest::newRow("too few parts") << "2$10000$5A1711$2000";
        QTest::newRow("odd salt") << "2$10000$5A171$2000$5A1722";
        QTest::newRow("salt not hex") << "2$10000$5A17zz$2000$5A1722";
        QTest::newRow("empty salt") << "2$10000$$2000$5A1722";
        QTest::newRow("zero rounds") << "2$0$5A1711$2000$5A1722";
        // 10000 rounds are accepted in the reference test and 2000000000 are refused, so the limit
        // lies between them.
        QTest::newRow("rounds beyond reason") << "2$2000000000$5A1711$2000$5A1722";
        QTest::newRow("rounds not a number") << "2$ten$5A1711$2000$5A1722";
        QTest::newRow("other version") << "3$10000$5A1711$2000$5A1722";
    }

    void pbkdf2RefusesMalformedChallenges()
    {
        QFETCH(QString, challenge);
        // A malformed challenge gives nullopt, never a partial response.
        QCOMPARE(pbkdf2ChallengeResponse(challenge, QStringLiteral("1example!")), std::nullopt);
    }

    // A login page is either a password input with id uiPass, or a password-input element with
    // that id. Tag case, attribute order and quote style do not matter.
    void loginPageInBothForms_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("loginPage");
        QTest::newRow("server-rendered page")
            << "<form><input type=\"password\" name=\"password\" id=\"uiPass\"></form>" << true;
        QTest::newRow("script-built page")
            << "<!DOCTYPE html><html><head><script type=\"module\" src=\"/js/login.js\"></script></head><body>"
               "<password-input id=\"uiPass\" autocomplete=\"current-password\"></password-input></body></html>"
            << true;
        QTest::newRow("script-built, attributes before the id")
            << "<PASSWORD-INPUT class=\"x\" id='uiPass'></PASSWORD-INPUT>" << true;
        // Neither half is enough alone: a password-input with another id is not a login page.
        QTest::newRow("another component with a password field") << "<password-input id=\"uiWlanKey\">" << false;
        // Nor is uiPass on an ordinary element.
        QTest::newRow("a page of the router") << "<!-- pagename:/home/home.lua--><div id=\"uiPass\"></div>" << false;
        QTest::newRow("call list") << "sep=;\nTyp;Datum;Name\n" << false;
    }

    void loginPageInBothForms()
    {
        QFETCH(QString, page);
        QTEST(isRouterLoginPage(page), "loginPage");
    }

    // Secret values are replaced with *** wherever they appear: query parameters, JSON members,
    // XML elements, input attributes and script assignments.
    void debugRecordHidesSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");

        QTest::newRow("sid= in an address") << "http://box/query.lua?a=1&sid=0123456789abcdef&x=2"
                                            << "http://box/query.lua?a=1&sid=***&x=2";
        QTest::newRow("sid in JSON") << "{\"data\":{\"sid\":\"0123456789abcdef\",\"lang\":\"de\"}}"
                                     << "{\"data\":{\"sid\":\"***\",\"lang\":\"de\"}}";
        QTest::newRow("sid in JSON with blanks") << "{ \"sid\" : \"0123456789abcdef\" }"
                                                 << "{ \"sid\" : \"***\" }";
        QTest::newRow("sid element") << "<SessionInfo><SID>0123456789abcdef</SID></SessionInfo>"
                                     << "<SessionInfo><SID>***</SID></SessionInfo>";
        QTest::newRow("hidden sid field") << "<input type=\"hidden\" name=\"sid\" value=\"0123456789abcdef\">"
                                          << "<input type=\"hidden\" name=\"sid\" value=\"***\">";
        // Only the replaced value is rewritten with double quotes; the other attributes keep their
        // single quotes.
        QTest::newRow("hidden sid field, value first") << "<input value='0123456789abcdef' name='sid' type='hidden'>"
                                                       << "<input value=\"***\" name='sid' type='hidden'>";
        QTest::newRow("sid in a script") << "var sid = \"0123456789abcdef\";"
                                         << "var sid = \"***\";";
        QTest::newRow("password field with a value") << "<input type=\"password\" name=\"uiPass\" value=\"s3cret\">"
                                                     << "<input type=\"password\" name=\"uiPass\" value=\"***\">";
        // A parameter value ends at the next "&", so the encoded "%26" is masked with the rest.
        // The response parameter is masked as well.
        QTest::newRow("password parameters") << "&login:command/password=s%26cret&response=abc-123"
                                             << "&login:command/password=***&response=***";
        // An escaped quote inside a JSON string does not end the value early; the whole string is
        // masked.
        QTest::newRow("password in JSON") << "{\"password\":\"s\\\"ecret\",\"name\":\"admin\"}"
                                          << "{\"password\":\"***\",\"name\":\"admin\"}";
        QTest::newRow("WLAN key field")
            << "<input type=\"text\" id=\"uiViewPskvalue\" name=\"pskvalue\" value=\"wlan key 1\">"
            << "<input type=\"text\" id=\"uiViewPskvalue\" name=\"pskvalue\" value=\"***\">";
        QTest::newRow("WLAN key in JSON") << "{\"pskvalue\":\"wlan key 1\",\"ssid\":\"Home\"}"
                                          << "{\"pskvalue\":\"***\",\"ssid\":\"Home\"}";
        QTest::newRow("WLAN key variable") << "&wlan:settings/pskvalue=wlankey1&wlan:settings/ssid=Home"
                                           << "&wlan:settings/pskvalue=***&wlan:settings/ssid=Home";
        // A script variable whose name merely contains Pskvalue is masked too, and its
        // single-quoted value is rewritten in double quotes.
        QTest::newRow("guest WLAN key in a script") << "var g_guestPskvalue = 'gast key';"
                                                    << "var g_guestPskvalue = \"***\";";
        // Text without any of the secret names comes back unchanged.
        QTest::newRow("nothing secret") << "<!-- pagename:/home/home.lua--><input name=\"name\" value=\"Anna\">"
                                        << "<!-- pagename:/home/home.lua--><input name=\"name\" value=\"Anna\">";
    }

    void debugRecordHidesSecrets()
    {
        QFETCH(QString, text);
        QTEST(QVAction::redactedForDebug(text), "kept");
    }
};

QTEST_GUILESS_MAIN(TestLoginAnswer)
#include "tst_loginanswer.moc"
