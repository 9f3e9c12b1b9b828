/*
 * Wraps one compiled sqlite3_stmt, binding its parameters, stepping it and reading its columns by
 * index or by name. A statement made with a cache is handed back to that cache on finalize, keyed
 * by its SQL text and together with its column-name map; one made without a cache is finalized
 * outright. step() reports to SqliteFileSeal: a finished write outside any transaction records the
 * file's new state, and a damage code marks the file as damaged. A move leaves the source empty,
 * so only one object ever returns or finalizes a given statement.
 */
#include "SqliteStatement.h"

#include "SqliteFileSeal.h"
#include "SqliteStatementCache.h"

#include <QStringEncoder>
#include <QVarLengthArray>

#include <cmath>
#include <sqlite3.h>
#include <strings.h>
#include <utility>

namespace quorvel {

// Used without a cache for statements that failed to compile or are empty; these are never handed
// back to a cache.
SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) { }

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, std::shared_ptr<SqliteStatementCache> cache,
    QString sql, ColumnNames columns)
    : m_db(db), m_stmt(stmt), m_cache(std::move(cache)), m_sql(std::move(sql)), m_columns(std::move(columns))
{ }

SqliteStatement::~SqliteStatement()
{
    finalize();
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_cache(std::move(other.m_cache)), m_sql(std::move(other.m_sql)), m_columns(std::move(other.m_columns))
{ }

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        finalize();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cache = std::move(other.m_cache);
        m_sql = std::move(other.m_sql);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

// put() takes over the statement. Every field is then cleared, so a second call, or the destructor
// after a move, does nothing.
void SqliteStatement::finalize()
{
    if (m_stmt && m_cache)
        m_cache->put(m_sql, m_stmt, std::move(m_columns));
    else if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_cache.reset();
    m_sql.clear();
    m_columns = ColumnNames();
}

bool SqliteStatement::bind(int index, const QVariant &value)
{
    if (!m_stmt)
        return false;
    int rc = SQLITE_OK;
    // Both an invalid QVariant and a null QVariant bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Bool binds as the integer 0 or 1.
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QDateTime:
            // Stored as seconds since the epoch with a millisecond fraction: 1500 ms becomes 1.5.
            // date() reverses this.
            rc = sqlite3_bind_double(
                m_stmt, index, static_cast<double>(value.toDateTime().toMSecsSinceEpoch()) / 1000.0);
            break;
        default: {
            // Every other type binds as its toString() text. SQLITE_TRANSIENT makes SQLite copy
            // the bytes, because utf8 is freed when this block ends.
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

bool SqliteStatement::bindAll(const QVariantList &values)
{
    bool ok = true;
    for (qsizetype i = 0; i < values.size(); ++i)
        ok = bind(static_cast<int>(i + 1), values.at(i)) && ok;
    return ok;
}

bool SqliteStatement::bindInt64(int index, qint64 value)
{
    return m_stmt && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindText(int index, QStringView text)
{
    if (!m_stmt)
        return false;
    // Converted on the stack: SQLite keeps text as UTF-8 and would otherwise convert a copy.
    QVarLengthArray<char, 256> utf8(text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const char *end = encoder.appendToBuffer(utf8.data(), text);
    return sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(end - utf8.data()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

bool SqliteStatement::bindUtf8(int index, QByteArrayView utf8)
{
    // A null view binds the empty text, as bindText does; SQLite takes a null pointer for NULL.
    static const char empty = '\0';
    // SQLITE_STATIC means SQLite does not copy the bytes: they must stay valid until this
    // parameter is bound again or the statement is finalized.
    return m_stmt
        && sqlite3_bind_text(m_stmt, index, utf8.data() ? utf8.data() : &empty, static_cast<int>(utf8.size()),
               SQLITE_STATIC)
        == SQLITE_OK;
}

SqliteStatement::Step SqliteStatement::step()
{
    if (!m_stmt)
        return Step::Error;
    const int rc = sqlite3_step(m_stmt);
    switch (rc) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        // Autocommit after DONE means no transaction is open, so the write has reached the file.
        // Inside a transaction, the record waits for the step of its COMMIT or ROLLBACK.
        if (sqlite3_get_autocommit(m_db) && endsWrite())
            SqliteFileSeal::noteWritten(sqlite3_db_filename(m_db, "main"));
        return Step::Done;
    default:
        if (SqliteFileSeal::isDamage(rc))
            SqliteFileSeal::noteDamage(sqlite3_db_filename(m_db, "main"));
        return Step::Error;
    }
}

bool SqliteStatement::endsWrite() const
{
    if (!sqlite3_stmt_readonly(m_stmt))
        return true;
    // SQLite counts COMMIT and ROLLBACK as read-only; they are where a transaction's writes land.
    const char *sql = sqlite3_sql(m_stmt);
    // Only leading spaces, tabs and newlines are skipped before the keyword is compared. END is
    // SQLite's synonym for COMMIT.
    while (sql && (*sql == ' ' || *sql == '\n' || *sql == '\t'))
        ++sql;
    return sql
        && (::strncasecmp(sql, "COMMIT", 6) == 0 || ::strncasecmp(sql, "END", 3) == 0
            || ::strncasecmp(sql, "ROLLBACK", 8) == 0);
}

bool SqliteStatement::execute()
{
    Step result;
    // Any result rows are stepped past and dropped.
    while ((result = step()) == Step::Row) { }
    return result == Step::Done;
}

// Also clears the bindings, so every parameter reads NULL until it is bound again. rewind() keeps
// them.
void SqliteStatement::reset()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void SqliteStatement::rewind()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

int SqliteStatement::columnIndex(const QByteArray &name) const
{
    if (!m_stmt)
        return -1;
    // Read again once SQLite has compiled the statement anew (a changed schema may move columns).
    const int compiled = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    // compiledAs comes with the map from the cache. A map built before a recompile is thrown away
    // and built again.
    if (m_columns.positions.isEmpty() || m_columns.compiledAs != compiled) {
        m_columns.positions.clear();
        m_columns.compiledAs = compiled;
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i) {
            const QByteArray column(sqlite3_column_name(m_stmt, i));
            // With duplicate names the first column wins.
            if (!m_columns.positions.contains(column))
                m_columns.positions.insert(column, i);
        }
    }
    // An unknown name gives -1, and the *At readers turn -1 into 0, 0.0 or a null string.
    return m_columns.positions.value(name, -1);
}

qint64 SqliteStatement::int64At(int column) const
{
    if (!m_stmt || column < 0)
        return 0;
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::realAt(int column) const
{
    if (!m_stmt || column < 0)
        return 0.0;
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::textAt(int column) const
{
    if (!m_stmt || column < 0)
        return QString();
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 text.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // A NULL column gives a null QString.
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArrayView SqliteStatement::utf8At(int column) const
{
    if (!m_stmt || column < 0)
        return {};
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The view points at SQLite's memory and is valid only until the next step, reset or finalize.
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

SqliteStatement::Kind SqliteStatement::kindAt(int column) const
{
    if (!m_stmt || column < 0 || column >= sqlite3_column_count(m_stmt))
        return Kind::Null;
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Bytes;
    default:
        return Kind::Null;
    }
}

QVariant SqliteStatement::valueAt(int column) const
{
    if (!m_stmt || column < 0 || column >= sqlite3_column_count(m_stmt))
        return QVariant();
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(textAt(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        // A zero-length blob can give a null pointer, which produces an empty QByteArray.
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

qint64 SqliteStatement::int64(const QByteArray &name) const
{
    return int64At(columnIndex(name));
}

double SqliteStatement::real(const QByteArray &name) const
{
    return realAt(columnIndex(name));
}

QString SqliteStatement::text(const QByteArray &name) const
{
    return textAt(columnIndex(name));
}

QDateTime SqliteStatement::date(const QByteArray &name) const
{
    // A NULL or unknown column reads 0.0, which gives the epoch. Example: 1.5 becomes 1500 ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround(real(name) * 1000.0));
}

bool SqliteStatement::isNull(const QByteArray &name) const
{
    const int column = columnIndex(name);
    // An unknown column or an invalid statement also counts as null.
    return !m_stmt || column < 0 || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString SqliteStatement::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

} // namespace quorvel
