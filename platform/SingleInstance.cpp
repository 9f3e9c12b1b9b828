/*
 * Keeps one Quorvel per session bus and serves the bus methods of its two adaptors. start exports
 * the object and then tries to take the well-known name. The winner becomes Primary and keeps both
 * until destruction. A loser drops its object and forwards its command-line request through
 * forward, waiting for the running instance's reply. On the serving side, Reopen, OpenURL and
 * OpenWindow turn calls into signals. The Commands methods map to four-character codes, which
 * command passes to the ScriptingCommands given by setScriptingCommands. Errors are replied
 * through QDBusContext only when the call came over the bus.
 */
#include "SingleInstance.h"

#include "ScriptingCommands.h"
#include "commands_adaptor.h"
#include "single_instance_adaptor.h"
#include "single_instance_interface.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "quorvel.platform.instance")

namespace quorvel {

namespace {

// A running instance that does not answer in this time is taken as hung.
constexpr int kForwardTimeoutMs = 10'000;

// The two error names travel as D-Bus error names. forward compares against kRefusedError to tell
// a refusal from any other failure.
const QString kDialSelectionOption = QStringLiteral("--dial-selection");
const QString kRefusedError = QStringLiteral("org.quorvel.Quorvel.Error.Refused");
const QString kUnavailableError = QStringLiteral("org.quorvel.Quorvel.Error.NotReady");

} // namespace

QString SingleInstance::serviceName()
{
    return QStringLiteral("org.quorvel.Quorvel");
}

QString SingleInstance::objectPath()
{
    return QStringLiteral("/org/quorvel/Quorvel");
}

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(QDBusConnection::sessionBus(), parent) {}

SingleInstance::SingleInstance(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // Registers marshalling for the QList<QVariantMap> that SearchMemos returns.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    // The adaptors are children of this object and are deleted with it. ExportAdaptors in start
    // puts them on the bus.
    new QuorvelAdaptor(this);
    new CommandsAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    // Only the primary owns the name and the object. An instance that forwarded has already
    // unregistered its object in start.
    if (m_registered) {
        m_bus.unregisterService(serviceName());
        m_bus.unregisterObject(objectPath());
    }
}

QString SingleInstance::urlArgument(const QStringList &arguments)
{
    // Index 0, the program name, is skipped. The prefix match ignores case, and the first match is
    // returned unchanged, e.g. "CallTo:123".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1String("callto:"), Qt::CaseInsensitive)
            || argument.startsWith(QLatin1String("dial:"), Qt::CaseInsensitive))
            return argument;
    }
    return QString();
}

bool SingleInstance::dialSelectionArgument(const QStringList &arguments)
{
    // mid(1) keeps the program name from counting, and only an exact match counts.
    return arguments.mid(1).contains(kDialSelectionOption);
}

const QStringList &SingleInstance::windowNames()
{
    static const QStringList names { QStringLiteral("new-call"), QStringLiteral("caller-list"),
        QStringLiteral("memos"), QStringLiteral("preferences") };
    return names;
}

QString SingleInstance::windowArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Example: "--memos" gives "memos", while "--memo" or "-memos" give "".
        if (argument.startsWith(QLatin1String("--")) && windowNames().contains(argument.mid(2)))
            return argument.mid(2);
    }
    return QString();
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments)
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        qCInfo(lcInstance) << "no session bus; running without checking for another Quorvel";
        return Role::Alone;
    }
    // The object first, so that a launch right after ours finds someone to talk to.
    if (!m_bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcInstance) << "cannot offer" << objectPath() << "on the session bus; running on its own";
        return Role::Alone;
    }
    // DontQueueService makes a taken name fail at once instead of waiting in line.
    // DontAllowReplacement keeps a later launch from taking the name away.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // Any valid reply other than ServiceRegistered means another process owns the name.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return Role::Primary;
    }
    // Drops the object registered above, so that only the owner offers it.
    m_bus.unregisterObject(objectPath());
    // An invalid reply is a bus error, not a sign of an owner, so there is nothing to forward to.
    if (!reply.isValid()) {
        qCWarning(lcInstance).noquote() << "cannot take the name" << serviceName() << ":" << reply.error().message();
        return Role::Alone;
    }
    return forward(arguments);
}

SingleInstance::Role SingleInstance::forward(const QStringList &arguments)
{
    const QString url = urlArgument(arguments);
    const bool dialSelection = dialSelectionArgument(arguments);
    const QString window = windowArgument(arguments);
    OrgQuorvelQuorvelInterface running(serviceName(), objectPath(), m_bus);
    // The timeout applies to the generated proxy's calls. The raw DialSelection call passes the
    // same timeout itself.
    running.setTimeout(kForwardTimeoutMs);
    // The commands interface has no generated proxy: its name would clash with the first one's.
    const QDBusMessage selection = QDBusMessage::createMethodCall(
        serviceName(), objectPath(), QStringLiteral("org.quorvel.Quorvel.Commands"), QStringLiteral("DialSelection"));
    QDBusPendingReply<> reply;
    // Order of precedence: --dial-selection wins over everything, then a window when there is no
    // address, then an address, and a plain reopen otherwise. Example: "--memos callto:123" hands
    // on the address.
    if (dialSelection)
        reply = m_bus.asyncCall(selection, kForwardTimeoutMs);
    else if (!window.isEmpty() && url.isEmpty())
        reply = running.OpenWindow(window);
    else if (url.isEmpty())
        reply = running.Reopen();
    else
        reply = running.OpenURL(url);
    // Blocks this launch until the running instance answers or the timeout passes.
    reply.waitForFinished();
    // The message is kept for refusal().
    if (reply.isError() && reply.error().name() == kRefusedError) {
        m_refusal = reply.error().message();
        return Role::Refused;
    }
    // Any other error, including a timeout, counts as no answer.
    if (reply.isError()) {
        qCWarning(lcInstance).noquote() << "Quorvel is already running but did not answer:" << reply.error().message();
        return Role::ForwardFailed;
    }
    qCInfo(lcInstance) << (dialSelection                          ? "asked the running Quorvel to dial the selection"
                           : !window.isEmpty() && url.isEmpty() ? "asked the running Quorvel to open a window"
                           : url.isEmpty()                       ? "asked the running Quorvel to reopen"
                                                                 : "handed the address to the running Quorvel");
    return Role::Forwarded;
}

void SingleInstance::Reopen()
{
    qCInfo(lcInstance) << "Reopen requested";
    emit reopenRequested();
}

void SingleInstance::OpenWindow(const QString &window)
{
    // An unknown name gets a Refused error, so the launching process ends up with Role::Refused. A
    // direct C++ call just returns.
    if (!windowNames().contains(window)) {
        qCInfo(lcInstance) << "an unknown window was requested";
        if (calledFromDBus())
            sendErrorReply(kRefusedError, QStringLiteral("Quorvel has no window \"%1\"").arg(window));
        return;
    }
    qCInfo(lcInstance).noquote() << "Window requested:" << window;
    emit windowRequested(window);
}

void SingleInstance::OpenURL(const QString &url)
{
    qCInfo(lcInstance).noquote() << "Received URL" << url;
    emit urlReceived(url);
}

std::optional<QVariant> SingleInstance::command(const QString &code, const QVariantMap &arguments)
{
    // With no handler, a bus caller gets the NotReady error, while a direct call gets nullopt
    // silently.
    if (!m_commands) {
        if (calledFromDBus())
            sendErrorReply(kUnavailableError, QStringLiteral("Quorvel is not ready for commands yet"));
        return std::nullopt;
    }
    return m_commands->perform(code, arguments);
}

void SingleInstance::Dial(const QString &number, const QVariantMap &options)
{
    // The number replaces any "direct" key already in options.
    QVariantMap arguments = options;
    arguments.insert(QStringLiteral("direct"), number);
    command(QStringLiteral("dial"), arguments);
}

void SingleInstance::DialSelection()
{
    // Calls command only for its NotReady reply. The empty code is never performed, because
    // m_commands is null.
    if (!m_commands) {
        command(QString(), {});
        return;
    }
    const Result<void> dialled = m_commands->dialSelection();
    // A failure goes back as a Refused error carrying the result's message, and only to a bus
    // caller.
    if (!dialled && calledFromDBus())
        sendErrorReply(kRefusedError, dialled.message());
}

void SingleInstance::SwitchLocation(qint64 profile)
{
    command(QStringLiteral("itch"), {{QStringLiteral("direct"), profile}});
}

void SingleInstance::OpenMemos(const QString &text)
{
    command(QStringLiteral("memo"), {{QStringLiteral("direct"), text}});
}

QList<QVariantMap> SingleInstance::SearchMemos(const QString &text, const QString &column)
{
    QVariantMap arguments {{QStringLiteral("direct"), text}};
    if (!column.isEmpty())
        arguments.insert(QStringLiteral("coln"), column);
    // A missing result, or a value of another type, converts to an empty list.
    return qvariant_cast<QList<QVariantMap>>(command(QStringLiteral("mems"), arguments).value_or(QVariant()));
}

void SingleInstance::Mute()
{
    command(QStringLiteral("disv"), {});
}

void SingleInstance::Unmute()
{
    command(QStringLiteral("ensv"), {});
}

bool SingleInstance::IsMuted()
{
    // A missing result converts to false.
    return command(QStringLiteral("oumu"), {}).value_or(QVariant()).toBool();
}

bool SingleInstance::IsAppRunning(const QString &name)
{
    return command(QStringLiteral("anru"), {{QStringLiteral("direct"), name}}).value_or(QVariant()).toBool();
}

bool SingleInstance::IsAppRunningWithId(const QString &id)
{
    return command(QStringLiteral("arun"), {{QStringLiteral("direct"), id}}).value_or(QVariant()).toBool();
}

QVariantList SingleInstance::Perform(const QString &code, const QVariantMap &arguments)
{
    const std::optional<QVariant> result = command(code, arguments);
    // No result yields an empty list, so the bus caller receives no values.
    if (!result)
        return {};
    // Each element of the list goes out as a variant.
    return {*result};
}

} // namespace quorvel
