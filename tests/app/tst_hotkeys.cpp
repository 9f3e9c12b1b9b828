// The two global hot keys on a real X display: registered from the user defaults, pressed through
// XTEST like keys of a keyboard, each acting once on the window it opens.
#include "GlobalHotKeys.h"
#include "HotKeys.h"
#include "ShellRegistry.h"
#include "UserDefaults.h"
#include "XTestKeyboard.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using quorvel::testing::XTestKeyboard;

namespace {

constexpr xcb_keycode_t kN = 57;
constexpr xcb_keycode_t kL = 46;

void setDefault(const char *key, int value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

} // namespace

class HotKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(GlobalHotKeys::isAvailable(), "the test needs its X display"); }

    void init()
    {
        m_dialWindows = 0;
        m_callerLists = 0;
        ShellRegistry &registry = ShellRegistry::shared();
        registry.openNewCallWindow = [this](bool visible) { m_dialWindows += visible ? 1 : 100; };
        registry.openCallinglistWindow = [this] { ++m_callerLists; };
        HotKeys::install();
        UserDefaults::standard().resetDomain();
    }

    void cleanup()
    {
        HotKeys::clear();
        ShellRegistry::shared().openNewCallWindow = {};
        ShellRegistry::shared().openCallinglistWindow = {};
    }

    void registryEntryRegisters()
    {
        setDefault("hotkeyCodeNewCall", 45);
        QVERIFY(ShellRegistry::shared().registerHotKey);
        ShellRegistry::shared().registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), QList<int>{ 1 });
    }

    // Without stored flags the key takes Command + Option, which is Ctrl+Alt here; with flags that
    // hold Control only, the Super key alone.
    void modifiersFromTheDefaults_data()
    {
        QTest::addColumn<int>("flags"); // -1: none stored
        QTest::addColumn<QList<int>>("acting");
        QTest::addColumn<QList<int>>("idle");
        QTest::newRow("no flags") << -1 << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kAlt }
                                  << QList<int>{ XTestKeyboard::kSuper };
        QTest::newRow("Control only") << 0x40000 << QList<int>{ XTestKeyboard::kSuper }
                                      << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kAlt };
        QTest::newRow("recorded Command, Option and device bits")
            << 1573160 << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kAlt } << QList<int>{ XTestKeyboard::kControl };
        QTest::newRow("Command and Shift") << 0x120000 << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kShift }
                                           << QList<int>{ XTestKeyboard::kShift };
    }

    void modifiersFromTheDefaults()
    {
        QFETCH(int, flags);
        QFETCH(QList<int>, acting);
        QFETCH(QList<int>, idle);
        setDefault("hotkeyCodeNewCall", 45);
        setDefault("hotkeyCodeList", 37);
        if (flags != -1)
            setDefault("modifierFlagsNewCall", flags);
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Registered);

        XTestKeyboard keyboard;
        typeWith(keyboard, idle, kN);
        typeWith(keyboard, acting, kN);
        // The caller-list key (default modifiers) after both: once it has acted, every press
        // before it has been handled.
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kL);
        QTRY_COMPARE(m_callerLists, 1);
        QCOMPARE(m_dialWindows, 1);
    }

    // Before anyone visits the General pane nothing is stored; at start the keys it shows work.
    void neverRecordedKeysTakeTheShownDefaultsAtStart()
    {
        HotKeys::registerHotKey();
        QVERIFY(GlobalHotKeys::shared().registeredIds().isEmpty());

        QVERIFY(ShellRegistry::shared().registerHotKeyAtStart);
        ShellRegistry::shared().registerHotKeyAtStart();
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), (QList<int>{ 1, 2 }));
        XTestKeyboard keyboard;
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kN);
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kL);
        QTRY_COMPARE(m_callerLists, 1);
        QCOMPARE(m_dialWindows, 1);

        // A stored key still wins over the shown default.
        setDefault("hotkeyCodeList", 45);
        setDefault("modifierFlagsList", 0x40000);
        HotKeys::registerHotKeyAtStart();
        keyboard.type({ XTestKeyboard::kSuper }, kN);
        QTRY_COMPARE(m_callerLists, 2);
        QCOMPARE(m_dialWindows, 1);
    }

    void removedKeyIsNotRegisteredAgain()
    {
        setDefault("hotkeyCodeNewCall", 45);
        setDefault("hotkeyCodeList", 37);
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), (QList<int>{ 1, 2 }));

        UserDefaults::standard().remove(QStringLiteral("hotkeyCodeList"));
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), QList<int>{ 1 });
        XTestKeyboard keyboard;
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kL);
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kN);
        QTRY_COMPARE(m_dialWindows, 1);
        QCOMPARE(m_callerLists, 0);
    }

    void keyTakenByAnotherProgram()
    {
        // Another client holds Ctrl+Alt+L, as many desktops do for locking the screen.
        XTestKeyboard other;
        xcb_void_cookie_t grab = xcb_grab_key_checked(other.connection(), 1, other.root(),
            XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, kL, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        QVERIFY(!xcb_request_check(other.connection(), grab));

        setDefault("hotkeyCodeNewCall", 45);
        setDefault("hotkeyCodeList", 37);
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().status(2), GlobalHotKeys::Status::Refused);
        QCOMPARE(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Registered);
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), QList<int>{ 1 });

        // Once the other program lets go, registering again takes the key.
        xcb_ungrab_key(other.connection(), kL, other.root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        other.sync();
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().status(2), GlobalHotKeys::Status::Registered);
    }

    void locksDoNotSwitchKeysOff()
    {
        setDefault("hotkeyCodeNewCall", 45);
        setDefault("hotkeyCodeList", 37);
        HotKeys::registerHotKey();
        XTestKeyboard keyboard;
        keyboard.type({}, XTestKeyboard::kCapsLock);
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kN);
        QTRY_COMPARE(m_dialWindows, 1);
        keyboard.type({}, XTestKeyboard::kCapsLock);
        keyboard.type({ XTestKeyboard::kControl, XTestKeyboard::kAlt }, kL);
        QTRY_COMPARE(m_callerLists, 1);
    }

    void heldKeyActsOnce()
    {
        setDefault("hotkeyCodeNewCall", 45);
        setDefault("hotkeyCodeList", 37);
        HotKeys::registerHotKey();
        XTestKeyboard keyboard;
        keyboard.press(XTestKeyboard::kControl);
        keyboard.press(XTestKeyboard::kAlt);
        // The keyboard's repeat: presses of a key that is still down.
        keyboard.press(kN);
        keyboard.press(kN);
        keyboard.press(kN);
        keyboard.release(kN);
        keyboard.press(kL);
        keyboard.release(kL);
        keyboard.release(XTestKeyboard::kAlt);
        keyboard.release(XTestKeyboard::kControl);
        keyboard.sync();
        QTRY_COMPARE(m_callerLists, 1);
        QCOMPARE(m_dialWindows, 1);
    }

    // Keys stored as the desktop names them are grabbed on the key that carries the name in the
    // active layout: the German layout puts Z where the US one has Y, and Ö where it has ";".
    void textFormTakesTheLayoutsKey_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("modifiers");
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+Alt+N, us") << "us" << "Ctrl+Alt+N" << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kAlt } << 57;
        QTest::newRow("Ctrl+Alt+Z, de") << "de" << "Ctrl+Alt+Z" << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kAlt } << 29;
        QTest::newRow("Ctrl+Ö, de") << "de" << "Ctrl+Ö" << QList<int>{ XTestKeyboard::kControl } << 47;
        QTest::newRow("shifted digit") << "us" << "Ctrl+Shift+1" << QList<int>{ XTestKeyboard::kControl, XTestKeyboard::kShift } << 10;
        QTest::newRow("Super+Space") << "us" << "Super+Space" << QList<int>{ XTestKeyboard::kSuper } << 65;
    }

    void textFormTakesTheLayoutsKey()
    {
        QFETCH(QString, layout);
        QFETCH(QString, stored);
        QFETCH(QList<int>, modifiers);
        QFETCH(int, key);
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), { layout }), 0);
        UserDefaults::standard().setValue(QStringLiteral("hotkeyCodeNewCall"), stored);
        // A mask left from the older form does not count beside the text.
        setDefault("modifierFlagsNewCall", 0x40000);
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Registered);
        XTestKeyboard keyboard;
        typeWith(keyboard, modifiers, static_cast<xcb_keycode_t>(key));
        QTRY_COMPARE(m_dialWindows, 1);
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), { QStringLiteral("us") }), 0);
    }

    // A key that the recorder refuses, stored by an older version or by hand, is never taken
    // from the desktop: Tab and plain letters stay every program's.
    void refusedKeysAreNotTaken_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Shift+Tab") << "Shift+Tab";
        QTest::newRow("Ctrl+Tab") << "Ctrl+Tab";
        QTest::newRow("Return") << "Return";
        QTest::newRow("bare letter") << "A";
        QTest::newRow("Shift+letter") << "Shift+A";
    }

    void refusedKeysAreNotTaken()
    {
        QFETCH(QString, stored);
        UserDefaults::standard().setValue(QStringLiteral("hotkeyCodeNewCall"), stored);
        setDefault("hotkeyCodeList", 37);
        HotKeys::registerHotKey();
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), QList<int>{ 2 });
    }

    void otherIdsDoNothing()
    {
        HotKeys::hotKeyEventHandler(3);
        HotKeys::hotKeyEventHandler(0);
        QCOMPARE(m_dialWindows + m_callerLists, 0);
        HotKeys::hotKeyEventHandler(2);
        HotKeys::hotKeyEventHandler(1);
        QCOMPARE(m_callerLists, 1);
        QCOMPARE(m_dialWindows, 1);
    }

private:
    static void typeWith(XTestKeyboard &keyboard, const QList<int> &modifiers, xcb_keycode_t key)
    {
        for (int modifier : modifiers)
            keyboard.press(static_cast<xcb_keycode_t>(modifier));
        keyboard.press(key);
        keyboard.release(key);
        for (int modifier : modifiers)
            keyboard.release(static_cast<xcb_keycode_t>(modifier));
        keyboard.sync();
    }

    int m_dialWindows = 0;
    int m_callerLists = 0;
};

QTEST_GUILESS_MAIN(HotKeysTest)
#include "tst_hotkeys.moc"
