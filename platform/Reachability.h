#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace quorvel {

// A watch on one host: reports when the host may have become reachable or unreachable (the
// network came up, went down or changed). Reports on the thread that started it.
class HostWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HostWatch() override = default;

    virtual QString host() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    // The object is the watch itself, so a receiver can ignore an earlier watch.
    void reachabilityChanged(quorvel::HostWatch *watch);
};

// Whether router hosts can be reached, for the automatic reconnect of the call monitor.
class Reachability
{
public:
    virtual ~Reachability() = default;

    // A new, not yet started watch on host.
    virtual std::unique_ptr<HostWatch> watchHost(const QString &host) = 0;
    // Whether host is reachable without a connection having to be established first: the
    // network is up and the host name resolves, within a bounded time. Blocks the caller.
    virtual bool isReachableWithoutConnection(const QString &host) = 0;
};

} // namespace quorvel
