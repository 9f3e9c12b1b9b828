#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

// Two real launches of the program on the test's private session bus.
class TestSecondLaunch : public QObject
{
    Q_OBJECT

private:
    // Reads the first instance's log until it holds text.
    bool logShows(QProcess &process, const QByteArray &text, int timeoutMs = quorvel::test::hangMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_log.contains(text)) {
            if (waited.elapsed() > timeoutMs || process.state() != QProcess::Running)
                return false;
            process.waitForReadyRead(100);
            m_log += process.readAllStandardError();
        }
        return true;
    }

    QByteArray m_log;

private slots:
    void secondLaunchHandsOverAndEnds()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        QProcess first;
        first.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        QVERIFY2(logShows(first, "Quorvel started"), m_log.constData());

        struct Case
        {
            QStringList arguments;
            QByteArray report;
        };
        const QList<Case> cases{
            {{QStringLiteral("callto:0301234")}, "Received URL callto:0301234"},
            {{QStringLiteral("dial:+4930555")}, "Received URL dial:+4930555"},
            {{}, "Reopen requested"},
        };
        for (const Case &c : cases) {
            QProcess second;
            second.start(QStringLiteral(QUORVEL_EXECUTABLE), c.arguments);
            QVERIFY(second.waitForFinished(quorvel::test::hangMs));
            const QByteArray secondLog = second.readAllStandardError();
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QVERIFY2(second.exitCode() == 0, secondLog.constData());
            // It ended before doing any work of its own.
            QVERIFY2(!secondLog.contains("Quorvel started"), secondLog.constData());
            QVERIFY2(logShows(first, c.report), m_log.constData());
        }
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(quorvel::test::hangMs));
        QCOMPARE(first.exitCode(), 0);
        // A start without any location is the normal first start: nothing in its log is an error.
        m_log += first.readAllStandardError();
        QVERIFY2(!m_log.contains("rror"), m_log.constData());
    }
};

QTEST_GUILESS_MAIN(TestSecondLaunch)
#include "tst_secondlaunch.moc"
