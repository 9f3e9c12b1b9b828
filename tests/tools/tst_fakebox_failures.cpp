/*
 * Checks a fake router server against real curl runs. One part covers each failure mode it can
 * inject, one covers how failure rules are matched, and one covers the standalone program. Each
 * in-process test starts a FakeBox on a loopback address and arms faults with failNext. It then
 * compares curl's exit code, HTTP status, body and download size with the values expected for that
 * fault. The program test starts the fake server as a child process, reads its stdout for the
 * address and acknowledgements, and sends it commands on stdin.
 */
#include "CurlRunner.h"
#include "FakeBox.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace quorvel::fakebox;

namespace {

// Both in-process tests start their own FakeBox on this address, one after the other.
const QString kAddress = FakeBox::processLoopbackAddress(5).toString();
// The program runs beside this process's own box.
const QString kProgramAddress = FakeBox::processLoopbackAddress(6).toString();

// curl's exit codes for the faults a client must survive.
constexpr int kCurlOk = 0;
constexpr int kCurlUnsupportedProtocol = 1; // no HTTP status line at all
// curl's operation-timeout code, reached here when the --max-time limit runs out.
constexpr int kCurlTimeout = 28;
// curl's code for a connection that closed before any reply arrived.
constexpr int kCurlEmptyReply = 52;

} // namespace

class TestFakeBoxFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Supplies one row per FailureMode. httpCode is 0 when no status line was received, and an
    // empty bodyHas means the body is not searched.
    void eachFailureModeSeenByCurl_data();
    void eachFailureModeSeenByCurl();
    void failuresMatchPathServiceAndCount();
    void programServesDemoAndTakesCommands();
};

void TestFakeBoxFailures::eachFailureModeSeenByCurl_data()
{
    QTest::addColumn<FailureMode>("mode");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("httpCode");
    QTest::addColumn<QByteArray>("bodyHas");

    QTest::newRow("401") << FailureMode::Unauthorized << kCurlOk << 401 << QByteArray("401 Unauthorized");
    QTest::newRow("no answer") << FailureMode::NoAnswer << kCurlTimeout << 0 << QByteArray();
    QTest::newRow("dropped") << FailureMode::DropConnection << kCurlEmptyReply << 0 << QByteArray();
    // The 200 status line arrives, then the server goes silent, so curl still times out.
    QTest::newRow("stall after header") << FailureMode::StallAfterHeader << kCurlTimeout << 200 << QByteArray();
    QTest::newRow("stall mid-body") << FailureMode::StallMidBody << kCurlTimeout << 200 << QByteArray("<j:BoxInfo");
    QTest::newRow("login page") << FailureMode::LoginPage << kCurlOk << 200 << QByteArray("<input type=\"password\"");
    QTest::newRow("authorization required") << FailureMode::AuthorizationRequired << kCurlOk << 200
                                            << QByteArray("AuthorizationRequired");
    // Without an HTTP status line curl reports exit code 1 and no status.
    QTest::newRow("malformed") << FailureMode::Malformed << kCurlUnsupportedProtocol << 0 << QByteArray();
    QTest::newRow("garbled") << FailureMode::Garbled << kCurlOk << 200 << QByteArray("garbled");
    QTest::newRow("empty") << FailureMode::Empty << kCurlOk << 200 << QByteArray();
    QTest::newRow("huge") << FailureMode::Huge << kCurlOk << 200 << QByteArray();
    QTest::newRow("trickle") << FailureMode::Trickle << kCurlTimeout << 200 << QByteArray("<");
    QTest::newRow("server error") << FailureMode::ServerError << kCurlOk << 500 << QByteArray("Internal Server Error");
}

// Each row runs three requests: a clean baseline, the armed fault, and a clean request again. The
// first and last must give identical bodies.
void TestFakeBoxFailures::eachFailureModeSeenByCurl()
{
    QFETCH(FailureMode, mode);
    QFETCH(int, exitCode);
    QFETCH(int, httpCode);
    QFETCH(QByteArray, bodyHas);

    FakeBox box;
    // 24 MiB is 25,165,824 bytes, the size the Huge case compares with sizeDownload.
    box.setHugeAnswerBytes(24 * 1024 * 1024);
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    const QString target = box.httpUrl().toString() + QStringLiteral("/jason_boxinfo.xml");
    // Only the faults that hang need the short limit; the others (24 MiB for "huge") must get
    // through even on a busy machine.
    const QStringList args = {QStringLiteral("--max-time"), kCurlHangSeconds, target};
    // Only rows expecting a timeout get a 1-second limit, so a hanging fault costs one second
    // instead of the long limit.
    const QStringList failingArgs = {QStringLiteral("--max-time"),
        exitCode == kCurlTimeout ? QStringLiteral("1") : kCurlHangSeconds, target};
    // The baseline body is reused later for the StallMidBody length check, the Garbled prefix
    // check and the final equality check.
    const CurlResult normal = runCurl(args);
    QCOMPARE(normal.exitCode, kCurlOk);

    box.failNext(mode);
    const CurlResult failed = runCurl(failingArgs);
    QCOMPARE(failed.exitCode, exitCode);
    QCOMPARE(failed.httpCode, httpCode);
    if (!bodyHas.isEmpty())
        QVERIFY2(failed.body.contains(bodyHas), failed.body.constData());
    switch (mode) {
    case FailureMode::StallAfterHeader:
        QVERIFY(failed.headers.contains("HTTP/1.1 200 OK"));
        QVERIFY(failed.body.isEmpty());
        break;
    case FailureMode::StallMidBody:
        QVERIFY(failed.body.size() < normal.body.size());
        break;
    case FailureMode::Garbled:
        // A garbled answer keeps the first half of the real body and somewhere holds the bytes
        // 0xff 0xfe 0x00.
        QVERIFY(failed.body.startsWith(normal.body.left(normal.body.size() / 2)));
        QVERIFY(failed.body.contains(QByteArray("\xff\xfe\x00", 3)));
        break;
    case FailureMode::Empty:
        QCOMPARE(failed.sizeDownload, 0);
        break;
    case FailureMode::Huge:
        QCOMPARE(failed.sizeDownload, box.hugeAnswerBytes());
        break;
    default:
        break;
    }
    // The box logs each request with the failure it applied, so the last entry must carry this
    // row's mode.
    QCOMPARE(box.requests().last().failure, mode);

    // The fault was for one request only.
    const CurlResult after = runCurl(args);
    QCOMPARE(after.exitCode, kCurlOk);
    QCOMPARE(after.body, normal.body);
    box.stop();
}

// One rule is limited to paths matching "login_sid" for two requests. Another is limited to TR-064
// for one request. Requests that match neither rule are unaffected.
void TestFakeBoxFailures::failuresMatchPathServiceAndCount()
{
    FakeBox box;
    QVERIFY2(box.start(kAddress), qPrintable(box.errorString()));
    const QString info = box.httpUrl().toString() + QStringLiteral("/jason_boxinfo.xml");
    const QString login = box.httpUrl().toString() + QStringLiteral("/login_sid.lua");
    const QStringList fast = {QStringLiteral("--max-time"), kCurlHangSeconds};

    box.failNext(FailureMode::Unauthorized, QStringLiteral("login_sid"), 2);
    box.failNext(FailureMode::LoginPage, QString(), 1, Service::Tr064);
    // The boxinfo path fails the login_sid filter, and this is not a TR-064 request, so it gets a
    // normal 200.
    QCOMPARE(runCurl(fast + QStringList{info}).httpCode, 200);
    QCOMPARE(runCurl(fast + QStringList{login}).httpCode, 401);
    QCOMPARE(runCurl(fast + QStringList{login}).httpCode, 401);
    // The login_sid rule's count of 2 is used up, so the third login request succeeds.
    QCOMPARE(runCurl(fast + QStringList{login}).httpCode, 200);

    // The TR-064 rule waits for a TR-064 request.
    const CurlResult tr064 = runCurl(fast + QStringList{box.tr064Url().toString() + QStringLiteral("/upnp/control/x_voip")});
    QVERIFY(tr064.body.contains("<input type=\"password\""));

    // A count of -1 keeps the rule active for every request until clearFailures removes it.
    box.failNext(FailureMode::Unauthorized, QString(), -1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(runCurl(fast + QStringList{info}).httpCode, 401);
    box.clearFailures();
    QCOMPARE(runCurl(fast + QStringList{info}).httpCode, 200);
}

void TestFakeBoxFailures::programServesDemoAndTakesCommands()
{
    QProcess program;
    QByteArray output;
    connect(&program, &QProcess::readyReadStandardOutput, this, [&] { output += program.readAllStandardOutput(); });
    program.start(QStringLiteral(FAKEBOX_PROGRAM),
                  {QStringLiteral("--address"), kProgramAddress, QStringLiteral("--any-ports"), QStringLiteral("--scenario"),
                   QStringLiteral("demo"), QStringLiteral("--fail"), QStringLiteral("login-page:/home/home.lua:1")});
    QVERIFY(program.waitForStarted());
    // Output is parsed only after the ready line, by which point the address and certificate lines
    // are expected in the text.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("fakebox: ready\n"), quorvel::test::hangMs);

    const QString text = QString::fromUtf8(output);
    // Captures the host:port printed after "fakebox: http", which the later URLs are built from.
    const QString http = QRegularExpression(QStringLiteral("fakebox: http (\\S+)\\n")).match(text).captured(1);
    QVERIFY(http.startsWith(kProgramAddress + u':'));
    // 32 colon-separated hex pairs, the 32 bytes of a SHA-256 fingerprint.
    QVERIFY(QRegularExpression(QStringLiteral("fakebox: certificate sha256 ([0-9A-F]{2}:){31}[0-9A-F]{2}\\n")).match(text).hasMatch());
    QVERIFY(text.contains(QStringLiteral("firmware lua, user quorvel")));

    const QString base = QStringLiteral("http://") + http;
    const CurlResult info = runCurl({QStringLiteral("--max-time"), kCurlHangSeconds, base + QStringLiteral("/jason_boxinfo.xml")});
    QCOMPARE(info.httpCode, 200);
    QVERIFY(info.body.contains("<j:Name>"));
    const CurlResult home = runCurl({QStringLiteral("--max-time"), kCurlHangSeconds, base + QStringLiteral("/home/home.lua")});
    QVERIFY(home.body.contains("<input type=\"password\""));

    // Secrets in requests never reach the printed log.
    runCurl({QStringLiteral("--max-time"), kCurlHangSeconds, QStringLiteral("--data"),
             QStringLiteral("response=abc-topsecretdigest&username=quorvel"), base + QStringLiteral("/login_sid.lua")});
    QTRY_VERIFY(output.contains("POST http /login_sid.lua"));
    QVERIFY(!output.contains("topsecretdigest"));
    QVERIFY(output.contains("response=***"));

    // Stdin commands have the form "fail <mode> <path> <count>" and are acknowledged with a
    // "fakebox: ok" line.
    program.write("fail drop /jason_boxinfo.xml 1\n");
    QTRY_VERIFY(output.contains("fakebox: ok fail drop"));
    QCOMPARE(runCurl({QStringLiteral("--max-time"), kCurlHangSeconds, base + QStringLiteral("/jason_boxinfo.xml")}).exitCode,
             kCurlEmptyReply);

    // The size of "huge" answers and the session switches, set while it runs.
    program.write("huge-bytes 100000\nfail huge /jason_boxinfo.xml 1\nsession-check-ended on\nrefuse-sessions on\n");
    QTRY_VERIFY(output.contains("fakebox: ok refuse-sessions on"));
    QVERIFY(output.contains("fakebox: ok session-check-ended on"));
    const CurlResult huge = runCurl({QStringLiteral("--max-time"), kCurlHangSeconds, base + QStringLiteral("/jason_boxinfo.xml")});
    QCOMPARE(huge.sizeDownload, 100000);
    program.write("huge-bytes 0\n");
    // The test expects the error line after asking for a zero size.
    QTRY_VERIFY(output.contains("fakebox: error unknown command"));

    program.write("quit\n");
    // The quit command must end the program cleanly with exit code 0.
    QVERIFY(program.waitForFinished(quorvel::test::hangMs));
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestFakeBoxFailures)
#include "tst_fakebox_failures.moc"
