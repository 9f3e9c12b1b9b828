#pragma once

#include <QHostAddress>
#include <QString>

namespace quorvel::fakebox {

class FakeBox;

// A further router service that runs beside the web interface (call-monitor feed, SSDP, ...).
// FakeBox starts it after its own listeners, on the same loopback address, and stops it first.
class FakeBoxService
{
public:
    virtual ~FakeBoxService() = default;

    virtual QString name() const = 0;
    // Use box.requestedPorts() and box.portFallbackAllowed() to choose the port.
    virtual bool start(FakeBox &box, const QHostAddress &address, QString *error) = 0;
    virtual void stop() = 0;
    // The port it listens on once started, 0 when it has none.
    virtual quint16 port() const { return 0; }
};

} // namespace quorvel::fakebox
