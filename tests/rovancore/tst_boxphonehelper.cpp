/*
 * Checks the static helpers that map extension table positions to internal numbers, convert older
 * stored port and call-monitor lists into ExtensionEntry and LineEntry lists, name an internal
 * number and compare two extension lists. The shared keyring is pointed at an in-memory one and
 * the language is set to English once for the whole case, so every title the helper generates
 * comes out in English. Data-driven slots pair each `_data` table with a slot that fetches its
 * columns. extensionNames also installs a dummy location as the current preferences, and the name
 * lookup reads it. The last slot pins the key texts that entries use when they are stored as
 * variant maps.
 */
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "QVPreferencesManager.h"
#include "RVBoxPhoneHelper.h"

#include <QTest>

using namespace quorvel;

// QTest columns of these list types need the types registered as metatypes, or addColumn and
// QFETCH do not compile.
Q_DECLARE_METATYPE(QList<ExtensionEntry>)
Q_DECLARE_METATYPE(QList<LineEntry>)

class TestBoxPhoneHelper : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the shared pointer set in initTestCase stays valid
    // until cleanupTestCase clears it.
    MemoryKeyring m_keyring;

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        // The generated ISDN title and the fallback "unknown" compared below are therefore the
        // English texts.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
    }
    void cleanupTestCase() { Keyring::setShared(nullptr); }

    void extensionNumbers_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("number");
        // Positions map in three runs: 0 to 2 give "1" to "3", 3 to 11 give "50" to "58", and 12
        // to 17 give "610" to "615". Any index outside 0..17, negative ones included, gives "0".
        QTest::newRow("first") << 0 << "1";
        QTest::newRow("all ISDN") << 3 << "50";
        QTest::newRow("last ISDN") << 11 << "58";
        QTest::newRow("first DECT") << 12 << "610";
        QTest::newRow("last") << 17 << "615";
        QTest::newRow("past the table") << 18 << "0";
        QTest::newRow("negative") << -1 << "0";
    }
    void extensionNumbers()
    {
        QFETCH(int, index);
        QFETCH(QString, number);
        QCOMPARE(RVBoxPhoneHelper::extensionNumberForIndex(index), number);
        // The reverse lookup is checked only for real numbers, because "0" is the out-of-range
        // answer and has no single index to come back to.
        if (number != QLatin1String("0"))
            QCOMPARE(RVBoxPhoneHelper::indexForExtensionNumber(number.toInt()), index);
    }

    // A number that is not in the table comes back unchanged as its own index, so 620 yields 620
    // rather than a marker value.
    void indexOfNumberOutsideTheTable() { QCOMPARE(RVBoxPhoneHelper::indexForExtensionNumber(620), 620); }

    void olderPortsConvert_data()
    {
        QTest::addColumn<QVariantList>("ports");
        QTest::addColumn<QList<ExtensionEntry>>("expected");
        // Builds one older port element, a two-item list of title and visibility flag.
        auto pair = [](const QString &title, const QVariant &shown) { return QVariant(QVariantList{title, shown}); };
        QTest::newRow("nothing") << QVariantList() << QList<ExtensionEntry>();
        // The internal number comes from the element's position, with 0 giving "1". The type field
        // stays empty in every converted entry.
        QTest::newRow("positions give the numbers")
            << QVariantList{pair(QStringLiteral("Fax"), true), pair(QStringLiteral("Hall"), false)}
            << QList<ExtensionEntry>{{QStringLiteral("1"), QStringLiteral("Fax"), QString(), true},
                                     {QStringLiteral("2"), QStringLiteral("Hall"), QString(), false}};
        // A visibility given as 1 or 0 reads as true or false. An element that is not a list still
        // takes up a position and becomes entry "2" with no title and hidden, so the numbers after
        // it do not shift.
        QTest::newRow("number flag, not a pair")
            << QVariantList{pair(QStringLiteral("A"), 1), QVariant(QStringLiteral("junk")), pair(QStringLiteral("C"), 0)}
            << QList<ExtensionEntry>{{QStringLiteral("1"), QStringLiteral("A"), QString(), true},
                                     {QStringLiteral("2"), QString(), QString(), false},
                                     {QStringLiteral("3"), QStringLiteral("C"), QString(), false}};
    }
    void olderPortsConvert()
    {
        QFETCH(QVariantList, ports);
        QFETCH(QList<ExtensionEntry>, expected);
        QCOMPARE(RVBoxPhoneHelper::convertIntoNewExtensions(ports), expected);
    }

    void olderPortsFollowTheExtensionTable()
    {
        // Eighteen elements cover the whole table, so the thirteenth and the last converted
        // entries must get the DECT numbers rather than counting on from 58.
        QVariantList ports(18, QVariant(QVariantList{QStringLiteral("x"), true}));
        const auto converted = RVBoxPhoneHelper::convertIntoNewExtensions(ports);
        QCOMPARE(converted.at(12).intern, QStringLiteral("610"));
        QCOMPARE(converted.at(17).intern, QStringLiteral("615"));
    }

    void olderCallMonitorFilterConverts_data()
    {
        QTest::addColumn<QVariantList>("filter");
        QTest::addColumn<QList<LineEntry>>("expected");
        const QString number = QStringLiteral("030123");
        QTest::newRow("nothing") << QVariantList() << QList<LineEntry>();
        // A three-item element of number, flag and title yields an entry whose third field is true
        // and whose fourth field takes the flag. The fifth field defaults to false.
        QTest::newRow("three elements")
            << QVariantList{QVariant(QVariantList{number, true, QStringLiteral("Office")})}
            << QList<LineEntry>{{number, QStringLiteral("Office"), true, true, false}};
        // The optional fourth item becomes the entry's fifth field, and the third field is still
        // true.
        QTest::newRow("four elements")
            << QVariantList{QVariant(QVariantList{number, false, QStringLiteral("Home"), true})}
            << QList<LineEntry>{{number, QStringLiteral("Home"), true, false, true}};
        // Items with fewer than three elements and items that are not lists are dropped. Items
        // past the fourth are ignored, and numeric 0 flags read as false.
        QTest::newRow("short items skipped")
            << QVariantList{QVariant(QVariantList{number, true}), QVariant(QStringLiteral("junk")),
                            QVariant(QVariantList{QStringLiteral("089"), 0, QStringLiteral("B"), 0, QStringLiteral("extra")})}
            << QList<LineEntry>{{QStringLiteral("089"), QStringLiteral("B"), true, false, false}};
    }
    void olderCallMonitorFilterConverts()
    {
        QFETCH(QVariantList, filter);
        QFETCH(QList<LineEntry>, expected);
        QCOMPARE(RVBoxPhoneHelper::convertIntoNewLines(filter), expected);
    }

    void extensionNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Fixed codes are matched first: 4 and 5 are device names, 20 to 29 give internet
        // telephony, and 42 gives an answering machine while 45 falls outside that range. DECT
        // code 12 is looked up as intern 612, so it finds the stored "Kitchen". Code 13 finds no
        // 613 and gives "unknown". Codes 1 and 51 are matched directly against the stored interns.
        QTest::newRow("ISDN device") << "4" << "ISDN device";
        QTest::newRow("fax") << "5" << "Fax";
        QTest::newRow("DECT 12 -> 612") << "12" << "Kitchen";
        QTest::newRow("DECT without extension") << "13" << "unknown";
        QTest::newRow("internet telephony") << "20" << "Internet telephony";
        QTest::newRow("internet telephony end") << "29" << "Internet telephony";
        QTest::newRow("answering machine") << "42" << "Answering machine";
        QTest::newRow("answering machine past range") << "45" << "unknown";
        QTest::newRow("analog port by intern") << "1" << "Hall";
        QTest::newRow("ISDN by intern") << "51" << "Desk";
    }
    void extensionNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // Each row installs a fresh dummy location holding three extensions as the current
        // preferences, and the slot leaves it in place afterwards.
        auto location = QVPreferences::initWithDummy();
        location->setExtensions({{QStringLiteral("1"), QStringLiteral("Hall"), QStringLiteral("FON"), true},
                                 {QStringLiteral("51"), QStringLiteral("Desk"), QStringLiteral("S0"), true},
                                 {QStringLiteral("612"), QStringLiteral("Kitchen"), QStringLiteral("DECT"), true}});
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        QCOMPARE(RVBoxPhoneHelper::extensionNameForIntern(code), name);
    }

    // The ISDN devices' entry is named by the program in the user's language: merged in another
    // language than the stored list it is the same entry; any other difference is a change.
    void sameExtensionsAcrossLanguages_data()
    {
        QTest::addColumn<QList<ExtensionEntry>>("stored");
        QTest::addColumn<QList<ExtensionEntry>>("merged");
        QTest::addColumn<bool>("same");
        // Builds the ISDN devices' entry, intern 50, with a given title. The title is decoded as
        // UTF-8 so the German text keeps its umlaut.
        const auto isdn = [](const char *title, bool show = true) {
            return ExtensionEntry{QStringLiteral("50"), QString::fromUtf8(title), QStringLiteral("S0"), show};
        };
        const ExtensionEntry hall{QStringLiteral("1"), QStringLiteral("Hall"), QStringLiteral("FON"), true};
        QTest::newRow("English stored, German merged") << QList{hall, isdn("ISDN devices")} << QList{hall, isdn("ISDN-Geräte")} << true;
        QTest::newRow("German stored, English merged") << QList{isdn("ISDN-Geräte")} << QList{isdn("ISDN devices")} << true;
        QTest::newRow("equal") << QList{hall} << QList{hall} << true;
        // Only the program's own titles in either language count as equal, so a title the user
        // typed makes the lists differ.
        QTest::newRow("a name of the user's own") << QList{isdn("Fax corner")} << QList{isdn("ISDN devices")} << false;
        // The language allowance covers only the title, so a different show flag still makes the
        // lists differ.
        QTest::newRow("shown or not still counts") << QList{isdn("ISDN devices", false)} << QList{isdn("ISDN-Geräte")} << false;
        QTest::newRow("a telephone renamed on the router")
            << QList{hall} << QList{ExtensionEntry{QStringLiteral("1"), QStringLiteral("Hallway"), QStringLiteral("FON"), true}} << false;
        // Lists of different lengths differ even when their shared entries match.
        QTest::newRow("a new telephone") << QList{isdn("ISDN devices")} << QList{isdn("ISDN devices"), hall} << false;
        // The allowance is tied to intern 50, so the same two titles on intern 51 count as a
        // change.
        QTest::newRow("another port with that name")
            << QList{ExtensionEntry{QStringLiteral("51"), QStringLiteral("ISDN devices"), QStringLiteral("S0"), true}}
            << QList{ExtensionEntry{QStringLiteral("51"), QStringLiteral("ISDN-Geräte"), QStringLiteral("S0"), true}} << false;
    }

    void sameExtensionsAcrossLanguages()
    {
        QFETCH(QList<ExtensionEntry>, stored);
        QFETCH(QList<ExtensionEntry>, merged);
        QFETCH(bool, same);
        QCOMPARE(RVBoxPhoneHelper::sameExtensions(stored, merged), same);
        // Both argument orders are checked, so the comparison must give the same answer either way
        // round.
        QCOMPARE(RVBoxPhoneHelper::sameExtensions(merged, stored), same);
    }

    void storedEntriesKeepTheirKeyTexts()
    {
        const ExtensionEntry extension{QStringLiteral("610"), QStringLiteral("Handset"), QStringLiteral("DECT"), false};
        const QVariantMap stored = extension.toVariantMap();
        // QVariantMap keeps its keys sorted, so the expected lists are in alphabetical order.
        // These texts are what stored data holds, so changing them breaks reading what is already
        // stored.
        QCOMPARE(stored.keys(), (QStringList{QStringLiteral("Intern"), QStringLiteral("Show"), QStringLiteral("Title"),
                                             QStringLiteral("Typ")}));
        // Each entry type must come back unchanged from its own map.
        QCOMPARE(ExtensionEntry::fromVariantMap(stored), extension);

        const LineEntry line{QStringLiteral("123"), QStringLiteral("SIP0"), false, true, true};
        QCOMPARE(line.toVariantMap().keys(), (QStringList{QStringLiteral("HideList"), QStringLiteral("HideMonitor"),
                                                          QStringLiteral("Line"), QStringLiteral("Online"),
                                                          QStringLiteral("Title")}));
        QCOMPARE(LineEntry::fromVariantMap(line.toVariantMap()), line);

        // Fax lines store only three keys and carry none of the hide flags.
        const FaxLineEntry fax{QStringLiteral("555"), QStringLiteral("555"), false};
        QCOMPARE(fax.toVariantMap().keys(),
                 (QStringList{QStringLiteral("Line"), QStringLiteral("Online"), QStringLiteral("Title")}));
        QCOMPARE(FaxLineEntry::fromVariantMap(fax.toVariantMap()), fax);

        // flags stored as numbers read the same
        QVERIFY(LineEntry::fromVariantMap({{QStringLiteral("HideList"), 1}}).hideList);
    }
};

// Creates a QCoreApplication rather than a GUI application and runs each private slot in turn.
QTEST_GUILESS_MAIN(TestBoxPhoneHelper)
#include "tst_boxphonehelper.moc"
