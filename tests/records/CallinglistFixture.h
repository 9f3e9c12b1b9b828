/*
 * Gives record tests a call-list store on a new database file in its own temporary folder, plus
 * helpers that write `callinglist` and `caller` rows and read single values back over separate
 * connections. Each helper opens its own connection through `db()`, so rows written by a helper go
 * straight to the file the store was built on.
 */
#pragma once

#include "QVCallinglist.h"
#include "SqliteDatabase.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace quorvel::testing {

// A list of texts written as literals.
inline QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// A store on a fresh file in its own temporary folder, with helpers that write rows the way
// an import does.
class CallinglistFixture
{
public:
    // `m_dir` is declared before `m_store`, so the folder exists before `path()` is used here, and
    // the store is destroyed before the folder is removed.
    CallinglistFixture() : m_store(std::make_unique<QVCallinglist>(path())) { }

    QString path() const { return m_dir.filePath(QStringLiteral("Quorvel.db")); }
    QVCallinglist &store() { return *m_store; }
    // Each call opens a new connection on the same file.
    SqliteDatabase db() const { return SqliteDatabase(path()); }

    // Local time in the tests' pinned zone.
    static QDateTime local(int year, int month, int day, int hour = 12, int minute = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    }

    qint64 insertCall(qint64 profile, int callState, const QDateTime &when, const QString &number,
        const QString &extension = QStringLiteral("Fon 1"), const QString &line = QStringLiteral("5551"),
        const QString &duration = QStringLiteral("0:01"))
    {
        // One connection is kept so that the row id is read on the connection that ran the insert.
        SqliteDatabase connection = db();
        connection.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, "
                                          "extension, line, duration) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { profile, callState, when, number, extension, line, duration });
        return connection.lastInsertRowId();
    }

    void insertCaller(
        const QString &number, const QString &name, const QString &abid = QString(), const QString &label = QString())
    {
        db().execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"),
            { number, name, abid, label });
    }

    // Returns the first value of the query as a number, for example the row total of a `SELECT
    // COUNT(*)`.
    qint64 count(const QString &sql, const QVariantList &values = {}) const
    {
        SqliteDatabase connection = db();
        return connection.scalar(sql, values).toLongLong();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QVCallinglist> m_store;
};

} // namespace quorvel::testing
