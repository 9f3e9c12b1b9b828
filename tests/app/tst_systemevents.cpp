/*
 * Checks the system-events helper against a real sound server started by PulseServer and against
 * the live process table. muteAndVolume and withoutOutput cover muting and volume with a working
 * output, with a server that has none, and with no server at all. The last case points
 * PULSE_SERVER at a socket path that the test never creates. runningApplications writes desktop
 * entries into temporary XDG data folders and starts copies of sleep under private names. It then
 * asks, by name and by id, which applications run as each process starts and is killed.
 */
#include "KSSystemEventsHelper.h"
#include "PulseServer.h"
#include "RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::testing::PulseServer;

namespace {

// Parent folders are made first; a failing QVERIFY here returns only from this helper, so the
// calling test continues after the failure has been recorded.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

// The sound output against a real sound server, and running applications against the real
// process table with desktop entries in temporary XDG data folders.
class TestSystemEvents : public QObject
{
    Q_OBJECT

private slots:
    void muteAndVolume()
    {
        PulseServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        // A new server starts unmuted; muting twice stays muted, so muteSystem sets the state
        // rather than toggling it.
        QVERIFY(!KSSystemEventsHelper::systemMuted());
        KSSystemEventsHelper::muteSystem(true);
        QVERIFY(KSSystemEventsHelper::systemMuted());
        KSSystemEventsHelper::muteSystem(true);
        QVERIFY(KSSystemEventsHelper::systemMuted());
        KSSystemEventsHelper::muteSystem(false);
        QVERIFY(!KSSystemEventsHelper::systemMuted());

        KSSystemEventsHelper::setVolume(0.25F);
        // The float read back is compared within 0.001 rather than exactly.
        QVERIFY(qAbs(KSSystemEventsHelper::volume() - 0.25F) < 0.001F);
        KSSystemEventsHelper::setVolume(1.0F);
        QVERIFY(qAbs(KSSystemEventsHelper::volume() - 1.0F) < 0.001F);
    }

    void withoutOutput_data()
    {
        QTest::addColumn<bool>("serverRuns");
        QTest::newRow("server without an output") << true;
        QTest::newRow("no server") << false;
    }

    void withoutOutput()
    {
        QFETCH(bool, serverRuns);
        std::unique_ptr<PulseServer> server;
        if (serverRuns) {
            // false starts the server without an output, the first data row.
            server = std::make_unique<PulseServer>(false);
            QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        } else {
            // The socket path in the temp folder has no server listening; the variable is unset at
            // the end so that later tests reach a real server.
            qputenv("PULSE_SERVER", "unix:" + QDir::temp().filePath(QStringLiteral("quorvel-no-such-server")).toLocal8Bit());
        }
        // Each call logs this warning once, so ignoreMessage is set before each call; an expected
        // message that never comes fails the test.
        QTest::ignoreMessage(QtWarningMsg, "audio-volume error get device");
        QVERIFY(!KSSystemEventsHelper::systemMuted());
        QTest::ignoreMessage(QtWarningMsg, "audio-volume error get device");
        KSSystemEventsHelper::muteSystem(true);
        QTest::ignoreMessage(QtWarningMsg, "audio-volume error get device");
        // With no device, volume reads as 0, and systemMuted stayed false even after the
        // muteSystem(true) call.
        QCOMPARE(KSSystemEventsHelper::volume(), 0.0F);
        if (!serverRuns)
            qunsetenv("PULSE_SERVER");
    }

    void runningApplications()
    {
        // The program under a name of its own, so no other process on the machine shares it.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString program = root.filePath(QStringLiteral("bin/quorvel-fixture-app"));
        QDir().mkpath(root.filePath(QStringLiteral("bin")));
        // A copy of sleep under a unique path: it runs for the given seconds and does nothing
        // else.
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));

        const QString userData = root.filePath(QStringLiteral("home"));
        const QString systemData = root.filePath(QStringLiteral("system"));
        // Both XDG variables point at the temporary folders, so the lookups read the entries
        // written below.
        qputenv("XDG_DATA_HOME", userData.toLocal8Bit());
        qputenv("XDG_DATA_DIRS", systemData.toLocal8Bit());
        // A quoted program with a blank in its folder name, in a subfolder (id "tools-fixture").
        QDir().mkpath(root.filePath(QStringLiteral("with blank")));
        const QString blankProgram = root.filePath(QStringLiteral("with blank/quorvel-fixture-tool"));
        QVERIFY(QFile::copy(program, blankProgram));
        // Exec starts with env and a variable and ends with a %u field code, yet the fixture cases
        // expect a match once program runs.
        writeFile(systemData + QStringLiteral("/applications/org.example.Fixture.desktop"),
            "[Desktop Entry]\nType=Application\nName=Fixture Viewer\nName[de]=Betrachter\nExec=env LANG=C "
                + program.toUtf8() + " %u\n");
        writeFile(userData + QStringLiteral("/applications/tools/fixture.desktop"),
            "[Desktop Entry]\nType=Application\nName=Fixture Tool\nExec=\"" + blankProgram.toUtf8() + "\" --quiet\n");
        // The user's own entry hides the system's one of the same id.
        writeFile(systemData + QStringLiteral("/applications/tools-fixture.desktop"),
            "[Desktop Entry]\nType=Application\nName=Shadowed\nExec=" + program.toUtf8() + "\n");
        // Hidden=true: the entry is never reported as running, although its Exec names program.
        writeFile(userData + QStringLiteral("/applications/org.example.Gone.desktop"),
            "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=" + program.toUtf8() + "\n");

        // Each case pairs a label, printed when a check fails, with a query.
        struct Case
        {
            const char *name;
            std::function<bool()> ask;
        };
        const QList<Case> fixture {
            {"by name", [] { return KSSystemEventsHelper::isAppRunningWithName(QStringLiteral("Fixture Viewer")); }},
            {"by name in another case", [] { return KSSystemEventsHelper::isAppRunningWithName(QStringLiteral("fixture viewer")); }},
            {"by id", [] { return KSSystemEventsHelper::isAppRunningWithBundleIdentifier(QStringLiteral("org.example.Fixture")); }},
            {"by file name", [] { return KSSystemEventsHelper::isAppRunningWithBundleIdentifier(QStringLiteral("org.example.Fixture.desktop")); }},
        };
        const QList<Case> tool {
            {"quoted program by name", [] { return KSSystemEventsHelper::isAppRunningWithName(QStringLiteral("Fixture Tool")); }},
            {"subfolder id", [] { return KSSystemEventsHelper::isAppRunningWithBundleIdentifier(QStringLiteral("tools-fixture")); }},
        };
        const QList<Case> never {
            {"unknown name", [] { return KSSystemEventsHelper::isAppRunningWithName(QStringLiteral("No Such App")); }},
            {"unknown id", [] { return KSSystemEventsHelper::isAppRunningWithBundleIdentifier(QStringLiteral("org.example.None")); }},
            {"empty name", [] { return KSSystemEventsHelper::isAppRunningWithName(QString()); }},
            {"hidden entry", [] { return KSSystemEventsHelper::isAppRunningWithName(QStringLiteral("Gone")); }},
            {"hidden by the user's entry", [] { return KSSystemEventsHelper::isAppRunningWithName(QStringLiteral("Shadowed")); }},
        };
        // Checks every case in the list against one expected running state.
        const auto expect = [](const QList<Case> &cases, bool running) {
            for (const Case &c : cases)
                QVERIFY2(c.ask() == running, c.name);
        };

        // Neither copy has been started yet.
        expect(fixture, false);
        expect(tool, false);
        QProcess app;
        app.start(program, {QStringLiteral("60")});
        QVERIFY(app.waitForStarted());
        expect(fixture, true);
        // Only the copy at blankProgram makes the tool cases true, although both copies come from
        // the same file.
        expect(tool, false);
        // Shadowed and Gone name program in Exec yet stay false while it runs, because their
        // entries are hidden.
        expect(never, false);

        QProcess other;
        other.start(blankProgram, {QStringLiteral("60")});
        QVERIFY(other.waitForStarted());
        expect(tool, true);

        // Killing program clears the fixture cases but leaves the tool running, so each entry
        // follows its own process.
        app.kill();
        QVERIFY(app.waitForFinished(quorvel::test::hangMs));
        expect(fixture, false);
        expect(tool, true);
        other.kill();
        QVERIFY(other.waitForFinished(quorvel::test::hangMs));
        expect(tool, false);
    }
};

QTEST_GUILESS_MAIN(TestSystemEvents)
#include "tst_systemevents.moc"
