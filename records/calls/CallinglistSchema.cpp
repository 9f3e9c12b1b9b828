#include "CallinglistSchema.h"

#include "SqliteDatabase.h"

#include <QLoggingCategory>
#include <QStringList>

namespace quorvel {

Q_DECLARE_LOGGING_CATEGORY(lcCallinglist)

namespace {

// Version 1: the five tables. A file from before versioning already holds them, so every
// statement tolerates an existing table.
const QStringList &versionOneStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS callinglist (profile integer, callstate integer, calldate integer, "
                       "phonenumber text, extension text, line text, duration text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS caller (phonenumber text, name text, abid text, label text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS memos (profile integer, phonenumber text, calldate date, "
                       "subject text, body text, category integer)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS smartlist (profile integer, name text)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS smartconditions (sid integer, listcolumn integer, condition integer, "
            "condvalue text)"),
    };
    return statements;
}

// Version 2: the indexes the lists, counters, duplicate check and name look-ups search by. The
// caller cache holds one row per number; older files may hold more, so the newest of each number
// is kept before the unique index goes in. Version 2 also indexed the calls by location and date,
// and by location, state and date, in ascending order; version 3 replaces those two, so an
// upgrade from an older file builds them once, in their new order.
const QStringList &versionTwoStatements()
{
    static const QStringList statements = {
        QStringLiteral("DELETE FROM caller WHERE rowid NOT IN (SELECT MAX(rowid) FROM caller GROUP BY phonenumber)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS caller_phonenumber ON caller (phonenumber)"),
    };
    return statements;
}

// Version 3: the date indexes run newest first. A list shows the newest calls first, and calls
// of the same moment in the order they were stored; an index in that order hands a page over
// as it stands, where the ascending one made every page sort its rows once more.
const QStringList &versionThreeStatements()
{
    static const QStringList statements = {
        QStringLiteral("DROP INDEX IF EXISTS callinglist_profile_calldate"),
        QStringLiteral("CREATE INDEX callinglist_profile_calldate ON callinglist (profile, calldate DESC)"),
        QStringLiteral("DROP INDEX IF EXISTS callinglist_profile_callstate"),
        QStringLiteral("CREATE INDEX callinglist_profile_callstate ON callinglist (profile, callstate, calldate DESC)"),
    };
    return statements;
}

bool runAll(SqliteDatabase &db, const QStringList &statements, const char *what)
{
    for (const QString &statement : statements) {
        if (!db.execute(statement)) {
            qCWarning(lcCallinglist) << "Could not" << what << ":" << db.errorMessage();
            return false;
        }
    }
    return true;
}

} // namespace

int CallinglistSchema::version(SqliteDatabase &db)
{
    return static_cast<int>(db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
}

bool CallinglistSchema::createOrUpgrade(SqliteDatabase &db)
{
    if (!db.isOpen())
        return false;
    SqliteTransaction transaction(db);
    if (!transaction.isActive()) {
        qCWarning(lcCallinglist) << "Could not lock the database for its schema:" << db.errorMessage();
        return false;
    }
    const int found = version(db);
    if (found > currentVersion) {
        qCWarning(lcCallinglist) << "Database schema version" << found << "is newer than" << currentVersion
                                 << "; using it as it is";
        transaction.rollback();
        return true;
    }
    if (found < 1 && !runAll(db, versionOneStatements(), "create the tables"))
        return false;
    if (found < 2 && !runAll(db, versionTwoStatements(), "add the indexes"))
        return false;
    if (found < 3 && !runAll(db, versionThreeStatements(), "order the date indexes newest first"))
        return false;
    // Later versions add their steps here, each from the version before it.
    if (found != currentVersion && !db.execute(QStringLiteral("PRAGMA user_version = %1").arg(currentVersion)))
        return false;
    return transaction.commit();
}

} // namespace quorvel
