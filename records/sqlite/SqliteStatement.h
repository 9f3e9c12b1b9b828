#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel {

class SqliteStatementCache;

// One prepared statement. Values are only ever bound ("?" parameters, from 1), columns are
// read by name. When the object goes away the statement is finalized, or handed back reset to
// the connection's statement cache it came from.
class SqliteStatement
{
public:
    enum class Step { Row, Done, Error };
    // What a column of the current row holds.
    enum class Kind { Integer, Real, Text, Bytes, Null };

    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt);
    // Column names and their positions, as read from the statement's compiled form.
    struct ColumnNames
    {
        QHash<QByteArray, int> positions;
        int compiledAs = -1; // how often SQLite had re-prepared the statement when they were read
    };

    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, std::shared_ptr<SqliteStatementCache> cache, QString sql,
        ColumnNames columns);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    // Integers (also bool) bind as integers, floating point and dates as seconds since 1970
    // (a double), texts as UTF-8, a null or invalid QVariant as NULL.
    bool bind(int index, const QVariant &value);
    bool bindAll(const QVariantList &values);
    // Typed binds for loops over many rows: no QVariant, and no text copy beyond SQLite's own.
    // A null view binds the empty text, as an empty QString does.
    bool bindInt64(int index, qint64 value);
    bool bindText(int index, QStringView text);
    // Text that is UTF-8 already, bound where it lies without a copy: the bytes must stay as
    // they are until the statement has run (or the parameter is bound anew).
    bool bindUtf8(int index, QByteArrayView utf8);

    Step step();
    // Steps until the statement is done; false on an error.
    bool execute();
    // Makes the statement ready to run again with new values.
    void reset();
    // The same, keeping the values bound so far: for a loop that binds every parameter anew
    // before each run (a bulk insert), where clearing them first is wasted work.
    void rewind();

    int columnCount() const;
    // -1 when the result has no such column.
    int columnIndex(const QByteArray &name) const;
    // A missing column or a NULL reads as 0, "" or the epoch.
    qint64 int64(const QByteArray &name) const;
    double real(const QByteArray &name) const;
    QString text(const QByteArray &name) const;
    QDateTime date(const QByteArray &name) const;
    bool isNull(const QByteArray &name) const;

    qint64 int64At(int column) const;
    double realAt(int column) const;
    QString textAt(int column) const;
    // The column's text as SQLite holds it, valid until the next step, reset or finalize.
    QByteArrayView utf8At(int column) const;
    Kind kindAt(int column) const;
    // The column's value in its stored kind (integer, real, text, bytes), invalid for NULL.
    QVariant valueAt(int column) const;

    QString errorMessage() const;

private:
    void finalize();
    // Whether the statement, run to its end outside a transaction, ended a write.
    bool endsWrite() const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::shared_ptr<SqliteStatementCache> m_cache;
    QString m_sql;
    mutable ColumnNames m_columns;
};

} // namespace quorvel
