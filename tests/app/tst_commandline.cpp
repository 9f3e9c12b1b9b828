/*
 * Each row runs the executable once with its arguments and checks its exit code, standard output
 * and standard error. For rows with another instance, a long-lived process is first started and
 * kept in m_running. Its stderr collects in m_runningLog, which runningLogShows polls and the row
 * reads once more at its end. cleanup stops that process after every row, so each row starts
 * without one.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

// The program's command line, run for real, alone and while another Quorvel runs on the test's
// private session bus: the printing options print and end; an unknown option is refused.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QProcess> m_running;
    QByteArray m_runningLog;

    // Reads stderr in 100 ms slices until the text appears. It returns false at timeoutMs, or as
    // soon as the process is no longer running, so a crashed instance fails at once instead of
    // after the full wait.
    bool runningLogShows(const QByteArray &text, int timeoutMs = quorvel::test::hangMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_runningLog.contains(text)) {
            if (waited.elapsed() > timeoutMs || m_running->state() != QProcess::Running)
                return false;
            m_running->waitForReadyRead(100);
            m_runningLog += m_running->readAllStandardError();
        }
        return true;
    }

    void stopRunning()
    {
        // Rows without another instance never create one, so m_running may be null here. The reset
        // below lets a second call return at once.
        if (!m_running)
            return;
        ::kill(static_cast<pid_t>(m_running->processId()), SIGTERM);
        m_running->waitForFinished(quorvel::test::hangMs);
        m_running.reset();
    }

private slots:
    void cleanup() { stopRunning(); }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("anotherRuns");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        // The usage line names the program as users type it, wherever it was started from.
        const QByteArray usage = "Usage: quorvel [options]";
        const QByteArray version = "Quorvel " QUORVEL_VERSION "\n";
        // Each of the five option rows is added twice, giving ten rows, such as "--help, alone"
        // and "--help, another instance runs".
        for (const bool running : {false, true}) {
            const char *who = running ? ", another instance runs" : ", alone";
            QTest::addRow("--help%s", who) << QStringList{QStringLiteral("--help")} << running << 0 << usage
                                           << QByteArray();
            QTest::addRow("-h%s", who) << QStringList{QStringLiteral("-h")} << running << 0 << usage << QByteArray();
            QTest::addRow("--version%s", who) << QStringList{QStringLiteral("--version")} << running << 0 << version
                                              << QByteArray();
            QTest::addRow("unknown option%s", who) << QStringList{QStringLiteral("--frobnicate")} << running << 1
                                                   << QByteArray() << QByteArray("Unknown option 'frobnicate'");
            // With an address after the unknown option, stderr must still show the usage, and the
            // running instance must not be handed the address.
            QTest::addRow("unknown option with an address%s", who)
                << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("callto:0301234")} << running << 1
                << QByteArray() << usage;
        }
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, anotherRuns);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");

        if (anotherRuns) {
            m_running = std::make_unique<QProcess>();
            m_running->start(QStringLiteral(QUORVEL_EXECUTABLE), {});
            QVERIFY(m_running->waitForStarted());
            // Waiting for this line means the second process meets an instance that is fully up.
            QVERIFY2(runningLogShows("Quorvel started"), m_runningLog.constData());
        }

        QProcess quorvel;
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
        QVERIFY(quorvel.waitForFinished(quorvel::test::hangMs));
        const QByteArray stdOut = quorvel.readAllStandardOutput();
        const QByteArray stdErr = quorvel.readAllStandardError();
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quorvel.exitCode() == exitCode, stdErr.constData());
        // An empty expectation means stdout must be empty, because every QByteArray contains the
        // empty array and contains() would pass anything.
        if (out.isEmpty())
            QVERIFY2(stdOut.isEmpty(), stdOut.constData());
        else
            QVERIFY2(stdOut.contains(out), stdOut.constData());
        // When err is empty this check always passes; only the rows that name a message constrain
        // stderr.
        QVERIFY2(stdErr.contains(err), stdErr.constData());
        if (exitCode != 0)
            QVERIFY2(stdErr.contains("--version"), "the help goes with the refusal");
        // It never started as Quorvel, nor asked the running one for anything.
        QVERIFY2(!stdErr.contains("Quorvel started"), stdErr.constData());
        if (anotherRuns) {
            // Lets pending events run, so that output the running instance has written can be read
            // before the log is checked.
            QTest::qWait(0);
            m_runningLog += m_running->readAllStandardError();
            QVERIFY2(!m_runningLog.contains("Reopen requested") && !m_runningLog.contains("Received URL"),
                     m_runningLog.constData());
            QCOMPARE(m_running->state(), QProcess::Running);
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
