#include "SingleInstance.h"

#include "single_instance_adaptor.h"
#include "single_instance_interface.h"

#include <QDBusConnectionInterface>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "quorvel.platform.instance")

namespace quorvel {

namespace {

// A running instance that does not answer in this time is taken as hung.
constexpr int kForwardTimeoutMs = 10'000;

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
    new QuorvelAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    if (m_registered) {
        m_bus.unregisterService(serviceName());
        m_bus.unregisterObject(objectPath());
    }
}

QString SingleInstance::urlArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1String("callto:"), Qt::CaseInsensitive)
            || argument.startsWith(QLatin1String("dial:"), Qt::CaseInsensitive))
            return argument;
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
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return Role::Primary;
    }
    m_bus.unregisterObject(objectPath());
    if (!reply.isValid()) {
        qCWarning(lcInstance).noquote() << "cannot take the name" << serviceName() << ":" << reply.error().message();
        return Role::Alone;
    }
    return forward(urlArgument(arguments));
}

SingleInstance::Role SingleInstance::forward(const QString &url)
{
    OrgQuorvelQuorvelInterface running(serviceName(), objectPath(), m_bus);
    running.setTimeout(kForwardTimeoutMs);
    QDBusPendingReply<> reply = url.isEmpty() ? running.Reopen() : running.OpenURL(url);
    reply.waitForFinished();
    if (reply.isError()) {
        qCWarning(lcInstance).noquote() << "Quorvel is already running but did not answer:" << reply.error().message();
        return Role::ForwardFailed;
    }
    qCInfo(lcInstance) << (url.isEmpty() ? "asked the running Quorvel to reopen" : "handed the address to the running Quorvel");
    return Role::Forwarded;
}

void SingleInstance::Reopen()
{
    qCInfo(lcInstance) << "Reopen requested";
    emit reopenRequested();
}

void SingleInstance::OpenURL(const QString &url)
{
    qCInfo(lcInstance).noquote() << "Received URL" << url;
    emit urlReceived(url);
}

} // namespace quorvel
