#pragma once

#include "MonitorCall.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QWaitCondition>

#include <deque>

namespace quorvel {

// The call event a call-event script runs for.
enum ScriptCallState : int {
    RingEvent = 1,          // an incoming call rings
    IncomingEndEvent = 2,   // an incoming call ended (answered or missed)
    OutgoingStartEvent = 3, // a call placed here started at the router
    OutgoingEndEvent = 4,   // an outgoing call ended
};

// Runs the user's call-event scripts of the current location off the main thread and keeps what
// they return for the rest of the call, so that a script can hand a value from one event of a
// call to the next.
class QVScriptManager final
{
public:
    static QVScriptManager &sharedManager();

    QVScriptManager() = default;
    QVScriptManager(const QVScriptManager &) = delete;
    QVScriptManager &operator=(const QVScriptManager &) = delete;

    // Returns at once. The events of one call run one after the other, in the order raised (so
    // a value handed on is there for the next event); different calls run side by side, at most
    // maxBusyCalls of them: the scripts of further calls are left out (a flood of calls would
    // otherwise start a thread and a process for every one).
    void executeAppleScriptsWithCallState(int callState, const MonitorCall &call);
    static constexpr int maxBusyCalls = 32;

    // Forgets the values of a call that left the call list, once its queued events have run.
    void releaseCall(const QString &uid);

    // call UID -> key -> value that the call's scripts returned.
    QHash<QString, QHash<QString, QString>> execMemory() const;

    // The arguments every script of an event receives: number, name, address-book id, own number,
    // label, connection id, bundle identifier, memo subject, memo body.
    static QStringList baseArguments(const MonitorCall &call);

    // Waits until no script event is waiting or running (tests, and the end of the program).
    bool waitForIdle(int timeoutMs);

private:
    struct Job
    {
        int callState = 0;
        MonitorCall call;
    };

    void drain(const QString &uid);
    void runEvent(const Job &job);

    mutable QMutex m_mutex;
    QWaitCondition m_idle;
    QHash<QString, QHash<QString, QString>> m_execMemory;
    QHash<QString, std::deque<Job>> m_pending;
    // Released calls whose events are still queued or running.
    QSet<QString> m_released;
    int m_busyCalls = 0;
    // Scripts were left out since the last time none ran (logged once).
    bool m_leftOut = false;
};

} // namespace quorvel
