#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// Phone labels as the address book stores them. A label the user typed (a custom label) is kept
// as its text. The stored label doubles as the key of its translated name in the string tables.
namespace AddressBookLabel {
inline const QString home = QStringLiteral("home");
inline const QString work = QStringLiteral("work");
inline const QString mobile = QStringLiteral("mobile");
inline const QString main = QStringLiteral("main");
inline const QString homeFax = QStringLiteral("homefax");
inline const QString workFax = QStringLiteral("workfax");
inline const QString pager = QStringLiteral("pager");
inline const QString other = QStringLiteral("other");
// A custom label that counts as a mobile number.
inline const QString iPhone = QStringLiteral("iPhone");
} // namespace AddressBookLabel

// One phone value of a person.
struct AddressBookPhone
{
    // Stable while the number and its label stay as they are, unique within the address book.
    QString identifier;
    QString label;
    // As typed by the user.
    QString value;

    bool operator==(const AddressBookPhone &) const = default;
};

// One person (or company card) of the address book.
struct AddressBookPerson
{
    QString uniqueId;
    QString firstName;
    QString middleName;
    QString lastName;
    QString organization;
    QString nickname;
    // The card is shown as a company.
    bool isCompany = false;
    QList<AddressBookPhone> phones;
    // Picture bytes as stored (JPEG, PNG, ...); empty when the card has none.
    QByteArray imageData;
    // Names of the groups the person belongs to.
    QStringList groups;
    // The vCard file that holds the person.
    QString filePath;

    bool operator==(const AddressBookPerson &) const = default;
};

// A group of people, by name, with the unique ids of its members.
struct AddressBookGroup
{
    QString name;
    QStringList memberIds;

    bool operator==(const AddressBookGroup &) const = default;
};

// What a new person is made of.
struct NewAddressBookPerson
{
    QString firstName;
    QString lastName;
    QString organization;
    bool isCompany = false;
    QList<AddressBookPhone> phones; // identifier is ignored
};

} // namespace quorvel
