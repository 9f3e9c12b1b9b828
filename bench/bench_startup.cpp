// How long the built program takes from its process start to "Quorvel started" with one
// configured location whose router is the simulator, and how much memory it holds once idle.
#include "FakeBox.h"
#include "UserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>

using namespace quorvel;

namespace {

// Spins the event loop (the simulator answers from it) until done() holds or timeoutMs passed.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        loop.exec();
    }
    return true;
}

// "utime stime" of a process, in clock ticks; -1 when it is gone.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces; the fields after it are plain.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A home of its own with the defaults of one configured location that points at box.
bool prepareHome(const QTemporaryDir &home, const fakebox::FakeBox &box)
{
    for (const char *folder : {"config/Quorvel", "data", "cache", "runtime"}) {
        if (!QDir(home.path()).mkpath(QString::fromLatin1(folder)))
            return false;
    }
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString uid = QStringLiteral("bench-location");
    const QVariantMap location{
        {QStringLiteral("Profile"), 1},
        {QStringLiteral("Name"), QStringLiteral("Bench")},
        {QStringLiteral("Host"), QString(box.address().toString() + QLatin1Char(':') + QString::number(box.ports().http))},
        {QStringLiteral("userName"), box.config().users.first().name},
        {QStringLiteral("CallMonitor"), true},
    };
    const QVariantMap defaults{
        {QStringLiteral("Locations"), QVariantMap{{uid, location}}},
        {QStringLiteral("CurrentLocation"), uid},
    };
    QFile file(home.filePath(QStringLiteral("config/Quorvel/defaults.json")));
    return file.open(QIODevice::WriteOnly) && file.write(UserDefaults::encode(defaults)) > 0;
}

QProcessEnvironment environmentFor(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Never hand the start over to a Quorvel the user is running.
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

void BM_StartToRunning(benchmark::State &state)
{
    fakebox::FakeBox box;
    if (!box.start(fakebox::FakeBox::processLoopbackAddress(41), fakebox::FakeBoxPorts::any())) {
        state.SkipWithError("the router simulator did not start");
        return;
    }
    double residentTotal = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        if (!home.isValid() || !prepareHome(home, box)) {
            state.SkipWithError("no home for the program");
            return;
        }
        QProcess quorvel;
        quorvel.setProcessEnvironment(environmentFor(home));
        QByteArray log;
        QElapsedTimer sinceStart;
        sinceStart.start();
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        const bool started = spinUntil(
            [&] {
                log += quorvel.readAllStandardError();
                return log.contains("Quorvel started") || quorvel.state() == QProcess::NotRunning;
            },
            30000);
        const double seconds = double(sinceStart.nsecsElapsed()) / 1e9;
        if (!started || quorvel.state() != QProcess::Running) {
            state.SkipWithError("the program did not report its start");
            quorvel.kill();
            quorvel.waitForFinished();
            return;
        }
        state.SetIterationTime(seconds);

        // Idle: no processor time used over three samples in a row (at most ten seconds).
        qint64 last = -2;
        int quiet = 0;
        spinUntil(
            [&] {
                const qint64 now = cpuTicks(quorvel.processId());
                quiet = now == last ? quiet + 1 : 0;
                last = now;
                log += quorvel.readAllStandardError();
                QEventLoop pause;
                QTimer::singleShot(100, &pause, &QEventLoop::quit);
                pause.exec();
                return quiet >= 3 || now < 0;
            },
            10000);
        residentTotal += double(residentKiB(quorvel.processId()));

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        if (!quorvel.waitForFinished(10000))
            quorvel.kill();
    }
    state.counters["rss_kib"] = benchmark::Counter(residentTotal, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToRunning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
