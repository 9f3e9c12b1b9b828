/*
 * Matches phone numbers and names against the shared address book and renders it as formatted
 * names or as a phonebook XML document. Numbers are cleaned with the preferences' prefix list,
 * read as international, country, trunk and area code at indices 0 to 3; an empty prefix turns its
 * stripping off. Book values go through normalizedForLookup or batchNormalized, while a searched
 * number is compared as given. Each book value is tried whole and then without trunk and area
 * code, and the first match in book order wins. AddressBookNumberIndex precomputes those matches
 * into a hash for repeated lookups.
 */
#include "adressbooksearch.h"

#include "AddressBook.h"
#include "LocalizedStrings.h"
#include "QVPreferencesManager.h"
#include "SearchingAdditions.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

QString digitsOnly(const QString &text)
{
    return SearchingAdditions::stringByReplacingCharactersInSet(text, CharacterSet::decimalDigits().inverted(), QString());
}

QString prefix(const QStringList &prefixis, int i)
{
    return prefixis.value(i);
}

// Removes a leading text; an empty text strips nothing.
QString stripLeading(const QString &value, const QString &lead)
{
    return !lead.isEmpty() && value.startsWith(lead) ? value.mid(lead.size()) : value;
}

QString plusToInternational(const QString &value, const QString &international)
{
    // Without an international prefix the "+" is kept: it cannot be spelled out.
    if (value.startsWith(QLatin1Char('+')) && !international.isEmpty())
        return international + value.mid(1);
    return value;
}

// Both prefixes must be set for a combined prefix to be stripped.
QString stripPair(const QString &value, const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return value;
    return stripLeading(value, first + second);
}

// The second chance of both lookups: a local number in the book matched without its area code.
QString withoutAreaCode(const QString &value, const QStringList &prefixis)
{
    // With trunk 0 and area 30, 030123 loses the combined 030 and 30123 the lone 30, both giving
    // 123; a value shorter than both prefixes together comes back unchanged.
    const QString trunk = prefix(prefixis, 2);
    const QString area = prefix(prefixis, 3);
    if (value.size() < trunk.size() + area.size())
        return value;
    return stripLeading(stripPair(value, trunk, area), area);
}

// Stricter cleaning for the batch lookup: the plus is spelled out, digitsOnly drops the rest, then
// the international plus country pair and finally a lone country code go. With 00 and 49, +49 30
// 1234 becomes 0049301234 and then 301234; 4930123 becomes 30123.
QString batchNormalized(const QString &value, const QStringList &prefixis)
{
    const QString international = prefix(prefixis, 0);
    const QString country = prefix(prefixis, 1);
    QString digits = digitsOnly(plusToInternational(value, international));
    digits = stripPair(digits, international, country);
    return stripLeading(digits, country);
}

ContactTriple contactFor(const AddressBookPerson &person, const AddressBookPhone &phone)
{
    return {person.uniqueId,
            adressbooksearch::formatedOutputForContactWithFirstname(person.firstName, person.lastName, person.organization),
            phone.label};
}

// Phones are tried in the person's order, each whole and then without trunk and area code, against
// the number and its trunkless copy; values that clean to nothing are skipped.
std::optional<ContactTriple> matchPerson(const AddressBookPerson &person, const QString &n, const QString &nTrunkless,
                                         const QStringList &prefixis)
{
    for (const AddressBookPhone &phone : person.phones) {
        QString v = adressbooksearch::normalizedForLookup(phone.value, prefixis);
        if (v.isEmpty())
            continue;
        if (v == n || v == nTrunkless)
            return contactFor(person, phone);
        v = withoutAreaCode(v, prefixis);
        if (v == n || v == nTrunkless)
            return contactFor(person, phone);
    }
    return std::nullopt;
}

// The router reads its book as ISO-8859-1: other characters become ".", "&" becomes "+".
QString latin1Name(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() > 0xff || c == QLatin1Char('?'))
            out += QLatin1Char('.');
        else if (c == QLatin1Char('&'))
            out += QLatin1Char('+');
        else
            out += c;
    }
    return out;
}

QString numberElement(const QString &type, const QString &number)
{
    // Only the number is escaped; the type is written as given.
    return QStringLiteral("<number type=\"") + type + QStringLiteral("\">") + adressbooksearch::escapeXml(number) + QStringLiteral("</number>");
}

QString shortLabel(const QString &label)
{
    // Labels of two or more characters become their first character and a dot, so mobile gives m.
    return label.size() >= 2 ? label.left(1) + QLatin1Char('.') : label;
}

} // namespace

// Maps a book label to a phonebook type: main counts as home, iPhone as mobile, anything else
// gives an empty type that callers treat as untyped.
QString adressbooksearch::phonebookNumberType(const QString &label)
{
    if (label == AddressBookLabel::home || label == AddressBookLabel::main)
        return QStringLiteral("home");
    if (label == AddressBookLabel::mobile || label == AddressBookLabel::iPhone)
        return QStringLiteral("mobile");
    if (label == AddressBookLabel::work)
        return QStringLiteral("work");
    return QString();
}

QString adressbooksearch::escapeXml(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

QStringList adressbooksearch::currentPrefixis()
{
    // Without current preferences the list is empty, so every prefix below reads as empty and no
    // stripping happens.
    const auto prefs = QVPreferencesManager::sharedManager().currentPreferences();
    return prefs ? prefs->prefixis() : QStringList();
}

ContactNameFormat adressbooksearch::currentContactFormat()
{
    const auto prefs = QVPreferencesManager::sharedManager().currentPreferences();
    if (prefs)
        return prefs->contactFormat();
    // Default: first name, surname, company in slots 0 to 2.
    return {{QStringLiteral("Firstname"), 0}, {QStringLiteral("Surname"), 1}, {QStringLiteral("Company"), 2}};
}

// Removes only parentheses, dots, slashes, hyphens and spaces; other characters stay and keep a
// value from matching. With 00 and 49, +49 (30) 1234 becomes +49301234, then 0049301234, then
// 301234.
QString adressbooksearch::normalizedForLookup(const QString &value, const QStringList &prefixis)
{
    QString v;
    v.reserve(value.size());
    for (const QChar c : value) {
        if (!QStringLiteral("()./- ").contains(c))
            v += c;
    }
    v = plusToInternational(v, prefix(prefixis, 0));
    return stripPair(v, prefix(prefixis, 0), prefix(prefixis, 1));
}

ContactTriple adressbooksearch::searchAdressbookForPhoneNew(const QString &number, const QStringList &prefixis)
{
    const auto book = AddressBook::shared();
    // An empty number would match every value that cleans to nothing.
    if (!book || number.isEmpty())
        return {};
    // The trunkless copy lets 0301234 meet a book value cleaned to 301234 when the trunk prefix is
    // 0; the number itself is not cleaned, so only an already cleaned form can match.
    const QString nTrunkless = stripLeading(number, prefix(prefixis, 2));
    const QList<AddressBookPerson> people = book->people();
    for (const AddressBookPerson &person : people) {
        if (auto hit = matchPerson(person, number, nTrunkless, prefixis))
            return *hit;
    }
    return {};
}

// Each cleaned value, and the same value without trunk and area code, maps to its position packed
// as person index in the upper 32 bits and phone index in the lower 32, so a smaller key is
// earlier in book order.
AddressBookNumberIndex::AddressBookNumberIndex(const QStringList &prefixis) : m_prefixis(prefixis)
{
    const auto book = AddressBook::shared();
    if (!book)
        return;
    m_people = book->people();
    for (qsizetype p = 0; p < m_people.size(); ++p) {
        const QList<AddressBookPhone> &phones = m_people.at(p).phones;
        for (qsizetype n = 0; n < phones.size(); ++n) {
            const QString value = adressbooksearch::normalizedForLookup(phones.at(n).value, prefixis);
            if (value.isEmpty())
                continue;
            // The first in the book's order wins, as in the pass over the book.
            const quint64 at = (quint64(p) << 32) | quint64(n);
            m_first.insert(value, std::min(m_first.value(value, at), at));
            const QString local = withoutAreaCode(value, prefixis);
            m_first.insert(local, std::min(m_first.value(local, at), at));
        }
    }
}

ContactTriple AddressBookNumberIndex::find(const QString &number) const
{
    if (number.isEmpty() || m_first.isEmpty())
        return {};
    constexpr quint64 none = ~quint64(0);
    // Of the number and its trunkless copy, the earlier position in the book wins; the number must
    // already be cleaned.
    const quint64 at = std::min(m_first.value(number, none),
        m_first.value(stripLeading(number, prefix(m_prefixis, 2)), none));
    if (at == none)
        return {};
    const AddressBookPerson &person = m_people.at(qsizetype(at >> 32));
    return contactFor(person, person.phones.at(qsizetype(at & 0xffffffffu)));
}

// Matches only the person with this identifier, by the same rules as the full search; an unknown
// identifier or empty input gives an empty triple.
ContactTriple adressbooksearch::getPersonDataForID(const QString &uniqueId, const QString &number, const QStringList &prefixis)
{
    const auto book = AddressBook::shared();
    if (!book || uniqueId.isEmpty() || number.isEmpty())
        return {};
    const auto person = book->personWithUniqueId(uniqueId);
    if (!person)
        return {};
    return matchPerson(*person, number, stripLeading(number, prefix(prefixis, 2)), prefixis).value_or(ContactTriple{});
}

// The list holds pairs, and a match on either member is reported under the member at the even
// index: for a, b, c, d, a book value equal to d reports c. Each pair is reported once, and the
// pass ends once half the list length is reached.
QList<PhoneArrayMatch> adressbooksearch::searchAdressbookForPhoneArray(const QStringList &pairs, const QStringList &prefixis)
{
    QList<PhoneArrayMatch> found;
    const auto book = AddressBook::shared();
    if (!book || pairs.isEmpty())
        return found;
    // First index of each value, so that each book number is one hash look-up.
    QHash<QString, qsizetype> firstIndex;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        // Empty values are never indexed; a repeated value keeps its first index.
        if (!pairs[i].isEmpty() && !firstIndex.contains(pairs[i]))
            firstIndex.insert(pairs[i], i);
    }
    const qsizetype wanted = pairs.size() / 2;
    QSet<QString> reported;
    const QList<AddressBookPerson> people = book->people();
    for (const AddressBookPerson &person : people) {
        for (const AddressBookPhone &phone : person.phones) {
            QString v = batchNormalized(phone.value, prefixis);
            auto it = firstIndex.constFind(v);
            if (it == firstIndex.constEnd()) {
                // A book value that misses whole is tried again without trunk and area code.
                v = withoutAreaCode(v, prefixis);
                it = firstIndex.constFind(v);
            }
            if (it == firstIndex.constEnd())
                continue;
            const QString key = pairs[it.value() - it.value() % 2];
            if (reported.contains(key))
                continue;
            reported.insert(key);
            found << PhoneArrayMatch{key, person.uniqueId,
                                     formatedOutputForContactWithFirstname(person.firstName, person.lastName, person.organization),
                                     phone.label};
            if (reported.size() == wanted)
                return found;
        }
    }
    return found;
}

NameSearchResult adressbooksearch::searchAdressbookForName(const QString &text, bool contactNeedsPhone)
{
    NameSearchResult result;
    const auto book = AddressBook::shared();
    if (!book)
        return result;
    const ContactNameFormat format = currentContactFormat();
    // Which people match is left to the book's search; this only drops people without phones when
    // asked and formats the rest.
    const QList<AddressBookPerson> people = book->searchPeople(text);
    for (const AddressBookPerson &person : people) {
        if (contactNeedsPhone && person.phones.isEmpty())
            continue;
        NameSearchEntry entry;
        entry.displayName = formatedOutputForContactWithFirstname(person.firstName, person.lastName, person.organization, format);
        entry.uniqueId = person.uniqueId;
        // Labels and numbers alternate in one list.
        for (const AddressBookPhone &phone : person.phones)
            entry.labelsAndNumbers << phone.label << phone.value;
        result << entry;
    }
    return result;
}

// The format maps part names to slots; a negative slot hides that part and short keys give an
// initial and a dot. With Firstname 0, Surname 1, Company 2, Ann, Lee and Acme give Ann Lee -
// Acme; with Company 0, Firstname 1, Surname 2 they give Acme - Ann Lee.
QString adressbooksearch::formatedOutputForContactWithFirstname(const QString &firstName, const QString &lastName,
                                                                const QString &company,
                                                                const std::optional<ContactNameFormat> &format)
{
    const ContactNameFormat f = format ? *format : currentContactFormat();
    // Three slotTexts; a format that places a part further back gets as many as it needs.
    int slotCount = 3;
    for (auto it = f.constBegin(); it != f.constEnd(); ++it)
        slotCount = std::max(slotCount, it.value() + 1);
    QStringList slotTexts(slotCount);
    const auto place = [&](const QString &key, const QString &text) {
        const int pos = f.value(key);
        if (pos >= 0)
            slotTexts[pos] = text;
    };
    int placed = 0;
    // A full key wins over its short form; placed counts a name even when its slot is negative, so
    // the company then goes only to its own slot.
    const auto placeName = [&](const QString &name, const QString &fullKey, const QString &shortKey) {
        if (name.isEmpty())
            return;
        if (f.contains(fullKey)) {
            place(fullKey, name);
            ++placed;
        } else if (f.contains(shortKey)) {
            place(shortKey, name.size() >= 2 ? name.left(1) + QLatin1Char('.') : name);
            ++placed;
        }
    };
    placeName(firstName, QStringLiteral("Firstname"), QStringLiteral("Firstname_Short"));
    placeName(lastName, QStringLiteral("Surname"), QStringLiteral("Surname_Short"));
    int companySlot = -1;
    if (!company.isEmpty()) {
        // A company alone is the name, whatever the format says about it.
        if (placed == 0) {
            slotTexts[0] = company;
        } else if (f.contains(QStringLiteral("Company")) && f.value(QStringLiteral("Company")) >= 0) {
            companySlot = f.value(QStringLiteral("Company"));
            slotTexts[companySlot] = company;
        }
    }
    QString out;
    const int last = slotCount - 1;
    // Name parts are joined by spaces and the company slot by dashes; no separator follows the
    // last slot, and trailing spaces are trimmed.
    for (int i = 0; i < slotCount; ++i) {
        if (slotTexts[i].isEmpty())
            continue;
        if (i == companySlot) {
            if (i > 0)
                out += QStringLiteral("- ");
            out += slotTexts[i];
            if (i != last)
                out += QStringLiteral(" - ");
        } else {
            out += slotTexts[i];
            if (i != last)
                out += QLatin1Char(' ');
        }
    }
    return out.trimmed();
}

QString adressbooksearch::getMeIDfromAdressbook()
{
    const auto book = AddressBook::shared();
    return book ? book->meUniqueId() : QString();
}

QList<AddressBookGroup> adressbooksearch::addressbookGroups()
{
    const auto book = AddressBook::shared();
    return book ? book->groups() : QList<AddressBookGroup>();
}

QString adressbooksearch::standardizePhoneNumber(const QString &number)
{
    return standardizePhoneNumber(number, currentPrefixis());
}

// An international plus country pair, or else a leading country code, is replaced by 0, and only
// digits are returned. With 00 and 49, +49 30 1234 gives 0301234, and 49301234 also gives 0301234.
QString adressbooksearch::standardizePhoneNumber(const QString &number, const QStringList &prefixis)
{
    const QString international = prefix(prefixis, 0);
    const QString country = prefix(prefixis, 1);
    QString v = plusToInternational(number, international);
    if (!international.isEmpty() && !country.isEmpty() && v.startsWith(international + country))
        v = QLatin1Char('0') + v.mid(international.size() + country.size());
    if (!country.isEmpty() && v.startsWith(country))
        v = QLatin1Char('0') + v.mid(country.size());
    return digitsOnly(v);
}

QString adressbooksearch::XMLContactWithName(const QString &name, const QString &home, const QString &work,
                                             const QString &mobile, const QString &appendTo)
{
    // Returns appendTo with one contact added at its end; home, mobile and work must already be
    // number elements, and only the name is escaped here.
    return appendTo + QStringLiteral("<contact><category></category><person><realName>") + adressbooksearch::escapeXml(name)
        + QStringLiteral("</realName></person><telephony>") + home + mobile + work
        + QStringLiteral("</telephony><services /><setup /></contact>");
}

namespace {

QList<AddressBookPerson> membersOf(const AddressBook &book, const AddressBookGroup &group)
{
    QList<AddressBookPerson> people;
    for (const QString &id : group.memberIds) {
        if (auto p = book.personWithUniqueId(id))
            people << *p;
    }
    return people;
}

} // namespace

// Takes the last group whose name starts with the given text, ignoring case; when none does, every
// person is listed.
QString adressbooksearch::peoplesForGroup(const QString &groupName, const ContactNameFormat &format)
{
    const auto book = AddressBook::shared();
    if (!book)
        return phonebookForPeople({}, format);
    const AddressBookGroup *chosen = nullptr;
    const QList<AddressBookGroup> groups = book->groups();
    for (const AddressBookGroup &g : groups) {
        if (g.name.startsWith(groupName, Qt::CaseInsensitive))
            chosen = &g;
    }
    return phonebookForPeople(chosen ? membersOf(*book, *chosen) : book->people(), format);
}

// Needs an exact group name: no book or no such group gives no value, while no name lists every
// person.
std::optional<QString> adressbooksearch::peoplesForGroupNamed(
    const std::optional<QString> &groupName, const ContactNameFormat &format)
{
    const auto book = AddressBook::shared();
    if (!book)
        return std::nullopt;
    if (!groupName)
        return phonebookForPeople(book->people(), format);
    const QList<AddressBookGroup> groups = book->groups();
    for (const AddressBookGroup &g : groups) {
        if (g.name == *groupName)
            return phonebookForPeople(membersOf(*book, g), format);
    }
    return std::nullopt;
}

QString adressbooksearch::phonebookForPeople(const QList<AddressBookPerson> &people, const ContactNameFormat &format)
{
    QString contacts;
    {
        const QStringList prefixis = currentPrefixis();
        // Single mode, set by either label key, makes each number its own contact named after the
        // person and translated label; labels are shortened only when Label_Single is absent.
        const bool single = format.contains(QStringLiteral("Label_Single")) || format.contains(QStringLiteral("Label_Short_Single"));
        const bool shortLabels = !format.contains(QStringLiteral("Label_Single")) && format.contains(QStringLiteral("Label_Short_Single"));
        for (const AddressBookPerson &person : std::as_const(people)) {
            if (person.phones.isEmpty())
                continue;
            const QString name = latin1Name(formatedOutputForContactWithFirstname(person.firstName, person.lastName,
                                                                                  person.organization, format));
            QString home, mobile, work;
            QStringList others;
            for (const AddressBookPhone &phone : person.phones) {
                const QString number = standardizePhoneNumber(phone.value, prefixis);
                if (number.isEmpty())
                    continue;
                const QString &l = phone.label;
                const QString type = phonebookNumberType(l);
                // A later number of the same type replaces an earlier one; untyped numbers wait in
                // others.
                QString *kind = type == QLatin1String("home") ? &home
                    : type == QLatin1String("mobile")         ? &mobile
                    : type == QLatin1String("work")           ? &work
                                                              : nullptr;
                if (single) {
                    QString label = tr_(l);
                    if (shortLabels)
                        label = shortLabel(label);
                    // An untyped number is filed as home here.
                    const QString element = numberElement(type.isEmpty() ? QStringLiteral("home") : type, number);
                    const QString contactName = latin1Name(name + QLatin1Char(' ') + label);
                    if (type == QStringLiteral("mobile"))
                        contacts = XMLContactWithName(contactName, {}, {}, element, contacts);
                    else if (type == QStringLiteral("work"))
                        contacts = XMLContactWithName(contactName, {}, element, {}, contacts);
                    else
                        contacts = XMLContactWithName(contactName, element, {}, {}, contacts);
                    continue;
                }
                if (kind)
                    *kind = numberElement(type, number);
                else
                    others << number;
            }
            if (single)
                continue;
            // Untyped numbers fill whichever of home, mobile and work is still empty, in that
            // order; any beyond that are dropped.
            for (const QString &number : std::as_const(others)) {
                if (home.isEmpty())
                    home = numberElement(QStringLiteral("home"), number);
                else if (mobile.isEmpty())
                    mobile = numberElement(QStringLiteral("mobile"), number);
                else if (work.isEmpty())
                    work = numberElement(QStringLiteral("work"), number);
            }
            // A person whose numbers all standardize to nothing adds no contact.
            if (!home.isEmpty() || !mobile.isEmpty() || !work.isEmpty())
                contacts = XMLContactWithName(name, home, work, mobile, contacts);
        }
    }
    return QStringLiteral("<phonebooks><phonebook owner=\"1\" name=\"Kestova Phonebook\">") + contacts
        + QStringLiteral("</phonebook></phonebooks>");
}

QByteArray adressbooksearch::getRawImageDataForID(const QString &uniqueId)
{
    const auto book = AddressBook::shared();
    if (book && !uniqueId.isEmpty()) {
        const auto person = book->personWithUniqueId(uniqueId);
        if (person && !person->imageData.isEmpty())
            return person->imageData;
    }
    // The bundled new-person image stands in for an unknown person or one without a picture; an
    // unreadable resource gives empty data.
    QFile fallback(QStringLiteral(":/images/NewPerson.png"));
    return fallback.open(QIODevice::ReadOnly) ? fallback.readAll() : QByteArray();
}

} // namespace quorvel
