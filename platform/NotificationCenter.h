#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace quorvel {

// Process-wide named notifications ("RELOADCALLINGLIST", "CALLMONITORSTATUS", ...).
//
// A post is delivered at once, on the posting thread, to every observer of the name, in the
// order they were added. Observers that touch widgets hand their work to the main thread
// themselves (runOnMainThread). An observer is tied to a context object and goes away with it.
class NotificationCenter final
{
public:
    using Handler = std::function<void(QObject *sender)>;

    static NotificationCenter &defaultCenter();

    // Returns an id for removeObserver. The handler is not called once context is destroyed.
    quint64 addObserver(const QString &name, QObject *context, Handler handler);
    void removeObserver(quint64 id);
    // Removes every observer tied to context (all names, or only the given one).
    void removeObserver(QObject *context, const QString &name = QString());

    void post(const QString &name, QObject *sender = nullptr);

    int observerCount(const QString &name) const;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

private:
    struct Observer
    {
        quint64 id;
        QString name;
        QPointer<QObject> context;
        bool hadContext;
        Handler handler;
    };

    mutable QMutex m_mutex;
    std::vector<Observer> m_observers;
    quint64 m_nextId = 1;
};

} // namespace quorvel
