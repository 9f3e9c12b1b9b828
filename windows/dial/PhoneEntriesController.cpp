/*
 * Merges the phone book's entries with the store's entries into one list sorted by
 * firstNameSortPersonID. It keeps a folded search form of each entry at the same index, and
 * filters that list by the current predicate into the arranged results. reloadContent rebuilds
 * both lists and then refilters; setFilterPredicate only refilters, so folding happens only when
 * content changes. The selection is a single index into the arranged list, carried across
 * refilters by entry identity. Lookups by id or number ask the phone book first and fall back to
 * the store entries.
 */
#include "PhoneEntriesController.h"

#include "SearchingAdditions.h"

#include <algorithm>

namespace quorvel {

PhoneEntriesController::PhoneEntriesController(PhoneBook *phoneBook, QObject *parent)
    : QObject(parent), m_phoneBook(phoneBook)
{
    // The connection exists only when a book is given; without one the content is the store
    // entries alone.
    if (m_phoneBook)
        connect(m_phoneBook, &PhoneBook::entriesChanged, this, &PhoneEntriesController::reloadContent);
    reloadContent();
}

void PhoneEntriesController::reloadContent()
{
    m_content = m_phoneBook ? m_phoneBook->allEntries() : QList<EntryPtr>();
    m_content += m_storeEntries;
    // stable_sort keeps entries with equal keys in their prior order: book entries before store
    // entries, each in its source order.
    std::stable_sort(m_content.begin(), m_content.end(), [](const EntryPtr &a, const EntryPtr &b) {
        return a->firstNameSortPersonID < b->firstNameSortPersonID;
    });
    // m_folded must stay index-aligned with m_content, because rearrange tests m_folded.at(i) to
    // decide on m_content.at(i).
    m_folded.clear();
    m_folded.reserve(m_content.size());
    for (const EntryPtr &entry : std::as_const(m_content))
        m_folded.append(FoldedContactEntry::fromEntry(*entry));
    rearrange();
}

void PhoneEntriesController::setStoreEntries(const QList<EntryPtr> &entries)
{
    m_storeEntries = entries;
    reloadContent();
}

PhoneEntriesController::EntryPtr PhoneEntriesController::entryForUniqueID(const QString &uniqueID) const
{
    if (m_phoneBook) {
        if (EntryPtr entry = m_phoneBook->entryForUniqueID(uniqueID))
            return entry;
    }
    const auto found = std::find_if(m_storeEntries.cbegin(), m_storeEntries.cend(),
        [&uniqueID](const EntryPtr &entry) { return entry->uniqueID == uniqueID; });
    return found == m_storeEntries.cend() ? EntryPtr() : *found;
}

PhoneEntriesController::EntryPtr PhoneEntriesController::entryForNumber(const QString &number) const
{
    if (m_phoneBook) {
        if (EntryPtr entry = m_phoneBook->entryForNumber(number))
            return entry;
    }
    const QString unified = SearchingAdditions::unifiedPhoneNumber(number);
    // An empty unified number returns null instead of matching store entries whose unified number
    // is also empty.
    if (unified.isEmpty())
        return {};
    const auto found = std::find_if(m_storeEntries.cbegin(), m_storeEntries.cend(),
        [&unified](const EntryPtr &entry) { return entry->unifiedPhoneNumber == unified; });
    return found == m_storeEntries.cend() ? EntryPtr() : *found;
}

void PhoneEntriesController::setFilterPredicate(const ContactSearchPredicate &predicate)
{
    m_predicate = predicate;
    rearrange();
}

void PhoneEntriesController::rearrange()
{
    // Keep the selected entry selected when it is still among the results.
    const EntryPtr selected = m_selection >= 0 ? m_arranged.value(m_selection) : EntryPtr();
    m_arranged.clear();
    if (!m_predicate.isAlwaysFalse()) {
        for (qsizetype i = 0; i < m_content.size(); ++i) {
            if (m_predicate.matches(m_folded.at(i)))
                m_arranged.append(m_content.at(i));
        }
    }
    const int oldSelection = m_selection;
    // The old selection is found again by pointer identity, so its index may move: selected at 3
    // and now third in the results gives 2; filtered out gives -1.
    m_selection = selected ? int(m_arranged.indexOf(selected)) : -1;
    emit arrangedObjectsChanged();
    // Also emitted when the index happens to stay equal but something was selected, since the list
    // under that index was rebuilt.
    if (m_selection != oldSelection || selected)
        emit selectionIndexesChanged();
}

QList<int> PhoneEntriesController::selectionIndexes() const
{
    if (m_selection < 0)
        return {};
    return {m_selection};
}

QList<PhoneEntriesController::EntryPtr> PhoneEntriesController::selectedObjects() const
{
    if (m_selection < 0)
        return {};
    return {m_arranged.at(m_selection)};
}

void PhoneEntriesController::setSelectionIndex(int index)
{
    // Any out-of-range index, including every negative one, means no selection.
    const int wanted = index >= 0 && index < m_arranged.size() ? index : -1;
    if (wanted == m_selection)
        return;
    m_selection = wanted;
    emit selectionIndexesChanged();
}

void PhoneEntriesController::selectNext()
{
    if (m_arranged.isEmpty())
        return;
    // With nothing selected the first result is chosen; at the end it stays on the last, e.g. with
    // 5 results a selection of 4 stays 4.
    setSelectionIndex(m_selection < 0 ? 0 : qMin(m_selection + 1, int(m_arranged.size()) - 1));
}

void PhoneEntriesController::selectPrevious()
{
    // With nothing selected this does nothing; at index 0 it stays at 0.
    if (m_arranged.isEmpty() || m_selection < 0)
        return;
    setSelectionIndex(qMax(m_selection - 1, 0));
}

} // namespace quorvel
