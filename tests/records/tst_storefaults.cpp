// The store under faults: damaged files found when it opens, and a disk that fills while an
// import or a memo is written. The disk is made full with RLIMIT_FSIZE (see FullDisk.h); the
// damaged files are real store files cut short, overwritten or spoilt in the middle.
#include "CallListImport.h"
#include "CallMemos.h"
#include "CallinglistFixture.h"
#include "FullDisk.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "ShownNotices.h"
#include "SqliteFileSeal.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::ShownNotices;
using namespace quorvel::testing;
using quorvel::test::FullDisk;

namespace {

const QStringList kPrefixis = { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") };

// Warnings logged meanwhile, to see which reason the log gives.
class LoggedWarnings
{
public:
    LoggedWarnings() { s_lines.clear(), m_previous = qInstallMessageHandler(&LoggedWarnings::keep); }
    ~LoggedWarnings() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void keep(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(54);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// A store of a few hundred kilobytes: calls, names and memos over many pages.
void fillStore(CallinglistFixture &fixture, int calls)
{
    SqliteDatabase db = fixture.db();
    SqliteTransaction transaction(db);
    for (int i = 0; i < calls; ++i) {
        const QString number = QStringLiteral("0301234%1").arg(i);
        db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, "
                                  "duration) VALUES (1, 1, ?, ?, 'Kitchen', '5551', '0:01')"),
            { 1'700'000'000 + i * 60, number });
        db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, '', '')"),
            { number, QStringLiteral("Caller %1").arg(i) });
    }
    QVERIFY(transaction.commit());
}

// The call list as the router's web pages save it.
QByteArray callList(int calls, int firstMinute)
{
    QByteArray text = "sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n";
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < calls; ++i) {
        text += "1;" + start.addSecs(qint64(firstMinute + i) * 60).toString(QStringLiteral("dd.MM.yy HH:mm")).toUtf8()
            + ";Name " + QByteArray::number(i) + ";0409876" + QByteArray::number(i) + ";Kitchen;5551;0:02\n";
    }
    return text;
}

qint64 countOf(CallinglistFixture &fixture, const char *sql)
{
    return fixture.count(QString::fromLatin1(sql));
}

// Bytes this process has read from files so far (every thread).
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// The four kinds of damage a store file meets: cut short, overwritten whole, pages spoilt in the
// middle, header overwritten.
void spoil(const QString &path, const QString &damage)
{
    QByteArray bytes = readAll(path);
    QVERIFY(bytes.size() > 64 * 4096);
    if (damage == QLatin1String("cut"))
        bytes.truncate(bytes.size() / 2 + 100);
    else if (damage == QLatin1String("random"))
        bytes = randomBytes(bytes.size());
    else if (damage == QLatin1String("middle"))
        bytes.replace(20 * 4096, 6 * 4096, randomBytes(6 * 4096));
    else
        bytes.replace(0, 100, randomBytes(100));
    // In place, as a disk or another program would: the file keeps its inode.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

void addDamageRows()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << QStringLiteral("cut");
    QTest::newRow("random bytes") << QStringLiteral("random");
    QTest::newRow("pages spoilt in the middle") << QStringLiteral("middle");
    QTest::newRow("header overwritten") << QStringLiteral("header");
}

} // namespace

class TestStoreFaults : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        UserDefaults::standard().remove(QStringLiteral("ListDeleteInterval"));
        auto location = QVPreferences::initWithProfileID(1);
        location->setPrefixis(kPrefixis);
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        CallListImport::setAddressBookSearch([](const QString &, const QStringList &) { return QStringList(); });
    }
    void cleanup()
    {
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        CallListImport::setAddressBookSearch(nullptr);
    }

    void damagedStoreIsPutAsideAndANewOneStarts_data() { addDamageRows(); }

    void damagedStoreIsPutAsideAndANewOneStarts()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.db"));
        {
            CallinglistFixture fixture;
            fillStore(fixture, 3000);
            QVERIFY(QFile::copy(fixture.path(), path));
        }
        spoil(path, damage);
        const QByteArray bytes = readAll(path);

        QVCallinglist store(path);
        QVERIFY(store.isValid());
        QVERIFY2(!store.damageFound().isEmpty(), qPrintable(damage));
        const QString aside = store.damagedCopyPath();
        QVERIFY(aside.startsWith(path + QStringLiteral(".damaged-")));
        // The damaged file is kept as it was, for recovery.
        QCOMPARE(readAll(aside), bytes);
        // The new store is empty and takes calls and memos; an import refills it.
        QCOMPARE(store.getMaxProfileNumber(), 0);
        QVERIFY(CallMemos::setMemoForProfile(store, QStringLiteral("1"), QStringLiteral("0301"),
                    QDateTime::currentDateTime(), QStringLiteral("s"), QStringLiteral("b"))
            > 0);
        QTemporaryDir listDir;
        writeAll(listDir.filePath(QStringLiteral("list.csv")), callList(5, 0));
        QCOMPARE(CallListImport::getCSVListFromHost(store, listDir.filePath(QStringLiteral("list.csv")),
                     QStringLiteral("1")),
            5);
        // Told once: the next start finds a whole store.
        QVCallinglist again(path);
        QVERIFY(again.isValid());
        QVERIFY(again.damageFound().isEmpty());
        QVERIFY(again.damagedCopyPath().isEmpty());
    }

    void wholeStoreIsLeftAsItIs()
    {
        CallinglistFixture fixture;
        fillStore(fixture, 500);
        const QByteArray before = readAll(fixture.path());
        QVCallinglist store(fixture.path());
        QVERIFY(store.isValid());
        QVERIFY(store.damageFound().isEmpty());
        QCOMPARE(readAll(fixture.path()), before);
        QCOMPARE(QDir(QFileInfo(fixture.path()).absolutePath()).entryList({ QStringLiteral("*.damaged-*") }),
            QStringList());
    }

    // A store the last run left in good order opens without being read through, as often as it is
    // opened unchanged; a run that changed nothing leaves the note as it was; a run that wrote and
    // ended without leaving the file in good order (a crash) has the next opening read it through.
    void storeLeftInGoodOrderIsNotReadThrough()
    {
        CallinglistFixture fixture;
        fillStore(fixture, 3000);
        const qint64 size = QFileInfo(fixture.path()).size();
        QVERIFY(size > 64 * 4096);
        QVERIFY(fixture.store().leaveInGoodOrder());
        const QString note = fixture.path() + QStringLiteral(".whole");
        struct stat noted = {};
        QCOMPARE(::stat(QFile::encodeName(note).constData(), &noted), 0);

        for (int opening = 0; opening < 2; ++opening) {
            const qint64 before = bytesRead();
            QVCallinglist store(fixture.path());
            QVERIFY(store.isValid());
            QVERIFY(store.damageFound().isEmpty());
            QVERIFY2(bytesRead() - before < size / 10, qPrintable(QString::number(bytesRead() - before)));
            QCOMPARE(store.getMaxProfileNumber(), 1);
            QVERIFY(store.leaveInGoodOrder());
        }
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(note).constData(), &after), 0);
        QCOMPARE(after.st_ino, noted.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, noted.st_mtim.tv_nsec);

        // A write, and no end in good order.
        QVERIFY(fixture.db().execute(QStringLiteral("DELETE FROM caller WHERE rowid = (SELECT min(rowid) FROM caller)")));
        const qint64 before = bytesRead();
        QVCallinglist again(fixture.path());
        QVERIFY(again.isValid());
        QVERIFY2(bytesRead() - before >= size, qPrintable(QString::number(bytesRead() - before)));
    }

    // Whatever changed the file after the run that left it, its damage is found at the opening.
    void damageAfterTheLastRunIsFound_data()
    {
        addDamageRows();
        QTest::newRow("pages spoilt, times put back") << QStringLiteral("middle-times");
    }

    void damageAfterTheLastRunIsFound()
    {
        QFETCH(QString, damage);
        CallinglistFixture fixture;
        fillStore(fixture, 3000);
        QVERIFY(fixture.store().leaveInGoodOrder());
        const QByteArray name = QFile::encodeName(fixture.path());
        struct stat left = {};
        QCOMPARE(::stat(name.constData(), &left), 0);
        if (damage == QLatin1String("middle-times")) {
            spoil(fixture.path(), QStringLiteral("middle"));
            // As a copy that keeps times would: size and times to the nanosecond as they were.
            const timespec times[2] = { left.st_atim, left.st_mtim };
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            struct stat now = {};
            QCOMPARE(::stat(name.constData(), &now), 0);
            QCOMPARE(now.st_mtim.tv_nsec, left.st_mtim.tv_nsec);
            QCOMPARE(now.st_size, left.st_size);
        } else {
            spoil(fixture.path(), damage);
        }

        QVCallinglist store(fixture.path());
        QVERIFY(store.isValid());
        QVERIFY2(!store.damageFound().isEmpty(), qPrintable(damage));
        QVERIFY(QFile::exists(store.damagedCopyPath()));
        QCOMPARE(store.getMaxProfileNumber(), 0);
    }

    // The end of a run vouches for the file only when nothing is being written and no damage was met.
    void storeNotLeftInGoodOrder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("a write under way") << QStringLiteral("writing");
        QTest::newRow("damage met in the run") << QStringLiteral("damaged");
        QTest::newRow("file gone") << QStringLiteral("gone");
    }

    void storeNotLeftInGoodOrder()
    {
        QFETCH(QString, state);
        CallinglistFixture fixture;
        fillStore(fixture, 3000);
        SqliteDatabase writer = fixture.db();
        if (state == QLatin1String("writing")) {
            QVERIFY(writer.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;")));
            QVERIFY(writer.execute(QStringLiteral("DELETE FROM caller")));
        } else if (state == QLatin1String("damaged")) {
            // The note of the run before goes as soon as the damage is met.
            QVERIFY(fixture.store().leaveInGoodOrder());
            spoil(fixture.path(), QStringLiteral("middle"));
            // A list read in this run comes across the spoilt pages.
            QCOMPARE(writer.scalar(QStringLiteral("SELECT sum(length(name)) + (SELECT sum(calldate) FROM callinglist) "
                                                  "FROM caller")),
                QVariant());
        } else {
            QVERIFY(QFile::remove(fixture.path()));
        }
        QVERIFY(!fixture.store().leaveInGoodOrder());
        QVERIFY(!QFile::exists(fixture.path() + QStringLiteral(".whole")));
        QCOMPARE(QFile::exists(fixture.path()), state != QLatin1String("gone"));
    }

    // A store put in place of the program's own while it runs (renamed over it, or copied over
    // it, even keeping its times) is not vouched for at the end of the run: the next opening reads
    // it through and finds its damage.
    void storeReplacedWhileRunningIsNotVouchedFor_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("renamed over") << QStringLiteral("rename");
        QTest::newRow("copied over") << QStringLiteral("copy");
        QTest::newRow("copied over, times kept") << QStringLiteral("copy-times");
        QTest::newRow("the same file touched") << QStringLiteral("touch");
    }

    void storeReplacedWhileRunningIsNotVouchedFor()
    {
        QFETCH(QString, how);
        CallinglistFixture fixture;
        fillStore(fixture, 3000);
        // A run before left the file in good order.
        QVERIFY(fixture.store().leaveInGoodOrder());
        const QString damaged = fixture.path() + QStringLiteral(".other");
        QVERIFY(QFile::copy(fixture.path(), damaged));
        spoil(damaged, QStringLiteral("middle"));
        const QByteArray name = QFile::encodeName(fixture.path());
        struct stat left = {};
        QCOMPARE(::stat(name.constData(), &left), 0);
        if (how == QLatin1String("rename")) {
            QVERIFY(::rename(QFile::encodeName(damaged).constData(), name.constData()) == 0);
        } else if (how == QLatin1String("touch")) {
            // Nothing but the times change: still not the file as this program left it.
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), nullptr, 0), 0);
        } else {
            QFile target(fixture.path());
            QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray bytes = readAll(damaged);
            QCOMPARE(target.write(bytes), bytes.size());
            target.close();
            if (how == QLatin1String("copy-times")) {
                const timespec times[2] = { left.st_atim, left.st_mtim };
                QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            }
        }
        QVERIFY(!fixture.store().leaveInGoodOrder());
        QVERIFY(!QFile::exists(fixture.path() + QStringLiteral(".whole")));
        if (how == QLatin1String("touch"))
            return;
        QVCallinglist next(fixture.path());
        QVERIFY(next.isValid());
        QVERIFY(!next.damageFound().isEmpty());
        QVERIFY(QFile::exists(next.damagedCopyPath()));
    }

    // The program's own writes after its opening keep the file its own.
    void storeWrittenByTheProgramIsVouchedFor()
    {
        CallinglistFixture fixture;
        fillStore(fixture, 200);
        fixture.insertCall(1, 1, CallinglistFixture::local(2026, 3, 1), QStringLiteral("030999"));
        QVERIFY(fixture.store().leaveInGoodOrder());
        // A store this process never opened is not vouched for.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("Quorvel.db"));
        QVERIFY(QFile::copy(fixture.path(), copy));
        QVERIFY(!SqliteFileSeal::seal(copy));
    }

    void importIntoAFullStoreKeepsNothingAndSaysWhy()
    {
        ShownNotices notices;
        CallinglistFixture fixture;
        fillStore(fixture, 2000);
        QTemporaryDir listDir;
        const QString list = listDir.filePath(QStringLiteral("list.csv"));
        writeAll(list, callList(3000, 0));
        const qint64 calls = countOf(fixture, "SELECT count(*) FROM callinglist");
        const qint64 size = QFileInfo(fixture.path()).size();
        LoggedWarnings warnings;
        {
            FullDisk full(size);
            QVERIFY(full.isActive());
            QCOMPARE(CallListImport::getCSVListFromHost(fixture.store(), list, QStringLiteral("1")),
                CallListImport::storeFailure);
        }
        // Nothing of the list went in, and the store is whole.
        QCOMPARE(countOf(fixture, "SELECT count(*) FROM callinglist"), calls);
        QCOMPARE(fixture.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(readAll(fixture.path() + QStringLiteral("-journal")), QByteArray());
        // The real reason, not the rollback's complaint, reaches log, status line and notification.
        QVERIFY2(!warnings.text().contains(QStringLiteral("cannot rollback")), qPrintable(warnings.text()));
        const QString problem = CallListImport::lastFetchProblem(QStringLiteral("1"));
        QVERIFY2(problem.contains(QStringLiteral("disk I/O error")) || problem.contains(QStringLiteral("full")),
            qPrintable(problem));
        QTRY_COMPARE(notices.shown.size(), 1);
        QVERIFY(notices.shown.first().contains(fixture.path()));
        QVERIFY(notices.shown.first().startsWith(tr_(QStringLiteral("storeNotWrittenTitle"))));
        // A second failing import is not told again; with room the same list goes in whole.
        {
            FullDisk full(size);
            QCOMPARE(CallListImport::getCSVListFromHost(fixture.store(), list, QStringLiteral("1")),
                CallListImport::storeFailure);
        }
        QTest::qWait(50);
        QCOMPARE(notices.shown.size(), 1);
        QCOMPARE(CallListImport::getCSVListFromHost(fixture.store(), list, QStringLiteral("1")), 3000);
        QCOMPARE(countOf(fixture, "SELECT count(*) FROM callinglist WHERE profile = 1"), calls + 3000);
    }

    void memoOnAFullDiskSaysWhyAndStoresLater()
    {
        CallinglistFixture fixture;
        fillStore(fixture, 100);
        const QDateTime when = QDateTime::currentDateTime();
        QString why;
        {
            FullDisk full(512);
            QCOMPARE(CallMemos::setMemoForProfile(fixture.store(), QStringLiteral("1"), QStringLiteral("0301"), when,
                         QStringLiteral("Call back"), QStringLiteral("about the offer"), &why),
                -1);
        }
        QVERIFY(!why.isEmpty());
        QCOMPARE(countOf(fixture, "SELECT count(*) FROM memos"), 0);
        const qint64 id = CallMemos::setMemoForProfile(fixture.store(), QStringLiteral("1"), QStringLiteral("0301"),
            when, QStringLiteral("Call back"), QStringLiteral("about the offer"), &why);
        QVERIFY(id > 0);
        {
            FullDisk full(512);
            why.clear();
            QVERIFY(!CallMemos::updateMemoWithID(
                fixture.store(), id, QStringLiteral("Changed"), QStringLiteral("text"), &why));
            QVERIFY(!why.isEmpty());
        }
        QCOMPARE(CallMemos::getDetailMemoWithID(fixture.store(), id).subject, QStringLiteral("Call back"));
    }

    void smartListChangeOnAFullDiskKeepsTheOldRules()
    {
        CallinglistFixture fixture;
        fillStore(fixture, 100);
        const QList<SmartCondition> rules = { { 0, 0, QString() }, { 3, 1, QStringLiteral("030") } };
        const qint64 id = fixture.store().insertSmartList(QStringLiteral("1"), QStringLiteral("Mine"), rules);
        QVERIFY(id > 0);
        {
            FullDisk full(512);
            QVERIFY(!fixture.store().updateSmartListForProfile(
                QStringLiteral("1"), QStringLiteral("Other"), { { 1, 0, QString() } }, id));
            QCOMPARE(fixture.store().insertSmartList(QStringLiteral("1"), QStringLiteral("New"), rules), 0);
        }
        QCOMPARE(fixture.store().getSmartConditionsForID(id).size(), 2);
        QCOMPARE(fixture.store().getAllSmartListNamesForProfile(QStringLiteral("1")), QStringList { QStringLiteral("Mine") });
    }

    void sharedStoreTellsItsDamageOnce()
    {
        ShownNotices notices;
        const QString path = QVCallinglist::dbPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeAll(path, randomBytes(8192));
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        const auto damageNotices = [&notices] {
            return notices.shown.filter(tr_(QStringLiteral("storeDamagedTitle")) + QLatin1Char('|'));
        };
        QTRY_COMPARE(damageNotices().size(), 1);
        QVERIFY(damageNotices().first().contains(store->damagedCopyPath()));
        QCOMPARE(QVCallinglist::sharedInstance(), store);
        QTest::qWait(50);
        QCOMPARE(damageNotices().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
