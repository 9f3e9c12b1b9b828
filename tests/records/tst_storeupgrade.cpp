// A store file written by the first schema version, opened by this one.
#include "CallinglistSchema.h"
#include "QVCallinglist.h"
#include "SqliteDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// The first version's list query, which grouped by call because the caller cache could hold a
// number twice.
const QString versionOneListQuery = QStringLiteral(
    "SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE( caller.name,  '' ) AS name, "
    "COALESCE( caller.abid,  '' ) AS abid, COALESCE( caller.label,  '' ) AS label FROM callinglist "
    "LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = ? "
    "GROUP BY callinglist.rowid ORDER BY callinglist.calldate DESC");

// The list as the first version showed it, except that a number cached twice shows its newest
// row: the one the upgrade keeps (the first version showed the older one).
QStringList rowsOfVersionOne(const QString &path, qint64 profile)
{
    // SqliteDatabase alone leaves the schema as it is, which the version checks in the test rely
    // on, so this reads the version-one tables as they lie on disk.
    SqliteDatabase db(path);
    // Maps each number that the caller cache holds more than once to the name, abid and label of
    // its row with the highest rowid, the row the upgrade keeps.
    QHash<QString, QStringList> newest;
    {
        // The subquery picks MAX(rowid) for each number with more than one row. For example, rows
        // 4 and 9 for one number yield row 9. Numbers cached once never enter the map.
        SqliteStatement select = db.prepare(QStringLiteral(
            "SELECT phonenumber, name, abid, label FROM caller WHERE rowid IN (SELECT MAX(rowid) FROM caller GROUP BY "
            "phonenumber HAVING count(*) > 1)"));
        while (select.step() == SqliteStatement::Step::Row)
            newest.insert(select.text("phonenumber"), { select.text("name"), select.text("abid"), select.text("label") });
    }
    QStringList rows;
    SqliteStatement select = db.prepare(versionOneListQuery);
    select.bindAll({ profile });
    // The join with GROUP BY gives one row per call, but for a doubled number it may take the
    // contact of either caller row.
    while (select.step() == SqliteStatement::Step::Row) {
        const QString number = select.text("phonenumber");
        const QStringList contact
            = newest.value(number, { select.text("name"), select.text("abid"), select.text("label") });
        // Builds rowid|calldate|number|name|abid|label, the same layout rowsOfStore builds, so the
        // two lists can be compared whole.
        rows << QStringLiteral("%1|%2|%3|").arg(select.int64("rowid")).arg(select.int64("calldate")).arg(number)
                + contact.join(u'|');
    }
    return rows;
}

QStringList rowsOfStore(QVCallinglist &store, const QString &profile)
{
    QStringList rows;
    // Loads the profile's list with every other argument left empty or zero, then reads it back
    // through csvList.
    store.getCallerlistForProfile(profile, 0, QString(), QString(), QString(), QString(), 0);
    for (const CallinglistItem &item : store.csvList()) {
        // Day headers are skipped because the version-one query yields only call rows.
        if (isDayHeader(item))
            continue;
        const CallinglistRow &row = std::get<CallinglistRow>(item);
        // The call date is turned back into seconds since the epoch to match the integer calldate
        // read by the first query.
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(row.rowId)
                    .arg(row.callDate().toSecsSinceEpoch())
                    .arg(row.phoneNumber, row.name, row.abid, row.label);
    }
    return rows;
}

// How the two date indexes are defined, as SQLite keeps them.
QStringList dateIndexes(const QString &path)
{
    SqliteDatabase db(path);
    // Reads the CREATE INDEX text SQLite stored for both indexes. Ordering by name puts calldate
    // before callstate, as in newestFirstIndexes.
    SqliteStatement select = db.prepare(QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE type = 'index' AND name IN ('callinglist_profile_calldate', "
        "'callinglist_profile_callstate') ORDER BY name"));
    QStringList definitions;
    while (select.step() == SqliteStatement::Step::Row)
        definitions << select.text("sql");
    return definitions;
}

// This text must match the stored sql exactly, DESC included, for the comparison to pass.
const QStringList newestFirstIndexes = {
    QStringLiteral("CREATE INDEX callinglist_profile_calldate ON callinglist (profile, calldate DESC)"),
    QStringLiteral("CREATE INDEX callinglist_profile_callstate ON callinglist (profile, callstate, calldate DESC)"),
};

// A SHA-256 of the whole file shows whether anything at all was written. A file that cannot be
// opened gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestStoreUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void versionOneFileIsUpgradedWithTheSameResults()
    {
        // The fixture is copied into a temporary folder because opening it through QVCallinglist
        // rewrites the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.db"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/records/data/store-v1.db"), path));
        // Gives the owner read and write access on the copy, so the upgrade can write it whatever
        // the fixture's permissions are.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        // Index 0 holds profile 1 and index 1 holds profile 2, both read before the upgrade.
        QStringList before[2];
        qint64 callsBefore = 0;
        {
            SqliteDatabase db(path);
            QCOMPARE(CallinglistSchema::version(db), 1);
            // The stored file holds two numbers twice in the caller cache.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) - count(DISTINCT phonenumber) FROM caller")).toLongLong(),
                2);
            // Counts every call of profile 1, to be compared after the upgrade with
            // callsCounter()->all.
            callsBefore = db.scalar(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")).toLongLong();
        }
        // Both lists must be read before the store is constructed, because its constructor
        // upgrades the file in place.
        before[0] = rowsOfVersionOne(path, 1);
        before[1] = rowsOfVersionOne(path, 2);
        // Six rows for profile 1, so the later comparisons run on a list that is not empty.
        QCOMPARE(before[0].size(), 6);

        // Constructing the store performs the upgrade. The block below checks the result through a
        // separate connection.
        QVCallinglist store(path);
        QVERIFY(store.isValid());
        {
            SqliteDatabase db(path);
            QCOMPARE(CallinglistSchema::version(db), CallinglistSchema::currentVersion);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) - count(DISTINCT phonenumber) FROM caller")).toLongLong(),
                0);
            // Three indexes: the unique caller_phonenumber and the two date indexes.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                              "('caller_phonenumber', 'callinglist_profile_calldate', "
                                              "'callinglist_profile_callstate')"))
                         .toLongLong(),
                3);
            // A second row for a number is refused from now on.
            QVERIFY(!db.execute(QStringLiteral("INSERT INTO caller VALUES ('0301', 'again', '', '')")));
        }
        QCOMPARE(dateIndexes(path), newestFirstIndexes);
        // The newest row of each number is the one kept, and the lists read as before.
        QCOMPARE(store.searchCallerNameForPhoneNumber(QStringLiteral("0301"))->name, QStringLiteral("Anna"));
        QCOMPARE(store.searchCallerNameForPhoneNumber(QStringLiteral("030123456"))->label, QStringLiteral("mobile"));
        // These must equal the pre-upgrade lists, which already carry the newest contact for each
        // doubled number.
        QCOMPARE(rowsOfStore(store, QStringLiteral("1")), before[0]);
        QCOMPARE(rowsOfStore(store, QStringLiteral("2")), before[1]);
        store.refreshCallsCounterForProfile(QStringLiteral("1"));
        // The upgrade must keep every call of profile 1.
        QCOMPARE(store.callsCounter()->all, callsBefore);
        QCOMPARE(store.callsCounter()->smartLists, QList<qint64> { 2 });
        QCOMPARE(store.getCallingListRefreshDateForProfile(QStringLiteral("1")).toSecsSinceEpoch(),
            QDateTime(QDate(2026, 12, 14), QTime(9, 30)).toSecsSinceEpoch());

        // Opened again: already at the current version, the file is not touched.
        const QByteArray upgraded = fileHash(path);
        // A second store on the already upgraded file. An equal hash shows that nothing was
        // written, not even the version.
        QVCallinglist again(path);
        QVERIFY(again.isValid());
        QCOMPARE(fileHash(path), upgraded);
        QCOMPARE(rowsOfStore(again, QStringLiteral("1")), before[0]);
    }

    // A file of the second version has its date indexes in ascending order; they are built
    // anew, newest first, and the lists read as before, calls of one minute in stored order.
    void versionTwoFileGetsItsDateIndexesNewestFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.db"));
        // The calls below sit one minute after this time, two at it and one a minute before.
        const qint64 minute = QDateTime(QDate(2025, 6, 3), QTime(9, 0)).toSecsSinceEpoch();
        {
            // Builds a version-two file by hand: the same tables, a unique caller index, date
            // indexes in ascending order and user_version set to 2.
            SqliteDatabase db(path);
            for (const char *sql :
                { "CREATE TABLE callinglist (profile integer, callstate integer, calldate integer, phonenumber text, "
                  "extension text, line text, duration text)",
                    "CREATE TABLE caller (phonenumber text, name text, abid text, label text)",
                    "CREATE TABLE memos (profile integer, phonenumber text, calldate date, subject text, body text, "
                    "category integer)",
                    "CREATE TABLE smartlist (profile integer, name text)",
                    "CREATE TABLE smartconditions (sid integer, listcolumn integer, condition integer, condvalue text)",
                    "CREATE UNIQUE INDEX caller_phonenumber ON caller (phonenumber)",
                    "CREATE INDEX callinglist_profile_calldate ON callinglist (profile, calldate)",
                    "CREATE INDEX callinglist_profile_callstate ON callinglist (profile, callstate, calldate)",
                    "PRAGMA user_version = 2" })
                QVERIFY(db.execute(QString::fromLatin1(sql)));
            // The two calls at the same minute are inserted as tie1 and then tie2, so their stored
            // order decides how the tie is shown.
            const QList<std::pair<qint64, const char *>> calls
                = { { minute + 60, "late" }, { minute, "tie1" }, { minute, "tie2" }, { minute - 60, "early" } };
            for (const auto &[date, number] : calls) {
                QVERIFY(db.execute(QStringLiteral("INSERT INTO callinglist VALUES (1, 1, ?, ?, '', '', '')"),
                    { date, QString::fromLatin1(number) }));
            }
        }
        QStringList numbers;
        {
            // The store exists only inside this block, so it is gone before the file is read again
            // below.
            QVCallinglist store(path);
            QVERIFY(store.isValid());
            // Field 2 of the rowsOfStore layout is the phone number.
            for (const QString &row : rowsOfStore(store, QStringLiteral("1")))
                numbers << row.section(u'|', 2, 2);
        }
        // Newest first: late, then the tie in insertion order, then early.
        QCOMPARE(numbers, QStringLiteral("late tie1 tie2 early").split(u' '));
        QCOMPARE(dateIndexes(path), newestFirstIndexes);
        SqliteDatabase db(path);
        QCOMPARE(CallinglistSchema::version(db), CallinglistSchema::currentVersion);
    }
};

QTEST_GUILESS_MAIN(TestStoreUpgrade)
#include "tst_storeupgrade.moc"
