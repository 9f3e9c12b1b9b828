#pragma once

#include "ContactTriple.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quorvel {

class QVCallinglist;

// The caller's name for a number: the store's name cache first, then the address book, whose
// answer is cached. Used for every incoming call, every dialled number and each voicemail or fax.
class CallerNames
{
public:
    // With the shared store, or with the given one (nullptr: the address book alone). The shared
    // store is asked only when it is open: while it is being opened (checked for damage) the
    // address book answers alone, at once.
    static ContactTriple searchNameForPhonenumber(const QString &number);
    static ContactTriple searchNameForPhonenumber(const QString &number, QVCallinglist *store);

    // Whether the shared store's name cache could not be asked just now because the store is
    // being opened.
    static bool storeIsOpening();
    // Asks the whole chain again on a pooled thread once the shared store is open, and hands
    // the answer to done on the main thread (context's thread; dropped when context is gone).
    static void searchNameWhenStoreOpens(
        const QString &number, QObject *context, std::function<void(const ContactTriple &)> done);

    // The number the chain looks up: "(030) 123" as its digits, "030 123 (work)" as the digits
    // before the bracket.
    static QString lookupNumber(const QString &number);
};

} // namespace quorvel
