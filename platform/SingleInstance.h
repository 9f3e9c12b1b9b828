#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace quorvel {

class ScriptingCommands;

// One Quorvel per user session: the first launch owns the session-bus name, later launches hand
// their "callto:"/"dial:" address, a selection to dial, or a plain reopen to it and end. The same
// object offers scripts the commands of org.quorvel.Quorvel.Commands.
class SingleInstance final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        Primary,       // owns the name and answers later launches
        Alone,         // no session bus (or the name could not be taken): runs on its own
        Forwarded,     // another instance took the request; this process should end with 0
        ForwardFailed, // another instance owns the name but did not take the request
        Refused,       // another instance took the request and answered that it cannot do it
    };

    static QString serviceName(); // "org.quorvel.Quorvel"
    static QString objectPath();  // "/org/quorvel/Quorvel"

    explicit SingleInstance(QObject *parent = nullptr);
    // On another connection than the session bus (tests).
    explicit SingleInstance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or forwards arguments' address, selection dial (or a reopen) to its owner.
    Role start(const QStringList &arguments);
    // Why the running instance refused the forwarded request.
    QString refusal() const { return m_refusal; }

    // The first argument that is a "callto:" or "dial:" address, "" when there is none.
    static QString urlArgument(const QStringList &arguments);
    // Whether the arguments ask to dial the selected text ("--dial-selection").
    static bool dialSelectionArgument(const QStringList &arguments);
    // The window the arguments ask for ("--new-call" gives "new-call", likewise "--caller-list",
    // "--memos", "--preferences"), "" when none.
    static QString windowArgument(const QStringList &arguments);
    static const QStringList &windowNames();

    // Where the scripting commands go; without one they fail. Not owned.
    void setScriptingCommands(ScriptingCommands *commands) { m_commands = commands; }

    // Called over the bus by later launches.
    void Reopen();
    void OpenURL(const QString &url);
    void OpenWindow(const QString &window);

    // org.quorvel.Quorvel.Commands, called over the bus by scripts.
    void Dial(const QString &number, const QVariantMap &options);
    void DialSelection();
    void SwitchLocation(qint64 profile);
    void OpenMemos(const QString &text);
    QList<QVariantMap> SearchMemos(const QString &text, const QString &column);
    void Mute();
    void Unmute();
    bool IsMuted();
    bool IsAppRunning(const QString &name);
    bool IsAppRunningWithId(const QString &id);
    QVariantList Perform(const QString &code, const QVariantMap &arguments);

signals:
    void reopenRequested();
    void urlReceived(const QString &url);
    void windowRequested(const QString &window);

private:
    Role forward(const QStringList &arguments);
    // Runs a command; replies with an error when no one handles commands.
    std::optional<QVariant> command(const QString &code, const QVariantMap &arguments);

    QDBusConnection m_bus;
    bool m_registered = false;
    ScriptingCommands *m_commands = nullptr;
    QString m_refusal;
};

} // namespace quorvel
