/*
 * Formats dates with ICU date patterns and derives the patterns the application shows. A
 * CallDateFormatter opens one ICU formatter for its pattern, in the local zone or in UTC, and
 * format() writes dates with it. The static helpers work apart from any instance. One reads the
 * call date format from the current preferences, which is a Qt format and is written by QLocale.
 * Another asks ICU's pattern generator for the locale's day pattern and keeps each answer in a
 * process-wide cache under a mutex. Others cut a Qt format into its date and time parts, and turn
 * week-based years into calendar years.
 */
#include "CallDateFormatter.h"

#include "QVPreferences.h"
#include "QVPreferencesManager.h"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace quorvel {

namespace {

bool isCLocale()
{
    return QLocale().language() == QLocale::C;
}

QByteArray icuLocale()
{
    // ICU receives "en_US_POSIX" for Qt's C locale, and otherwise the Qt locale name, such as
    // "de_DE".
    return isCLocale() ? QByteArrayLiteral("en_US_POSIX") : QLocale().name().toLatin1();
}

const UChar *utf16(const QString &text)
{
    // Reuses the QString's UTF-16 storage as ICU's UChar array. The pointer is valid only while
    // the text is alive and unchanged.
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

struct CallDateFormatter::Private
{
    UDateFormat *format = nullptr;
};

CallDateFormatter::CallDateFormatter(const QString &pattern, Zone zone)
    : d(std::make_unique<Private>()), m_pattern(withCalendarYear(pattern))
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale();
    // The zone id "UTC", zero-terminated; its length of 3 is passed explicitly. For Zone::Local, a
    // null id of length 0 leaves ICU on its default zone.
    static const UChar utc[] = { u'U', u'T', u'C', 0 };
    d->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), zone == Zone::Utc ? utc : nullptr,
        zone == Zone::Utc ? 3 : 0, utf16(m_pattern),
        static_cast<int32_t>(m_pattern.size()), &status);
    // After a failed open, format stays null, and every later format() call returns an empty
    // string.
    if (U_FAILURE(status)) {
        udat_close(d->format);
        d->format = nullptr;
    }
}

CallDateFormatter::~CallDateFormatter()
{
    if (d->format)
        udat_close(d->format);
}

QString CallDateFormatter::format(const QDateTime &date) const
{
    if (!d->format || !date.isValid())
        return QString();
    // A 128-unit stack buffer serves most patterns. When ICU reports an overflow, it has returned
    // the full length, and a second call writes into a QString of exactly that length (for example
    // 200 units).
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    // A QDateTime in milliseconds since the epoch is exactly ICU's UDate unit, so no zone
    // conversion happens here.
    const auto when = static_cast<UDate>(date.toMSecsSinceEpoch());
    int32_t length = udat_format(d->format, when, buffer, 128, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        QString text(length, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        udat_format(d->format, when, reinterpret_cast<UChar *>(text.data()), length, nullptr, &status);
        return U_FAILURE(status) ? QString() : text;
    }
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

QString CallDateFormatter::callDatePattern()
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    const QString pattern = current ? current->dateFormatString() : QString();
    // An empty or missing preference gives the fixed "dd.MM.yyyy HH:mm".
    return pattern.isEmpty() ? QStringLiteral("dd.MM.yyyy HH:mm") : pattern;
}

QString CallDateFormatter::formatCallDate(const QDateTime &date)
{
    // The row format is a Qt date format, written by Qt as the rows are.
    return date.isValid() ? QLocale().toString(date.toLocalTime(), callDatePattern()) : QString();
}

QString CallDateFormatter::dayPattern()
{
    return patternFromTemplate(QStringLiteral("ddMMyyyy"), QStringLiteral("dd.MM.yyyy"));
}

namespace {

// Where the time fields of a Qt date format begin: the first hour or day-period letter outside
// quotes.
qsizetype timeStart(const QString &pattern)
{
    // A quote toggles the quoted state, so letters inside quotes are skipped. With no time letter
    // at all, the whole pattern counts as the date part.
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && QStringView(u"HhAa").contains(c))
            return i;
    }
    return pattern.size();
}

} // namespace

QString CallDateFormatter::datePartOf(const QString &pattern)
{
    // Example: "dd.MM.yyyy 'at' HH:mm" is cut at "H" to "dd.MM.yyyy 'at'". The loop then finds the
    // quote opening at index 11 and leaves "dd.MM.yyyy". A closing quote with no opening one stops
    // the loop and keeps the text as it is.
    QString part = pattern.left(timeStart(pattern)).trimmed();
    // A joining comma or quoted word ("'at'") between the parts goes with the cut.
    for (;;) {
        if (part.endsWith(u',')) {
            part = part.chopped(1).trimmed();
        } else if (part.endsWith(u'\'') && part.size() > 1) {
            const qsizetype open = part.lastIndexOf(u'\'', part.size() - 2);
            if (open < 0)
                break;
            part = part.left(open).trimmed();
        } else {
            break;
        }
    }
    return part;
}

QString CallDateFormatter::timePartOf(const QString &pattern)
{
    return pattern.mid(timeStart(pattern)).trimmed();
}

QString CallDateFormatter::formatDay(const QDate &day) const
{
    return format(QDateTime(day, QTime(12, 0), Qt::UTC));
}

QString CallDateFormatter::patternFromTemplate(const QString &skeleton, const QString &fallback)
{
    // Building the locale's pattern generator costs far more than a list page: each answer is
    // kept for the locale and template it was made for.
    static QMutex mutex;
    static QHash<QString, QString> known;
    // The C locale gets the fallback at once, without ICU and without the cache.
    if (isCLocale())
        return withCalendarYear(fallback);
    const QByteArray locale = icuLocale();
    // The key joins locale, skeleton and fallback with newlines, for example
    // "de_DE\nddMMyyyy\ndd.MM.yyyy".
    const QString key = QString::fromLatin1(locale) + u'\n' + skeleton + u'\n' + fallback;
    {
        QMutexLocker lock(&mutex);
        const auto found = known.constFind(key);
        if (found != known.constEnd())
            return found.value();
    }
    // The generator runs outside the lock. Two threads may both compute one key; the later insert
    // then replaces an equal answer.
    const QString pattern = bestPattern(locale, skeleton, fallback);
    QMutexLocker lock(&mutex);
    known.insert(key, pattern);
    return pattern;
}

QString CallDateFormatter::bestPattern(const QByteArray &locale, const QString &skeleton, const QString &fallback)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator *generator = udatpg_open(locale.constData(), &status);
    if (U_FAILURE(status))
        return fallback;
    UChar buffer[128];
    const int32_t length = udatpg_getBestPattern(
        generator, utf16(skeleton), static_cast<int32_t>(skeleton.size()), buffer, 128, &status);
    // The generator is closed before the status is checked, so it is released on every path after
    // a successful open.
    udatpg_close(generator);
    // On a failure or an empty answer the fallback is returned as given, without the year rewrite.
    if (U_FAILURE(status) || length <= 0)
        return fallback;
    return withCalendarYear(QString(reinterpret_cast<const QChar *>(buffer), length));
}

QString CallDateFormatter::withCalendarYear(const QString &pattern)
{
    // Example: "'Year' YYYY" becomes "'Year' yyyy"; the Y inside the quotes is kept.
    QString result = pattern;
    bool quoted = false;
    for (QChar &c : result) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'Y')
            c = u'y';
    }
    return result;
}

} // namespace quorvel
