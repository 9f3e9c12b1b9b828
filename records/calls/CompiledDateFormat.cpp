/*
 * Works a Qt date format out once into tokens, then writes each date by copying literals and
 * zero-padded numbers into a string sized for the longest result. compile() notes whether the
 * format names a time zone. It refuses what it cannot reproduce exactly: quoted text, other
 * letters, widths above 2 except years, and digits other than 0 to 9. It also takes the AM/PM
 * texts from the locale. Both format() overloads reduce a date to year, month, day and
 * milliseconds of the day for write(). An uncompiled format, an invalid date or a year outside 1
 * to 9999 goes to fallback, which is QLocale::toString.
 */
#include "CompiledDateFormat.h"

#include <algorithm>

namespace quorvel {

namespace {

// Writes value with at least width digits at out; answers the end.
char16_t *writeNumber(char16_t *out, int value, int width)
{
    // Digits are gathered from the lowest up, then zeros pad to width: 7 at width 2 gives "07",
    // 2024 at width 2 stays "2024". The do-while writes "0" for zero. Values here keep to four
    // digits.
    char16_t digits[8];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 8);
    for (int pad = count; pad < width; ++pad)
        *out++ = u'0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// The room was made for m_longest characters, which counts every literal and marker text.
char16_t *writeText(char16_t *out, const QString &text)
{
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return out + text.size();
}

} // namespace

CompiledDateFormat::CompiledDateFormat(const QLocale &locale, const QString &format)
    : m_locale(locale), m_format(format)
{
    m_compiled = compile();
}

bool CompiledDateFormat::compile()
{
    bool quoted = false;
    // Scanned before any refusal, since fallback needs m_namesZone even when the format is not
    // compiled.
    for (const QChar c : m_format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u't')
            m_namesZone = true;
    }
    // writeNumber writes only ASCII digits.
    if (m_locale.zeroDigit() != QLatin1String("0"))
        return false;

    bool twelveHours = false;
    QList<Token> tokens;
    const qsizetype size = m_format.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = m_format.at(i);
        if (!c.isLetter()) {
            // Quoted text follows rules of its own; it is left to QLocale.
            if (c == u'\'')
                return false;
            // A run of non-letters is one literal token, such as ". " between two fields.
            if (tokens.isEmpty() || tokens.last().field != Field::Literal)
                tokens.append(Token {});
            tokens.last().text.append(c);
            ++i;
            continue;
        }
        qsizetype repeat = 1;
        // The run of one letter gives the width: "d" is 1, "dd" is 2.
        while (i + repeat < size && m_format.at(i + repeat) == c)
            ++repeat;
        Token token;
        token.width = static_cast<quint8>(repeat);
        switch (c.unicode()) {
        case u'd':
            token.field = Field::Day;
            break;
        case u'M':
            token.field = Field::Month;
            break;
        case u'H':
            token.field = Field::Hour24;
            break;
        case u'h':
            token.field = Field::Hour12; // 24 hours unless the format has an AM/PM marker
            break;
        case u'm':
            token.field = Field::Minute;
            break;
        case u's':
            token.field = Field::Second;
            break;
        case u'y':
            if (repeat != 2 && repeat != 4)
                return false;
            token.field = repeat == 2 ? Field::Year2 : Field::Year4;
            break;
        case u'A':
        case u'a': {
            // "AP", "ap", "A" or "a": the locale's marker, its text taken from QLocale itself.
            const QChar p = c == u'A' ? u'P' : u'p';
            if (repeat != 1)
                return false;
            // "AP" takes two characters and "A" one. A letter straight after, as in "Ap", is
            // refused.
            repeat = i + 1 < size && m_format.at(i + 1) == p ? 2 : 1;
            if (i + repeat < size && m_format.at(i + repeat).isLetter())
                return false;
            token.field = Field::AmPm;
            token.text = m_format.mid(i, repeat);
            twelveHours = true;
            break;
        }
        default:
            return false;
        }
        // Names such as "ddd" or "MMM" are longer than 2 and are left to QLocale.
        if (token.field != Field::AmPm && token.field != Field::Year2 && token.field != Field::Year4 && repeat > 2)
            return false;
        tokens.append(token);
        i += repeat;
    }
    for (Token &token : tokens) {
        // 'h' writes 12-hour values only when the format has an AM/PM marker anywhere.
        if (token.field == Field::Hour12 && !twelveHours)
            token.field = Field::Hour24;
        if (token.field == Field::AmPm) {
            // The marker's texts are asked once, for 01:00 and 13:00, so the locale's wording and
            // the case of "ap" or "AP" carry over.
            m_amTexts.append(m_locale.toString(QTime(1, 0), token.text));
            m_pmTexts.append(m_locale.toString(QTime(13, 0), token.text));
        }
    }
    // The longest text a date can take: a number has up to four digits (a year), or its width.
    m_longest = 0;
    qsizetype marker = 0;
    for (const Token &token : tokens) {
        if (token.field == Field::Literal) {
            m_longest += token.text.size();
        } else if (token.field == Field::AmPm) {
            m_longest += std::max(m_amTexts.at(marker).size(), m_pmTexts.at(marker).size());
            ++marker;
        } else {
            // For "dd.MM.yyyy HH:mm" this is 4+1+4+1+4+1+4+1+4 = 24, which covers the 16
            // characters written.
            m_longest += std::max<qsizetype>(token.width, 4);
        }
    }
    m_tokens = std::move(tokens);
    return true;
}

QString CompiledDateFormat::fallback(const QDateTime &local) const
{
    // A zone's name needs the zone itself, not only the offset the date carries.
    return m_locale.toString(m_namesZone ? local.toLocalTime() : local, m_format);
}

QString CompiledDateFormat::format(const QDateTime &local) const
{
    if (!m_compiled || !local.isValid())
        return fallback(local);
    // Each field read once: the date's parts come from one conversion, the time's from its
    // milliseconds, and the text is written into room made once.
    int year = 0;
    int month = 0;
    int day = 0;
    local.date().getDate(&year, &month, &day);
    // write() and m_longest count on a year of at most four digits.
    if (year < 1 || year > 9999)
        return fallback(local);
    return write(year, month, day, local.time().msecsSinceStartOfDay());
}

QString CompiledDateFormat::format(qint64 msecsSinceEpoch, int utcOffset) const
{
    const qint64 local = msecsSinceEpoch + qint64(utcOffset) * 1000;
    constexpr qint64 msecsPerDay = 86'400'000;
    // Days since 1970 rounded down, also before it.
    const qint64 days = local / msecsPerDay - (local % msecsPerDay < 0 ? 1 : 0);
    const int msecsOfDay = int(local - days * msecsPerDay);
    int year = 0;
    int month = 0;
    int day = 0;
    if (m_compiled) {
        // The Julian day of 1 January 1970 is 2440588.
        QDate::fromJulianDay(days + 2440588).getDate(&year, &month, &day);
        if (year >= 1 && year <= 9999)
            return write(year, month, day, msecsOfDay);
    }
    // The date is rebuilt at its offset, so QLocale writes the same local date.
    return fallback(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, utcOffset));
}

QString CompiledDateFormat::write(int year, int month, int day, int msecsOfDay) const
{
    // msecsOfDay lies within one day, so hour runs from 0 to 23.
    const int seconds = msecsOfDay / 1000;
    const int hour = seconds / 3600;
    const int minute = seconds / 60 % 60;
    const int second = seconds % 60;
    QString out(m_longest, Qt::Uninitialized);
    char16_t *const start = reinterpret_cast<char16_t *>(out.data());
    char16_t *end = start;
    qsizetype marker = 0;
    for (const Token &token : m_tokens) {
        switch (token.field) {
        case Field::Literal:
            end = writeText(end, token.text);
            break;
        case Field::Day:
            end = writeNumber(end, day, token.width);
            break;
        case Field::Month:
            end = writeNumber(end, month, token.width);
            break;
        case Field::Year2:
            end = writeNumber(end, year % 100, 2);
            break;
        case Field::Year4:
            end = writeNumber(end, year, 4);
            break;
        case Field::Hour24:
            end = writeNumber(end, hour, token.width);
            break;
        case Field::Hour12:
            // Hour 0 is written as 12 and hour 13 as 1.
            end = writeNumber(end, hour % 12 == 0 ? 12 : hour % 12, token.width);
            break;
        case Field::Minute:
            end = writeNumber(end, minute, token.width);
            break;
        case Field::Second:
            end = writeNumber(end, second, token.width);
            break;
        case Field::AmPm:
            // marker follows the AmPm tokens in order, which is the order of m_amTexts and
            // m_pmTexts.
            end = writeText(end, hour < 12 ? m_amTexts.at(marker) : m_pmTexts.at(marker));
            ++marker;
            break;
        }
    }
    // Only what was written is kept, since m_longest is an upper bound.
    out.truncate(end - start);
    return out;
}

} // namespace quorvel
