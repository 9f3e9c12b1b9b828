#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace quorvel {

// One Quorvel per user session: the first launch owns the session-bus name, later launches hand
// their "callto:"/"dial:" address (or a plain reopen) to it and end.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        Primary,       // owns the name and answers later launches
        Alone,         // no session bus (or the name could not be taken): runs on its own
        Forwarded,     // another instance took the request; this process should end with 0
        ForwardFailed, // another instance owns the name but did not take the request
    };

    static QString serviceName(); // "org.quorvel.Quorvel"
    static QString objectPath();  // "/org/quorvel/Quorvel"

    explicit SingleInstance(QObject *parent = nullptr);
    // On another connection than the session bus (tests).
    explicit SingleInstance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or forwards arguments' address (or a reopen) to its owner.
    Role start(const QStringList &arguments);

    // The first argument that is a "callto:" or "dial:" address, "" when there is none.
    static QString urlArgument(const QStringList &arguments);

    // Called over the bus by later launches.
    void Reopen();
    void OpenURL(const QString &url);

signals:
    void reopenRequested();
    void urlReceived(const QString &url);

private:
    Role forward(const QString &url);

    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace quorvel
