/*
 * Builds phone index entries, either one per phone value of each address-book person or a single
 * entry for a number not in the book, and fills their cached values. Both ways end in
 * updateDependentValues, which turns the raw number into a comparable form using the location
 * prefixes and builds the two sort keys from fields read by name through value(). The display
 * methods then combine names, company, label and number into the text shown for an entry.
 */
#include "PhoneBookEntry.h"

#include "LocalizedStrings.h"
#include "SearchingAdditions.h"

#include <QHash>
#include <QUuid>

namespace quorvel {

// People without phones add nothing; every other person gives one entry per phone value, all
// sharing the person's names, picture and searchable text but keyed by the phone's own identifier,
// so uniqueID differs while ABRecordID repeats.
QList<std::shared_ptr<PhoneBookEntry>> PhoneBookEntry::entriesWithABRecords(const QList<AddressBookPerson> &people,
                                                                           const QStringList &prefixis)
{
    QList<std::shared_ptr<PhoneBookEntry>> entries;
    for (const AddressBookPerson &person : people) {
        if (person.phones.isEmpty())
            continue;
        QStringList searchable;
        if (!person.nickname.isEmpty())
            searchable << person.nickname;
        searchable << person.groups;
        // An application image is named only when the person has no picture data: the company
        // image for a company, the person image otherwise.
        const QString imageName = person.imageData.isEmpty() ? (person.isCompany ? companyImage : personImage) : QString();
        for (const AddressBookPhone &phone : person.phones) {
            auto entry = std::make_shared<PhoneBookEntry>();
            entry->ABRecordID = person.uniqueId;
            entry->firstName = person.firstName;
            entry->middleName = person.middleName;
            entry->lastName = person.lastName;
            entry->companyName = person.organization;
            entry->imageData = person.imageData;
            entry->imageUUID = person.uniqueId;
            entry->imageName = imageName;
            entry->searchableInformation = searchable.join(QLatin1Char(' '));
            entry->uniqueID = phone.identifier;
            entry->phoneLabel = tr_(phone.label);
            entry->phoneNumber = phone.value;
            entry->updateDependentValues(prefixis);
            entries << entry;
        }
    }
    return entries;
}

// Each call makes a fresh uppercase UUID without braces as uniqueID, so two calls for the same
// number give distinct entries; ABRecordID stays empty, which makes isAddressBookEntry false.
std::shared_ptr<PhoneBookEntry> PhoneBookEntry::entryWithFirstName(const QString &firstName, const QString &lastName,
                                                                  const QString &number, bool incoming,
                                                                  const QStringList &prefixis)
{
    auto entry = std::make_shared<PhoneBookEntry>();
    entry->firstName = firstName;
    entry->lastName = lastName;
    entry->imageName = incoming ? unknownIncomingImage : unknownOutgoingImage;
    entry->phoneLabel = tr_(QStringLiteral("phone"));
    entry->phoneNumber = number;
    entry->uniqueID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry->updateDependentValues(prefixis);
    return entry;
}

// Derived fields are cached, so this must run again after any name, label or number changes.
// Prefix 0 is read as international, 1 as country and 2 as their replacement. With 00, 49 and 0,
// unified +49301234 becomes 0049301234, starts with 0049 and yields 0301234; +33123 lacks that
// pair and keeps its unified form, plus included.
void PhoneBookEntry::updateDependentValues(const QStringList &prefixis)
{
    const QString u = SearchingAdditions::unifiedPhoneNumber(phoneNumber);
    const QString international = prefixis.value(0);
    const QString country = prefixis.value(1);
    QString copy = u;
    if (copy.startsWith(QLatin1Char('+')) && !international.isEmpty())
        copy = international + copy.mid(1);
    // The own country's numbers in national form, so that "+49 30 ..." and "030 ..." meet.
    if (!international.isEmpty() && !country.isEmpty() && copy.startsWith(international + country))
        unifiedPhoneNumber = prefixis.value(2) + copy.mid(international.size() + country.size());
    else
        unifiedPhoneNumber = u;
    // Sort keys are the named fields run together without separators; ABRecordID at the end keeps
    // people with equal names apart, and all entries of one person get equal keys.
    sortPersonID = combinedStringForFieldArray({QStringLiteral("lastName"), QStringLiteral("firstName"), QStringLiteral("middleName"),
                                                QStringLiteral("companyName"), QStringLiteral("ABRecordID")});
    firstNameSortPersonID = combinedStringForFieldArray({QStringLiteral("firstName"), QStringLiteral("middleName"),
                                                         QStringLiteral("lastName"), QStringLiteral("companyName"),
                                                         QStringLiteral("ABRecordID")});
    phoneString = phoneLabel + QStringLiteral(": ") + phoneNumber;
}

// A static table of member pointers covers the text fields only, so the picture fields' names also
// give an empty string.
QString PhoneBookEntry::value(const QString &field) const
{
    static const QHash<QString, QString PhoneBookEntry::*> fields{
        {QStringLiteral("uniqueID"), &PhoneBookEntry::uniqueID},
        {QStringLiteral("ABRecordID"), &PhoneBookEntry::ABRecordID},
        {QStringLiteral("firstName"), &PhoneBookEntry::firstName},
        {QStringLiteral("middleName"), &PhoneBookEntry::middleName},
        {QStringLiteral("lastName"), &PhoneBookEntry::lastName},
        {QStringLiteral("companyName"), &PhoneBookEntry::companyName},
        {QStringLiteral("phoneNumber"), &PhoneBookEntry::phoneNumber},
        {QStringLiteral("phoneLabel"), &PhoneBookEntry::phoneLabel},
        {QStringLiteral("unifiedPhoneNumber"), &PhoneBookEntry::unifiedPhoneNumber},
        {QStringLiteral("sortPersonID"), &PhoneBookEntry::sortPersonID},
        {QStringLiteral("firstNameSortPersonID"), &PhoneBookEntry::firstNameSortPersonID},
        {QStringLiteral("searchableInformation"), &PhoneBookEntry::searchableInformation},
        {QStringLiteral("phoneString"), &PhoneBookEntry::phoneString},
    };
    const auto it = fields.constFind(field);
    return it == fields.constEnd() ? QString() : this->*(it.value());
}

QString PhoneBookEntry::combinedStringForFieldArray(const QStringList &fields) const
{
    QString out;
    for (const QString &f : fields)
        out += value(f);
    return out;
}

QString PhoneBookEntry::displayStringName() const
{
    QStringList parts;
    for (const QString *p : {&firstName, &middleName, &lastName}) {
        if (!p->isEmpty())
            parts << *p;
    }
    // The company stands in only when first, middle and last name are all empty.
    if (parts.isEmpty() && !companyName.isEmpty())
        parts << companyName;
    return parts.join(QLatin1Char(' '));
}

QString PhoneBookEntry::displayString() const
{
    const QString name = displayStringName();
    // Book entries add their label, others their number: Ann Lee with label mobile gives Ann Lee
    // (mobile), and an unnamed outside entry gives (0301234) once the leading space is trimmed.
    const QString extra = isAddressBookEntry() ? phoneLabel : phoneNumber;
    if (extra.isEmpty())
        return name;
    return QString(name + QStringLiteral(" (") + extra + QLatin1Char(')')).trimmed();
}

} // namespace quorvel
