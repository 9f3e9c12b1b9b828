/*
 * Wraps one compiled ICU regular expression for search, capture and replacement on QStrings. Every
 * query sets its text on the shared compiled object under a mutex, runs, and resets, so one Regex
 * serves calls from several threads one at a time. QString's UTF-16 storage is handed to ICU in
 * place, and ICU's match offsets are UTF-16 units, the same as QString indices for mid. The
 * RegexAdditions functions compile a new Regex for every call.
 */
#include "RegexAdditions.h"

#include <QLoggingCategory>

#include <unicode/uregex.h>

#include <vector>

Q_LOGGING_CATEGORY(lcRegex, "quorvel.regex")

namespace quorvel {

namespace {

// QChar and UChar are both 16-bit UTF-16 units, so the text is read without conversion.
const UChar *uchars(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.constData());
}

int32_t length(const QString &text)
{
    return static_cast<int32_t>(text.size());
}

} // namespace

Regex::Regex(const QString &pattern, int timeLimitSteps)
{
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    // Flags 0 means default matching: case-sensitive, with "." not matching line ends.
    m_regex = uregex_open(uchars(pattern), length(pattern), 0, &parseError, &status);
    if (U_FAILURE(status)) {
        m_error = QString::fromLatin1(u_errorName(status));
        qCWarning(lcRegex) << "bad pattern" << pattern << m_error << "at" << parseError.offset;
        // A null handle marks the object invalid; every query then returns its empty result and
        // the destructor skips closing.
        m_regex = nullptr;
        return;
    }
    // Zero or a negative limit leaves matching unbounded.
    if (timeLimitSteps > 0) {
        status = U_ZERO_ERROR;
        uregex_setTimeLimit(m_regex, timeLimitSteps, &status);
    }
}

Regex::~Regex()
{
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

// Group 0 is the whole match; a group past the pattern's group count or one that took no part in
// the first match gives nothing.
std::optional<QString> Regex::capture(const QString &text, int group) const
{
    // The lock covers the whole setText-find-reset sequence, since the compiled object holds the
    // text and match state.
    QMutexLocker lock(&m_mutex);
    if (!m_regex)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m_regex, uchars(text), length(text), &status);
    if (U_FAILURE(status) || !uregex_find(m_regex, 0, &status) || U_FAILURE(status))
        return std::nullopt;
    if (group > uregex_groupCount(m_regex, &status))
        return std::nullopt;
    const int32_t start = uregex_start(m_regex, group, &status);
    const int32_t end = uregex_end(m_regex, group, &status);
    // Resetting before the status check leaves the matcher at the start for the next call even
    // when a group lookup failed.
    uregex_reset(m_regex, 0, &status);
    if (U_FAILURE(status) || start < 0)
        return std::nullopt;
    // For example, pattern "(\d+)" on "ab12c" with group 1 gives start 2, end 4 and so "12".
    return text.mid(start, end - start);
}

// One list per match in text order, each holding the whole match then every group; a group that
// took no part gives an empty text.
QList<QStringList> Regex::allCaptures(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    QList<QStringList> result;
    if (!m_regex)
        return result;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m_regex, uchars(text), length(text), &status);
    // Read once, since every match has the same number of groups.
    const int32_t groups = uregex_groupCount(m_regex, &status);
    while (U_SUCCESS(status) && uregex_findNext(m_regex, &status) && U_SUCCESS(status)) {
        QStringList match;
        for (int32_t g = 0; g <= groups; ++g) {
            const int32_t start = uregex_start(m_regex, g, &status);
            const int32_t end = uregex_end(m_regex, g, &status);
            match.append(start < 0 ? QString() : text.mid(start, end - start));
        }
        result.append(match);
    }
    // On a time-out the matches found so far are still returned.
    if (status == U_REGEX_TIME_OUT)
        qCWarning(lcRegex) << "match ran out of time";
    uregex_reset(m_regex, 0, &status);
    return result;
}

// The first entry of each capture list is group 0, the whole match.
QStringList Regex::allMatches(const QString &text) const
{
    QStringList result;
    for (const QStringList &match : allCaptures(text))
        result.append(match.first());
    return result;
}

// True when the pattern occurs anywhere in the text, not only when it covers the whole text.
bool Regex::matches(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_regex)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m_regex, uchars(text), length(text), &status);
    const bool found = uregex_find(m_regex, 0, &status);
    uregex_reset(m_regex, 0, &status);
    return U_SUCCESS(status) && found;
}

// Gives the text unchanged when the pattern is invalid or either ICU pass fails.
QString Regex::replaceAll(const QString &text, const QString &replacement) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_regex)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m_regex, uchars(text), length(text), &status);
    // Preflight for the size, then replace into a buffer of that size.
    const int32_t needed =
        uregex_replaceAll(m_regex, uchars(replacement), length(replacement), nullptr, 0, &status);
    // The sizing pass with no buffer reports the needed length with a buffer-overflow status,
    // which is the expected outcome here rather than a failure.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text;
    status = U_ZERO_ERROR;
    // One extra unit leaves room for ICU's terminating zero.
    std::vector<UChar> buffer(static_cast<size_t>(needed) + 1);
    // The sizing pass moved the matcher, so it starts again from the beginning before the real
    // replacement.
    uregex_reset(m_regex, 0, &status);
    const int32_t written = uregex_replaceAll(m_regex, uchars(replacement), length(replacement), buffer.data(),
                                              static_cast<int32_t>(buffer.size()), &status);
    if (U_FAILURE(status))
        return text;
    return QString(reinterpret_cast<const QChar *>(buffer.data()), written);
}

namespace RegexAdditions {

// Compiles the pattern anew on every call, without a time limit.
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
