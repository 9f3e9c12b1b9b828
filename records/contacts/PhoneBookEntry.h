#pragma once

#include "AddressBookPerson.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvel {

// One number of one person in the phone index. Fields are read by name too, because the dial
// window builds its filters and sort orders on the field names. An empty text is an absent field.
class PhoneBookEntry
{
public:
    // Application images shown when a person has no picture of its own.
    static inline const QString companyImage = QStringLiteral("CompanyImage");
    static inline const QString personImage = QStringLiteral("PersonImage");
    static inline const QString unknownIncomingImage = QStringLiteral("UnknownPersonImageIncoming");
    static inline const QString unknownOutgoingImage = QStringLiteral("UnknownPersonImageOutgoing");

    QString uniqueID;
    QString ABRecordID;
    QString firstName;
    QString middleName;
    QString lastName;
    QString companyName;
    QString phoneNumber;
    QString phoneLabel;
    QString unifiedPhoneNumber;
    QString sortPersonID;
    QString firstNameSortPersonID;
    QString searchableInformation;
    QString phoneString;
    // The person's picture as stored, and the key of the fitted copies in the picture cache
    // (the person's id); empty data means the application image named by imageName.
    QByteArray imageData;
    QString imageUUID;
    QString imageName;

    // The entries of all phone values of these people, with dependent values for the prefixes.
    static QList<std::shared_ptr<PhoneBookEntry>> entriesWithABRecords(const QList<AddressBookPerson> &people,
                                                                      const QStringList &prefixis);
    // An entry that is not taken from the address book.
    static std::shared_ptr<PhoneBookEntry> entryWithFirstName(const QString &firstName, const QString &lastName,
                                                             const QString &number, bool incoming,
                                                             const QStringList &prefixis);

    void updateDependentValues(const QStringList &prefixis);
    // The present values of the named fields run together ("" when none).
    QString combinedStringForFieldArray(const QStringList &fields) const;
    // The text field of that name, "" for an unknown name.
    QString value(const QString &field) const;

    bool isAddressBookEntry() const { return !ABRecordID.isEmpty(); }
    QString displayStringName() const;
    QString displayString() const;
};

} // namespace quorvel
