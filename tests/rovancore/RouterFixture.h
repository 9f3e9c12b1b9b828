#pragma once

// A router simulator on a loopback address of the test's own, a location pointing at it, an
// injected clock shared by both, and a recorder in place of the alert box.
#include "AnsweringConfirmer.h"
#include "Clock.h"
#include "FakeBox.h"
#include "LocalizedStrings.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "RVApplicationHelper.h"
#include "RVCertificatePinning.h"
#include "RecordingPresenter.h"
#include "RouterPorts.h"
#include "Timeouts.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace quorvel::testing {

class RouterFixture
{
public:
    explicit RouterFixture(const QString &address, fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig())
        : m_scopedClock(&clock), box(std::move(config))
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        box.setClock([this] { return clock.msecsSinceEpoch(); });
        started = box.start(address, fakebox::FakeBoxPorts::any(), true);
        RouterPorts::tr064 = box.ports().tr064;
        RVApplicationHelper::setAlertPresenter(&alerts);
        RVCertificatePinning::setConfirmer(&confirmer);

        location = QVPreferences::initWithProfileID(1);
        location->setHostName(address + QLatin1Char(':') + QString::number(box.ports().http));
        location->setPassWord(box.config().users.first().password);
        location->setRemoteHostName(address);
        location->setRemotesslPort(box.ports().https);
        location->setRemoteUserName(box.config().remoteUser);
        location->setRemotePassWord(box.config().remotePassword);
        location->setUseLUA(box.config().firmware == fakebox::FirmwareKind::Lua
            || box.config().firmware == fakebox::FirmwareKind::LuaWithoutRights);
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
    }

    ~RouterFixture()
    {
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        RVCertificatePinning::setConfirmer(nullptr);
        RVApplicationHelper::setAlertPresenter(nullptr);
        RouterPorts::restoreDefaults();
        Timeouts::restoreDefaults();
        box.stop();
    }

    QVSessionManager &session() const { return *location->sessionManager(); }

    // The login page hands out a challenge as the router does and answers every login response
    // with the given bytes (a refusal, a web page, garbage).
    void answerLoginResponsesWith(const QByteArray &answer)
    {
        box.addPage(QStringLiteral("/login_sid.lua"), [answer](const fakebox::HttpRequest &request, fakebox::FakeBox &) {
            if (request.fields().contains(QStringLiteral("response")))
                return fakebox::HttpResponse::text(200, answer);
            return fakebox::HttpResponse::text(200,
                QByteArray("<SessionInfo><SID>0000000000000000</SID><Challenge>1234abcd</Challenge>"
                           "<BlockTime>0</BlockTime><Rights></Rights></SessionInfo>"));
        });
    }

    // Requests the box saw for a path, in order.
    QList<fakebox::LoggedRequest> requestsFor(const QString &path) const { return box.requestLog().forPath(path); }
    int count(const QString &path) const { return static_cast<int>(requestsFor(path).size()); }

    ManualClock clock;

private:
    ScopedClock m_scopedClock;

public:
    fakebox::FakeBox box;
    bool started = false;
    RecordingPresenter alerts;
    AnsweringConfirmer confirmer;
    std::shared_ptr<QVPreferences> location;
};

// The values of the simulator's recorded events of one kind ("dial", "wlan", ...), oldest first.
inline QStringList eventsOf(const RouterFixture &f, const QString &kind)
{
    QStringList values;
    for (const auto &event : f.box.events()) {
        if (event.kind == kind)
            values << event.value;
    }
    return values;
}

// Runs fn on a thread of its own while this thread keeps the simulator answering. False when fn
// did not finish within the hang bound (the thread is still joined).
template<typename Fn> bool runOnWorker(Fn fn)
{
    std::atomic<bool> done { false };
    std::thread worker([&] {
        fn();
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, quorvel::test::hangMs);
    worker.join();
    return finished;
}

} // namespace quorvel::testing
