// The assistant as the program opens it: the status menu's Preferences entry while nothing is
// configured, and the first start of the shell leading through the assistant's window to a saved
// location whose call monitor then reads the router's feed, so that the next launch is a
// configured one.
#include "AppController.h"
#include "AssistantFixture.h"
#include "RouterExchange.h"
#include "AssistantWindow.h"
#include "CallMonitorFeed.h"
#include "DesktopShellViews.h"
#include "MemoryKeyring.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "NetworkReachability.h"
#include "RecordingQuestionPresenter.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "StreamListener.h"
#include "WindowRegistrations.h"
#include "ui_SetupWizard.h"

#include <QApplication>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

AssistantWindow *shownAssistant()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<AssistantWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// What one run of the program makes around its menus, as main() does; the call monitor reads
// the simulator's feed port.
struct Launch
{
    Launch(ShellMenuModel &menus, StatusMenuView &menuView, quint16 feedPort)
        : views(menuView.menu())
    {
        listener.setPort(feedPort);
        controller = std::make_unique<AppController>(menus, views, reachability, &listener);
        controller->awakeFromNib();
        controller->applicationDidFinishLaunching();
    }

    DesktopShellViews views;
    NetworkReachability reachability;
    StreamListener listener;
    std::unique_ptr<AppController> controller;
};

} // namespace

class TestAssistantShell : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    std::unique_ptr<AssistantFixture> m_f;
    RecordingQuestionPresenter m_questions;
    std::unique_ptr<ShellMenuModel> m_model;
    std::unique_ptr<StatusMenuView> m_view;
    std::unique_ptr<WindowRegistrations> m_windows;
    fakebox::CallMonitorFeed *m_feed = nullptr;

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        m_f = std::make_unique<AssistantFixture>(47);
        QVERIFY(m_f->started);
        auto feed = std::make_unique<fakebox::CallMonitorFeed>();
        m_feed = feed.get();
        QVERIFY2(m_f->box.addService(std::move(feed)), qPrintable(m_f->box.errorString()));
        m_f->reset();
        m_f->controller.reset();
        m_model = std::make_unique<ShellMenuModel>(m_questions);
        m_view = std::make_unique<StatusMenuView>(*m_model);
        m_windows = std::make_unique<WindowRegistrations>(*m_view);
        QVERIFY(ShellRegistry::shared().openAssistant);
    }

    void cleanupTestCase()
    {
        QTRY_COMPARE_WITH_TIMEOUT(QVAssistantViewController::sharedController().savesRunning(), 0, quorvel::test::hangMs);
        // The first location's import may still wait for the router: ended as at the program's end.
        RouterExchange::abortAll();
        m_windows.reset();
        m_view.reset();
        m_model.reset();
        m_f.reset();
        Keyring::setShared(nullptr);
    }

    void preferencesOpenTheAssistantWhileNothingIsConfigured()
    {
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
        m_model->openPreferenceWindow();
        AssistantWindow *window = shownAssistant();
        QVERIFY(window);
        QCOMPARE(window->ui().pages->currentWidget(), window->ui().welcomePage);
        // Opened from the menu, the welcome text names the program.
        QVERIFY(window->ui().welcomeText->text().contains(RVApplicationHelper::applicationBundleName()));
        window->ui().cancelButton->click();
        QVERIFY(!shownAssistant());
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
    }

    void theFirstStartLeadsToAConfiguredStart()
    {
        auto first = std::make_unique<Launch>(*m_model, *m_view, m_feed->port());
        // The first start opens the assistant with the layout's own texts.
        AssistantWindow *window = shownAssistant();
        QVERIFY(window);
        // The welcome points at the tray's icon; without a tray (offscreen) there is none.
        QCOMPARE(first->views.isWelcomeBubbleShown(), first->views.isTrayAvailable());
        auto &ui = window->ui();
        QCOMPARE(ui.pages->currentWidget(), ui.welcomePage);
        QVERIFY(!ui.welcomeText->text().contains(RVApplicationHelper::applicationBundleName()));
        QVAssistantViewController &controller = QVAssistantViewController::sharedController();
        using namespace std::chrono_literals;
        QVAssistantDatasource::SearchOptions options;
        options.destination = QHostAddress::LocalHost;
        options.port = 9;
        options.receiveTime = 50ms;
        options.completionTime = 100ms;
        controller.setSearchOptions(options);

        ui.startAssistantButton->click();
        ui.tabView->setCurrentIndex(1);
        ui.hostField->setText(m_f->host());
        ui.nextButton->click();
        QTRY_COMPARE(ui.pages->currentWidget(), ui.loginPage);
        ui.userField->setText(m_f->user());
        ui.passwordField->setText(m_f->password());
        ui.nextButton->click();
        QTRY_COMPARE(ui.pages->currentWidget(), ui.successPage);
        QVERIFY(!first->listener.isConnected());
        // Every import ends by asking the caller list to reload, whatever it brought.
        QObject importWatch;
        int imports = 0;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("RELOADCALLINGLIST"), &importWatch, [&imports](QObject *) { ++imports; });
        QSignalSpy finished(&controller, &QVAssistantViewController::saveFinished);
        ui.nextButton->click();
        QVERIFY(finished.wait(quorvel::test::hangMs));
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!shownAssistant());
        // The router's feed was switched on, and the shell's activation connects to it.
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        QTRY_VERIFY(first->listener.isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        m_feed->sendLine(fakebox::CallMonitorFeed::ringLine("14.12.26 20:00:00", 0, "0301234567", "5551", "SIP0"));
        QTRY_COMPARE(first->listener.monitorCalls().size(), 1);
        QCOMPARE(first->listener.monitorCalls().first().number, QStringLiteral("0301234567"));
        // The router's call list is fetched at once, without a Refresh.
        QTRY_VERIFY_WITH_TIMEOUT(imports >= 1, quorvel::test::hangMs);
        QTRY_VERIFY(QVCallinglist::sharedInstance()->updatingProfiles().isEmpty());
        QVERIFY(!m_f->box.requestLog().forPath(QStringLiteral("/fon_num/foncalls_list.lua")).isEmpty());

        // On disk: the location and the current one, as the next launch reads them.
        const QString uid = controller.savedUID();
        QVERIFY(!uid.isEmpty());
        UserDefaults onDisk(UserDefaults::standardPath());
        QVERIFY(onDisk.value(QStringLiteral("Locations")).toMap().contains(uid));
        QCOMPARE(onDisk.value(QStringLiteral("CurrentLocation")).toString(), uid);

        first.reset();
        QTRY_COMPARE(m_feed->clientCount(), 0);
        QVPreferencesManager::sharedManager().startUp();
        // The caller-list window a configured start opens has tests of its own.
        RVUserDefaults::userDefaults().setValue(QStringLiteral("showCallinglistOnStart"), 0);
        m_f->box.clearEvents();

        // The next launch: a configured start, no assistant and no welcome, the feed read again.
        Launch next(*m_model, *m_view, m_feed->port());
        QVERIFY(!shownAssistant());
        QVERIFY(!next.views.isWelcomeBubbleShown());
        QCOMPARE(QVPreferencesManager::sharedManager().currentUID(), uid);
        QTRY_VERIFY(next.listener.isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 0);
    }
};

QTEST_MAIN(TestAssistantShell)
#include "tst_assistantshell.moc"
