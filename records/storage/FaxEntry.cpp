/*
 * Turns a fax PDF's remote path into a FaxEntry. It splits the last path component on "_" into
 * date, time and sender pieces, then uses a digit test to decide whether the sender is a number to
 * look up or a name to tidy.
 */
#include "FaxEntry.h"

#include <QStringList>

namespace quorvel {

namespace {

// True as soon as one character is a digit; an empty text gives false.
bool containsDigit(const QString &text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

// "anonym" -> "Anonym", "max MUSTERMANN" -> "Max Mustermann".
QString capitalizedWords(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result;
}

} // namespace

std::optional<FaxEntry> FaxEntry::fromPath(const QString &remotePath)
{
    FaxEntry entry;
    entry.path = remotePath;
    const QString name = remotePath.section(QLatin1Char('/'), -1);
    const QStringList parts = name.split(QLatin1Char('_'));
    // A name with fewer than three "_"-pieces still yields an entry, with time "00:00", the epoch
    // day and no sender.
    if (parts.size() < 3) {
        entry.callTime = QStringLiteral("00:00");
        entry.callTimestamp = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
        return entry;
    }
    // The hour.minute piece becomes hour:minute, e.g. "14.05" gives "14:05".
    entry.callTime = QString(parts.at(1)).replace(QLatin1Char('.'), QLatin1Char(':'));
    // The date piece reads day.month.yy; "20" is put in front of the two-digit year, so "09"
    // becomes the year 2009.
    const QStringList date = parts.at(0).split(QLatin1Char('.'));
    if (date.size() < 3) {
        entry.callTimestamp = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    } else {
        // A date that does not read as one stays invalid and the fax has no day to be listed under.
        const QDate day(QString(QStringLiteral("20") + date.at(2)).toInt(), date.at(1).toInt(), date.at(0).toInt());
        entry.callTimestamp = QDateTime(day, QTime(0, 0), Qt::LocalTime);
    }
    // Only the second "."-piece of the sender part is kept, e.g. "Fax.12345.pdf" gives "12345".
    const QStringList sender = parts.at(2).split(QLatin1Char('.'));
    if (sender.size() < 2)
        return std::nullopt;
    entry.phoneNumber = containsDigit(sender.at(1)) ? sender.at(1) : capitalizedWords(sender.at(1));
    return entry;
}

bool FaxEntry::hasNumber() const
{
    return containsDigit(phoneNumber);
}

} // namespace quorvel
