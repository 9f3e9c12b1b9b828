// A store file written by the first schema version, opened by this one.
#include "CallinglistSchema.h"
#include "QVCallinglist.h"
#include "SqliteDatabase.h"

#include <QCryptographicHash>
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
    SqliteDatabase db(path);
    QHash<QString, QStringList> newest;
    {
        SqliteStatement select = db.prepare(QStringLiteral(
            "SELECT phonenumber, name, abid, label FROM caller WHERE rowid IN (SELECT MAX(rowid) FROM caller GROUP BY "
            "phonenumber HAVING count(*) > 1)"));
        while (select.step() == SqliteStatement::Step::Row)
            newest.insert(select.text("phonenumber"), { select.text("name"), select.text("abid"), select.text("label") });
    }
    QStringList rows;
    SqliteStatement select = db.prepare(versionOneListQuery);
    select.bindAll({ profile });
    while (select.step() == SqliteStatement::Step::Row) {
        const QString number = select.text("phonenumber");
        const QStringList contact
            = newest.value(number, { select.text("name"), select.text("abid"), select.text("label") });
        rows << QStringLiteral("%1|%2|%3|").arg(select.int64("rowid")).arg(select.int64("calldate")).arg(number)
                + contact.join(u'|');
    }
    return rows;
}

QStringList rowsOfStore(QVCallinglist &store, const QString &profile)
{
    QStringList rows;
    store.getCallerlistForProfile(profile, 0, QString(), QString(), QString(), QString(), 0);
    for (const CallinglistItem &item : store.csvList()) {
        if (isDayHeader(item))
            continue;
        const CallinglistRow &row = std::get<CallinglistRow>(item);
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(row.rowId)
                    .arg(row.callDate.toSecsSinceEpoch())
                    .arg(row.phoneNumber, row.name, row.abid, row.label);
    }
    return rows;
}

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
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.db"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/records/data/store-v1.db"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        QStringList before[2];
        qint64 callsBefore = 0;
        {
            SqliteDatabase db(path);
            QCOMPARE(CallinglistSchema::version(db), 1);
            // The stored file holds two numbers twice in the caller cache.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) - count(DISTINCT phonenumber) FROM caller")).toLongLong(),
                2);
            callsBefore = db.scalar(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")).toLongLong();
        }
        before[0] = rowsOfVersionOne(path, 1);
        before[1] = rowsOfVersionOne(path, 2);
        QCOMPARE(before[0].size(), 6);

        QVCallinglist store(path);
        QVERIFY(store.isValid());
        {
            SqliteDatabase db(path);
            QCOMPARE(CallinglistSchema::version(db), 2);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) - count(DISTINCT phonenumber) FROM caller")).toLongLong(),
                0);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                              "('caller_phonenumber', 'callinglist_profile_calldate', "
                                              "'callinglist_profile_callstate')"))
                         .toLongLong(),
                3);
            // A second row for a number is refused from now on.
            QVERIFY(!db.execute(QStringLiteral("INSERT INTO caller VALUES ('0301', 'again', '', '')")));
        }
        // The newest row of each number is the one kept, and the lists read as before.
        QCOMPARE(store.searchCallerNameForPhoneNumber(QStringLiteral("0301"))->name, QStringLiteral("Anna"));
        QCOMPARE(store.searchCallerNameForPhoneNumber(QStringLiteral("030123456"))->label, QStringLiteral("mobile"));
        QCOMPARE(rowsOfStore(store, QStringLiteral("1")), before[0]);
        QCOMPARE(rowsOfStore(store, QStringLiteral("2")), before[1]);
        store.refreshCallsCounterForProfile(QStringLiteral("1"));
        QCOMPARE(store.callsCounter()->all, callsBefore);
        QCOMPARE(store.callsCounter()->smartLists, QList<qint64> { 2 });
        QCOMPARE(store.getCallingListRefreshDateForProfile(QStringLiteral("1")).toSecsSinceEpoch(),
            QDateTime(QDate(2026, 12, 14), QTime(9, 30)).toSecsSinceEpoch());

        // Opened again: already at the current version, the file is not touched.
        const QByteArray upgraded = fileHash(path);
        QVCallinglist again(path);
        QVERIFY(again.isValid());
        QCOMPARE(fileHash(path), upgraded);
        QCOMPARE(rowsOfStore(again, QStringLiteral("1")), before[0]);
    }
};

QTEST_GUILESS_MAIN(TestStoreUpgrade)
#include "tst_storeupgrade.moc"
