// How long the built program takes from its process start until its main thread answers, and
// how much memory it holds once idle, each against a minimal Qt tray program (baseline_tray)
// started the same way in the same run. A start is over when both hold: the program's tray item
// is registered with the tray host, and a call to the program's own object on the session bus,
// sent after that, is answered (Introspect on its object path: Qt hands a call to an object to
// the thread the object lives on, here the main thread; org.freedesktop.DBus.Peer.Ping would
// not do, the bus library answers it on Qt's bus thread even while the main thread is busy).
// The baseline registers a tray item and an object of its own and is timed to the same point.
// `ratio` is the start time over the baseline's, `cpu_ratio` the processor time until that point
// over the baseline's (steadier than wall time on a loaded machine), `rss_ratio` and
// `pss_ratio` the idle resident and proportional memory over the baseline's (taken once neither
// uses processor time any more). `line_ms` is when "Quorvel started" came, which is written
// before the launch's work.
// A first start shows its set-up window, which the tray-only baseline does not: it is also
// compared with the baseline showing a window of that kind ("baseline_tray --window"; the
// `window_` figures).
// Both run on an X display of their own with a tray on their session bus (a StatusNotifierWatcher
// with a host, as desktops have it), so each shows a real tray item and a tray-only start opens
// no window. Three cases: a first start without a location, one configured location (the caller
// list opens at start) and the same location in tray-only mode. Beside them the absolute figures
// and the number of shared objects: linked (loaded before main) and mapped once idle;
// `tray_items` counts the tray items the program registered (one per start), `list_shown`
// whether the caller list showed a page.
// BM_StartToCallerList times a configured start until the caller list shows its first page, with
// a store of 1,000,000 calls against the same start with a store of five calls (`ratio`: the
// everyday start, with the store as the program's last run left it; `first_ratio`: a store file
// no run has left yet, read through for damage).
// BM_StartAfterUncleanEnd: the first start after the program was killed (SIGKILL) with a store of
// 1,000,000 calls, which has the store read through for damage; `from_disk` drops the store's
// file from the page cache before each start (as after a reboot), `cached` leaves it there. It
// gives the time until the caller list shows its calls and the main thread's longest pause until
// then; `ring` also has the router's call monitor announce a call while the check runs and times
// it until the desktop's notification service is asked to show it, with the longest pause.
#include "BenchStores.h"
#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "TrayWatcher.h"
#include "UserDefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QRegularExpression>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <QMap>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <optional>

using namespace quorvel;

namespace {

// Spins the event loop (the simulator answers from it) until done() holds or timeoutMs passed.
// done() is asked every 5 ms, and at once whenever wake (when given) has the loop quit, so that
// a time taken on done() is not rounded up to the next tick.
bool spinUntil(const std::function<bool()> &done, int timeoutMs, const std::function<void(QEventLoop &)> &wake = {})
{
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (wake)
        wake(loop);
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

// Processor time the process has used so far, in nanoseconds: the sum over its threads (as the
// scheduler counts it, not in clock ticks); -1 when it is gone.
qint64 cpuNanoseconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    qint64 total = 0;
    for (const QString &thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            total += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// A figure in KiB from a /proc file of the process: the line that starts with label; -1 when none.
qint64 kibFromProc(qint64 pid, const char *file, const QByteArray &label)
{
    QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!proc.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : proc.readAll().split('\n')) {
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 residentKiB(qint64 pid)
{
    return kibFromProc(pid, "status", "VmRSS:");
}

// The proportional set size: resident memory with each shared page divided among its sharers.
qint64 proportionalKiB(qint64 pid)
{
    return kibFromProc(pid, "smaps_rollup", "Pss:");
}

// Shared objects the process has mapped now (libraries and plugins alike).
int mappedSharedObjects(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash).trimmed();
        if (path.contains(".so"))
            files.insert(path);
    }
    return int(files.size());
}

// Shared objects the dynamic loader maps before main(), as the loader itself lists them.
int linkedSharedObjects(const QString &program)
{
    QProcess trace;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    trace.setProcessEnvironment(environment);
    trace.start(program, {});
    if (!trace.waitForFinished(10000))
        return -1;
    int count = 0;
    for (const QByteArray &line : trace.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.contains("linux-vdso"))
            ++count;
    }
    return count;
}

using tools::TrayWatcher;

// A stand-in for the desktop's notification service: notes when the program asks it to show one.
class NotificationHost final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QElapsedTimer *clock = nullptr;
    // When the last notification was asked for, in the clock's nanoseconds; 0 before one.
    qint64 lastNotifyNs = 0;
    int count = 0;

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &, const QStringList &,
        const QVariantMap &, int)
    {
        lastNotifyNs = clock ? clock->nsecsElapsed() : 1;
        emit notified();
        return uint(++count);
    }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("bench");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("bench");
    }

signals:
    void notified();
};

// Starts a server that prints where it is reached on its first line once it is ready; that line,
// or nothing.
QString startServer(QProcess &server, const QString &program, const QStringList &arguments)
{
    server.start(program, arguments);
    if (server.waitForStarted(10000) && server.waitForReadyRead(10000))
        return QString::fromUtf8(server.readLine().trimmed());
    return {};
}

void stopServer(QProcess &server)
{
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

// An X display of the benchmark's own (Xvfb), for both programs.
class Display
{
public:
    Display()
    {
        // Xvfb picks a free display number and writes it once it accepts clients.
        const QString number = startServer(m_server, QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24")});
        if (!number.isEmpty())
            m_name = QLatin1Char(':') + number;
    }
    ~Display() { stopServer(m_server); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A session bus of the benchmark's own, so both programs connect to one and neither reaches a
// Quorvel the user is running.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_address = startServer(m_daemon, QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:dir=") + m_dir.path()});
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-tray"));
        if (m_keyringPid > 0)
            ::kill(static_cast<pid_t>(m_keyringPid), SIGTERM);
        stopServer(m_daemon);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QString address() const { return m_address; }

    // The benchmark's own connection to this bus.
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, QStringLiteral("bench-tray")); }

    // A tray host on this bus; the watcher counts the items registered with it.
    bool offerTray(TrayWatcher *watcher)
    {
        QDBusConnection bus = connection();
        return bus.isConnected()
            && bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
            && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    // A notification service on this bus.
    bool offerNotifications(NotificationHost *host)
    {
        QDBusConnection bus = connection();
        return bus.isConnected()
            && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), host, QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // An unlocked secret service on this bus, as a desktop session has one, with the password of
    // the benchmark's location in it: a configured user's start reads it and logs in.
    bool offerSecretService(const QString &service, const QString &account, const QString &password)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        QString control;
        for (const bool unlock : {true, false}) {
            QProcess daemon;
            environment.insert(QStringLiteral("GNOME_KEYRING_CONTROL"), control);
            daemon.setProcessEnvironment(environment);
            daemon.start(QStringLiteral("gnome-keyring-daemon"),
                {unlock ? QStringLiteral("--unlock") : QStringLiteral("--start"), QStringLiteral("--components=secrets")});
            if (unlock) {
                // A password on standard input keeps the daemon from asking a person for one.
                daemon.write("quorvel-bench");
                daemon.closeWriteChannel();
            }
            if (!daemon.waitForFinished(10000))
                return false;
            for (const QByteArray &line : daemon.readAllStandardOutput().split('\n')) {
                if (line.startsWith("GNOME_KEYRING_CONTROL="))
                    control = QString::fromUtf8(line.mid(22));
            }
        }
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("bench-keyring"));
        const auto owner = bus.isConnected() ? bus.interface()->servicePid(QStringLiteral("org.freedesktop.secrets"))
                                             : QDBusReply<uint>();
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-keyring"));
        if (!owner.isValid())
            return false;
        m_keyringPid = owner.value();
        // Stored by a process of its own: the keyring's client library keeps its bus for the
        // whole process, and this bus ends with the case.
        QProcess store;
        environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        store.setProcessEnvironment(environment);
        store.start(QStringLiteral(KEYRING_STORE_EXECUTABLE), {service, account});
        store.write(password.toUtf8());
        store.closeWriteChannel();
        return store.waitForFinished(10000) && store.exitStatus() == QProcess::NormalExit && store.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    qint64 m_keyringPid = 0;
};

const QString kLocationUid = QStringLiteral("bench-location");

enum class Setting { NoLocation, Location, TrayOnly };

// A home of its own; with a location, the defaults of one configured location that points at box.
bool prepareHome(const QTemporaryDir &home, const fakebox::FakeBox &box, Setting setting)
{
    for (const char *folder : {"config/Quorvel", "data", "cache", "runtime"}) {
        if (!QDir(home.path()).mkpath(QString::fromLatin1(folder)))
            return false;
    }
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (setting == Setting::NoLocation)
        return true;
    const QString &uid = kLocationUid;
    const QVariantMap location{
        {QStringLiteral("Profile"), 1},
        {QStringLiteral("Name"), QStringLiteral("Bench")},
        {QStringLiteral("Host"), QString(box.address().toString() + QLatin1Char(':') + QString::number(box.ports().http))},
        {QStringLiteral("userName"), box.config().users.first().name},
        {QStringLiteral("CallMonitor"), true},
    };
    QVariantMap defaults{
        {QStringLiteral("Locations"), QVariantMap{{uid, location}}},
        {QStringLiteral("CurrentLocation"), uid},
    };
    if (setting == Setting::TrayOnly)
        defaults.insert(QStringLiteral("showCallinglistOnStart"), 0);
    QFile file(home.filePath(QStringLiteral("config/Quorvel/defaults.json")));
    return file.open(QIODevice::WriteOnly) && file.write(UserDefaults::encode(defaults)) > 0;
}

QProcessEnvironment environmentFor(const QTemporaryDir &home, const QString &bus, const QString &display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORMTHEME"})
        environment.remove(QString::fromLatin1(name));
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    return environment;
}

struct Sample
{
    double seconds = 0;
    double cpuSeconds = 0; // processor time until the end point
    double lineSeconds = 0; // when the ready line came (0: it did not)
    double thenSeconds = 0; // when the later point came (0: none asked for, or it did not)
    double thenCpuSeconds = 0; // processor time until then
    qint64 residentKiB = 0;
    qint64 proportionalKiB = 0;
    int mapped = 0;
    QByteArray log;
};

// Where a start is over. With a tray: once the program's tray item is registered with it and a
// call to service's object at path, sent after that, is answered. Without a tray, once the
// call is answered. With logSays, once it holds for standard error instead; with also, once that
// holds too.
struct EndPoint
{
    TrayWatcher *tray = nullptr;
    QDBusConnection bus = QDBusConnection(QString());
    QString service;
    QString path;
    std::function<bool(const QByteArray &)> logSays;
    std::function<bool()> also;
    // Called as the start goes on with what the program wrote so far (the benchmark's event loop
    // runs between the calls).
    std::function<void(const QByteArray &)> meanwhile;
    // How long standard error is still read after the end (a pause is reported once it is over).
    int lingerMs = 0;
    // Signals that have the wait look again at once.
    std::function<void(QEventLoop &)> wake;
    // A later point, timed after the end (when given): once it holds for standard error.
    std::function<bool(const QByteArray &)> thenLogSays;
};

// Answers whether the program's main thread has answered on the bus since the tray item came:
// asks once the item is registered, and again after a failed call (the name not owned yet).
class MainThreadPing
{
public:
    explicit MainThreadPing(const EndPoint &end)
        : m_end(end)
        , m_itemsBefore(end.tray ? end.tray->count() : 0)
    {
    }

    bool answered() const { return m_answered; }
    // The wait's loop: the answer has it look again at once.
    void setLoop(QEventLoop &loop) { m_loop = &loop; }

    // Sends the call when it is due and none is on its way.
    void ask()
    {
        if (!m_loop || m_answered || m_inFlight || (m_end.tray && m_end.tray->count() <= m_itemsBefore))
            return;
        QEventLoop &loop = *m_loop;
        m_inFlight = true;
        const QDBusMessage call = QDBusMessage::createMethodCall(
            m_end.service, m_end.path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        auto *watcher = new QDBusPendingCallWatcher(m_end.bus.asyncCall(call), &loop);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [this, &loop](QDBusPendingCallWatcher *reply) {
            reply->deleteLater();
            m_inFlight = false;
            m_answered = !reply->isError();
            loop.quit();
        });
    }

private:
    const EndPoint &m_end;
    QEventLoop *m_loop = nullptr;
    int m_itemsBefore = 0;
    bool m_inFlight = false;
    bool m_answered = false;
};

enum class Ending { Terminate, Kill };

// Starts program, times it to its end point, waits until it is idle (no processor time used over
// three samples in a row, at most ten seconds; unless settle is false), takes its memory and ends
// it with SIGTERM (or SIGKILL: an unclean end).
std::optional<Sample> measure(const QString &program, const QProcessEnvironment &environment, const EndPoint &end,
    bool settle = true, Ending ending = Ending::Terminate, const QStringList &arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QByteArray log;
    QElapsedTimer sinceStart;
    MainThreadPing ping(end);
    qint64 lineNs = 0;
    sinceStart.start();
    process.start(program, arguments);
    const bool started = spinUntil(
        [&] {
            log += process.readAllStandardError();
            if (!lineNs && (log.contains("Quorvel started") || log.contains("Baseline started")))
                lineNs = sinceStart.nsecsElapsed();
            if (process.state() == QProcess::NotRunning)
                return true;
            if (end.meanwhile)
                end.meanwhile(log);
            if (!end.logSays)
                ping.ask();
            if (end.logSays ? !end.logSays(log) : !ping.answered())
                return false;
            return !end.also || end.also();
        },
        30000,
        [&](QEventLoop &loop) {
            // The end is timed when it comes, not at the next tick: both programs are ready within
            // 40-70 ms, where a 5 ms step would decide the ratio.
            QObject::connect(&process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
            QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
            if (!end.logSays) {
                ping.setLoop(loop);
                if (end.tray)
                    QObject::connect(end.tray, &TrayWatcher::itemRegistered, &loop, [&ping] { ping.ask(); });
                // Without a tray the call goes once the name is there (a failed one again at the
                // next look).
                auto *names = new QDBusServiceWatcher(end.service, end.bus, QDBusServiceWatcher::WatchForRegistration, &loop);
                QObject::connect(names, &QDBusServiceWatcher::serviceRegistered, &loop, [&ping] { ping.ask(); });
            }
            if (end.wake)
                end.wake(loop);
        });
    Sample sample;
    sample.seconds = double(sinceStart.nsecsElapsed()) / 1e9;
    // Read as soon as the end is seen: what the program does after it still runs meanwhile, so
    // this leans against the program, never for it.
    sample.cpuSeconds = double(cpuNanoseconds(process.processId())) / 1e9;
    sample.lineSeconds = double(lineNs) / 1e9;
    // $QUORVEL_BENCH_AT_END: a command run with the process id as its argument once the end is
    // seen, for a profile up to that point (callgrind_control -d, for one).
    if (const QString atEnd = qEnvironmentVariable("QUORVEL_BENCH_AT_END"); !atEnd.isEmpty() && started)
        QProcess::execute(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), atEnd + QStringLiteral(" \"$0\""), QString::number(process.processId())});
    if (started && end.thenLogSays) {
        const bool then = spinUntil(
            [&] {
                log += process.readAllStandardError();
                return process.state() == QProcess::NotRunning || end.thenLogSays(log);
            },
            30000, [&](QEventLoop &loop) {
                QObject::connect(&process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
            });
        if (then && process.state() == QProcess::Running) {
            sample.thenSeconds = double(sinceStart.nsecsElapsed()) / 1e9;
            sample.thenCpuSeconds = double(cpuNanoseconds(process.processId())) / 1e9;
        }
    }
    if (!started || process.state() != QProcess::Running) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (end.lingerMs > 0) {
        QEventLoop linger;
        QTimer::singleShot(end.lingerMs, &linger, &QEventLoop::quit);
        linger.exec();
        log += process.readAllStandardError();
    }
    qint64 last = -2;
    int quiet = 0;
    spinUntil(
        [&] {
            if (!settle)
                return true;
            const qint64 now = cpuTicks(process.processId());
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            log += process.readAllStandardError();
            QEventLoop pause;
            QTimer::singleShot(100, &pause, &QEventLoop::quit);
            pause.exec();
            return quiet >= 3 || now < 0;
        },
        10000);
    sample.residentKiB = residentKiB(process.processId());
    sample.proportionalKiB = proportionalKiB(process.processId());
    sample.mapped = mappedSharedObjects(process.processId());
    log += process.readAllStandardError();
    sample.log = log;
    ::kill(static_cast<pid_t>(process.processId()), ending == Ending::Kill ? SIGKILL : SIGTERM);
    if (!process.waitForFinished(10000))
        process.kill();
    return sample;
}

// The end point of a start that shows the caller list: its first page with calls in it.
bool listShowsCalls(const QByteArray &log)
{
    static const QRegularExpression shown(QStringLiteral("list page shown: [1-9]"));
    return shown.match(QString::fromUtf8(log)).hasMatch();
}

// The main thread's longest pause the program's probe reported in log (its largest figure).
double longestPauseMs(const QByteArray &log)
{
    static const QRegularExpression pause(QStringLiteral("longest pause of the main thread so far: (\\d+) ms"));
    double longest = 0;
    for (auto it = pause.globalMatch(QString::fromUtf8(log)); it.hasNext();)
        longest = std::max(longest, it.next().captured(1).toDouble());
    return longest;
}

// The program measured: the build's own, or another build of it named by $QUORVEL_BENCH_PROGRAM
// (to compare two builds under the same load).
QString program()
{
    const QString chosen = qEnvironmentVariable("QUORVEL_BENCH_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(QUORVEL_EXECUTABLE) : chosen;
}

// The baseline, or a wrapper around it named by $QUORVEL_BENCH_BASELINE_PROGRAM (a profiler).
QString baselineProgram()
{
    const QString chosen = qEnvironmentVariable("QUORVEL_BENCH_BASELINE_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(BASELINE_EXECUTABLE) : chosen;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartToTray(benchmark::State &state, Setting setting)
{
    fakebox::FakeBox box;
    if (!box.start(fakebox::FakeBox::processLoopbackAddress(41), fakebox::FakeBoxPorts::any())) {
        state.SkipWithError("the router simulator did not start");
        return;
    }
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        state.SkipWithError("no private session bus (dbus-daemon)");
        return;
    }
    const auto [passwordService, passwordAccount] = QVPreferences::routerPasswordItem(kLocationUid);
    if (setting != Setting::NoLocation
        && !bus.offerSecretService(passwordService, passwordAccount, box.config().users.first().password)) {
        state.SkipWithError("no secret service on the private bus (gnome-keyring-daemon)");
        return;
    }
    // $QUORVEL_BENCH_OFFSCREEN=1: both offscreen without a tray, as on a desktop without one (a
    // tray-only start then opens the caller list), for figures taken that way before.
    const bool offscreen = qEnvironmentVariableIntValue("QUORVEL_BENCH_OFFSCREEN") == 1;
    std::unique_ptr<Display> screen;
    TrayWatcher tray;
    if (!offscreen) {
        screen = std::make_unique<Display>();
        if (screen->name().isEmpty()) {
            state.SkipWithError("no X display (Xvfb)");
            return;
        }
        if (!bus.offerTray(&tray)) {
            state.SkipWithError("no tray host on the private bus");
            return;
        }
    }
    const QString display = screen ? screen->name() : QString();
    std::vector<double> seconds, baselineSeconds, cpu, baselineCpu, resident, baselineResident, proportional,
        baselineProportional, mapped, baselineMapped, trayItems, listShown, lineMs, windowSeconds, windowCpu,
        windowResident, keyringMs, keyringCpu;
    // A first start shows its set-up window: it is also compared with the baseline showing a
    // window of that kind.
    const bool firstStart = setting == Setting::NoLocation;
    EndPoint baselineEnd;
    baselineEnd.tray = offscreen ? nullptr : &tray;
    baselineEnd.bus = bus.connection();
    baselineEnd.service = QStringLiteral("org.quorvel.Baseline");
    baselineEnd.path = QStringLiteral("/org/quorvel/Baseline");
    EndPoint quorvelEnd = baselineEnd;
    quorvelEnd.service = QStringLiteral("org.quorvel.Quorvel");
    quorvelEnd.path = QStringLiteral("/org/quorvel/Quorvel");
    // A configured start reads the router's password from the keyring for its login; the start
    // is also timed until that read is done.
    if (setting != Setting::NoLocation)
        quorvelEnd.thenLogSays = [](const QByteArray &log) { return log.contains("keyring read done"); };
    for (auto _ : state) {
        // The baseline first, then the program, each in a fresh home, so both meet the same load.
        QTemporaryDir baselineHome;
        QTemporaryDir home;
        if (!baselineHome.isValid() || !home.isValid() || !prepareHome(baselineHome, box, Setting::NoLocation)
            || !prepareHome(home, box, setting)) {
            state.SkipWithError("no home for the programs");
            return;
        }
        const auto baseline
            = measure(baselineProgram(), environmentFor(baselineHome, bus.address(), display), baselineEnd);
        std::optional<Sample> windowBaseline;
        if (firstStart) {
            windowBaseline = measure(baselineProgram(), environmentFor(baselineHome, bus.address(), display),
                baselineEnd, true, Ending::Terminate, {QStringLiteral("--window")});
            if (!windowBaseline) {
                state.SkipWithError("the baseline with a window did not start");
                return;
            }
            windowSeconds.push_back(windowBaseline->seconds * 1e3);
            windowCpu.push_back(windowBaseline->cpuSeconds * 1e3);
            windowResident.push_back(double(windowBaseline->residentKiB));
        }
        const int itemsBefore = tray.count();
        // The caller list says when it shows its first page: a tray-only start must not show it.
        QProcessEnvironment environment = environmentFor(home, bus.address(), display);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("quorvel.callerlist.pages.debug=true;quorvel.keyring.reads.debug=true"));
        const auto quorvel = measure(program(), environment, quorvelEnd);
        trayItems.push_back(tray.count() - itemsBefore);
        listShown.push_back(quorvel && quorvel->log.contains("list page shown") ? 1 : 0);
        if (!baseline || !quorvel) {
            state.SkipWithError(baseline ? "the program did not answer after its start" : "the baseline did not start");
            return;
        }
        // A configured start is measured as users have it: logged in, no alert open.
        if (setting != Setting::NoLocation
            && (quorvel->log.contains("no password is stored") || quorvel->log.contains("alert shown"))) {
            std::fputs(quorvel->log.right(3000).constData(), stderr);
            state.SkipWithError("the program did not log in with the stored password");
            return;
        }
        state.SetIterationTime(quorvel->seconds);
        seconds.push_back(quorvel->seconds * 1e3);
        baselineSeconds.push_back(baseline->seconds * 1e3);
        lineMs.push_back(quorvel->lineSeconds * 1e3);
        keyringMs.push_back(quorvel->thenSeconds * 1e3);
        keyringCpu.push_back(quorvel->thenCpuSeconds * 1e3);
        cpu.push_back(quorvel->cpuSeconds * 1e3);
        baselineCpu.push_back(baseline->cpuSeconds * 1e3);
        resident.push_back(double(quorvel->residentKiB));
        baselineResident.push_back(double(baseline->residentKiB));
        proportional.push_back(double(quorvel->proportionalKiB));
        baselineProportional.push_back(double(baseline->proportionalKiB));
        mapped.push_back(quorvel->mapped);
        baselineMapped.push_back(baseline->mapped);
    }
    // Medians: one slow start on a shared machine does not move the figures.
    const double startMs = median(seconds);
    const double baselineMs = median(baselineSeconds);
    const double residentKiB = median(resident);
    const double baselineKiB = median(baselineResident);
    state.counters["ratio"] = baselineMs > 0 ? startMs / baselineMs : 0;
    state.counters["rss_ratio"] = baselineKiB > 0 ? residentKiB / baselineKiB : 0;
    const double proportionalKiB = median(proportional);
    const double baselinePssKiB = median(baselineProportional);
    state.counters["pss_ratio"] = baselinePssKiB > 0 ? proportionalKiB / baselinePssKiB : 0;
    state.counters["pss_kib"] = proportionalKiB;
    state.counters["baseline_pss_kib"] = baselinePssKiB;
    state.counters["line_ms"] = median(lineMs);
    const double cpuMs = median(cpu);
    const double baselineCpuMs = median(baselineCpu);
    state.counters["cpu_ratio"] = baselineCpuMs > 0 ? cpuMs / baselineCpuMs : 0;
    state.counters["cpu_ms"] = cpuMs;
    state.counters["baseline_cpu_ms"] = baselineCpuMs;
    state.counters["start_ms"] = startMs;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["rss_kib"] = residentKiB;
    state.counters["baseline_rss_kib"] = baselineKiB;
    state.counters["shared_objects"] = linkedSharedObjects(program());
    state.counters["baseline_shared_objects"] = linkedSharedObjects(QStringLiteral(BASELINE_EXECUTABLE));
    if (firstStart) {
        const double windowMs = median(windowSeconds);
        const double windowCpuMs = median(windowCpu);
        const double windowKiB = median(windowResident);
        state.counters["window_baseline_ms"] = windowMs;
        state.counters["window_ratio"] = windowMs > 0 ? startMs / windowMs : 0;
        state.counters["window_cpu_ratio"] = windowCpuMs > 0 ? cpuMs / windowCpuMs : 0;
        state.counters["window_rss_ratio"] = windowKiB > 0 ? residentKiB / windowKiB : 0;
    }
    if (setting != Setting::NoLocation) {
        // Until the keyring's answer, against the baseline's whole start.
        state.counters["keyring_ms"] = median(keyringMs);
        state.counters["keyring_ratio"] = baselineMs > 0 ? median(keyringMs) / baselineMs : 0;
        state.counters["keyring_cpu_ratio"] = baselineCpuMs > 0 ? median(keyringCpu) / baselineCpuMs : 0;
    }
    state.counters["tray_items"] = median(trayItems);
    state.counters["list_shown"] = median(listShown);
    state.counters["mapped_objects"] = median(mapped);
    state.counters["baseline_mapped_objects"] = median(baselineMapped);
}
BENCHMARK_CAPTURE(BM_StartToTray, no_location, Setting::NoLocation)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_StartToTray, location, Setting::Location)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_StartToTray, tray_only, Setting::TrayOnly)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// A store file of count calls for the benchmark's location (profile 1), made once per count.
QString storeWithCalls(int count)
{
    static QTemporaryDir dir;
    static QMap<int, QString> made;
    if (made.contains(count))
        return made.value(count);
    const QString path = dir.filePath(QStringLiteral("calls-%1.db").arg(count));
    { QVCallinglist schema(path); }
    bench::fillCallHistory(path, count);
    made.insert(count, path);
    return path;
}

// The start of the configured location until its caller list shows a page, with a store of
// 1,000,000 calls and with one of five. Each home gets the store file anew (the start's import
// adds the router's calls to it) and is started twice: the first start finds a file no run of
// the program has left (a store copied in, or after a crash) and reads it through for damage;
// the second is the everyday start, with the store as the first run left it when it ended.
// `ratio` compares everyday starts, `first_ratio` the first ones.
void BM_StartToCallerList(benchmark::State &state)
{
    fakebox::FakeBox box;
    if (!box.start(fakebox::FakeBox::processLoopbackAddress(41), fakebox::FakeBoxPorts::any())) {
        state.SkipWithError("the router simulator did not start");
        return;
    }
    PrivateBus bus;
    const auto [passwordService, passwordAccount] = QVPreferences::routerPasswordItem(kLocationUid);
    if (bus.address().isEmpty()
        || !bus.offerSecretService(passwordService, passwordAccount, box.config().users.first().password)) {
        state.SkipWithError("no private session bus with a secret service");
        return;
    }
    const QString many = storeWithCalls(1'000'000);
    const QString few = storeWithCalls(5);
    std::map<QString, std::vector<double>> firstMs, everydayMs;
    for (auto _ : state) {
        for (const QString &store : { few, many }) {
            QTemporaryDir home;
            if (!home.isValid() || !prepareHome(home, box, Setting::Location)
                || !QDir(home.path()).mkpath(QStringLiteral("data/Quorvel"))
                || !QFile::copy(store, home.filePath(QStringLiteral("data/Quorvel/Quorvel.db")))) {
                state.SkipWithError("no home for the program");
                return;
            }
            QProcessEnvironment environment = environmentFor(home, bus.address());
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.callerlist.pages.debug=true"));
            // measure() ends each start with SIGTERM, which the program takes as a normal end.
            EndPoint listShown;
            listShown.logSays = listShowsCalls;
            const auto first = measure(program(), environment, listShown, false);
            const auto everyday = first ? measure(program(), environment, listShown, false) : first;
            if (!first || !everyday) {
                state.SkipWithError("the program did not show its caller list");
                return;
            }
            firstMs[store].push_back(first->seconds * 1e3);
            everydayMs[store].push_back(everyday->seconds * 1e3);
        }
        state.SetIterationTime(everydayMs[many].back() / 1e3);
    }
    const double manyMs = median(everydayMs[many]);
    const double fewMs = median(everydayMs[few]);
    const double firstManyMs = median(firstMs[many]);
    const double firstFewMs = median(firstMs[few]);
    state.counters["ratio"] = fewMs > 0 ? manyMs / fewMs : 0;
    state.counters["million_ms"] = manyMs;
    state.counters["five_ms"] = fewMs;
    state.counters["first_ratio"] = firstFewMs > 0 ? firstManyMs / firstFewMs : 0;
    state.counters["first_million_ms"] = firstManyMs;
    state.counters["first_five_ms"] = firstFewMs;
}
BENCHMARK(BM_StartToCallerList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Writes out what the system holds of the file and drops its pages from the page cache, so that
// the next read comes from the disk; answers the share of its pages still cached after that
// (-1 when the file could not be opened).
double dropFromPageCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return -1;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    double cached = 0;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        void *map = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> resident(size_t((info.st_size + page - 1) / page));
            if (::mincore(map, size_t(info.st_size), resident.data()) == 0)
                cached = double(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }))
                    / double(resident.size());
            ::munmap(map, size_t(info.st_size));
        }
    }
    ::close(fd);
    return cached;
}

enum class AfterUncleanEnd { Cached, FromDisk, RingFromDisk };

// The router's call-monitor port: the program looks for the feed there and nowhere else.
constexpr quint16 kCallMonitorPort = 1012;

// The start after an unclean end, with a store of 1,000,000 calls: each start is ended with
// SIGKILL, so the next one finds the store as a crash leaves it (the first one finds it copied in,
// as no run left it) and has it read through for damage before the caller list can fill.
void BM_StartAfterUncleanEnd(benchmark::State &state, AfterUncleanEnd how)
{
    const bool ring = how == AfterUncleanEnd::RingFromDisk;
    fakebox::FakeBoxPorts ports = fakebox::FakeBoxPorts::any();
    // The program reaches the router's call monitor at its fixed port only.
    if (ring)
        ports.callMonitor = kCallMonitorPort;
    fakebox::FakeBox box;
    if (!box.start(fakebox::FakeBox::processLoopbackAddress(41), ports)) {
        state.SkipWithError("the router simulator did not start");
        return;
    }
    fakebox::CallMonitorFeed *feed = nullptr;
    if (ring) {
        auto owned = std::make_unique<fakebox::CallMonitorFeed>();
        feed = owned.get();
        if (!box.addService(std::move(owned)))
            feed = nullptr;
    }
    if (ring && (!feed || feed->port() != kCallMonitorPort)) {
        state.SkipWithError("the call monitor needs its real port (1012), which needs root");
        return;
    }
    PrivateBus bus;
    const auto [passwordService, passwordAccount] = QVPreferences::routerPasswordItem(kLocationUid);
    if (bus.address().isEmpty()
        || !bus.offerSecretService(passwordService, passwordAccount, box.config().users.first().password)) {
        state.SkipWithError("no private session bus with a secret service");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    NotificationHost notifications;
    notifications.clock = &clock;
    if (!bus.offerNotifications(&notifications)) {
        state.SkipWithError("no notification service on the private bus");
        return;
    }
    QTemporaryDir home;
    const QString store = home.filePath(QStringLiteral("data/Quorvel/Quorvel.db"));
    if (!home.isValid() || !prepareHome(home, box, Setting::Location) || !QDir(home.path()).mkpath(QStringLiteral("data/Quorvel"))
        || !QFile::copy(storeWithCalls(1'000'000), store)) {
        state.SkipWithError("no home for the program");
        return;
    }
    QProcessEnvironment environment = environmentFor(home, bus.address());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("quorvel.callerlist.pages.debug=true;quorvel.app.pauses.debug=true"));
    std::vector<double> listMs, pauseMs, ringMs, ringDuringCheck, cachedAfterDrop;
    int connID = 0;
    for (auto _ : state) {
        if (how != AfterUncleanEnd::Cached) {
            for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")}) {
                const double cached = dropFromPageCache(store + suffix);
                if (suffix.isEmpty())
                    cachedAfterDrop.push_back(cached * 100);
            }
        }
        qint64 ringNs = 0;
        bool ringBeforeList = false;
        EndPoint end;
        end.logSays = listShowsCalls;
        end.lingerMs = 250;
        if (ring) {
            // The call comes as soon as the program listens to the call monitor, while the store
            // is still being checked.
            end.meanwhile = [&](const QByteArray &log) {
                if (ringNs || feed->clientCount() == 0)
                    return;
                feed->sendLine("16.12.26 08:00:00;RING;" + QByteArray::number(connID++ % 100) + ";0301234567;5551;SIP0;");
                ringNs = clock.nsecsElapsed();
                ringBeforeList = !listShowsCalls(log);
            };
            end.also = [&] { return ringNs && notifications.lastNotifyNs > ringNs; };
            end.wake = [&](QEventLoop &loop) {
                QObject::connect(&notifications, &NotificationHost::notified, &loop, &QEventLoop::quit);
            };
        }
        const auto start = measure(program(), environment, end, false, Ending::Kill);
        if (!start) {
            state.SkipWithError(ring ? "the program did not show its caller list and the call" : "the program did not show its caller list");
            return;
        }
        state.SetIterationTime(start->seconds);
        listMs.push_back(start->seconds * 1e3);
        pauseMs.push_back(longestPauseMs(start->log));
        if (ring) {
            ringMs.push_back(double(notifications.lastNotifyNs - ringNs) / 1e6);
            ringDuringCheck.push_back(ringBeforeList ? 1 : 0);
        }
    }
    state.counters["list_ms"] = median(listMs);
    state.counters["longest_pause_ms"] = median(pauseMs);
    state.counters["worst_pause_ms"] = pauseMs.empty() ? 0 : *std::max_element(pauseMs.begin(), pauseMs.end());
    if (!cachedAfterDrop.empty())
        state.counters["cached_pct_after_drop"] = median(cachedAfterDrop);
    if (ring) {
        state.counters["ring_to_notification_ms"] = median(ringMs);
        state.counters["ring_during_check"] = median(ringDuringCheck);
    }
}
BENCHMARK_CAPTURE(BM_StartAfterUncleanEnd, cached, AfterUncleanEnd::Cached)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StartAfterUncleanEnd, from_disk, AfterUncleanEnd::FromDisk)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StartAfterUncleanEnd, ring_from_disk, AfterUncleanEnd::RingFromDisk)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What passes before main(): "--version" answers before the application object exists.
void BM_VersionOnly(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer sinceStart;
        sinceStart.start();
        process.start(program(), {QStringLiteral("--version")});
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            state.SkipWithError("quorvel --version failed");
            return;
        }
        state.SetIterationTime(double(sinceStart.nsecsElapsed()) / 1e9);
    }
    state.counters["shared_objects"] = linkedSharedObjects(program());
}
BENCHMARK(BM_VersionOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

#include "bench_startup.moc"
