// fakebox: the router simulator as a program, for trying Quorvel without a router and for tests
// that want it in a separate process.

#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "PhonebookForm.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace quorvel::fakebox;

namespace {

// One function-local static stream serves every line, so all output shares a single QTextStream on
// stdout instead of a new stream per call.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString &line)
{
    // Qt::endl flushes after each line, so a process reading this output through a pipe gets
    // "ready", "ok …" and "error …" as soon as each is written.
    out() << "fakebox: " << line << Qt::endl;
}

bool readPort(const QCommandLineParser &parser, const QString &option, quint16 *port)
{
    // An absent option leaves *port at the value FakeBoxPorts already holds and counts as success.
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    // Rejects text that is not a number and anything above 65535: "8080" gives port 8080, "70000"
    // and "http" give false. "0" passes.
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// "MODE[:PATH[:TIMES]]"
bool parseFailure(const QString &text, FailureRule *rule)
{
    // "huge:/query.lua:3" gives mode "huge", path part "/query.lua" and 3 times. A missing path
    // part comes back empty from value(1).
    const QStringList parts = text.split(u':');
    if (!failureModeFromName(parts.value(0), &rule->mode))
        return false;
    rule->pathContains = parts.value(1);
    // With no TIMES part the rule gets -1. This differs from the "fail" command on standard input,
    // which defaults to 1.
    rule->remaining = parts.size() > 2 ? parts.value(2).toInt() : -1;
    // A TIMES of 0 rejects the rule. So does a non-number, since toInt() then yields 0.
    return rule->remaining != 0;
}

CallMonitorFeed *feedOf(const FakeBox &box)
{
    // The static_cast relies on the service registered under this name being a CallMonitorFeed.
    // main() adds one before any command can be read.
    return static_cast<CallMonitorFeed *>(box.service(QString::fromLatin1(CallMonitorFeed::serviceName)));
}

// "RATE[:SECONDS]" or "RATE [SECONDS]": lines a second and for how long (0 or none: until stopped).
bool parseFlood(const QStringList &parts, int *rate, int *durationMs)
{
    bool rateOk = false;
    // secondsOk starts true, so a missing seconds part counts as valid and gives a duration of 0.
    // "50:2.5" gives rate 50 and 2500 ms. "0", "-5" and "50:-1" are rejected.
    bool secondsOk = true;
    *rate = parts.value(0).toInt(&rateOk);
    const double seconds = parts.size() > 1 ? parts.at(1).toDouble(&secondsOk) : 0;
    *durationMs = int(seconds * 1000);
    return rateOk && secondsOk && *rate > 0 && seconds >= 0;
}

// Control commands read from standard input, one per line.
QString runCommand(FakeBox &box, const QString &line)
{
    // Empty parts are skipped, so runs of spaces separate words like one space. The caller treats
    // an empty return as success and any other text as the error message.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("fail")) {
        FailureRule rule;
        if (!failureModeFromName(words.value(1), &rule.mode))
            return QStringLiteral("unknown failure mode");
        rule.pathContains = words.value(2);
        // Here a rule without TIMES counts 1, and a TIMES of 0 is passed on as it stands, unlike
        // in parseFailure().
        rule.remaining = words.size() > 3 ? words.value(3).toInt() : 1;
        box.addFailure(rule);
    } else if (command == QLatin1String("clear-failures")) {
        box.clearFailures();
    } else if (command == QLatin1String("huge-bytes") && words.size() == 2 && words[1].toLongLong() > 0) {
        // Reached only with exactly one argument that parses above zero. "huge-bytes abc" parses
        // as 0 and falls through to "unknown command".
        box.setHugeAnswerBytes(words[1].toLongLong());
    } else if ((command == QLatin1String("refuse-sessions") || command == QLatin1String("session-check-ended"))
               && words.size() == 2 && (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
        // Only "on" or "off" reach this branch. Either word switches the running box's
        // configuration directly, without restarting it.
        const bool on = words[1] == QLatin1String("on");
        if (command == QLatin1String("refuse-sessions"))
            box.config().refuseSessions = on;
        else
            box.config().sessionCheckEnded = on;
    } else if (command == QLatin1String("expire-sessions")) {
        box.expireSessions();
    } else if (command == QLatin1String("renew-certificate")) {
        if (!box.renewCertificate())
            return box.errorString();
        // The new fingerprint is printed in the same form as the startup line, so a reader can
        // match both.
        say(QStringLiteral("certificate sha256 ") + box.certificateFingerprint());
    } else if (command == QLatin1String("fault") && words.size() >= 3) {
        // Words after the second are joined with single spaces, so runs of spaces in the text
        // collapse.
        box.setTr064Fault(words[1], words[2], words.mid(3).join(u' '));
    } else if (command == QLatin1String("clear-faults")) {
        box.clearTr064Faults();
    } else if (command == QLatin1String("set") && words.size() >= 2) {
        box.setVariable(words[1], words.mid(2).join(u' '));
    } else if (command == QLatin1String("feed") && words.size() >= 2) {
        // one raw call-monitor line, e.g. "feed 10.01.24 12:00:00;RING;0;0301234;5551;SIP0;"
        feedOf(box)->sendLine(line.section(u' ', 1).toLatin1());
    } else if (command == QLatin1String("drop-feed")) {
        feedOf(box)->dropConnections();
    } else if (command == QLatin1String("flood") && words.value(1) == QLatin1String("stop")) {
        // This test must stay ahead of the general "flood" branch. Otherwise "stop" would be
        // parsed as a rate and fail.
        feedOf(box)->stopFlood();
    } else if (command == QLatin1String("flood")) {
        int rate = 0;
        int durationMs = 0;
        // "flood 100 5" yields the parts "100" and "5", the same parts that "--feed-flood 100:5"
        // yields after splitting on the colon.
        if (!parseFlood(words.mid(1), &rate, &durationMs))
            return QStringLiteral("usage: flood RATE [SECONDS] | flood stop");
        feedOf(box)->startFlood(rate, durationMs);
    } else if (command == QLatin1String("quit")) {
        // quit() only asks the event loop to end. The answer line is still printed, and app.exec()
        // returns afterwards.
        QCoreApplication::quit();
    } else {
        return QStringLiteral("unknown command");
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    // A core application with no GUI; the simulator only serves sockets and standard input.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fakebox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A router simulator on a loopback address."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("address"), QStringLiteral("Loopback address to listen on."), QStringLiteral("addr"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("scenario"), QStringLiteral("\"demo\" or a scenario JSON file."), QStringLiteral("scenario")},
        {QStringLiteral("firmware"), QStringLiteral("lua, lua-without-rights, webcm or no-challenge."),
         QStringLiteral("kind")},
        {QStringLiteral("user"), QStringLiteral("Only user of the router."), QStringLiteral("name")},
        {QStringLiteral("password"), QStringLiteral("Password of that user."), QStringLiteral("password")},
        {QStringLiteral("pbkdf2"), QStringLiteral("Offer the PBKDF2 login challenge (login_sid.lua?version=2).")},
        {QStringLiteral("pretty-login"), QStringLiteral("Send the login document over several indented lines.")},
        {QStringLiteral("no-webcm"), QStringLiteral("Answer /cgi-bin/webcm with 404, as current firmware.")},
        {QStringLiteral("current-login-page"),
         QStringLiteral("Answer requests without a session with the script-built login page.")},
        {QStringLiteral("current-login-page-head"),
         QStringLiteral("As --current-login-page, but the page is only a head that loads the login script.")},
        {QStringLiteral("refuse-sessions"),
         QStringLiteral("Hand out sessions at login, but answer every page behind the login with the login page.")},
        {QStringLiteral("session-check-ended"),
         QStringLiteral("Answer every check of a session id (login_sid.lua?sid=) with the ended session.")},
        {QStringLiteral("huge-bytes"), QStringLiteral("Size of the answers of the failure mode huge (8 MiB)."),
         QStringLiteral("bytes")},
        {QStringLiteral("http-port"), QStringLiteral("Web interface port (80)."), QStringLiteral("port")},
        {QStringLiteral("tr064-port"), QStringLiteral("TR-064 port (49000)."), QStringLiteral("port")},
        {QStringLiteral("https-port"), QStringLiteral("Remote-access port (443)."), QStringLiteral("port")},
        {QStringLiteral("callmonitor-port"), QStringLiteral("Call-monitor feed port (1012)."), QStringLiteral("port")},
        {QStringLiteral("any-ports"), QStringLiteral("Pick free ports instead of the router's.")},
        {QStringLiteral("no-port-fallback"), QStringLiteral("Fail instead of moving a privileged port.")},
        {QStringLiteral("fail"), QStringLiteral("Failure rule MODE[:PATH[:TIMES]] (repeatable)."),
         QStringLiteral("rule")},
        {QStringLiteral("feed-flood"),
         QStringLiteral("Flood the call-monitor feed with RING lines, RATE a second for SECONDS (none: without "
                        "end), from the first client on."),
         QStringLiteral("RATE[:SECONDS]")},
        {QStringLiteral("quiet"), QStringLiteral("Do not print requests.")},
    });
    // process() handles --help and unknown options itself and ends the program in those cases.
    parser.process(app);

    FakeBoxConfig config;
    const QString scenario = parser.value(QStringLiteral("scenario"));
    // "demo" uses the built-in demo configuration, any other value is read as a JSON file, and no
    // value keeps the default FakeBoxConfig.
    if (scenario == QLatin1String("demo")) {
        config = FakeBoxConfig::demo();
    } else if (!scenario.isEmpty()) {
        QFile file(scenario);
        QJsonParseError error{};
        const QJsonDocument json =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
        // A file that cannot be opened and a file that is not a JSON object both end here with
        // exit code 2. Code 2 is used for every bad argument; code 1 is used for a failed start.
        if (!json.isObject()) {
            say(QStringLiteral("cannot read scenario %1").arg(scenario));
            return 2;
        }
        config = FakeBoxConfig::fromJson(json.object());
    }
    // An explicit --firmware overrides the scenario's kind.
    if (parser.isSet(QStringLiteral("firmware"))
        && !firmwareKindFromName(parser.value(QStringLiteral("firmware")), &config.firmware)) {
        say(QStringLiteral("unknown firmware kind"));
        return 2;
    }
    // Either option replaces the whole user list with one user. The option not given is left as an
    // empty string.
    if (parser.isSet(QStringLiteral("user")) || parser.isSet(QStringLiteral("password"))) {
        BoxUser user;
        user.name = parser.value(QStringLiteral("user"));
        user.password = parser.value(QStringLiteral("password"));
        config.users = {user};
    }

    // These flags can only switch settings on; a scenario's true setting is never turned off from
    // the command line.
    config.pbkdf2Login = config.pbkdf2Login || parser.isSet(QStringLiteral("pbkdf2"));
    config.prettyLoginAnswer = config.prettyLoginAnswer || parser.isSet(QStringLiteral("pretty-login"));
    config.withoutWebcm = config.withoutWebcm || parser.isSet(QStringLiteral("no-webcm"));
    config.refuseSessions = config.refuseSessions || parser.isSet(QStringLiteral("refuse-sessions"));
    config.sessionCheckEnded = config.sessionCheckEnded || parser.isSet(QStringLiteral("session-check-ended"));
    config.loginPageHeadOnly = config.loginPageHeadOnly || parser.isSet(QStringLiteral("current-login-page-head"));
    // --current-login-page-head implies the current login page, because the head-only flag set
    // just above feeds into this one.
    config.currentLoginPage = config.currentLoginPage || config.loginPageHeadOnly
        || parser.isSet(QStringLiteral("current-login-page"));

    // The base ports come from the router's real set or from any free ports. Each explicit port
    // option then overrides its entry in either set.
    FakeBoxPorts ports = parser.isSet(QStringLiteral("any-ports")) ? FakeBoxPorts::any() : FakeBoxPorts::real();
    if (!readPort(parser, QStringLiteral("http-port"), &ports.http)
        || !readPort(parser, QStringLiteral("tr064-port"), &ports.tr064)
        || !readPort(parser, QStringLiteral("https-port"), &ports.https)
        || !readPort(parser, QStringLiteral("callmonitor-port"), &ports.callMonitor)) {
        say(QStringLiteral("bad port"));
        return 2;
    }

    int floodRate = 0;
    int floodMs = 0;
    // The flood value is checked before the box exists, so a bad value exits before anything
    // listens.
    if (parser.isSet(QStringLiteral("feed-flood"))
        && !parseFlood(parser.value(QStringLiteral("feed-flood")).split(u':'), &floodRate, &floodMs)) {
        say(QStringLiteral("bad flood RATE[:SECONDS]"));
        return 2;
    }

    FakeBox box(config);
    // The phone-book form of the web interface, holding a small book until one is uploaded.
    PhonebookForm phonebook;
    phonebook.attachTo(box);
    // A raw pointer is kept because ownership of the feed moves into the box on the next line. The
    // lambdas and the port printout use this pointer.
    auto feedService = std::make_unique<CallMonitorFeed>();
    CallMonitorFeed *feed = feedService.get();
    box.addService(std::move(feedService));
    if (parser.isSet(QStringLiteral("huge-bytes"))) {
        const qint64 bytes = parser.value(QStringLiteral("huge-bytes")).toLongLong();
        // A non-number parses as 0 and is rejected along with negative sizes.
        if (bytes <= 0) {
            say(QStringLiteral("bad answer size"));
            return 2;
        }
        box.setHugeAnswerBytes(bytes);
    }
    // The report of an ended flood is connected whether the flood was started from the command
    // line or by a "flood" command.
    QObject::connect(feed, &CallMonitorFeed::floodFinished, feed, [feed] {
        say(QStringLiteral("flood ended: %1 lines sent, %2 not sent (the client read too slowly)")
                .arg(feed->floodLinesSent())
                .arg(feed->floodLinesNotSent()));
    });
    if (floodRate > 0) {
        QObject::connect(feed, &CallMonitorFeed::clientConnected, feed, [feed, floodRate, floodMs, started = false]() mutable {
            // started is a copy private to this lambda. std::exchange returns its old value, so
            // only the first client connection starts the flood and later ones return at once.
            if (std::exchange(started, true))
                return;
            say(QStringLiteral("flood of %1 lines a second begins").arg(floodRate));
            feed->startFlood(floodRate, floodMs);
        });
    }
    const QStringList failures = parser.values(QStringLiteral("fail"));
    // One bad rule stops the program before start, even if earlier rules were valid. Valid rules
    // are added in the order given.
    for (const QString &text : failures) {
        FailureRule rule;
        if (!parseFailure(text, &rule)) {
            say(QStringLiteral("bad failure rule %1").arg(text));
            return 2;
        }
        box.addFailure(rule);
    }
    // The third argument permits moving a privileged port unless --no-port-fallback is given.
    if (!box.start(parser.value(QStringLiteral("address")), ports, !parser.isSet(QStringLiteral("no-port-fallback")))) {
        say(box.errorString());
        return 1;
    }
    // With --quiet neither requests nor events are printed; only the startup lines and command
    // answers appear.
    if (!parser.isSet(QStringLiteral("quiet"))) {
        QObject::connect(&box, &FakeBox::requestLogged, &box,
                         [&box](int index) { say(box.requestLog().at(index).maskedSummary()); });
        QObject::connect(&box, &FakeBox::eventRecorded, &box, [&box](int index) {
            const BoxEvent event = box.events().value(index);
            say(QStringLiteral("event %1 %2 port=%3").arg(event.kind, event.value, event.port));
        });
    }

    // The notifier watches the standard-input descriptor, so commands are read inside the event
    // loop without blocking the servers.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &box, [&box, &input] {
        char line[1024];
        // Each read takes at most 1023 bytes; the last byte of the buffer is never filled.
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        // 0 means end of input and a negative value means an error. Disabling the notifier stops
        // it firing again on a closed input, and the servers keep running.
        if (n <= 0) {
            input.setEnabled(false); // no more commands; keep serving
            return;
        }
        // One read can carry several lines. Each line gets its own answer line: "ok " with the
        // command, or "error " with the message.
        const QStringList commands = QString::fromUtf8(line, n).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &command : commands) {
            const QString error = runCommand(box, command.trimmed());
            say(error.isEmpty() ? QStringLiteral("ok ") + command.trimmed() : QStringLiteral("error ") + error);
        }
    });

    // The actual ports are printed after start, since --any-ports or a port fallback can change
    // them. The call-monitor port is taken from the feed itself.
    const FakeBoxPorts actual = box.ports();
    const QString host = box.address().toString();
    say(QStringLiteral("firmware %1, user %2").arg(firmwareKindName(box.config().firmware),
                                                   box.config().users.value(0).name));
    say(QStringLiteral("http %1:%2").arg(host).arg(actual.http));
    say(QStringLiteral("tr064 %1:%2").arg(host).arg(actual.tr064));
    say(QStringLiteral("https %1:%2").arg(host).arg(actual.https));
    say(QStringLiteral("callmonitor %1:%2").arg(host).arg(feed->port()));
    say(QStringLiteral("certificate sha256 ") + box.certificateFingerprint());
    // "ready" comes after every address line, so a process that waits for it has already received
    // the ports.
    say(QStringLiteral("ready"));
    return app.exec();
}
