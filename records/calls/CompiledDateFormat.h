#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace quorvel {

// A Qt date-time format (as QLocale::toString reads it) worked out once for the dates of a whole
// list: day, month, year, hours, minutes, seconds and the AM/PM marker are written as digits and
// kept texts. A format with anything else (names of days or months, time zones, quoted text),
// or a locale with digits other than 0 to 9, is left to QLocale, with the same result.
class CompiledDateFormat
{
public:
    CompiledDateFormat(const QLocale &locale, const QString &format);

    // The date and time as the locale writes them in the format; date() and time() of the
    // argument are taken as its local ones.
    QString format(const QDateTime &local) const;
    // The same for a moment (milliseconds since 1970 UTC) at a local offset (seconds), without a
    // date object.
    QString format(qint64 msecsSinceEpoch, int utcOffset) const;
    // Whether the format was worked out (false: every date goes through QLocale).
    bool isCompiled() const { return m_compiled; }
    // Whether the other form writes every date as this one does (the same format and locale).
    bool writesAs(const CompiledDateFormat &other) const
    {
        return m_format == other.m_format && m_locale == other.m_locale;
    }

private:
    enum class Field : quint8 {
        Literal,
        Day,
        Month,
        Year2,
        Year4,
        Hour24,
        Hour12,
        Minute,
        Second,
        AmPm,
    };
    struct Token
    {
        Field field = Field::Literal;
        quint8 width = 1; // digits at least
        QString text; // the literal, or the AM/PM marker's pattern letters
    };

    bool compile();
    QString fallback(const QDateTime &local) const;
    // Writes the fields of a local date (its year within 1 to 9999) and time of day.
    QString write(int year, int month, int day, int msecsOfDay) const;

    QLocale m_locale;
    QString m_format;
    bool m_compiled = false;
    bool m_namesZone = false;
    qsizetype m_longest = 0; // characters a date takes at most
    QList<Token> m_tokens;
    QList<QString> m_amTexts; // per AP token, in order of the tokens
    QList<QString> m_pmTexts;
};

} // namespace quorvel
