/*
 * Starts a router simulator on a loopback address of its own and points the global TR-064 port and
 * the alert presenter at it. It also builds assistant controllers whose device search goes to a
 * free loopback port, so each search ends quickly. The constructor starts the box, and reset()
 * wipes stored preferences and opens a fresh controller on the welcome page. next(), toLoginPage()
 * and pastLogin() walk the steps by pressing Next and waiting for each router check to end.
 * finish() waits out running saves and checks before dropping the controller, and the destructor
 * then undoes the global settings and stops the box.
 */
#pragma once

// A router simulator on a loopback address of the test's own, and an assistant controller whose
// search goes to a port on loopback where nobody answers, so it ends quickly.
#include "FakeBox.h"
#include "LocalizedStrings.h"
#include "QVAssistantViewController.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RVUserDefaults.h"
#include "RecordingPresenter.h"
#include "RouterPorts.h"
#include "UserDefaults.h"

#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <memory>

namespace quorvel::testing {

class AssistantFixture
{
public:
    explicit AssistantFixture(quint8 net, fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig())
        : box(std::move(config))
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        // Whether the start worked is kept in started for the tests to verify, and the ports the
        // box uses are read back through ports(), here and in host().
        started = box.start(fakebox::FakeBox::processLoopbackAddress(net), fakebox::FakeBoxPorts::any(), true);
        RouterPorts::tr064 = box.ports().tr064;
        RVApplicationHelper::setAlertPresenter(&alerts);
    }

    ~AssistantFixture()
    {
        finish();
        RVApplicationHelper::setAlertPresenter(nullptr);
        RouterPorts::restoreDefaults();
        box.stop();
    }

    // Forgets every location and makes a new controller, opened on its welcome page.
    void reset()
    {
        // Old saves and checks are waited out before the stored defaults are wiped, so none of
        // them is still running against the fresh domain.
        finish();
        RVUserDefaults::userDefaults().resetDomain();
        QVPreferencesManager::sharedManager().startUp();
        alerts.shown.clear();
        // Set again because a fixture constructed later points the shared presenter at its own
        // alerts.
        RVApplicationHelper::setAlertPresenter(&alerts);
        box.clearEvents();
        controller = std::make_unique<QVAssistantViewController>();
        using namespace std::chrono_literals;
        QVAssistantDatasource::SearchOptions options;
        QUdpSocket silent;
        // Port 0 lets the system choose a free loopback port, and its number becomes the search
        // destination; the short receive and completion times keep each search brief.
        silent.bind(QHostAddress::LocalHost, 0);
        options.destination = QHostAddress::LocalHost;
        options.port = silent.localPort();
        options.receiveTime = 50ms;
        options.completionTime = 100ms;
        controller->setSearchOptions(options);
        controller->openAssistant(false);
    }

    void finish()
    {
        if (!controller)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(controller->savesRunning(), 0, quorvel::test::hangMs);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checksRunning(), 0, quorvel::test::hangMs);
        controller.reset();
    }

    QString host() const { return box.address().toString() + QLatin1Char(':') + QString::number(box.ports().http); }
    QString user() const { return box.config().users.first().name; }
    QString password() const { return box.config().users.first().password; }

    // Next, and the router check it started, if any.
    static bool next(QVAssistantViewController &c)
    {
        c.chooseAssistant();
        // Returns false only when a check is still running after hangMs; the step reached is left
        // for the caller to compare.
        return QTest::qWaitFor([&c] { return !c.isChecking(); }, quorvel::test::hangMs);
    }

    // Welcome → router page (typed host) → login page.
    bool toLoginPage()
    {
        next(*controller);
        // Tab 1 is the typed-host tab, where Next is enabled without a selected row.
        controller->setTab(1);
        controller->setTypedHost(host());
        next(*controller);
        return controller->currentStep() == AssistantLogin;
    }

    // … → the page after the login.
    bool pastLogin()
    {
        if (!toLoginPage())
            return false;
        controller->setUserName(user());
        controller->setPassword(password());
        next(*controller);
        // Any step from AssistantRemote on counts, since a router without remote access goes
        // straight to AssistantSuccess.
        return controller->currentStep() >= AssistantRemote;
    }

    static QVariantMap storedEntry(const QString &uid)
    {
        return RVUserDefaults::userDefaults().value(QStringLiteral("Locations")).toMap().value(uid).toMap();
    }

    int eventCount(const QString &kind) const
    {
        int n = 0;
        for (const auto &event : box.events())
            n += event.kind == kind ? 1 : 0;
        return n;
    }

    fakebox::FakeBox box;
    bool started = false;
    RecordingPresenter alerts;
    std::unique_ptr<QVAssistantViewController> controller;
};

} // namespace quorvel::testing
