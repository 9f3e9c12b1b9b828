/*
 * Finds, reports and sets the applications that open links of a URL scheme, through the MIME type
 * x-scheme-handler/<scheme>. installedHandlers scans every installed desktop entry's MimeType list
 * and skips hidden entries. defaultHandler, applicationFile and displayNameForFile pass straight
 * to DesktopEntries. setDefaultHandler reads the user's mimeapps.list, edits its text with
 * withDefault and writes the whole file back.
 */
#include "SchemeHandlers.h"

#include "AtomicFile.h"
#include "DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quorvel::SchemeHandlers {

namespace {

QString mimeTypeOf(const QString &scheme)
{
    return QStringLiteral("x-scheme-handler/") + scheme;
}

} // namespace

QStringList installedHandlers(const QString &scheme)
{
    const QString mimeType = mimeTypeOf(scheme);
    QStringList ids;
    // Keyed by desktop file id, each value the file's path, which is what readGroups is given.
    const QHash<QString, QString> entries = DesktopEntries::installedEntries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const auto entry = DesktopEntries::readGroups(it.value()).value(QStringLiteral("Desktop Entry"));
        if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
            continue;
        // The match is exact and case-sensitive, and empty items from a trailing ";" are dropped.
        const QStringList types = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (types.contains(mimeType))
            ids << it.key();
    }
    // Hash order is unspecified, so sorting gives callers a stable list.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString defaultHandler(const QString &scheme)
{
    return DesktopEntries::defaultApplicationId(mimeTypeOf(scheme));
}

QString withDefault(const QString &text, const QString &mimeType, const QString &id)
{
    // The same edit as xdg-mime's: the type's first line in [Default Applications] is replaced,
    // or a line is added at the end of that group (before its trailing blank lines), or the group
    // is added at the end of the file.
    const QString line = mimeType + QLatin1Char('=') + id;
    const QString prefix = mimeType + QLatin1Char('=');
    QStringList lines = text.split(QLatin1Char('\n'));
    // The piece after a final newline is dropped, so the join plus "\n" below adds no new blank
    // line on each edit.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    int groupStart = -1;
    int groupEnd = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        // Any line starting with "[" after trimming is a group header, and the first header after
        // the group closes it.
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (groupStart >= 0 && groupEnd < 0)
                groupEnd = i;
            // Only the first [Default Applications] group is edited; a later one with the same
            // name just ends it.
            if (trimmed == QLatin1String("[Default Applications]") && groupStart < 0)
                groupStart = i;
            continue;
        }
        // The prefix includes "=", so callto does not match callto2, and a line with leading
        // blanks is not matched.
        if (groupStart >= 0 && groupEnd < 0 && lines.at(i).startsWith(prefix)) {
            lines[i] = line;
            // Only the first matching line is replaced; any later duplicates stay as they were.
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    if (groupStart < 0) {
        // A blank line separates the new group from existing text; empty text gets the group
        // alone.
        if (!lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("[Default Applications]") << line;
    } else {
        int at = groupEnd < 0 ? static_cast<int>(lines.size()) : groupEnd;
        // The walk stops just below the header, so the new line always follows it, even in a group
        // of blank lines.
        while (at > groupStart + 1 && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, line);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Result<bool> setDefaultHandler(const QString &scheme, const QString &id)
{
    const QString path = DesktopEntries::userMimeappsList();
    QString text;
    QFile in(path);
    // A missing file starts the edit from empty text.
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            return Result<bool>::failure(1, QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
        text = QString::fromUtf8(in.readAll());
        in.close();
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result<bool>::failure(1, QStringLiteral("cannot make the folder of %1").arg(path));
    // Other programs' choices live in the same file: it is replaced whole or not at all.
    const Result<void> written
        = AtomicFile::write(path, withDefault(text, mimeTypeOf(scheme), id).toUtf8(), AtomicFile::Access::Public);
    if (!written)
        return Result<bool>::failure(1, QStringLiteral("cannot write %1: %2").arg(path, written.message()));
    return true;
}

QString applicationFile(const QString &id)
{
    return DesktopEntries::desktopFilePath(id);
}

QString displayNameForFile(const QString &file)
{
    return DesktopEntries::localizedValue(DesktopEntries::readGroups(file), QStringLiteral("Name"));
}

} // namespace quorvel::SchemeHandlers
