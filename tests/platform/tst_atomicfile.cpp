// Writers on a full disk: the old file stays byte for byte, nothing is left beside it, and the
// failure is said. The disk is made full with RLIMIT_FSIZE (see FullDisk.h).
#include "AtomicFile.h"
#include "DataProblems.h"
#include "FullDisk.h"
#include "PropertyList.h"
#include "ShownNotices.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <functional>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::ShownNotices;
using quorvel::test::FullDisk;

namespace {

// Gives "<missing>" when the file cannot be opened, so comparing it with expected bytes fails
// rather than matching an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE in this helper return only from the helper on failure; the failure is
    // still recorded for the running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

ino_t inodeOf(const QString &path)
{
    struct stat info = {};
    // 0 means stat failed; the unchanged-values test reads an unchanged inode as the file never
    // having been replaced.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Everything in the folder but the file itself.
QStringList othersBeside(const QString &path)
{
    // Hidden is included so dot-named files left by a write count too; only files are listed, not
    // folders.
    QStringList names = QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(path).fileName());
    return names;
}

QVariantList bigList()
{
    // 2000 strings of about 15 characters each, tens of kilobytes once written, well above the
    // 4096- and 100-byte limits used below.
    QVariantList list;
    for (int i = 0; i < 2000; ++i)
        list.append(QStringLiteral("entry number %1").arg(i));
    return list;
}

using Writer = std::function<bool(const QString &path)>;

} // namespace

// Lets a writer be a column of the QTest data table.
Q_DECLARE_METATYPE(Writer)

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row writes far more than 4096 bytes: 64 KiB at once, 64 pieces of 1 KiB, or bigList
    // through the settings or the property list.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("whole write") << Writer([](const QString &path) {
            return AtomicFile::write(path, QByteArray(64 * 1024, 'n')).ok();
        });
        QTest::newRow("piece by piece") << Writer([](const QString &path) {
            AtomicFile file(path, AtomicFile::Access::Public);
            bool ok = file.open();
            // Stops at the first failed write, and commits only if every write went through.
            for (int i = 0; ok && i < 64; ++i)
                ok = file.write(QByteArray(1024, 'n'));
            return ok && file.commit();
        });
        QTest::newRow("settings") << Writer([](const QString &path) {
            UserDefaults defaults(path);
            return defaults.setValue(QStringLiteral("list"), bigList());
        });
        QTest::newRow("property list") << Writer([](const QString &path) {
            return PropertyList::writeFile(path, QVariantMap { { QStringLiteral("list"), bigList() } }).ok();
        });
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(Writer, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.json"));
        // A file the settings and property-list readers both take: an empty dictionary of each.
        const QByteArray old = QTest::currentDataTag() == QByteArray("property list")
            ? QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>old</key><true/></dict></plist>")
            : QByteArray("{\n    \"old\": true\n}\n");
        // The old content is written with a plain QFile, outside the writers under test.
        writePlain(path, old);
        {
            // The limit holds only while full lives, that is until the end of this block.
            FullDisk full(4096);
            QVERIFY(full.isActive());
            QVERIFY(!writer(path));
        }
        // The failed write leaves the old bytes as they were and no temporary file beside them.
        QCOMPARE(readAll(path), old);
        QCOMPARE(othersBeside(path), QStringList());
        // With room again the same writer gets through.
        QVERIFY(writer(path));
        // More than 4096 bytes shows the new content is exactly what could not be written under
        // the limit.
        QVERIFY(readAll(path).size() > 4096);
        QCOMPARE(othersBeside(path), QStringList());
    }

    void failureSaysWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept"));
        writePlain(path, "old");
        // A 100-byte limit lets open succeed but makes the 1000-byte write fail; commit then fails
        // too.
        FullDisk full(100);
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(!file.write(QByteArray(1000, 'x')));
        QVERIFY(!file.commit());
        // Going past the RLIMIT_FSIZE limit gives EFBIG, and the error string carries that errno's
        // system text.
        QCOMPARE(file.errorString(), qt_error_string(EFBIG));
    }

    void settingsWriteFailureIsToldOncePerRunAndTheChangeWaits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(path);
        QVERIFY(defaults.setValue(QStringLiteral("Locations"), QVariantMap { { QStringLiteral("a"), 1 } }));
        const QByteArray good = readAll(path);
        // Records each writeFailed signal with its path and error text as arguments.
        QSignalSpy failed(&defaults, &UserDefaults::writeFailed);
        {
            // The limit equals the good file's size, so any larger rewrite fails.
            FullDisk full(qint64(good.size()));
            QVERIFY(!defaults.setValue(QStringLiteral("list"), bigList()));
            QVERIFY(!defaults.setValue(QStringLiteral("more"), bigList()));
            QVERIFY(!defaults.synchronize());
        }
        // Three failed writes in a row give one signal: a run of failures is told once.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        QCOMPARE(failed.at(0).at(1).toString(), qt_error_string(EFBIG));
        QCOMPARE(defaults.writeError(), qt_error_string(EFBIG));
        // The file on disk still holds the last good write.
        QCOMPARE(readAll(path), good);
        // The pending changes go with the next write.
        QVERIFY(defaults.setValue(QStringLiteral("round"), 2));
        // A write that goes through clears the stored error.
        QVERIFY(defaults.writeError().isEmpty());
        UserDefaults reread(path);
        // "more" was set only during the failures, so finding all 2000 entries shows the failed
        // change was kept and written with the next one.
        QCOMPARE(reread.value(QStringLiteral("more")).toList().size(), 2000);
        QCOMPARE(reread.value(QStringLiteral("round")).toInt(), 2);
        // A later full disk is a new run of failures, told again.
        {
            FullDisk full(100);
            QVERIFY(!defaults.setValue(QStringLiteral("round"), 3));
        }
        // After a success, the next failure signals again.
        QCOMPARE(failed.count(), 2);
    }

    void unchangedValuesWriteNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        const QVariantMap location { { QStringLiteral("Host"), QStringLiteral("fritz.box") },
            { QStringLiteral("Profile"), 1 }, { QStringLiteral("Lines"), QVariantList { QStringLiteral("5551") } } };
        {
            // All three writes are done before the inode is read below; this object ends with the
            // block.
            UserDefaults defaults(path);
            defaults.setValue(QStringLiteral("Locations"), QVariantMap { { QStringLiteral("uid"), location } });
            defaults.setValue(QStringLiteral("flag"), true);
            defaults.setValue(QStringLiteral("count"), 3);
        }
        const ino_t written = inodeOf(path);
        // 0 would mean no file was there to stat.
        QVERIFY(written != 0);
        UserDefaults defaults(path);
        // As a start sets them: the same values, ints where the file reads back 64-bit integers.
        QVERIFY(defaults.setValue(QStringLiteral("Locations"), QVariantMap { { QStringLiteral("uid"), location } }));
        QVERIFY(defaults.setValue(QStringLiteral("flag"), true));
        QVERIFY(defaults.setValue(QStringLiteral("count"), 3));
        QVERIFY(defaults.synchronize());
        // Same inode: setting equal values and then synchronize did not replace the file.
        QCOMPARE(inodeOf(path), written);
        // A kind that differs is a change: true is no 1.
        QVERIFY(defaults.setValue(QStringLiteral("flag"), 1));
        // A bool true and an int 1 differ, so the file is replaced and gets a new inode.
        QVERIFY(inodeOf(path) != written);
    }

    // Copies the user keeps beside the settings survive every start, whatever their names; only
    // what a write of this program left when it was killed goes, and never while that write's
    // program (another session's) still runs.
    void onlyTheProgramsOwnLeftoversGoAtStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        writePlain(path, "{\"kept\": true}");
        // A process that has ended: its unfinished write is a leftover.
        QProcess ended;
        // "true" exits at once, so its pid names a process that has ended.
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        const qint64 gone = ended.processId();
        QVERIFY(ended.waitForFinished(quorvel::test::hangMs));
        // The one name expected to go: an unfinished write of the ended process.
        const QString leftover = QStringLiteral("defaults.json.quorvel-unfinished.%1.k3v9q0zb").arg(gone);
        // Names that must survive: backups and user copies, and names close to the leftover's form
        // that differ from it in a missing pid, in the tail's letters, or in carrying the pid of
        // this still-running test.
        const QStringList copies = { QStringLiteral("defaults.json.Backup"), QStringLiteral("defaults.json.Sunday"),
            QStringLiteral("defaults.json.MyCopy"), QStringLiteral("defaults.json.OLD001"),
            QStringLiteral("DEFAULTS.JSON.Notes1"), QStringLiteral("defaults.json.Xq3vTb"),
            QStringLiteral("defaults.json.backup"), QStringLiteral("defaults.json.corrupt-20260101-000000"),
            QStringLiteral("defaults.json.quorvel-unfinished.mine"),
            QStringLiteral("defaults.json.quorvel-unfinished.%1.ABCDEFGH").arg(gone),
            // A write still going on in another program.
            QStringLiteral("defaults.json.quorvel-unfinished.%1.a1b2c3d4").arg(QCoreApplication::applicationPid()) };
        // Every file, copies and leftover, holds the same half-written JSON, so content cannot
        // tell them apart.
        for (const QString &name : copies + QStringList { leftover })
            writePlain(dir.filePath(name), "{\"half");
        // Three starts, each opening the settings and writing one value.
        for (int start = 0; start < 3; ++start) {
            UserDefaults defaults(path);
            QCOMPARE(defaults.value(QStringLiteral("kept")).toBool(), true);
            QVERIFY(defaults.setValue(QStringLiteral("start"), start));
        }
        QStringList expected = copies;
        expected.sort();
        QStringList found = othersBeside(path);
        found.sort();
        // After the starts, only the leftover is gone.
        QCOMPARE(found, expected);
        // The copies keep their half-written bytes; nothing rewrote them.
        for (const QString &name : copies)
            QCOMPARE(readAll(dir.filePath(name)), QByteArray("{\"half"));
    }

    // A write's temporary file is named so that leftover removal knows it, with its own process.
    void temporaryFilesAreNamedAsTheProgramsOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        AtomicFile file(path);
        QVERIFY(file.open());
        const QStringList beside = othersBeside(path);
        // While open, exactly one temporary file sits beside the target.
        QCOMPARE(beside.size(), 1);
        // Its name carries this process's pid, which is what leftover removal checks for a running
        // writer.
        QVERIFY2(beside.first().startsWith(QStringLiteral("defaults.json.quorvel-unfinished.%1.")
                                               .arg(QCoreApplication::applicationPid())),
            qPrintable(beside.first()));
        // Not while its writer runs.
        QCOMPARE(AtomicFile::removeLeftovers(path), 0);
        // After commit the temporary file is gone and only the target remains.
        QVERIFY(file.write("{}") && file.commit());
        QCOMPARE(othersBeside(path), QStringList());
    }

    void damagedSettingsArePutAsideAndNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        // An empty file counts as damaged settings.
        writePlain(path, QByteArray());
        UserDefaults defaults(path);
        const QString aside = defaults.putAsidePath();
        QVERIFY(aside.startsWith(path + QStringLiteral(".corrupt-")));
        QVERIFY(QFile::exists(aside));
        // The damaged file is moved aside, not copied.
        QVERIFY(!QFile::exists(path));
        // A path with no file is not damaged, so nothing is put aside.
        UserDefaults whole(aside + QStringLiteral("-none"));
        QVERIFY(whole.putAsidePath().isEmpty());
    }

    void problemsAreToldOnceUntilCleared()
    {
        ShownNotices notices;
        DataProblems::reportWriteFailure(QStringLiteral("/data/x.json"), QStringLiteral("No space left on device"));
        DataProblems::reportWriteFailure(QStringLiteral("/data/x.json"), QStringLiteral("No space left on device"));
        // QTRY_COMPARE keeps polling the event loop until the count is reached, so a notice shown
        // later still counts; the repeated report adds none.
        QTRY_COMPARE(notices.shown.size(), 1);
        QVERIFY(notices.shown.first().contains(QStringLiteral("/data/x.json")));
        QVERIFY(notices.shown.first().contains(QStringLiteral("No space left on device")));
        // Clearing the path lets the same problem be told again.
        DataProblems::clear(QStringLiteral("/data/x.json"));
        DataProblems::reportWriteFailure(QStringLiteral("/data/x.json"), QStringLiteral("No space left on device"));
        QTRY_COMPARE(notices.shown.size(), 2);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
