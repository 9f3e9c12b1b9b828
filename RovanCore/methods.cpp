#include "methods.h"

#include "LocalizedStrings.h"

#include <QCryptographicHash>

namespace quorvel {

QString methods::md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString methods::localizedStringForKey(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

} // namespace quorvel
