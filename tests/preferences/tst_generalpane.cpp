// The general pane as a person sees it, on the offscreen platform with an X display of its own for
// the hot keys: the hot-key recorder driven by key events, a key taken by another program shown
// beside its recorder, and pictures of the pane, also as a Wayland session shows it
// (build/test-output/tst_generalpane).
#include "DesktopFont.h"
#include "GeneralPane.h"
#include "GlobalHotKeys.h"
#include "GlobalSettings.h"
#include "HotKeys.h"
#include "LocalizedStrings.h"
#include "NameTokenDelegate.h"
#include "PaletteTones.h"
#include "Palettes.h"
#include "PreferencesFixture.h"
#include "PreferencesWindow.h"
#include "QVKeyCodeView.h"
#include "Screenshots.h"
#include "TelephonySettings.h"
#include "ShellRegistry.h"
#include "ui_NewPreferences.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <xcb/xcb.h>

using namespace quorvel;
using namespace quorvel::testing;

// m_f is built once for the whole test case and reset before every test. Each test that needs the
// window builds it with openWindow, and cleanup destroys it and clears the hot keys.
class GeneralPaneTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferencesFixture> m_f;
    std::unique_ptr<PreferencesWindow> m_window;
    // Folder that receives this test's screenshots; set once in initTestCase.
    QString m_output;

    // Dereferences m_f, so it is valid only between initTestCase and cleanupTestCase.
    QVPreferencesController &controller() { return *m_f->controller; }
    GeneralPane &pane() { return m_window->generalPane(); }

    // The location is added before the window is built. The window gets a hot-key hook, so a later
    // saveGlobalSettings registers keys through HotKeys. Its fixed 860x700 size keeps the
    // screenshots comparable. The call returns false if any wait times out, so callers wrap it in
    // QVERIFY.
    bool openWindow()
    {
        m_f->addLocation(QStringLiteral("Home"));
        m_window = std::make_unique<PreferencesWindow>(controller());
        m_window->globalSettings().setRegisterHotKey([] { HotKeys::registerHotKey(); });
        m_window->resize(860, 700);
        // open() runs first; if it fails, the exposure wait is skipped and false is returned.
        if (!m_f->open() || !QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs))
            return false;
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get(), quorvel::test::hangMs))
            return false;
        m_window->setActivePane(PreferencesWindow::Global);
        // Waits until the telephony side has no running jobs, then lets the fixture settle, so
        // checks see a finished pane.
        return QTest::qWaitFor([this] { return m_window->telephony().runningJobs() == 0; }, quorvel::test::hangMs) && m_f->settle();
    }

    // A recorder of its own in a window, with the focus.
    std::unique_ptr<QVKeyCodeView> focusedRecorder()
    {
        // The recorder starts with Ctrl+L, so a refused key can be seen to leave the old key in
        // place.
        auto view = std::make_unique<QVKeyCodeView>();
        view->setNewKey(*HotKeyCodes::combinationForText(QStringLiteral("Ctrl+L")));
        view->show();
        view->activateWindow();
        view->setFocus();
        // Returns nullptr instead of a recorder without focus, because key events sent to it would
        // otherwise prove nothing.
        if (!QTest::qWaitForWindowActive(view.get(), quorvel::test::hangMs) || !view->hasFocus())
            return nullptr;
        return view;
    }

    // Found by object name. The result is null if no such label exists, and the tests use it
    // without a check.
    QLabel *label(const char *name) { return m_window->findChild<QLabel *>(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<PreferencesFixture>(37);
        // started must be true before any test runs; otherwise the box's error text explains why.
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
        m_output = test::screenshotFolder(QStringLiteral("tst_generalpane"));
        QVERIFY(!m_output.isEmpty());
        // The same sandboxed system data folders as in the desktop session tests.
        qputenv("XDG_DATA_DIRS", QByteArray(qgetenv("QUORVEL_TEST_SANDBOX") + "/system"));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init() { m_f->reset(); }

    // The window goes first, then the registered hot keys. XDG_SESSION_TYPE is cleared because the
    // Wayland test sets it and later tests must see an X session.
    void cleanup()
    {
        m_window.reset();
        HotKeys::clear();
        qunsetenv("XDG_SESSION_TYPE");
    }

    // Key events as Qt delivers them without the X key: named as the desktop names them.
    void recordsKeys_data()
    {
        // Names follow a fixed order no matter how the modifiers were pressed: Super+Shift comes
        // out as Shift+Super. The keypad modifier turns 7 into KP_7. Function keys are taken even
        // without a modifier, unlike the bare letters refused in keysNotRecorded.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+Alt+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+N";
        QTest::newRow("Super+Shift+F5") << int(Qt::Key_F5) << int(Qt::MetaModifier | Qt::ShiftModifier) << "Shift+Super+F5";
        QTest::newRow("function key alone") << int(Qt::Key_F7) << int(Qt::NoModifier) << "F7";
        QTest::newRow("Shift+function key") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "Shift+F10";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << "Ctrl+Backspace";
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::MetaModifier) << "Super+Space";
        QTest::newRow("keypad 7") << int(Qt::Key_7) << int(Qt::KeypadModifier | Qt::ControlModifier) << "Ctrl+KP_7";
        QTest::newRow("letter of another layout") << int(Qt::Key_Odiaeresis) << int(Qt::ControlModifier) << "Ctrl+Ö";
    }

    void recordsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        const auto view = focusedRecorder();
        QVERIFY(view);
        QVERIFY(view->hasFirstResponder());
        QSignalSpy recorded(view.get(), &QVKeyCodeView::keyRecorded);
        // keyClick sends a press and a release, yet only one recording may come of it.
        QTest::keyClick(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(view->keyText(), text);
        QCOMPARE(view->displayText(), text);
        // The recorder gives the focus up after a key.
        QVERIFY(!view->hasFocus());
        QVERIFY(!view->hasFirstResponder());
    }

    // Key events that carry their X key, as on an X desktop: the key is named by the symbol the
    // active layout puts on it without modifiers, whatever the modifiers made of it.
    void recordsTheLayoutsKey_data()
    {
        // The key column holds what the modifiers turned the key into, and the text names the
        // unshifted symbol. For example, Key_Exclam with Ctrl+Shift on the us layout is expected
        // as Ctrl+Shift+1.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("xKeycode");
        QTest::addColumn<int>("key");       // what Qt made of the key with the modifiers
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("shifted digit, us") << "us" << 10 << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                           << "Ctrl+Shift+1";
        QTest::newRow("shifted symbol, us") << "us" << 20 << int(Qt::Key_Underscore) << int(Qt::AltModifier | Qt::ShiftModifier)
                                            << "Alt+Shift+-";
        QTest::newRow("umlaut, de") << "de" << 47 << int(Qt::Key_Odiaeresis) << int(Qt::ControlModifier) << "Ctrl+Ö";
        QTest::newRow("Z position, de") << "de" << 29 << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::AltModifier)
                                        << "Ctrl+Alt+Z";
        QTest::newRow("shifted digit, de") << "de" << 11 << int(Qt::Key_QuoteDbl) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                           << "Ctrl+Shift+2";
        QTest::newRow("sharp s, de") << "de" << 20 << int(Qt::Key_ssharp) << int(Qt::MetaModifier) << "Super+ß";
    }

    void recordsTheLayoutsKey()
    {
        QFETCH(QString, layout);
        QFETCH(int, xKeycode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        // Switches the X server's layout so the recorder looks up the native keycode in that
        // layout; it is set back to us at the end.
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), { layout }), 0);
        const auto view = focusedRecorder();
        QVERIFY(view);
        // The X keycode goes in as the native scan code; the native virtual key and native
        // modifiers are left at 0.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), quint32(xKeycode), 0, 0);
        QApplication::sendEvent(view.get(), &press);
        QCOMPARE(view->keyText(), text);
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), { QStringLiteral("us") }), 0);
    }

    // Keys that are no hot key: a modifier alone waits for the key; the others are refused with
    // the reason, the old key kept and the recorder still waiting.
    void keysNotRecorded_data()
    {
        // An empty reason means neither signal may fire. Otherwise exactly one refusal carries the
        // translated text for that reason. Tab, Return, Enter and Esc combined with modifiers are
        // refused as window keys; the same keys alone are covered by windowKeysAreNotRecorded.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << QString();
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << QString();
        QTest::newRow("Super alone") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << QString();
        QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock) << int(Qt::NoModifier) << QString();
        QTest::newRow("a key without a name") << 0 << int(Qt::NoModifier) << "pref_hotKeyNotRecorded";
        QTest::newRow("bare letter") << int(Qt::Key_A) << int(Qt::NoModifier) << "pref_hotKeyNeedsModifier";
        QTest::newRow("Shift+letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "pref_hotKeyNeedsModifier";
        QTest::newRow("bare digit") << int(Qt::Key_5) << int(Qt::NoModifier) << "pref_hotKeyNeedsModifier";
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << "pref_hotKeyNeedsModifier";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "pref_hotKeyNeedsModifier";
        QTest::newRow("arrow") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << "pref_hotKeyNeedsModifier";
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "pref_hotKeyWindowKey";
        QTest::newRow("Ctrl+Alt+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::AltModifier) << "pref_hotKeyWindowKey";
        QTest::newRow("Alt+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::AltModifier | Qt::ShiftModifier) << "pref_hotKeyWindowKey";
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "pref_hotKeyWindowKey";
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "pref_hotKeyWindowKey";
        QTest::newRow("Alt+Esc") << int(Qt::Key_Escape) << int(Qt::AltModifier) << "pref_hotKeyWindowKey";
    }

    void keysNotRecorded()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, reason);
        const auto view = focusedRecorder();
        QVERIFY(view);
        QSignalSpy recorded(view.get(), &QVKeyCodeView::keyRecorded);
        QSignalSpy refusal(view.get(), &QVKeyCodeView::keyRefused);
        // Sent directly, with no release, and with key 0 for the row that has no name.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(view.get(), &press);
        QCOMPARE(recorded.size(), 0);
        // A modifier alone or Caps Lock emits nothing at all, while every other row here emits
        // exactly one refusal.
        QCOMPARE(refusal.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty())
            QCOMPARE(refusal.constFirst().at(0).toString(), tr_(reason));
        QCOMPARE(view->keyText(), QStringLiteral("Ctrl+L"));
        // Still recording: the next key counts.
        QVERIFY(view->hasFocus());
        // Alt+K is accepted right after the refusal, which shows the recorder kept listening.
        QTest::keyClick(view.get(), Qt::Key_K, Qt::AltModifier);
        QCOMPARE(view->keyText(), QStringLiteral("Alt+K"));
    }

    // The keys of every field do in the recorder what they do elsewhere: Tab and Shift+Tab move
    // on, Return and Esc go to the window (its default button, its closing). None is recorded.
    void windowKeysAreNotRecorded_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Bare Tab, Shift+Tab and Super+Tab move the focus, while Return, Enter and Esc keep it
        // and go on to the window.
        QTest::addColumn<int>("focusMoves"); // 1 to the next control, -1 to the previous, 0 stays
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << -1;
        QTest::newRow("Super+Tab") << int(Qt::Key_Tab) << int(Qt::MetaModifier) << 1;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
        QTest::newRow("Shift+Esc") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << 0;
    }

    void windowKeysAreNotRecorded()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, focusMoves);
        // Line edits before and after the recorder make a focus move in either direction visible.
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *view = new QVKeyCodeView(&window);
        auto *after = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *widget : std::initializer_list<QWidget *> { before, view, after })
            layout->addWidget(widget);
        view->setNewKey(*HotKeyCodes::combinationForText(QStringLiteral("Ctrl+L")));
        // What reaches the window after the recorder.
        struct WindowKeys : QObject
        {
            int seen = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                seen += event->type() == QEvent::KeyPress;
                return false;
            }
        } windowKeys;
        window.installEventFilter(&windowKeys);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, quorvel::test::hangMs));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QSignalSpy recorded(view, &QVKeyCodeView::keyRecorded);
        QSignalSpy refusal(view, &QVKeyCodeView::keyRefused);
        // Sent to whatever holds the focus, which after the QTRY_VERIFY above is the recorder.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorded.size(), 0);
        QCOMPARE(refusal.size(), 0);
        QCOMPARE(view->keyText(), QStringLiteral("Ctrl+L"));
        // The cast gives the inner conditional a common QWidget pointer type, since its two
        // choices are a QLineEdit and a QVKeyCodeView.
        QWidget *expected = focusMoves > 0 ? after : focusMoves < 0 ? static_cast<QWidget *>(before) : view;
        QCOMPARE(QApplication::focusWidget(), expected);
        // Only for keys that keep the focus: the recorder must pass exactly one press on to the
        // window.
        if (focusMoves == 0)
            QCOMPARE(windowKeys.seen, 1);
    }

    // The recorder shows a key as the user's language names it; what it stores stays the
    // desktop's English text.
    void keyShownInTheUsersLanguage_data()
    {
        // Shown names come from Qt's own qtbase translations (Strg, Umschalt, Leertaste); stored
        // text stays in English, so it reads the same under any language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English") << "en" << "Ctrl+Alt+N" << "Ctrl+Alt+N";
        QTest::newRow("German") << "de" << "Ctrl+Alt+N" << "Strg+Alt+N";
        QTest::newRow("German, all modifiers") << "de" << "Ctrl+Alt+Shift+Super+L" << "Strg+Alt+Umschalt+Super+L";
        QTest::newRow("German, a named key") << "de" << "Ctrl+Space" << "Strg+Leertaste";
    }

    void keyShownInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QTranslator qt;
        // English needs no translator, so the empty translator is installed only for the other
        // languages.
        if (language != QLatin1String("en")) {
            // Loads qtbase_<language> from Qt's translation folder; without it the German rows
            // cannot pass.
            QVERIFY2(qt.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                "Qt's translations are not installed (scripts/setup installs them)");
            QCoreApplication::installTranslator(&qt);
        }
        const auto combination = HotKeyCodes::combinationForText(stored);
        QVERIFY(combination);
        QVKeyCodeView view;
        view.setNewKey(*combination);
        QCOMPARE(view.displayText(), shown);
        QCOMPARE(view.keyText(), stored);
        // Removed so later rows and tests are back to English. The translator lives on the stack
        // and must not outlive this function while installed.
        QCoreApplication::removeTranslator(&qt);
    }

    void noKeyAsksForOne()
    {
        QVKeyCodeView view;
        // A recorder with no key shows the PressKey prompt instead of an empty field.
        QCOMPARE(view.displayText(), tr_(QStringLiteral("PressKey")));
    }

    void paneShowsAndSavesTheKeys()
    {
        QVERIFY(openWindow());
        // The new-call key and the list key as the pane shows them right after opening.
        QCOMPARE(pane().keyCodeView()->displayText(), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(pane().keyCodeListView()->displayText(), QStringLiteral("Ctrl+Alt+L"));
        QVERIFY(!label("hotKeysUnavailable")->isVisible());
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        pane().keyCodeView()->setFocus();
        QTRY_VERIFY(pane().keyCodeView()->hasFocus());
        // A key clicked into the pane's own recorder replaces the new-call key. The modifiers come
        // out in the fixed order Ctrl+Shift.
        QTest::keyClick(pane().keyCodeView(), Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(pane().keyCodeView()->displayText(), QStringLiteral("Ctrl+Shift+F2"));
        m_window->globalSettings().saveGlobalSettings();
        // The key is saved as one text value, with no separate modifier-flags entry.
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("hotkeyCodeNewCall")).toString(), QStringLiteral("Ctrl+Shift+F2"));
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("modifierFlagsNewCall")));
        // Saving runs the registration hook from openWindow, which grabs both hot keys under the
        // ids 1 and 2.
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), (QList<int> { 1, 2 }));
        QCOMPARE(label("keyCodeViewProblem")->text(), QString());
    }

    void keyTakenIsShownBesideItsRecorder()
    {
        // Another program holds Ctrl+Alt+L.
        xcb_connection_t *other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        const xcb_keycode_t l = 46;
        // The checked request returns no error when the grab succeeded, which confirms it is in
        // place before the window saves.
        QVERIFY(!xcb_request_check(other,
            xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, l, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC)));

        QVERIFY(openWindow());
        // Saving tries both grabs. Only the list key's label reports it as taken; the new-call
        // key's label stays empty.
        m_window->globalSettings().saveGlobalSettings();
        QCOMPARE(label("keyCodeListViewProblem")->text(), tr_(QStringLiteral("pref_hotKeyTaken")));
        QCOMPARE(label("keyCodeViewProblem")->text(), QString());
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general-key-taken"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Closing the connection releases its grab, so later tests can register the key.
        xcb_disconnect(other);
    }

    void waylandSessionSaysHotKeysAreNotAvailable()
    {
        // Read when the window opens; cleanup unsets it again.
        qputenv("XDG_SESSION_TYPE", "wayland");
        QVERIFY(openWindow());
        QVERIFY(label("hotKeysUnavailable")->isVisible());
        QCOMPARE(label("hotKeysUnavailable")->text(), tr_(QStringLiteral("pref_hotKeysUnavailable")));
        // No portal on this bus either: the way round is said, and the fields take no keys.
        QVERIFY(label("hotKeysUnavailable")->text().contains(QLatin1String("quorvel --new-call")));
        QVERIFY(!pane().keyCodeView()->isEnabled());
        QVERIFY(!pane().keyCodeListView()->isEnabled());
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general-wayland"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Nothing is grabbed there.
        m_window->globalSettings().saveGlobalSettings();
        // In a Wayland session saving grabs nothing, and hot key 1 reports Unavailable instead of
        // taken or registered.
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), QList<int>());
        QCOMPARE(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Unavailable);
    }

    // The name parts are tokens in the palette's tones: a switch between light and dark while the
    // pane is open recolours them; a large desktop font makes them, and their row, larger.
    void nameTokensFollowLooksAndFont()
    {
        const QPalette usualPalette = QApplication::palette();
        // The guard puts the usual palette back when the function returns, even after a failed
        // check.
        auto restore = qScopeGuard([usualPalette] { QApplication::setPalette(usualPalette); });
        test::DesktopFont desktopFont;
        QApplication::setPalette(test::lightPalette());
        QVERIFY(openWindow());
        auto *tokens = m_window->findChild<QListWidget *>(QStringLiteral("contactTokensOrder"));
        QVERIFY(tokens);
        // No style sheet, so the token colours come from the palette through the delegate alone.
        QVERIFY(tokens->styleSheet().isEmpty());
        // Samples one pixel in the pill's rounded left end, a quarter of its height in from the
        // left edge, at mid height. It is scaled by the device pixel ratio because the grab is in
        // device pixels. For example, a token with left 4, height 24 and centre y 12 at ratio 2 is
        // read at (20, 24).
        const auto fillOf = [tokens] {
            const QRect token = tokens->visualRect(tokens->model()->index(0, 0));
            const QImage drawn = tokens->viewport()->grab().toImage();
            const qreal ratio = drawn.devicePixelRatio();
            // Inside the pill's rounded end, left of its text.
            return drawn.pixelColor(QPoint(token.left() + token.height() / 4, token.center().y()) * ratio);
        };
        const QColor light = fillOf();
        QVERIFY2(light.lightness() > 180, qPrintable(light.name()));

        QApplication::setPalette(test::darkPalette());
        // QTRY because the repaint comes only after the palette change has been delivered and
        // handled.
        QTRY_VERIFY(fillOf().lightness() < 100);
        const NameTokenDelegate::Colors dark = NameTokenDelegate::colors(tokens->palette(), false);
        // The dark colours are taken from the list's palette with the second argument false; their
        // text must still read against the fill at a ratio of at least 4.5.
        QVERIFY(PaletteTones::contrast(dark.text, dark.fill) >= 4.5);
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general-switched-dark"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QApplication::setPalette(test::lightPalette());
        // Switching back must give exactly the first fill again, not just a light one.
        QTRY_COMPARE(fillOf(), light);

        const int usualHeight = tokens->visualRect(tokens->model()->index(0, 0)).height();
        desktopFont.set(16);
        // A larger desktop font must make the row taller. The checks below then demand that the
        // token is still one full line tall, fits the viewport and is wider than its text.
        QTRY_VERIFY(tokens->visualRect(tokens->model()->index(0, 0)).height() > usualHeight);
        const QRect token = tokens->visualRect(tokens->model()->index(0, 0));
        QVERIFY(token.height() >= QFontMetrics(tokens->font()).height());
        QVERIFY(tokens->viewport()->rect().contains(token));
        QVERIFY(token.width() > QFontMetrics(tokens->font()).horizontalAdvance(tokens->item(0)->text()));
    }

    void nameOrderDraggedInThePane()
    {
        QVERIFY(openWindow());
        auto *tokens = m_window->findChild<QListWidget *>(QStringLiteral("contactTokensOrder"));
        QVERIFY(tokens);
        QCOMPARE(tokens->count(), 3);
        QStringList before;
        for (int row = 0; row < 3; ++row)
            before << tokens->item(row)->text();
        // A drag moves the item within the model: the first part goes to the end.
        tokens->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3);
        QStringList after;
        for (int row = 0; row < 3; ++row)
            after << tokens->item(row)->text();
        QCOMPARE(after, (QStringList { before.at(1), before.at(2), before.at(0) }));
        // The settings follow the model directly; no save is needed for the new order to show.
        QCOMPARE(m_window->globalSettings().contactTokens(), after);
    }
};

QTEST_MAIN(GeneralPaneTest)
#include "tst_generalpane.moc"
