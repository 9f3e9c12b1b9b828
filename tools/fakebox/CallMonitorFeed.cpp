/*
 * Runs a fake call-monitor server that every accepted TCP client reads from. start() listens on
 * the requested port and may fall back to a free port. onNewConnection() and the disconnect
 * handler keep m_clients current. sendLine() and play() write to every connected client; each
 * line's split or join switch applies once and then resets. A 10 ms precise timer drives the
 * flood: each tick works out from elapsed time how many RING lines are due and writes them as one
 * batch. The static builders produce the ";"-separated line formats.
 */
#include "CallMonitorFeed.h"

#include "FakeBox.h"

#include <QTcpSocket>
#include <QTimer>

namespace quorvel::fakebox {

namespace {
// Ports below this need privileges, so only they may fall back to a free port when access is
// refused.
constexpr quint16 kFirstUnprivilegedPort = 1024;
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
constexpr int kFloodTickMs = 10;
// What may wait unread for one client before a flood skips it.
constexpr qint64 kFloodClientBacklog = 4 * 1024 * 1024;
} // namespace

CallMonitorFeed::CallMonitorFeed(QObject *parent)
    : QObject(parent)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &CallMonitorFeed::onNewConnection);
    m_floodTimer.setInterval(kFloodTickMs);
    m_floodTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_floodTimer, &QTimer::timeout, this, &CallMonitorFeed::floodTick);
}

CallMonitorFeed::~CallMonitorFeed()
{
    stop();
}

bool CallMonitorFeed::start(FakeBox &box, const QHostAddress &address, QString *error)
{
    const quint16 requested = box.requestedPorts().callMonitor;
    if (m_server.listen(address, requested))
        return true;
    // Fallback needs all four: fallback allowed, a fixed port, a privileged port and an access
    // error. For example, 1012 without privileges turns into a port the system picks, which port()
    // then reports.
    const bool accessDenied = m_server.serverError() == QAbstractSocket::SocketAccessError;
    if (box.portFallbackAllowed() && requested != 0 && requested < kFirstUnprivilegedPort && accessDenied
        && m_server.listen(address, 0))
        return true;
    if (error)
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(requested).arg(m_server.errorString());
    return false;
}

void CallMonitorFeed::stop()
{
    m_floodTimer.stop();
    dropConnections();
    m_server.close();
}

quint16 CallMonitorFeed::port() const
{
    // Reports 0 before start() and after stop().
    return m_server.isListening() ? m_server.serverPort() : 0;
}

int CallMonitorFeed::clientCount() const
{
    int count = 0;
    for (const auto &client : m_clients) {
        // The QPointer is null once a socket is deleted, so only live, connected clients count.
        if (client && client->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void CallMonitorFeed::onNewConnection()
{
    // One newConnection signal can stand for several waiting clients, so the loop drains them all.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        if (m_refuse) {
            client->abort();
            client->deleteLater();
            continue;
        }
        m_clients.append(client);
        // The socket is removed and deleted later because it is still inside its own signal.
        QObject::connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_clients.removeAll(client);
            client->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

void CallMonitorFeed::write(const QByteArray &bytes)
{
    for (const auto &client : std::as_const(m_clients)) {
        if (client && client->state() == QAbstractSocket::ConnectedState) {
            client->write(bytes);
            // flush hands the bytes to the socket at once, so a split line's first half leaves
            // before the pause.
            client->flush();
        }
    }
}

void CallMonitorFeed::sendLine(const QByteArray &line)
{
    const QByteArray bytes = line + kLineEnd;
    // A join holds the first line and writes it with the second as one write. For example, "A"
    // then "B" go out as "A\r\nB\r\n". A join set at the same time as a split wins over the split.
    if (m_join) {
        if (m_held.isEmpty()) {
            m_held = bytes;
            return;
        }
        m_join = false;
        write(std::exchange(m_held, {}) + bytes);
        return;
    }
    // A value of -1 means no split, and exchange resets it, so only one line is split. The cut
    // counts the CR LF: a 9-byte line becomes 11 bytes, sent as 5 bytes, then 6 after the pause.
    if (m_splitPauseMs >= 0) {
        const int pause = std::exchange(m_splitPauseMs, -1);
        const qsizetype half = bytes.size() / 2;
        write(bytes.first(half));
        QTimer::singleShot(pause, this, [this, rest = bytes.sliced(half)] { write(rest); });
        return;
    }
    write(bytes);
}

void CallMonitorFeed::play(const QList<ScriptedLine> &script)
{
    playFrom(script);
}

void CallMonitorFeed::playFrom(QList<ScriptedLine> script)
{
    // An empty script ends the chain.
    if (script.isEmpty())
        return;
    const ScriptedLine next = script.takeFirst();
    // The next timer is set only when the previous one fires, so each delay runs from the previous
    // line's send.
    QTimer::singleShot(next.delayMs, this, [this, next, rest = std::move(script)] {
        sendLine(next.line);
        playFrom(rest);
    });
}

void CallMonitorFeed::splitNextLine(int pauseMs)
{
    // Negative pauses become 0, because -1 is the "off" mark.
    m_splitPauseMs = std::max(0, pauseMs);
}

void CallMonitorFeed::joinNextLines()
{
    m_join = true;
    // Drops anything held from an earlier, unfinished join.
    m_held.clear();
}

void CallMonitorFeed::dropConnections()
{
    const auto clients = std::exchange(m_clients, {});
    for (const auto &client : clients) {
        if (!client)
            continue;
        // Removing this object's connections also removes the disconnect lambda, so drops made
        // here emit no clientDisconnected.
        client->disconnect(this);
        client->close();
        client->deleteLater();
    }
}

void CallMonitorFeed::startFlood(int linesPerSecond, int durationMs)
{
    // The rate is at least 1. A duration of 0 means run until stopFlood().
    m_floodRate = std::max(1, linesPerSecond);
    m_floodDurationMs = std::max(0, durationMs);
    m_floodDue = 0;
    m_floodSent = 0;
    m_floodNotSent = 0;
    m_floodClock.start();
    m_floodTimer.start();
}

void CallMonitorFeed::stopFlood()
{
    // floodFinished is emitted only when a flood was running; stop() halts the timer without
    // emitting it.
    if (!m_floodTimer.isActive())
        return;
    m_floodTimer.stop();
    emit floodFinished();
}

void CallMonitorFeed::floodTick()
{
    qint64 elapsed = m_floodClock.elapsed();
    // On the last tick elapsed is held to the duration, so the total is exactly duration × rate /
    // 1000. For example, rate 500 and duration 1000 give 500 lines, and at 23 ms due = 23 × 500 /
    // 1000 = 11.
    const bool last = m_floodDurationMs > 0 && elapsed >= m_floodDurationMs;
    if (last)
        elapsed = m_floodDurationMs;
    const qint64 due = elapsed * m_floodRate / 1000;
    // Only the lines not yet made go out, so a late tick catches up in one batch.
    const qint64 count = due - m_floodDue;
    if (count > 0) {
        const QByteArray time = timeText(QDateTime::currentDateTime());
        QByteArray batch;
        // Reserves a rough 48 bytes per line.
        batch.reserve(count * 48);
        for (qint64 i = m_floodDue; i < due; ++i) {
            // Callers run "0301" plus 1000000 to 9999999 and repeat after 9,000,000 lines.
            const QByteArray caller = "0301" + QByteArray::number(1000000 + i % 9000000);
            batch += ringLine(time, int(i % 100), caller, "5551", "SIP0") + kLineEnd;
        }
        m_floodDue = due;
        bool written = false;
        for (const auto &client : std::as_const(m_clients)) {
            // A client with more than the backlog still unwritten is skipped for this batch.
            if (!client || client->state() != QAbstractSocket::ConnectedState
                || client->bytesToWrite() > kFloodClientBacklog)
                continue;
            client->write(batch);
            written = true;
        }
        (written ? m_floodSent : m_floodNotSent) += count;
    }
    // Stopping after the last batch makes floodFinished follow the final lines.
    if (last)
        stopFlood();
}

QByteArray CallMonitorFeed::timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd.MM.yy hh:mm:ss")).toLatin1();
}

QByteArray CallMonitorFeed::ringLine(const QByteArray &time, int connID, const QByteArray &caller,
                                 const QByteArray &ownNumber, const QByteArray &trunk)
{
    return time + ";RING;" + QByteArray::number(connID) + ';' + caller + ';' + ownNumber + ';' + trunk + ';';
}

QByteArray CallMonitorFeed::callLine(const QByteArray &time, int connID, const QByteArray &device,
                                 const QByteArray &ownNumber, const QByteArray &called, const QByteArray &trunk)
{
    return time + ";CALL;" + QByteArray::number(connID) + ';' + device + ';' + ownNumber + ';' + called + ';' + trunk
           + ';';
}

QByteArray CallMonitorFeed::connectLine(const QByteArray &time, int connID, const QByteArray &device,
                                    const QByteArray &number)
{
    return time + ";CONNECT;" + QByteArray::number(connID) + ';' + device + ';' + number + ';';
}

QByteArray CallMonitorFeed::disconnectLine(const QByteArray &time, int connID, int seconds)
{
    return time + ";DISCONNECT;" + QByteArray::number(connID) + ';' + QByteArray::number(seconds) + ';';
}

} // namespace quorvel::fakebox
