#include "RepeatedTexts.h"
#include "SqliteDatabase.h"
#include "SqliteStatementCache.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace quorvel;

namespace {

// Statements the connection holds, prepared and not finalized (kept ones included).
int preparedStatements(const SqliteDatabase &db)
{
    int count = 0;
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(db.handle(), nullptr); stmt; stmt = sqlite3_next_stmt(db.handle(), stmt))
        ++count;
    return count;
}

} // namespace

class TestSqlite : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("test-%1.db").arg(++m_counter));
    }

    void bindsEveryKindAndReadsColumnsByName()
    {
        SqliteDatabase db(m_path);
        QVERIFY(db.isOpen());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (i integer, r real, s text, d integer, n integer)")));
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250);
        const QString quoted = QStringLiteral("O'Brien; DROP TABLE t; --");
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"),
            { qint64(1) << 40, 2.5, quoted, when, QVariant() }));
        QCOMPARE(db.lastInsertRowId(), 1);

        SqliteStatement select = db.prepare(QStringLiteral("SELECT rowid, * FROM t"));
        QCOMPARE(select.step(), SqliteStatement::Step::Row);
        QCOMPARE(select.int64("i"), qint64(1) << 40);
        QCOMPARE(select.real("r"), 2.5);
        QCOMPARE(select.text("s"), quoted);
        // A date goes in as floating seconds and keeps its fraction of a second.
        QCOMPARE(select.real("d"), 1'700'000'000.25);
        QCOMPARE(select.date("d"), when);
        QCOMPARE(select.int64("d"), 1'700'000'000);
        // NULL and unknown columns read as zero and empty.
        QVERIFY(select.isNull("n"));
        QCOMPARE(select.int64("n"), 0);
        QCOMPARE(select.text("missing"), QString());
        QCOMPARE(select.columnIndex("missing"), -1);
        QCOMPARE(select.step(), SqliteStatement::Step::Done);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 1);
    }

    void invalidSqlGivesAnInvalidStatement()
    {
        SqliteDatabase db(m_path);
        SqliteStatement statement = db.prepare(QStringLiteral("SELEC nothing"));
        QVERIFY(!statement.isValid());
        QCOMPARE(statement.step(), SqliteStatement::Step::Error);
        QVERIFY(!db.errorMessage().isEmpty());
        QVERIFY(!db.execute(QStringLiteral("INSERT INTO missing VALUES (1)")));
    }

    void unopenableFileReportsAnError()
    {
        SqliteDatabase db(m_dir.filePath(QStringLiteral("no/such/folder/x.db")));
        QVERIFY(!db.isOpen());
        QVERIFY(!db.errorMessage().isEmpty());
        QVERIFY(!db.prepare(QStringLiteral("SELECT 1")).isValid());
        QVERIFY(!db.scalar(QStringLiteral("SELECT 1")).isValid());
    }

    void transactionRollsBackUnlessCommitted()
    {
        SqliteDatabase db(m_path);
        db.execute(QStringLiteral("CREATE TABLE t (v integer)"));
        {
            SqliteTransaction transaction(db);
            QVERIFY(transaction.isActive());
            db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 0);
        {
            SqliteTransaction transaction(db);
            db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            QVERIFY(transaction.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 1);
    }

    void exclusiveTransactionKeepsOtherWritersOut()
    {
        SqliteDatabase first(m_path);
        first.execute(QStringLiteral("CREATE TABLE t (v integer)"));
        SqliteDatabase second(m_path, 20);
        SqliteTransaction holding(first);
        QVERIFY(holding.isActive());
        {
            // The other connection waits its (short) busy time, then gives up.
            SqliteTransaction blocked(second);
            QVERIFY(!blocked.isActive());
            QVERIFY(!second.execute(QStringLiteral("INSERT INTO t VALUES (2)")));
        }
        first.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        QVERIFY(holding.commit());
        SqliteTransaction now(second);
        QVERIFY(now.isActive());
        QVERIFY(second.execute(QStringLiteral("INSERT INTO t VALUES (2)")));
        QVERIFY(now.commit());
        QCOMPARE(first.scalar(QStringLiteral("SELECT sum(v) FROM t")).toLongLong(), 3);
    }

    void statementRunsAgainAfterReset()
    {
        SqliteDatabase db(m_path);
        db.execute(QStringLiteral("CREATE TABLE t (v text)"));
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
        for (const QString &value : { QStringLiteral("a"), QStringLiteral("b'"), QStringLiteral("%") }) {
            insert.reset();
            QVERIFY(insert.bind(1, value));
            QVERIFY(insert.execute());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(v, '|') FROM t")).toString(), QStringLiteral("a|b'|%"));
    }

    void sharedHandlesKeepTheConnectionAndRollBackWhatTheyLeaveOpen()
    {
        SqliteDatabase keeper(m_path);
        keeper.execute(QStringLiteral("CREATE TABLE t (v integer)"));
        SqliteDatabase other(m_path, 20);
        {
            SqliteDatabase lent = keeper.share();
            QVERIFY(lent.handle() == keeper.handle());
            {
                SqliteDatabase inner = lent.share();
                QVERIFY(inner.execute(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;")));
                QVERIFY(inner.execute(QStringLiteral("INSERT INTO t VALUES (1)")));
            }
            // An outer handle is still lent out: its transaction stays, and so does its lock.
            QVERIFY(!other.execute(QStringLiteral("INSERT INTO t VALUES (2)")));
            QCOMPARE(lent.scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 1);
        }
        // The last lent handle went with the transaction open: rolled back, the lock is free and
        // the kept connection still works.
        QVERIFY(other.execute(QStringLiteral("INSERT INTO t VALUES (2)")));
        QCOMPARE(keeper.scalar(QStringLiteral("SELECT sum(v) FROM t")).toLongLong(), 2);

        // A lent handle keeps the connection open after the keeper goes.
        SqliteDatabase lent = keeper.share();
        keeper = SqliteDatabase();
        QVERIFY(!keeper.isOpen());
        QCOMPARE(lent.scalar(QStringLiteral("SELECT sum(v) FROM t")).toLongLong(), 2);
        QVERIFY(!keeper.share().isOpen());
    }

    // Texts read as UTF-8 views of a column: shared while they repeat, right when there are more
    // distinct ones than are kept, and when one is a prefix of another.
    void repeatedTextsGiveEachRowItsOwnText()
    {
        SqliteDatabase db(m_dir.filePath(QStringLiteral("repeated.db")));
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v text)")));
        QStringList written;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 12; ++i)
                written << QStringLiteral("Fön %1").arg(i) << QStringLiteral("Fön") << QString();
        }
        for (const QString &value : written)
            QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), { value }));

        SqliteStatement select = db.prepare(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
        RepeatedTexts texts;
        QStringList read;
        while (select.step() == SqliteStatement::Step::Row)
            read << texts.text(select.utf8At(0));
        QCOMPARE(read.size(), written.size());
        for (qsizetype i = 0; i < read.size(); ++i)
            QCOMPARE(read.at(i), written.at(i));
        // The first value seen is shared by its later rows.
        QCOMPARE(read.at(0).constData(), read.at(36).constData());
    }

    void keptStatementsRunAgainWithNothingOfTheirLastRun()
    {
        SqliteDatabase db(m_path);
        db.execute(QStringLiteral("CREATE TABLE t (k integer, v text)"));
        db.execute(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (1, 'uno'), (2, 'two')"));
        const QString select = QStringLiteral("SELECT v FROM t WHERE k = ? ORDER BY rowid");
        const int before = preparedStatements(db);
        {
            // Left after its first row, text bound without a copy.
            const QByteArray key = QByteArrayLiteral("1");
            SqliteStatement first = db.prepare(select);
            QVERIFY(first.bindUtf8(1, key));
            QCOMPARE(first.step(), SqliteStatement::Step::Row);
            QCOMPARE(first.text("v"), QStringLiteral("one"));
        }
        // Kept, not finalized, and holding no read lock: another connection can write at once.
        QCOMPARE(preparedStatements(db), before + 1);
        SqliteDatabase other(m_path, 20);
        QVERIFY(other.execute(QStringLiteral("INSERT INTO t VALUES (2, 'deux')")));

        SqliteStatement again = db.prepare(select);
        QCOMPARE(preparedStatements(db), before + 1);
        // Nothing bound from the last run: NULL matches no row.
        QCOMPARE(again.step(), SqliteStatement::Step::Done);
        again.reset();
        QVERIFY(again.bind(1, 2));
        // The same text while the first is in use gets a statement of its own.
        SqliteStatement nested = db.prepare(select);
        QVERIFY(nested.bind(1, 1));
        QStringList seen;
        while (again.step() == SqliteStatement::Step::Row) {
            seen << again.text("v");
            if (nested.step() == SqliteStatement::Step::Row)
                seen << nested.text("v");
        }
        QCOMPARE(seen, QStringList({ QStringLiteral("two"), QStringLiteral("one"), QStringLiteral("deux"), QStringLiteral("uno") }));
    }

    void keptStatementsFollowSchemaChangesAndOutliveTheirConnection()
    {
        SqliteDatabase db(m_path);
        db.execute(QStringLiteral("CREATE TABLE t (a integer)"));
        db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        const QString all = QStringLiteral("SELECT * FROM t");
        {
            // Its column names are kept with it too.
            SqliteStatement first = db.prepare(all);
            QCOMPARE(first.step(), SqliteStatement::Step::Row);
            QCOMPARE(first.int64("a"), 1);
            QCOMPARE(first.columnIndex("b"), -1);
        }
        db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN b text DEFAULT 'x'"));
        {
            SqliteStatement select = db.prepare(all);
            QCOMPARE(select.step(), SqliteStatement::Step::Row);
            QCOMPARE(select.columnCount(), 2);
            QCOMPARE(select.text("b"), QStringLiteral("x"));
        }

        // A statement in use when its connection closes still reads, and goes without a trace.
        SqliteStatement late = db.prepare(all);
        db = SqliteDatabase();
        QCOMPARE(late.step(), SqliteStatement::Step::Row);
        QCOMPARE(late.int64("a"), 1);
        late = SqliteStatement();

        // The cache keeps the most recently used texts, no more than it holds.
        SqliteDatabase many(m_path);
        const int before = preparedStatements(many);
        for (int i = 0; i < int(SqliteStatementCache::capacity) + 8; ++i)
            QCOMPARE(many.scalar(QStringLiteral("SELECT %1").arg(i)).toInt(), i);
        QCOMPARE(preparedStatements(many), before + int(SqliteStatementCache::capacity));
        QCOMPARE(many.scalar(QStringLiteral("SELECT %1").arg(int(SqliteStatementCache::capacity) + 7)).toInt(),
            int(SqliteStatementCache::capacity) + 7);
        QCOMPARE(preparedStatements(many), before + int(SqliteStatementCache::capacity));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_counter = 0;
};

QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
