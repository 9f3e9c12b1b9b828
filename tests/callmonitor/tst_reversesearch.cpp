/*
 * Exercises the reverse search that turns a caller's number into a name. The number is rewritten
 * into the form a per-country definition expects, sent by POST or GET to a search service on
 * loopback, and the name is pulled from the answer and cached in the calling list. Before each
 * test, init installs dummy preferences for a Berlin location, empties the user defaults and
 * writes a fresh definitions file with four country keys. After each test, cleanup releases held
 * answers and waits until no background search is running. Later groups cover the order of the
 * searches (user script, user address, definitions), the timed update of the definitions file and
 * its refusal of unusable downloads, and the call-monitor path, where a router simulator sends
 * ring lines and the notification is updated in place.
 */
#include "CallMonitorFeed.h"
#include "CallMonitorServices.h"
#include "Clock.h"
#include "FakeBox.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "RVReverseSearch.h"
#include "RecordingNotificationServer.h"
#include "ReverseSearchMethods.h"
#include "SearchService.h"
#include "StreamListener.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"
#include "methods.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>

using namespace quorvel;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;
using quorvel::fakebox::HttpReply;
using quorvel::fakebox::HttpRequest;
using quorvel::fakebox::HttpResponse;
using quorvel::test::RecordingNotificationServer;
using quorvel::test::SearchService;

namespace {

// Loopback address shared by the router simulator and the stream listener in
// callMonitorNamesTheCaller.
const QString kAddress = FakeBox::processLoopbackAddress(15).toString();
// Timestamp written into every call-monitor line the simulator sends; no check depends on its
// value.
const QByteArray T = QByteArrayLiteral("10.01.24 12:00:00");

// Builds one definition entry. The optional keys are inserted only when the QVariant is valid, so
// a default argument leaves "prefix" or "method" out entirely. A passed QString() is still a valid
// variant, so the "0043" entry in init carries a present but empty prefix.
QVariantMap source(const QString &url, const QString &data, const QString &match, const QVariant &prefix = {},
    const QVariant &method = {})
{
    QVariantMap entry { { QStringLiteral("url"), url }, { QStringLiteral("data"), data },
        { QStringLiteral("match"), match } };
    if (prefix.isValid())
        entry.insert(QStringLiteral("prefix"), prefix);
    if (method.isValid())
        entry.insert(QStringLiteral("method"), method);
    return entry;
}

// Wraps the country map under the "ReverseSearch" root key; definitions() hands back only the
// inner map, as updateCheck compares.
QVariantMap withRoot(const QVariantMap &sources)
{
    return { { QStringLiteral("ReverseSearch"), sources } };
}

// Serialized lists serve as service answers in updateCheck and as the rejected downloads in
// hostileDefinitions.
QByteArray plist(const QVariant &root)
{
    return PropertyList::serialize(root);
}

QString cachedName(const QString &number)
{
    const auto contact = QVCallinglist::sharedInstance()->searchCallerNameForPhoneNumber(number);
    return contact ? contact->name : QStringLiteral("<none>");
}

// QVERIFY inside this void helper fails the test but returns only from the helper, so the calling
// test carries on with a missing script.
void writeScript(const QString &name, const QString &body)
{
    QDir().mkpath(methods::scriptsFolder());
    QFile file(methods::scriptPathForName(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The shell line comes first so the body runs under /bin/sh when the script is executed.
    file.write("#!/bin/sh\n" + body.toUtf8());
    file.close();
    // Permissions are set after closing; without the owner execute bit the script cannot be run as
    // a program.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Forwards the call monitor's searches as the program's start-up registration does.
struct BackgroundSearch final : ReverseSearchStarter
{
    // Passes straight through to the real background search, so the call monitor's searches in
    // callMonitorNamesTheCaller reach the search service.
    void reverseSearchInBackground(const QString &connID, const QString &number) override
    {
        ReverseSearchMethods::reverseSearchInBackground(connID, number);
    }
};

} // namespace

// The reverse search against a search service on loopback (HTTPS), the store's name cache in
// the test's own data folder, and the call monitor fed by the router simulator.
class TestReverseSearch : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole run. English is needed for the "Unknown caller" text checked later,
    // and version "2.0" is what updateCheck treats as an unchanged version.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
        // The search service lives for every test; a port of 0 means it failed to listen.
        m_service = std::make_unique<SearchService>();
        QVERIFY(m_service->port() != 0);
        QVERIFY(QVCallinglist::sharedInstance());
    }

    void init()
    {
        // Each test gets new dummy preferences. The rewriting rows rely on this order of the
        // prefix list: international prefix, country code, national prefix, area code.
        m_prefs = QVPreferences::initWithDummy();
        m_prefs->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_prefs);
        // Clearing the defaults removes the custom search and the update keys, so
        // hostileDefinitions can assert that no update date is recorded.
        UserDefaults::standard().resetDomain();
        QFile::remove(RVReverseSearch::downloadedDefinitionsPath());
        // Recorded requests are dropped, so each test counts only its own searches.
        m_service->clear();
        m_service->answerWith("<b>Erika Muster</b>");
        const QString base = m_service->base();
        // "004915" overlaps "0049" to test longest-key matching, "0043" has an empty prefix and
        // "0041" alone asks for GET; every other entry gets the default method.
        writeDefinitions(withRoot({
            { QStringLiteral("0049"),
                source(base + QStringLiteral("/de"), QStringLiteral("nr=##NUMBER##"), QStringLiteral("<b>(.*?)</b>"),
                    QStringLiteral("0")) },
            { QStringLiteral("004915"),
                source(base + QStringLiteral("/mobile"), QStringLiteral("nr=##NUMBER##"),
                    QStringLiteral("<b>(.*?)</b>"), QStringLiteral("015")) },
            { QStringLiteral("0043"),
                source(base + QStringLiteral("/at"), QStringLiteral("nr=##NUMBER##"), QStringLiteral("<b>(.*?)</b>"),
                    QString()) },
            { QStringLiteral("0041"),
                source(base + QStringLiteral("/ch"), QStringLiteral("q=##NUMBER##&lang=de"),
                    QStringLiteral("<b>(.*?)</b>"), QStringLiteral("0"), QStringLiteral("GET")) },
        }));
    }

    // Releasing held answers first matters, because a request still held by the service would keep
    // waitForIdle waiting until its timeout.
    void cleanup()
    {
        m_service->release();
        QVERIFY(RVReverseSearch::waitForIdle(30000));
    }

    // --- The definitions ---

    void rewriting_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("prefixis");
        // Each row gives the number as asked, the location's prefixes, the definition path hit and
        // the nr field sent.
        QTest::addColumn<QString>("path"); // "" when no request goes out
        QTest::addColumn<QString>("searched");
        const QStringList berlin { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"),
            QStringLiteral("30") };
        // Trace: "00493012345" matches key "0049", which is stripped to "3012345", and the prefix
        // "0" gives "03012345".
        QTest::newRow("international, prefix 0") << "00493012345" << berlin << "/de"
                                                 << "03012345";
        // Only the leading key is stripped; the "0049" inside the number stays.
        QTest::newRow("inner 0049 left alone") << "004930004912" << berlin << "/de"
                                               << "030004912";
        // "00431234567" minus "0043" is "1234567"; the empty prefix adds nothing.
        QTest::newRow("empty prefix") << "00431234567" << berlin << "/at"
                                      << "1234567";
        // "00491512345" matches "0049" and "004915"; the longer key wins, leaving "12345", and its
        // prefix "015" gives "01512345".
        QTest::newRow("longest key wins") << "00491512345" << berlin << "/mobile"
                                          << "01512345";
        // A national number starting with the national prefix "0" goes to the location's country
        // unchanged.
        QTest::newRow("national stays") << "03012345" << berlin << "/de"
                                        << "03012345";
        // A local number gets the national prefix and the area code: "0" + "30" + "12345".
        QTest::newRow("local gets the area") << "12345" << berlin << "/de"
                                             << "03012345";
        // No definition for "0033", so nothing is sent and the name is empty.
        QTest::newRow("unknown country") << "0033123456" << berlin << ""
                                         << "";
        // With a French location, the national number maps to country "33", which has no
        // definition.
        QTest::newRow("location's country unknown")
            << "0441234"
            << QStringList { QStringLiteral("00"), QStringLiteral("33"), QStringLiteral("0"), QStringLiteral("1") }
            << ""
            << "";
        // Without prefixes a local number cannot be placed in any country, so no search goes out.
        QTest::newRow("location without prefixes") << "12345" << QStringList() << ""
                                                   << "";
    }

    void rewriting()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, prefixis);
        QFETCH(QString, path);
        QFETCH(QString, searched);
        // Overrides init's prefixes for this row before the synchronous search.
        m_prefs->setPrefixis(prefixis);

        const QString name = RVReverseSearch::reverseSearch(number);
        const auto requests = m_service->requests();
        // An empty path means the search must stop before any request and return no name.
        if (path.isEmpty()) {
            QCOMPARE(name, QString());
            QCOMPARE(requests.size(), 0);
            return;
        }
        QCOMPARE(name, QStringLiteral("Erika Muster"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).path, path);
        QCOMPARE(requests.at(0).fields().value(QStringLiteral("nr")), searched);
        // cached under the number as it was asked for
        QCOMPARE(cachedName(number), QStringLiteral("Erika Muster"));
    }

    // Both searches go through the "0049" and "0041" entries from init. "0041791234#" loses "0041"
    // and gains the prefix "0", giving "0791234#", in which '#' is sent as %23.
    void requestForms()
    {
        // no method: POST with the form as body
        QCOMPARE(RVReverseSearch::reverseSearch(QStringLiteral("03012345")), QStringLiteral("Erika Muster"));
        // GET: the form after "?", no body; the number percent-encoded
        QCOMPARE(RVReverseSearch::reverseSearch(QStringLiteral("0041791234#")), QStringLiteral("Erika Muster"));
        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), 2);

        const HttpRequest &post = requests.at(0);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.target, QByteArray("/de"));
        QCOMPARE(post.body, QByteArray("nr=03012345"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(post.header("User-Agent"),
            QByteArray(
                "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10.7; de; rv:1.9.2.23) Gecko/20110920 Firefox/3.6.23"));

        const HttpRequest &get = requests.at(1);
        QCOMPARE(get.method, QByteArray("GET"));
        // The query keeps the definition's field order, first q and then lang.
        QCOMPARE(get.target, QByteArray("/ch?q=0791234%23&lang=de"));
        QCOMPARE(get.body, QByteArray());
        QCOMPARE(get.header("User-Agent"), post.header("User-Agent"));
        // The form content type is sent even on GET, which has no body.
        QCOMPARE(get.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QString>("name");
        // big is exactly the cap in 'x' bytes. Prefixed with the 12 bytes of "<b>Erika</b>" it is
        // 12 bytes over, while the last row drops 20 bytes to end 8 under the cap.
        const QByteArray big(int(RVReverseSearch::maxAnswerBytes), 'x');
        // Entities are decoded, <br/> becomes a space, other tags are removed and &shy; stays as
        // U+00AD.
        QTest::newRow("html decoded") << QByteArray("<b>M&uuml;ller &amp; S&ouml;hne<br/>Bau&shy;<i>GmbH</i></b>")
                                      << 200 << false << QStringLiteral("Müller & Söhne Bau\u00adGmbH");
        // A match that is only a tag and a non-breaking space yields no name.
        QTest::newRow("entities and tags only")
            << QByteArray("<b><span>&nbsp;</span></b>") << 200 << false << QString();
        QTest::newRow("no match") << QByteArray("<p>Kein Eintrag</p>") << 200 << false << QString();
        // A 500 status yields no name even though the body matches.
        QTest::newRow("error status") << QByteArray("<b>Erika</b>") << 500 << false << QString();
        // A lone 0xFC byte is not valid UTF-8, and the whole answer is rejected.
        QTest::newRow("not UTF-8") << QByteArray("<b>M\xfcller</b>") << 200 << false << QString();
        // The announced case sends the body with its size known up front. The streamed case sends
        // chunks, so the cap must be enforced while reading.
        QTest::newRow("over the cap, announced") << QByteArray("<b>Erika</b>") + big << 200 << false << QString();
        QTest::newRow("over the cap, streamed") << QByteArray("<b>Erika</b>") + big << 200 << true << QString();
        QTest::newRow("just under the cap")
            << QByteArray("<b>Erika</b>") + big.left(big.size() - 20) << 200 << true << QStringLiteral("Erika");
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, chunked);
        QFETCH(QString, name);
        // For chunked rows the body is left empty and sent as 256 KiB chunks, which means about
        // five chunks for the oversized rows.
        m_service->setHandler([=](const HttpRequest &) {
            HttpResponse response = HttpResponse::text(status, chunked ? QByteArray() : body);
            if (chunked) {
                for (qsizetype at = 0; at < body.size(); at += 256 * 1024)
                    response.chunks << body.mid(at, 256 * 1024);
            }
            return HttpReply { response };
        });
        QCOMPARE(RVReverseSearch::reverseSearch(QStringLiteral("03055555")), name);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(cachedName(QStringLiteral("03055555")), name.isEmpty() ? QStringLiteral("<none>") : name);
        QVCallinglist::sharedInstance()->resetCallerNamesForNumber(QStringLiteral("03055555"));
    }

    void definitionsFallBackToTheShippedCopy()
    {
        // Without a downloaded copy, definitions() falls back to the shipped copy, which the test
        // expects to be empty.
        QFile::remove(RVReverseSearch::downloadedDefinitionsPath());
        // the shipped definitions name no service yet
        QCOMPARE(RVReverseSearch::definitions(), QVariantMap());
        QCOMPARE(RVReverseSearch::reverseSearch(QStringLiteral("00493012345")), QString());
        QCOMPARE(m_service->requests().size(), 0);
    }

    // --- The order of the searches ---

    void numbersInBrackets_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("searched"); // "" when nothing is searched
        QTest::newRow("whole number in brackets") << "(030 12-345)"
                                                  << "03012345";
        QTest::newRow("remark in brackets") << "03012345 (Büro 2)"
                                            << "03012345";
        QTest::newRow("bracketed text only") << "(unbekannt)"
                                             << "";
        QTest::newRow("remark only") << "(privat) 030"
                                     << "";
    }

    void numbersInBrackets()
    {
        QFETCH(QString, number);
        QFETCH(QString, searched);
        const ReverseSearchResult result = ReverseSearchMethods::reverseSearchMain(number);
        const auto requests = m_service->requests();
        if (searched.isEmpty()) {
            QCOMPARE(result.name, QString());
            QCOMPARE(requests.size(), 0);
            // Nothing may be cached under an empty number either.
            QCOMPARE(cachedName(QString()), QStringLiteral("<none>"));
            return;
        }
        QCOMPARE(result.name, QStringLiteral("Erika Muster"));
        // Names from the definitions carry no label.
        QCOMPARE(result.label, QString());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).fields().value(QStringLiteral("nr")), searched);
        QCOMPARE(cachedName(searched), QStringLiteral("Erika Muster"));
    }

    void userScriptFirst()
    {
        // lookup answers only for the action "do_action" and the number "03011111", printing the
        // name and the label split by "||##||". nameonly prints a name with no separator, and
        // silent prints nothing.
        writeScript(QStringLiteral("lookup"),
            QStringLiteral("[ \"$1\" = do_action ] && [ \"$2\" = 03011111 ] && echo 'Hans Script||##||Arbeit'\n"));
        writeScript(QStringLiteral("nameonly"), QStringLiteral("echo \"Nur $2\"\n"));
        writeScript(QStringLiteral("silent"), QStringLiteral("exit 0\n"));

        setCustom({ { QStringLiteral("useScript"), true }, { QStringLiteral("script"), QStringLiteral("lookup") } });
        // A script that answers makes no HTTP request.
        ReverseSearchResult result = ReverseSearchMethods::reverseSearchMain(QStringLiteral("03011111"));
        QCOMPARE(result.name, QStringLiteral("Hans Script"));
        QCOMPARE(result.label, QStringLiteral("Arbeit"));
        QCOMPARE(m_service->requests().size(), 0);
        QCOMPARE(cachedName(QStringLiteral("03011111")), QStringLiteral("<none>")); // only definitions cache

        setCustom({ { QStringLiteral("useScript"), true }, { QStringLiteral("script"), QStringLiteral("nameonly") } });
        result = ReverseSearchMethods::reverseSearchMain(QStringLiteral("03011111"));
        QCOMPARE(result.name, QStringLiteral("Nur 03011111"));
        // Output without the separator is taken whole as the name, with an empty label.
        QCOMPARE(result.label, QString());

        // a script that answers nothing falls through to the user's HTTP search ...
        m_service->setHandler([](const HttpRequest &r) {
            const QByteArray body
                = r.path == QLatin1String("/own") ? "<n>Eigene Suche</n><l>Privat</l>" : "<b>Definition</b>";
            return HttpReply { HttpResponse::text(200, body) };
        });
        QVariantMap custom { { QStringLiteral("useScript"), QVariant(true) },
            { QStringLiteral("script"), QStringLiteral("silent") }, { QStringLiteral("useURL"), QVariant(true) },
            { QStringLiteral("url"), QString(m_service->base() + QStringLiteral("/own")) },
            { QStringLiteral("data"), QStringLiteral("tel=##NUMBER##") },
            { QStringLiteral("matchName"), QStringLiteral("<n>(.*?)</n>") },
            { QStringLiteral("matchLabel"), QStringLiteral("<l>(.*?)</l>") } };
        // The user's address has no method here, and the checks show it is sent as a POST form
        // body.
        setCustom(custom);
        result = ReverseSearchMethods::reverseSearchMain(QStringLiteral("03011111"));
        QCOMPARE(result.name, QStringLiteral("Eigene Suche"));
        QCOMPARE(result.label, QStringLiteral("Privat"));
        QCOMPARE(m_service->requests().size(), 1);
        const HttpRequest own = m_service->requests().at(0);
        QCOMPARE(own.method, QByteArray("POST"));
        QCOMPARE(own.body, QByteArray("tel=03011111"));
        QCOMPARE(own.header("Content-type"), QByteArray("application/x-www-form-urlencoded"));

        // ... and one that finds nothing to the definitions
        custom.insert(QStringLiteral("matchName"), QStringLiteral("<none>(.*)</none>"));
        setCustom(custom);
        result = ReverseSearchMethods::reverseSearchMain(QStringLiteral("03011111"));
        QCOMPARE(result.name, QStringLiteral("Definition"));
        QCOMPARE(result.label, QString());
        // Three requests in total: the earlier /own, this /own and then /de.
        QCOMPARE(m_service->requests().size(), 3);
        QCOMPARE(m_service->requests().at(2).path, QStringLiteral("/de"));

        // switched off, neither the script nor the address is used
        custom.insert(QStringLiteral("useScript"), false);
        custom.insert(QStringLiteral("useURL"), false);
        setCustom(custom);
        // Clearing first makes the count below include only this search.
        m_service->clear();
        QCOMPARE(
            ReverseSearchMethods::reverseSearchMain(QStringLiteral("03011111")).name, QStringLiteral("Definition"));
        QCOMPARE(m_service->requests().size(), 1);
    }

    void userAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("method");
        // An empty target means the address must be refused before any request.
        QTest::addColumn<QByteArray>("target"); // empty when the address makes no request
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET puts the data into the address")
            << "/own"
            << "GET" << QByteArray("/own?tel=%2B4930123") << QByteArray();
        QTest::newRow("POST sends a body") << "/own"
                                           << "POST" << QByteArray("/own") << QByteArray("tel=%2B4930123");
        // Addresses that are not HTTP(S) are refused with no request and no name.
        QTest::newRow("file address") << "file:///etc/passwd"
                                      << "GET" << QByteArray() << QByteArray();
        QTest::newRow("ftp address") << "ftp://127.0.0.1/x"
                                     << "POST" << QByteArray() << QByteArray();
    }

    void userAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        m_service->answerWith("<n>Eigene</n>");
        // Rows that start with "/" are made absolute against the service's base address; the
        // others are used as given.
        setCustom({ { QStringLiteral("useURL"), true },
            { QStringLiteral("url"), url.startsWith(QLatin1Char('/')) ? QString(m_service->base() + url) : url },
            { QStringLiteral("method"), method }, { QStringLiteral("data"), QStringLiteral("tel=##NUMBER##") },
            { QStringLiteral("matchName"), QStringLiteral("<n>(.*?)</n>") } });
        // Calls the user-address search directly, without the script or the definitions.
        const ReverseSearchResult result = ReverseSearchMethods::reverseSearchCustomURL(QStringLiteral("+4930123"));
        const auto requests = m_service->requests();
        if (target.isEmpty()) {
            QCOMPARE(result.name, QString());
            QCOMPARE(requests.size(), 0);
            return;
        }
        QCOMPARE(result.name, QStringLiteral("Eigene"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, method.toLatin1());
        QCOMPARE(requests.at(0).target, target);
        QCOMPARE(requests.at(0).body, body);
    }

    // --- The update of the definitions ---

    void updateCheck_data()
    {
        QTest::addColumn<QVariant>("autoUpdate");
        QTest::addColumn<QVariant>("interval");
        // hoursAgo sets the last download time relative to the manual clock.
        QTest::addColumn<int>("hoursAgo"); // -1: never downloaded
        QTest::addColumn<QVariant>("version");
        // "*" is replaced by the service's loopback host and port in updateCheck.
        QTest::addColumn<QString>("host"); // "*" the test service
        QTest::addColumn<bool>("fetched");
        const QVariant same(QStringLiteral("2.0"));
        // An absent auto-update switch counts as off.
        QTest::newRow("auto update absent") << QVariant() << QVariant(86400) << -1 << same << "*" << false;
        QTest::newRow("auto update off") << QVariant(false) << QVariant(86400) << -1 << same << "*" << false;
        // 23 hours is inside the 86400-second (24-hour) interval, while 25 hours is past it.
        QTest::newRow("23 hours") << QVariant(true) << QVariant(86400) << 23 << same << "*" << false;
        QTest::newRow("25 hours") << QVariant(true) << QVariant(86400) << 25 << same << "*" << true;
        // An absent interval acts as a day, as both of these rows show.
        QTest::newRow("interval absent, 23 hours") << QVariant(true) << QVariant() << 23 << same << "*" << false;
        QTest::newRow("interval absent, 25 hours") << QVariant(true) << QVariant() << 25 << same << "*" << true;
        // 3600 seconds is one hour, so two hours since the last download is enough.
        QTest::newRow("shorter interval") << QVariant(true) << QVariant(3600) << 2 << same << "*" << true;
        // A recorded version different from the app's "2.0" forces a fetch after only an hour, and
        // so does a version never recorded.
        QTest::newRow("version changed") << QVariant(true) << QVariant(86400) << 1 << QVariant(QStringLiteral("1.9"))
                                         << "*" << true;
        QTest::newRow("version never recorded") << QVariant(true) << QVariant(86400) << 1 << QVariant() << "*" << true;
        QTest::newRow("never fetched") << QVariant(true) << QVariant(86400) << -1 << same << "*" << true;
        // An empty host, or a host that carries a path and query, must not be fetched from.
        QTest::newRow("empty host") << QVariant(true) << QVariant(86400) << -1 << same << "" << false;
        QTest::newRow("host with a path") << QVariant(true) << QVariant(86400) << -1 << same << "*/evil?x=" << false;
    }

    void updateCheck()
    {
        QFETCH(QVariant, autoUpdate);
        QFETCH(QVariant, interval);
        QFETCH(int, hoursAgo);
        QFETCH(QVariant, version);
        QFETCH(QString, host);
        QFETCH(bool, fetched);

        // Installing a manual clock fixes now(), so the elapsed hours and the stored update date
        // can be compared exactly.
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        ScopedClock installed(&clock);
        UserDefaults &defaults = UserDefaults::standard();
        const QDateTime last = hoursAgo < 0 ? QDateTime() : clock.now().addSecs(-3600 * hoursAgo);
        defaults.setValue(QStringLiteral("autoUpdateReverseSearch"), autoUpdate);
        defaults.setValue(QStringLiteral("reverseSearchUpdateInterval"), interval);
        defaults.setValue(QStringLiteral("UpdateDateReverseSearch"), last.isValid() ? QVariant(last) : QVariant());
        defaults.setValue(QStringLiteral("Version"), version);
        defaults.setValue(QStringLiteral("reverseSearchUpdateHost"),
            QString(host).replace(QStringLiteral("*"), QStringLiteral("127.0.0.1:%1").arg(m_service->port())));
        const QVariantMap fresh = withRoot({ { QStringLiteral("0049"),
            source(QStringLiteral("https://neu.example/s"), QStringLiteral("n=##NUMBER##"),
                QStringLiteral("<td>(.+?)</td>")) } });
        m_service->answerWith(plist(fresh));
        // Snapshot used to prove an update that should not happen leaves the definitions as they
        // were.
        const QVariantMap before = RVReverseSearch::definitions();

        RVReverseSearch::updateReverseSearchInBackground();
        // The update runs in the background, so the results are checked only once it is idle.
        QVERIFY(RVReverseSearch::waitForIdle(30000));

        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), fetched ? 1 : 0);
        if (fetched) {
            QCOMPARE(requests.at(0).path, QStringLiteral("/_data/reverseSearch.plist"));
            // The definitions are fetched over TLS from the fixed path on the configured host.
            QVERIFY(requests.at(0).secure);
            QCOMPARE(RVReverseSearch::definitions(), fresh.value(QStringLiteral("ReverseSearch")).toMap());
            // A successful fetch records the clock's current time as the update date.
            QCOMPARE(defaults.value(QStringLiteral("UpdateDateReverseSearch")).toDateTime(), clock.now());
        } else {
            QCOMPARE(RVReverseSearch::definitions(), before);
            QCOMPARE(defaults.value(QStringLiteral("UpdateDateReverseSearch")).toDateTime(), last);
        }
        // When auto-update is on, the interval is written back, so an absent one becomes 86400.
        if (autoUpdate.toBool()) {
            // an absent interval is written as a day
            QCOMPARE(defaults.value(QStringLiteral("reverseSearchUpdateInterval")).toInt(),
                interval.isValid() ? interval.toInt() : 86400);
        }
    }

    void hostileDefinitions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // Each row is a download the update must reject: entry builds a single "0049" definition
        // that differs in just one field.
        const auto entry = [](const QString &url, const QString &match, const QVariant &method = {}) {
            return plist(withRoot(
                { { QStringLiteral("0049"), source(url, QStringLiteral("n=##NUMBER##"), match, {}, method) } }));
        };
        const QString https = QStringLiteral("https://neu.example/s");
        const QString match = QStringLiteral("<td>(.+?)</td>");
        QTest::newRow("file address") << 200 << entry(QStringLiteral("file:///etc/passwd"), match);
        QTest::newRow("javascript address") << 200 << entry(QStringLiteral("javascript:alert(1)"), match);
        // The unbalanced bracket makes the pattern invalid.
        QTest::newRow("bad pattern") << 200 << entry(https, QStringLiteral("<td>(.+?</td>"));
        QTest::newRow("no pattern") << 200 << entry(https, QString());
        // DELETE is not accepted as a method.
        QTest::newRow("other method") << 200 << entry(https, match, QStringLiteral("DELETE"));
        QTest::newRow("array at the root") << 200 << plist(QVariantList { withRoot({}) });
        QTest::newRow("wrong root key") << 200 << plist(QVariantMap { { QStringLiteral("Reverse"), QVariantMap() } });
        // A country key must be digits; "de" is not.
        QTest::newRow("country key not digits")
            << 200 << plist(withRoot({ { QStringLiteral("de"), source(https, QString(), match) } }));
        QTest::newRow("not a property list") << 200 << QByteArray("<html>Wartung</html>");
        QTest::newRow("server error") << 503 << plist(withRoot({}));
        // The data field alone is as long as the cap, so the serialized list is larger than the
        // cap.
        QByteArray huge = plist(withRoot({ { QStringLiteral("0049"),
            source(https, QString(RVReverseSearch::maxAnswerBytes, QLatin1Char('x')), match) } }));
        QTest::newRow("over the cap") << 200 << huge;
    }

    void hostileDefinitions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // The copy written by init must exist, so the test can show that a rejected download
        // leaves it byte for byte.
        const QByteArray oldCopy = readDownloaded();
        QVERIFY(!oldCopy.isEmpty());
        UserDefaults::standard().setValue(
            QStringLiteral("reverseSearchUpdateHost"), QStringLiteral("127.0.0.1:%1").arg(m_service->port()));
        m_service->setHandler([=](const HttpRequest &) { return HttpReply { HttpResponse::text(status, answer) }; });

        // The download is made once and then refused, so the call returns false.
        QVERIFY(!RVReverseSearch::updateReverseSearchPlist());
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(readDownloaded(), oldCopy);
        // The absence holds because init cleared the defaults, so a rejected update must not
        // record a date.
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("UpdateDateReverseSearch")));
        // the old copy still serves
        m_service->answerWith("<b>Erika Muster</b>");
        QCOMPARE(RVReverseSearch::reverseSearch(QStringLiteral("03012345")), QStringLiteral("Erika Muster"));
    }

    void unreachableHostLeavesTheCopy()
    {
        const QByteArray oldCopy = readDownloaded();
        // Port 1 on loopback is used as a host where the connection is expected to fail.
        UserDefaults::standard().setValue(QStringLiteral("reverseSearchUpdateHost"), QStringLiteral("127.0.0.1:1"));
        QVERIFY(!RVReverseSearch::updateReverseSearchPlist());
        QCOMPARE(readDownloaded(), oldCopy);
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("UpdateDateReverseSearch")));
    }

    // --- With the call monitor ---

    void callMonitorNamesTheCaller()
    {
        RecordingNotificationServer notifications;
        QVERIFY(notifications.isRegistered());
        // The desktop's notification centre learns of the new service from the bus a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(UserNotificationCenter::defaultCenter().isAvailable(), quorvel::test::hangMs);
        FakeBox box;
        // The box takes ownership of the feed; the raw pointer stays usable while the box lives.
        auto feedOwner = std::make_unique<CallMonitorFeed>();
        CallMonitorFeed *feed = feedOwner.get();
        QVERIFY(box.addService(std::move(feedOwner)));
        fakebox::FakeBoxPorts ports = fakebox::FakeBoxPorts::any();
        // Only the call-monitor port is fixed; the other simulator ports are left to the system.
        ports.callMonitor = StreamListener::routerPort;
        QVERIFY2(box.start(kAddress, ports), qPrintable(box.errorString()));

        m_prefs->setUseCallmonitor(true);
        m_prefs->setUseNotifications(true);
        m_prefs->setUseReverseSearch(true);
        BackgroundSearch starter;
        // The starter lives on the stack, so the guard unregisters it before the test returns and
        // no later search reaches a dead object.
        CallMonitorServices::registerReverseSearch(&starter);
        auto unregister = qScopeGuard([] { CallMonitorServices::registerReverseSearch(nullptr); });
        std::atomic<int> reloads = 0;
        QObject observer;
        // Counts RELOADCALLINGLIST posts; each name found and cached is expected to raise it by
        // one.
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("RELOADCALLINGLIST"), &observer, [&reloads](QObject *) { ++reloads; });

        StreamListener &listener = StreamListener::sharedInstance();
        listener.resetMonitorCalls();
        listener.setPort(feed->port());
        listener.connect(kAddress);
        // Ring lines are sent only once the listener is connected, or the feed would have no
        // client to send them to.
        QTRY_COMPARE_WITH_TIMEOUT(feed->clientCount(), 1, quorvel::test::hangMs);
        auto disconnect = qScopeGuard([&listener] { listener.disconnect(); });

        // an unknown caller is named by the service; the answer waits until the unnamed
        // notification is on screen (one still queued for the server is replaced without ever
        // being sent, which is right but would leave nothing to replace here)
        m_service->hold("03024680");
        // Connection id 0 rings for an unknown number while the service holds the answer.
        feed->sendLine(CallMonitorFeed::ringLine(T, 0, "03024680", "5551", "SIP0"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.monitorCalls().size(), 1, quorvel::test::hangMs);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.notifications().size(), 1, quorvel::test::hangMs);
        QVERIFY(notifications.notifications().at(0).body.startsWith(QStringLiteral("Unknown caller\n03024680")));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), 1, quorvel::test::hangMs);
        m_service->release();
        // After release, the found name is written into the recorded call.
        QTRY_COMPARE_WITH_TIMEOUT(listener.monitorCalls().at(0).contact.name, QStringLiteral("Erika Muster"), quorvel::test::hangMs);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().at(0).fields().value(QStringLiteral("nr")), QStringLiteral("03024680"));
        QTRY_COMPARE_WITH_TIMEOUT(notifications.notifications().size(), 2, quorvel::test::hangMs);
        // the name updates the ringing call's notification in place
        QCOMPARE(notifications.notifications().at(1).replacesId, notifications.notifications().at(0).id);
        // The unnamed notification is replaced, not closed and reopened.
        QVERIFY(notifications.closedIds().isEmpty());
        QVERIFY(notifications.notifications().at(1).body.startsWith(QStringLiteral("Erika Muster\n03024680")));
        QTRY_COMPARE_WITH_TIMEOUT(reloads.load(), 1, quorvel::test::hangMs);
        QCOMPARE(cachedName(QStringLiteral("03024680")), QStringLiteral("Erika Muster"));
        // The disconnect line for connection 0 ends the call, which is then marked with connID
        // "-1".
        feed->sendLine(CallMonitorFeed::disconnectLine(T, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(listener.monitorCalls().at(0).connID, QStringLiteral("-1"), quorvel::test::hangMs);

        // searches switched off for the location: no number leaves the machine
        m_prefs->setUseReverseSearch(false);
        feed->sendLine(CallMonitorFeed::ringLine(T, 0, "03066666", "5551", "SIP0"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.monitorCalls().size(), 2, quorvel::test::hangMs);
        // Waiting for idle proves that no background search is still under way before the count is
        // checked.
        QVERIFY(RVReverseSearch::waitForIdle(30000));
        QCOMPARE(m_service->requests().size(), 1);
        feed->sendLine(CallMonitorFeed::disconnectLine(T, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(listener.monitorCalls().at(1).connID, QStringLiteral("-1"), quorvel::test::hangMs);
        m_prefs->setUseReverseSearch(true);

        // a late answer for an ended call does not name the next call on the same connection id
        QVERIFY(QVCallinglist::sharedInstance()->insertCallerWithName(
            QStringLiteral("Bernd"), QStringLiteral("03077777"), QString(), QString()));
        m_service->hold("03099999");
        m_service->setHandler([](const HttpRequest &) { return HttpReply { HttpResponse::text(200, "<b>Spät</b>") }; });
        // The answer for "03099999" is held until the call has ended and the same connection id
        // has rung again.
        feed->sendLine(CallMonitorFeed::ringLine(T, 1, "03099999", "5551", "SIP0"));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), 2, quorvel::test::hangMs);
        feed->sendLine(CallMonitorFeed::disconnectLine(T, 1, 0));
        feed->sendLine(CallMonitorFeed::ringLine(T, 1, "03077777", "5551", "SIP0"));
        // Four calls so far: the two earlier ones, the ended one and the new one on connection 1.
        QTRY_COMPARE_WITH_TIMEOUT(listener.monitorCalls().size(), 4, quorvel::test::hangMs);
        QCOMPARE(listener.monitorCalls().at(3).connID, QStringLiteral("1"));
        m_service->release();
        QVERIFY(RVReverseSearch::waitForIdle(30000));
        QTRY_COMPARE(reloads.load(), 2); // the late name was found and cached ...
        // The queued hand-over of the late name runs only when events are processed, and must then
        // leave the new call on connection 1 alone.
        QCoreApplication::processEvents(); // ... and its hand-over to the main thread has run
        QCOMPARE(listener.monitorCalls().at(3).contact.name, QStringLiteral("Bernd"));
        // The ended call also stays unnamed, even though its name is cached.
        QCOMPARE(listener.monitorCalls().at(2).contact.name, QString());
        QCOMPARE(cachedName(QStringLiteral("03099999")), QStringLiteral("Spät"));
    }

private:
    // QVERIFY here fails the current test, for example init, when the file cannot be written.
    static void writeDefinitions(const QVariantMap &root)
    {
        QVERIFY(PropertyList::writeFile(RVReverseSearch::downloadedDefinitionsPath(), root).ok());
    }

    // Returns an empty array when the file does not exist, which hostileDefinitions treats as a
    // broken setup.
    static QByteArray readDownloaded()
    {
        QFile file(RVReverseSearch::downloadedDefinitionsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Stores the user's own search settings (script and address) under the key the search reads
    // them from.
    static void setCustom(const QVariantMap &custom)
    {
        UserDefaults::standard().setValue(ReverseSearchMethods::customKey, custom);
    }

    // Created in initTestCase and shared by every test; init and cleanup reset its recorded
    // requests and held answers.
    std::unique_ptr<SearchService> m_service;
    // Replaced in every init and installed as the current preferences, so the tests' setters
    // change what the search reads.
    std::shared_ptr<QVPreferences> m_prefs;
};

// Runs the tests under QCoreApplication, with no GUI event loop.
QTEST_GUILESS_MAIN(TestReverseSearch)
#include "tst_reversesearch.moc"
