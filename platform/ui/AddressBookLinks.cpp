#include "AddressBookLinks.h"

#include "AddressBook.h"

#include <QDesktopServices>
#include <QUrl>

namespace quorvel::AddressBookLinks {

namespace {
const QString prefix = QStringLiteral("addressbook://");
}

QString linkForUniqueId(const QString &uniqueId)
{
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(uniqueId));
}

QString uniqueIdFromLink(const QString &link)
{
    // The scheme is matched in any letter case; any other link gives "".
    if (!link.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    return QUrl::fromPercentEncoding(link.mid(prefix.size()).toUtf8());
}

bool openLink(const QString &link)
{
    const QString id = uniqueIdFromLink(link);
    if (id.isEmpty())
        return false;
    // Without a shared address book, or without a file for the id, nothing is opened.
    const std::shared_ptr<AddressBook> book = AddressBook::shared();
    const QString path = book ? book->filePathForUniqueId(id) : QString();
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace quorvel::AddressBookLinks
