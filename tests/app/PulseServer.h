/*
 * Runs a pulseaudio daemon as a child process for as long as the object lives and points this
 * process's PULSE_SERVER at its socket. The constructor never throws. Any failure leaves a message
 * in error() and returns, so a test checks error() before it relies on sound. The destructor gives
 * PULSE_SERVER back its earlier value, but only when the start succeeded. It then stops the
 * daemon.
 */
#pragma once

// A private sound server for a test: PulseAudio on a socket in a temporary folder, with one null
// output (or none), reached by libpulse through PULSE_SERVER while the object lives.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace quorvel::testing {

class PulseServer
{
public:
    explicit PulseServer(bool withOutput = true)
    {
        // A missing binary and a temporary folder that could not be made both end here, before any
        // process starts and before the environment changes.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_dir.isValid()) {
            m_error = QStringLiteral("pulseaudio is not installed (scripts/setup installs it)");
            return;
        }
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        // No default configuration is loaded, so only the modules listed here run. Anonymous auth
        // on the socket lets a client connect without a cookie.
        QStringList arguments {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket};
        if (withOutput)
            arguments << QStringLiteral("--load=module-null-sink sink_name=quorvel_test");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its state and cookie stay in the folder; it leaves the test's bus alone.
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(quorvel::test::hangMs)) {
            m_error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
            return;
        }
        // Waits until the socket file appears or the daemon exits. The second state check catches
        // an exit during the wait, which would otherwise pass as success.
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket) || m_process.state() != QProcess::Running; }, quorvel::test::hangMs)
            || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(m_process.readAll());
            return;
        }
        // The earlier value is saved only once the server is up, and the destructor relies on
        // that.
        m_previous = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
    }

    ~PulseServer()
    {
        // An empty m_error means PULSE_SERVER was changed. An empty saved value is unset rather
        // than written back as an empty string.
        if (m_error.isEmpty() && m_previous.isEmpty())
            qunsetenv("PULSE_SERVER");
        else if (m_error.isEmpty())
            qputenv("PULSE_SERVER", m_previous);
        // Asks the daemon to stop and kills it if it has not exited in time. The last wait
        // collects the killed process.
        m_process.terminate();
        if (!m_process.waitForFinished(quorvel::test::hangMs))
            m_process.kill();
        m_process.waitForFinished(quorvel::test::hangMs);
    }

    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // "" when the server runs.
    QString error() const { return m_error; }

private:
    // Holds the socket, home, config and runtime folders. It is declared before m_process, so it
    // is removed only after the process member is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    QByteArray m_previous;
};

} // namespace quorvel::testing
