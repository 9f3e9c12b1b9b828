// The general pane as a person sees it, on the offscreen platform with an X display of its own for
// the hot keys: the hot-key recorder driven by key events, a key taken by another program shown
// beside its recorder, and pictures of the pane, also as a Wayland session shows it
// (build/test-output/tst_generalpane).
#include "GeneralPane.h"
#include "GlobalHotKeys.h"
#include "GlobalSettings.h"
#include "HotKeys.h"
#include "LocalizedStrings.h"
#include "PreferencesFixture.h"
#include "PreferencesWindow.h"
#include "QVKeyCodeView.h"
#include "Screenshots.h"
#include "TelephonySettings.h"
#include "ShellRegistry.h"
#include "ui_NewPreferences.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

using namespace quorvel;
using namespace quorvel::testing;

class GeneralPaneTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferencesFixture> m_f;
    std::unique_ptr<PreferencesWindow> m_window;
    QString m_output;

    QVPreferencesController &controller() { return *m_f->controller; }
    GeneralPane &pane() { return m_window->generalPane(); }

    bool openWindow()
    {
        m_f->addLocation(QStringLiteral("Home"));
        m_window = std::make_unique<PreferencesWindow>(controller());
        m_window->globalSettings().setRegisterHotKey([] { HotKeys::registerHotKey(); });
        m_window->resize(860, 700);
        if (!m_f->open() || !QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return false;
        m_window->setActivePane(PreferencesWindow::Global);
        return QTest::qWaitFor([this] { return m_window->telephony().runningJobs() == 0; }, 30000) && m_f->settle();
    }

    // A recorder of its own in a window, with the focus.
    std::unique_ptr<QVKeyCodeView> focusedRecorder()
    {
        auto view = std::make_unique<QVKeyCodeView>();
        view->setNewKeyCode(0x25);
        view->setNewModifierFlags(0x100000);
        view->show();
        view->activateWindow();
        view->setFocus();
        if (!QTest::qWaitForWindowActive(view.get()) || !view->hasFocus())
            return nullptr;
        return view;
    }

    QLabel *label(const char *name) { return m_window->findChild<QLabel *>(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<PreferencesFixture>(37);
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
        m_output = test::screenshotFolder(QStringLiteral("tst_generalpane"));
        QVERIFY(!m_output.isEmpty());
        qputenv("XDG_DATA_DIRS", QByteArray(qgetenv("QUORVEL_TEST_SANDBOX") + "/system"));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init() { m_f->reset(); }

    void cleanup()
    {
        m_window.reset();
        HotKeys::clear();
        qunsetenv("XDG_SESSION_TYPE");
    }

    void recordsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+Alt+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::AltModifier) << 45 << 0x180000
                                    << "⌘ ⌥ N";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 0x30 << 0 << "?";
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0x30 << 0x20000 << "⇧ ?";
        QTest::newRow("Super+Shift+F5") << int(Qt::Key_F5) << int(Qt::MetaModifier | Qt::ShiftModifier) << 0x60
                                        << 0x60000 << "^ ⇧ F5";
        QTest::newRow("keypad 7") << int(Qt::Key_7) << int(Qt::KeypadModifier | Qt::ControlModifier) << 0x59
                                  << 0x100000 << "⌘ 7";
        QTest::newRow("bare letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0 << 0 << "A";
    }

    void recordsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, keyCode);
        QFETCH(int, flags);
        QFETCH(QString, text);
        const auto view = focusedRecorder();
        QVERIFY(view);
        QVERIFY(view->hasFirstResponder());
        QSignalSpy recorded(view.get(), &QVKeyCodeView::keyRecorded);
        QTest::keyClick(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(view->newKeyCode(), keyCode);
        QCOMPARE(view->newModifierFlags(), qint64(flags));
        QCOMPARE(view->displayText(), text);
        // The recorder gives the focus up after a key.
        QVERIFY(!view->hasFocus());
        QVERIFY(!view->hasFirstResponder());
    }

    void keysNotRecorded_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << false;
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Super alone") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << false;
        QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock) << int(Qt::NoModifier) << false;
        QTest::newRow("shifted symbol") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << true;
        QTest::newRow("letter of another layout") << int(Qt::Key_Odiaeresis) << int(Qt::NoModifier) << true;
    }

    void keysNotRecorded()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, refused);
        const auto view = focusedRecorder();
        QVERIFY(view);
        QSignalSpy recorded(view.get(), &QVKeyCodeView::keyRecorded);
        QSignalSpy refusal(view.get(), &QVKeyCodeView::keyRefused);
        QTest::keyPress(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorded.size(), 0);
        QCOMPARE(refusal.size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(refusal.constFirst().at(0).toString(), tr_(QStringLiteral("pref_hotKeyNotRecorded")));
        QCOMPARE(view->newKeyCode(), 0x25);
        QCOMPARE(view->newModifierFlags(), qint64(0x100000));
        // Still recording: the next key counts.
        QVERIFY(view->hasFocus());
        QTest::keyClick(view.get(), Qt::Key_K, Qt::AltModifier);
        QCOMPARE(view->newKeyCode(), 0x28);
    }

    void modifierGlyphs_data()
    {
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("Command") << qint64(0x100000) << "⌘ ";
        QTest::newRow("Control") << qint64(0x40000) << "^ ";
        QTest::newRow("Option") << qint64(0x80000) << "⌥ ";
        QTest::newRow("Shift") << qint64(0x20000) << "⇧ ";
        QTest::newRow("all, in their order") << qint64(0x1E0000) << "⌘ ^ ⌥ ⇧ ";
        QTest::newRow("the default with device bits") << qint64(1573160) << "⌘ ⌥ ";
        QTest::newRow("other bits only") << qint64(0x10000 | 0xFF) << "";
    }

    void modifierGlyphs()
    {
        QFETCH(qint64, flags);
        QFETCH(QString, text);
        QCOMPARE(QVKeyCodeView::keyBindingModifierStringForModifierFlags(flags), text);
    }

    void noKeyAsksForOne()
    {
        QVKeyCodeView view;
        QCOMPARE(view.displayText(), tr_(QStringLiteral("PressKey")));
    }

    void paneShowsAndSavesTheKeys()
    {
        QVERIFY(openWindow());
        QCOMPARE(pane().keyCodeView()->displayText(), QStringLiteral("⌘ ⌥ N"));
        QCOMPARE(pane().keyCodeListView()->displayText(), QStringLiteral("⌘ ⌥ L"));
        QVERIFY(!label("hotKeysUnavailable")->isVisible());
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        pane().keyCodeView()->setFocus();
        QTRY_VERIFY(pane().keyCodeView()->hasFocus());
        QTest::keyClick(pane().keyCodeView(), Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(pane().keyCodeView()->displayText(), QStringLiteral("⌘ ⇧ F2"));
        m_window->globalSettings().saveGlobalSettings();
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("hotkeyCodeNewCall")).toInt(), 0x78);
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("modifierFlagsNewCall")).toInt(), 0x120000);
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
        QVERIFY(!xcb_request_check(other,
            xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, l, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC)));

        QVERIFY(openWindow());
        m_window->globalSettings().saveGlobalSettings();
        QCOMPARE(label("keyCodeListViewProblem")->text(), tr_(QStringLiteral("pref_hotKeyTaken")));
        QCOMPARE(label("keyCodeViewProblem")->text(), QString());
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general-key-taken"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        xcb_disconnect(other);
    }

    void waylandSessionSaysHotKeysAreNotAvailable()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        QVERIFY(openWindow());
        QVERIFY(label("hotKeysUnavailable")->isVisible());
        QCOMPARE(label("hotKeysUnavailable")->text(), tr_(QStringLiteral("pref_hotKeysUnavailable")));
        const QString error = test::saveScreenshot(m_window.get(), m_output, QStringLiteral("general-wayland"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Nothing is grabbed there.
        m_window->globalSettings().saveGlobalSettings();
        QCOMPARE(GlobalHotKeys::shared().registeredIds(), QList<int>());
        QCOMPARE(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Unavailable);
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
        QCOMPARE(m_window->globalSettings().contactTokens(), after);
    }
};

QTEST_MAIN(GeneralPaneTest)
#include "tst_generalpane.moc"
