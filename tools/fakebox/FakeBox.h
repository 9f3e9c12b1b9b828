#pragma once

#include "FailureMode.h"
#include "FakeBoxConfig.h"
#include "FakeBoxService.h"
#include "HttpMessage.h"
#include "HttpServer.h"
#include "LoginService.h"
#include "RequestLog.h"
#include "SelfSignedCertificate.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvel::fakebox {

class Tr064Service;
class WebInterface;

// Something the router did because of a request: a call dialled, WLAN switched, ...
struct BoxEvent
{
    QString kind;  // "dial", "hangup", "callmonitor", "wlan", "wlan5", "dect", "dialport", "wakeonlan"
    QString value; // the number, "1"/"0", the port, ...
    QString port;  // the dial port in force
    Service via = Service::Http;
};

// A router on loopback: web interface (port 80), TR-064 (49000) and remote access over HTTPS
// (443), speaking the router's protocols for one configured firmware kind. Lives on the thread
// that created it; clients on the same thread work as long as they spin an event loop. Its
// members are for that thread only, except requestLog(), which any thread may read.
class FakeBox final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeBox)

public:
    // A page added by a later service, e.g. the phone-book form; it takes precedence over the
    // built-in pages of the same path.
    using PageHandler = std::function<HttpResponse(const HttpRequest &request, FakeBox &box)>;

    explicit FakeBox(FakeBoxConfig config = FakeBoxConfig(), QObject *parent = nullptr);
    ~FakeBox() override;

    // A loopback address of this process's own, 127.<net>.x.y with x.y from the process id, so
    // that test programs running at the same time (also from other checkouts on one machine)
    // never compete for the router's fixed ports. net tells the callers' areas apart.
    static QHostAddress processLoopbackAddress(quint8 net);

    // Binds the listeners on a loopback address. A real port (below 1024) that needs privileges
    // the process lacks is replaced by a free port when fallback is allowed; ports() tells.
    bool start(const QHostAddress &address, const FakeBoxPorts &ports = FakeBoxPorts::real(),
               bool allowPortFallback = true);
    bool start(const QString &address, const FakeBoxPorts &ports = FakeBoxPorts::real(), bool allowPortFallback = true);
    void stop();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    QHostAddress address() const { return m_address; }
    FakeBoxPorts ports() const { return m_ports; }
    FakeBoxPorts requestedPorts() const { return m_requestedPorts; }
    bool portFallbackAllowed() const { return m_allowFallback; }
    QUrl httpUrl() const;
    QUrl tr064Url() const;
    QUrl httpsUrl() const;

    // The HTTPS identity, made at construction; stable until renewCertificate().
    QSslCertificate certificate() const { return m_identity.certificate; }
    QString certificateFingerprint() const { return m_identity.sha256Fingerprint(); }
    // A new key and certificate, as a router after a reset; new connections get it.
    bool renewCertificate();

    // The live configuration; changes apply to the next request.
    FakeBoxConfig &config() { return m_config; }
    const FakeBoxConfig &config() const { return m_config; }
    QString variable(const QString &name) const;
    void setVariable(const QString &name, const QString &value);

    // Time source for sessions and block times (milliseconds since the epoch).
    void setClock(std::function<qint64()> nowMs);
    qint64 nowMs() const { return m_nowMs(); }

    LoginService &login() { return m_login; }
    // Ends every session: the next command gets the login page.
    void expireSessions() { m_login.expireAll(); }

    // Fails the next `times` requests whose path contains pathContains (-1: until cleared).
    void failNext(FailureMode mode, const QString &pathContains = QString(), int times = 1,
                  Service service = Service::Any);
    void addFailure(const FailureRule &rule);
    void clearFailures();
    qint64 hugeAnswerBytes() const { return m_hugeBytes; }
    void setHugeAnswerBytes(qint64 bytes) { m_hugeBytes = bytes; }

    // The next TR-064 calls of this action answer with a SOAP fault (description may be empty).
    void setTr064Fault(const QString &action, const QString &code, const QString &description = QString());
    void clearTr064Faults();

    const RequestLog &requestLog() const { return m_log; }
    // Connections a client holds open to a service now (Any: all three together).
    int openConnections(Service service = Service::Any) const;
    QList<LoggedRequest> requests() const { return m_log.all(); }
    void clearRequests() { m_log.clear(); }

    QList<BoxEvent> events() const { return m_events; }
    void clearEvents() { m_events.clear(); }
    void recordEvent(const BoxEvent &event);

    void addPage(const QString &path, PageHandler handler);
    // Takes ownership; started with the box (or at once when it already runs).
    bool addService(std::unique_ptr<FakeBoxService> service);
    FakeBoxService *service(const QString &name) const;

Q_SIGNALS:
    void requestLogged(int index);
    void eventRecorded(int index);

private:
    HttpReply handle(Service service, const HttpRequest &request);
    HttpResponse route(Service service, const HttpRequest &request);
    bool takeFailure(Service service, const QString &path, FailureMode *mode);
    bool listenOn(HttpServer &server, quint16 requested, quint16 *actual);

    FakeBoxConfig m_config;
    std::function<qint64()> m_nowMs;
    LoginService m_login;
    SelfSignedCertificate m_identity;
    RequestLog m_log;
    QList<BoxEvent> m_events;
    QList<FailureRule> m_failures;
    qint64 m_hugeBytes = 8 * 1024 * 1024;

    std::unique_ptr<WebInterface> m_web;
    std::unique_ptr<Tr064Service> m_tr064;
    std::unique_ptr<HttpServer> m_httpServer;
    std::unique_ptr<HttpServer> m_tr064Server;
    std::unique_ptr<HttpServer> m_httpsServer;
    std::map<QString, PageHandler> m_pages;
    std::vector<std::unique_ptr<FakeBoxService>> m_services;

    QHostAddress m_address;
    FakeBoxPorts m_ports = FakeBoxPorts::any();
    FakeBoxPorts m_requestedPorts;
    bool m_allowFallback = true;
    bool m_running = false;
    QString m_error;
};

} // namespace quorvel::fakebox
