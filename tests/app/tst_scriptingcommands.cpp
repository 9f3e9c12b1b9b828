/*
 * Drives the program's scripting interface from outside. Each call runs gdbus as a separate
 * process against the service that SingleInstance registers on the session bus, then compares
 * gdbus's printed reply and the side effects. init replaces the dial and memo-window entries of
 * ShellRegistry with lambdas that append their arguments to m_dialled and m_memoSearches.
 * initTestCase must run first: it takes the primary role, attaches ExternalCommands to the
 * service, and starts counting location-menu refreshes and activations. Expected replies are
 * written in gdbus's text syntax, so an empty typed array appears as @av [] and a bare tuple as
 * ().
 */
#include "CallMemos.h"
#include "ExternalCommands.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "MenuFixture.h"
#include "NotificationCenter.h"
#include "PulseServer.h"
#include "RecordingQuestionPresenter.h"
#include "SavedEnvironment.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "SingleInstance.h"
#include "StreamListener.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// exitCode stays -1 when gdbus did not finish or did not exit normally, so any check of exitCode
// == 0 fails in those cases too.
struct BusReply
{
    int exitCode = -1;
    QString output;
    QString error;
};

// One call by gdbus, an independent client, while this thread keeps serving the bus.
BusReply gdbusCall(const QString &method, const QStringList &arguments)
{
    // gdbus is started and then awaited with qWaitFor rather than a blocking wait. qWaitFor keeps
    // processing events, so this process can serve the very call it is waiting on; a blocking wait
    // would leave both sides stuck. The method name is prefixed with the service's command
    // interface.
    QProcess client;
    client.start(QStringLiteral("gdbus"),
        QStringList {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
            SingleInstance::serviceName(), QStringLiteral("--object-path"), SingleInstance::objectPath(),
            QStringLiteral("--method"), QStringLiteral("org.quorvel.Quorvel.Commands.") + method}
            + arguments);
    BusReply reply;
    // Failing either to start or to end within hangMs returns an error text with exit code -1. The
    // client is killed so it does not outlive the test.
    if (!client.waitForStarted(quorvel::test::hangMs)
        || !QTest::qWaitFor([&client] { return client.state() == QProcess::NotRunning; }, quorvel::test::hangMs)) {
        reply.error = QStringLiteral("gdbus did not finish");
        client.kill();
        client.waitForFinished(quorvel::test::hangMs);
        return reply;
    }
    // A crash counts as -1 whatever exit code QProcess reports.
    reply.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    // Both streams are trimmed so that comparisons ignore gdbus's trailing newline.
    reply.output = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    reply.error = QString::fromUtf8(client.readAllStandardError()).trimmed();
    return reply;
}

// -2 in autoline and extension marks a value that the recording lambda never received, which keeps
// it apart from the -1 the commands pass for "none".
struct DialRequest
{
    QString number;
    ContactTriple contact;
    int autoline = -2;
    QString ownNumber;
    int extension = -2;
};

} // namespace

// Every scripting command through the running service on the test's private session bus, called
// by gdbus: the dial window and memo window entries record what reaches them; the location
// switch, the memo store, the sound server and the process table are real.
class TestScriptingCommands : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    RecordingQuestionPresenter m_questions;
    StreamListener m_listener;
    std::unique_ptr<ShellMenuModel> m_menus;
    std::unique_ptr<SingleInstance> m_service;
    std::unique_ptr<ExternalCommands> m_commands;
    QList<DialRequest> m_dialled;
    QList<std::pair<QString, bool>> m_memoSearches;
    // Incremented by the REFRESHLOCATIONSMENU observer registered in initTestCase, once per
    // notification.
    int m_locationRefreshes = 0;
    // Incremented by the activation callback given to the menu model.
    int m_activations = 0;
    // Serves only as the observer identity passed to NotificationCenter.
    QObject m_observer;

    BusReply call(const QString &method, const QStringList &arguments = {})
    {
        return gdbusCall(method, arguments);
    }

private slots:
    void initTestCase()
    {
        // The service registers a name on the session bus, so the test case stops at once when no
        // bus address is set.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        // Fixes the language so the translated error text compared in dialSelection is known.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Keyring::setShared(&m_keyring);
        m_menus = std::make_unique<ShellMenuModel>(m_questions);
        m_menus->setStreamListener(m_listener);
        // As the program's activation does, without the router.
        m_menus->setActivation([this] {
            ++m_activations;
            manager().activateCurrentLocation();
        });
        m_service = std::make_unique<SingleInstance>();
        // Every command below is sent to this process, so it must hold the Primary role before
        // anything else runs.
        QCOMPARE(m_service->start({QStringLiteral("quorvel")}), SingleInstance::Role::Primary);
        m_commands = std::make_unique<ExternalCommands>(*m_menus);
        // Connects the service to the commands object, which acts through m_menus.
        m_service->setScriptingCommands(m_commands.get());
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("REFRESHLOCATIONSMENU"), &m_observer, [this](QObject *) { ++m_locationRefreshes; });
    }

    // The commands are detached from the service first. The registry is then replaced, so no
    // lambda capturing this outlives the test object.
    void cleanupTestCase()
    {
        m_service->setScriptingCommands(nullptr);
        Keyring::setShared(nullptr);
        ShellRegistry::shared() = ShellRegistry();
    }

    void init()
    {
        // Each test starts from fresh defaults and a fresh store, with empty recordings.
        resetDefaultsAndStore();
        m_dialled.clear();
        m_memoSearches.clear();
        ShellRegistry &registry = ShellRegistry::shared();
        // A default registry drops the entries installed for the previous test before the three
        // recorders are set.
        registry = ShellRegistry();
        registry.openNewCallWindowWithOptions = [this](const QString &number, const ContactTriple &contact,
                                                       int autoline, const QString &ownNumber, int extension) {
            m_dialled.append({number, contact, autoline, ownNumber, extension});
        };
        registry.openNewCallWindowWithNumber = [this](const QString &number, const ContactTriple &contact) {
            // This entry receives no line, own number or extension, so -2, -2 and an empty own
            // number are recorded.
            m_dialled.append({number, contact, -2, QString(), -2});
        };
        registry.openMemoWindowWithSearchString = [this](const QString &text, bool ifEmpty) {
            m_memoSearches.append({text, ifEmpty});
        };
    }

    void dial_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("contact");
        QTest::addColumn<int>("autoline");
        QTest::addColumn<QString>("ownNumber");
        QTest::addColumn<int>("extension");
        const QString perform = QStringLiteral("Perform");
        const QString dial = QStringLiteral("dial");
        const QStringList noContact {QString(), QString(), QString()};
        // When both a line code and an own number are given, the line is used (autoline 1) and the
        // own number is left empty.
        QTest::newRow("line and own number: the line wins")
            << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>, 'auli': <'voip'>, 'ouli': <'5551'>}")}
            << QStringLiteral("0301234") << noContact << 1 << QString() << -1;
        QTest::newRow("own number only")
            << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>, 'ouli': <'5551'>}")}
            << QStringLiteral("0301234") << noContact << -1 << QStringLiteral("5551") << -1;
        QTest::newRow("neither") << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>}")}
                                 << QStringLiteral("0301234") << noContact << -1 << QString() << -1;
        // An unknown line code gives autoline -1, and the own number given with it is not read
        // either.
        QTest::newRow("unknown line code keeps the location's, own number unread")
            << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>, 'auli': <'sat '>, 'ouli': <'5551'>}")}
            << QStringLiteral("0301234") << noContact << -1 << QString() << -1;
        // The own number is taken only from text; the same digits sent as a number give none.
        QTest::newRow("own number not given as text")
            << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>, 'ouli': <5551>}")}
            << QStringLiteral("0301234") << noContact << -1 << QString() << -1;
        // The extension is taken only from a number: 611 as an integer passes through, while the
        // same digits as text give -1.
        QTest::newRow("extension as a number")
            << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>, 'dele': <611>}")}
            << QStringLiteral("0301234") << noContact << -1 << QString() << 611;
        QTest::newRow("extension as text")
            << perform << QStringList {dial, QStringLiteral("{'direct': <'0301234'>, 'dele': <'611'>}")}
            << QStringLiteral("0301234") << noContact << -1 << QString() << -1;
        // The contact arrives as an identifier, a name and an empty third field, in that order.
        QTest::newRow("contact")
            << perform
            << QStringList {dial, QStringLiteral("{'direct': <'+49 30 1234'>, 'name': <'Anna Berg'>, 'abid': <'anna'>}")}
            << QStringLiteral("+49 30 1234") << QStringList {QStringLiteral("anna"), QStringLiteral("Anna Berg"), QString()}
            << -1 << QString() << -1;
        // Dial takes the number as its own argument and the options as a dictionary. An int64
        // extension is accepted like a plain one.
        QTest::newRow("named method")
            << QStringLiteral("Dial") << QStringList {QStringLiteral("0301234"), QStringLiteral("{'auli': <'cbca'>, 'dele': <int64 2>}")}
            << QStringLiteral("0301234") << noContact << 3 << QString() << 2;
    }

    void dial()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        const BusReply reply = call(method, arguments);
        QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
        // Perform answers with an empty variant array, printed as (@av [],), while Dial returns
        // nothing, printed as ().
        QCOMPARE(reply.output, method == QLatin1String("Perform") ? QStringLiteral("(@av [],)") : QStringLiteral("()"));
        // Exactly one recorded request shows that the command reached the registry once.
        QCOMPARE(m_dialled.size(), 1);
        const DialRequest &request = m_dialled.first();
        QTEST(request.number, "number");
        QTEST(request.contact.toList(), "contact");
        QTEST(request.autoline, "autoline");
        QTEST(request.ownNumber, "ownNumber");
        QTEST(request.extension, "extension");
    }

    void switchLocation()
    {
        const QString first = addLocation(QStringLiteral("Home"), QStringLiteral("127.0.0.1"));
        const QString second = addLocation(QStringLiteral("Office"), QStringLiteral("127.0.0.2"));
        QCOMPARE(manager().currentUID(), first);
        // The second location's profile number is the value the switch command takes to select it.
        const qint64 office = manager().locationPreferencesForUID(second)->activeProfileInt();

        struct Case
        {
            QString method;
            QStringList arguments;
            QString current;
            bool activated;
        };
        // The cases run in order and build on each other. The first switches to the second
        // location; an unknown profile and an empty dictionary then leave it current without
        // another activation. SwitchLocation finally returns to the first location, and 999 again
        // changes nothing.
        const QList<Case> cases {
            {QStringLiteral("Perform"), {QStringLiteral("itch"), QStringLiteral("{'direct': <int64 %1>}").arg(office)}, second, true},
            {QStringLiteral("Perform"), {QStringLiteral("itch"), QStringLiteral("{'direct': <int64 999>}")}, second, false},
            {QStringLiteral("Perform"), {QStringLiteral("itch"), QStringLiteral("{}")}, second, false},
            {QStringLiteral("SwitchLocation"), {QString::number(manager().locationPreferencesForUID(first)->activeProfileInt())}, first, true},
            {QStringLiteral("SwitchLocation"), {QStringLiteral("999")}, first, false},
        };
        for (const Case &c : cases) {
            const int refreshes = m_locationRefreshes;
            const int activations = m_activations;
            const BusReply reply = call(c.method, c.arguments);
            QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
            QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), c.current);
            QCOMPARE(manager().currentUID(), c.current);
            QCOMPARE(m_activations, activations + (c.activated ? 1 : 0));
            // The locations menu is refreshed once per call, whether or not the location changed.
            QCOMPARE(m_locationRefreshes, refreshes + 1);
        }
    }

    void memos()
    {
        addLocation(QStringLiteral("Home"), QStringLiteral("127.0.0.1"));
        const QString profile = manager().currentPreferences()->activeProfile();
        QVCallinglist &store = *QVCallinglist::sharedInstance();
        // A fixed zone makes the stored time print with the +01:00 offset that appears in the
        // expected record below.
        const QDateTime called(QDate(2024, 3, 1), QTime(9, 30), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        const qint64 id = CallMemos::setMemoForProfile(store, profile, QStringLiteral("0301234"), called,
            QStringLiteral("Offer"), QStringLiteral("Call back about the offer"));
        // A negative id means the memo was not stored.
        QVERIFY(id >= 0);

        // The memo window: opened on the text, and only when something matches.
        for (const QString &text : {QStringLiteral("offer"), QStringLiteral("nothing like it")}) {
            const BusReply reply = call(QStringLiteral("Perform"), {QStringLiteral("memo"), QStringLiteral("{'direct': <'%1'>}").arg(text)});
            QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
            QCOMPARE(reply.output, QStringLiteral("(@av [],)"));
        }
        // OpenMemos with an empty text arrives at the recorder as an empty search.
        QVERIFY(call(QStringLiteral("OpenMemos"), {QStringLiteral("")}).exitCode == 0);
        // Both texts reach the memo-window entry with the flag false, the unmatched one included.
        const QList<std::pair<QString, bool>> searched {
            {QStringLiteral("offer"), false}, {QStringLiteral("nothing like it"), false}, {QString(), false}};
        QCOMPARE(m_memoSearches, searched);

        // rowid comes back as text, and name is empty for this memo.
        const QString record = QStringLiteral(
            "{'body': <'Call back about the offer'>, 'calldate': <'2024-03-01T09:30:00+01:00'>, 'name': <''>, "
            "'phonenumber': <'0301234'>, 'rowid': <'%1'>, 'subject': <'Offer'>}").arg(id);
        struct Case
        {
            QString method;
            QStringList arguments;
            QString output;
        };
        // Perform wraps the list of records in a single variant, while SearchMemos returns the
        // list directly. With the subject column, "about" finds nothing, because only the body
        // contains it. With a column value that is not a plain column name, the call still
        // succeeds and finds the record through the number, which alone contains 0301.
        const QList<Case> cases {
            {QStringLiteral("Perform"), {QStringLiteral("mems"), QStringLiteral("{'direct': <'offer'>}")},
                QStringLiteral("([<[%1]>],)").arg(record)},
            {QStringLiteral("Perform"), {QStringLiteral("mems"), QStringLiteral("{'direct': <'offer'>, 'coln': <'memos.subject'>}")},
                QStringLiteral("([<[%1]>],)").arg(record)},
            {QStringLiteral("Perform"), {QStringLiteral("mems"), QStringLiteral("{'direct': <'about'>, 'coln': <'memos.subject'>}")},
                QStringLiteral("([<@aa{sv} []>],)")},
            {QStringLiteral("Perform"), {QStringLiteral("mems"), QStringLiteral("{'direct': <'0301'>, 'coln': <'subject; DROP TABLE memos'>}")},
                QStringLiteral("([<[%1]>],)").arg(record)},
            {QStringLiteral("SearchMemos"), {QStringLiteral("about"), QStringLiteral("memos.body")}, QStringLiteral("([%1],)").arg(record)},
            {QStringLiteral("SearchMemos"), {QStringLiteral("zebra"), QStringLiteral("")}, QStringLiteral("(@aa{sv} [],)")},
        };
        for (const Case &c : cases) {
            const BusReply reply = call(c.method, c.arguments);
            QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
            QCOMPARE(reply.output, c.output);
        }
    }

    void mute()
    {
        // Every case below runs against this sound server. Its error text is empty when it
        // started.
        PulseServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        struct Case
        {
            QString method;
            QStringList arguments;
            QString output;
        };
        const QString perform = QStringLiteral("Perform");
        const QString none = QStringLiteral("{}");
        // The cases depend on their order. Each one reads, or changes, the mute state left by the
        // one before, starting unmuted; after disv, oumu reports true, and after ensv it reports
        // false.
        const QList<Case> cases {
            {QStringLiteral("IsMuted"), {}, QStringLiteral("(false,)")},
            {perform, {QStringLiteral("disv"), none}, QStringLiteral("(@av [],)")},
            {perform, {QStringLiteral("oumu"), none}, QStringLiteral("([<true>],)")},
            {QStringLiteral("IsMuted"), {}, QStringLiteral("(true,)")},
            {perform, {QStringLiteral("ensv"), none}, QStringLiteral("(@av [],)")},
            {perform, {QStringLiteral("oumu"), none}, QStringLiteral("([<false>],)")},
            {QStringLiteral("Mute"), {}, QStringLiteral("()")},
            {QStringLiteral("IsMuted"), {}, QStringLiteral("(true,)")},
            {QStringLiteral("Unmute"), {}, QStringLiteral("()")},
            {QStringLiteral("IsMuted"), {}, QStringLiteral("(false,)")},
        };
        for (const Case &c : cases) {
            const BusReply reply = call(c.method, c.arguments);
            QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
            // The message names the failing call so the step in the sequence can be found.
            QVERIFY2(reply.output == c.output, qPrintable(c.method + c.arguments.join(u' ') + QStringLiteral(": ") + reply.output));
        }
    }

    void runningApplications()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A copy of sleep under a distinctive file name plays the running program.
        const QString program = root.filePath(QStringLiteral("quorvel-script-fixture"));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
        const SavedEnvironment desktop { "XDG_DATA_HOME" };
        // The desktop entry is written under this private data directory, so lookup by display
        // name and by desktop id can find it through the Exec path.
        qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
        QDir().mkpath(root.filePath(QStringLiteral("applications")));
        QFile entry(root.filePath(QStringLiteral("applications/org.example.Scripted.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Scripted\nExec=" + program.toUtf8() + "\n");
        entry.close();

        QProcess app;
        // Sixty seconds outlasts every check, and the process is killed below.
        app.start(program, {QStringLiteral("60")});
        QVERIFY(app.waitForStarted());
        struct Case
        {
            QString method;
            QStringList arguments;
            QString output;
        };
        const QString perform = QStringLiteral("Perform");
        // A missing direct argument, or a name given under another key, gives an empty reply
        // instead of true or false.
        const QList<Case> cases {
            {perform, {QStringLiteral("anru"), QStringLiteral("{'direct': <'Scripted'>}")}, QStringLiteral("([<true>],)")},
            {perform, {QStringLiteral("arun"), QStringLiteral("{'direct': <'org.example.Scripted'>}")}, QStringLiteral("([<true>],)")},
            {perform, {QStringLiteral("anru"), QStringLiteral("{'direct': <'Unscripted'>}")}, QStringLiteral("([<false>],)")},
            {perform, {QStringLiteral("arun"), QStringLiteral("{'direct': <'org.example.None'>}")}, QStringLiteral("([<false>],)")},
            {perform, {QStringLiteral("anru"), QStringLiteral("{}")}, QStringLiteral("(@av [],)")},
            {perform, {QStringLiteral("arun"), QStringLiteral("{'name': <'Scripted'>}")}, QStringLiteral("(@av [],)")},
            {QStringLiteral("IsAppRunning"), {QStringLiteral("Scripted")}, QStringLiteral("(true,)")},
            {QStringLiteral("IsAppRunningWithId"), {QStringLiteral("org.example.Scripted")}, QStringLiteral("(true,)")},
            {QStringLiteral("IsAppRunning"), {QStringLiteral("Unscripted")}, QStringLiteral("(false,)")},
        };
        for (const Case &c : cases) {
            const BusReply reply = call(c.method, c.arguments);
            QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
            QVERIFY2(reply.output == c.output, qPrintable(c.arguments.join(u' ') + QStringLiteral(": ") + reply.output));
        }
        app.kill();
        QVERIFY(app.waitForFinished(quorvel::test::hangMs));
        // After the kill the same name no longer counts as running, so the lookup reads the
        // current process table rather than an earlier result.
        QCOMPARE(call(QStringLiteral("IsAppRunning"), {QStringLiteral("Scripted")}).output, QStringLiteral("(false,)"));
    }

    void loggedOnly()
    {
        struct Case
        {
            QStringList arguments;
            const char *log;
        };
        // Each of these commands logs one warning and answers with an empty array.
        const QList<Case> cases {
            {{QStringLiteral("bcmd"), QStringLiteral("{'direct': <'do shell script'>}")},
                "AppleScript Command is disabled! Received Message:do shell script"},
            {{QStringLiteral("zzzz"), QStringLiteral("{'direct': <int64 42>}")}, "unknown command . commandName=zzzz, directparm=42"},
            {{QStringLiteral("zzzz"), QStringLiteral("{}")}, "unknown command . commandName=zzzz, directparm="},
        };
        for (const Case &c : cases) {
            // ignoreMessage also fails the test if this exact warning is not printed.
            QTest::ignoreMessage(QtWarningMsg, c.log);
            const BusReply reply = call(QStringLiteral("Perform"), c.arguments);
            QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
            QCOMPARE(reply.output, QStringLiteral("(@av [],)"));
        }
        // None of the logged-only commands may reach the dial entry.
        QVERIFY(m_dialled.isEmpty());
    }

    void dialSelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // With an empty clipboard, DialSelection fails with the Refused error name and the
        // translated message, and nothing is dialled.
        clipboard->clear();
        BusReply reply = call(QStringLiteral("DialSelection"));
        QVERIFY(reply.exitCode != 0);
        QVERIFY2(reply.error.contains(QStringLiteral("org.quorvel.Quorvel.Error.Refused")), qPrintable(reply.error));
        QVERIFY2(reply.error.contains(tr_(QStringLiteral("Error: couldn't encrypt text."))), qPrintable(reply.error));
        QVERIFY(m_dialled.isEmpty());

        // Spaces, brackets, dashes and the newline are dropped while the leading plus stays,
        // giving +49301234567 with no contact.
        clipboard->setText(QStringLiteral(" +49 (30) 123-4567\n"));
        reply = call(QStringLiteral("DialSelection"));
        QVERIFY2(reply.exitCode == 0, qPrintable(reply.error));
        QCOMPARE(m_dialled.size(), 1);
        QCOMPARE(m_dialled.first().number, QStringLiteral("+49301234567"));
        QCOMPARE(m_dialled.first().contact.toList(), (QStringList {QString(), QString(), QString()}));
    }
};

QTEST_MAIN(TestScriptingCommands)
#include "tst_scriptingcommands.moc"
