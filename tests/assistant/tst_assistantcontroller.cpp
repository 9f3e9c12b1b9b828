// The assistant's step machine, driven without widgets against the router simulator.
#include "AssistantFixture.h"
#include "MemoryKeyring.h"

#include <QSignalSpy>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::testing;
using Button = QVAssistantViewController::Button;

namespace {

const Button kHidden{ false, QString() };

Button shown(const QString &title)
{
    return { true, title };
}

fakebox::FakeBoxConfig remoteRouter()
{
    fakebox::FakeBoxConfig config;
    config.variables.insert(QStringLiteral("ddns:settings/account0/domain"), QStringLiteral("home.example.org"));
    config.variables.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("1"));
    config.variables.insert(QStringLiteral("remoteman:settings/username"), QStringLiteral("remote"));
    return config;
}

} // namespace

class TestAssistantController : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    std::unique_ptr<AssistantFixture> m_router;
    std::unique_ptr<AssistantFixture> m_remote;

    AssistantFixture &router() { return *m_router; }

    // The visible next button keeps its last title, so only visibility is compared for it
    // when hidden.
    static void compareButtons(const QVAssistantViewController &c, bool backVisible, const Button &next)
    {
        QCOMPARE(c.backButton().visible, backVisible);
        if (backVisible)
            QCOMPARE(c.backButton().title, QStringLiteral("Back"));
        QCOMPARE(c.nextButton().visible, next.visible);
        if (next.visible)
            QCOMPARE(c.nextButton().title, next.title);
    }

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        m_router = std::make_unique<AssistantFixture>(43);
        m_remote = std::make_unique<AssistantFixture>(44, remoteRouter());
        QVERIFY(m_router->started);
        QVERIFY(m_remote->started);
    }

    void cleanupTestCase()
    {
        m_router.reset();
        m_remote.reset();
        Keyring::setShared(nullptr);
    }

    void init() { router().reset(); }

    void openingShowsTheWelcomePage()
    {
        auto &c = *router().controller;
        QCOMPARE(c.currentStep(), int(AssistantWelcome));
        QCOMPARE(c.shownPage(), AssistantWelcome);
        compareButtons(c, false, kHidden);
        QVERIFY(c.welcomeText().contains(RVApplicationHelper::applicationBundleName()));
        QVERIFY(c.successText().contains(RVApplicationHelper::applicationBundleName()));
        // With the flag the layout's own texts stay.
        c.openAssistant(true);
        QVERIFY(c.welcomeText().isEmpty());
        QVERIFY(c.successText().isEmpty());
    }

    void theRouterPageSearches()
    {
        auto &c = *router().controller;
        QSignalSpy devices(&c, &QVAssistantViewController::devicesChanged);
        c.chooseAssistant();
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        QCOMPARE(c.shownPage(), AssistantRouter);
        QCOMPARE(c.tab(), 0);
        compareButtons(c, true, kHidden);
        QVERIFY(c.isSearching());
        QVERIFY(devices.wait(5000));
        QVERIFY(!c.isSearching());
        QVERIFY(c.devices().isEmpty());
    }

    void tabsSetTheButtons()
    {
        auto &c = *router().controller;
        c.chooseAssistant();
        c.setTab(1);
        compareButtons(c, true, shown(QStringLiteral("Next")));
        c.setTab(0);
        compareButtons(c, true, kHidden);
    }

    void typedHosts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("alert");
        QTest::newRow("empty") << QString() << int(AssistantRouter) << false;
        QTest::newRow("blanks") << QStringLiteral("   ") << int(AssistantRouter) << false;
        QTest::newRow("a path") << QStringLiteral("fritz.box/x") << int(AssistantRouter) << true;
        QTest::newRow("the router") << QStringLiteral("ROUTER") << int(AssistantLogin) << false;
        QTest::newRow("the router with blanks") << QStringLiteral(" ROUTER ") << int(AssistantLogin) << false;
    }

    void typedHosts()
    {
        QFETCH(QString, typed);
        QFETCH(int, step);
        QFETCH(bool, alert);
        typed.replace(QStringLiteral("ROUTER"), router().host());
        auto &c = *router().controller;
        c.chooseAssistant();
        c.setTab(1);
        c.setTypedHost(typed);
        c.chooseAssistant();
        QCOMPARE(c.currentStep(), step);
        QCOMPARE(int(c.shownPage()), step);
        QCOMPARE(router().alerts.shown.size(), alert ? 1 : 0);
        if (step == AssistantLogin) {
            QCOMPARE(c.choosenHost(), router().host());
            compareButtons(c, true, shown(QStringLiteral("Next")));
            QCOMPARE(c.datasource()->preferences().name, QStringLiteral("FRITZ!Box Fon WLAN 7390"));
        }
    }

    void aHostWithoutDefinitionsStays()
    {
        router().box.config().emptyDefinitions = true;
        auto &c = *router().controller;
        c.chooseAssistant();
        c.setTab(1);
        c.setTypedHost(router().host());
        c.chooseAssistant();
        router().box.config().emptyDefinitions = false;
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        QCOMPARE(router().alerts.bodies(), QStringList{ tr_(QStringLiteral("assistantErrorConfig")) });
        QVERIFY(c.buttonsEnabled());
    }

    void aChosenRowGoesToTheLoginPage()
    {
        auto &c = *router().controller;
        c.chooseAssistant();
        c.datasource()->addReply("SERVER: UPnP/1.0 AVM Box\r\n", router().host());
        c.chooseRow(0);
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        QCOMPARE(c.shownPage(), AssistantLogin);
        QCOMPARE(c.choosenHost(), router().host());
        // Back on tab 0: the choice is forgotten and next hides.
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        QCOMPARE(c.choosenHost(), QString());
        compareButtons(c, true, kHidden);
    }

    void backFromTheRouterPageHidesBothButtons()
    {
        auto &c = *router().controller;
        c.chooseAssistant();
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantWelcome));
        QCOMPARE(c.shownPage(), AssistantWelcome);
        compareButtons(c, false, kHidden);
    }

    void backFromTheLoginPageOnTabOne()
    {
        auto &c = *router().controller;
        QVERIFY(router().toLoginPage());
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        compareButtons(c, true, shown(QStringLiteral("Next")));
    }

    void aWrongPasswordStaysOnTheLoginPage()
    {
        auto &c = *router().controller;
        QVERIFY(router().toLoginPage());
        c.setUserName(router().user());
        c.setPassword(QStringLiteral("wrong"));
        c.chooseAssistant();
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        QCOMPARE(c.shownPage(), AssistantLogin);
        QVERIFY(c.buttonsEnabled());
    }

    void remoteAccessOffSkipsToTheLastPage()
    {
        auto &c = *router().controller;
        QVERIFY(router().pastLogin());
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        QCOMPARE(c.shownPage(), AssistantSuccess);
        compareButtons(c, false, shown(QStringLiteral("Save")));
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp4"));
        // Back returns to the page that was shown before: the login page.
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        QCOMPARE(c.shownPage(), AssistantLogin);
        compareButtons(c, true, shown(QStringLiteral("Next")));
    }

    void remoteAccessOnShowsTheRemotePage()
    {
        m_remote->reset();
        auto &c = *m_remote->controller;
        QVERIFY(m_remote->pastLogin());
        QCOMPARE(c.currentStep(), int(AssistantRemote));
        QCOMPARE(c.shownPage(), AssistantRemote);
        QCOMPARE(c.remotePasswordTitle(), tr_(QStringLiteral("remotePassTitle")));
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp3"));
        compareButtons(c, true, shown(QStringLiteral("Next")));
        c.chooseAssistant();
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        compareButtons(c, false, shown(QStringLiteral("Save")));
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantRemote));
        QCOMPARE(c.shownPage(), AssistantRemote);
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        // With the remote page left out by choice, the login leads to the last page.
        c.setSkipRemoteAccess(true);
        c.chooseAssistant();
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        m_remote->finish();
    }

    void buttonsAreDisabledDuringACheck()
    {
        auto &c = *router().controller;
        QVERIFY(router().toLoginPage());
        c.setUserName(router().user());
        c.setPassword(router().password());
        QList<bool> enabled;
        connect(&c, &QVAssistantViewController::changed, this, [&] { enabled.append(c.buttonsEnabled()); });
        // A second press while the check spins the event loop does nothing.
        int pressesDuringCheck = 0;
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            if (!c.buttonsEnabled()) {
                ++pressesDuringCheck;
                c.chooseAssistant();
                c.lastStep();
            }
        });
        press.start(0);
        c.chooseAssistant();
        press.stop();
        QVERIFY(enabled.contains(false));
        QVERIFY(pressesDuringCheck > 0);
        QVERIFY(c.buttonsEnabled());
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        QCOMPARE(c.shownPage(), AssistantSuccess);
    }

    void helpTextKeys()
    {
        auto &c = *router().controller;
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp0"));
        c.chooseAssistant();
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp1"));
        QCOMPARE(c.helpText(), tr_(QStringLiteral("assistantHelp1")));
        c.setTab(1);
        c.setTypedHost(router().host());
        c.chooseAssistant();
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp2"));
    }

    void manualSetUpAndCancelHideTheWindow()
    {
        auto &c = *router().controller;
        int manual = 0;
        c.setManualSetUp([&manual] { ++manual; });
        QSignalSpy hidden(&c, &QVAssistantViewController::windowHideRequested);
        c.chooseManual();
        QCOMPARE(manual, 1);
        c.cancel();
        QCOMPARE(hidden.count(), 2);
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
    }
};

QTEST_GUILESS_MAIN(TestAssistantController)
#include "tst_assistantcontroller.moc"
