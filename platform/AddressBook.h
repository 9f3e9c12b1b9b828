#pragma once

#include "AddressBookPerson.h"
#include "Result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

// The user's address book as the program sees it: people with names, company flag, phone
// values with labels and stable identifiers, pictures, groups, the "me" card, a name search,
// adding people and numbers, and a signal when someone else changed it.
//
// Thread-safe: lookups run on worker threads as well as on the main thread.
class AddressBook : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AddressBook() override = default;

    // The shared address book: a folder of vCard files (see VCardAddressBook), created on first
    // use. Returns nullptr only when a test removed it with setShared(nullptr).
    static std::shared_ptr<AddressBook> shared();
    // Replaces the shared address book (tests, or after the folder setting changed).
    static void setShared(std::shared_ptr<AddressBook> book);
    // Forgets the shared address book, so that the next shared() builds it from the settings.
    static void resetShared();

    // Everybody, in the address book's order.
    virtual QList<AddressBookPerson> people() const = 0;
    virtual std::optional<AddressBookPerson> personWithUniqueId(const QString &uniqueId) const = 0;
    // People whose first name, last name or organisation contains the text, ignoring case.
    virtual QList<AddressBookPerson> searchPeople(const QString &text) const = 0;
    virtual QList<AddressBookGroup> groups() const = 0;
    // The unique id of the "me" card, "" when none is set or it is not in the book.
    virtual QString meUniqueId() const = 0;

    // Adds a person; answers its unique id.
    virtual Result<QString> addPerson(const NewAddressBookPerson &person) = 0;
    // Adds one phone value to a person.
    virtual Result<void> addPhone(const QString &uniqueId, const QString &number, const QString &label) = 0;

    // The file that holds a person ("" when unknown), for opening the card in another program.
    virtual QString filePathForUniqueId(const QString &uniqueId) const = 0;

signals:
    // The book was changed by another program. Bursts of changes come as one signal.
    void databaseChangedExternally();
};

} // namespace quorvel
