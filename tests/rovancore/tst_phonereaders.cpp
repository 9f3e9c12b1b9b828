// Extensions, own numbers and fax numbers read from the simulator for both firmware kinds and
// merged with the lists the user edited.
#include "RouterFixture.h"

#include "LocalizedStrings.h"
#include "RVBoxPhoneHelper.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FailureMode;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;

namespace {

const QString kAddress = QStringLiteral("127.0.7.3");

// FirmwareKind is stored as int in the data columns and converted back here.
FakeBoxConfig configFor(int firmware)
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind(firmware);
    return config;
}

QString queryPath(const RouterFixture &f)
{
    // The query path depends on useLUA, so simulator failures can be aimed at the path the readers
    // use.
    return f.location->useLUA() ? QStringLiteral("/query.lua") : QStringLiteral("/cgi-bin/webcm");
}

// The user name is set and a session id requested, so the readers run in a logged-in session; the
// returned id is not kept.
void loggedIn(RouterFixture &f)
{
    f.location->setUserName(QStringLiteral("admin"));
    f.session().currentSessionIDUsePreferences(f.location);
}

} // namespace

class PhoneReadersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firmware_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::newRow("lua") << int(FirmwareKind::Lua);
        QTest::newRow("webcm") << int(FirmwareKind::Webcm);
    }

    // Reuses firmware_data, so each merge test runs for both firmware kinds.
    void extensionsMergeKeepsShow_data() { firmware_data(); }
    void extensionsMergeKeepsShow()
    {
        QFETCH(int, firmware);
        RouterFixture f(kAddress, configFor(firmware));
        QVERIFY(f.started);
        loggedIn(f);
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/Port0/Name"), QStringLiteral("Kitchen"));
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/Port1/Name"), QStringLiteral("Office"));
        // Port0 and Port1 become internal numbers 1 and 2. Port2 has an empty name, so it is left
        // out.
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/Port2/Name"), QString());
        f.box.setVariable(QStringLiteral("telcfg:settings/NTHotDialList/Name1"), QStringLiteral("ISDN phone"));
        f.box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User1/Name"), QStringLiteral("Handset"));
        f.box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User1/Intern"), QStringLiteral("610"));
        f.box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User2/Name"), QStringLiteral("Mobile"));
        f.box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User2/Intern"), QStringLiteral("611"));
        // A handset without its internal number is left out.
        f.box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User3/Name"), QStringLiteral("Half"));

        // The current list keeps "2" with false in the last field and holds "612", which the
        // router does not have.
        const QList<ExtensionEntry> current = {
            {QStringLiteral("2"), QStringLiteral("Office"), QStringLiteral("FON"), false},
            {QStringLiteral("612"), QStringLiteral("Gone"), QStringLiteral("DECT"), false},
        };
        // In the result the entries are in router order. "2" keeps its false while each new entry
        // gets true, and "612" is dropped. An entry numbered 50 with the localized name is added
        // before the hot-dial entry 51.
        const QList<ExtensionEntry> expected = {
            {QStringLiteral("1"), QStringLiteral("Kitchen"), QStringLiteral("FON"), true},
            {QStringLiteral("2"), QStringLiteral("Office"), QStringLiteral("FON"), false},
            {QStringLiteral("50"), tr_(QStringLiteral("ISDNDevices")), QStringLiteral("S0"), true},
            {QStringLiteral("51"), QStringLiteral("ISDN phone"), QStringLiteral("S0"), true},
            {QStringLiteral("610"), QStringLiteral("Handset"), QStringLiteral("DECT"), true},
            {QStringLiteral("611"), QStringLiteral("Mobile"), QStringLiteral("DECT"), true},
        };
        QCOMPARE(RVBoxPhoneHelper::getExtensionsFromBoxAndMerge(current, f.location), expected);
    }

    void twoAnalogPortsOnly()
    {
        // The demo router has only two analog ports and no hot-dial or handset names, so just 1, 2
        // and 50 come back. Here the user name is set without requesting a session id.
        RouterFixture f(kAddress, FakeBoxConfig::demo());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("quorvel"));
        const QList<ExtensionEntry> extensions = RVBoxPhoneHelper::getExtensionsFromBoxAndMerge({}, f.location);
        QStringList interns;
        for (const auto &extension : extensions)
            interns << extension.intern;
        QCOMPARE(interns, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("50")}));
    }

    void linesMergeKeepsMarks_data() { firmware_data(); }
    void linesMergeKeepsMarks()
    {
        QFETCH(int, firmware);
        RouterFixture f(kAddress, configFor(firmware));
        QVERIFY(f.started);
        loggedIn(f);
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/MSN0"), QStringLiteral("123456"));
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/MSN1"), QStringLiteral("234567"));
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/MSN2"), QString());
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/POTS"), QStringLiteral("030111"));
        f.box.setVariable(QStringLiteral("sip:settings/sip0/displayname"), QStringLiteral("sip-a"));
        f.box.setVariable(QStringLiteral("sip:settings/sip3/displayname"), QStringLiteral("sip-d"));

        // The current list has "234567" titled "Mine" with false in its first flag, and "999",
        // which the router does not have.
        const QList<LineEntry> current = {
            {QStringLiteral("234567"), QStringLiteral("Mine"), false, true, true},
            {QStringLiteral("999"), QStringLiteral("999"), true, false, true},
        };
        // The title of "234567" is reset to its number and its first flag set true, while its
        // other flags stay. "999" is kept. New numbers follow in router order with both later
        // flags false, the fixed-line number titled "POTS" and SIP accounts titled by their index.
        // The empty MSN2 is left out.
        const QList<LineEntry> expected = {
            {QStringLiteral("234567"), QStringLiteral("234567"), true, true, true},
            {QStringLiteral("999"), QStringLiteral("999"), true, false, true},
            {QStringLiteral("123456"), QStringLiteral("123456"), true, false, false},
            {QStringLiteral("030111"), QStringLiteral("POTS"), true, false, false},
            {QStringLiteral("sip-a"), QStringLiteral("SIP0"), true, false, false},
            {QStringLiteral("sip-d"), QStringLiteral("SIP3"), true, false, false},
        };
        QCOMPARE(RVBoxPhoneHelper::getLinesFromBoxAndMerge(current, f.location), expected);
        // A first read takes the router's list as it is.
        QCOMPARE(RVBoxPhoneHelper::getLinesFromBoxAndMerge({}, f.location).size(), 5);
    }

    void faxLinesMerge_data() { firmware_data(); }
    void faxLinesMerge()
    {
        QFETCH(int, firmware);
        RouterFixture f(kAddress, configFor(firmware));
        QVERIFY(f.started);
        loggedIn(f);
        f.box.setVariable(QStringLiteral("telcfg:settings/FaxMSN0"), QStringLiteral("555"));
        f.box.setVariable(QStringLiteral("telcfg:settings/FaxMSN1"), QStringLiteral("556"));
        // "556" is on the router with an old title and a false flag; "777" is not on the router.
        const QList<FaxLineEntry> current = {
            {QStringLiteral("556"), QStringLiteral("Old title"), false},
            {QStringLiteral("777"), QStringLiteral("777"), true},
        };
        // "556" gets its number as title and a true flag, "777" is kept, and the new "555" is
        // appended.
        const QList<FaxLineEntry> expected = {
            {QStringLiteral("556"), QStringLiteral("556"), true},
            {QStringLiteral("777"), QStringLiteral("777"), true},
            {QStringLiteral("555"), QStringLiteral("555"), true},
        };
        QCOMPARE(RVBoxPhoneHelper::getFaxLinesFromBoxAndMerge(current, f.location), expected);
    }

    void unusableAnswerKeepsLists()
    {
        RouterFixture f(kAddress, configFor(int(FirmwareKind::Lua)));
        QVERIFY(f.started);
        loggedIn(f);
        f.box.setVariable(QStringLiteral("telcfg:settings/MSN/MSN0"), QStringLiteral("123456"));
        // The query path is set to drop its connections, so every read below gets no usable
        // answer.
        f.box.failNext(FailureMode::DropConnection, queryPath(f), -1);
        const QList<ExtensionEntry> extensions = {{QStringLiteral("1"), QStringLiteral("Kitchen"), QStringLiteral("FON"), false}};
        const QList<LineEntry> lines = {{QStringLiteral("42"), QStringLiteral("42"), true, true, false}};
        const QList<FaxLineEntry> faxLines = {{QStringLiteral("43"), QStringLiteral("43"), true}};
        // When the read fails, each merge returns its input unchanged, even though the router has
        // MSN0 set.
        QCOMPARE(RVBoxPhoneHelper::getExtensionsFromBoxAndMerge(extensions, f.location), extensions);
        QCOMPARE(RVBoxPhoneHelper::getLinesFromBoxAndMerge(lines, f.location), lines);
        QCOMPARE(RVBoxPhoneHelper::getFaxLinesFromBoxAndMerge(faxLines, f.location), faxLines);
        // With an empty input and a failed read, the result is empty.
        QVERIFY(RVBoxPhoneHelper::getLinesFromBoxAndMerge({}, f.location).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PhoneReadersTest)
#include "tst_phonereaders.moc"
