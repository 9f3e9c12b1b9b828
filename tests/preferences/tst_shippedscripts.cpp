/*
 * Checks the scripts Quorvel ships as a set. The listed script actions must match the .scpt files
 * in the resource folder, with versions, descriptions and file modes, and the resources' install
 * script must install them. Each script must then run with call-monitor arguments without leaving
 * a failure warning. StandInPlayer is exported on the session bus so the PauseMediaPlayers script
 * can be watched through QVScriptManager as it pauses a playing player at a ring and resumes it at
 * the end of the call. Tests that change DBUS_SESSION_BUS_ADDRESS put the old value back before
 * checking results. Tests that set a current preferences object clear it again at the end.
 */
#include "MonitorCall.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVScriptManager.h"
#include "ResourcePaths.h"
#include "ScriptFolders.h"
#include "ScriptUpdates.h"

#include <QDBusConnection>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::testing;

Q_DECLARE_METATYPE(std::optional<QString>)

// A media player on the session bus as the desktop's players offer it (MPRIS), recording the
// commands it gets.
class StandInPlayer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)

public:
    // The status given here is what the PlaybackStatus property reports until Pause or Play
    // replaces it.
    explicit StandInPlayer(const QString &status) : m_status(status) {}
    QString playbackStatus() const { return m_status; }
    // Each slot appends its own name, so a test can compare both which commands arrived and in
    // what order.
    QStringList calls;

public slots:
    // Q_SCRIPTABLE together with ExportScriptableSlots at registration makes this slot callable
    // over the bus. Changing the status means a later status query sees the player as paused.
    Q_SCRIPTABLE void Pause()
    {
        calls << QStringLiteral("Pause");
        m_status = QStringLiteral("Paused");
    }
    Q_SCRIPTABLE void Play()
    {
        calls << QStringLiteral("Play");
        m_status = QStringLiteral("Playing");
    }

private:
    QString m_status;
};

// The scripts Quorvel ships: where the program finds them, how they are installed, and that each
// runs with the arguments the call monitor hands it.
class TestShippedScripts : public QObject
{
    Q_OBJECT

private:
    // Builds the nine values a script is run with, in a fixed order. The connection value goes in
    // sixth place and the last two are empty. The second value holds a tab and a newline, which
    // the journal check later expects to appear as single spaces. The first, second and fourth
    // values are the ones the journal lines must repeat.
    static QStringList callArguments(const QString &connection)
    {
        return { QStringLiteral("030 1234"), QStringLiteral("Erika\tMustermann\nJr"), QStringLiteral("ab-1"),
            QStringLiteral("4711"), QStringLiteral("home"), connection, QStringLiteral("org.quorvel.Quorvel"), QString(), QString() };
    }

    // The shipped scripts lie in the Applescript subfolder of whatever resourceFolder() resolves
    // to.
    static QString shippedFolder() { return resourceFolder() + QStringLiteral("/Applescript"); }

private slots:
    // With QUORVEL_RESOURCES unset, resourceFolder() has to find the resources on its own.
    // foundFromTheBuildTree expects it to land on the source tree.
    void initTestCase() { qunsetenv("QUORVEL_RESOURCES"); }

    void foundFromTheBuildTree()
    {
        // A program started from the build tree (scripts/run) reads the source tree's resources.
        QCOMPARE(QDir(resourceFolder()).canonicalPath(), QDir(QStringLiteral(QUORVEL_SOURCE_DIR "/resources")).canonicalPath());
        // The action list is compared below with the .scpt files on disk, so any action without a
        // file, or any file without an action, fails the comparison.
        const QList<ScriptAction> shipped = methods::loadNewScriptActions();
        QVERIFY(shipped.size() >= 2);
        QStringList listed;
        for (const ScriptAction &action : shipped) {
            // Action names carry no extension, so ".scpt" is added to match the file names in the
            // folder.
            listed << action.name + QStringLiteral(".scpt");
            // A version of "-" counts as missing, the same as an empty one.
            QVERIFY2(!action.version.isEmpty() && action.version != QLatin1String("-"), qPrintable(action.name));
            QVERIFY2(!action.descriptionIn(QStringLiteral("English")).isEmpty(), qPrintable(action.name));
            QVERIFY2(!action.descriptionIn(QStringLiteral("German")).isEmpty(), qPrintable(action.name));
        }
        // entryList is asked for QDir::Name order, so the listed names are sorted first for the
        // two lists to compare equal.
        listed.sort();
        QCOMPARE(QDir(shippedFolder()).entryList({ QStringLiteral("*.scpt") }, QDir::Files, QDir::Name), listed);
        for (const QString &file : listed) {
            const QFile::Permissions mode = QFileInfo(shippedFolder() + QLatin1Char('/') + file).permissions();
            // testFlags needs all three execute bits at once; a script executable by its owner
            // alone fails.
            QVERIFY2(mode.testFlags(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), qPrintable(file));
            // A script anyone may write to fails the test.
            QVERIFY2(!mode.testFlag(QFile::WriteOther), qPrintable(file));
        }
    }

    void installedWithTheProgram()
    {
        // The temporary prefix is removed again when the QTemporaryDir goes out of scope at the
        // end of the test.
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        // Merged channels let a failing install's output, read at once with readAll, become the
        // failure message.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Runs only the resources folder's generated install script in CMake script mode (-P),
        // with the install prefix redirected to the temporary folder.
        install.start(QStringLiteral("cmake"), { QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix.path(), QStringLiteral("-P"),
                                                   QStringLiteral(QUORVEL_BINARY_DIR "/resources/cmake_install.cmake") });
        // waitForFinished returns false both when cmake could not be started and when it takes
        // longer than 60 seconds.
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        const QString folder = prefix.path() + QStringLiteral("/share/quorvel/Applescript");
        const QStringList scripts = QDir(shippedFolder()).entryList({ QStringLiteral("*.scpt") }, QDir::Files, QDir::Name);
        QCOMPARE(QDir(folder).entryList({ QStringLiteral("*.scpt") }, QDir::Files, QDir::Name), scripts);
        // The installed mode expected for every script: read, write and execute for the owner,
        // read and execute for group and others.
        const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        for (const QString &file : scripts) {
            // The *User flags describe what the running process may do rather than the file's mode
            // bits, so they are masked out and only owner, group and other bits are compared.
            const QFile::Permissions mode = QFileInfo(folder + QLatin1Char('/') + file).permissions()
                & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
            QCOMPARE(mode, executable);
        }
        // The action list must be installed next to the scripts.
        QVERIFY(QFileInfo(folder + QStringLiteral("/ScriptActions.plist")).isFile());
    }

    void eachRunsWithTheCallArguments_data()
    {
        // The first row uses the real session bus, where no player is registered. The second
        // points at a socket that does not exist, so any bus connection a script tries fails.
        // Scripts must get through both without a warning.
        QTest::addColumn<QByteArray>("bus");
        QTest::newRow("session bus without players") << qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QTest::newRow("no bus") << QByteArray("unix:path=/nonexistent/quorvel-bus");
    }

    void eachRunsWithTheCallArguments()
    {
        QFETCH(QByteArray, bus);
        ScriptFolders folders(false);
        // The update check must report nothing. After it, every action's script is expected at the
        // path scriptPathForName gives.
        QVERIFY(ScriptUpdates::checkScriptsForUpdate(QStringLiteral("test")).isEmpty());
        const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The old address is kept so it can be put back before the journal is read. The
        // failOnWarning set just below turns any matching warning during the runs into a failure
        // of this test function.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        // A script that fails, hangs or cannot start leaves one of these warnings.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("failed with exit code|could not be started|ran out of time|refused")));
        for (const ScriptAction &action : methods::loadNewScriptActions()) {
            QVERIFY(QFileInfo::exists(methods::scriptPathForName(action.name)));
            // Each action runs twice: once with connection "3" and once with "-1" plus a trailing
            // extra value. The journal check below expects the first of these to be logged as
            // "start" and the second as "end".
            methods::executeAppleScriptWithName(action.name, callArguments(QStringLiteral("3")));
            // Parameters come after the call's values and change nothing.
            methods::executeAppleScriptWithName(action.name, callArguments(QStringLiteral("-1")) + QStringList { QStringLiteral("extra") });
        }
        // A value handed on is only ever a list of player names; anything else is ignored.
        methods::executeAppleScriptWithName(QStringLiteral("PauseMediaPlayers"),
            QStringList { QStringLiteral("paused=org.mpris.MediaPlayer2.x;$(touch pwned),../y,*") } + callArguments(QStringLiteral("-1")));
        // Restores the bus address the other tests use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
        // The value handed to PauseMediaPlayers contained a shell command substitution. The file
        // that command would create in the user folder must not exist, so the value was not run
        // through a shell.
        QVERIFY(!QFileInfo::exists(ScriptFolders::user() + QStringLiteral("/pwned")));

        // The journal has one tidy line per event.
        const QList<QByteArray> lines = ScriptFolders::readFile(ScriptFolders::user() + QStringLiteral("/CallJournal.txt")).split('\n');
        QCOMPARE(lines.size(), 3);
        // mid(1) drops the first field of each line and compares the rest. The tab and newline in
        // the caller's name must arrive as spaces, or they would split the line into more fields
        // or more lines.
        QCOMPARE(lines.at(0).split('\t').mid(1), QList<QByteArray>({ "start", "030 1234", "Erika Mustermann Jr", "4711" }));
        QCOMPARE(lines.at(1).split('\t').mid(1), QList<QByteArray>({ "end", "030 1234", "Erika Mustermann Jr", "4711" }));
        // The last element is the empty one after the final newline, proving the file ends with a
        // line break.
        QCOMPARE(lines.at(2), QByteArray());
    }

    void mediaPlayersPausedForTheCall()
    {
        ScriptFolders folders(false);
        QVERIFY(ScriptUpdates::checkScriptsForUpdate(QStringLiteral("test")).isEmpty());
        // The message states what the test depends on: it runs on a private session bus, where
        // services may be registered.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "the test runs on a private session bus");
        // A second named connection gets its own unique bus name and its own object tree. This
        // lets two players sit at the same MPRIS object path under two service names.
        QDBusConnection secondBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        QVERIFY(secondBus.isConnected());
        StandInPlayer playing(QStringLiteral("Playing"));
        StandInPlayer paused(QStringLiteral("Paused"));
        // Scriptable slots expose Pause and Play, and all properties expose PlaybackStatus, which
        // is what the script needs to read and command each player.
        const auto exported = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties;
        QVERIFY(bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &playing, exported));
        // Both service names start with org.mpris.MediaPlayer2., the prefix by which MPRIS players
        // are found on the bus.
        QVERIFY(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.standin_one")));
        QVERIFY(secondBus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &paused, exported));
        QVERIFY(secondBus.registerService(QStringLiteral("org.mpris.MediaPlayer2.standin_two")));

        // A preferences object that enables only PauseMediaPlayers through this row's trigger
        // flags. The test expects the script to run for both events fired below.
        auto location = std::make_shared<QVPreferences>();
        location->setAppleScripts({ ScriptTriggerRow { QStringLiteral("PauseMediaPlayers"), { true, true, false, false } } });
        // Made current so QVScriptManager reads the script rows from it. It is set back to nullptr
        // at the end of the test.
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        QVScriptManager &scripts = QVScriptManager::sharedManager();
        MonitorCall call;
        call.uid = QStringLiteral("call-1");
        call.number = QStringLiteral("0301234");
        // Script results in execMemory are kept under call.uid. Connection "2" is what the ring
        // below passes to the script; the ring goes to the script threads, whose results are
        // awaited by polling.
        call.connID = QStringLiteral("2");

        // The players answer on this thread, so the script threads are waited for by polling.
        scripts.executeAppleScriptsWithCallState(RingEvent, call);
        // Only standin_one was playing, so only it is named in the value the script hands back.
        // standin_two already reported Paused and is left out.
        QTRY_COMPARE_WITH_TIMEOUT(scripts.execMemory().value(call.uid).value(QStringLiteral("PauseMediaPlayers")),
            QStringLiteral("paused=org.mpris.MediaPlayer2.standin_one"), quorvel::test::hangMs);
        // The playing player received exactly one command, a Pause.
        QCOMPARE(playing.calls, QStringList({ QStringLiteral("Pause") }));

        // The end event is sent with connection "-1".
        call.connID = QStringLiteral("-1");
        scripts.executeAppleScriptsWithCallState(IncomingEndEvent, call);
        // Once the end has been handled, the call's entry is removed from execMemory.
        QTRY_VERIFY_WITH_TIMEOUT(!scripts.execMemory().contains(call.uid), quorvel::test::hangMs);
        // waitForIdle(0) is polled rather than waited on, since the players answer on this thread
        // and must keep being served while the script threads finish.
        QTRY_VERIFY_WITH_TIMEOUT(scripts.waitForIdle(0), quorvel::test::hangMs);
        // Play goes only to the player the ring paused, after its Pause. The player that was
        // already paused received no command at all.
        QCOMPARE(playing.calls, QStringList({ QStringLiteral("Pause"), QStringLiteral("Play") }));
        QVERIFY(paused.calls.isEmpty());

        // Both services and the second connection are released, and the current preferences are
        // cleared, so nothing is left for later tests.
        bus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.standin_one"));
        secondBus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.standin_two"));
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }
};

QTEST_MAIN(TestShippedScripts)
#include "tst_shippedscripts.moc"
