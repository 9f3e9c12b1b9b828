// Hot keys as the desktop names them, on a real X display with real keyboard layouts: the names
// of keys, the text form read and written, the key that carries a name in the active layout, and
// the older stored key codes read as the layout names their keys.
#include "HotKeyCodes.h"
#include "X11Display.h"

#include <QProcess>
#include <QTest>

using namespace quorvel;
using HotKeyCodes::KeyCombination;

namespace {

bool setLayout(const QString &layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"), { layout }) == 0;
}

constexpr std::uint32_t kCtrl = HotKeyCodes::CmdKey;
constexpr std::uint32_t kAlt = HotKeyCodes::OptionKey;
constexpr std::uint32_t kShift = HotKeyCodes::ShiftKey;
constexpr std::uint32_t kSuper = HotKeyCodes::ControlKey;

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

    void cleanupTestCase() { setLayout(QStringLiteral("us")); }

    // Texts written and read back, and the spellings other programs use that are read too.
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<uint>("modifiers");
        QTest::addColumn<QString>("written");
        QTest::newRow("Ctrl+Alt+N") << "Ctrl+Alt+N" << 0x6eu << (kCtrl | kAlt) << "Ctrl+Alt+N";
        QTest::newRow("modifiers in any order") << "alt+ctrl+n" << 0x6eu << (kCtrl | kAlt) << "Ctrl+Alt+N";
        QTest::newRow("Super") << "Super+Tab" << 0xff09u << kSuper << "Super+Tab";
        QTest::newRow("Meta is Super") << "Meta+Return" << 0xff0du << kSuper << "Super+Return";
        QTest::newRow("Esc") << "Ctrl+Esc" << 0xff1bu << kCtrl << "Ctrl+Esc";
        QTest::newRow("Escape read") << "Ctrl+Escape" << 0xff1bu << kCtrl << "Ctrl+Esc";
        QTest::newRow("Backspace") << "Alt+Backspace" << 0xff08u << kAlt << "Alt+Backspace";
        QTest::newRow("Space") << "Ctrl+Space" << 0x20u << kCtrl << "Ctrl+Space";
        QTest::newRow("shifted digit") << "Ctrl+Shift+1" << 0x31u << (kCtrl | kShift) << "Ctrl+Shift+1";
        QTest::newRow("plus key") << "Ctrl++" << 0x2bu << kCtrl << "Ctrl++";
        QTest::newRow("letter of a German layout") << "Ctrl+Ö" << 0xf6u << kCtrl << "Ctrl+Ö";
        QTest::newRow("sharp s, no capital of its own") << "Super+ß" << 0xdfu << kSuper << "Super+ß";
        QTest::newRow("Cyrillic letter") << "Alt+Ф" << 0x6c6u << kAlt << "Alt+Ф";
        QTest::newRow("function key") << "Shift+F12" << 0xffc9u << kShift << "Shift+F12";
        QTest::newRow("keypad digit") << "Ctrl+KP_7" << 0xffb7u << kCtrl << "Ctrl+KP_7";
        QTest::newRow("arrow") << "Ctrl+Alt+Left" << 0xff51u << (kCtrl | kAlt) << "Ctrl+Alt+Left";
        QTest::newRow("bare key") << "F5" << 0xffc2u << 0u << "F5";
    }

    void texts()
    {
        QFETCH(QString, text);
        QFETCH(uint, keysym);
        QFETCH(uint, modifiers);
        QFETCH(QString, written);
        const auto combination = HotKeyCodes::combinationForText(text);
        QVERIFY(combination);
        QCOMPARE(combination->keysym, keysym);
        QCOMPARE(combination->modifiers, modifiers);
        QCOMPARE(HotKeyCodes::textForCombination(*combination), written);
    }

    void unreadableTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("modifiers only") << "Ctrl+Alt+";
        QTest::newRow("unknown modifier") << "Hyperdrive+N";
        QTest::newRow("unknown key") << "Ctrl+NoSuchKey";
    }

    void unreadableTexts()
    {
        QFETCH(QString, text);
        QVERIFY(!HotKeyCodes::combinationForText(text));
        QVERIFY(!HotKeyCodes::storedCombination(text, QVariant()));
    }

    // The key that carries a name in the active layout is the one grabbed: Z and Y swap places
    // in a German layout, and Ö has a key there only.
    void keysOfTheActiveLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("xKeycode"); // 0: no key carries it
        QTest::newRow("N, us") << "us" << "N" << 57;
        QTest::newRow("Z, us") << "us" << "Z" << 52;
        QTest::newRow("Z, de") << "de" << "Z" << 29;
        QTest::newRow("Ö, de") << "de" << "Ö" << 47;
        QTest::newRow("Ö, us") << "us" << "Ö" << 0;
        QTest::newRow("Tab") << "de" << "Tab" << 23;
        QTest::newRow("keypad 7") << "us" << "KP_7" << 79;
    }

    void keysOfTheActiveLayout()
    {
        QFETCH(QString, layout);
        QFETCH(QString, key);
        QFETCH(int, xKeycode);
        QVERIFY(setLayout(layout));
        const auto keycode = HotKeyCodes::xKeycodeForKeysym(HotKeyCodes::keysymForKeyName(key));
        QCOMPARE(keycode.value_or(0), xKeycode);
        if (xKeycode)
            QCOMPARE(HotKeyCodes::keyNameForKeysym(HotKeyCodes::keysymForXKeycode(std::uint8_t(xKeycode))), key);
    }

    // The older stored form: a key position code with the recorder's modifier mask, named as
    // the active layout names the key at that position.
    void olderStoredKeyCodes_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QVariant>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("default new-call key") << "us" << 45 << QVariant(1573160) << "Ctrl+Alt+N";
        QTest::newRow("no mask stored") << "us" << 37 << QVariant() << "Ctrl+Alt+L";
        QTest::newRow("Control flag is Super") << "us" << 0x7A << QVariant(0x40000) << "Super+F1";
        QTest::newRow("Tab") << "us" << 0x30 << QVariant(0x100000) << "Ctrl+Tab";
        QTest::newRow("Return") << "us" << 0x24 << QVariant(0x120000) << "Ctrl+Shift+Return";
        QTest::newRow("semicolon position, de") << "de" << 0x29 << QVariant(0x100000) << "Ctrl+Ö";
        QTest::newRow("Y position, de") << "de" << 0x10 << QVariant(0x100000) << "Ctrl+Z";
    }

    void olderStoredKeyCodes()
    {
        QFETCH(QString, layout);
        QFETCH(int, keyCode);
        QFETCH(QVariant, flags);
        QFETCH(QString, text);
        QVERIFY(setLayout(layout));
        const auto combination = HotKeyCodes::storedCombination(keyCode, flags);
        QVERIFY(combination);
        QCOMPARE(HotKeyCodes::textForCombination(*combination), text);
        QVERIFY(!HotKeyCodes::storedCombination(0x34, flags)); // a code without a key
    }
};

QTEST_GUILESS_MAIN(KeyNamesTest)
#include "tst_keynames.moc"
