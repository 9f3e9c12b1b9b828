#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace quorvel {

// Formats dates with a Unicode date pattern ("dd.MM.yyyy HH:mm") in local time and the
// system's locale. The week-based year "Y" is read as the calendar year "y", so that calls on
// 30 and 31 December never show the next year.
class CallDateFormatter
{
public:
    explicit CallDateFormatter(const QString &pattern);
    ~CallDateFormatter();
    CallDateFormatter(const CallDateFormatter &) = delete;
    CallDateFormatter &operator=(const CallDateFormatter &) = delete;

    QString pattern() const { return m_pattern; }
    QString format(const QDateTime &date) const;

    // The system locale's pattern for a template of pattern letters (for example "ddMMyyyy"),
    // or the fallback when the locale offers none.
    static QString patternFromTemplate(const QString &skeleton, const QString &fallback);
    // Pattern letters "Y" outside quotes become "y".
    static QString withCalendarYear(const QString &pattern);

private:
    static QString bestPattern(const QByteArray &locale, const QString &skeleton, const QString &fallback);

    struct Private;
    std::unique_ptr<Private> d;
    QString m_pattern;
};

} // namespace quorvel
