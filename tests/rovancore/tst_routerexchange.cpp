// Router answers that never end or never stop growing: the size cap and the answer deadline.
#include "RVBoxConnectionHelper.h"
#include "RouterExchange.h"
#include "RouterFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FailureMode;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;

namespace {

const QString kAddress = QStringLiteral("127.0.0.67");
constexpr qint64 kMiB = 1024 * 1024;

FakeBoxConfig luaBox()
{
    FakeBoxConfig config;
    config.firmware = FirmwareKind::Lua;
    config.users = { fakebox::makeUser(QStringLiteral("admin"), QStringLiteral("secret")) };
    return config;
}

QString passcheck(RouterFixture &f)
{
    return RVBoxConnectionHelper::dialWithAction(QStringLiteral("passcheck"), QString(), QString(), f.location);
}

} // namespace

class TestRouterExchange : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Timeouts::restoreDefaults(); }

    // The cap holds whether the answer announces its length or streams in chunks without one.
    void answerAboveTheCapIsNoData_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("answerBytes");
        QTest::addColumn<qint64>("capBytes");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("announced above the real cap") << false << 33 * kMiB << qint64(0) << true;
        QTest::newRow("announced below the real cap") << false << 9 * kMiB << qint64(0) << false;
        QTest::newRow("streamed past the cap") << true << 3 * kMiB << 2 * kMiB << true;
        QTest::newRow("streamed up to the cap") << true << 2 * kMiB << 2 * kMiB << false;
    }

    void answerAboveTheCapIsNoData()
    {
        QFETCH(bool, chunked);
        QFETCH(qint64, answerBytes);
        QFETCH(qint64, capBytes);
        QFETCH(bool, dropped);
        RouterFixture f(kAddress, luaBox());
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        const QString path = QStringLiteral("/big.lua");
        f.box.addPage(path, [answerBytes](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            fakebox::HttpResponse response;
            for (qint64 sent = 0; sent < answerBytes; sent += 512 * 1024)
                response.chunks.append(QByteArray(512 * 1024, 'x'));
            return response;
        });
        if (!chunked) {
            f.box.setHugeAnswerBytes(answerBytes);
            f.box.failNext(FailureMode::Huge, path);
        }

        RouterExchange::Request request;
        request.url = f.box.httpUrl();
        request.url.setPath(path);
        RouterExchange::Options options;
        options.location = f.location;
        if (capBytes > 0)
            options.maxAnswerBytes = capBytes;
        const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
        const QString answer = RouterExchange::answerText(outcome, RouterExchange::Encoding::Ascii);

        QVERIFY(!outcome.failed);
        QCOMPARE(outcome.tooLarge, dropped);
        if (dropped) {
            QCOMPARE(answer, QString());
            QVERIFY(outcome.bytes.isEmpty());
        } else {
            QCOMPARE(answer.size(), answerBytes);
        }
    }

    // An exchange given up on must end its request at the router too: Qt opens at most six
    // connections to one host, so requests left running there would starve every later exchange
    // with the router, and each would keep its connection open for as long as the router does.
    void abandonedExchangeClosesItsConnection_data()
    {
        QTest::addColumn<FailureMode>("mode");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<qint64>("capBytes");
        QTest::newRow("no answer") << FailureMode::NoAnswer << QString() << qint64(0);
        QTest::newRow("stalled after the header") << FailureMode::StallAfterHeader << QString() << qint64(0);
        QTest::newRow("marker found, rest stalled") << FailureMode::StallMidBody << QStringLiteral("begin") << qint64(0);
        QTest::newRow("over the cap, rest stalled") << FailureMode::StallMidBody << QString() << 16 * qint64(1024);
    }

    void abandonedExchangeClosesItsConnection()
    {
        QFETCH(FailureMode, mode);
        QFETCH(QString, marker);
        QFETCH(qint64, capBytes);
        RouterFixture f(kAddress, luaBox());
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        const QString path = QStringLiteral("/page.lua");
        const QByteArray body = "begin " + QByteArray(64 * 1024, 'x') + " end";
        f.box.addPage(path, [body](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            fakebox::HttpResponse response;
            response.body = body;
            return response;
        });
        f.box.failNext(mode, path, -1);

        RouterExchange::Request request;
        request.url = f.box.httpUrl();
        request.url.setPath(path);
        RouterExchange::Options options;
        options.firstResponseMs = 300;
        options.stallMs = 300;
        options.cancelOnString = marker;
        if (capBytes > 0)
            options.maxAnswerBytes = capBytes;
        for (int i = 0; i < 8; ++i) {
            const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
            QVERIFY2(outcome.timedOut || outcome.tooLarge || outcome.bytes.contains("begin"), qPrintable(QString::number(i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.box.openConnections(fakebox::Service::Http), 0, quorvel::test::hangMs);

        f.box.clearFailures();
        const RouterExchange::Outcome outcome = RouterExchange::run(request, {});
        QVERIFY(outcome.responded);
        QCOMPARE(outcome.bytes, body);
    }

    // One byte a second keeps the stall timer quiet for ever; the deadline still ends the exchange.
    void tricklingAnswerMeetsTheDeadline()
    {
        RouterFixture f(kAddress, luaBox());
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        Timeouts::routerStallMs = 5000;
        Timeouts::routerAnswerMs = 1500;
        // Every try trickles: the network layer may resend once on a reused connection.
        f.box.failNext(FailureMode::Trickle, QStringLiteral("/cgi-bin/webcm"), -1);

        QCOMPARE(passcheck(f), QStringLiteral("-2"));
        QCOMPARE(f.box.requestLog().forPath(QStringLiteral("/cgi-bin/webcm")).last().failure, FailureMode::Trickle);

        // Nothing of the abandoned answer reaches the next exchange.
        Timeouts::restoreDefaults();
        f.box.clearFailures();
        QVERIFY(passcheck(f).contains(QStringLiteral("menu")));
    }

    // A router that never answers: cancelling the job's flag ends the exchange in flight on the
    // job's thread at once and every later one there without a request; other threads go on.
    void cancellingAJobEndsItsExchanges()
    {
        RouterFixture f(kAddress, luaBox());
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.box.failNext(FailureMode::NoAnswer, QStringLiteral("/stalled.lua"), -1);
        RouterExchange::Request stalled;
        stalled.url = f.box.httpUrl();
        stalled.url.setPath(QStringLiteral("/stalled.lua"));
        // Only the cancel can end these exchanges: the no-response timers are out of reach.
        Timeouts::routerCommandMs = 600'000;
        Timeouts::routerStallMs = 600'000;
        Timeouts::routerAnswerMs = 600'000;

        const RouterExchange::CancelFlag flag = RouterExchange::newCancelFlag();
        std::atomic<bool> started = false;
        RouterExchange::Outcome first;
        RouterExchange::Outcome second;
        bool cancelledSeen = false;
        QElapsedTimer clock;
        QThread *job = QThread::create([&] {
            const RouterExchange::CancelScope scope(flag);
            started = true;
            first = RouterExchange::run(stalled, {});
            second = RouterExchange::run(stalled, {});
            cancelledSeen = RouterExchange::isCancelled();
        });
        job->start();
        QTRY_VERIFY(started.load());
        QTRY_COMPARE(f.box.requestLog().forPath(QStringLiteral("/stalled.lua")).size(), 1);
        clock.start();
        RouterExchange::cancel(flag);
        QVERIFY(job->wait(quorvel::test::hangMs));
        delete job;
        QVERIFY2(clock.elapsed() < quorvel::test::hangMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!first.responded);
        QVERIFY(!second.responded);
        QVERIFY(cancelledSeen);
        QCOMPARE(f.box.requestLog().forPath(QStringLiteral("/stalled.lua")).size(), 1);

        // The main thread holds no flag: its exchanges still reach the router.
        QVERIFY(!RouterExchange::isCancelled());
        RouterExchange::Request login;
        login.url = f.box.httpUrl();
        login.url.setPath(QStringLiteral("/login_sid.lua"));
        QVERIFY(RouterExchange::run(login, {}).responded);
    }
};

QTEST_GUILESS_MAIN(TestRouterExchange)
#include "tst_routerexchange.moc"
