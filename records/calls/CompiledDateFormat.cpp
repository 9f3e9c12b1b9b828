#include "CompiledDateFormat.h"

namespace quorvel {

namespace {

void appendNumber(QString &out, int value, int width)
{
    char16_t digits[8];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 8);
    for (int pad = count; pad < width; ++pad)
        out.append(u'0');
    while (count > 0)
        out.append(QChar(digits[--count]));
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
    for (const QChar c : m_format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u't')
            m_namesZone = true;
    }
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
            if (tokens.isEmpty() || tokens.last().field != Field::Literal)
                tokens.append(Token {});
            tokens.last().text.append(c);
            ++i;
            continue;
        }
        qsizetype repeat = 1;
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
        if (token.field != Field::AmPm && token.field != Field::Year2 && token.field != Field::Year4 && repeat > 2)
            return false;
        tokens.append(token);
        i += repeat;
    }
    for (Token &token : tokens) {
        if (token.field == Field::Hour12 && !twelveHours)
            token.field = Field::Hour24;
        if (token.field == Field::AmPm) {
            m_amTexts.append(m_locale.toString(QTime(1, 0), token.text));
            m_pmTexts.append(m_locale.toString(QTime(13, 0), token.text));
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
    const QDate date = local.date();
    const QTime time = local.time();
    const int year = date.year();
    if (year < 1 || year > 9999)
        return fallback(local);
    QString out;
    out.reserve(m_format.size() + 8);
    qsizetype marker = 0;
    for (const Token &token : m_tokens) {
        switch (token.field) {
        case Field::Literal:
            out.append(token.text);
            break;
        case Field::Day:
            appendNumber(out, date.day(), token.width);
            break;
        case Field::Month:
            appendNumber(out, date.month(), token.width);
            break;
        case Field::Year2:
            appendNumber(out, year % 100, 2);
            break;
        case Field::Year4:
            appendNumber(out, year, 4);
            break;
        case Field::Hour24:
            appendNumber(out, time.hour(), token.width);
            break;
        case Field::Hour12: {
            const int hour = time.hour() % 12;
            appendNumber(out, hour == 0 ? 12 : hour, token.width);
            break;
        }
        case Field::Minute:
            appendNumber(out, time.minute(), token.width);
            break;
        case Field::Second:
            appendNumber(out, time.second(), token.width);
            break;
        case Field::AmPm:
            out.append(time.hour() < 12 ? m_amTexts.at(marker) : m_pmTexts.at(marker));
            ++marker;
            break;
        }
    }
    return out;
}

} // namespace quorvel
