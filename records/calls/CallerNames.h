#pragma once

#include "ContactTriple.h"

#include <QString>

namespace quorvel {

class QVCallinglist;

// The caller's name for a number: the store's name cache first, then the address book, whose
// answer is cached. Used for every incoming call, every dialled number and each voicemail or fax.
class CallerNames
{
public:
    // With the shared store, or with the given one (nullptr: the address book alone).
    static ContactTriple searchNameForPhonenumber(const QString &number);
    static ContactTriple searchNameForPhonenumber(const QString &number, QVCallinglist *store);

    // The number the chain looks up: "(030) 123" as its digits, "030 123 (work)" as the digits
    // before the bracket.
    static QString lookupNumber(const QString &number);
};

} // namespace quorvel
