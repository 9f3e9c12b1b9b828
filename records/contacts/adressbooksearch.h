#pragma once

#include "AddressBookPerson.h"
#include "ContactTriple.h"
#include "QVPreferences.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// One person of a name search: the display name and id, then the person's numbers as
// [label 0, number 0, label 1, number 1, ...] (labels as stored, numbers as typed).
struct NameSearchEntry
{
    QString displayName;
    QString uniqueId;
    QStringList labelsAndNumbers;

    bool operator==(const NameSearchEntry &) const = default;
};
using NameSearchResult = QList<NameSearchEntry>;

// One number found by the batch lookup: the first number of its pair, the person and label.
struct PhoneArrayMatch
{
    QString number;
    QString uniqueId;
    QString name;
    QString label;

    bool operator==(const PhoneArrayMatch &) const = default;
};

// The address book's numbers ready for many look-ups with the same prefixes (an import asks for
// each new number of a list): the same answer as adressbooksearch::searchAdressbookForPhoneNew,
// from two hash look-ups instead of a pass over the whole book per number. The book is read when
// the index is made.
class AddressBookNumberIndex
{
public:
    explicit AddressBookNumberIndex(const QStringList &prefixis);
    const QStringList &prefixis() const { return m_prefixis; }
    ContactTriple find(const QString &number) const;

private:
    QStringList m_prefixis;
    QList<AddressBookPerson> m_people;
    // Each cleaned form of a book number, with and without the area code, to the first person
    // and number that has it: (person << 32) | number.
    QHash<QString, quint64> m_first;
};

// Reads the user's address book by number, by name, by group and by person. Class operations
// only, no state; safe from any thread.
//
// The four dialing prefixes ("Prefixis") are [international prefix, country code, trunk prefix,
// area code]; an empty prefix strips nothing.
class adressbooksearch
{
public:
    // The contact of the first address-book number that matches a number as the router stores it.
    static ContactTriple searchAdressbookForPhoneNew(const QString &number, const QStringList &prefixis);
    // The same lookup limited to one person.
    static ContactTriple getPersonDataForID(const QString &uniqueId, const QString &number, const QStringList &prefixis);
    // One pass over the book for pairs [number 0, variant 0, number 1, variant 1, ...]; each pair
    // is reported at most once, under its first number.
    static QList<PhoneArrayMatch> searchAdressbookForPhoneArray(const QStringList &pairs, const QStringList &prefixis);

    // People whose first name, last name or organisation contains the text, ignoring case;
    // with contactNeedsPhone, people without numbers are left out.
    static NameSearchResult searchAdressbookForName(const QString &text, bool contactNeedsPhone = true);

    // A display name laid out by a name format (the current location's when none is given).
    static QString formatedOutputForContactWithFirstname(const QString &firstName, const QString &lastName,
                                                         const QString &company,
                                                         const std::optional<ContactNameFormat> &format = std::nullopt);

    static QString getMeIDfromAdressbook();
    static QList<AddressBookGroup> addressbookGroups();

    // The router's phone-book document for the group whose name begins with groupName (the
    // last such group), or for everybody when no group matches.
    static QString peoplesForGroup(const QString &groupName, const ContactNameFormat &format);
    // The same for the group of exactly that name, or for everybody when no name is given;
    // nothing when the group is gone or there is no address book.
    static std::optional<QString> peoplesForGroupNamed(
        const std::optional<QString> &groupName, const ContactNameFormat &format);
    // The phone-book document of these people.
    static QString phonebookForPeople(const QList<AddressBookPerson> &people, const ContactNameFormat &format);
    // The router's number type of an address-book label: "home" (home, main), "mobile" (mobile,
    // iPhone), "work", or "" for any other label.
    static QString phonebookNumberType(const QString &label);
    // A text as XML character data or attribute value: & < > " ' escaped.
    static QString escapeXml(const QString &text);
    static QString XMLContactWithName(const QString &name, const QString &home, const QString &work,
                                      const QString &mobile, const QString &appendTo);
    // A number as typed in national digit form ("0" for the own country code), for the router.
    static QString standardizePhoneNumber(const QString &number);
    static QString standardizePhoneNumber(const QString &number, const QStringList &prefixis);

    // The picture bytes of a person as stored, or those of the "NewPerson" image when the id is
    // empty, unknown or has no picture.
    static QByteArray getRawImageDataForID(const QString &uniqueId);

    // The current location's settings that the lookups use.
    static QStringList currentPrefixis();
    static ContactNameFormat currentContactFormat();

    // The address-book side of a number comparison, as the single lookup normalises it.
    static QString normalizedForLookup(const QString &value, const QStringList &prefixis);
};

} // namespace quorvel
