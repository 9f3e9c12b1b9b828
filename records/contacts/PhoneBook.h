#pragma once

#include "PhoneBookEntry.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

namespace quorvel {

class AddressBook;

// The in-memory index of every phone number in the address book, for the dial window and its
// contact search. Built on first use; follows changes that other programs make to the book and
// announces each update with "PhoneBookDidChangeNotification" (bursts coalesced into one).
class PhoneBook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneBook)

public:
    using EntryPtr = std::shared_ptr<PhoneBookEntry>;

    static inline const QString didChangeNotification = QStringLiteral("PhoneBookDidChangeNotification");

    // The process-wide index over the shared address book.
    static PhoneBook &sharedInstance();

    // An index over the given book, filled at once (nullptr: an empty index). Prefixes for the
    // numbers come from the current location.
    explicit PhoneBook(std::shared_ptr<AddressBook> book, QObject *parent = nullptr);
    ~PhoneBook() override;

    QList<EntryPtr> allEntries() const;
    EntryPtr entryForUniqueID(const QString &uniqueID) const;
    // The first entry, in list order, whose unifiedPhoneNumber equals that of the argument. The
    // argument does not go through the location's prefixes.
    EntryPtr entryForNumber(const QString &number) const;
    QList<EntryPtr> filteredEntriesUsingPredicate(const std::function<bool(const PhoneBookEntry &)> &predicate) const;

    void addEntry(const EntryPtr &entry);
    void removeEntryForUniqueID(const QString &uniqueID);

    void fillWithAddressBookEntries();
    // Merges the book's current state in by identifier; entries not taken from the book stay.
    void updateWithAddressBookEntries();
    // The book was changed by another program.
    void databaseDidChange();

signals:
    // Told before and after the entries change, for models that show them.
    void entriesAboutToChange();
    void entriesChanged();

private:
    void addEntryLocked(const EntryPtr &entry);
    void removeEntryLocked(const QString &uniqueID);
    void schedulePost();

    std::shared_ptr<AddressBook> m_book;
    mutable QMutex m_mutex;
    QList<EntryPtr> m_allEntries;
    QHash<QString, EntryPtr> m_entriesByUniqueID;
    // unifiedPhoneNumber -> first entry in list order; rebuilt lazily after a change.
    mutable QHash<QString, EntryPtr> m_byNumber;
    mutable bool m_byNumberValid = false;
    bool m_postPending = false;
};

} // namespace quorvel
