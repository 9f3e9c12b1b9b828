/*
 * Runs the simulated router on loopback. Three HttpServer listeners, one per Service, each pass
 * every request to handle(). handle() first takes at most one matching FailureRule. It then either
 * routes the request (added pages first, then TR-064 or the web interface) or picks a broken
 * Delivery, and always logs the request and emits requestLogged. start() binds the listeners and
 * then starts the added services in order; stop() stops those services in reverse order and
 * destroys the listeners. One clock function, m_nowMs, feeds sessions, log timestamps and the
 * rotation of traffic variables.
 */
#include "FakeBox.h"

#include "Tr064Service.h"
#include "WebInterface.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QSslConfiguration>
#include <QTcpServer>

Q_LOGGING_CATEGORY(lcFakeBox, "quorvel.fakebox")

namespace quorvel::fakebox {

namespace {

// Only a requested port below this value is moved to a free port when the bind is refused.
constexpr quint16 kFirstUnprivilegedPort = 1024;

// The certificate and key come from the box's identity. With VerifyNone, clients connect without
// presenting a certificate of their own; users are checked in HTTP instead.
QSslConfiguration tlsConfiguration(const SelfSignedCertificate &identity)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace

// m_login gets a lambda that calls m_nowMs at each use, so a later setClock() also reaches
// sessions; this relies on m_nowMs being declared before m_login. The identity is made once here;
// if that fails it stays null, m_error says why, and start() refuses to run.
FakeBox::FakeBox(FakeBoxConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_login(m_config, [this] { return m_nowMs(); })
    , m_web(std::make_unique<WebInterface>(*this))
    , m_tr064(std::make_unique<Tr064Service>(*this))
{
    m_identity = SelfSignedCertificate::generate(QStringLiteral("fritz.box"), &m_error);
}

FakeBox::~FakeBox()
{
    stop();
}

// Example: pid 70000 is 0x11170; masking leaves 0x1170, so with net 5 the address is 127.5.17.112.
// A masked id of 0 becomes 1, giving 127.net.0.1.
QHostAddress FakeBox::processLoopbackAddress(quint8 net)
{
    // Process ids stay below 2^22; the lowest 16 bits name the address, avoiding host part 0.
    const quint32 id = quint32(QCoreApplication::applicationPid()) & 0xFFFF;
    const quint32 low = id == 0 ? 1 : id;
    return QHostAddress((127u << 24) | (quint32(net) << 16) | low);
}

bool FakeBox::start(const QString &address, const FakeBoxPorts &ports, bool allowPortFallback)
{
    // An unparsable string gives a null QHostAddress, which is not loopback, so start() fails with
    // the loopback message.
    return start(QHostAddress(address), ports, allowPortFallback);
}

// On success *actual gets the port the server really bound, which is the system's choice when
// requested is 0.
bool FakeBox::listenOn(HttpServer &server, quint16 requested, quint16 *actual)
{
    QString error;
    if (server.listen(m_address, requested, &error)) {
        *actual = server.port();
        return true;
    }
    // Only a refused privileged port moves; a port in use stays an error, since it means two
    // simulators (or tests) picked the same address.
    QTcpServer probe;
    // A throwaway QTcpServer repeats the bind only to read the kind of error. It closes at the end
    // of the scope, so the fallback bind below does not compete with it.
    const bool accessDenied = !probe.listen(m_address, requested) && probe.serverError() == QAbstractSocket::SocketAccessError;
    // All of these must hold: fallback allowed, a fixed port, a privileged port, and access
    // denied. Example: requested 80 is refused, so port 0 asks the system for any free port, and
    // *actual and the log report that port.
    if (m_allowFallback && requested != 0 && requested < kFirstUnprivilegedPort && accessDenied
        && server.listen(m_address, 0, &error)) {
        *actual = server.port();
        qCInfo(lcFakeBox) << "port" << requested << "needs privileges; using" << *actual;
        return true;
    }
    // error holds the text of the last failed listen call.
    m_error = QStringLiteral("cannot listen on %1:%2: %3").arg(m_address.toString()).arg(requested).arg(error);
    return false;
}

bool FakeBox::start(const QHostAddress &address, const FakeBoxPorts &ports, bool allowPortFallback)
{
    // Stopping first lets start() be called again on a running box with fresh listeners.
    stop();
    m_error.clear();
    if (!address.isLoopback()) {
        m_error = QStringLiteral("fakebox listens on loopback addresses only, not %1").arg(address.toString());
        return false;
    }
    if (m_identity.isNull()) {
        m_error = QStringLiteral("no TLS identity");
        return false;
    }
    m_address = address;
    m_requestedPorts = ports;
    m_allowFallback = allowPortFallback;
    // Ports read as any() until their listener binds. callMonitor is carried over as requested,
    // because no listener in this function binds it.
    m_ports = FakeBoxPorts::any();
    m_ports.callMonitor = ports.callMonitor;

    // Each handler captures this. The servers are reset in stop(), which the destructor also
    // calls.
    m_httpServer = std::make_unique<HttpServer>([this](const HttpRequest &r) { return handle(Service::Http, r); });
    m_tr064Server = std::make_unique<HttpServer>([this](const HttpRequest &r) { return handle(Service::Tr064, r); });
    m_httpsServer = std::make_unique<HttpServer>([this](const HttpRequest &r) { return handle(Service::Https, r); });
    m_httpsServer->setTlsConfiguration(tlsConfiguration(m_identity));

    // Short-circuit order: the first failed bind skips the remaining ones, and stop() releases the
    // listeners that did bind.
    if (!listenOn(*m_httpServer, ports.http, &m_ports.http) || !listenOn(*m_tr064Server, ports.tr064, &m_ports.tr064)
        || !listenOn(*m_httpsServer, ports.https, &m_ports.https)) {
        const QString error = m_error;
        stop();
        m_error = error;
        return false;
    }
    // Set before the services start, so that stop() on a service failure also calls stop on the
    // services.
    m_running = true;
    // Services start in the order they were added, each given the bound address.
    for (const auto &service : m_services) {
        QString error;
        if (!service->start(*this, m_address, &error)) {
            m_error = service->name() + QStringLiteral(": ") + error;
            stop();
            m_error = service->name() + QStringLiteral(": ") + error;
            return false;
        }
    }
    return true;
}

// Stopping twice is harmless. Services are stopped in reverse of their start order, and only while
// running. m_address and m_ports keep their last values after a stop.
void FakeBox::stop()
{
    if (m_running) {
        for (auto it = m_services.rbegin(); it != m_services.rend(); ++it)
            (*it)->stop();
    }
    m_running = false;
    m_httpServer.reset();
    m_tr064Server.reset();
    m_httpsServer.reset();
}

// A stopped box has null servers and so reports 0.
int FakeBox::openConnections(Service service) const
{
    int open = 0;
    const std::pair<Service, const HttpServer *> servers[] = {
        { Service::Http, m_httpServer.get() },
        { Service::Tr064, m_tr064Server.get() },
        { Service::Https, m_httpsServer.get() },
    };
    for (const auto &[kind, server] : servers) {
        if (server && (service == Service::Any || service == kind))
            open += server->openConnections();
    }
    return open;
}

// Uses the ports actually bound, so the URLs reflect any fallback made by start().
QUrl FakeBox::httpUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_address.toString());
    url.setPort(m_ports.http);
    return url;
}

QUrl FakeBox::tr064Url() const
{
    QUrl url = httpUrl();
    url.setPort(m_ports.tr064);
    return url;
}

QUrl FakeBox::httpsUrl() const
{
    QUrl url = httpUrl();
    url.setScheme(QStringLiteral("https"));
    url.setPort(m_ports.https);
    return url;
}

// If generation fails, the old identity stays and m_error explains why. A running HTTPS listener
// receives the new configuration in place.
bool FakeBox::renewCertificate()
{
    QString error;
    SelfSignedCertificate fresh = SelfSignedCertificate::generate(QStringLiteral("fritz.box"), &error);
    if (fresh.isNull()) {
        m_error = error;
        return false;
    }
    m_identity = fresh;
    if (m_httpsServer)
        m_httpsServer->updateTlsConfiguration(tlsConfiguration(m_identity));
    return true;
}

// Rotation applies only when movingTraffic is set, the variable exists, and its name is an nqos
// setting ending in current_bps. Example: "1,2,3" at clock 5000 ms gives shift 5 % 3 = 2, and
// element i becomes pattern[(i+1)%3], so the result is "2,3,1". A present value always splits into
// at least one item, so n is never 0.
QString FakeBox::variable(const QString &name) const
{
    const QString value = m_config.variables.value(name);
    if (!m_config.movingTraffic || value.isNull() || !name.startsWith(QLatin1String("nqos:settings/"))
        || !name.endsWith(QLatin1String("current_bps")))
        return value;
    // The list one second later: every sample one place further back, a new one in front.
    const QStringList pattern = value.split(QLatin1Char(','));
    const qint64 n = pattern.size();
    const qint64 shift = (m_nowMs() / 1000) % n;
    QStringList moved;
    moved.reserve(pattern.size());
    for (qint64 i = 0; i < n; ++i)
        moved.append(pattern.at((i + n - shift) % n));
    return moved.join(QLatin1Char(','));
}

void FakeBox::setVariable(const QString &name, const QString &value)
{
    // Overwrites any earlier value. variable() rotates from this stored text on every read.
    m_config.variables.insert(name, value);
}

void FakeBox::setClock(std::function<qint64()> nowMs)
{
    m_nowMs = std::move(nowMs);
}

void FakeBox::failNext(FailureMode mode, const QString &pathContains, int times, Service service)
{
    // The rule is appended. takeFailure() uses the first match, so earlier rules win over later
    // ones.
    addFailure({mode, pathContains, service, times});
}

void FakeBox::addFailure(const FailureRule &rule)
{
    m_failures.append(rule);
}

void FakeBox::clearFailures()
{
    m_failures.clear();
}

void FakeBox::setTr064Fault(const QString &action, const QString &code, const QString &description)
{
    m_tr064->setFault(action, code, description);
}

void FakeBox::clearTr064Faults()
{
    m_tr064->clearFaults();
}

void FakeBox::recordEvent(const BoxEvent &event)
{
    m_events.append(event);
    // The index is the position in m_events; clearEvents() restarts the numbering at 0.
    Q_EMIT eventRecorded(int(m_events.size()) - 1);
}

void FakeBox::addPage(const QString &path, PageHandler handler)
{
    // Paths match exactly, and a second handler for the same path replaces the first.
    m_pages[path] = std::move(handler);
}

// Ownership is taken even when starting fails; the service stays in the list and m_error names it.
bool FakeBox::addService(std::unique_ptr<FakeBoxService> service)
{
    FakeBoxService *raw = service.get();
    m_services.push_back(std::move(service));
    if (!m_running)
        return true;
    QString error;
    if (!raw->start(*this, m_address, &error)) {
        m_error = raw->name() + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

FakeBoxService *FakeBox::service(const QString &name) const
{
    for (const auto &service : m_services) {
        if (service->name() == name)
            return service.get();
    }
    return nullptr;
}

// Rules are checked in insertion order: the service must match or be Any, and the path must
// contain the text. Example: remaining 2 drops to 1 and the rule stays; remaining 1 drops to 0 and
// the rule is removed. A count of zero or below is never decremented, so such a rule stays until
// clearFailures().
bool FakeBox::takeFailure(Service service, const QString &path, FailureMode *mode)
{
    for (qsizetype i = 0; i < m_failures.size(); ++i) {
        FailureRule &rule = m_failures[i];
        if (rule.service != Service::Any && rule.service != service)
            continue;
        if (!rule.pathContains.isEmpty() && !path.contains(rule.pathContains))
            continue;
        *mode = rule.mode;
        if (rule.remaining > 0 && --rule.remaining == 0)
            m_failures.removeAt(i);
        return true;
    }
    return false;
}

// Added pages win on any listener. On HTTPS, "/tr064/x" becomes "/x", because cutting one
// character less than the prefix keeps the leading slash. Other HTTPS paths need Basic credentials
// equal to the remote user and password.
HttpResponse FakeBox::route(Service service, const HttpRequest &request)
{
    if (auto it = m_pages.find(request.path); it != m_pages.end())
        return it->second(request, *this);
    if (service == Service::Tr064)
        return m_tr064->handle(request, request.path, false);
    if (service == Service::Https) {
        static const QString tr064Prefix = QStringLiteral("/tr064/");
        if (request.path.startsWith(tr064Prefix))
            return m_tr064->handle(request, request.path.mid(tr064Prefix.size() - 1), true);
        QString user;
        QString password;
        if (!DigestAuth::basicCredentials(request, &user, &password) || user != m_config.remoteUser
            || password != m_config.remotePassword) {
            HttpResponse response = HttpResponse::text(401, "<html><body><h1>401 Unauthorized</h1></body></html>\n");
            response.headers.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", "Basic realm=\"HTTPS Access\""));
            return response;
        }
        return m_web->handle(request, true);
    }
    return m_web->handle(request, false);
}

// Each request consumes at most one failure rule, even if several match.
HttpReply FakeBox::handle(Service service, const HttpRequest &request)
{
    FailureMode mode = FailureMode::None;
    takeFailure(service, request.path, &mode);

    HttpReply reply;
    switch (mode) {
    case FailureMode::None:
        reply.response = route(service, request);
        break;
    case FailureMode::Unauthorized:
        // TR-064 requests, on either port, get the TR-064 service's own challenge. HTTPS gets a
        // Basic challenge, and plain HTTP gets a bare 401.
        if (service == Service::Tr064 || request.path.startsWith(QLatin1String("/tr064/"))) {
            reply.response = m_tr064->unauthorized();
        } else {
            reply.response = HttpResponse::text(401, "<html><body><h1>401 Unauthorized</h1></body></html>\n");
            if (service == Service::Https)
                reply.response.headers.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", "Basic realm=\"HTTPS Access\""));
        }
        break;
    case FailureMode::LoginPage:
        reply.response = HttpResponse::text(200, m_web->loginPage());
        break;
    case FailureMode::ServerError:
        reply.response = HttpResponse::text(
            500, "<!DOCTYPE html>\n<html><head><title>500</title></head><body><h1>Internal Server Error</h1></body></html>\n");
        break;
    case FailureMode::AuthorizationRequired:
        reply.response = HttpResponse::text(200, m_web->authorizationRequiredPage());
        break;
    case FailureMode::StallAfterHeader:
    case FailureMode::StallMidBody:
    case FailureMode::Trickle:
        // The router did the work; only its answer gets stuck.
        reply.response = route(service, request);
        if (!reply.response.chunks.isEmpty()) {
            reply.response.body = reply.response.chunks.join();
            reply.response.chunks.clear();
        }
        reply.delivery = mode == FailureMode::StallAfterHeader ? Delivery::StallAfterHeader
                         : mode == FailureMode::StallMidBody ? Delivery::StallMidBody
                                                             : Delivery::Trickle;
        break;
    case FailureMode::Garbled: {
        reply.response = route(service, request);
        // Keeps the first half of the full body, e.g. 100 bytes become 50, then appends a fixed
        // tail. The explicit length of 12 keeps the embedded zero byte.
        const QByteArray whole = reply.response.chunks.isEmpty() ? reply.response.body : reply.response.chunks.join();
        reply.response.chunks.clear();
        reply.response.body = whole.left(whole.size() / 2) + QByteArray("\xff\xfe\x00\xc3garbled\x80", 12);
        break;
    }
    case FailureMode::Empty:
        reply.response = route(service, request);
        reply.response.body.clear();
        reply.response.chunks.clear();
        break;
    // These modes skip route(), so no page or TR-064 handler runs and the router's state is left
    // unchanged.
    case FailureMode::NoAnswer:
        reply.delivery = Delivery::NoAnswer;
        break;
    case FailureMode::DropConnection:
        reply.delivery = Delivery::Drop;
        break;
    case FailureMode::Malformed:
        reply.delivery = Delivery::Malformed;
        break;
    case FailureMode::Huge:
        reply.delivery = Delivery::Huge;
        reply.hugeBytes = m_hugeBytes;
        break;
    }

    LoggedRequest entry;
    entry.service = service;
    entry.method = request.method;
    entry.path = request.path;
    entry.query = request.query;
    entry.headers = request.headers;
    entry.body = request.body;
    entry.fields = request.fields();
    entry.failure = mode;
    entry.receivedMs = m_nowMs();
    // Deliveries that send no HTTP status line (NoAnswer, Drop, Malformed) are logged with status
    // 0.
    const bool answered = reply.delivery == Delivery::Normal || reply.delivery == Delivery::Huge
                          || reply.delivery == Delivery::StallAfterHeader || reply.delivery == Delivery::StallMidBody
                          || reply.delivery == Delivery::Trickle;
    entry.status = answered ? reply.response.status : 0;
    // Printed once, by whoever listens to requestLogged (the fakebox program does).
    m_log.append(entry);
    Q_EMIT requestLogged(m_log.count() - 1);
    return reply;
}

} // namespace quorvel::fakebox
