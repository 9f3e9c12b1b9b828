#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quorvel {

// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the way
// a Wayland desktop lets a program have keys for the whole desktop: one session, the shortcuts
// bound to it with the keys we would like, and the desktop asks the user to confirm them (and
// may let them pick others). A shortcut of the session reports its id when pressed.
// Main thread only.
class PortalGlobalShortcuts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalGlobalShortcuts)

public:
    struct Shortcut
    {
        QString id;
        QString description;
        // The key we would like, in the portal's form ("CTRL+ALT+n"); "" leaves it to the user.
        QString preferredTrigger;
    };

    enum class State { Idle, Binding, Bound, Declined, Failed };
    Q_ENUM(State)

    explicit PortalGlobalShortcuts(const QDBusConnection &bus, QObject *parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Whether the bus has a desktop portal that offers global shortcuts (asked once).
    bool isAvailable();

    // Binds the shortcuts to this program's session (made first); a later call binds anew.
    void bind(const QList<Shortcut> &shortcuts);
    State state() const { return m_state; }
    // The keys as the desktop confirmed them, by id ("" for one it did not tell).
    QString triggerDescription(const QString &id) const { return m_triggers.value(id); }

    // A key text as the desktop names it ("Ctrl+Alt+N") in the portal's trigger form ("CTRL+ALT+n").
    static QString triggerForKeyText(const QString &keyText);

signals:
    void activated(const QString &id);
    void stateChanged(State state);

private slots:
    // The portal's signals, connected by name: Qt D-Bus has no other way to receive them.
    void requestAnswered(uint response, const QVariantMap &results);
    void shortcutActivated(const QDBusMessage &message);

private:
    enum class Step { None, CreateSession, BindShortcuts };

    void createSession();
    void bindNow();
    // Calls method with its arguments; the answer comes as the Response of the request object
    // named by a fresh handle token, whose path is known before the call.
    bool request(Step step, const QString &method, QList<QVariant> arguments, QVariantMap options);
    void setState(State state);

    QDBusConnection m_bus;
    int m_available = -1;
    bool m_told = false;
    State m_state = State::Idle;
    Step m_step = Step::None;
    QString m_requestPath;
    QString m_session;
    QList<Shortcut> m_shortcuts;
    QHash<QString, QString> m_triggers;
    int m_tokens = 0;
    bool m_rebind = false;
};

} // namespace quorvel
