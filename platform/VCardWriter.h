#pragma once

#include "AddressBookPerson.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

// Writes the vCards that Quorvel makes: a new person as a vCard 3.0 file of its own, and one
// more number added to an existing card with everything else in its file kept byte for byte.
class VCardWriter
{
public:
    static QByteArray newCard(const NewAddressBookPerson &person, const QString &uniqueId);

    // The file with one TEL added to the card of the person (its UID, or the id the reader gave
    // a card without one). Fails when the file holds no such card.
    static Result<QByteArray> appendPhone(const QByteArray &fileData, const QString &filePath,
                                          const QString &uniqueId, const QString &number, const QString &label);

    static QString escapeText(const QString &text);
    // Content lines longer than 75 bytes folded as the format asks, never inside a UTF-8 sequence.
    static QByteArray fold(const QByteArray &line, const QByteArray &newline = QByteArrayLiteral("\r\n"));
};

} // namespace quorvel
