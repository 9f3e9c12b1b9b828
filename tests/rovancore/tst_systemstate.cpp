// Router system state against the simulator: WLAN and DECT bits, the switches with their
// expected state, definitions with their fallback, the interface language.
#include "RouterFixture.h"

#include "LateBoundServices.h"
#include "NotificationCenter.h"
#include "RVBoxSystemHelper.h"
#include "RVUserDefaults.h"
#include "methods.h"

#include <QTest>
#include <QThread>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FailureMode;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;

namespace {

// Loopback address every RouterFixture in this file uses for the simulator.
const QString kAddress = QStringLiteral("127.0.7.2");

// A default simulator configuration with only the firmware kind chosen.
FakeBoxConfig configFor(FirmwareKind kind)
{
    FakeBoxConfig config;
    config.firmware = kind;
    return config;
}

// Notifications of a name with the thread each came on.
class NotificationRecorder
{
public:
    explicit NotificationRecorder(const QString &name)
    {
        // The lambda may run on any thread that posts, so it appends under m_mutex.
        NotificationCenter::defaultCenter().addObserver(name, &m_context, [this](QObject *) {
            QMutexLocker lock(&m_mutex);
            m_threads.append(QThread::currentThread());
        });
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_threads.size());
    }
    // Returns false if any post came on the main thread and also when none came at all, so a pass
    // implies at least one post.
    bool allOffMainThread() const
    {
        QMutexLocker lock(&m_mutex);
        for (QThread *thread : m_threads) {
            if (thread == QCoreApplication::instance()->thread())
                return false;
        }
        return !m_threads.isEmpty();
    }

private:
    // Context object handed to addObserver together with the lambda.
    QObject m_context;
    // Mutable so the const readers can lock it.
    mutable QMutex m_mutex;
    QList<QThread *> m_threads;
};

// A stored location entry in the manager's list, so that single keys can be written into it.
void storeEntry(const std::shared_ptr<QVPreferences> &location, const QString &uid)
{
    // The uid set here is the key under which the Locations map stores the entry.
    location->setUid(uid);
    // Makes this location the manager's only one.
    QVPreferencesManager::sharedManager().setLocations({location});
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    QVariantMap locations;
    // Only Hostname is stored, so a later write can be seen adding single keys next to it.
    locations.insert(uid, QVariantMap{{QStringLiteral("Hostname"), location->hostName()}});
    defaults.setValue(QStringLiteral("Locations"), locations);
    // Flushes the defaults so the entry exists before the helper under test writes into it.
    QVERIFY(defaults.synchronize());
}

QVariant storedValue(const QString &uid, const QString &key)
{
    // Each missing level yields an empty map and finally an invalid QVariant, so a missing entry
    // or key reads as invalid.
    return RVUserDefaults::userDefaults().value(QStringLiteral("Locations")).toMap().value(uid).toMap().value(key);
}

} // namespace

class SystemStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function: clears the stored Locations and the manager's list so
    // entries written by storeEntry do not carry over.
    void init()
    {
        RVUserDefaults::userDefaults().remove(QStringLiteral("Locations"));
        QVPreferencesManager::sharedManager().setLocations({});
    }

    void stateBits_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<quint64>("wlan");
        QTest::addColumn<quint64>("dect");
        // Turns C string literals into a QStringList for the table rows.
        const auto l = [](std::initializer_list<const char *> items) {
            QStringList list;
            for (const char *item : items)
                list << QString::fromLatin1(item);
            return list;
        };
        // Values come as first band switch, second band switch, DECT switch, then the two SSIDs,
        // the same router variables stateReadFromRouter sets; this row is that test's case and
        // expects the same 144 and 8.
        QTest::newRow("both bands on, DECT off") << l({"1", "1", "0", "net", "net5"}) << quint64(144) << quint64(8);
        QTest::newRow("both bands off, DECT on") << l({"0", "0", "1", "net", "net5"}) << quint64(72) << quint64(16);
        QTest::newRow("second band off only") << l({"1", "0", "1", "net", "net5"}) << quint64(80) << quint64(16);
        // An empty second value gives a different WLAN value from "0" (40 here against 72 for
        // "0","0"), and the SSIDs may be absent.
        QTest::newRow("second band empty, first off") << l({"0", "", "1"}) << quint64(40) << quint64(16);
        QTest::newRow("second band empty, first on") << l({"1", "", ""}) << quint64(48) << quint64(2);
        // "er" in every slot gives the same 40 as "0" with an empty second band, and the DECT
        // value 2 that an empty third slot also gives.
        QTest::newRow("router error values") << l({"er", "er", "er"}) << quint64(40) << quint64(2);
        // With fewer than three values both results fall back to 2.
        QTest::newRow("two values") << l({"1", "1"}) << quint64(2) << quint64(2);
        QTest::newRow("no values") << QStringList() << quint64(2) << quint64(2);
    }

    void stateBits()
    {
        QFETCH(QStringList, values);
        QFETCH(quint64, wlan);
        QFETCH(quint64, dect);
        QCOMPARE(RVBoxSystemHelper::getWLANStatus(values), wlan);
        QCOMPARE(RVBoxSystemHelper::getDECTStatus(values), dect);
    }

    void stateReadFromRouter_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::newRow("lua") << int(FirmwareKind::Lua);
        QTest::newRow("webcm") << int(FirmwareKind::Webcm);
    }

    void stateReadFromRouter()
    {
        QFETCH(int, firmware);
        // Runs once per firmware kind, so both request styles must deliver the same state.
        RouterFixture f(kAddress, configFor(FirmwareKind(firmware)));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.box.setVariable(QStringLiteral("wlan:settings/ap_enabled"), QStringLiteral("1"));
        f.box.setVariable(QStringLiteral("wlan:settings/ap_enabled_scnd"), QStringLiteral("1"));
        f.box.setVariable(QStringLiteral("dect:settings/enabled"), QStringLiteral("0"));
        f.box.setVariable(QStringLiteral("wlan:settings/ssid"), QStringLiteral("net"));
        f.box.setVariable(QStringLiteral("wlan:settings/ssid_scnd"), QStringLiteral("net5"));
        // The recorders are created before the check starts so no post is missed.
        NotificationRecorder wlanPosts(QStringLiteral("WLANSTATUS"));
        NotificationRecorder dectPosts(QStringLiteral("DECTSTATUS"));

        // The utility class's background check runs the registered read for the current location.
        RVBoxSystemHelper::registerServices();
        methods::getWLANStatusInBackground();
        // Waits only for the DECT post; the WLAN post is then expected to have arrived already,
        // exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(dectPosts.count(), 1, quorvel::test::hangMs);
        // Clears the registered check so it does not stay registered for later test functions.
        LateBoundServices::setWLANStatusCheck({});

        QCOMPARE(f.location->WLANStatus(), quint64(144));
        QCOMPARE(f.location->DECTStatus(), quint64(8));
        QCOMPARE(f.location->wlanSSID(), QStringLiteral("net"));
        QCOMPARE(f.location->wlanSSID_scnd(), QStringLiteral("net5"));
        QCOMPARE(wlanPosts.count(), 1);
        // Both posts must have come from a background thread, none from the main thread.
        QVERIFY(wlanPosts.allOffMainThread());
        QVERIFY(dectPosts.allOffMainThread());
    }

    void unusableAnswerKeepsSSIDs()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setWlanSSID(QStringLiteral("old"));
        f.location->setWlanSSID_scnd(QStringLiteral("old5"));
        // Every query request has its connection dropped, so the read gets no usable answer.
        f.box.failNext(FailureMode::DropConnection, QStringLiteral("/query.lua"), -1);
        NotificationRecorder wlanPosts(QStringLiteral("WLANSTATUS"));
        // runOnWorker runs the check off the main thread and reports whether it finished.
        QVERIFY(runOnWorker([&] { RVBoxSystemHelper::threadcheckWLANStatus(f.location); }));
        // Both states fall back to 2, the value stateBits expects when no values are given, while
        // the SSIDs from before stay.
        QCOMPARE(f.location->WLANStatus(), quint64(2));
        QCOMPARE(f.location->DECTStatus(), quint64(2));
        QCOMPARE(f.location->wlanSSID(), QStringLiteral("old"));
        QCOMPARE(f.location->wlanSSID_scnd(), QStringLiteral("old5"));
        // Even the failed read posts WLANSTATUS once.
        QCOMPARE(wlanPosts.count(), 1);
    }

    void wlanSwitchSetsExpectedStateFirst_data()
    {
        QTest::addColumn<quint64>("before");
        QTest::addColumn<QString>("command");
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<quint64>("after");
        QTest::newRow("off") << quint64(144) << QStringLiteral("WLANoff") << quint64(72) << QStringList{QStringLiteral("0")}
                             << QStringList{QStringLiteral("0")} << quint64(72);
        // The expected state has no bit 32, so the second band is switched too, whatever the
        // router had before.
        QTest::newRow("on from one band") << quint64(40) << QStringLiteral("WLANon") << quint64(144)
                                          << QStringList{QStringLiteral("1")} << QStringList{QStringLiteral("1")} << quint64(144);
        QTest::newRow("second band off") << quint64(144) << QStringLiteral("WLAN5off") << quint64(16) << QStringList()
                                         << QStringList{QStringLiteral("0")} << quint64(80);
    }

    void wlanSwitchSetsExpectedStateFirst()
    {
        QFETCH(quint64, before);
        QFETCH(QString, command);
        QFETCH(quint64, expected);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(quint64, after);
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        // before is the state the location holds when the switch is requested.
        f.location->setWLANStatus(before);
        f.box.setVariable(QStringLiteral("wlan:settings/ap_enabled"), QStringLiteral("1"));
        f.box.setVariable(QStringLiteral("wlan:settings/ap_enabled_scnd"), QStringLiteral("1"));
        // The state the location holds when the router receives the switch.
        QList<quint64> seen;
        // On each logged request to a wlanconfig path the location's current WLANStatus is
        // recorded, so seen.first() shows what it held when the router first received the switch.
        connect(&f.box, &fakebox::FakeBox::requestLogged, &f.box, [&](int index) {
            if (f.box.requests().at(index).path.contains(QLatin1String("wlanconfig")))
                seen << f.location->WLANStatus();
        });
        NotificationRecorder wlanPosts(QStringLiteral("WLANSTATUS"));

        // The command selects which band is switched and to which setting.
        RVBoxSystemHelper::setWLANStatusInBackground({f.location, command});
        // The WLANSTATUS post marks the end of the background switch.
        QTRY_COMPARE_WITH_TIMEOUT(wlanPosts.count(), 1, quorvel::test::hangMs);

        QVERIFY(!seen.isEmpty());
        // The location already holds the expected state before the first switching request reaches
        // the router.
        QCOMPARE(seen.first(), expected);
        // eventsOf lists the values the router received per band; an empty list means that band
        // was never switched.
        QCOMPARE(eventsOf(f, QStringLiteral("wlan")), first);
        QCOMPARE(eventsOf(f, QStringLiteral("wlan5")), second);
        // after can differ from expected: in the second-band row the state seen at the request is
        // 16 but the final one is 80, which is what stateBits gives for first band on and second
        // off.
        QCOMPARE(f.location->WLANStatus(), after);
        QVERIFY(wlanPosts.allOffMainThread());
    }

    void dectSwitch()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // 16 and 8 are the DECT values stateBits gives for an enabled and a disabled DECT switch.
        f.location->setDECTStatus(16);
        // Runs the switch on a worker against the Webcm firmware.
        QVERIFY(runOnWorker([&] { RVBoxSystemHelper::threadSetDECTStatus({f.location, QStringLiteral("DECToff")}); }));
        QCOMPARE(f.location->DECTStatus(), quint64(8));
        QCOMPARE(eventsOf(f, QStringLiteral("dect")), QStringList{QStringLiteral("0")});
        // The switch reaches the router's variable itself, not only the recorded event.
        QCOMPARE(f.box.variable(QStringLiteral("dect:settings/enabled")), QStringLiteral("0"));
    }

    void definitionsFromConfigDef()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        // With useLUA false the config.def page is read first.
        f.location->setUseLUA(false);
        const auto definitions = RVBoxSystemHelper::configDefinitionsForPreferences(f.location);
        QVERIFY(definitions.has_value());
        QCOMPARE(definitions->value(QStringLiteral("ProduktName")), f.box.config().productName);
        QCOMPARE(definitions->value(QStringLiteral("FirmwareVersion")), f.box.config().firmwareVersion);
        // An answer from config.def leaves useLUA false, and the boxinfo page is never requested.
        QVERIFY(!f.location->useLUA());
        QCOMPARE(f.count(QStringLiteral("/jason_boxinfo.xml")), 0);
    }

    void laterDefinitionWins()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Webcm));
        QVERIFY(f.started);
        // Replaces the page so var:Name is defined twice, with another name between.
        f.box.addPage(QStringLiteral("/html/config.def"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200, "setvariable var:Name 'first'\n"
                                                    "setvariable var:Other 'x'\n"
                                                    "setvariable var:Name 'second'\n");
        });
        const auto definitions = RVBoxSystemHelper::configDefinitionsForPreferences(f.location);
        QVERIFY(definitions.has_value());
        QCOMPARE(definitions->value(QStringLiteral("Name")), QStringLiteral("second"));
        // The duplicate overwrites instead of adding, so two names remain.
        QCOMPARE(definitions->size(), 2);
    }

    // Both pages are read line by line: a definition is found whatever stands around it on its
    // line and whatever came before it, a line end never belongs to a name or value, and a long
    // line without a definition costs no more than reading it (it used to run into the match's
    // time limit, which ended the search there).
    void definitionPages_data()
    {
        QTest::addColumn<bool>("boxInfo");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("expected"); // name=value pairs by name, each after "|"
        // 300000 characters with no line end, put before and after the definition.
        const QByteArray longLine(300'000, 'x');
        QTest::newRow("config.def, CRLF") << false << QByteArray("setvariable var:A '1'\r\nsetvariable var:B 'two words'\r\n")
                                          << QByteArray("|A=1|B=two words");
        // Leading spaces and a trailing remark on the same line do not hide the definition.
        QTest::newRow("config.def, text around") << false << QByteArray("  setvariable var:A '1' # set\n")
                                                 << QByteArray("|A=1");
        QTest::newRow("config.def, after a long line") << false << longLine + "\nsetvariable var:A '1'\n" + longLine
                                                       << QByteArray("|A=1");
        // For boxinfo the tag name without its prefix becomes the name and the element text the
        // value.
        QTest::newRow("boxinfo, CRLF") << true << QByteArray("<j:BoxInfo>\r\n<j:Name>FRITZ!Box</j:Name>\r\n<j:HW>185</j:HW>\r\n")
                                       << QByteArray("|HW=185|Name=FRITZ!Box");
        QTest::newRow("boxinfo, after a long line") << true << longLine + "\n<j:HW>185</j:HW>\n" + longLine
                                                    << QByteArray("|HW=185");
        // A page without definitions gives an empty set, so found stays empty and matches the
        // empty expected text.
        QTest::newRow("nothing") << true << QByteArray("<html>\n</html>\n") << QByteArray();
    }

    void definitionPages()
    {
        QFETCH(bool, boxInfo);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, expected);
        // Both parsers take the page as text, so it is decoded as UTF-8 first.
        const QString answer = QString::fromUtf8(page);
        const ConfigDefinition definitions = boxInfo ? RVBoxSystemHelper::definitionsFromBoxInfo(answer)
                                                     : RVBoxSystemHelper::definitionsFromConfigDef(answer);
        QString found;
        // Iterates the definitions in their stored order, joining each as |name=value.
        for (auto it = definitions.cbegin(); it != definitions.cend(); ++it)
            found += u'|' + it.key() + u'=' + it.value();
        QCOMPARE(found, QString::fromUtf8(expected));
    }

    void definitionsFallBackToBoxInfo()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUseLUA(false);
        const auto definitions = RVBoxSystemHelper::configDefinitionsForPreferences(f.location);
        QVERIFY(definitions.has_value());
        // Name and Version are the boxinfo page's keys, unlike ProduktName and FirmwareVersion
        // from config.def, which shows that the fallback answered.
        QCOMPARE(definitions->value(QStringLiteral("Name")), f.box.config().productName);
        QCOMPARE(definitions->value(QStringLiteral("Version")), f.box.config().firmwareVersion);
        // Falling back to boxinfo switches useLUA on; config.def was asked exactly once.
        QVERIFY(f.location->useLUA());
        QCOMPARE(f.count(QStringLiteral("/html/config.def")), 1);
    }

    void neitherDefinitionPageGivesEmptySet()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUseLUA(false);
        // With boxinfo also answering 404, neither page gives definitions.
        f.box.addPage(QStringLiteral("/jason_boxinfo.xml"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(404, "<html>Not Found</html>");
        });
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(f.location);
        // The empty result still counts as known: a definition is recorded and useLUA is switched
        // on.
        QVERIFY(f.location->hasConfigDefinition());
        QVERIFY(f.location->configDefinition().isEmpty());
        QVERIFY(f.location->useLUA());
        // Known now: not asked again.
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(f.location);
        // The count stays 1, so a known empty set is not requested again.
        QCOMPARE(f.count(QStringLiteral("/html/config.def")), 1);
    }

    void unreachableRouterIsAskedAgain()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUseLUA(false);
        // A dropped connection is handled differently from an unusable answer: nothing is
        // recorded, useLUA stays off and boxinfo is not tried.
        f.box.failNext(FailureMode::DropConnection, QStringLiteral("/html/config.def"), -1);
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(f.location);
        QVERIFY(!f.location->hasConfigDefinition());
        QVERIFY(!f.location->useLUA());
        QCOMPARE(f.count(QStringLiteral("/jason_boxinfo.xml")), 0);

        f.box.clearFailures();
        // Once the failures are cleared the next check asks again and records the definitions,
        // here with the boxinfo key Name.
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(f.location);
        QVERIFY(f.location->hasConfigDefinition());
        QCOMPARE(f.location->configDefinition().value(QStringLiteral("Name")), f.box.config().productName);
    }

    void languageLearnedAndStoredOnce()
    {
        FakeBoxConfig config = configFor(FirmwareKind::Lua);
        // The simulator reports this language, which differs from the "de" the later tests expect.
        config.language = QStringLiteral("en");
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        // The entry must exist in the stored Locations so the learned language can be written into
        // it.
        storeEntry(f.location, QStringLiteral("loc-1"));
        // Clears the language so the helper has to ask the router.
        f.location->setBoxLanguage(QString());

        RVBoxSystemHelper::setboxLanguageUsePreferences(f.location);
        QCOMPARE(f.location->boxLanguage(), QStringLiteral("en"));
        QCOMPARE(storedValue(QStringLiteral("loc-1"), QStringLiteral("BoxLanguage")).toString(), QStringLiteral("en"));
        // The stored Hostname survives: the language is added to the entry, not written over it.
        QCOMPARE(storedValue(QStringLiteral("loc-1"), QStringLiteral("Hostname")).toString(), f.location->hostName());

        const int requests = int(f.box.requests().size());
        RVBoxSystemHelper::setboxLanguageUsePreferences(f.location);
        // A known language means the second call sends no request.
        QCOMPARE(int(f.box.requests().size()), requests);
    }

    void languageNotStoredWhenPageMissing()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        storeEntry(f.location, QStringLiteral("loc-2"));
        f.location->setBoxLanguage(QString());
        // All requests have their connection dropped, whatever their path.
        f.box.failNext(FailureMode::DropConnection, QString(), -1);

        RVBoxSystemHelper::setboxLanguageUsePreferences(f.location);
        QCOMPARE(f.location->boxLanguage(), QString());
        QVERIFY(!storedValue(QStringLiteral("loc-2"), QStringLiteral("BoxLanguage")).isValid());
        // When the router cannot be asked, the request returns "de" without storing it.
        QCOMPARE(RVBoxSystemHelper::requestBoxLanguageUsePreferences(f.location), QStringLiteral("de"));
    }

    void languageDefaultsToGerman()
    {
        RouterFixture f(kAddress, configFor(FirmwareKind::Lua));
        QVERIFY(f.started);
        // A webcm answer with no style sheet in it also ends at the default "de".
        f.box.addPage(QStringLiteral("/cgi-bin/webcm"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200, "<html><body>no style sheet</body></html>");
        });
        f.location->setUserName(QStringLiteral("admin"));
        QCOMPARE(RVBoxSystemHelper::requestBoxLanguageUsePreferences(f.location), QStringLiteral("de"));
    }
};

QTEST_GUILESS_MAIN(SystemStateTest)
#include "tst_systemstate.moc"
