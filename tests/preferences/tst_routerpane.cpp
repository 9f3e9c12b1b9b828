/*
 * Drives the preferences controller's router and remote-access logic against a fake box that is
 * started once for the whole run, and also checks RouterAddress parsing on its own. Each test adds
 * a location to the fixture, opens the window with m_f->open() and works the controller through
 * setFieldText, the country chooser or a check. It then waits with m_f->settle() for asynchronous
 * work before it reads field texts, state images and the stored location. Field texts belong to
 * the window until validateSettings() runs, so several tests compare the location before and after
 * that call. init() and cleanup() wrap every test with a fixture reset and finish, and they
 * restore the default locale, the help base and the URL opener.
 */
#include "FakeNetworkFacts.h"
#include "PreferencesFixture.h"
#include "QVSessionManager.h"
#include "RouterAddress.h"
#include "Workspace.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

using Field = QVPreferencesController::Field;
using StateImage = QVPreferencesController::StateImage;

// The router and remote-access panes' logic: addresses, the country chooser, the connection
// check, the router's model, the storage fields and the home-network detection.
class TestRouterPane : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and destroyed in cleanupTestCase, so every test shares the fake box
    // and its configuration; a test that edits the box configuration must set it back itself.
    std::unique_ptr<PreferencesFixture> m_f;

    // Valid only while m_f exists, that is between initTestCase and cleanupTestCase.
    QVPreferencesController &controller() { return *m_f->controller; }

private slots:
    void initTestCase()
    {
        fakebox::FakeBoxConfig config;
        config.blockTimes = { 0 }; // refused logins never hold the next ones back
        m_f = std::make_unique<PreferencesFixture>(33, config);
        // The fixture is built once; if the box's server did not start, QVERIFY2 stops the run and
        // prints the box's own error text.
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
    }

    void cleanupTestCase() { m_f.reset(); }

    // Runs before every test function and every data row. The locale goes back to C because
    // countryChooser sets a German default, and the help base is removed because helpPages expects
    // to start without one.
    void init()
    {
        m_f->reset();
        QLocale::setDefault(QLocale::c());
        UserDefaults::standard().remove(QStringLiteral("helpBaseURL"));
    }

    // The URL opener is cleared because helpPages installs a lambda that captures a local list by
    // reference; left in place, it would point at a destroyed list once that test returns.
    void cleanup()
    {
        m_f->finish();
        QLocale::setDefault(QLocale::c());
        Workspace::setURLOpener({});
    }

    // Rows for RouterAddress::isValidHost. A name or address with an optional port is accepted,
    // and surrounding blanks are tolerated. An IPv6 address is accepted only in brackets. A
    // scheme, path, user part, query, inner blank or empty port is refused, as are port 0, port
    // 65536 and an empty string.
    void hostForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("name") << QStringLiteral("fritz.box") << true;
        QTest::newRow("address with port") << QStringLiteral("192.168.178.1:8080") << true;
        QTest::newRow("blanks around") << QStringLiteral("  fritz.box ") << true;
        QTest::newRow("bracketed v6 with port") << QStringLiteral("[fd00::1]:80") << true;
        QTest::newRow("scheme") << QStringLiteral("http://fritz.box") << false;
        QTest::newRow("path") << QStringLiteral("fritz.box/login") << false;
        QTest::newRow("user part") << QStringLiteral("admin@fritz.box") << false;
        QTest::newRow("query") << QStringLiteral("fritz.box?x=1") << false;
        QTest::newRow("blank inside") << QStringLiteral("fritz box") << false;
        QTest::newRow("empty port") << QStringLiteral("fritz.box:") << false;
        QTest::newRow("port zero") << QStringLiteral("fritz.box:0") << false;
        QTest::newRow("port too big") << QStringLiteral("fritz.box:65536") << false;
        QTest::newRow("bare v6") << QStringLiteral("fd00::1") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void hostForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(RouterAddress::isValidHost(text), valid);
    }

    // Without a port the web port is 80; an explicit port wins, for a bracketed IPv6 address too,
    // e.g. [::1]:81 gives 81.
    void webPortOfAHost()
    {
        QCOMPARE(RouterAddress::webPort(QStringLiteral("fritz.box")), quint16(80));
        QCOMPARE(RouterAddress::webPort(QStringLiteral("127.0.0.1:8080")), quint16(8080));
        QCOMPARE(RouterAddress::webPort(QStringLiteral("[::1]:81")), quint16(81));
    }

    // An empty stored host shows kDefaultRouterHost in the field, yet the location keeps its empty
    // name, the window reports no change and Save has nothing to ask for.
    void emptyHostShowsTheUsualName()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setHostName(QString());
        QVERIFY(home->save());
        QVERIFY(m_f->open());
        QCOMPARE(controller().fieldText(Field::Host), kDefaultRouterHost);
        QCOMPARE(home->hostName(), QString());
        QVERIFY(!controller().settingsChanged());
        QVERIFY(controller().missingValuesText().isEmpty());
    }

    // prefixis holds the four codes in the order exit, country, trunk, area, matching the fields
    // compared below. A known code selects its country with no change. An unknown code under a
    // German locale selects the locale's country by its German name and swaps in that country's
    // code, which marks the window changed. Code 1 selects the later of the two countries that
    // share it. An unknown code under the C locale selects Albania and keeps 999.
    void countryChooser_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("prefixis");

        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("matching code") << QLocale::c() << QStringLiteral("49") << QStringLiteral("Germany") << false
                                       << QStringList{ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") };
        QTest::newRow("unknown code takes the locale's country")
            << german << QStringLiteral("999") << QStringLiteral("Deutschland") << true
            << QStringList{ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") };
        QTest::newRow("shared code: the later name wins") << QLocale::c() << QStringLiteral("1") << QStringLiteral("United States")
                                                          << false
                                                          << QStringList{ QStringLiteral("00"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("30") };
        QTest::newRow("unknown code, no locale country") << QLocale::c() << QStringLiteral("999") << QStringLiteral("Albania")
                                                         << false
                                                         << QStringList{ QStringLiteral("00"), QStringLiteral("999"), QStringLiteral("0"), QStringLiteral("30") };
    }

    void countryChooser()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, countryCode);
        QFETCH(QString, selected);
        QFETCH(bool, changed);
        QFETCH(QStringList, prefixis);
        QLocale::setDefault(locale);
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setPrefixis({ QStringLiteral("00"), countryCode, QStringLiteral("0"), QStringLiteral("30") });
        QVERIFY(home->save());
        QVERIFY(m_f->open());

        const auto &countries = controller().countries();
        QVERIFY(countries.size() > 40);
        // Only under the C locale are the English names compared: Canada must come before United
        // States, which is what makes the shared-code row pick the later entry.
        if (locale == QLocale::c()) {
            const int canada = CountryList::indexForName(countries, QStringLiteral("Canada"));
            QVERIFY(canada >= 0);
            QVERIFY(canada < CountryList::indexForName(countries, QStringLiteral("United States")));
        }
        QVERIFY(controller().selectedCountry() >= 0);
        QCOMPARE(countries.at(controller().selectedCountry()).name, selected);
        QCOMPARE(controller().settingsChanged(), changed);
        // The codes are the window's until Save; the location keeps its stored ones meanwhile.
        QCOMPARE((QStringList { controller().fieldText(Field::ExitCode), controller().fieldText(Field::CountryCode),
                     controller().fieldText(Field::TrunkCode), controller().fieldText(Field::AreaCode) }),
            prefixis);
        QCOMPARE(home->prefixis().value(1), countryCode);
        // validateSettings is the Save path; once settle has waited for it, the location's codes
        // equal the window's, e.g. 999 becomes 49 in the German row.
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QCOMPARE(home->prefixis(), prefixis);
    }

    void choosingACountryFillsItsCodes()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(m_f->open());
        // Picking Austria replaces the exit and country codes from the list. Trunk 0 and area 30
        // are the location's own codes, the ones addLocation gives as the final comparison shows,
        // and they survive the save.
        const int austria = CountryList::indexForName(controller().countries(), QStringLiteral("Austria"));
        QVERIFY(austria >= 0);
        controller().changeCountryCode(austria);
        QCOMPARE(controller().fieldText(Field::ExitCode), QStringLiteral("00"));
        QCOMPARE(controller().fieldText(Field::CountryCode), QStringLiteral("43"));
        QVERIFY(controller().settingsChanged());
        QCOMPARE(home->prefixis().value(1), QStringLiteral("49"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QCOMPARE(home->prefixis(),
            QStringList({ QStringLiteral("00"), QStringLiteral("43"), QStringLiteral("0"), QStringLiteral("30") }));
    }

    // The rows show the order of precedence. ProduktName and FirmwareVersion win over Name and
    // Version when both are present, and Name and Version are the fallback. A model without a
    // version shows no parentheses, and no definitions give empty text.
    void firmwareText_data()
    {
        QTest::addColumn<ConfigDefinition>("definitions");
        QTest::addColumn<QString>("text");
        // def turns Latin-1 key and value pairs into a ConfigDefinition so each row stays one
        // expression.
        const auto def = [](std::initializer_list<std::pair<const char *, const char *>> pairs) {
            ConfigDefinition d;
            for (const auto &[key, value] : pairs)
                d.insert(QString::fromLatin1(key), QString::fromLatin1(value));
            return d;
        };
        QTest::newRow("product and firmware")
            << def({ { "ProduktName", "FRITZ!Box 7590" }, { "Name", "other" }, { "FirmwareVersion", "154.07.57" }, { "Version", "x" } })
            << QStringLiteral("FRITZ!Box 7590 (154.07.57)");
        QTest::newRow("name and version") << def({ { "Name", "FRITZ!Box 7390" }, { "Version", "84.06.85" } })
                                          << QStringLiteral("FRITZ!Box 7390 (84.06.85)");
        QTest::newRow("model only") << def({ { "ProduktName", "FRITZ!Box 7490" } }) << QStringLiteral("FRITZ!Box 7490");
        QTest::newRow("no definitions") << ConfigDefinition() << QString();
    }

    void firmwareText()
    {
        QFETCH(ConfigDefinition, definitions);
        QFETCH(QString, text);
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setConfigDefinition(definitions);
        QVERIFY(m_f->open());
        QCOMPARE(controller().firmwareText(), text);
        // The text comes from the location's stored definitions, so opening the window starts no
        // firmware load.
        QVERIFY(!controller().isLoadingFirmware());
    }

    // The expected visibility of the storage fields, as named in the rows. With no storage right
    // they show. With the home right they show only once a broadcast address is known. With home
    // and internet they are hidden either way.
    void storageFieldsFollowTheRights_data()
    {
        QTest::addColumn<QString>("nasRights");
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<bool>("hidden");
        const QString home = QStringLiteral("192.168.178.255");
        QTest::newRow("no storage right") << QStringLiteral("0") << QString() << false;
        QTest::newRow("home right, no broadcast") << QStringLiteral("3") << QString() << true;
        QTest::newRow("home right, broadcast known") << QStringLiteral("3") << home << false;
        QTest::newRow("home and internet, broadcast known") << QStringLiteral("5") << home << true;
        QTest::newRow("home and internet, no broadcast") << QStringLiteral("5") << QString() << true;
    }

    void storageFieldsFollowTheRights()
    {
        QFETCH(QString, nasRights);
        QFETCH(QString, broadcast);
        QFETCH(bool, hidden);
        // Changes the shared box's first user for this row only; the value is set back at the end
        // because the box lives across tests.
        m_f->box.config().users.first().nasRights = nasRights;
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setBroadcastaddress(broadcast);
        QVERIFY(home->save());
        QVERIFY(m_f->open());
        // ftpFieldsHidden is compared only after the check has logged in with password state Ok.
        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().passwordState(), StateImage::Ok);
        QCOMPARE(controller().ftpFieldsHidden(), hidden);
        m_f->box.config().users.first().nasRights = QStringLiteral("5");
    }

    void helpPages()
    {
        QList<QUrl> opened;
        // The opener records each URL and reports success instead of starting a browser; cleanup
        // removes it again.
        Workspace::setURLOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // With no helpBaseURL, which init removed, there is no help and a tooltip tag opens
        // nothing.
        QVERIFY(!QVPreferencesController::hasHelp());
        controller().showHelpTooltip(0);
        QVERIFY(opened.isEmpty());

        UserDefaults::standard().setValue(QStringLiteral("helpBaseURL"), QStringLiteral("https://help.quorvel.example/"));
        QVERIFY(QVPreferencesController::hasHelp());
        // Tags 0, 1 and 2 all lead to the same remote-access page under the base, and tag 3 leads
        // to the voicemail page.
        for (const int tag : { 0, 1, 2, 3 })
            controller().showHelpTooltip(tag);
        QCOMPARE(opened,
            QList<QUrl>({ QUrl(QStringLiteral("https://help.quorvel.example/kestova/help/help_remote.php")),
                QUrl(QStringLiteral("https://help.quorvel.example/kestova/help/help_remote.php")),
                QUrl(QStringLiteral("https://help.quorvel.example/kestova/help/help_remote.php")),
                QUrl(QStringLiteral("https://help.quorvel.example/kestova/help/voicemail.php")) }));
    }

    void connectionCheck_data()
    {
        // A closed port leaves the host unreachable (False) and the password unjudged (Spacer). A
        // reachable host with a wrong password gives InvalidData. Only the right password gives Ok
        // for both and stores the router's language.
        QTest::addColumn<bool>("portClosed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<StateImage>("hostState");
        QTest::addColumn<StateImage>("passwordState");
        QTest::addColumn<bool>("languageStored");
        QTest::newRow("port closed") << true << QStringLiteral("secret") << StateImage::False << StateImage::Spacer << false;
        QTest::newRow("wrong password") << false << QStringLiteral("wrong") << StateImage::Ok << StateImage::InvalidData << false;
        QTest::newRow("right password") << false << QStringLiteral("secret") << StateImage::Ok << StateImage::Ok << true;
    }

    void connectionCheck()
    {
        QFETCH(bool, portClosed);
        QFETCH(QString, password);
        QFETCH(StateImage, hostState);
        QFETCH(StateImage, passwordState);
        QFETCH(bool, languageStored);

        quint16 closedPort = 0;
        {
            // Listening without a port lets the system choose a free one; the server closes when
            // the block ends, leaving a port on the box's address with nothing listening.
            QTcpServer probe;
            QVERIFY(probe.listen(m_f->box.address()));
            closedPort = probe.serverPort();
        }
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        // An empty stored language shows whether the check fills in the router's one.
        home->setBoxLanguage(QString());
        QVERIFY(home->save());
        QVERIFY(m_f->open());
        if (portClosed)
            controller().setFieldText(Field::Host, m_f->address() + QLatin1Char(':') + QString::number(closedPort));
        controller().setFieldText(Field::Password, password);
        // Logins are counted from here because earlier tests used the same box and its request
        // log.
        const qsizetype loginsBefore = m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size();

        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().hostState(), hostState);
        QCOMPARE(controller().passwordState(), passwordState);
        QCOMPARE(home->boxLanguage(), languageStored ? m_f->box.config().language : QString());
        const qsizetype logins = m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size() - loginsBefore;
        // A refused connection must not reach the login page at all.
        if (portClosed)
            QCOMPARE(logins, 0);
        else
            QVERIFY(logins > 0);
        // A successful check also loads the router's product and firmware, shown as product
        // followed by the version in parentheses.
        if (languageStored)
            QCOMPARE(controller().firmwareText(), QStringLiteral("%1 (%2)").arg(m_f->box.config().productName, m_f->box.config().firmwareVersion));
    }

    // The check fills what the router tells: a location made by hand takes the router's model
    // and dialling codes (and the country they belong to); a saved one keeps the codes its user
    // gave and gets only those that are empty.
    void checkFillsTheRoutersValues_data()
    {
        QTest::addColumn<bool>("madeByHand");
        QTest::newRow("location made by hand") << true;
        QTest::newRow("saved location with an area code of its own") << false;
    }

    void checkFillsTheRoutersValues()
    {
        QFETCH(bool, madeByHand);
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(m_f->open());
        // addProfile adds a second, unsaved profile and makes it the edited one (index 1); its
        // four codes are cleared so that all of them must come from the router.
        if (madeByHand) {
            controller().addProfile();
            QVERIFY(m_f->settle());
            QCOMPARE(controller().editProfile(), 1);
            for (const Field field : { Field::ExitCode, Field::CountryCode, Field::TrunkCode, Field::AreaCode })
                controller().setFieldText(field, QString());
        } else {
            // The saved location keeps its own area code 89 but has an empty trunk code, which the
            // check fills in with 0.
            controller().setFieldText(Field::AreaCode, QStringLiteral("89"));
            controller().setFieldText(Field::TrunkCode, QString());
        }
        // The fixture's host, user and password let the check log in.
        controller().setFieldText(Field::Host, m_f->host());
        controller().setFieldText(Field::User, m_f->user());
        controller().setFieldText(Field::Password, m_f->password());

        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().passwordState(), StateImage::Ok);
        QCOMPARE(controller().fieldText(Field::CountryCode), QStringLiteral("49"));
        QCOMPARE(controller().fieldText(Field::ExitCode), QStringLiteral("00"));
        QCOMPARE(controller().fieldText(Field::TrunkCode), QStringLiteral("0"));
        // Worked example: for a location made by hand all codes come from the router, giving 00 49
        // 0 30; for the saved one only the empty trunk code gets 0 and the area code stays 89.
        QCOMPARE(controller().fieldText(Field::AreaCode), madeByHand ? QStringLiteral("30") : QStringLiteral("89"));
        QVERIFY(controller().settingsChanged());
        if (madeByHand) {
            QCOMPARE(controller().firmwareText(),
                QStringLiteral("%1 (%2)").arg(m_f->box.config().productName, m_f->box.config().firmwareVersion));
            QVERIFY(controller().selectedCountry() >= 0);
            QCOMPARE(controller().countries().at(controller().selectedCountry()).countryCode, QStringLiteral("49"));
        }
        // Nothing left to ask at Save.
        QVERIFY(controller().missingValuesText().isEmpty());
    }

    // A login answer that is no login document, or a login page that is no HTTP answer at all,
    // says nothing about the password: the check says the answer could not be read, not that
    // the password was refused, and the password is not remembered as refused.
    void unreadableLoginAnswer_data()
    {
        QTest::addColumn<bool>("pageIsNoHttp");
        QTest::newRow("web page for the login") << false;
        QTest::newRow("login page no HTTP answer") << true;
    }

    void unreadableLoginAnswer()
    {
        QFETCH(bool, pageIsNoHttp);
        // A second fake box, separate from the fixture's, serves the broken answers, so the shared
        // box is not touched.
        fakebox::FakeBox garbling;
        QVERIFY(garbling.start(fakebox::FakeBox::processLoopbackAddress(39), fakebox::FakeBoxPorts::any(), true));
        if (pageIsNoHttp) {
            // The login path is set to fail with a malformed answer instead of HTTP.
            garbling.failNext(fakebox::FailureMode::Malformed, QStringLiteral("/login_sid.lua"), -1);
        } else {
            // A request without a response field gets a normal challenge, so the check gets as far
            // as sending its response; the answer to that is an HTML page instead of a session
            // document.
            garbling.addPage(QStringLiteral("/login_sid.lua"), [](const fakebox::HttpRequest &request, fakebox::FakeBox &) {
                if (request.fields().contains(QStringLiteral("response")))
                    return fakebox::HttpResponse::text(200, QByteArray("<!DOCTYPE html><html><body>Fehler</body></html>"));
                return fakebox::HttpResponse::text(200,
                    QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>1234abcd</Challenge>"
                               "<BlockTime>0</BlockTime><Rights></Rights></SessionInfo>"));
            });
        }
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        // Points the location at the second box's HTTP port.
        home->setHostName(garbling.address().toString() + QLatin1Char(':') + QString::number(garbling.ports().http));
        QVERIFY(home->save());
        QVERIFY(m_f->open());
        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        // The host answered, so its state is Ok; the password state is Unreadable, not
        // InvalidData.
        QCOMPARE(controller().hostState(), StateImage::Ok);
        QCOMPARE(controller().passwordState(), StateImage::Unreadable);
        const auto session = controller().editPreferences()->sessionManager();
        QVERIFY(session && !session->isPasswordRefused(*controller().editPreferences()));
        garbling.stop();
    }

    void lateCheckResultForAnotherRowIsDropped()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        home->setBoxLanguage(QString());
        QVERIFY(m_f->open());
        // stateImagesChanged is counted from before the check starts.
        QSignalSpy states(&controller(), &QVPreferencesController::stateImagesChanged);
        // The check starts and the row switches before settle, so the check's result arrives while
        // Office is the edited row.
        controller().checkLocalConnection();
        QVERIFY(controller().selectRow(1));
        QVERIFY(m_f->settle());
        QCOMPARE(controller().editProfile(), 1);
        // Office's states stay blank because the late result is not applied to the row now shown.
        QCOMPARE(controller().hostState(), StateImage::Spacer);
        QCOMPARE(controller().passwordState(), StateImage::Spacer);
        QCOMPARE(states.size(), 2); // the check's start and the new row's load, nothing after
        QCOMPARE(home->boxLanguage(), m_f->box.config().language); // the check still belongs to its location
    }

    void homeNetworkDetection_data()
    {
        // In the found row the fields get the home broadcast address and the router's hardware
        // address; the other two rows expect the stored values unchanged.
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<bool>("routerInArp");
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<QString>("mac");
        QTest::newRow("found") << true << true << QStringLiteral("192.168.178.255") << QStringLiteral("00:1c:4a:0b:01:02");
        // Without the router's hardware address the broadcast address says nothing about home
        // (a router reached through a tunnel or on loopback): nothing is filled, the user is told.
        QTest::newRow("router not in the table") << true << false << QStringLiteral("10.1.1.255") << QStringLiteral("aa:aa:aa:aa:aa:aa");
        QTest::newRow("host does not resolve") << false << true << QStringLiteral("10.1.1.255") << QStringLiteral("aa:aa:aa:aa:aa:aa");
    }

    void homeNetworkDetection()
    {
        QFETCH(bool, resolves);
        QFETCH(bool, routerInArp);
        QFETCH(QString, broadcast);
        QFETCH(QString, mac);
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        // The stored values differ from the detected ones, so a fill shows in the fields and a
        // miss leaves these values.
        home->setBroadcastaddress(QStringLiteral("10.1.1.255"));
        home->setMacaddress(QStringLiteral("aa:aa:aa:aa:aa:aa"));
        QVERIFY(home->save());

        FakeNetworkFacts facts;
        facts.interfaceList = { { QStringLiteral("wlp2s0"), QStringLiteral("192.168.178.20"), QStringLiteral("255.255.255.0"),
            QStringLiteral("192.168.178.255"), true, false } };
        facts.routeInterface = QStringLiteral("wlp2s0");
        if (resolves)
            facts.names.insert(m_f->address(), QStringLiteral("192.168.178.1"));
        const QString header = QStringLiteral("IP address       HW type     Flags       HW address            Mask     Device\n");
        // The header and a row for another host are always present, so detection must pick the
        // router's address rather than the first entry.
        facts.arpText = header + QStringLiteral("192.168.178.7    0x1   0x2   aa:bb:cc:dd:ee:ff   *   wlp2s0\n");
        if (routerInArp)
            facts.arpText += QStringLiteral("192.168.178.1    0x1   0x2   00:1c:4a:0b:01:02   *   wlp2s0\n");
        QVERIFY(m_f->open());

        controller().getCurrentMACAddress();
        // Detection is asynchronous: the controller is busy straight after the call, and settle
        // waits until it is done.
        QVERIFY(controller().isBusy());
        QVERIFY(m_f->settle());
        QCOMPARE(controller().fieldText(Field::RemoteIP), broadcast);
        QCOMPARE(controller().fieldText(Field::RemoteMAC), mac);
        const bool found = resolves && routerInArp;
        QCOMPARE(controller().settingsChanged(), found);
        // A miss shows exactly one alert and marks nothing changed.
        QCOMPARE(m_f->alerts.shown.size(), found ? 0 : 1);
        // What was found reaches the location with the other fields at Save.
        QCOMPARE(home->broadcastaddress(), QStringLiteral("10.1.1.255"));
        // Only a found result is saved; either way the location then holds the expected pair,
        // because a miss expects the stored values.
        if (found) {
            controller().validateSettings();
            QVERIFY(m_f->settle());
        }
        QCOMPARE(home->broadcastaddress(), broadcast);
        QCOMPARE(home->macaddress(), mac);
        QVERIFY(m_f->settle());
    }
};

// Generates main(), which creates the application object and runs the private slots: initTestCase
// first, then each test and each of its data rows between init and cleanup, then cleanupTestCase.
QTEST_MAIN(TestRouterPane)
#include "tst_routerpane.moc"
