#pragma once

#include "FakeBoxService.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>

class QUdpSocket;

namespace quorvel::fakebox {

// The router's answer to an SSDP search for an internet gateway. Only the exact search a
// client of the router sends gets the replies; every datagram is kept for inspection.
class SsdpResponder final : public QObject, public FakeBoxService
{
    Q_OBJECT

public:
    enum class Mode {
        // Bound to the box's own address on a free port; a client sends its search there.
        Unicast,
        // Bound to any address on `port` and joined to 239.255.255.250 on the loopback
        // interface, as a router on the network listens for searches.
        Multicast,
    };

    explicit SsdpResponder(Mode mode = Mode::Unicast, quint16 multicastPort = 1900);
    ~SsdpResponder() override;

    // The search datagram a client sends.
    static QByteArray searchRequest();
    // A router's reply with the given SERVER header line value.
    static QByteArray reply(const QHostAddress &address, const QByteArray &server);
    static QByteArray defaultServer();

    QString name() const override;
    bool start(FakeBox &box, const QHostAddress &address, QString *error) override;
    void stop() override;
    quint16 port() const override;

    // Datagrams sent for each accepted search, in order; by default one reply of this router.
    void setReplies(const QList<QByteArray> &replies) { m_replies = replies; m_customReplies = true; }
    // Every datagram received, accepted or not.
    QList<QByteArray> received() const { return m_received; }
    int acceptedSearches() const { return m_accepted; }

private:
    void readPending();

    Mode m_mode;
    quint16 m_multicastPort;
    std::unique_ptr<QUdpSocket> m_socket;
    QHostAddress m_address;
    QList<QByteArray> m_replies;
    bool m_customReplies = false;
    QList<QByteArray> m_received;
    int m_accepted = 0;
};

} // namespace quorvel::fakebox
