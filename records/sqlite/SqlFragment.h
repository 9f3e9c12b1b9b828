#pragma once

#include <QString>
#include <QVariantList>

#include <utility>

namespace quorvel {

// A piece of SQL text with the values for its "?" parameters, in order. Text from outside only
// ever goes into the values, never into the SQL.
struct SqlFragment
{
    SqlFragment() = default;
    SqlFragment(QString text, QVariantList parameters = {})
        : sql(std::move(text)), values(std::move(parameters))
    {
    }

    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
    SqlFragment &append(const QString &text, const QVariantList &more = {})
    {
        sql += text;
        values += more;
        return *this;
    }
    SqlFragment &append(const SqlFragment &other) { return append(other.sql, other.values); }

    // The escape character used with LIKE: "... LIKE ? ESCAPE '\'".
    static constexpr char16_t likeEscape = u'\\';
    // The text with LIKE's wildcards ("%", "_") and the escape character escaped, so that it
    // matches only itself.
    static QString escapeLike(const QString &text)
    {
        QString escaped;
        escaped.reserve(text.size());
        for (const QChar c : text) {
            if (c == u'%' || c == u'_' || c == likeEscape)
                escaped += likeEscape;
            escaped += c;
        }
        return escaped;
    }
    // A LIKE pattern that matches any text containing the given one.
    static QString containsPattern(const QString &text)
    {
        return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
    }
};

} // namespace quorvel
