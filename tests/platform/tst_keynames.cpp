// Key names of stored hot-key codes on a real X display: the function keys by their fixed names,
// other keys by what the current keyboard layout puts on them.
#include "HotKeyCodes.h"
#include "X11Display.h"

#include <QProcess>
#include <QTest>

using namespace quorvel;

namespace {

bool setLayout(const QString &layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"), { layout }) == 0;
}

} // namespace

class KeyNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(X11Display::shared().connection(), "the test needs its X display");
        QVERIFY(setLayout(QStringLiteral("us")));
    }

    void functionKeys_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("name");
        const int codes[] = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113 };
        for (int i = 0; i < 15; ++i) {
            const QString name = QStringLiteral("F%1").arg(i + 1);
            QTest::newRow(qPrintable(name)) << codes[i] << name;
        }
    }

    void functionKeys()
    {
        QFETCH(int, keyCode);
        QFETCH(QString, name);
        QCOMPARE(HotKeyCodes::stringForKeyCode(keyCode), name);
    }

    void keysOfTheLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("name");
        QTest::newRow("A key, us") << "us" << 0 << "A";
        QTest::newRow("N key, us") << "us" << 45 << "N";
        QTest::newRow("digit 1, us") << "us" << 0x12 << "1";
        QTest::newRow("semicolon key, us") << "us" << 0x29 << ";";
        // The same positions in a German layout: a letter outside ASCII, and Y and Z swapped.
        QTest::newRow("semicolon key, de") << "de" << 0x29 << "Ö";
        QTest::newRow("Y position, de") << "de" << 0x10 << "Z";
        QTest::newRow("left bracket key, de") << "de" << 0x21 << "Ü";
        QTest::newRow("Cyrillic layout") << "ru" << 0x00 << "Ф";
        QTest::newRow("keypad 7") << "us" << 0x59 << "7";
        // Keys that give no character.
        QTest::newRow("left arrow") << "us" << 0x7B << "?";
        QTest::newRow("Return") << "us" << 0x24 << "?";
        QTest::newRow("code without a key") << "us" << 0x34 << "?";
    }

    void keysOfTheLayout()
    {
        QFETCH(QString, layout);
        QFETCH(int, keyCode);
        QFETCH(QString, name);
        QVERIFY(setLayout(layout));
        QCOMPARE(HotKeyCodes::stringForKeyCode(keyCode), name);
    }

    void cleanupTestCase() { setLayout(QStringLiteral("us")); }
};

QTEST_GUILESS_MAIN(KeyNamesTest)
#include "tst_keynames.moc"
