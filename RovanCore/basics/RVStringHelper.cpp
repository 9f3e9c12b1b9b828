/*
 * Builds URL-safe text by percent-encoding a per-character byte mix, and wraps literal replacement
 * so that an empty target leaves the text untouched.
 */
#include "RVStringHelper.h"

#include <QByteArray>

namespace quorvel {

QString RVStringHelper::urlencode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // Example: "ä" (U+00E4) becomes the single byte E4 and so "%E4", while "€" becomes its
        // three UTF-8 bytes.
        if (c.unicode() <= 0xFF)
            bytes.append(static_cast<char>(c.unicode()));
        else
            bytes.append(QString(c).toUtf8());
    }
    return QString::fromLatin1(bytes.toPercentEncoding());
}

QString RVStringHelper::replaceStringTarget(const QString &target, const QString &replacement, const QString &text)
{
    // An empty target would otherwise insert the replacement between every character.
    if (target.isEmpty())
        return text;
    QString copy = text;
    copy.replace(target, replacement, Qt::CaseSensitive);
    return copy;
}

} // namespace quorvel
