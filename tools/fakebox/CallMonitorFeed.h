#pragma once

#include "FakeBoxService.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

namespace quorvel::fakebox {

// The router's call-monitor feed (TCP port 1012): every connected client receives the same
// lines, ";"-separated fields ended by CR LF. Tests script the lines and their timing and can
// make the bytes arrive the awkward ways a real network delivers them.
class CallMonitorFeed final : public QObject, public FakeBoxService
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallMonitorFeed)

public:
    static constexpr const char *serviceName = "callmonitor";

    struct ScriptedLine
    {
        int delayMs = 0; // pause after the previous line
        QByteArray line; // without its line end
    };

    explicit CallMonitorFeed(QObject *parent = nullptr);
    ~CallMonitorFeed() override;

    QString name() const override { return QString::fromLatin1(serviceName); }
    bool start(FakeBox &box, const QHostAddress &address, QString *error) override;
    void stop() override;
    quint16 port() const override;

    int clientCount() const;

    // Sends a line to every client now (or as the switches below say).
    void sendLine(const QByteArray &line);
    // Sends the lines one after the other, each after its pause.
    void play(const QList<ScriptedLine> &script);

    // The next line goes out in two writes, the second after pauseMs.
    void splitNextLine(int pauseMs = 30);
    // The next two lines go out together in one write.
    void joinNextLines();
    // Closes every client connection, as a router does on a restart.
    void dropConnections();
    // Refuses new clients (they are closed at once) until allowed again.
    void setRefuseClients(bool refuse) { m_refuse = refuse; }

    // A flood: valid "RING" lines at linesPerSecond for durationMs (0: until stopFlood), written
    // to every client in one write per 10 ms tick. Connection ids go round 0 to 99 and every
    // line has a caller number of its own. A client that reads slower than the flood comes
    // gets no more bytes while 4 MiB wait for it; those lines count as not sent.
    void startFlood(int linesPerSecond, int durationMs);
    void stopFlood();
    bool isFlooding() const { return m_floodTimer.isActive(); }
    qint64 floodLinesSent() const { return m_floodSent; }
    qint64 floodLinesNotSent() const { return m_floodNotSent; }

    // Lines in the router's format; time in the router's "dd.MM.yy hh:mm:ss".
    static QByteArray timeText(const QDateTime &when);
    static QByteArray ringLine(const QByteArray &time, int connID, const QByteArray &caller, const QByteArray &ownNumber,
                           const QByteArray &trunk);
    static QByteArray callLine(const QByteArray &time, int connID, const QByteArray &device, const QByteArray &ownNumber,
                           const QByteArray &called, const QByteArray &trunk);
    static QByteArray connectLine(const QByteArray &time, int connID, const QByteArray &device, const QByteArray &number);
    static QByteArray disconnectLine(const QByteArray &time, int connID, int seconds);

signals:
    void clientConnected();
    void clientDisconnected();
    void floodFinished();

private:
    void onNewConnection();
    void write(const QByteArray &bytes);
    void playFrom(QList<ScriptedLine> script);
    void floodTick();

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    bool m_refuse = false;
    int m_splitPauseMs = -1;
    bool m_join = false;
    QByteArray m_held;

    QTimer m_floodTimer;
    QElapsedTimer m_floodClock;
    int m_floodRate = 0;
    int m_floodDurationMs = 0;
    qint64 m_floodDue = 0; // lines made so far (sent or not)
    qint64 m_floodSent = 0;
    qint64 m_floodNotSent = 0;
};

} // namespace quorvel::fakebox
