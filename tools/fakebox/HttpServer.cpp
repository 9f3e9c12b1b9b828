/*
 * Runs a small HTTP/1.1 server: HttpServer owns the listening QTcpServer or QSslServer and one
 * Connection per accepted socket. Each Connection buffers incoming bytes, cuts out complete
 * requests by their header end and Content-Length, passes them to the shared handler and writes
 * the reply, following the reply's Delivery mode to play a faulty router. The m_stuck flag keeps a
 * connection from reading further requests while an answer is paced, stalled or closing, and only
 * the paced chunk writer clears it again. Connections remove themselves from the server's list on
 * disconnect, and close() aborts and deletes whatever is left.
 */
#include "HttpServer.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcFakeBoxHttp, "quorvel.fakebox.http")

namespace quorvel::fakebox {

namespace {

// Header text above 64 KiB with no blank line yet, or a declared body above 16 MiB, is answered
// with 400.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
// Huge bodies are written in 256 KiB pieces with at most about four pieces queued in the socket,
// and Trickle sends one byte per second.
constexpr qint64 kHugePiece = 256 * 1024;
constexpr int kTrickleMs = 1000;

// Example: statusLine(404) gives "HTTP/1.1 404 Not Found" followed by CR LF.
QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpResponse::reasonPhrase(status) + "\r\n";
}

} // namespace

// One client connection: parses requests one after another and writes the answers.
class HttpServer::Connection final : public QObject
{
public:
    // The socket is reparented so that it dies with the connection. The final readRequests call
    // handles bytes that arrived before the signals were connected. bytesWritten drives
    // feedHugeBody, which returns at once unless a Huge answer is under way.
    Connection(HttpServer *server, QTcpSocket *socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequests);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::finish);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::feedHugeBody);
        if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
            connect(ssl, &QSslSocket::sslErrors, this, [](const QList<QSslError> &errors) {
                qCDebug(lcFakeBoxHttp) << "TLS errors" << errors;
            });
        }
        readRequests();
    }

    // The socket's signals to this object are cut first, so abort() cannot reach finish(), which
    // would call forget() and deleteLater() on a connection that close() deletes right away.
    void shutdown()
    {
        m_stuck = true;
        m_socket->disconnect(this);
        m_socket->abort();
    }

private:
    // Runs on disconnect. It marks the connection stuck so no later readyRead starts a request,
    // leaves the server's list and deletes the object once control is back in the event loop.
    void finish()
    {
        m_stuck = true;
        m_server->forget(this);
        deleteLater();
    }

    // Answers an unparseable request with its reason phrase as the body and closes; m_stuck makes
    // the read loop stop and ignore anything the client sends afterwards.
    void fail(int status)
    {
        const QByteArray body = HttpResponse::reasonPhrase(status);
        m_socket->write(statusLine(status) + "Content-Length: " + QByteArray::number(body.size())
                        + "\r\nConnection: close\r\n\r\n" + body);
        m_stuck = true;
        m_socket->disconnectFromHost();
    }

    // Handles as many pipelined requests as the buffer holds. Each pass needs the whole header
    // block and then Content-Length more bytes; if either is incomplete it returns with the buffer
    // untouched, so the next readyRead parses that request again from its start.
    void readRequests()
    {
        if (m_stuck)
            return;
        m_buffer.append(m_socket->readAll());
        while (!m_stuck) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                if (m_buffer.size() > kMaxHeaderBytes)
                    fail(400);
                return;
            }
            HttpRequest request;
            // Lines are split at LF and trimmed, so the CR left at their ends goes away; lines
            // without a colon, or starting with one, are ignored.
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            // The request line must have exactly three space-separated parts: 'GET /x HTTP/1.1'
            // passes, while a target with a raw space gives four parts and a 400.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            if (first.size() != 3) {
                fail(400);
                return;
            }
            request.method = first[0];
            request.target = first[1];
            request.version = first[2];
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            if (!request.header("Transfer-Encoding").isEmpty()) {
                fail(400); // no client of the router sends chunked requests
                return;
            }
            bool ok = true;
            const QByteArray lengthText = request.header("Content-Length");
            // A missing Content-Length means no body, and a value that is not a number, is
            // negative or is above the limit is refused before any body bytes are awaited.
            const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
            if (!ok || length < 0 || length > kMaxBodyBytes) {
                fail(400);
                return;
            }
            // Example: a header block ending at offset 100 with Content-Length 20 needs 124
            // buffered bytes (100, then 4 for the blank line, then 20) before the request is
            // taken.
            if (m_buffer.size() < headerEnd + 4 + length)
                return;
            request.body = m_buffer.mid(headerEnd + 4, length);
            m_buffer.remove(0, headerEnd + 4 + length);

            // Splits at the first '?' and percent-decodes only the path; the query stays raw for
            // FormFields::parse, so an encoded '&' inside a value is not taken as a separator.
            const qsizetype q = request.target.indexOf('?');
            const QByteArray rawPath = q < 0 ? request.target : request.target.left(q);
            request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
            request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
            request.secure = qobject_cast<QSslSocket *>(m_socket) != nullptr;
            request.localPort = m_socket->localPort();
            // Keep-alive holds only for HTTP/1.1 without 'Connection: close'; an HTTP/1.0 request
            // is always answered with close.
            const bool keepAlive = request.header("Connection").toLower() != "close" && request.version == "HTTP/1.1";
            // The loop goes on after respond(), but any delivery that sets m_stuck ends it, and
            // later buffered requests wait until the paced writer resumes reading.
            respond(m_server->m_handler(request), request.method == "HEAD", keepAlive);
        }
    }

    // Handler headers are written as given after Content-Type, and chunked answers carry
    // Transfer-Encoding in place of a Content-Length.
    QByteArray header(const HttpResponse &response, qint64 length, bool chunked, bool keepAlive) const
    {
        QByteArray out = statusLine(response.status);
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &h : response.headers)
            out += h.first + ": " + h.second + "\r\n";
        if (chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        out += "\r\n";
        return out;
    }

    void respond(const HttpReply &reply, bool headOnly, bool keepAlive)
    {
        const HttpResponse &response = reply.response;
        switch (reply.delivery) {
        case Delivery::NoAnswer:
            m_stuck = true; // keep the connection open and silent until the client gives up
            return;
        case Delivery::Drop:
            m_stuck = true;
            m_socket->disconnectFromHost();
            return;
        case Delivery::Malformed:
            m_stuck = true;
            m_socket->write("\x01\x02garbage that is no HTTP answer\r\n\r\n");
            m_socket->disconnectFromHost();
            return;
        case Delivery::StallAfterHeader:
            m_stuck = true;
            // Announces at least one body byte that never comes, and claims keep-alive so the
            // client does not expect a close either.
            m_socket->write(header(response, qMax<qint64>(response.body.size(), 1), false, true));
            return;
        case Delivery::StallMidBody: {
            m_stuck = true;
            QByteArray body = response.body;
            // A body of 0 or 1 byte cannot be cut in half, so a fixed page stands in; the header
            // announces the full length but only the first half follows.
            if (body.size() < 2)
                body = "<html><body>partial</body></html>";
            m_socket->write(header(response, body.size(), false, true) + body.left(body.size() / 2));
            return;
        }
        case Delivery::Huge:
            m_stuck = true; // one answer, then the connection closes
            // The header promises hugeBytes, and feedHugeBody writes filler bytes as the socket
            // drains, then closes.
            m_hugeLeft = reply.hugeBytes;
            m_socket->write(header(response, reply.hugeBytes, false, false));
            feedHugeBody();
            return;
        case Delivery::Trickle:
            m_stuck = true; // one answer, then the connection closes
            m_trickle = response.body.isEmpty() ? QByteArray("<html><body>slow</body></html>") : response.body;
            m_socket->write(header(response, m_trickle.size(), false, false));
            writeTrickle();
            return;
        case Delivery::Normal:
            break;
        }

        // With a delay the header goes out now and the chunks follow one per timer tick; m_stuck
        // holds back pipelined requests so their answers cannot mix into the chunks. HEAD skips
        // this path and gets only the header below.
        if (!response.chunks.isEmpty() && response.chunkDelayMs > 0 && !headOnly) {
            m_socket->write(header(response, 0, true, keepAlive));
            m_pendingChunks = response.chunks;
            m_chunkDelayMs = response.chunkDelayMs;
            m_closeAfterChunks = !keepAlive;
            m_stuck = true; // later requests wait until the last chunk is out
            writePacedChunk();
            return;
        }
        if (!response.chunks.isEmpty()) {
            m_socket->write(header(response, 0, true, keepAlive));
            if (!headOnly) {
                for (const QByteArray &chunk : response.chunks) {
                    // An empty chunk is skipped because a zero-size chunk would end the body
                    // early, and the final '0' chunk closes it. Sizes are hex: a 26-byte chunk
                    // starts with '1a'.
                    if (chunk.isEmpty())
                        continue;
                    m_socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
                    m_socket->flush();
                }
                m_socket->write("0\r\n\r\n");
            }
        } else {
            m_socket->write(header(response, response.body.size(), false, keepAlive));
            if (!headOnly)
                m_socket->write(response.body);
        }
        // Without keep-alive the socket closes once its pending bytes are written.
        if (!keepAlive) {
            m_stuck = true;
            m_socket->disconnectFromHost();
        }
    }

    // Writes one chunk and calls itself again after the delay, or after 0 ms once the last chunk
    // is out, to write the closing '0' chunk. It then either closes the connection or clears
    // m_stuck and handles requests buffered in the meantime.
    void writePacedChunk()
    {
        if (m_pendingChunks.isEmpty()) {
            m_socket->write("0\r\n\r\n");
            if (m_closeAfterChunks) {
                m_socket->disconnectFromHost();
                return;
            }
            m_stuck = false;
            readRequests(); // a request that came in meanwhile
            return;
        }
        const QByteArray chunk = m_pendingChunks.takeFirst();
        if (!chunk.isEmpty())
            m_socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        // The timer belongs to this connection, so a client that hangs up ends the rest.
        QTimer::singleShot(m_pendingChunks.isEmpty() ? 0 : m_chunkDelayMs, this, &Connection::writePacedChunk);
    }

    // Sends the body one byte per second and closes after the last byte, so a 30-byte body takes
    // about 30 seconds.
    void writeTrickle()
    {
        if (m_trickle.isEmpty()) {
            m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(m_trickle.left(1));
        m_trickle.remove(0, 1);
        // The timer belongs to this connection, so a client that hangs up ends the rest.
        QTimer::singleShot(kTrickleMs, this, &Connection::writeTrickle);
    }

    // Refills the socket while fewer than four pieces wait, so hugeBytes never sits in memory at
    // once. It runs again on each bytesWritten until nothing is left, then closes. Example: 600
    // KiB goes out as pieces of 256, 256 and 88 KiB.
    void feedHugeBody()
    {
        if (m_hugeLeft <= 0)
            return;
        while (m_hugeLeft > 0 && m_socket->bytesToWrite() < 4 * kHugePiece) {
            const qint64 piece = qMin(m_hugeLeft, kHugePiece);
            m_socket->write(QByteArray(piece, 'x'));
            m_hugeLeft -= piece;
        }
        if (m_hugeLeft <= 0)
            m_socket->disconnectFromHost();
    }

    HttpServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    // Set while no further request may start: during paced, stalled, faulty or closing answers and
    // after a disconnect.
    bool m_stuck = false;
    // Filler bytes a Huge answer still owes; zero otherwise.
    qint64 m_hugeLeft = 0;
    QByteArray m_trickle;
    QList<QByteArray> m_pendingChunks;
    int m_chunkDelayMs = 0;
    bool m_closeAfterChunks = false;
};

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

HttpServer::~HttpServer()
{
    close();
}

void HttpServer::setTlsConfiguration(const QSslConfiguration &configuration)
{
    m_tls = configuration;
    m_useTls = true;
}

// If TLS was never turned on with setTlsConfiguration, the stored configuration is not used by
// listen().
void HttpServer::updateTlsConfiguration(const QSslConfiguration &configuration)
{
    m_tls = configuration;
    if (auto *ssl = dynamic_cast<QSslServer *>(m_server.get()))
        ssl->setSslConfiguration(configuration);
}

// Replaces any earlier server and drops its connections, and the TLS choice is made here, so
// setTlsConfiguration must come first. Port 0 lets the system pick a port, which port() reports.
// On failure the error text is passed out and no server is kept, so port() gives 0.
bool HttpServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    close();
    if (m_useTls) {
        auto ssl = std::make_unique<QSslServer>();
        ssl->setSslConfiguration(m_tls);
        m_server = std::move(ssl);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        m_server.reset();
        return false;
    }
    // Connected only after a successful listen. QSslServer emits this signal once a client's TLS
    // handshake has finished.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpServer::acceptConnections);
    return true;
}

quint16 HttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

bool HttpServer::isListening() const
{
    return m_server && m_server->isListening();
}

// Copies and clears the list first, so the list walked here cannot change during shutdown; each
// connection is aborted and deleted at once.
void HttpServer::close()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    const QList<Connection *> open = m_connections;
    m_connections.clear();
    for (Connection *connection : open) {
        connection->shutdown();
        delete connection;
    }
}

int HttpServer::openConnections() const
{
    return int(m_connections.size());
}

// Takes every pending socket. Each Connection is a child of the server object and dies with it at
// the latest.
void HttpServer::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        m_connections.append(new Connection(this, socket));
    }
}

void HttpServer::forget(Connection *connection)
{
    m_connections.removeOne(connection);
}

} // namespace quorvel::fakebox
