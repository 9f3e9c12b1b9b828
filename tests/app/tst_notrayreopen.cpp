// Without a tray the program's windows are the only way back to it: a request to open one
// (the desktop entry's actions, `quorvel --caller-list`, the menus) must end with that window
// shown, not minimised, on its screen and active, whatever became of it before. A minimised
// window stays "visible" to Qt, so a plain show() left it minimised, and a desktop without a
// taskbar offers no other way to bring it back.
#include "AssistantWindow.h"
#include "MemoryKeyring.h"
#include "PreferencesWindow.h"
#include "QVCallerlistWindow.h"
#include "QVMemoWindow.h"
#include "QVNewCallWindow.h"
#include "QVPreferencesManager.h"
#include "RVUserDefaults.h"
#include "RecordingQuestionPresenter.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "TopLevelWindow.h"
#include "UserDefaults.h"
#include "WindowRegistrations.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <functional>

using namespace quorvel;

// Runs each of four window requests against each of four prior states of that window, and checks
// the state in which it ends.
class TestNoTrayReopen : public QObject
{
    Q_OBJECT

private:
    // Installed as the shared keyring for the whole run and cleared in cleanupTestCase before this
    // member is destroyed.
    MemoryKeyring m_keyring;
    // These form a dependency chain built in initTestCase. The model takes the presenter, the menu
    // view takes the model, and the window registrations take the menu view.
    std::unique_ptr<testing::RecordingQuestionPresenter> m_questions;
    std::unique_ptr<ShellMenuModel> m_model;
    std::unique_ptr<StatusMenuView> m_menuView;
    std::unique_ptr<WindowRegistrations> m_windows;

    // inherits() matches by the fully qualified class name, which is why the request table below
    // spells out the namespace. If several visible windows match, the first in topLevelWidgets
    // order is returned.
    static QWidget *shownWindow(const char *className)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->inherits(className) && window->isVisible())
                return window;
        }
        return nullptr;
    }

private slots:
    // Creates a new location and makes it current, pointing it at a host with no server. Window
    // animation is also turned off in defaults before any window is created.
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        RVUserDefaults::userDefaults().resetDomain();
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        manager.startUp();
        // The new location is activated at once, so currentPreferences() below refers to it.
        manager.activateCurrentLocationForID(manager.addNewLocation());
        // Nothing answers on this address.
        manager.currentPreferences()->setHostName(QStringLiteral("127.0.107.9"));
        m_questions = std::make_unique<testing::RecordingQuestionPresenter>();
        m_model = std::make_unique<ShellMenuModel>(*m_questions);
        m_menuView = std::make_unique<StatusMenuView>(*m_model);
        // Built last because it needs the menu view, which needs the model and the presenter.
        m_windows = std::make_unique<WindowRegistrations>(*m_menuView);
    }

    void cleanupTestCase()
    {
        // Windows are closed while the registrations they were opened through still exist. The
        // shared keyring pointer is cleared before m_keyring goes away.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
        m_windows.reset();
        Keyring::setShared(nullptr);
    }

    void requestedWindowComesBack_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("before");
        // Sixteen rows in all: four windows times four prior states.
        for (const char *window : { "caller-list", "new-call", "memos", "preferences" }) {
            for (const char *before : { "closed", "minimised", "off the screen", "behind another" })
                QTest::addRow("%s %s", window, before) << QString::fromLatin1(window) << QString::fromLatin1(before);
        }
    }

    void requestedWindowComesBack()
    {
        QFETCH(QString, window);
        QFETCH(QString, before);
        // Maps each row's window name to the class name used by shownWindow and to the request
        // that opens the window. at() below throws for any name not listed, so every data row must
        // use one of these four keys.
        const std::map<QString, std::pair<const char *, std::function<void()>>> requests {
            { QStringLiteral("caller-list"),
                { "quorvel::QVCallerlistWindow", [] { ShellRegistry::shared().openCallinglistWindow(); } } },
            { QStringLiteral("new-call"),
                { "quorvel::QVNewCallWindow", [] { ShellRegistry::shared().openNewCallWindow(true); } } },
            { QStringLiteral("memos"), { "quorvel::QVMemoWindow", [] { ShellRegistry::shared().openMemoWindow(); } } },
            { QStringLiteral("preferences"),
                { "quorvel::PreferencesWindow", [] { ShellRegistry::shared().openPreferenceWindow(); } } },
        };
        const auto &[className, open] = requests.at(window);

        // Every window shut first, as after Escape in each.
        for (QWidget *shown : QApplication::topLevelWidgets())
            shown->close();
        // This first request only locates the window and its screen. The second request, made
        // after the prior state is set up, is the one under test.
        open();
        QWidget *target = shownWindow(className);
        QVERIFY(target);
        // Taken before any move, so the checks below compare against the screen the window started
        // on.
        const QRect screen = target->screen()->availableGeometry();
        if (before == QLatin1String("closed")) {
            target->close();
        } else if (before == QLatin1String("minimised")) {
            target->showMinimized();
            // Minimising may not take effect at once, so the state is polled before the test goes
            // on.
            QTRY_VERIFY(target->isMinimized());
        } else if (before == QLatin1String("off the screen")) {
            // 400 pixels past the right and bottom edges puts the top-left corner outside the
            // available area, which the contains() check below catches.
            target->move(screen.right() + 400, screen.bottom() + 400);
        } else {
            // The caller list is opened over the target. When the target is the caller list
            // itself, the memo window is opened as well so that something else is in front.
            ShellRegistry::shared().openCallinglistWindow();
            if (window == QLatin1String("caller-list"))
                ShellRegistry::shared().openMemoWindow();
        }

        open();
        // Showing and activation are polled because the window system may apply them late. Between
        // those two checks, the frame must overlap the screen and its top-left corner must lie on
        // it.
        QTRY_VERIFY(target->isVisible());
        QVERIFY(!target->isMinimized());
        QVERIFY2(screen.intersects(target->frameGeometry()), qPrintable(before));
        QVERIFY2(screen.contains(target->frameGeometry().topLeft()), qPrintable(before));
        QTRY_COMPARE(QApplication::activeWindow(), target);
    }
};

// Real widgets are created, so this needs the full application main, not the guiless one.
QTEST_MAIN(TestNoTrayReopen)
#include "tst_notrayreopen.moc"
