/*
 * Holds the process-wide address book behind one mutex, so shared, setShared and resetShared may
 * be called from any thread.
 */
#include "AddressBook.h"

#include "VCardAddressBook.h"

#include <QMutex>

namespace quorvel {

namespace {

struct SharedBook
{
    QMutex mutex;
    std::shared_ptr<AddressBook> book;
    bool set = false;
};

SharedBook &sharedBook()
{
    static SharedBook s;
    return s;
}

} // namespace

std::shared_ptr<AddressBook> AddressBook::shared()
{
    SharedBook &s = sharedBook();
    QMutexLocker lock(&s.mutex);
    // The flag, not the pointer, decides: a null book put in by setShared stays null rather than
    // being rebuilt from the folder.
    if (!s.set) {
        s.book = std::make_shared<VCardAddressBook>(VCardAddressBook::configuredFolder());
        s.set = true;
    }
    return s.book;
}

void AddressBook::setShared(std::shared_ptr<AddressBook> book)
{
    SharedBook &s = sharedBook();
    QMutexLocker lock(&s.mutex);
    s.book = std::move(book);
    s.set = true;
}

void AddressBook::resetShared()
{
    SharedBook &s = sharedBook();
    QMutexLocker lock(&s.mutex);
    s.book.reset();
    s.set = false;
}

} // namespace quorvel
