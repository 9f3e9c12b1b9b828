/*
 * Tests the blocking FTP client against a local FtpServer fixture, started once with TLS in
 * initTestCase, and against SilentPeer threads that may greet and then stop answering. The
 * transfers test runs one session through listing, directory changes, get, put and delete, both
 * plain and with explicit TLS. failureReasons checks the numeric failure code for each kind of
 * broken connection, and that the error text never carries a password. parseListing and patterns
 * call the static helpers directly without a server. Rows that shorten Timeouts put them back with
 * restoreDefaults at the end of the row, and again at the end of the case.
 */
#include "FTPClient.h"
#include "FtpServer.h"
#include "Timeouts.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <memory>

using namespace quorvel;
using quorvel::testing::FtpServer;

// Lets addColumn and QFETCH carry lists of listing entries as test data.
Q_DECLARE_METATYPE(QList<quorvel::FTPListEntry>)

namespace {

// A peer that greets (or not) and then answers nothing, on its own thread so that the
// blocking client can wait on it.
class SilentPeer : public QThread
{
public:
    // The script is a '|'-separated list: the first item is the greeting and each later item
    // answers the next command line read; an empty item means that step gets no reply.
    explicit SilentPeer(QByteArray script) : m_script(std::move(script)) {}
    // Polled from the test thread while run() sets it; it stays 0 until the listener is bound,
    // which the test waits for.
    quint16 port() const { return m_port.load(); }

protected:
    void run() override
    {
        QTcpServer server;
        // Port 0 lets the system choose a free port, which is read back on the next line.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_port = server.serverPort();
        // If no client arrives within the hang limit, the thread ends without ever opening a
        // socket.
        if (!server.waitForNewConnection(quorvel::test::hangMs))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        // The script answers each command line in turn, then stays silent.
        const QList<QByteArray> replies = m_script.split('|');
        // next counts the greeting slot even when no greeting is sent, so command k gets
        // replies[k]; with "220 ready|234 go" the peer greets, answers its first line with "234
        // go" and nothing after.
        qsizetype next = 0;
        if (!replies.isEmpty() && !replies.first().isEmpty()) {
            socket->write(replies.first() + "\r\n");
            socket->flush();
        }
        ++next;
        // Ends when the client closes the socket or 5 seconds pass with no data, so the thread
        // finishes soon after the client gives up.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(5'000)) {
            while (socket->canReadLine()) {
                // The command's content is discarded; only the count of lines decides which reply
                // goes out.
                socket->readLine();
                if (next < replies.size() && !replies.at(next).isEmpty()) {
                    socket->write(replies.at(next) + "\r\n");
                    socket->flush();
                }
                ++next;
            }
        }
    }

private:
    QByteArray m_script;
    // Atomic because run() writes it on the peer thread while port() is read on the test thread.
    std::atomic<quint16> m_port{0};
};

} // namespace

class TestFTPClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FtpServer> m_server;
    std::unique_ptr<FtpServer> m_plainServer;

    // Builds settings for the shared TLS server; the pin is always that server's own certificate
    // digest, even for plain rows, so each caller changes only what it tests.
    FTPClientSettings settings(bool tls) const
    {
        FTPClientSettings s;
        s.host = m_server->host();
        s.user = m_server->user();
        s.password = m_server->password();
        s.explicitTLS = tls;
        s.pinnedCertificateSha256 = m_server->certificateSha256();
        return s;
    }

private slots:
    void initTestCase()
    {
        // The true argument makes this the TLS-capable server; the plain one is made with false.
        m_server = std::make_unique<FtpServer>(true);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        // 348 bytes of one fill byte, read back and compared in the transfers test.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"), QByteArray(348, 'x'));
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"), "speex");
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/13.12.26_09.05_Fax.0301234567.12.pdf"), "%PDF-1.4");
        // A top-level folder whose name is not ASCII, so listing and changing into it exercise the
        // byte conversion.
        m_server->writeFile(QStringLiteral("Stick Ä/FRITZ/voicebox/meta1"), "");
    }

    void cleanupTestCase()
    {
        // Servers are stopped before the timeouts are restored.
        m_server.reset();
        m_plainServer.reset();
        Timeouts::restoreDefaults();
    }

    void transfers_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("home, plain") << false;
        QTest::newRow("away, explicit TLS") << true;
    }

    // Everything the storage layer does, over one session, plain and with TLS.
    void transfers()
    {
        QFETCH(bool, tls);
        FTPClient client(settings(tls));
        // The server's log goes into the failure message, so a broken connect shows what the
        // server saw.
        QVERIFY2(client.connect(), qPrintable(client.errorText() + m_server->log()));
        QVERIFY(client.isConnected());

        auto root = client.listDirectory(QStringLiteral("*.*"));
        QVERIFY(root.has_value());
        // The "*.*" pattern must still return a folder without a dot in its name, as patterns also
        // checks.
        QVERIFY(root->contains(FTPListEntry{QStringLiteral("FRITZ"), true}));
        // The served name is UTF-8 on disk; the listing reads the bytes as ISO-8859-1.
        const QString stickName = QString::fromLatin1(QStringLiteral("Stick Ä").toUtf8());
        QVERIFY(root->contains(FTPListEntry{stickName, true}));

        QVERIFY(client.changeRemoteDir(QStringLiteral("/FRITZ/voicebox/")));
        auto voicebox = client.listDirectory(QStringLiteral("*.*"));
        QVERIFY(voicebox.has_value());
        // Exactly meta0 and the rec folder; meta9 exists only between the put and the delete
        // below.
        QCOMPARE(voicebox->size(), 2);
        QVERIFY(voicebox->contains(FTPListEntry{QStringLiteral("meta0"), false}));
        QVERIFY(voicebox->contains(FTPListEntry{QStringLiteral("rec"), true}));
        QCOMPARE(client.getFile(QStringLiteral("meta0")).value(), QByteArray(348, 'x'));

        // Ten bytes of text plus 100,000 fill bytes, 100,010 in all, compared byte for byte on the
        // server side.
        const QByteArray payload = QByteArray("new index ") + QByteArray(100'000, '\x5c');
        QVERIFY(client.putFile(QStringLiteral("meta9"), payload));
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta9")), payload);
        QVERIFY(client.deleteRemoteFile(QStringLiteral("meta9")));
        QVERIFY(!m_server->exists(QStringLiteral("FRITZ/voicebox/meta9")));
        // A second delete of the same file must fail, so the result reflects the server's answer
        // rather than always being true.
        QVERIFY(!client.deleteRemoteFile(QStringLiteral("meta9")));

        // A folder name outside ASCII goes out as the ISO-8859-1 bytes it was listed as.
        QVERIFY(client.changeRemoteDir(QLatin1Char('/') + stickName + QStringLiteral("/FRITZ/")));
        // "Stick Ä/FRITZ/" holds only voicebox, so a listing filtered on "FRITZ" is empty; one
        // level up the same filter finds exactly the FRITZ folder.
        auto stick = client.listDirectory(QStringLiteral("FRITZ"));
        QVERIFY(stick.has_value());
        QVERIFY(stick->isEmpty());
        QVERIFY(client.changeRemoteDir(QLatin1Char('/') + stickName + QLatin1Char('/')));
        stick = client.listDirectory(QStringLiteral("FRITZ"));
        const QList<FTPListEntry> onlyFritz{FTPListEntry{QStringLiteral("FRITZ"), true}};
        QCOMPARE(stick.value(), onlyFritz);

        // A refused change leaves the session usable, as the next change shows.
        QVERIFY(!client.changeRemoteDir(QStringLiteral("/missing/")));
        QVERIFY(client.changeRemoteDir(QStringLiteral("/FRITZ/voicebox/")));
        // A missing file gives an empty optional, not empty bytes.
        QVERIFY(!client.getFile(QStringLiteral("absent")).has_value());

        // After disconnect the client reports itself unconnected.
        client.disconnect();
        QVERIFY(!client.isConnected());
    }

    void failureReasons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");
        // The codes group the rows: 200 where no usable connection came up, 201 for TLS set-up and
        // certificate failures, 301 for a refused login.
        QTest::newRow("nothing listening") << "closed" << 200;
        QTest::newRow("greeting never comes") << "silent" << 200;
        QTest::newRow("TLS asked of a server without TLS") << "notls" << 201;
        QTest::newRow("TLS set-up stalls") << "tlsstall" << 201;
        QTest::newRow("certificate is not the pinned one") << "wrongpin" << 201;
        QTest::newRow("no pinned certificate yet") << "nopin" << 201;
        QTest::newRow("wrong password") << "password" << 301;
        QTest::newRow("wrong password over TLS") << "passwordtls" << 301;
    }

    void failureReasons()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        // Only the peers that never answer run into the limit; a refused password takes PAM's delay.
        if (kind == QLatin1String("silent") || kind == QLatin1String("tlsstall"))
            Timeouts::storageMs = 1000;
        // Starts from plain settings with the server's pin; each branch changes only what its row
        // needs.
        FTPClientSettings s = settings(false);
        std::unique_ptr<SilentPeer> peer;
        if (kind == QLatin1String("closed")) {
            // freePort gives a port nothing listens on, so the connection is refused at once.
            s.host = QStringLiteral("127.0.0.1:%1").arg(FtpServer::freePort());
        } else if (kind == QLatin1String("silent") || kind == QLatin1String("tlsstall")) {
            // "silent" accepts and sends nothing at all; "tlsstall" greets and answers one
            // command, then goes quiet.
            peer = std::make_unique<SilentPeer>(kind == QLatin1String("silent") ? QByteArray()
                                                                                 : QByteArray("220 ready|234 go"));
            peer->start();
            // Waits until the peer thread has bound its listener and published the port.
            QTRY_VERIFY(peer->port() != 0);
            s.host = QStringLiteral("127.0.0.1:%1").arg(peer->port());
            s.explicitTLS = kind == QLatin1String("tlsstall");
        } else if (kind == QLatin1String("notls")) {
            // Made on first use and kept for later rows; cleanupTestCase releases it.
            if (!m_plainServer) {
                m_plainServer = std::make_unique<FtpServer>(false);
                QVERIFY2(m_plainServer->start(), qPrintable(m_plainServer->errorString()));
            }
            s.host = m_plainServer->host();
            s.user = m_plainServer->user();
            s.password = m_plainServer->password();
            s.explicitTLS = true;
        } else if (kind == QLatin1String("wrongpin")) {
            s.explicitTLS = true;
            // A 32-byte digest that the server's certificate does not match, so the pin check must
            // refuse it.
            s.pinnedCertificateSha256 = QByteArray(32, '\x01');
        } else if (kind == QLatin1String("nopin")) {
            s.explicitTLS = true;
            // With no pin at all the TLS connection is refused too, with the same code as a wrong
            // pin.
            s.pinnedCertificateSha256.clear();
        } else if (kind.startsWith(QLatin1String("password"))) {
            s.password = QStringLiteral("wrong-Secret-1");
            s.explicitTLS = kind == QLatin1String("passwordtls");
        }

        FTPClient client(s);
        QVERIFY(!client.connect());
        QVERIFY(!client.isConnected());
        QCOMPARE(client.failureReason(), reason);
        QVERIFY(!client.errorText().isEmpty());
        // The text must hold neither the password tried nor the server's real one.
        QVERIFY(!client.errorText().contains(s.password));
        QVERIFY(!client.errorText().contains(m_server->password()));
        // Closing the client makes the peer's read loop end, so wait() returns without sitting out
        // the peer's idle timeout.
        if (peer) {
            client.disconnect();
            peer->wait();
        }
        Timeouts::restoreDefaults();
    }

    void parseListing_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QList<FTPListEntry>>("entries");
        // "." and ".." are dropped; numeric owner and group columns are accepted.
        QTest::newRow("unix") << QByteArray("drwxr-xr-x    2 1001     0            4096 Dec 14 10:05 rec\r\n"
                                            "-rw-r--r--    1 ftp      ftp           348 Jan  3  2025 meta0\r\n"
                                            "drwxr-xr-x    2 0 0 4096 Dec 14 10:05 .\r\n"
                                            "drwxr-xr-x    2 0 0 4096 Dec 14 10:05 ..\r\n")
                              << QList<FTPListEntry>{{QStringLiteral("rec"), true}, {QStringLiteral("meta0"), false}};
        // The name is everything after the time column, blanks included, and its bytes are read as
        // Latin-1.
        QTest::newRow("names with blanks and Latin-1") << QByteArray("drwxrwxrwx 1 ftp ftp 0 Dec 1 10:05 My Stick \xc4\n")
                                                       << QList<FTPListEntry>{{QStringLiteral("My Stick Ä"), true}};
        // With only one owner column the parser still finds the name after the time.
        QTest::newRow("no group column") << QByteArray("-rw-r--r-- 1 ftp 12 Dec 1 10:05 a b.pdf\n")
                                         << QList<FTPListEntry>{{QStringLiteral("a b.pdf"), false}};
        // A link counts as a file, and the " -> target" part is cut from its name.
        QTest::newRow("symbolic link") << QByteArray("lrwxrwxrwx 1 a b 4 Dec 1 10:05 link -> target\n")
                                       << QList<FTPListEntry>{{QStringLiteral("link"), false}};
        // In the DOS form, <DIR> in place of a size marks a folder.
        QTest::newRow("dos") << QByteArray("12-14-26  10:05AM       <DIR>          FRITZ\r\n"
                                           "12-14-26  10:05AM                  348 meta0\r\n")
                             << QList<FTPListEntry>{{QStringLiteral("FRITZ"), true}, {QStringLiteral("meta0"), false}};
        // A "total" line, unparseable text and empty lines give no entries rather than an error.
        QTest::newRow("total line and garbage") << QByteArray("total 8\r\nnonsense\r\n\r\n") << QList<FTPListEntry>{};
    }

    void parseListing()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QList<FTPListEntry>, entries);
        QCOMPARE(FTPClient::parseListing(listing), entries);
    }

    void patterns()
    {
        // "*.*" matches a name without a dot, and a plain name matches only itself, not a longer
        // one.
        QVERIFY(FTPClient::matchesPattern(QStringLiteral("rec"), QStringLiteral("*.*")));
        QVERIFY(FTPClient::matchesPattern(QStringLiteral("FRITZ"), QStringLiteral("FRITZ")));
        QVERIFY(!FTPClient::matchesPattern(QStringLiteral("FRITZ2"), QStringLiteral("FRITZ")));
        // "?" stands for exactly one character.
        QVERIFY(FTPClient::matchesPattern(QStringLiteral("meta0"), QStringLiteral("meta?")));
    }
};

QTEST_GUILESS_MAIN(TestFTPClient)
#include "tst_ftpclient.moc"
