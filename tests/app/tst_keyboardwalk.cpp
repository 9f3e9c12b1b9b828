// A walk through Quorvel by the keyboard alone, against the router simulator: the set-up
// assistant to its Save, every preference pane, the caller list (search, a menu by its mnemonic,
// calling back), and each window closed with Escape. Only key events drive the windows; the
// test looks at where the focus is to know how many Tabs to press. Pictures of what it passes go
// to build/test-output/tst_keyboardwalk.
#include "AssistantFixture.h"
#include "AssistantWindow.h"
#include "CallListImport.h"
#include "CallerlistMenu.h"
#include "CallerlistToolbar.h"
#include "IPhoneTableView.h"
#include "MemoryKeyring.h"
#include "PreferencesWindow.h"
#include "TelephonySettings.h"
#include "QVNewCallController.h"
#include "methods.h"
#include "CallListColumns.h"
#include "QVPreferencesManager.h"
#include "QVCallerlistWindow.h"
#include "QVFTPDatasource.h"
#include "QVMemoWindow.h"
#include "QVNewCallWindow.h"
#include "QVPreferencesController.h"
#include "RecordingQuestionPresenter.h"
#include "Screenshots.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "TokenSearchField.h"
#include "TopLevelWindow.h"
#include "WindowRegistrations.h"
#include "ui_NewPreferences.h"
#include "ui_SetupWizard.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

QWidget *focused()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}

// One key, to whatever has the focus, as the keyboard would send it.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focused();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void type(const QString &text)
{
    QWidget *target = focused();
    QVERIFY(target);
    QTest::keyClicks(target, text);
}

// Presses Tab (Shift+Tab backwards) until the focus is on a widget that passes `is`; false after
// limit presses.
template<typename Test>
bool tabUntil(Test is, int limit = 60, bool backwards = false)
{
    for (int i = 0; i < limit; ++i) {
        if (QApplication::focusWidget() && is(QApplication::focusWidget()))
            return true;
        QTest::keyClick(focused(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return QApplication::focusWidget() && is(QApplication::focusWidget());
}

bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, quorvel::test::hangMs);
}

} // namespace

class TestKeyboardWalk : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    std::unique_ptr<AssistantFixture> m_f;
    RecordingQuestionPresenter m_questions;
    std::unique_ptr<ShellMenuModel> m_model;
    std::unique_ptr<StatusMenuView> m_menuView;
    std::unique_ptr<WindowRegistrations> m_windows;
    QString m_output;

    void picture(QWidget *widget, const QString &name)
    {
        const QString error = test::saveScreenshot(widget, m_output, name, 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        m_output = test::screenshotFolder(QStringLiteral("tst_keyboardwalk"));
        m_f = std::make_unique<AssistantFixture>(106, fakebox::FakeBoxConfig::demo());
        QVERIFY(m_f->started);
        m_f->reset();
        QVPreferencesController::sharedController().setQuestionPresenter(&m_questions);
        m_model = std::make_unique<ShellMenuModel>(m_questions);
        m_menuView = std::make_unique<StatusMenuView>(*m_model);
        m_windows = std::make_unique<WindowRegistrations>(*m_menuView);
    }

    void cleanupTestCase()
    {
        // Router work the preferences started ends before the simulator and the windows go.
        if (auto *preferences = test::topLevelWindow<PreferencesWindow>()) {
            QTRY_COMPARE_WITH_TIMEOUT(QVPreferencesController::sharedController().runningJobs(), 0, quorvel::test::hangMs);
            QTRY_COMPARE_WITH_TIMEOUT(preferences->telephony().runningJobs(), 0, quorvel::test::hangMs);
        }
        // The registrations own the windows they made, the preferences among them.
        m_windows.reset();
        m_menuView.reset();
        m_model.reset();
        QVPreferencesController::sharedController().setQuestionPresenter(nullptr);
        m_f.reset();
        Keyring::setShared(nullptr);
    }

    // Return goes on page by page, and on the last page presses Save.
    void assistantToItsSave()
    {
        AssistantWindow window(*m_f->controller);
        Ui::SetupWizard &ui = window.ui();
        m_f->controller->openAssistant(false);
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        QVERIFY(activate(&window));

        press(Qt::Key_Return);
        QCOMPARE(m_f->controller->currentStep(), int(AssistantRouter));
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->controller->isSearching(), quorvel::test::hangMs);
        // To the address tab: the tab row, then the arrow, then into the field.
        QVERIFY(tabUntil([](QWidget *w) { return qobject_cast<QTabBar *>(w) != nullptr; }));
        press(Qt::Key_Right);
        QCOMPARE(ui.tabView->currentIndex(), 1);
        QVERIFY(tabUntil([&ui](QWidget *w) { return w == ui.hostField; }));
        type(m_f->host());
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->controller->currentStep(), int(AssistantLogin), quorvel::test::hangMs);

        QTRY_COMPARE(QApplication::focusWidget(), ui.userField);
        type(m_f->user());
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ui.passwordField);
        type(m_f->password());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->controller->currentStep() >= int(AssistantRemote), quorvel::test::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->controller->isChecking(), quorvel::test::hangMs);
        // Past the remote page, if the router offers one, to the summary and its Save.
        for (int page = 0; page < 3 && m_f->controller->currentStep() != int(AssistantSuccess); ++page) {
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!m_f->controller->isChecking(), quorvel::test::hangMs);
        }
        QCOMPARE(m_f->controller->currentStep(), int(AssistantSuccess));
        QVERIFY(ui.nextButton->isDefault());
        picture(&window, QStringLiteral("1-assistant-save"));

        // Focus on no button of its own: Return is the default button's.
        ui.pages->setFocus();
        QVERIFY(RVUserDefaults::userDefaults().value(QStringLiteral("Locations")).toMap().isEmpty());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), quorvel::test::hangMs);
        QCOMPARE(RVUserDefaults::userDefaults().value(QStringLiteral("Locations")).toMap().size(), 1);

        // Escape is its Cancel.
        m_f->controller->openAssistant(false);
        QVERIFY(window.isVisible());
        QVERIFY(activate(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // Find, Escape in the search, the menu bar by its mnemonics, calling back by its key.
    void callerList()
    {
        // The router's calls (the assistant's save may have fetched them already).
        QVERIFY(CallListImport::loadCSVListData(QString()) >= 0);
        QVERIFY(CallListImport::lastFetchProblem(
            QVPreferencesManager::sharedManager().currentPreferences()->activeProfile()).isEmpty());
        ShellRegistry::shared().openCallinglistWindow();
        auto *window = test::topLevelWindow<QVCallerlistWindow>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, quorvel::test::hangMs));
        QVERIFY(activate(window));
        QLineEdit *search = window->searchField();
        // An import still running reloads the list when it ends, and a reload drops the selection.
        QTRY_VERIFY(!QVFTPDatasource::sharedInstance().isCurrentlyUpdating()
                    && window->listTable()->model()->rowCount() > 0);

        QVERIFY(tabUntil([window](QWidget *w) { return w == window->listTable(); }));
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        type(QStringLiteral("zzz"));
        QCOMPARE(search->text(), QStringLiteral("zzz"));
        press(Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QVERIFY(window->isVisible());

        // Alt and a letter open a menu and type nothing.
        for (const auto &[key, title] : {std::pair{Qt::Key_Q, "menuFile"}, std::pair{Qt::Key_L, "menuLatestCalls"},
                                         std::pair{Qt::Key_R, "menuRouter"}}) {
            press(key, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->title(), tr_(QString::fromLatin1(title)));
            if (key == Qt::Key_Q)
                picture(menu, QStringLiteral("3-menu-quorvel"));
            // Escape closes the menu, the next one leaves the menu bar for the search field.
            press(Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            press(Qt::Key_Escape);
            QCOMPARE(QApplication::focusWidget(), search);
            QVERIFY(search->text().isEmpty());
        }
        QVERIFY(window->isVisible());

        // Calling back: a row chosen by the arrows, then the key the toolbar's Call item shows.
        QVERIFY(activate(window));
        QVERIFY(tabUntil([window](QWidget *w) { return w == window->listTable(); }));
        // The rows may still be coming in pages; the keys go again until a row stays chosen.
        QTRY_VERIFY([&] {
            if (window->listTable()->selectionModel()->selectedRows().isEmpty()) {
                press(Qt::Key_Down);
                press(Qt::Key_Home);
            }
            return !window->listTable()->selectionModel()->selectedRows().isEmpty();
        }());
        const QString tip = window->toolbar()->actionFor(ToolbarItem::Call)->toolTip();
        QVERIFY2(tip.contains(callBackShortcut().toString(QKeySequence::NativeText)), qPrintable(tip));
        picture(window, QStringLiteral("4-callerlist"));
        press(Qt::Key_Return, Qt::ControlModifier);
        auto *dial = test::topLevelWindow<QVNewCallWindow>();
        QVERIFY(dial);
        QTRY_VERIFY(dial->isVisible());
        QVERIFY(activate(dial));
        const QString number = window->listTable()->model()->index(
            window->listTable()->selectionModel()->selectedRows().constFirst().row(), CallListColumns::Number).data().toString();
        QVERIFY(!number.isEmpty());
        QCOMPARE(QVNewCallController::sharedController().phoneNumberValue(), methods::cleanNumber(number));
        QCOMPARE(QApplication::focusWidget(), dial->callButton());
        picture(dial, QStringLiteral("5-call-back"));
        press(Qt::Key_Escape);
        QVERIFY(!dial->isVisible());

        // In the dial window's field Escape empties it first, then closes the window.
        QVERIFY(activate(window));
        press(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(dial->isVisible());
        QVERIFY(activate(dial));
        QVERIFY(tabUntil([dial](QWidget *w) { return w == dial->numberField(); }));
        type(QStringLiteral("0301"));
        press(Qt::Key_Escape);
        QVERIFY(dial->numberField()->text().isEmpty() && !dial->numberField()->hasToken());
        QVERIFY(dial->isVisible());
        press(Qt::Key_Escape);
        QVERIFY(!dial->isVisible());

        // And the caller list itself.
        QVERIFY(activate(window));
        press(Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void memosCloseWithEscapeAndCtrlW()
    {
        ShellRegistry::shared().openMemoWindow();
        auto *memos = test::topLevelWindow<QVMemoWindow>();
        QVERIFY(memos);
        QVERIFY(QTest::qWaitForWindowExposed(memos, quorvel::test::hangMs));
        QVERIFY(activate(memos));
        press(Qt::Key_Escape);
        QVERIFY(!memos->isVisible());

        ShellRegistry::shared().openMemoWindow();
        QVERIFY(activate(memos));
        press(Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!memos->isVisible());
    }

    // The pane bar is a stop of the Tab chain; arrows go along it, Ctrl with the page keys (or
    // Tab) from anywhere; Escape closes, asking first about unsaved changes. Last: the unsaved
    // router address typed here stays in the location until the next start.
    void everyPreferencePane()
    {
        ShellRegistry::shared().openPreferenceWindow();
        auto *window = test::topLevelWindow<PreferencesWindow>();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, quorvel::test::hangMs));
        QVERIFY(activate(window));
        QCOMPARE(window->activePane(), PreferencesWindow::Router);

        const auto onBar = [window](QWidget *w) {
            return qobject_cast<QToolButton *>(w) && qobject_cast<QToolBar *>(w->parentWidget())
                && w->window() == window;
        };
        QVERIFY2(tabUntil(onBar, 120), "Tab never reaches the pane bar");
        QCOMPARE(QApplication::focusWidget(), window->paneButton(PreferencesWindow::Router));
        // Along the bar and round it: every pane once.
        QList<int> seen;
        for (int step = 0; step < 7; ++step) {
            press(Qt::Key_Right);
            seen << window->activePane();
            QCOMPARE(QApplication::focusWidget(), window->paneButton(window->activePane()));
            picture(window, QStringLiteral("2-pane-%1").arg(window->activePane()));
        }
        QCOMPARE(seen, (QList<int>{2, 3, 4, 5, 6, 0, 1}));
        press(Qt::Key_Left);
        QCOMPARE(window->activePane(), PreferencesWindow::Global);
        press(Qt::Key_Right);

        // From inside a pane, past the router pane's own tabs.
        QVERIFY(tabUntil([window](QWidget *w) { return w == window->ui().localHostname; }, 120));
        press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window->activePane(), PreferencesWindow::RemoteAccess);
        QVERIFY(window->ui().paneStack->currentWidget()->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window->activePane(), PreferencesWindow::Router);
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window->activePane(), PreferencesWindow::RemoteAccess);
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->activePane(), PreferencesWindow::Router);
        for (int step = 0; step < 7; ++step)
            press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window->activePane(), PreferencesWindow::Router);

        // A change, then Escape: the save question first; "Cancel" keeps the window, "No" closes it.
        QVERIFY(tabUntil([window](QWidget *w) { return w == window->ui().localHostname; }, 120));
        press(Qt::Key_End);
        type(QStringLiteral("x"));
        QVERIFY(window->isWindowModified());
        m_questions.asked.clear();
        m_questions.deferSheets = true;
        press(Qt::Key_Escape);
        QCOMPARE(m_questions.asked.size(), 1);
        QVERIFY(m_questions.respond(2));
        QVERIFY(window->isVisible());
        press(Qt::Key_Escape);
        QCOMPARE(m_questions.asked.size(), 2);
        QVERIFY(m_questions.respond(1));
        QTRY_VERIFY(!window->isVisible());
        m_questions.deferSheets = false;
    }
};

QTEST_MAIN(TestKeyboardWalk)
#include "tst_keyboardwalk.moc"
