/*
 * Keeps an in-memory list of phone-book entries built from the address book, with an index by
 * unique id and a lazily built index by unified number, all guarded by one mutex. Entries are
 * added one at a time or merged wholesale from the address book. Each change keeps the id index
 * current, while a removal or a merge only marks the number index stale, so the next
 * entryForNumber rebuilds it. When the address book reports an outside change, the list is merged
 * again, observers get signals before and after the merge, and one notification per event-loop
 * pass is posted.
 */
#include "PhoneBook.h"

#include "AddressBook.h"
#include "NotificationCenter.h"
#include "SearchingAdditions.h"
#include "adressbooksearch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSet>
#include <QVarLengthArray>

namespace quorvel {

Q_LOGGING_CATEGORY(lcPhoneBook, "quorvel.phonebook")

PhoneBook &PhoneBook::sharedInstance()
{
    // The instance is created on first use and never deleted.
    static PhoneBook *instance = new PhoneBook(AddressBook::shared());
    return *instance;
}

PhoneBook::PhoneBook(std::shared_ptr<AddressBook> book, QObject *parent) : QObject(parent), m_book(std::move(book))
{
    // The list is filled before the connect, so no change signal reaches this object before the
    // first fill.
    fillWithAddressBookEntries();
    if (m_book)
        connect(m_book.get(), &AddressBook::databaseChangedExternally, this, &PhoneBook::databaseDidChange);
}

PhoneBook::~PhoneBook() = default;

QList<PhoneBook::EntryPtr> PhoneBook::allEntries() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy of the list of shared pointers, taken under the lock, so callers can iterate
    // it while the book changes.
    return m_allEntries;
}

PhoneBook::EntryPtr PhoneBook::entryForUniqueID(const QString &uniqueID) const
{
    QMutexLocker lock(&m_mutex);
    return m_entriesByUniqueID.value(uniqueID);
}

namespace {

// The number as the index keys it (SearchingAdditions::unifiedPhoneNumber), folded in one pass
// into the given buffer, which is as long as the query. False for text beyond ASCII, whose
// lower-casing may change more than ASCII letters: that goes the general way.
bool foldAsciiNumber(QStringView number, char16_t *out, qsizetype *length)
{
    static constexpr char keypad[26] = { '2', '2', '2', '3', '3', '3', '4', '4', '4', '5', '5', '5', '6', '6', '6',
        '7', '7', '7', '7', '8', '8', '8', '9', '9', '9', '9' };
    const qsizetype size = number.size();
    const char16_t *in = number.utf16();
    char16_t *const begin = out;
    qsizetype i = 0;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    // A leading "int", in any case, is kept as lower-case "int" rather than turned into keypad
    // digits.
    if (size >= 3 && lower(in[0]) == u'i' && lower(in[1]) == u'n' && lower(in[2]) == u't') {
        *out++ = u'i';
        *out++ = u'n';
        *out++ = u't';
        i = 3;
    }
    // Letters count only after the first digit, '+', '*' or '#'; before that they are dropped. For
    // example, "+1-800-FLOWERS" folds to "+18003569377": '-' is dropped, and F, L, O, W, E, R, S
    // map to 3, 5, 6, 9, 3, 7, 7.
    bool lettersCount = false;
    for (; i < size; ++i) {
        const char16_t c = lower(in[i]);
        if (c >= 0x80)
            return false;
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') {
            *out++ = c;
            lettersCount = true;
        } else if (lettersCount && c >= u'a' && c <= u'z') {
            *out++ = char16_t(keypad[c - u'a']);
        }
    }
    *length = out - begin;
    return true;
}

} // namespace

PhoneBook::EntryPtr PhoneBook::entryForNumber(const QString &number) const
{
    // The key is folded into a buffer on the stack and looked up without a copy.
    QVarLengthArray<char16_t, 64> buffer(number.size());
    // The output is never longer than the input, so a buffer of number.size() characters is
    // enough.
    qsizetype length = 0;
    // fromRawData wraps the stack buffer without copying, and unified is used only while the
    // buffer lives.
    const QString unified = foldAsciiNumber(number, buffer.data(), &length)
        ? QString::fromRawData(reinterpret_cast<const QChar *>(buffer.constData()), length)
        : SearchingAdditions::unifiedPhoneNumber(number);
    QMutexLocker lock(&m_mutex);
    // The index is built on the first look-up after a removal or merge. When several entries share
    // a number, the first in list order keeps the key.
    if (!m_byNumberValid) {
        m_byNumber.clear();
        m_byNumber.reserve(m_allEntries.size());
        for (const EntryPtr &e : m_allEntries) {
            if (!m_byNumber.contains(e->unifiedPhoneNumber))
                m_byNumber.insert(e->unifiedPhoneNumber, e);
        }
        m_byNumberValid = true;
    }
    return m_byNumber.value(unified);
}

QList<PhoneBook::EntryPtr> PhoneBook::filteredEntriesUsingPredicate(
    const std::function<bool(const PhoneBookEntry &)> &predicate) const
{
    QList<EntryPtr> out;
    QMutexLocker lock(&m_mutex);
    for (const EntryPtr &e : m_allEntries) {
        if (predicate(*e))
            out << e;
    }
    return out;
}

void PhoneBook::addEntryLocked(const EntryPtr &entry)
{
    // One entry per id: a second one with the same id takes the place of the first.
    if (m_entriesByUniqueID.contains(entry->uniqueID))
        removeEntryLocked(entry->uniqueID);
    m_entriesByUniqueID.insert(entry->uniqueID, entry);
    m_allEntries << entry;
    // While the index is valid, it is kept current, and an earlier entry under the same number
    // keeps its key.
    if (m_byNumberValid && !m_byNumber.contains(entry->unifiedPhoneNumber))
        m_byNumber.insert(entry->unifiedPhoneNumber, entry);
}

void PhoneBook::removeEntryLocked(const QString &uniqueID)
{
    const EntryPtr entry = m_entriesByUniqueID.take(uniqueID);
    if (!entry)
        return;
    m_allEntries.removeOne(entry);
    // The removed entry may hold a number key that another entry shares, so the index is rebuilt
    // on the next look-up rather than patched.
    m_byNumberValid = false;
}

void PhoneBook::addEntry(const EntryPtr &entry)
{
    if (!entry)
        return;
    QMutexLocker lock(&m_mutex);
    addEntryLocked(entry);
}

void PhoneBook::removeEntryForUniqueID(const QString &uniqueID)
{
    QMutexLocker lock(&m_mutex);
    removeEntryLocked(uniqueID);
}

void PhoneBook::fillWithAddressBookEntries()
{
    if (!m_book)
        return;
    const auto entries = PhoneBookEntry::entriesWithABRecords(m_book->people(), adressbooksearch::currentPrefixis());
    QMutexLocker lock(&m_mutex);
    m_allEntries.reserve(m_allEntries.size() + entries.size());
    m_entriesByUniqueID.reserve(m_entriesByUniqueID.size() + entries.size());
    for (const EntryPtr &e : entries)
        addEntryLocked(e);
}

void PhoneBook::updateWithAddressBookEntries()
{
    if (!m_book)
        return;
    const auto entries = PhoneBookEntry::entriesWithABRecords(m_book->people(), adressbooksearch::currentPrefixis());
    // Neither this signal nor entriesChanged is emitted while the lock is held.
    emit entriesAboutToChange();
    {
        // The merge by identifier comes down to: entries not taken from the book keep their
        // places, then every book entry follows in the book's order, each a new object.
        QMutexLocker lock(&m_mutex);
        QSet<QString> fresh;
        fresh.reserve(entries.size());
        for (const EntryPtr &e : entries)
            fresh.insert(e->uniqueID);
        QList<EntryPtr> merged;
        merged.reserve(m_allEntries.size() + entries.size());
        for (const EntryPtr &e : std::as_const(m_allEntries)) {
            if (!e->isAddressBookEntry() && !fresh.contains(e->uniqueID))
                merged << e;
        }
        merged << entries;
        m_allEntries = std::move(merged);
        // The id index is rebuilt from the merged list, while the number index is only marked
        // stale.
        m_entriesByUniqueID.clear();
        for (const EntryPtr &e : std::as_const(m_allEntries))
            m_entriesByUniqueID.insert(e->uniqueID, e);
        m_byNumberValid = false;
    }
    emit entriesChanged();
}

void PhoneBook::databaseDidChange()
{
    qCInfo(lcPhoneBook, "%s %s", Q_FUNC_INFO, "address book changed outside Quorvel");
    updateWithAddressBookEntries();
    schedulePost();
}

void PhoneBook::schedulePost()
{
    // Changes within one pass of the event loop are announced once.
    if (m_postPending)
        return;
    m_postPending = true;
    // Because it is queued, the lambda runs on a later pass of the event loop of this object's
    // thread, after the changes of the current pass.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_postPending = false;
            NotificationCenter::defaultCenter().post(didChangeNotification, this);
        },
        Qt::QueuedConnection);
}

} // namespace quorvel
