/*
 * Tests PropertyList, which reads and writes XML property lists as QVariant trees. dict maps to
 * QVariantMap, array to QVariantList, integer to qlonglong, real to double, and true/false to
 * bool. date maps to a UTC QDateTime, and data to the bytes of its base64 body. parse and readFile
 * return a result with ok(), value() and message(). Damaged input, unknown elements, nesting
 * deeper than 256 levels and missing files all give a failed result.
 */
#include "PropertyList.h"

#include <QTemporaryDir>
#include <QTest>

namespace PropertyList = quorvel::PropertyList;

class TestPropertyList : public QObject
{
    Q_OBJECT

private slots:
    // One document holding every element kind. The base64 body of data spans several lines with
    // surrounding whitespace, which must be ignored, and &amp; in the string must come back as &.
    void parsesEveryKind()
    {
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "    <key>ReverseSearch</key>\n"
            "    <dict>\n"
            "        <key>+49</key>\n"
            "        <dict>\n"
            "            <key>url</key><string>https://example.invalid/?q=##NUMBER##&amp;x=1</string>\n"
            "            <key>count</key><integer>-12</integer>\n"
            "            <key>weight</key><real>2.5</real>\n"
            "            <key>on</key><true/>\n"
            "            <key>off</key><false/>\n"
            "        </dict>\n"
            "    </dict>\n"
            "    <key>list</key>\n"
            "    <array><string>a</string><integer>3</integer></array>\n"
            "    <key>when</key><date>2024-12-30T10:00:00Z</date>\n"
            "    <key>blob</key><data>\n"
            "        AAH/\n"
            "    </data>\n"
            "</dict>\n"
            "</plist>\n";
        const auto parsed = PropertyList::parse(xml);
        QVERIFY2(parsed.ok(), qPrintable(parsed.message()));
        const QVariantMap root = parsed.value().toMap();
        const QVariantMap entry = root.value(QStringLiteral("ReverseSearch")).toMap().value(QStringLiteral("+49")).toMap();
        QCOMPARE(entry.value(QStringLiteral("url")).toString(), QStringLiteral("https://example.invalid/?q=##NUMBER##&x=1"));
        // Integers come back typed as LongLong, not int.
        QCOMPARE(entry.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
        QCOMPARE(entry.value(QStringLiteral("count")).toLongLong(), -12);
        QCOMPARE(entry.value(QStringLiteral("weight")).toDouble(), 2.5);
        QCOMPARE(entry.value(QStringLiteral("on")).typeId(), QMetaType::Bool);
        QCOMPARE(entry.value(QStringLiteral("off")).toBool(), false);
        QCOMPARE(root.value(QStringLiteral("list")).toList(), (QVariantList{QStringLiteral("a"), 3LL}));
        // A date written with a trailing Z parses to a UTC time.
        QCOMPARE(root.value(QStringLiteral("when")).toDateTime(), QDateTime(QDate(2024, 12, 30), QTime(10, 0), Qt::UTC));
        QCOMPARE(root.value(QStringLiteral("blob")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    }

    // writeFile followed by readFile must preserve a string containing XML special characters, an
    // int, and nested arrays and dicts holding a bool, a real and a map.
    void roundTripThroughFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("debug.plist"));
        const QVariantMap root{
            {QStringLiteral("doThis"), QStringLiteral("call <&> \"x\"")},
            {QStringLiteral("luaType"), 3},
            {QStringLiteral("nested"), QVariantList{true, 1.5, QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}}},
        };
        QVERIFY(PropertyList::writeFile(path, root).ok());
        const auto read = PropertyList::readFile(path);
        QVERIFY(read.ok());
        const QVariantMap back = read.value().toMap();
        QCOMPARE(back.value(QStringLiteral("doThis")).toString(), QStringLiteral("call <&> \"x\""));
        // luaType was stored as an int and is read back as an integer through toLongLong.
        QCOMPARE(back.value(QStringLiteral("luaType")).toLongLong(), 3);
        const QVariantList nested = back.value(QStringLiteral("nested")).toList();
        QCOMPARE(nested.at(0).typeId(), QMetaType::Bool);
        QCOMPARE(nested.at(1).toDouble(), 1.5);
        QCOMPARE(nested.at(2).toMap().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    }

    void rejectsDamagedInput_data()
    {
        // Every row must make parse fail: empty input, a root that is not plist, a cut-off
        // document, an integer with trailing characters, a dict value without a key, and an
        // element the format does not know.
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a plist") << QByteArray("<html><body/></html>");
        QTest::newRow("cut off") << QByteArray("<plist><dict><key>a</key><string>b");
        QTest::newRow("bad integer") << QByteArray("<plist><integer>12a</integer></plist>");
        QTest::newRow("value without key") << QByteArray("<plist><dict><string>b</string></dict></plist>");
        QTest::newRow("unknown element") << QByteArray("<plist><object/></plist>");
    }

    void rejectsDamagedInput()
    {
        QFETCH(QByteArray, xml);
        QVERIFY(!PropertyList::parse(xml).ok());
    }

    // Nesting used to recurse until the stack ran out; now it ends at 256 levels with a clear error.
    void nestingDepth_data()
    {
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("close");
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("accepted");
        // Each dict level carries a key, so every level is otherwise valid and only the depth can
        // cause the rejection.
        const QByteArray array = "<array>", arrayEnd = "</array>";
        const QByteArray dict = "<dict><key>k</key>", dictEnd = "</dict>";
        // The limit of 256 levels is inclusive: 256 arrays parse and 257 do not. The 20,000-level
        // rows must also fail with the depth message rather than some other error.
        QTest::newRow("256 arrays") << array << arrayEnd << 256 << true;
        QTest::newRow("257 arrays") << array << arrayEnd << 257 << false;
        QTest::newRow("20,000 arrays") << array << arrayEnd << 20'000 << false;
        QTest::newRow("20,000 dicts") << dict << dictEnd << 20'000 << false;
    }

    void nestingDepth()
    {
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, close);
        QFETCH(int, levels);
        QFETCH(bool, accepted);
        // For example, two levels of array give <plist><array><array></array></array></plist>.
        const QByteArray xml = "<plist>" + open.repeated(levels) + close.repeated(levels) + "</plist>";
        const auto result = PropertyList::parse(xml);
        QCOMPARE(result.ok(), accepted);
        if (!accepted)
            QVERIFY2(result.message().contains(QStringLiteral("nested deeper than 256 levels")),
                qPrintable(result.message()));
    }

    // A path that cannot be read gives a failed result.
    void missingFileIsAnError()
    {
        QVERIFY(!PropertyList::readFile(QStringLiteral("/nonexistent/none.plist")).ok());
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
