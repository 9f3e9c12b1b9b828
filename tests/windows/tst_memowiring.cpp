// The status menu's "menuMemos" and the shell's memo entries open the program's memo window.
#include "CallMemos.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "QVCallinglist.h"
#include "QVMemoDataSource.h"
#include "QVMemoWindow.h"
#include "QVPreferencesManager.h"
#include "RVUserDefaults.h"
#include "RecordingQuestionPresenter.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "TopLevelWindow.h"
#include "WindowRegistrations.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace quorvel;

namespace {
// Returns whatever the test helper finds of type QVMemoWindow among the top-level windows; the
// test checks it for null before use.
QVMemoWindow *memoWindow()
{
    return quorvel::test::topLevelWindow<QVMemoWindow>();
}
} // namespace

class TestMemoWiring : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests: English texts, the in-memory keyring as the shared one, fresh
    // user defaults, and a new location made current so that the test finds an active profile.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Keyring::setShared(&m_keyring);
        RVUserDefaults::userDefaults().resetDomain();
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        manager.startUp();
        manager.activateCurrentLocationForID(manager.addNewLocation());
    }

    // Clears the shared keyring before m_keyring is destroyed with the test object.
    void cleanupTestCase() { Keyring::setShared(nullptr); }

    void menuAndSearchesOpenTheWindow()
    {
        const QString profile = QVPreferencesManager::sharedManager().currentPreferences()->activeProfile();
        QVERIFY(!profile.isEmpty());
        // One stored memo for the active profile is what the memo counts of one below rely on.
        QVERIFY(CallMemos::setMemoForProfile(*QVCallinglist::sharedInstance(), profile, QStringLiteral("0301234567"),
                    QDateTime(QDate(2025, 6, 1), QTime(9, 0)), QStringLiteral("Offer"), QString())
            > 0);

        quorvel::testing::RecordingQuestionPresenter questions;
        ShellMenuModel model(questions);
        StatusMenuView menuView(model);
        // Made after the menu view, which it takes; the next check shows both memo entries of the
        // shell registry set.
        WindowRegistrations registrations(menuView);
        const ShellRegistry &shell = ShellRegistry::shared();
        QVERIFY(shell.openMemoWindow && shell.openMemoWindowWithSearchString);

        // The menu looks its windows up as it opens.
        menuView.refreshWindowItems();
        QAction *item = menuView.windowAction(QStringLiteral("menuMemos"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        item->trigger();
        QVMemoWindow *window = memoWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(QVMemoDataSource::sharedController().memos().size(), 1);
        window->close();

        // The call monitor's search: shown even without a memo for the number.
        shell.openMemoWindowWithSearchString(QStringLiteral("0309999999"), true);
        QVERIFY(window->isVisible());
        QVERIFY(QVMemoDataSource::sharedController().memos().isEmpty());
        window->close();

        // The command's search: nothing shown without a hit, shown with one.
        shell.openMemoWindowWithSearchString(QStringLiteral("zebra"), false);
        QVERIFY(!window->isVisible());
        shell.openMemoWindowWithSearchString(QStringLiteral("offer"), false);
        QVERIFY(window->isVisible());
        QCOMPARE(QVMemoDataSource::sharedController().memos().size(), 1);
        window->close();
    }

private:
    MemoryKeyring m_keyring;
};

QTEST_MAIN(TestMemoWiring)
#include "tst_memowiring.moc"
