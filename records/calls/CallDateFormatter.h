#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace quorvel {

// Formats dates with a Unicode date pattern ("dd.MM.yyyy HH:mm") in local time and the
// application's locale. The week-based year "Y" is read as the calendar year "y", so that calls on
// 30 and 31 December never show the next year.
class CallDateFormatter
{
public:
    // Local dates, or dates given as a local date at noon UTC: a formatter in UTC writes the
    // day of such a date whatever zone ICU itself has found.
    enum class Zone { Local, Utc };
    explicit CallDateFormatter(const QString &pattern, Zone zone = Zone::Local);
    ~CallDateFormatter();
    CallDateFormatter(const CallDateFormatter &) = delete;
    CallDateFormatter &operator=(const CallDateFormatter &) = delete;

    QString pattern() const { return m_pattern; }
    QString format(const QDateTime &date) const;
    // The day of a date with a pattern of day, month and year only (a formatter in UTC).
    QString formatDay(const QDate &day) const;

    // The locale's pattern for a template of pattern letters (for example "ddMMyyyy"), or the
    // fallback when the locale offers none. The locale is the application's (QLocale()), the one
    // the location's row format comes from; the C locale has no patterns of its own, so it
    // gets the fallback, as the row format does.
    static QString patternFromTemplate(const QString &skeleton, const QString &fallback);
    // Pattern letters "Y" outside quotes become "y".
    static QString withCalendarYear(const QString &pattern);

    // The one form of a call's date and time wherever one is shown (list rows, status line,
    // memos, notifications): the current location's row format (a Qt date format),
    // "dd.MM.yyyy HH:mm" without one; written by Qt in the application's locale.
    static QString callDatePattern();
    static QString formatCallDate(const QDateTime &date);
    // The one form of a day wherever one heads a group (the call list's day headers, the
    // voicemail and fax groups): the locale's numeric day, month and year.
    static QString dayPattern();
    // A Qt date format cut before its first time field: the date part and the time part, each
    // trimmed ("dd.MM.yyyy HH:mm" gives "dd.MM.yyyy" and "HH:mm"). A part may be empty.
    static QString datePartOf(const QString &pattern);
    static QString timePartOf(const QString &pattern);

private:
    static QString bestPattern(const QByteArray &locale, const QString &skeleton, const QString &fallback);

    struct Private;
    std::unique_ptr<Private> d;
    QString m_pattern;
};

} // namespace quorvel
