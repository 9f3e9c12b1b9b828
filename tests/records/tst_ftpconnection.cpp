/*
 * Tests KWFTPConnection, the path-based layer that takes host, credentials and pinned certificate
 * from QVPreferences and reports failures to a delegate as alerts. Each test builds preferences
 * pointed at a local FtpServer, connects with an ID, then checks listings, transfers, deletes and
 * the exact alert text. The plain and TLS-only servers start lazily on first use and, like the
 * shared one, are torn down in cleanupTestCase. Certificate tests install an AnsweringConfirmer
 * through RVCertificatePinning and reset it to null afterwards. The stop tests post
 * STOPFTPTRANSFER from the main thread while a second thread is using the same connection.
 */
#include "AnsweringConfirmer.h"
#include "FtpServer.h"
#include "KWFTPConnection.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "RVCertificatePinning.h"
#include "Timeouts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace quorvel;
using quorvel::testing::AnsweringConfirmer;
using quorvel::testing::FtpServer;

namespace {

// Keeps every alert in order, so tests can count them and read their title and body.
class AlertCollector final : public FTPConnectionDelegate
{
public:
    void ftpErrorReceived(const AlertParams &alert) override { alerts.append(alert); }
    QList<AlertParams> alerts;
};

// Preferences hold a digest as upper-case hex with colons, so bytes 0xab and 0x01 become "AB:01".
QString colonHex(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

} // namespace

class TestFTPConnection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FtpServer> m_server;
    std::unique_ptr<FtpServer> m_plainServer;
    std::unique_ptr<FtpServer> m_tlsOnlyServer;

    // A server that refuses logins and transfers without TLS.
    FtpServer *tlsOnlyServer()
    {
        // Made once and reused; a failed start only warns, so tests depending on it fail later at
        // connect.
        if (!m_tlsOnlyServer) {
            m_tlsOnlyServer = std::make_unique<FtpServer>(true, true);
            if (!m_tlsOnlyServer->start())
                qWarning() << "TLS-only server:" << m_tlsOnlyServer->errorString();
            m_tlsOnlyServer->writeFile(QStringLiteral("FRITZ/voicebox/meta0"), QByteArray(348, 'm'));
        }
        return m_tlsOnlyServer.get();
    }

    // The same host is set for home and remote, so the remote flag alone picks the path; the pin
    // is the server's own digest, so TLS connects by default.
    static std::shared_ptr<QVPreferences> locationAt(const FtpServer &server, bool remote)
    {
        auto prefs = std::make_shared<QVPreferences>();
        prefs->setHostName(server.host());
        prefs->setRemoteHostName(server.host());
        prefs->setRemoteAccess(remote);
        prefs->setRemoteCertSHA256(colonHex(server.certificateSha256()));
        prefs->setFTPUsername(server.user());
        prefs->setFTPPassWord(server.password());
        return prefs;
    }

    std::shared_ptr<QVPreferences> location(bool remote) const { return locationAt(*m_server, remote); }

private slots:
    void initTestCase()
    {
        // English, so tr_ in the tests yields the same texts the connection builds.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_server = std::make_unique<FtpServer>(true);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"), QByteArray(348, 'm'));
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta1"), QByteArray());
        // Empty folders are made directly so listings see rec, faxbox and USB/FRITZ without files
        // in them.
        m_server->makeDir(QStringLiteral("FRITZ/voicebox/rec"));
        m_server->makeDir(QStringLiteral("FRITZ/faxbox"));
        m_server->makeDir(QStringLiteral("USB/FRITZ"));
    }

    void cleanupTestCase()
    {
        m_server.reset();
        m_plainServer.reset();
        m_tlsOnlyServer.reset();
        Timeouts::restoreDefaults();
    }

    void listingTransferAndDelete_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("at home") << false;
        QTest::newRow("away, explicit TLS with the pinned certificate") << true;
    }

    void listingTransferAndDelete()
    {
        QFETCH(bool, remote);
        AlertCollector alerts;
        KWFTPConnection connection;
        connection.setDelegate(&alerts);
        // A successful connect raises no alert and keeps the ID, which connID returns.
        QVERIFY(connection.connectUsePreferences(*location(remote), QStringLiteral("load-1")));
        QVERIFY(alerts.alerts.isEmpty());
        QCOMPARE(connection.connID(), QStringLiteral("load-1"));

        const QString voicebox = QStringLiteral("FRITZ/voicebox/");
        // Entries come back prefixed with the folder asked for, and folders carry a trailing
        // slash.
        QCOMPARE(connection.directoryListingForPath(voicebox, FTPListingFiles),
                 (QStringList{voicebox + QStringLiteral("meta0"), voicebox + QStringLiteral("meta1")}));
        QCOMPARE(connection.directoryListingForPath(voicebox, FTPListingDirectories),
                 QStringList{voicebox + QStringLiteral("rec/")});
        QCOMPARE(connection.directoryListingForPath(voicebox, FTPListingDirectoriesAndFiles).size(), 3);
        // The filter value 4 yields no entries at all.
        QVERIFY(connection.directoryListingForPath(voicebox, 4).isEmpty());
        // An empty path lists the root.
        QCOMPARE(connection.directoryListingForPath(QString(), FTPListingDirectories),
                 (QStringList{QStringLiteral("FRITZ/"), QStringLiteral("USB/")}));
        QVERIFY(connection.directoryListingForPath(QStringLiteral("missing/"), FTPListingFiles).isEmpty());

        // searchPath is true only when the named entry sits directly in the folder, and false for
        // a folder that does not exist.
        QVERIFY(connection.searchPath(QStringLiteral("USB/"), QStringLiteral("FRITZ")));
        QVERIFY(!connection.searchPath(QStringLiteral("FRITZ/"), QStringLiteral("FRITZ")));
        QVERIFY(!connection.searchPath(QStringLiteral("missing/"), QStringLiteral("FRITZ")));

        QCOMPARE(connection.dataForFile(voicebox + QStringLiteral("meta0")), QByteArray(348, 'm'));
        // An empty file is a file; a missing folder or file is a failure.
        QCOMPARE(connection.fetchFile(voicebox + QStringLiteral("meta1")), std::optional<QByteArray>(QByteArray()));
        // fetchFile tells a missing file by an empty optional, while dataForFile flattens it to
        // empty bytes, just like an empty file.
        QVERIFY(!connection.fetchFile(QStringLiteral("missing/meta0")).has_value());
        QVERIFY(connection.dataForFile(QStringLiteral("missing/meta0")).isEmpty());

        // The file name carries the row's flag, so the two rows use different local files.
        const QString local = QDir::temp().filePath(QStringLiteral("quorvel-ftpconnection-%1").arg(remote));
        QFile::remove(local);
        // A failed download leaves no local file behind.
        QVERIFY(!connection.downloadFile(QStringLiteral("missing/meta0"), local));
        QVERIFY(!QFile::exists(local));
        QVERIFY(connection.downloadFile(voicebox + QStringLiteral("meta0"), local));
        QFile file(local);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(348, 'm'));
        file.remove();

        QVERIFY(connection.uploadData("fax", QStringLiteral("FRITZ/faxbox/"), QStringLiteral("x.pdf")));
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/faxbox/x.pdf")), QByteArray("fax"));
        // deleteFile takes the name and the folder separately; the second attempt fails because
        // the file is gone.
        QVERIFY(connection.deleteFile(QStringLiteral("x.pdf"), QStringLiteral("FRITZ/faxbox/")));
        QVERIFY(!m_server->exists(QStringLiteral("FRITZ/faxbox/x.pdf")));
        QVERIFY(!connection.deleteFile(QStringLiteral("x.pdf"), QStringLiteral("FRITZ/faxbox/")));

        connection.disconnect();
        QVERIFY(!connection.isConnected());
        // Listing does not reconnect after a disconnect, unlike reading a file below.
        QVERIFY(connection.directoryListingForPath(voicebox, FTPListingFiles).isEmpty());
        // Reading a file connects again with the settings it had.
        QCOMPARE(connection.dataForFile(voicebox + QStringLiteral("meta0")), QByteArray(348, 'm'));
        // No alert at any point, including the silent reconnect.
        QVERIFY(alerts.alerts.isEmpty());
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("key");
        // The key names the expected string; the remote flag picks the home or the remote form of
        // the text.
        QTest::newRow("nothing listening at home") << "closed" << false << "errorFTP_Connect_Home";
        QTest::newRow("nothing listening away") << "closed" << true << "errorFTP_Connect_Remote";
        // Both TLS failures away from home show the TLS text with code 201.
        QTest::newRow("server without TLS") << "notls" << true << "errorFTPSSL_Timeout";
        QTest::newRow("another certificate") << "wrongpin" << true << "errorFTPSSL_Timeout";
        QTest::newRow("wrong password at home") << "password" << false << "errorFTP_Login_Denied_Home";
        QTest::newRow("wrong password away") << "password" << true << "errorFTP_Login_Denied_Remote";
    }

    // Each failure reason comes from a real failure and is shown with its own text.
    void connectFailures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, remote);
        QFETCH(QString, key);
        auto prefs = location(remote);
        // The working password is kept before rows change it, so the body is checked for both old
        // and new.
        const QString password = prefs->FTPPassWord();
        // "*" stands for the error text, which comes from the server and libcurl.
        QString expected = tr_(key);
        if (kind == QLatin1String("closed")) {
            // The closed port goes into both host names, so either path fails; the text takes the
            // host, code 200 and the error.
            const QString closedHost = QStringLiteral("127.0.0.1:%1").arg(FtpServer::freePort());
            prefs->setHostName(closedHost);
            prefs->setRemoteHostName(closedHost);
            expected = expected.arg(closedHost, QStringLiteral("200"), QStringLiteral("*"));
        } else if (kind == QLatin1String("notls")) {
            if (!m_plainServer) {
                m_plainServer = std::make_unique<FtpServer>(false);
                QVERIFY2(m_plainServer->start(), qPrintable(m_plainServer->errorString()));
            }
            // Only the remote host moves, because this row always runs remote.
            prefs->setRemoteHostName(m_plainServer->host());
            prefs->setFTPUsername(m_plainServer->user());
            prefs->setFTPPassWord(m_plainServer->password());
            expected = expected.arg(QStringLiteral("201"), QStringLiteral("*"));
        } else if (kind == QLatin1String("wrongpin")) {
            // A pinned digest the server's certificate does not match, in the colon form
            // preferences store.
            prefs->setRemoteCertSHA256(colonHex(QByteArray(32, '\x42')));
            expected = expected.arg(QStringLiteral("201"), QStringLiteral("*"));
        } else if (kind == QLatin1String("password")) {
            // The wrong-password texts take no arguments, so the expected text stays as it is.
            prefs->setFTPPassWord(QStringLiteral("wrong-Secret-2"));
        }

        AlertCollector alerts;
        KWFTPConnection connection;
        connection.setDelegate(&alerts);
        QVERIFY(!connection.connectUsePreferences(*prefs, QStringLiteral("load-2")));
        QVERIFY(!connection.isConnected());
        // Exactly one alert for a failed connect.
        QCOMPARE(alerts.alerts.size(), 1);
        const AlertParams alert = alerts.alerts.first();
        QCOMPARE(alert.title.value_or(QString()), QStringLiteral("Voicemail / Fax"));
        const QString body = alert.body.value_or(QString());
        // The expected text is regex-escaped, then the escaped "*" is turned into ".+", so the
        // error part matches any non-empty text while the rest must match exactly.
        const QRegularExpression pattern(QLatin1Char('^')
                                         + QRegularExpression::escape(expected).replace(QStringLiteral("\\*"), QStringLiteral(".+"))
                                         + QLatin1Char('$'));
        QVERIFY2(pattern.match(body).hasMatch(), qPrintable(body));
        QVERIFY(!body.contains(password));
        QVERIFY(!body.contains(prefs->FTPPassWord()));
    }

    // With "FTPSSL" the storage speaks explicit TLS at home too. This server refuses logins
    // without TLS, so a connection that works never sent the password in clear.
    void homeConnectionFollowsFTPSSL_data()
    {
        QTest::addColumn<bool>("ftpssl");
        QTest::newRow("FTPSSL set: explicit TLS") << true;
        QTest::newRow("FTPSSL off: plain, as the user chose") << false;
    }

    void homeConnectionFollowsFTPSSL()
    {
        QFETCH(bool, ftpssl);
        // A home location at the TLS-only server; remote access is off.
        auto prefs = locationAt(*tlsOnlyServer(), false);
        prefs->setFTPSSL(ftpssl);
        AlertCollector alerts;
        KWFTPConnection connection;
        connection.setDelegate(&alerts);
        // Connecting works exactly when FTPSSL is on, because this server refuses plain logins.
        QCOMPARE(connection.connectUsePreferences(*prefs, QStringLiteral("home")), ftpssl);
        if (ftpssl) {
            QVERIFY(alerts.alerts.isEmpty());
            QCOMPARE(connection.dataForFile(QStringLiteral("FRITZ/voicebox/meta0")), QByteArray(348, 'm'));
            QCOMPARE(connection.directoryListingForPath(QStringLiteral("FRITZ/voicebox/"), FTPListingFiles).size(), 1);
        } else {
            QCOMPARE(alerts.alerts.size(), 1);
            // The refused plain login shows the home login-denied text with nothing filled in.
            QCOMPARE(alerts.alerts.first().body.value_or(QString()), tr_(QStringLiteral("errorFTP_Login_Denied_Home")));
        }
    }

    // At home the certificate is checked against the one pinned for the location; an unknown
    // one is put to the user first, as for the router's web access.
    void homeCertificateIsPinned_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("worker");
        // pin "server" pins the server's digest, "other" a different one, and "" none; asked is
        // how many questions the confirmer should see.
        QTest::newRow("the pinned certificate") << "server" << false << true << 0 << false;
        // A different pin fails without asking, even though the confirmer would agree.
        QTest::newRow("another certificate pinned") << "other" << true << false << 0 << false;
        QTest::newRow("first use, confirmed") << "" << true << true << 1 << false;
        QTest::newRow("first use, declined") << "" << false << false << 1 << false;
        // The voicemail list loads on a worker: asked on the main thread, and the transfer goes
        // on after the answer.
        QTest::newRow("first use on a worker, confirmed") << "" << true << true << 1 << true;
        QTest::newRow("first use on a worker, declined") << "" << false << false << 1 << true;
    }

    void homeCertificateIsPinned()
    {
        QFETCH(QString, pin);
        QFETCH(bool, answer);
        QFETCH(bool, connects);
        QFETCH(int, asked);
        QFETCH(bool, worker);
        FtpServer &server = *tlsOnlyServer();
        std::shared_ptr<QVPreferences> prefs = locationAt(server, false);
        prefs->setFTPSSL(true);
        const QString serverPin = colonHex(server.certificateSha256());
        prefs->setRemoteCertSHA256(pin == QLatin1String("server") ? serverPin
                                   : pin == QLatin1String("other") ? colonHex(QByteArray(32, '\x42'))
                                                                   : QString());
        AnsweringConfirmer confirmer;
        confirmer.answer = answer;
        RVCertificatePinning::setConfirmer(&confirmer);
        AlertCollector alerts;
        KWFTPConnection connection;
        connection.setDelegate(&alerts);
        bool connected = false;
        QStringList listing;
        // Both calls sit in one lambda, so on a worker row they run on the same non-main thread.
        const auto transfer = [&] {
            connected = connection.connectUsePreferences(*prefs, QStringLiteral("pin"));
            // A second transfer needs no second question.
            listing = connection.directoryListingForPath(QStringLiteral("FRITZ/"), FTPListingDirectories);
        };
        if (worker) {
            // qWaitFor spins the main event loop while polling this flag, so the question asked on
            // the main thread can be answered.
            std::atomic<bool> done { false };
            std::thread thread([&] {
                transfer();
                done = true;
            });
            // The main thread answers the question while the worker waits.
            const bool finished = QTest::qWaitFor([&] { return done.load(); }, quorvel::test::hangMs);
            // Joined before the check, so the thread never outlives this scope even if the wait
            // timed out.
            thread.join();
            QVERIFY(finished);
        } else {
            transfer();
        }
        // Removed before the checks, so a failing QCOMPARE below leaves no confirmer installed for
        // later tests.
        RVCertificatePinning::setConfirmer(nullptr);

        QCOMPARE(connected, connects);
        QCOMPARE(confirmer.asked.size(), asked);
        // The second transfer returns entries exactly when the connection came up.
        QCOMPARE(listing.isEmpty(), !connects);
        if (asked)
            QCOMPARE(confirmer.asked.first(), serverPin);
        if (connects)
            QCOMPARE(prefs->remoteCertSHA256(), serverPin);
        else
            QVERIFY(alerts.alerts.first().body.value_or(QString()).startsWith(
                tr_(QStringLiteral("errorFTPSSL_Timeout")).arg(QStringLiteral("201"), QString()).chopped(2)));
    }

    // A recording or fax beyond the size limit is not fetched, and the user is told why.
    void oversizedDownloadFails()
    {
        // A 1 MiB limit: limit.pdf is exactly at it and is fetched, while huge.pdf is one byte
        // over and is refused.
        Limits::storageDownloadBytes = 1024 * 1024;
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/limit.pdf"), QByteArray(1024 * 1024, 'f'));
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/huge.pdf"), QByteArray(1024 * 1024 + 1, 'f'));
        const QString local = QDir::temp().filePath(QStringLiteral("quorvel-ftp-oversized-%1.pdf").arg(getpid()));
        QFile::remove(local);
        for (bool remote : {false, true}) {
            AlertCollector alerts;
            KWFTPConnection connection;
            connection.setDelegate(&alerts);
            QVERIFY(connection.connectUsePreferences(*location(remote), QStringLiteral("big")));
            QCOMPARE(connection.dataForFile(QStringLiteral("FRITZ/faxbox/limit.pdf")).size(), 1024 * 1024);
            QVERIFY(!connection.fetchFile(QStringLiteral("FRITZ/faxbox/huge.pdf")).has_value());
            QVERIFY(!connection.downloadFile(QStringLiteral("FRITZ/faxbox/huge.pdf"), local));
            QVERIFY(!QFile::exists(local));
            // Two alerts, one from fetchFile and one from downloadFile; the text gives the limit
            // in MiB, here 1.
            QCOMPARE(alerts.alerts.size(), 2);
            QCOMPARE(alerts.alerts.first().body.value_or(QString()),
                     tr_(QStringLiteral("errorFTP_Download_TooLarge")).arg(QStringLiteral("1")));
            // The connection goes on working after the refused file.
            QCOMPARE(connection.dataForFile(QStringLiteral("FRITZ/voicebox/meta0")), QByteArray(348, 'm'));
        }
        // Restores the limit; the two large files stay on the server for later tests.
        Limits::restoreDefaults();
    }

    void failureTexts()
    {
        // With an error text the message is the code, a colon and the text; without one, every
        // case shown falls back to the plain login-denied text.
        QCOMPARE(KWFTPConnection::failureMessage(7, QStringLiteral("Couldn't resolve"), QStringLiteral("h"), false),
                 QStringLiteral("7: Couldn't resolve"));
        QCOMPARE(KWFTPConnection::failureMessage(200, QString(), QStringLiteral("h"), false),
                 tr_(QStringLiteral("errorFTP_Login_Denied")));
        QCOMPARE(KWFTPConnection::failureMessage(201, QString(), QStringLiteral("h"), true),
                 tr_(QStringLiteral("errorFTP_Login_Denied")));
        QCOMPARE(KWFTPConnection::failureMessage(7, QString(), QStringLiteral("h"), true),
                 tr_(QStringLiteral("errorFTP_Login_Denied")));
    }

    void noHostNameConnectsNowhereAndSaysNothing()
    {
        // An empty home host name fails the connect without any alert and opens no session.
        auto prefs = location(false);
        prefs->setHostName(QString());
        AlertCollector alerts;
        KWFTPConnection connection;
        connection.setDelegate(&alerts);
        QVERIFY(!connection.connectUsePreferences(*prefs, QStringLiteral("x")));
        QVERIFY(alerts.alerts.isEmpty());
        QVERIFY(connection.directoryListingForPath(QString(), FTPListingDirectories).isEmpty());
    }

    // The stop notification waits for the running operation, then ends the session.
    void stopWaitsForTheRunningOperation()
    {
        // A folder large enough that its listing takes a moment.
        for (int i = 0; i < 400; ++i)
            m_server->writeFile(QStringLiteral("Big/file-%1-with-a-long-name-to-make-the-listing-larger.pdf").arg(i), "x");
        // No delegate here; only the stop and the listing are checked.
        KWFTPConnection connection;
        QVERIFY(connection.connectUsePreferences(*location(true), QStringLiteral("load-3")));
        std::atomic<bool> listingDone{false};
        std::atomic<bool> listingStarted{false};
        QStringList listing;
        // The listing runs on its own thread, so the stop can be posted from the main thread while
        // it runs.
        std::unique_ptr<QThread> lister(QThread::create([&] {
            listingStarted = true;
            listing = connection.directoryListingForPath(QStringLiteral("Big/"), FTPListingFiles);
            listingDone = true;
        }));
        lister->start();
        // Waits only until the thread is inside the lambda; the listing itself may not yet hold
        // the connection.
        QTRY_VERIFY(listingStarted.load());
        NotificationCenter::defaultCenter().post(QStringLiteral("STOPFTPTRANSFER"));
        // The post returned: whatever listing began before it has ended, and the session is gone.
        QVERIFY(!connection.isConnected());
        lister->wait();
        QVERIFY(listingDone.load());
        // Either the stop came first and the listing is empty, or the whole listing finished;
        // never a part of it.
        QVERIFY(listing.isEmpty() || listing.size() == 400);
        // After the stop no session is open, and listing does not reconnect.
        QVERIFY(connection.directoryListingForPath(QStringLiteral("Big/"), FTPListingFiles).isEmpty());
    }

    void stopDuringAnUpload()
    {
        // Upload holds the lock too: a stop from another thread waits for the transfer instead
        // of pulling the session from under it.
        KWFTPConnection connection;
        QVERIFY(connection.connectUsePreferences(*location(true), QStringLiteral("load-4")));
        // 8 MiB, so the upload is likely still running when the stop is posted.
        const QByteArray payload(8 * 1024 * 1024, 'u');
        std::atomic<bool> started{false};
        // Read only after wait(), which orders it after the uploader's write.
        bool stored = false;
        std::unique_ptr<QThread> uploader(QThread::create([&] {
            started = true;
            stored = connection.uploadData(payload, QStringLiteral("FRITZ/"), QStringLiteral("up.bin"));
        }));
        uploader->start();
        QTRY_VERIFY(started.load());
        NotificationCenter::defaultCenter().post(QStringLiteral("STOPFTPTRANSFER"));
        QVERIFY(!connection.isConnected());
        uploader->wait();
        // Either the stop came first and nothing was sent, or the whole file arrived.
        if (stored)
            QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/up.bin")).size(), payload.size());
        // Delete fails after the stop; when the file did arrive, this shows deleteFile does not
        // reconnect.
        QVERIFY(!connection.deleteFile(QStringLiteral("up.bin"), QStringLiteral("FRITZ/")));
    }
};

QTEST_GUILESS_MAIN(TestFTPConnection)
#include "tst_ftpconnection.moc"
