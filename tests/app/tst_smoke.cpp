#include <QProcess>
#include <QTest>

#include <csignal>

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void startsAndQuitsCleanly()
    {
        QProcess quorvel;
        quorvel.setProcessChannelMode(QProcess::SeparateChannels);
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        QVERIFY(quorvel.waitForStarted());
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += quorvel.readAllStandardError()).contains("Quorvel started"), 20000);
        QCOMPARE(quorvel.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        QVERIFY(quorvel.waitForFinished(20000));
        log += quorvel.readAllStandardError();
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quorvel.exitCode() == 0, log.constData());
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
