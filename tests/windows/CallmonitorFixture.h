#pragma once

// The call monitor as the program runs it, without a router: a feed client fed line by line,
// the call-monitor controller registered as its window, a real store file, a real vCard folder,
// the desktop notification service recorded on the test's private bus, and a clock that moves
// only when told.
#include "CallMemos.h"
#include "CallMonitorServices.h"
#include "CallinglistFixture.h"
#include "Clock.h"
#include "ContactsFixture.h"
#include "FreedesktopNotificationCenter.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVCallmonitorController.h"
#include "QVPreferencesManager.h"
#include "QVScriptManager.h"
#include "RecordingNotificationServer.h"
#include "StreamListener.h"
#include "UserDefaults.h"

#include <QDBusConnection>

#include <memory>

namespace quorvel::testing {

// Memos for the end-of-call scripts, read from the test's store as the program's own source does.
class StoreMemos final : public MemoSource
{
public:
    explicit StoreMemos(QVCallinglist &store) : m_store(store) { }
    QStringList getDetailMemoWithID(qint64 memoID) override
    {
        const MemoDetailRow memo = CallMemos::getDetailMemoWithID(m_store, memoID);
        return memo.isValid() ? QStringList { memo.subject, memo.body, memo.phoneNumber } : QStringList();
    }

private:
    QVCallinglist &m_store;
};

// Counts the posts of one named notification.
class PostCounter final : public QObject
{
public:
    explicit PostCounter(const QString &name)
    {
        NotificationCenter::defaultCenter().addObserver(name, this, [this](QObject *) { ++count; });
    }
    ~PostCounter() override { NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

class CallmonitorFixture
{
public:
    // location: the current location to use (a router fixture's); a new one for profile 1 otherwise.
    explicit CallmonitorFixture(std::shared_ptr<QVPreferences> location = nullptr)
        : location(location ? std::move(location) : QVPreferences::initWithProfileID(1))
        , center(QDBusConnection::sessionBus())
        , listener(&center)
        , controller(listener, &calls.store())
        , memos(calls.store())
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        if (this->location->activeProfile().isEmpty())
            this->location->setActiveProfileInt(1);
        // The window rather than desktop notifications announces the calls.
        this->location->setUseNotifier(false);
        this->location->setUseNotifications(false);
        this->location->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        QVPreferencesManager::sharedManager().setCurrentPreferences(this->location);
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(QStringLiteral("monitorOpenExternCalls"), true);
        for (const char *key : { "monitorAlwaysOnTop", "monitorExpanded", "UseWindowAnimation" })
            defaults.remove(QString::fromLatin1(key));
        CallMonitorServices::registerDisplay(&controller);
        CallMonitorServices::registerMemos(&memos);
        controller.setLinkOpener([this](const QString &link) {
            openedLinks << link;
            return true;
        });
    }

    ~CallmonitorFixture()
    {
        QVScriptManager::sharedManager().waitForIdle(20000);
        CallMonitorServices::registerDisplay(nullptr);
        CallMonitorServices::registerMemos(nullptr);
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }

    // One feed line; the connection id, number and own number as the router sends them.
    void ring(int conn, const QString &number, const QString &line = QStringLiteral("5551"))
    {
        feed(QStringLiteral("t;RING;%1;%2;%3;SIP0;").arg(conn).arg(number, line));
    }
    void callFromTelephone(int conn, const QString &number, const QString &device = QStringLiteral("10"))
    {
        feed(QStringLiteral("t;CALL;%1;%2;5551;%3;SIP0;").arg(conn).arg(device, number));
    }
    void connect(int conn, const QString &device = QStringLiteral("10"))
    {
        feed(QStringLiteral("t;CONNECT;%1;%2;0301234;").arg(conn).arg(device));
    }
    void disconnect(int conn, int seconds = 0) { feed(QStringLiteral("t;DISCONNECT;%1;%2;").arg(conn).arg(seconds)); }
    void feed(const QString &line) { listener.handleMessage(line.toUtf8()); }

    const MonitorCall &call(int row) const { return listener.monitorCalls().at(row); }

    ManualClock clock { QDateTime(QDate(2025, 6, 15), QTime(12, 0)) };
    ScopedClock scopedClock { &clock };
    CallinglistFixture calls;
    std::shared_ptr<QVPreferences> location;
    test::RecordingNotificationServer server;
    FreedesktopNotificationCenter center;
    StreamListener listener;
    QVCallmonitorController controller;
    StoreMemos memos;
    QStringList openedLinks;
};

} // namespace quorvel::testing
