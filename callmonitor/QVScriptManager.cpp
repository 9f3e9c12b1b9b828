/*
 * Runs the scripts of each call event on one thread per call and keeps the "key:value" results
 * they return for later events of that call. executeAppleScriptsWithCallState queues a job and,
 * for a call without a queue, starts a thread running drain, which pops jobs under m_mutex and
 * runs them unlocked through runEvent. End events and releaseCall clear a call's memory, deferred
 * while its queue exists; m_busyCalls counts the draining calls and serves both the cap and
 * waitForIdle.
 */
#include "QVScriptManager.h"

#include "LocalizedStrings.h"
#include "QVPreferencesManager.h"
#include "methods.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcScripts, "quorvel.callmonitor.scripts")

const QString kBundleIdentifier = QStringLiteral("org.quorvel.Quorvel");
} // namespace

QVScriptManager &QVScriptManager::sharedManager()
{
    // Allocated once and never deleted, so drain threads still running when the program exits
    // never reach a destroyed manager.
    static QVScriptManager *manager = new QVScriptManager;
    return *manager;
}

QStringList QVScriptManager::baseArguments(const MonitorCall &call)
{
    const QString label = call.contact.label.isEmpty() ? QString() : tr_(call.contact.label).remove(QLatin1Char('\t'));
    return {call.number,  call.contact.name, call.contact.abid, call.line,       label,
            call.connID,  kBundleIdentifier, call.memoSubject,  call.memoBody};
}

void QVScriptManager::executeAppleScriptsWithCallState(int callState, const MonitorCall &call)
{
    bool anyEnabled = false;
    if (const auto prefs = QVPreferencesManager::sharedManager().currentPreferences()) {
        const QList<ScriptTriggerRow> scripts = prefs->appleScripts();
        anyEnabled = std::any_of(scripts.cbegin(), scripts.cend(),
                                 [callState](const ScriptTriggerRow &row) { return row.runsForEvent(callState); });
    }
    {
        QMutexLocker lock(&m_mutex);
        // Most users have no scripts: then an event needs no thread, unless it must drop the
        // memory of a call behind events still running.
        if (!anyEnabled && !m_pending.contains(call.uid)) {
            if (callState == IncomingEndEvent || callState == OutgoingEndEvent)
                m_execMemory.remove(call.uid);
            return;
        }
        auto queue = m_pending.find(call.uid);
        if (queue != m_pending.end()) {
            // A thread already works through this call's events; it takes this one next.
            queue->push_back({callState, call});
            return;
        }
        if (m_busyCalls >= maxBusyCalls) {
            // std::exchange makes only the first left-out call log; drain clears the flag once the
            // count falls back to zero.
            if (!std::exchange(m_leftOut, true))
                qCWarning(lcScripts) << "call-event scripts of" << m_busyCalls
                                     << "calls still run; the scripts of further calls are left out until they end";
            return;
        }
        m_pending[call.uid].push_back({callState, call});
        ++m_busyCalls;
    }
    const QString uid = call.uid;
    // The thread gets its own copy of the uid, not the caller's call object.
    QThread *thread = QThread::create([this, uid] { drain(uid); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void QVScriptManager::drain(const QString &uid)
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            auto queue = m_pending.find(uid);
            // Removing the entry in the same locked step that found it empty means any later event
            // finds no queue and starts a fresh thread, so no event is lost.
            if (queue == m_pending.end() || queue->empty()) {
                m_pending.remove(uid);
                if (m_released.remove(uid))
                    m_execMemory.remove(uid);
                if (--m_busyCalls == 0)
                    m_leftOut = false;
                m_idle.wakeAll();
                return;
            }
            job = std::move(queue->front());
            queue->pop_front();
        }
        // Runs unlocked, so new events can queue and other calls go on while a script runs.
        runEvent(job);
    }
}

void QVScriptManager::runEvent(const Job &job)
{
    // Preferences are read per event, so a change of scripts applies from the next event.
    QList<ScriptTriggerRow> scripts;
    QMap<QString, QStringList> params;
    if (const auto prefs = QVPreferencesManager::sharedManager().currentPreferences()) {
        scripts = prefs->appleScripts();
        params = prefs->appleScriptsParams();
    }
    const QStringList base = baseArguments(job.call);
    const QString &uid = job.call.uid;

    for (const ScriptTriggerRow &row : std::as_const(scripts)) {
        if (!row.runsForEvent(job.callState))
            continue;
        const QString &name = row.scriptName;
        QStringList arguments;
        {
            QMutexLocker lock(&m_mutex);
            const auto memory = m_execMemory.constFind(uid);
            if (memory != m_execMemory.cend() && memory->contains(name))
                arguments << memory->value(name);
        }
        // Argument order: the value this script's name maps to in the call's memory, if any, then
        // the base arguments, then the script's own parameters. Example: a script "Notify" that
        // returns "Notify:42" at the ring gets "42" first at the end event.
        arguments << base << params.value(name);

        const std::optional<QString> result = methods::executeAppleScriptWithName(name, arguments);
        if (!result) {
            qCInfo(lcScripts).noquote() << "call-event script" << name << "gave no result";
            continue;
        }
        // Only the first two parts count: "a:b:c" stores key "a" with value "b", and a result
        // without ':' stores nothing.
        const QStringList parts = result->split(QLatin1Char(':'));
        if (parts.size() >= 2) {
            QMutexLocker lock(&m_mutex);
            m_execMemory[uid].insert(parts.at(0), parts.at(1));
        }
    }
    // Cleared only after every script of the end event ran, so those scripts still saw the call's
    // values.
    if (job.callState == IncomingEndEvent || job.callState == OutgoingEndEvent) {
        QMutexLocker lock(&m_mutex);
        m_execMemory.remove(uid);
    }
}

void QVScriptManager::releaseCall(const QString &uid)
{
    QMutexLocker lock(&m_mutex);
    // With events queued or running, drain clears the memory once the queue empties.
    if (m_pending.contains(uid))
        m_released.insert(uid);
    else
        m_execMemory.remove(uid);
}

QHash<QString, QHash<QString, QString>> QVScriptManager::execMemory() const
{
    QMutexLocker lock(&m_mutex);
    return m_execMemory;
}

bool QVScriptManager::waitForIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (m_busyCalls > 0) {
        // wait releases m_mutex while blocked; after the deadline the count is checked once more
        // under the lock.
        if (!m_idle.wait(&m_mutex, deadline))
            return m_busyCalls == 0;
    }
    return true;
}

} // namespace quorvel
