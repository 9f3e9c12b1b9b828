// The assistant's step machine, driven without widgets against the router simulator.
#include "AssistantFixture.h"
#include "MemoryKeyring.h"
#include "Timeouts.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::testing;
using Button = QVAssistantViewController::Button;

namespace {

// compareButtons ignores the title of a hidden button, so an empty title is enough here.
const Button kHidden{ false, QString() };

Button shown(const QString &title)
{
    return { true, title };
}

// A ddns domain, remote access on and a remote user name make a router whose login is followed by
// the remote page.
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
    // Two simulators on loopback nets 43 and 44: most tests use m_router, and only the remote-page
    // test uses m_remote.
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
        // m_remote is built second, so the alert presenter points at its alerts until
        // router().reset() in init points it back.
        m_remote = std::make_unique<AssistantFixture>(44, remoteRouter());
        QVERIFY(m_router->started);
        QVERIFY(m_remote->started);
    }

    void cleanupTestCase()
    {
        // Each fixture's destructor waits for its controller's jobs and clears the global
        // presenter and ports.
        m_router.reset();
        m_remote.reset();
        Keyring::setShared(nullptr);
    }

    // Every test gets a fresh controller on the welcome page and no stored locations.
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
        AssistantFixture::next(c);
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        QCOMPARE(c.shownPage(), AssistantRouter);
        QCOMPARE(c.tab(), 0);
        compareButtons(c, true, shown(QStringLiteral("Next")));
        QVERIFY(!c.nextEnabled());
        QVERIFY(c.isSearching());
        // devicesChanged fires once when the search ends; nobody answers at the search port, so
        // the list stays empty.
        QTRY_COMPARE(devices.size(), 1);
        QVERIFY(!c.isSearching());
        QVERIFY(c.devices().isEmpty());
    }

    // Both tabs go on with Next; on the found routers' tab it waits for a selected row.
    void tabsSetTheButtons()
    {
        auto &c = *router().controller;
        AssistantFixture::next(c);
        compareButtons(c, true, shown(QStringLiteral("Next")));
        // Tab 0 lists found routers and none is selected, so Next is off there; tab 1 turns it on.
        QVERIFY(!c.nextEnabled());
        c.setTab(1);
        compareButtons(c, true, shown(QStringLiteral("Next")));
        QVERIFY(c.nextEnabled());
        c.setTab(0);
        compareButtons(c, true, shown(QStringLiteral("Next")));
        QVERIFY(!c.nextEnabled());
    }

    // The keys select a row without going on; Next then checks that router.
    void aSelectedRowGoesOnWithNext()
    {
        auto &c = *router().controller;
        AssistantFixture::next(c);
        QTRY_VERIFY(!c.isSearching());
        // A search answer naming the simulator's host gives the list a row 0.
        c.datasource()->addReply("SERVER: UPnP/1.0 AVM Box\r\n", router().host());
        c.selectRow(0);
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        QCOMPARE(c.choosenHost(), router().host());
        QVERIFY(c.nextEnabled());
        QVERIFY(AssistantFixture::next(c));
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        QCOMPARE(c.foundRouterText(), tr_(QStringLiteral("assistantFoundRouter"))
                                          .arg(QStringLiteral("FRITZ!Box Fon WLAN 7390"), router().host()));
        // After going back, selectRow(-1) clears the choice, and Next then stays on the router
        // page.
        c.lastStep();
        c.selectRow(-1);
        QVERIFY(!c.nextEnabled());
        c.chooseAssistant();
        QCOMPARE(c.currentStep(), int(AssistantRouter));
    }

    void typedHosts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("alert");
        // Empty and blank input stay on the router page without an alert; a path stays there with
        // one alert.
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
        // ROUTER is replaced by the simulator's host, so the last two rows type a reachable host,
        // once with blanks around it.
        typed.replace(QStringLiteral("ROUTER"), router().host());
        auto &c = *router().controller;
        AssistantFixture::next(c);
        c.setTab(1);
        c.setTypedHost(typed);
        AssistantFixture::next(c);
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
        // The setting is put back before any compare, since a failing compare returns at once and
        // the fixture's box is shared with later tests.
        router().box.config().emptyDefinitions = true;
        auto &c = *router().controller;
        AssistantFixture::next(c);
        c.setTab(1);
        c.setTypedHost(router().host());
        AssistantFixture::next(c);
        router().box.config().emptyDefinitions = false;
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        // The only alert is the config error, and the buttons are usable again afterwards.
        QCOMPARE(router().alerts.bodies(), QStringList{ tr_(QStringLiteral("assistantErrorConfig")) });
        QVERIFY(c.buttonsEnabled());
    }

    void aChosenRowGoesToTheLoginPage()
    {
        auto &c = *router().controller;
        AssistantFixture::next(c);
        c.datasource()->addReply("SERVER: UPnP/1.0 AVM Box\r\n", router().host());
        c.chooseRow(0);
        // Unlike selectRow, chooseRow goes on by itself, so the step change is waited for with
        // QTRY.
        QTRY_COMPARE(c.currentStep(), int(AssistantLogin));
        QCOMPARE(c.shownPage(), AssistantLogin);
        QCOMPARE(c.choosenHost(), router().host());
        // Back on tab 0: the choice is forgotten and next waits for another.
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantRouter));
        QCOMPARE(c.choosenHost(), QString());
        QVERIFY(!c.nextEnabled());
    }

    void backFromTheRouterPageHidesBothButtons()
    {
        auto &c = *router().controller;
        AssistantFixture::next(c);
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
        AssistantFixture::next(c);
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
        // On the last page Back is hidden and Next reads Save.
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
        // Makes m_remote's controller and points the alert presenter at m_remote; the next init
        // points it back.
        m_remote->reset();
        auto &c = *m_remote->controller;
        QVERIFY(m_remote->pastLogin());
        QCOMPARE(c.currentStep(), int(AssistantRemote));
        QCOMPARE(c.shownPage(), AssistantRemote);
        QCOMPARE(c.remotePasswordTitle(), tr_(QStringLiteral("remotePassTitle")));
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp3"));
        compareButtons(c, true, shown(QStringLiteral("Next")));
        AssistantFixture::next(c);
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        compareButtons(c, false, shown(QStringLiteral("Save")));
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantRemote));
        QCOMPARE(c.shownPage(), AssistantRemote);
        c.lastStep();
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        // With the remote page left out by choice, the login leads to the last page.
        c.setSkipRemoteAccess(true);
        AssistantFixture::next(c);
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        // Its jobs are waited out so nothing keeps running against m_remote during later tests.
        m_remote->finish();
    }

    // The check runs on a job: the event loop turns, the buttons wait, Cancel stops it at once.
    void buttonsWaitDuringACheck()
    {
        auto &c = *router().controller;
        QVERIFY(router().toLoginPage());
        c.setUserName(router().user());
        c.setPassword(router().password());
        c.chooseAssistant();
        QVERIFY(c.isChecking());
        QVERIFY(!c.buttonsEnabled());
        QVERIFY(!c.nextEnabled());
        // Presses while it runs do nothing.
        c.chooseAssistant();
        c.lastStep();
        QTRY_VERIFY(!c.isChecking());
        QVERIFY(c.buttonsEnabled());
        // m_router has remote access off, so the login check lands on the success page despite the
        // ignored presses.
        QCOMPARE(c.currentStep(), int(AssistantSuccess));
        QCOMPARE(c.shownPage(), AssistantSuccess);
        // The telephone that rings first by its name, its port beside it.
        const AssistantSettings &found = c.datasource()->preferences();
        QVERIFY(!found.dialPortName.isEmpty());
        // The summary takes the fourth prefix, and the dial port name with its port in brackets.
        QCOMPARE(c.summaryText(), tr_(QStringLiteral("assistantSummary"))
                                      .arg(QStringLiteral("FRITZ!Box Fon WLAN 7390"), router().host(),
                                          found.prefixis.value(3),
                                          QStringLiteral("%1 (%2)").arg(found.dialPortName, found.dialPort)));
    }

    // A router that does not answer: Cancel closes the window at once and stops the check; its
    // late end changes nothing.
    void cancelStopsTheCheck_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("router check") << int(AssistantRouter);
        QTest::newRow("login check") << int(AssistantLogin);
    }

    void cancelStopsTheCheck()
    {
        QFETCH(int, step);
        auto &c = *router().controller;
        if (step == AssistantLogin) {
            QVERIFY(router().toLoginPage());
            c.setUserName(router().user());
            c.setPassword(router().password());
        } else {
            AssistantFixture::next(c);
            c.setTab(1);
            c.setTypedHost(router().host());
        }
        // Every request now goes unanswered until the guard clears the failures, even if a compare
        // returns early.
        router().box.failNext(fakebox::FailureMode::NoAnswer, QString(), -1);
        const auto answerAgain = qScopeGuard([this] { router().box.clearFailures(); });
        // Only the cancel can end the check: the no-response timers are out of reach.
        for (std::atomic<int> *ms : {&Timeouts::routerCommandMs, &Timeouts::routerLoginMs, &Timeouts::routerStallMs,
                                     &Timeouts::routerAnswerMs, &Timeouts::tcpProbeMs})
            *ms = 600'000;
        // Restored by the guard so the raised timeouts do not reach later tests.
        const auto restoreTimeouts = qScopeGuard([] { Timeouts::restoreDefaults(); });
        QSignalSpy hidden(&c, &QVAssistantViewController::windowHideRequested);
        c.chooseAssistant();
        QVERIFY(c.isChecking());
        // Cancel comes only after the box has logged a request, so the check is really waiting on
        // the router.
        QTRY_VERIFY(router().box.requestLog().count() > 0);
        QElapsedTimer clock;
        clock.start();
        c.cancel();
        // cancel() requests hiding once and clears isChecking at once; the job count is then
        // waited down to zero.
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!c.isChecking());
        QTRY_COMPARE(c.checksRunning(), 0);
        // The whole cancel must finish in less than hangMs, far below the 600'000 ms, ten-minute
        // timeouts.
        QVERIFY2(clock.elapsed() < quorvel::test::hangMs, qPrintable(QString::number(clock.elapsed())));
        // The step stays where the check began, and no alert is shown.
        QCOMPARE(c.currentStep(), step);
        QVERIFY2(router().alerts.shown.isEmpty(), qPrintable(router().alerts.bodies().join(QLatin1Char('\n'))));
    }

    // In the assistant a refused password is about the password typed on its page.
    void aRefusedPasswordPointsToThisPage()
    {
        auto &c = *router().controller;
        QVERIFY(router().toLoginPage());
        c.setUserName(router().user());
        c.setPassword(QStringLiteral("wrong"));
        QVERIFY(AssistantFixture::next(c));
        QCOMPARE(c.currentStep(), int(AssistantLogin));
        QTRY_VERIFY(!router().alerts.shown.isEmpty());
        // The assistant's own wrong-password text is shown, not the general one.
        QVERIFY(router().alerts.bodies().contains(tr_(QStringLiteral("assistantWrongPass"))));
        QVERIFY(!router().alerts.bodies().contains(tr_(QStringLiteral("errorWrongPass"))));
    }

    void helpTextKeys()
    {
        auto &c = *router().controller;
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp0"));
        AssistantFixture::next(c);
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp1"));
        QCOMPARE(c.helpText(), tr_(QStringLiteral("assistantHelp1")));
        c.setTab(1);
        c.setTypedHost(router().host());
        AssistantFixture::next(c);
        QCOMPARE(c.helpTextKey(), QStringLiteral("assistantHelp2"));
    }

    void manualSetUpAndCancelHideTheWindow()
    {
        auto &c = *router().controller;
        int manual = 0;
        // The manual set-up callback runs once, on chooseManual.
        c.setManualSetUp([&manual] { ++manual; });
        QSignalSpy hidden(&c, &QVAssistantViewController::windowHideRequested);
        c.chooseManual();
        QCOMPARE(manual, 1);
        c.cancel();
        // chooseManual and cancel each request hiding once, which gives two signals, and nothing
        // is stored.
        QCOMPARE(hidden.count(), 2);
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
    }
};

QTEST_GUILESS_MAIN(TestAssistantController)
#include "tst_assistantcontroller.moc"
