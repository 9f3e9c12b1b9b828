/*
 * Keeps one list of observers under a mutex; post copies the matching ones out under the lock and
 * calls them after releasing it, so a handler may add or remove observers or post again without
 * deadlocking on the mutex.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace quorvel {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

quint64 NotificationCenter::addObserver(const QString &name, QObject *context, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = m_nextId++;
    // hadContext separates an observer added without context, which never expires, from one whose
    // context was destroyed.
    m_observers.push_back(Observer{id, name, QPointer<QObject>(context), context != nullptr, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_observers, [id](const Observer &o) { return o.id == id; });
}

void NotificationCenter::removeObserver(QObject *context, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_observers, [&](const Observer &o) {
        // Observers whose context is already destroyed go too, whatever context is asked for.
        return o.hadContext && (o.context == context || o.context.isNull()) && (name.isEmpty() || o.name == name);
    });
}

void NotificationCenter::post(const QString &name, QObject *sender)
{
    std::vector<Observer> targets;
    {
        QMutexLocker lock(&m_mutex);
        // Observers whose context is gone are dropped here rather than on destruction, which
        // may happen on another thread.
        std::erase_if(m_observers, [](const Observer &o) { return o.hadContext && o.context.isNull(); });
        for (const Observer &o : m_observers) {
            if (o.name == name)
                targets.push_back(o);
        }
    }
    for (const Observer &o : targets) {
        // A context destroyed after the copy was taken is checked again here; a handler removed by
        // an earlier handler still runs from the copy.
        if (o.hadContext && o.context.isNull())
            continue;
        o.handler(sender);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(std::count_if(m_observers.begin(), m_observers.end(), [&](const Observer &o) {
        return o.name == name && !(o.hadContext && o.context.isNull());
    }));
}

} // namespace quorvel
