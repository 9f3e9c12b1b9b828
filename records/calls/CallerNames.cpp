/*
 * Resolves a phone number to a caller contact: the number is reduced by lookupNumber, looked up in
 * the store's name cache, and otherwise in the address book, whose non-empty answers are written
 * back into the cache. When the shared store is still opening, searchNameWhenStoreOpens repeats
 * the search on a pooled thread and delivers the result on context's thread.
 */
#include "CallerNames.h"

#include "QVCallinglist.h"
#include "SearchingAdditions.h"
#include "adressbooksearch.h"

#include <QPointer>
#include <QThreadPool>

namespace quorvel {

namespace {

QString digitsOf(const QString &text)
{
    // Removes every character that is not a decimal digit.
    return SearchingAdditions::stringByReplacingCharactersInSet(text, CharacterSet::decimalDigits().inverted(), QString());
}

} // namespace

QString CallerNames::lookupNumber(const QString &number)
{
    // A number without "(" is used exactly as given, not reduced to digits.
    if (!number.contains(QLatin1Char('(')))
        return number;
    if (number.startsWith(QLatin1Char('(')) && number.endsWith(QLatin1Char(')')))
        return digitsOf(number);
    // Otherwise only the digits before the first "(" count: "030 123 (work)" gives "030123".
    return digitsOf(number.left(number.indexOf(QLatin1Char('('))));
}

ContactTriple CallerNames::searchNameForPhonenumber(const QString &number)
{
    return searchNameForPhonenumber(number, QVCallinglist::sharedInstanceIfOpen());
}

bool CallerNames::storeIsOpening()
{
    return QVCallinglist::sharedInstanceIsOpening();
}

void CallerNames::searchNameWhenStoreOpens(
    const QString &number, QObject *context, std::function<void(const ContactTriple &)> done)
{
    QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start([number, receiver, done = std::move(done)] {
        // Waits here, off the thread that answers the user, for the opening to end.
        const ContactTriple contact = searchNameForPhonenumber(number, QVCallinglist::sharedInstance());
        // The context is checked before posting and again when the posted call runs, since it may
        // be destroyed in between.
        if (!receiver)
            return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [receiver, done, contact] {
                if (receiver)
                    done(contact);
            },
            Qt::QueuedConnection);
    });
}

ContactTriple CallerNames::searchNameForPhonenumber(const QString &number, QVCallinglist *store)
{
    // A number that cleans to nothing has no caller: "" would match every empty book value.
    const QString t = lookupNumber(number);
    if (t.isEmpty())
        return {};
    if (store) {
        if (const auto cached = store->searchCallerNameForPhoneNumber(t))
            return *cached;
    }
    const ContactTriple found = adressbooksearch::searchAdressbookForPhoneNew(t, adressbooksearch::currentPrefixis());
    // Only found names are cached, so a miss is asked of the address book again next time.
    if (!found.name.isEmpty() && store)
        store->insertCallerWithName(found.name, t, found.abid, found.label);
    return found;
}

} // namespace quorvel
