#pragma once

#include <QString>

namespace quorvel {

// "addressbook://<id>" links: the person's vCard file opened with the desktop's default handler.
// Links are handled as text: as a URL the id would be taken for a host name and lower-cased.
namespace AddressBookLinks {

QString linkForUniqueId(const QString &uniqueId);
// The unique id in an "addressbook://" link, "" for any other link.
QString uniqueIdFromLink(const QString &link);
// Opens the person's file. False when the link is not an address-book link, the person is
// not in the shared address book, or the desktop could not open the file.
bool openLink(const QString &link);

} // namespace AddressBookLinks
} // namespace quorvel
