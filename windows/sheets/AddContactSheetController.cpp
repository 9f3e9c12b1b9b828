/*
 * Holds the add-contact sheet's values between the widgets and the address book and writes them
 * out on save(). open() resets every field for a caller, setIsCompany() shifts the caller's name
 * between last name and company, and search() fills the result list for existing-person mode.
 * save() either adds a new person or adds the number to the selected one, then caches the name in
 * the calling-list store and refreshes the phone index.
 */
#include "AddContactSheetController.h"

#include "AddressBook.h"
#include "PhoneBook.h"
#include "QVCallinglist.h"

namespace quorvel {

AddContactSheetController::AddContactSheetController(CallinglistRef store, bool contactNeedsPhone)
    : m_store(store)
    , m_contactNeedsPhone(contactNeedsPhone)
{
}

QStringList AddContactSheetController::phoneLabels()
{
    // This order is the pop-up's order; an index stored by the sheet maps back to a label through
    // phoneLabel().
    return { AddressBookLabel::home, AddressBookLabel::work, AddressBookLabel::mobile, AddressBookLabel::main,
        AddressBookLabel::homeFax, AddressBookLabel::workFax, AddressBookLabel::pager, AddressBookLabel::other };
}

void AddContactSheetController::open(const QString &number, const QString &callerName)
{
    m_callerName = callerName;
    m_phoneNumber = number;
    // The caller's name starts as the last name and is also kept in m_callerName, so
    // setIsCompany() can recognise it later.
    m_lastName = callerName;
    m_firstName.clear();
    m_company.clear();
    m_labelIndex = 0;
    m_isCompany = false;
    m_newContact = true;
    m_results.clear();
    m_selectedRow = -1;
    m_lastError.clear();
}

void AddContactSheetController::setIsCompany(bool on)
{
    m_isCompany = on;
    // With no caller name there is nothing to move; only the flag changes.
    if (m_callerName.isEmpty())
        return;
    // The name moves only while the field still holds it exactly: with caller "Acme", switching on
    // while the last name is "Acme" gives company "Acme" and an empty last name, but a last name
    // edited to "Acme Ltd" stays put.
    if (on && m_lastName == m_callerName) {
        m_company = m_lastName;
        m_lastName.clear();
    } else if (!on && m_company == m_callerName) {
        m_lastName = m_company;
        m_company.clear();
    }
}

void AddContactSheetController::search(const QString &text)
{
    // An empty text clears the results rather than searching.
    m_results = text.isEmpty() ? NameSearchResult() : adressbooksearch::searchAdressbookForName(text, m_contactNeedsPhone);
    m_selectedRow = -1;
}

QString AddContactSheetController::phoneLabel() const
{
    const QStringList labels = phoneLabels();
    // An index outside the list, such as -1 from a pop-up with nothing chosen, falls back to the
    // other label.
    return labels.value(m_labelIndex, AddressBookLabel::other);
}

std::optional<ContactTriple> AddContactSheetController::save()
{
    m_lastError.clear();
    const std::shared_ptr<AddressBook> book = AddressBook::shared();
    const QString label = phoneLabel();
    ContactTriple contact;
    if (m_newContact) {
        NewAddressBookPerson person;
        person.firstName = m_firstName;
        person.lastName = m_lastName;
        person.organization = m_company;
        person.isCompany = m_isCompany;
        person.phones = { AddressBookPhone { QString(), label, m_phoneNumber } };
        // Without a book nothing is written, and lastError says why.
        if (!book) {
            m_lastError = QStringLiteral("no address book");
            return std::nullopt;
        }
        const Result<QString> added = book->addPerson(person);
        if (!added) {
            m_lastError = added.error().message;
            return std::nullopt;
        }
        // The display name joins the parts that are set: first "Ann", last "Lee", company "Acme"
        // gives "Ann Lee - Acme"; a company alone gives "Acme".
        QString name = m_firstName;
        if (!m_lastName.isEmpty())
            name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + m_lastName;
        if (!m_company.isEmpty())
            name += (name.isEmpty() ? QString() : QStringLiteral(" - ")) + m_company;
        contact = ContactTriple { added.value(), name, label };
    } else {
        // Without a valid selection nothing is written, cached or refreshed, and lastError stays
        // empty.
        if (m_selectedRow < 0 || m_selectedRow >= m_results.size())
            return std::nullopt;
        const NameSearchEntry &entry = m_results.at(m_selectedRow);
        contact = ContactTriple { entry.uniqueId, entry.displayName, QString() };
        // The label is set only when the number was really added; a missing book, an empty id or a
        // person no longer in the book leaves it empty, yet the contact is still cached and
        // returned.
        if (book && !entry.uniqueId.isEmpty() && book->personWithUniqueId(entry.uniqueId)) {
            const Result<void> added = book->addPhone(entry.uniqueId, m_phoneNumber, label);
            if (added)
                contact.label = label;
            else
                m_lastError = added.error().message;
        }
    }
    // Reached in both modes, including for an existing person whose number could not be added.
    if (m_store)
        m_store->insertCallerWithName(contact.name, m_phoneNumber, contact.abid, contact.label);
    // The book raises no change signal for our own writes; the dial window's index must learn
    // of the new person or number now.
    PhoneBook::sharedInstance().updateWithAddressBookEntries();
    return contact;
}

} // namespace quorvel
