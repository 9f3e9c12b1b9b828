/*
 * Tests UserDefaults, a key-value store kept in a JSON file. It covers value kinds surviving a
 * reload, numbers from hand-edited files, removal and reset, damaged files kept aside, files
 * staying whole when a writer is killed, two writers sharing one file, and read-only or foreign
 * folders. The binary also serves as its own child process: main runs the --writer and --session
 * modes before any Qt application exists. Checks that need another user run in a forked child that
 * drops to kOtherUser and answers through its exit status.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using quorvel::UserDefaults;

namespace {

// Child mode: keeps rewriting the defaults with ever larger values until killed.
int runWriter(const QString &path)
{
    // Each round rewrites a 2000-entry list and then a round counter, so the file is large and
    // replaced over and over; the loop only ends when the parent kills the process.
    UserDefaults defaults(path);
    for (int round = 0;; ++round) {
        QVariantList big;
        for (int i = 0; i < 2000; ++i)
            big.append(QStringLiteral("entry %1 of round %2").arg(i).arg(round));
        defaults.setValue(QStringLiteral("list"), big);
        defaults.setValue(QStringLiteral("round"), round);
    }
}

// Child mode: one desktop session's program, setting keys of its own one after the other.
int runSession(const QString &path, const QString &prefix)
{
    UserDefaults defaults(path);
    for (int i = 0; i < 40; ++i) {
        // A refused write ends the child with status 1, which the parent reads through exitCode.
        if (!defaults.setValue(prefix + QString::number(i), i))
            return 1;
    }
    return 0;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // Returns a marker instead of empty bytes, so an unreadable file never compares equal to an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

int modeOf(const QString &path)
{
    struct stat info = {};
    // Masks with 07777 to keep only permission, setuid, setgid and sticky bits, dropping the
    // file-type bits, so the result compares directly with modes such as 0500; -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Runs check as another user (root passes every mode check, so a mode is only tried as someone
// else): a forked child drops to "nobody" and answers through its exit status.
constexpr uid_t kOtherUser = 65534;
bool asOtherUser(const std::function<bool()> &check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t group = kOtherUser;
        // Groups, then group id, then user id: once setresuid has dropped root, the child could no
        // longer change its groups. Any failed step, or a check returning false, gives exit status
        // 1.
        const bool dropped = ::setgroups(1, &group) == 0 && ::setresgid(group, group, group) == 0
            && ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    // True only for a child that was created and exited normally with status 0; a failed fork, a
    // signal or status 1 all count as a failed check.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void keepsKindsApartAcrossReload()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        // A fixed instant in UTC, so the comparison after the reload depends neither on the clock
        // nor on the local zone.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1'735'516'800, Qt::UTC);
        {
            // Values are written through one instance, which is destroyed at the end of the block,
            // and read through a fresh one, so every value has passed through the file.
            UserDefaults defaults(path);
            defaults.setValue(QStringLiteral("flag"), true);
            defaults.setValue(QStringLiteral("one"), 1);
            defaults.setValue(QStringLiteral("real"), 1.0);
            defaults.setValue(QStringLiteral("text"), QStringLiteral("1"));
            defaults.setValue(QStringLiteral("date"), when);
            defaults.setValue(QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
            defaults.setValue(QStringLiteral("list"), QVariantList{1, true, QStringLiteral("x")});
            // A map key that starts with $ must come back as plain data, with its value left as
            // the string it was.
            defaults.setValue(QStringLiteral("dict"), QVariantMap{{QStringLiteral("$real"), QStringLiteral("not a tag")}});
        }
        UserDefaults reread(path);
        const QVariant flag = reread.value(QStringLiteral("flag"));
        const QVariant one = reread.value(QStringLiteral("one"));
        QCOMPARE(flag.typeId(), QMetaType::Bool);
        QCOMPARE(flag.toBool(), true);
        // Integers come back as LongLong even though an int was stored, while bool, double and
        // string keep their own kinds.
        QCOMPARE(one.typeId(), QMetaType::LongLong);
        QCOMPARE(one.toInt(), 1);
        QCOMPARE(reread.value(QStringLiteral("real")).typeId(), QMetaType::Double);
        QCOMPARE(reread.value(QStringLiteral("text")).typeId(), QMetaType::QString);
        QCOMPARE(reread.value(QStringLiteral("date")).toDateTime(), when);
        QCOMPARE(reread.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\xff", 2));
        const QVariantList list = reread.value(QStringLiteral("list")).toList();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(1).typeId(), QMetaType::Bool);
        QCOMPARE(reread.value(QStringLiteral("dict")).toMap(),
                 (QVariantMap{{QStringLiteral("$real"), QStringLiteral("not a tag")}}));
        QVERIFY(!reread.contains(QStringLiteral("absent")));
        QVERIFY(!reread.value(QStringLiteral("absent")).isValid());
    }

    // Numbers from a hand-edited file: what fits a 64-bit integer is one, anything else a real.
    void untaggedNumbers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("integer") << QByteArray("42") << QVariant(qlonglong(42));
        // 2^53 + 1 cannot be held exactly by a double, so an exact match proves the digits were
        // read as an integer, not by way of a double.
        QTest::newRow("beyond 2^53, exact") << QByteArray("9007199254740993") << QVariant(qlonglong(9007199254740993));
        QTest::newRow("lowest") << QByteArray("-9223372036854775808") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("1e19") << QByteArray("1e19") << QVariant(1e19);
        QTest::newRow("-1e19") << QByteArray("-1e19") << QVariant(-1e19);
        // One above the largest qlonglong, so it cannot be an integer and is read as a double.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << QVariant(9223372036854775808.0);
        QTest::newRow("fraction") << QByteArray("2.5") << QVariant(2.5);
        // A real without a fraction is read as an integer: "3.0" gives qlonglong 3.
        QTest::newRow("integral real") << QByteArray("3.0") << QVariant(qlonglong(3));
        // Beyond the range of a double; the invalid expected value marks the one row where either
        // refusal or a double is accepted.
        QTest::newRow("huge exponent") << QByteArray("1e400") << QVariant();
    }

    void untaggedNumbers()
    {
        QFETCH(QByteArray, number);
        QFETCH(QVariant, value);
        QVariantMap values;
        // decode is static and works on bytes only, so no file is involved; the number is spliced
        // into a one-key object.
        const bool decoded = UserDefaults::decode("{\"n\": " + number + "}", &values);
        if (!value.isValid()) {
            // Refused, or kept as a real: never cast.
            QVERIFY(!decoded || values.value(QStringLiteral("n")).typeId() == QMetaType::Double);
            return;
        }
        QVERIFY(decoded);
        const QVariant read = values.value(QStringLiteral("n"));
        // The kinds are compared first, because QVariant equality can match numbers across kinds,
        // such as 3 and 3.0.
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
    }

    void removeAndResetDomain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(path);
        QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
        defaults.setValue(QStringLiteral("a"), 1);
        defaults.setValue(QStringLiteral("b"), 2);
        defaults.remove(QStringLiteral("a"));
        // One valueChanged per setValue and per remove, three in all.
        QCOMPARE(changed.count(), 3);
        // A fresh instance reads the file, showing that the removal was written and not only kept
        // in memory.
        QCOMPARE(UserDefaults(path).keys(), QStringList{QStringLiteral("b")});
        defaults.resetDomain();
        QVERIFY(UserDefaults(path).keys().isEmpty());
    }

    void damagedFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"Locations\": {\"abc\": ");
        file.close();

        // Loading is expected to warn; ignoreMessage fails the test if that warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged; kept it as")));
        UserDefaults defaults(path);
        QVERIFY(defaults.keys().isEmpty());
        // Exactly one file with the .corrupt- suffix, holding the damaged bytes unchanged.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("defaults.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"Locations\": {\"abc\": "));
    }

    void survivesKillDuringWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        // Five kills after growing delays (20, 35, 50, 65 and 80 ms) hit the writer at different
        // points of its writes.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess writer;
            // Starts this same test binary, which main sends to runWriter because of --writer.
            writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), path});
            QVERIFY(writer.waitForStarted());
            // Let it get through a few rounds, then kill it without warning.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) && QFileInfo(path).size() > 1000, quorvel::test::hangMs);
            QTest::qWait(20 + attempt * 15);
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(quorvel::test::hangMs));

            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVariantMap values;
            QVERIFY2(UserDefaults::decode(file.readAll(), &values), "the file must always be a whole document");
            // Every saved list has 2000 entries, so whichever round is on disk, a whole document
            // holds all of them.
            QCOMPARE(values.value(QStringLiteral("list")).toList().size(), 2000);
        }
        // No kill may leave a damaged file behind, so nothing was ever set aside.
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
        // What the last killed write left is gone at the next start; nothing else beside the file.
        UserDefaults next(path);
        // QDir::Hidden is included so that a leftover whose name starts with a dot would also be
        // listed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("defaults.json") });
    }

    // Two desktop sessions of one user, each with its own program: what either saves is kept,
    // whether they write one after the other or at the same time.
    void twoSessionsKeepEachOthersSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        {
            // Two instances on one path in one process play the two sessions.
            UserDefaults first(path);
            UserDefaults second(path);
            QVERIFY(first.setValue(QStringLiteral("monitorAlwaysOnTop"), true));
            QSignalSpy told(&second, &UserDefaults::valueChanged);
            QVERIFY(second.setValue(QStringLiteral("showCallinglistOnStart"), 0));
            // The second learns the first's change as it writes, and says so.
            QCOMPARE(second.value(QStringLiteral("monitorAlwaysOnTop")), QVariant(true));
            QVERIFY(told.contains({ QStringLiteral("monitorAlwaysOnTop") }));
            // A key removed in one session stays removed; one changed in both keeps the last write.
            QVERIFY(first.remove(QStringLiteral("monitorAlwaysOnTop")));
            QVERIFY(second.setValue(QStringLiteral("OutgoingCalls"), QVariantList { QStringLiteral("0301234") }));
            // first never read second's 0 before writing its 1, yet its value wins, and second's
            // OutgoingCalls is still kept.
            QVERIFY(first.setValue(QStringLiteral("showCallinglistOnStart"), 1));
        }
        UserDefaults later(path);
        // Exactly these two keys in this order; monitorAlwaysOnTop is gone because first removed
        // it after second had seen it.
        QCOMPARE(later.keys(), (QStringList { QStringLiteral("OutgoingCalls"), QStringLiteral("showCallinglistOnStart") }));
        QCOMPARE(later.value(QStringLiteral("showCallinglistOnStart")).toInt(), 1);

        // Two programs at once, each saving 40 settings of its own.
        QProcess a;
        QProcess b;
        // Both children start together and race on the same file, each writing forty keys with its
        // own prefix.
        a.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--session"), path, QStringLiteral("a") });
        b.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--session"), path, QStringLiteral("b") });
        QVERIFY(a.waitForFinished(quorvel::test::hangMs) && b.waitForFinished(quorvel::test::hangMs));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        UserDefaults both(path);
        for (const QString &prefix : { QStringLiteral("a"), QStringLiteral("b") }) {
            for (int i = 0; i < 40; ++i)
                QCOMPARE(both.value(prefix + QString::number(i)), QVariant(qlonglong(i)));
        }
        // The OutgoingCalls saved earlier survives both children's writes.
        QCOMPARE(both.value(QStringLiteral("OutgoingCalls")).toList().size(), 1);
        // Only the settings file is left, hidden files included, after two concurrent writers.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("defaults.json") });
    }

    // A settings folder (or file) the user made read-only: read, never written, never made
    // writable again; the refusal is told once.
    void readOnlySettingsAreReadAndLeftAlone_data()
    {
        // Folder modes without write bits, or a read-only file in a writable folder; the modes are
        // octal.
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("folder 0500") << 0500 << 0600;
        QTest::newRow("folder 0555") << 0555 << 0644;
        QTest::newRow("file 0400") << 0700 << 0400;
    }

    void readOnlySettingsAreReadAndLeftAlone()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Quorvel"));
        const QString path = folder + QStringLiteral("/defaults.json");
        QVERIFY(QDir().mkpath(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(UserDefaults::encode({ { QStringLiteral("CurrentLocation"), QStringLiteral("home") } }));
        file.close();
        // Root ignores permission bits, so as root the files go to kOtherUser and the check runs
        // as that user.
        const bool root = ::geteuid() == 0;
        if (root) {
            // The temporary folder is handed over too, so kOtherUser can reach the settings folder
            // inside it.
            QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), kOtherUser, kOtherUser), 0);
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
            QCOMPARE(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const QByteArray before = bytesOf(path);

        const auto check = [&path] {
            UserDefaults defaults(path);
            QSignalSpy told(&defaults, &UserDefaults::writeFailed);
            // || tries the second write only if the first returned false; wrote is false only if
            // both were refused.
            const bool wrote = defaults.setValue(QStringLiteral("monitorAlwaysOnTop"), true)
                || defaults.setValue(QStringLiteral("OutgoingCalls"), QVariantList());
            return defaults.value(QStringLiteral("CurrentLocation")) == QVariant(QStringLiteral("home")) && !wrote
                && defaults.isReadOnly() && defaults.readError().isEmpty() && told.size() == 1
                && told.first().at(1).toString().contains(QStringLiteral("read-only"))
                // Kept for this run.
                && defaults.value(QStringLiteral("monitorAlwaysOnTop")) == QVariant(true);
        };
        // asOtherUser runs the lambda in a forked child, so its UserDefaults and QSignalSpy exist
        // only there and only the boolean comes back.
        QVERIFY(root ? asOtherUser(check) : check());
        // The modes are read back, so any chmod made to regain write access would show.
        QCOMPARE(modeOf(folder), folderMode);
        QCOMPARE(modeOf(path), fileMode);
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("defaults.json") });
        // Makes the folder writable again so that QTemporaryDir can delete its contents.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }

    // A settings folder of another user is no first start: the settings are said to be unreadable,
    // and nothing is written there or over them.
    void anotherUsersFolderIsNotTakenAsEmpty()
    {
        // Making a folder owned by another user requires root, so the test is skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        QTemporaryDir dir;
        // 0755 lets kOtherUser pass through the temporary folder, so only the 0700 settings folder
        // keeps it out.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString folder = dir.filePath(QStringLiteral("Quorvel"));
        const QString path = folder + QStringLiteral("/defaults.json");
        QVERIFY(QDir().mkpath(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(UserDefaults::encode({ { QStringLiteral("Locations"), QVariantMap() } }));
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        const QByteArray before = bytesOf(path);
        // The child cannot enter the folder, so reading reports an error, no keys are loaded, and
        // the write is refused with that same error.
        QVERIFY(asOtherUser([&path] {
            UserDefaults defaults(path);
            return !defaults.readError().isEmpty() && defaults.keys().isEmpty()
                && !defaults.setValue(QStringLiteral("OutgoingCalls"), QVariantList()) && defaults.writeError() == defaults.readError();
        }));
        // A file of another user in a folder that can be read: the same.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        // Now the folder can be entered, but the file, owned by root with mode 0600, cannot be
        // read by kOtherUser.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(asOtherUser([&path] { return !UserDefaults(path).readError().isEmpty(); }));
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("defaults.json") });
        // No file yet is a first start, not an unreadable one.
        QVERIFY(UserDefaults(dir.filePath(QStringLiteral("none/defaults.json"))).readError().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // The child modes are handled before QCoreApplication and qExec, so a child never runs the
    // tests itself.
    if (argc == 3 && QByteArray(argv[1]) == "--writer")
        return runWriter(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--session")
        return runSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestUserDefaults test;
    // argc and argv are passed on so QTest can read its own options, such as which test function
    // to run.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdefaults.moc"
