#pragma once

#include "ContactSearch.h"
#include "PhoneBook.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace quorvel {

// The contact search's results: the phone index and the names the call store knows, sorted by
// first name, filtered by the search predicate, with at most one selected result. The folded
// search fields are renewed when the index or the store's names change, never per keystroke.
class PhoneEntriesController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneEntriesController)

public:
    using EntryPtr = PhoneBook::EntryPtr;

    explicit PhoneEntriesController(PhoneBook *phoneBook, QObject *parent = nullptr);

    void setFilterPredicate(const ContactSearchPredicate &predicate);
    const QList<EntryPtr> &arrangedObjects() const { return m_arranged; }
    // Sorted; empty when nothing is selected.
    QList<int> selectionIndexes() const;
    QList<EntryPtr> selectedObjects() const;
    void setSelectionIndex(int index);
    void clearSelection() { setSelectionIndex(-1); }
    void selectNext();
    void selectPrevious();

    // Re-reads the index; the program calls it when the index changed.
    void reloadContent();
    // The store's names, as entries of their own beside the index's (folded here, once).
    void setStoreEntries(const QList<EntryPtr> &entries);
    const QList<EntryPtr> &storeEntries() const { return m_storeEntries; }
    // An entry of the index, else of the store's names, by its unique id or by its number.
    EntryPtr entryForUniqueID(const QString &uniqueID) const;
    EntryPtr entryForNumber(const QString &number) const;

signals:
    void arrangedObjectsChanged();
    void selectionIndexesChanged();

private:
    void rearrange();

    QPointer<PhoneBook> m_phoneBook;
    QList<EntryPtr> m_storeEntries;
    QList<EntryPtr> m_content;
    QList<FoldedContactEntry> m_folded;
    ContactSearchPredicate m_predicate;
    QList<EntryPtr> m_arranged;
    int m_selection = -1;
};

} // namespace quorvel
