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
    if (found < 1) {
        for (const QString &statement : versionOneStatements()) {
            if (!db.execute(statement)) {
                qCWarning(lcCallinglist) << "Could not create the tables:" << db.errorMessage();
                return false;
            }
        }
    }
    // Later versions add their steps here, each from the version before it.
    if (found != currentVersion && !db.execute(QStringLiteral("PRAGMA user_version = %1").arg(currentVersion)))
        return false;
    return transaction.commit();
}

} // namespace quorvel
