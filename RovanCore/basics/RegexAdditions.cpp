/*
 * Wraps an ICU regular expression behind a mutex, because the compiled object holds the text and
 * position of the current match. Each operation locks, binds the text and a step limit through
 * setText, searches, and resets the position before unlocking. For patterns starting with a plain
 * ".*", first-match operations use a second, line-anchored copy; operations over every match use
 * the original. An invalid pattern leaves m_regex null, and every operation then returns its empty
 * result or the text unchanged. The RegexAdditions functions compile a fresh Regex for each call,
 * with the default limit.
 */
#include "RegexAdditions.h"

#include <QLoggingCategory>

#include <unicode/uregex.h>

#include <limits>
#include <vector>

Q_LOGGING_CATEGORY(lcRegex, "quorvel.regex")

namespace quorvel {

namespace {

const UChar *uchars(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.constData());
}

int32_t length(const QString &text)
{
    return static_cast<int32_t>(text.size());
}

URegularExpression *openPattern(const QString &pattern, UParseError *parseError, UErrorCode *status)
{
    // Flags 0: case-sensitive, "^" and "$" only at the text's ends, and "." not matching line
    // ends.
    return uregex_open(uchars(pattern), length(pattern), 0, parseError, status);
}

// A match starting anywhere in a line can start at the line's beginning as well, since ".*" takes
// up the characters before it; so the first match of ".*X" is the first match of ".*X" anchored at
// a line start. Only the first match: later matches of an unanchored search may begin mid-line.
// Patterns with alternatives are left alone, as a branch without ".*" may start anywhere.
bool startsWithDotStar(const QString &pattern)
{
    if (!pattern.startsWith(QLatin1String(".*")) || pattern.contains(QLatin1Char('|')))
        return false;
    // A quantifier right after ".*" (lazy "?", possessive "+", another "*" or a "{n,m}" count)
    // makes it something other than a plain greedy run, so the rewrite is not applied.
    const QChar next = pattern.size() > 2 ? pattern.at(2) : QChar();
    return next != QLatin1Char('?') && next != QLatin1Char('+') && next != QLatin1Char('*')
        && next != QLatin1Char('{');
}

void warnTimeOut(UErrorCode status)
{
    if (status == U_REGEX_TIME_OUT)
        qCWarning(lcRegex) << "match ran out of time";
}

} // namespace

Regex::Regex(const QString &pattern, int timeLimitSteps)
    : m_timeLimitSteps(qMax(0, timeLimitSteps))
{
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    m_regex = openPattern(pattern, &parseError, &status);
    if (U_FAILURE(status)) {
        // u_errorName gives the ICU code's name, such as U_REGEX_RULE_SYNTAX; it is kept for
        // errorString.
        m_error = QString::fromLatin1(u_errorName(status));
        qCWarning(lcRegex) << "bad pattern" << pattern << m_error << "at" << parseError.offset;
        m_regex = nullptr;
        return;
    }
    if (startsWithDotStar(pattern)) {
        status = U_ZERO_ERROR;
        // "(?m:^)" turns on multi-line mode for this anchor alone, so the rest of the pattern
        // keeps its own options.
        m_firstMatch = openPattern(QStringLiteral("(?m:^)") + pattern, &parseError, &status);
        if (U_FAILURE(status))
            m_firstMatch = nullptr;
    }
}

Regex::~Regex()
{
    if (m_firstMatch)
        uregex_close(m_firstMatch);
    if (m_regex)
        uregex_close(m_regex);
}

bool Regex::isValid() const
{
    return m_regex != nullptr;
}

QString Regex::errorString() const
{
    return m_error;
}

int Regex::defaultTimeLimitSteps(qsizetype textLength)
{
    // A linear scan takes roughly one step per few thousand characters.
    return static_cast<int>(qMin<qsizetype>(500 + textLength / 100, std::numeric_limits<int32_t>::max()));
}

URegularExpression *Regex::setText(URegularExpression *regex, const QString &text) const
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU skips a call once status holds a failure, so the one check after both calls covers them.
    // ICU does not copy the text, so the QString must outlive the search; each caller uses it only
    // within its own call.
    uregex_setTimeLimit(regex, m_timeLimitSteps > 0 ? m_timeLimitSteps : defaultTimeLimitSteps(text.size()), &status);
    uregex_setText(regex, uchars(text), length(text), &status);
    return U_SUCCESS(status) ? regex : nullptr;
}

std::optional<QString> Regex::capture(const QString &text, int group) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_regex)
        return std::nullopt;
    URegularExpression *regex = setText(m_firstMatch ? m_firstMatch : m_regex, text);
    if (!regex)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = uregex_find(regex, 0, &status);
    warnTimeOut(status);
    std::optional<QString> result;
    // A group number above the pattern's count yields nothing instead of an ICU error;
    // uregex_start gives -1 for a group that took no part.
    if (found && U_SUCCESS(status) && group <= uregex_groupCount(regex, &status)) {
        const int32_t start = uregex_start(regex, group, &status);
        const int32_t end = uregex_end(regex, group, &status);
        if (U_SUCCESS(status) && start >= 0)
            result = text.mid(start, end - start);
    }
    status = U_ZERO_ERROR;
    // The status starts fresh, so an earlier failure cannot make the reset a no-op.
    uregex_reset(regex, 0, &status);
    return result;
}

QList<QStringList> Regex::allCaptures(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    QList<QStringList> result;
    // Uses m_regex, never m_firstMatch, since the anchored copy is only sure to find the first
    // match.
    if (!m_regex || !setText(m_regex, text))
        return result;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = uregex_groupCount(m_regex, &status);
    // The loop ends after the last match or at a failure such as a time-out; matches collected
    // before a time-out stay in the result.
    while (U_SUCCESS(status) && uregex_findNext(m_regex, &status) && U_SUCCESS(status)) {
        QStringList match;
        for (int32_t g = 0; g <= groups; ++g) {
            const int32_t start = uregex_start(m_regex, g, &status);
            const int32_t end = uregex_end(m_regex, g, &status);
            // A start of -1 marks a group that took no part; it is stored as an empty string, so
            // every row has groups + 1 entries.
            match.append(start < 0 ? QString() : text.mid(start, end - start));
        }
        result.append(match);
    }
    warnTimeOut(status);
    status = U_ZERO_ERROR;
    uregex_reset(m_regex, 0, &status);
    return result;
}

QStringList Regex::allMatches(const QString &text) const
{
    QStringList result;
    for (const QStringList &match : allCaptures(text))
        result.append(match.first());
    return result;
}

bool Regex::matches(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_regex)
        return false;
    URegularExpression *regex = setText(m_firstMatch ? m_firstMatch : m_regex, text);
    if (!regex)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = uregex_find(regex, 0, &status);
    warnTimeOut(status);
    const bool matched = U_SUCCESS(status) && found;
    status = U_ZERO_ERROR;
    uregex_reset(regex, 0, &status);
    return matched;
}

QString Regex::replaceAll(const QString &text, const QString &replacement) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_regex)
        return text;
    if (!setText(m_regex, text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    // Preflight for the size, then replace into a buffer of that size.
    const int32_t needed =
        uregex_replaceAll(m_regex, uchars(replacement), length(replacement), nullptr, 0, &status);
    // A preflight without a buffer normally ends in U_BUFFER_OVERFLOW_ERROR while still returning
    // the needed length. Any other failure, a time-out included, leaves the text unchanged.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        warnTimeOut(status);
        return text;
    }
    status = U_ZERO_ERROR;
    // The extra unit leaves room for the terminator ICU writes when it fits.
    std::vector<UChar> buffer(static_cast<size_t>(needed) + 1);
    // The preflight ran the matcher to the end, so it must be rewound before the real pass.
    uregex_reset(m_regex, 0, &status);
    const int32_t written = uregex_replaceAll(m_regex, uchars(replacement), length(replacement), buffer.data(),
                                              static_cast<int32_t>(buffer.size()), &status);
    if (U_FAILURE(status))
        return text;
    return QString(reinterpret_cast<const QChar *>(buffer.data()), written);
}

namespace RegexAdditions {

std::optional<QString> stringByMatching(const QString &text, const QString &pattern, int group)
{
    return Regex(pattern).capture(text, group);
}

QList<QStringList> arrayOfCaptureComponentsMatchedByRegex(const QString &text, const QString &pattern)
{
    return Regex(pattern).allCaptures(text);
}

QStringList componentsMatchedByRegex(const QString &text, const QString &pattern)
{
    return Regex(pattern).allMatches(text);
}

bool isMatchedByRegex(const QString &text, const QString &pattern)
{
    return Regex(pattern).matches(text);
}

QString stringByReplacingOccurrencesOfRegex(const QString &text, const QString &pattern, const QString &replacement)
{
    return Regex(pattern).replaceAll(text, replacement);
}

} // namespace RegexAdditions
} // namespace quorvel
