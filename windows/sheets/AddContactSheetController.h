#pragma once

#include "CallinglistRef.h"
#include "ContactTriple.h"
#include "adressbooksearch.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

class QVCallinglist;

// The add-to-address-book sheet without its widgets: files a caller's number under a new
// person or adds it to an existing one, and caches the caller's name for the number.
class AddContactSheetController final
{
public:
    // contactNeedsPhone: whether the existing-person search leaves out people without numbers.
    explicit AddContactSheetController(CallinglistRef store, bool contactNeedsPhone = true);

    // The phone labels of the label pop-up, in its order.
    static QStringList phoneLabels();

    // Starts over for a caller: new-person mode, the name as last name, the rest empty.
    void open(const QString &number, const QString &callerName);

    QString phoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const QString &number) { m_phoneNumber = number; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &name) { m_lastName = name; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &name) { m_firstName = name; }
    QString company() const { return m_company; }
    void setCompany(const QString &company) { m_company = company; }
    int labelIndex() const { return m_labelIndex; }
    void setLabelIndex(int index) { m_labelIndex = index; }

    // Switching the company box on moves the caller's name, while the last-name field still
    // holds it unchanged, to the company field; switching off moves it back.
    bool isCompany() const { return m_isCompany; }
    void setIsCompany(bool on);

    // New-person mode enables the name fields; existing-person mode enables the search.
    bool isNewContact() const { return m_newContact; }
    void setNewContact(bool on) { m_newContact = on; }

    // The people whose names contain the text; none for an empty text. Clears the selection.
    void search(const QString &text);
    const NameSearchResult &results() const { return m_results; }
    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row) { m_selectedRow = row; }

    // Writes the person or the number to the address book, caches the name and refreshes the
    // phone index. Nothing when an existing person is wanted and none is selected. An existing
    // person that is no longer in the book gets nothing written and an empty label.
    std::optional<ContactTriple> save();
    // The address-book error of the last save, "" when it worked.
    QString lastError() const { return m_lastError; }

private:
    QString phoneLabel() const;

    CallinglistRef m_store;
    bool m_contactNeedsPhone;
    QString m_callerName;
    QString m_phoneNumber;
    QString m_lastName;
    QString m_firstName;
    QString m_company;
    int m_labelIndex = 0;
    bool m_isCompany = false;
    bool m_newContact = true;
    NameSearchResult m_results;
    int m_selectedRow = -1;
    QString m_lastError;
};

} // namespace quorvel
