// Router commands against the simulator: TR-064 dialing, hang-up and WLAN at home and away,
// SOAP faults, certificate pinning, query batches, debug.plist and a command from a worker thread.
#include "PropertyList.h"
#include "QVAction.h"
#include "RVBoxConnectionHelper.h"
#include "RVUserDefaults.h"
#include "RouterFixture.h"
#include "RouterTypes.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FailureMode;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;
using fakebox::Service;

namespace {

// Every test starts its simulator on this loopback address, and the changed-certificate alert is
// expected to name it.
const QString kAddress = QStringLiteral("127.0.0.62");

// Builds a simulator with the given firmware and one account, admin with password secret. Tests
// that need a login then set the user name admin on the location, and some change the password to
// force failures.
FakeBoxConfig configFor(FirmwareKind kind)
{
    FakeBoxConfig config;
    config.firmware = kind;
    config.users = { fakebox::makeUser(QStringLiteral("admin"), QStringLiteral("secret")) };
    return config;
}

// Runs one router command through the production dispatcher with the fixture's location. Empty
// number and port suit commands like passcheck or CALLon that take neither.
QString send(
    RouterFixture &f, const QString &action, const QString &number = QString(), const QString &port = QString())
{
    return RVBoxConnectionHelper::dialWithAction(action, number, port, f.location);
}

// Sends from a thread of its own while this thread keeps the simulator's events flowing. The
// thread has its own connections, so a changed certificate is met at a fresh handshake.
QString sendFromWorker(
    RouterFixture &f, const QString &action, const QString &number = QString(), const QString &port = QString())
{
    QString answer;
    // The lambda captures by reference, which is fine only because runOnWorker is awaited here
    // before answer goes out of scope.
    const bool finished = runOnWorker([&] { answer = send(f, action, number, port); });
    // When runOnWorker reports that the worker did not finish, the "(no answer)" text makes any
    // later comparison fail with a readable value instead of an empty string.
    return finished ? answer : QStringLiteral("(no answer)");
}

QString normalized(QString fingerprint)
{
    // Fingerprints may differ only in colons and letter case, so both sides are reduced to bare
    // upper-case hex before comparing. For example "ab:cd" becomes "ABCD".
    return fingerprint.remove(QLatin1Char(':')).toUpper();
}

} // namespace

// Each slot builds its own RouterFixture, so simulator state, recorded events and alerts never
// carry over from one test to the next.
class TestRouterDispatch : public QObject
{
    Q_OBJECT

private slots:
    void dialAtHomeThroughTR064()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // "611" dials with "61", also after the dial port was set.
        const QString answer = send(f, QStringLiteral("call"), QStringLiteral("030 1234-5"), QStringLiteral("611"));
        QVERIFY2(answer.contains(QStringLiteral("X_AVM-DE_DialNumberResponse")), qPrintable(answer));
        QCOMPARE(eventsOf(f, QStringLiteral("dialport")), QStringList { QStringLiteral("61") });
        QCOMPARE(eventsOf(f, QStringLiteral("dial")), QStringList { QStringLiteral("03012345") });
        // The last simulator event must have come in over TR-064 and carry the normalised port,
        // not only the dial event.
        QCOMPARE(f.box.events().last().via, Service::Tr064);
        QCOMPARE(f.box.events().last().port, QStringLiteral("61"));

        const auto soap = f.requestsFor(QStringLiteral("/upnp/control/x_voip"));
        QVERIFY(!soap.isEmpty());
        // The SOAPAction header joins the X_VoIP service URN and the action name with '#'. The
        // User-Agent and Digest authorisation must be exactly what the router expects.
        QCOMPARE(soap.last().header("SOAPAction"), QByteArray("urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber"));
        QCOMPARE(soap.last().header("User-Agent"), QByteArray("AVM UPnP/1.0 Client 1.0"));
        QVERIFY(soap.last().header("Authorization").startsWith("Digest "));
        // TR-064 authenticates with Digest only, so no web-interface session id may leak into the
        // SOAP body.
        QVERIFY(!soap.last().body.contains("sid"));

        // Hang-up needs no port check.
        f.box.clearRequests();
        QVERIFY(send(f, QStringLiteral("cancelCall"), QString(), QStringLiteral("61"))
                    .contains(QStringLiteral("DialHangupResponse")));
        QCOMPARE(eventsOf(f, QStringLiteral("hangup")).size(), 1);
        // No query.lua request means the hang-up did not read the router's variables to check the
        // port first.
        QCOMPARE(f.count(QStringLiteral("/query.lua")), 0);
        QVERIFY(f.alerts.shown.isEmpty());
    }

    void dialWithTheOlderInterface()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        // Only the digits of the number reach the dial event, "03010". The appended "&wlan:..."
        // assignment must not turn into a separate setting, so the WLAN variable keeps its value
        // "1" and no wlan event appears.
        QVERIFY(!send(f, QStringLiteral("call"), QStringLiteral("0301&wlan:settings/ap_enabled=0"), QStringLiteral("1"))
                     .isEmpty());
        QCOMPARE(eventsOf(f, QStringLiteral("dial")), QStringList { QStringLiteral("03010") });
        QVERIFY(eventsOf(f, QStringLiteral("wlan")).isEmpty());
        QCOMPARE(f.box.variable(QStringLiteral("wlan:settings/ap_enabled")), QStringLiteral("1"));
        // The call-monitor switch is followed by the restore.
        f.box.clearEvents();
        send(f, QStringLiteral("CALLon"));
        QCOMPARE(eventsOf(f, QStringLiteral("callmonitor")), QStringList { QStringLiteral("1") });
        QCOMPARE(eventsOf(f, QStringLiteral("hangup")).size(), 1);
    }

    void definitionsNeedNoLoginAndUnknownNamesRefreshTheSession()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        // A wrong password proves that config.def is fetched without any login. Neither the Lua
        // login page nor webcm may be requested.
        f.location->setPassWord(QStringLiteral("wrong"));
        QVERIFY(send(f, QStringLiteral("config.def")).contains(QStringLiteral("ProduktName")));
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")) + f.count(QStringLiteral("/cgi-bin/webcm")), 0);
        QVERIFY(f.alerts.shown.isEmpty());

        // With the right password restored, getWLANDECT must post exactly one request to "/",
        // whose whole body is "&sid=" plus the current session id.
        f.location->setPassWord(QStringLiteral("secret"));
        QVERIFY(send(f, QStringLiteral("getWLANDECT")).contains(QStringLiteral("menu")));
        const auto posted = f.requestsFor(QStringLiteral("/"));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().method, QByteArray("POST"));
        QCOMPARE(posted.first().body, QByteArray("&sid=") + f.location->sessionID().toUtf8());
    }

    // Each row pairs a stored WLAN status value with a command and the expected "wlan" and "wlan5"
    // switch events. An empty second list means the 5 GHz switch must not be sent at all for that
    // status.
    void wlanSwitching_data()
    {
        QTest::addColumn<quint64>("status");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::newRow("on, two bands") << quint64(4) << QStringLiteral("WLANon") << QStringList { QStringLiteral("1") }
                                       << QStringList { QStringLiteral("1") };
        QTest::newRow("off, two bands") << quint64(144) << QStringLiteral("WLANoff")
                                        << QStringList { QStringLiteral("0") } << QStringList { QStringLiteral("0") };
        QTest::newRow("on, one band (40)")
            << quint64(40) << QStringLiteral("WLANon") << QStringList { QStringLiteral("1") } << QStringList();
    }

    void wlanSwitching()
    {
        QFETCH(quint64, status);
        QFETCH(QString, command);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // The session is created before the status is set, so the command runs on an existing
        // login.
        f.session().currentSessionIDUsePreferences(f.location);
        f.location->setWLANStatus(status);
        // A successful WLAN switch answers with an empty string, not with the SOAP response text.
        QCOMPARE(send(f, command), QString());
        QCOMPARE(eventsOf(f, QStringLiteral("wlan")), first);
        QCOMPARE(eventsOf(f, QStringLiteral("wlan5")), second);
        // The switch must go through the wlanconfig1 TR-064 control URL at least once.
        QVERIFY(f.count(QStringLiteral("/upnp/control/wlanconfig1")) >= 1);
    }

    // Rows map a SOAP fault to the alert text shown. Code 606 has its own message, while 401 with
    // no description falls back to the generic code message, filled with the code and the
    // "unknown" text.
    void soapFaultBecomesAlert_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("alert");
        QTest::newRow("606") << QStringLiteral("606") << QStringLiteral("Action Not Authorized")
                             << tr_(QStringLiteral("errorTR064_606"));
        QTest::newRow("401 without description")
            << QStringLiteral("401") << QString()
            << tr_(QStringLiteral("errorTR064_ErrorCode")).arg(QStringLiteral("401"), tr_(QStringLiteral("unknown")));
    }

    void soapFaultBecomesAlert()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(QString, alert);
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // Only the X_AVM-DE_DialHangup action is made to fault, so the login itself still
        // succeeds.
        f.box.setTr064Fault(QStringLiteral("X_AVM-DE_DialHangup"), code, description);
        f.session().currentSessionIDUsePreferences(f.location);
        const QString answer = send(f, QStringLiteral("cancelCall"), QString(), QStringLiteral("1"));
        // The raw fault still comes back as the answer, containing its errorCode element. It must
        // also raise exactly one alert.
        QVERIFY(answer.contains(QStringLiteral("<errorCode>") + code));
        QCOMPARE(f.alerts.bodies(), QStringList { alert });
    }

    void tr064SwitchedOff()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // With TR-064 switched off in the router's settings, the session must be built without the
        // RightTR064 flag.
        f.box.setVariable(QStringLiteral("tr064:settings/enabled"), QStringLiteral("0"));
        f.session().currentSessionIDUsePreferences(f.location);
        QVERIFY(!(f.session().userRights() & RightTR064));
        // The command is refused before any SOAP request is sent: it returns an empty answer and
        // raises only the errorTR064 alert.
        QCOMPARE(send(f, QStringLiteral("cancelCall"), QString(), QStringLiteral("1")), QString());
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorTR064")) });
        QCOMPARE(f.count(QStringLiteral("/upnp/control/x_voip")), 0);
    }

    void wrongDigestPasswordIsUnauthorized()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // The session is created with the right password, and only afterwards is the password
        // changed. That way only the Digest exchange for the SOAP call fails.
        f.session().currentSessionIDUsePreferences(f.location);
        f.location->setPassWord(QStringLiteral("changed"));
        const QString answer = send(f, QStringLiteral("cancelCall"), QString(), QStringLiteral("1"));
        // The answer must carry the 401, no hang-up may happen, and the user sees the
        // wrong-password alert rather than a TR-064 error.
        QVERIFY2(answer.contains(QStringLiteral("401")), qPrintable(answer));
        QVERIFY(eventsOf(f, QStringLiteral("hangup")).isEmpty());
        QCOMPARE(f.alerts.bodies(), QStringList { tr_(QStringLiteral("errorWrongPass")) });
    }

    void awayFromHomeOverPinnedHttps()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        // Remote access sends every request over HTTPS to the simulator, which is expected to
        // trigger the certificate question on first contact.
        f.location->setRemoteAccess(true);
        const QString answer = send(f, QStringLiteral("call"), QStringLiteral("0301234"), QStringLiteral("1"));
        QVERIFY2(answer.contains(QStringLiteral("X_AVM-DE_DialNumberResponse")), qPrintable(answer));
        // First contact asked once and pinned the router's certificate.
        QCOMPARE(f.confirmer.asked.size(), 1);
        QCOMPARE(normalized(f.location->remoteCertSHA256()), normalized(f.box.certificateFingerprint()));
        QCOMPARE(eventsOf(f, QStringLiteral("dial")), QStringList { QStringLiteral("0301234") });
        QCOMPARE(f.box.events().last().via, Service::Https);

        const auto logins = f.requestsFor(QStringLiteral("/login_sid.lua"));
        QVERIFY(!logins.isEmpty());
        for (const auto &login : logins) {
            QCOMPARE(login.service, Service::Https);
            // Each remote login goes over HTTPS with Basic authorisation. The last one posts the
            // router's remote user name from the simulator config, not the local admin.
            QVERIFY(login.header("Authorization").startsWith("Basic "));
        }
        QCOMPARE(logins.last().fields.value(QStringLiteral("username")), f.box.config().remoteUser);
        // Away from home the TR-064 control path carries the /tr064 prefix and still uses Digest
        // authorisation inside the HTTPS connection.
        const auto soap = f.requestsFor(QStringLiteral("/tr064/upnp/control/x_voip"));
        QVERIFY(!soap.isEmpty());
        QCOMPARE(soap.last().service, Service::Https);
        QVERIFY(soap.last().header("Authorization").startsWith("Digest "));
        QVERIFY(f.alerts.shown.isEmpty());

        // A different certificate later is refused without asking.
        QVERIFY(f.box.renewCertificate());
        // Clearing the remote session id forces a fresh login, so a request has to be made under
        // the renewed certificate.
        f.location->setRemoteSessionID(QString());
        f.box.clearRequests();
        // Refusal answers with a single space. No request may reach the simulator, and the
        // confirmer must not be asked a second time.
        QCOMPARE(sendFromWorker(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.confirmer.asked.size(), 1);
        QVERIFY(f.box.requests().isEmpty());
        // The alert names the router address and the new certificate's fingerprint, and it must
        // include the forget-certificate hint.
        const QString expected = tr_(QStringLiteral("errorCertificateChanged"))
                                     .arg(kAddress, RVCertificatePinning::fingerprint(f.box.certificate()));
        // QTRY_VERIFY polls because the alert may be raised on this thread after the worker's call
        // has already returned.
        QTRY_VERIFY(f.alerts.bodies().contains(expected));
        // Said as a changed certificate, not as a router that does not answer.
        QVERIFY(f.session().certificateChanged());
        // Exactly one alert: the changed certificate must not also be reported as an unreachable
        // router.
        QCOMPARE(f.alerts.bodies(), QStringList { expected });
        QVERIFY(expected.contains(tr_(QStringLiteral("pref_forgetCertificate"))));
    }

    void firstContactFromWorkerAsksWithoutWaiting()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setRemoteAccess(true);
        // The worker's exchange is refused while the question goes to this thread.
        QCOMPARE(sendFromWorker(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        // The question reaches this thread only once its events are processed, so the count is
        // polled. The pin must be stored once it has been answered.
        QTRY_COMPARE(f.confirmer.asked.size(), 1);
        QCOMPARE(normalized(f.location->remoteCertSHA256()), normalized(f.box.certificateFingerprint()));
        // The second worker call finds the pin already stored, gets through to the menu, and asks
        // nothing more.
        QVERIFY(sendFromWorker(f, QStringLiteral("passcheck")).contains(QStringLiteral("menu")));
        QCOMPARE(f.confirmer.asked.size(), 1);
    }

    void declinedCertificateIsNotPinned()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setRemoteAccess(true);
        // Declining the question must leave no pin and send no request. The command answers with
        // the same single space as any other refusal.
        f.confirmer.answer = false;
        QCOMPARE(send(f, QStringLiteral("passcheck")), QStringLiteral(" "));
        QCOMPARE(f.confirmer.asked.size(), 1);
        QVERIFY(f.location->remoteCertSHA256().isEmpty());
        QVERIFY(f.box.requests().isEmpty());
    }

    void pinIsStoredWithTheLocation()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUid(QStringLiteral("pin-test"));
        f.location->setRemoteAccess(true);
        // A stored entry (the passwords are not needed here, so no keyring).
        RVUserDefaults::userDefaults().setValue(QStringLiteral("Locations"),
            QVariantMap { { QStringLiteral("pin-test"), QVariantMap { { QStringLiteral("RemoteAccess"), 1 } } } });
        send(f, QStringLiteral("passcheck"));
        // Reloading a fresh preferences object by uid proves the pin was written to the stored
        // defaults, not only kept in memory.
        const auto reloaded = QVPreferences::initWithLocationUID(QStringLiteral("pin-test"));
        QCOMPARE(normalized(reloaded->remoteCertSHA256()), normalized(f.box.certificateFingerprint()));
    }

    void queryBatches_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("path");
        QTest::newRow("older firmware, query.txt") << int(FirmwareKind::Webcm) << QStringLiteral("/cgi-bin/webcm");
        QTest::newRow("newer firmware, query.lua") << int(FirmwareKind::Lua) << QStringLiteral("/query.lua");
    }

    void queryBatches()
    {
        QFETCH(int, firmware);
        QFETCH(QString, path);
        RouterFixture f(kAddress, configFor(FirmwareKind(firmware)));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        QStringList names;
        // 600 variables are named Var0000 to Var0599, zero-padded to four digits, with values "0"
        // to "599". That is enough that the helper must split them into at least two batches.
        for (int i = 0; i < 600; ++i) {
            const QString name = QStringLiteral("test:settings/Var%1").arg(i, 4, 10, QLatin1Char('0'));
            f.box.setVariable(name, QString::number(i));
            names << name;
        }
        const auto batches = RVBoxConnectionHelper::queryBatchesForVariables(names, f.location->useLUA());
        QVERIFY(batches.size() >= 2);
        f.box.clearRequests();

        // The values must come back in the order of the names, one per name, even though they were
        // fetched over several requests.
        const QStringList values = RVBoxConnectionHelper::componentsArrayForVariables(names, f.location);
        QCOMPARE(values.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(values.at(i), QString::number(i));

        const auto sent = f.requestsFor(path);
        // One request is expected per planned batch. Each request's var:cnt field must equal that
        // batch's variable count.
        QCOMPARE(sent.size(), batches.size());
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(
                sent.at(i).fields.value(QStringLiteral("var:cnt")), QString::number(batches.at(i).variables.size()));
            // Lua firmware sends the batch in the URL query and webcm sends it in the POST body.
            // Either way the text must begin with the planned batch text.
            const QString text = QString::fromUtf8(f.location->useLUA() ? sent.at(i).query : sent.at(i).body);
            QVERIFY(text.startsWith(batches.at(i).text));
        }
    }

    void unexpectedPageGoesToDebugPlist()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        // On webcm firmware rulall returns a page the dispatcher does not recognise. It is
        // expected to write a debug record into debug.plist.
        const QString answer = send(f, QStringLiteral("rulall"));
        QVERIFY(!answer.isEmpty());
        const QString path = RVApplicationHelper::applicationSupportFolder() + QStringLiteral("/debug.plist");
        const auto record = PropertyList::readFile(path);
        QVERIFY(record.ok());
        const QVariantMap map = record.value().toMap();
        QCOMPARE(map.value(QStringLiteral("doThis")).toString(), QStringLiteral("rulall"));
        QCOMPARE(map.value(QStringLiteral("output")).toString(), answer);
        QVERIFY(map.value(QStringLiteral("baseLink")).toString().endsWith(QStringLiteral("/cgi-bin/webcm")));
        // The session id is masked as "***" in the stored parameters. The raw file bytes are also
        // checked so it appears nowhere else in the record.
        QVERIFY(map.value(QStringLiteral("parameterComponent")).toString().endsWith(QStringLiteral("&sid=***")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(f.location->sessionID().toUtf8()));
        QVERIFY(map.contains(QStringLiteral("luaType")));
    }

    void callListDownloadStopsAtTheMarker_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("stops");
        QTest::newRow("newest stored call") << QStringLiteral(";14.12.26 09:12;") << true;
        // An empty marker and ";;" must not count as markers. With the stalled download they end
        // in the "-2" failure answer instead.
        QTest::newRow("empty marker") << QString() << false;
        QTest::newRow(";;") << QStringLiteral(";;") << false;
    }

    void callListDownloadStopsAtTheMarker()
    {
        QFETCH(QString, marker);
        QFETCH(bool, stops);
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        QVAction action;
        // refreshFoncalls runs first so the session learns which form the call list takes. The
        // list-page type is asserted before the download.
        action.dialWithAction(QStringLiteral("refreshFoncalls"), QStringLiteral(""), QStringLiteral(""), f.location);
        QCOMPARE(f.session().csvType(), int(QVCsvTypeListPage));
        // The stall limit is set to 1000 ms so the rows without a marker fail quickly once the
        // body stops arriving.
        Timeouts::routerStallMs = 1000;
        // Half of the list arrives and the rest never does: only the marker ends the download.
        f.box.failNext(FailureMode::StallMidBody, QStringLiteral("/fon_num/foncalls_list.lua"));
        action.setCancelOnString(marker);
        const QString answer
            = action.dialWithAction(QStringLiteral("csv"), QStringLiteral(""), QStringLiteral(""), f.location);
        // finish is called so the action ends its work before the answer is checked.
        action.finish();
        if (stops) {
            QVERIFY2(answer.startsWith(QStringLiteral("sep=;")), qPrintable(answer));
            QVERIFY(answer.contains(marker));
        } else {
            QCOMPARE(answer, QStringLiteral("-2"));
        }
    }

    // A download handed on as bytes is the router's answer as it came: the same text once
    // decoded, in the encoding of the page it came from.
    void callListAsBytes_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("nameBytes");
        // Each row names the firmware, the encoding the download must report, and the bytes the
        // first caller's name must appear as in the raw answer.
        QTest::newRow("list page") << int(FirmwareKind::Lua) << int(RouterExchange::Encoding::Utf8)
                                   << QByteArray("J\xC3\xBCrgen");
        QTest::newRow("named file") << int(FirmwareKind::Webcm) << int(RouterExchange::Encoding::Ascii)
                                    << QByteArray("J\xFCrgen");
    }

    void callListAsBytes()
    {
        QFETCH(int, firmware);
        QFETCH(int, encoding);
        QFETCH(QByteArray, nameBytes);
        FakeBoxConfig config = FakeBoxConfig::demo();
        config.firmware = FirmwareKind(firmware);
        // The first call's name is set to one with a non-ASCII letter, so the two encodings give
        // different bytes.
        config.callList.first().name = QStringLiteral("Jürgen");
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        const QString none = QStringLiteral("");
        QVAction action;
        action.dialWithAction(QStringLiteral("refreshFoncalls"), none, none, f.location);
        const QVAction::Download download = action.downloadWithAction(QStringLiteral("csv"), none, none, f.location);
        const QString text = action.dialWithAction(QStringLiteral("csv"), none, none, f.location);
        action.finish();
        QCOMPARE(int(download.encoding), encoding);
        QVERIFY2(download.bytes.startsWith("sep=;"), download.bytes.constData());
        QVERIFY(download.bytes.contains(nameBytes));
        // Decoding the raw bytes with the reported encoding must give exactly the text that
        // dialWithAction returns for the same command.
        QCOMPARE(RouterExchange::decode(download.bytes, download.encoding), text);
        QVERIFY(text.contains(QStringLiteral("Jürgen")));

        // A failure comes as its marker's bytes.
        f.box.failNext(FailureMode::DropConnection, QString(), -1);
        const QVAction::Download failed = action.downloadWithAction(QStringLiteral("csv"), none, none, f.location);
        QCOMPARE(failed.bytes, QByteArray("-2"));
        f.box.clearFailures();
    }

    void concurrentCommandsLogInOnce()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        std::atomic<int> done { 0 };
        // Each thread writes only its own slot. The main thread reads the slots after joining, so
        // the writes are visible by then.
        QString answers[2];
        std::thread first([&] {
            answers[0] = send(f, QStringLiteral("passcheck"));
            ++done;
        });
        std::thread second([&] {
            answers[1] = send(f, QStringLiteral("passcheck"));
            ++done;
        });
        // This thread waits with qWaitFor, which keeps processing events, so the simulator can
        // answer both threads while they block in send.
        const bool finished = QTest::qWaitFor([&] { return done.load() == 2; }, quorvel::test::hangMs);
        // Both threads are joined before any QVERIFY can return early, because destroying a
        // joinable std::thread calls std::terminate.
        first.join();
        second.join();
        QVERIFY(finished);
        QVERIFY(answers[0].contains(QStringLiteral("menu")));
        QVERIFY(answers[1].contains(QStringLiteral("menu")));
        // One challenge and one response: the second thread waited and reused the session.
        QCOMPARE(f.count(QStringLiteral("/login_sid.lua")), 2);
    }

    void commandFromWorkerThread()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        const QString answer
            = sendFromWorker(f, QStringLiteral("call"), QStringLiteral("0301234"), QStringLiteral("1"));
        QVERIFY2(answer.contains(QStringLiteral("X_AVM-DE_DialNumberResponse")), qPrintable(answer));
        QCOMPARE(eventsOf(f, QStringLiteral("dial")), QStringList { QStringLiteral("0301234") });
    }
};

// The test runs with a core application and no GUI. The moc include below supplies the meta-object
// code for the slots defined in this file.
QTEST_GUILESS_MAIN(TestRouterDispatch)
#include "tst_routerdispatch.moc"
