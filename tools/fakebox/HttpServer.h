#pragma once

#include "HttpMessage.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace quorvel::fakebox {

// How an answer leaves the server; anything but Normal is a deliberate fault.
enum class Delivery { Normal, NoAnswer, Drop, StallAfterHeader, StallMidBody, Malformed, Huge, Trickle };

struct HttpReply
{
    HttpResponse response;
    Delivery delivery = Delivery::Normal;
    qint64 hugeBytes = 0;
};

// A small HTTP/1.1 server (keep-alive, Content-Length bodies, chunked answers), optionally over
// TLS, that hands each complete request to one handler and sends what it returns.
class HttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServer)

public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    HttpServer(Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    // Set before listen(): every connection then speaks TLS with this configuration.
    void setTlsConfiguration(const QSslConfiguration &configuration);
    // Changes the identity for connections accepted from now on.
    void updateTlsConfiguration(const QSslConfiguration &configuration);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    bool isListening() const;
    // Stops listening and closes every open connection, stalled ones included.
    void close();
    int openConnections() const;

private:
    class Connection;
    friend class Connection;

    void acceptConnections();
    void forget(Connection *connection);

    Handler m_handler;
    std::unique_ptr<QTcpServer> m_server;
    QSslConfiguration m_tls;
    bool m_useTls = false;
    QList<Connection *> m_connections;
};

} // namespace quorvel::fakebox
