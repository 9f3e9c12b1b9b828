/*
 * Holds the phone-book sheet's state and sends it to the router. openPhonebook() loads the
 * name-part order, the groups and all people. choosePerson() fills the name and number choices
 * used by contact(). One send at a time runs on m_thread. It either loads the router's book, adds
 * one contact and uploads it, or uploads a whole group's book after a confirmation callback.
 * startSend marks the send as running and reports the outcome through messageChanged,
 * sendingChanged and sendFinished on the controller's thread.
 */
#include "PhonebookSheetController.h"

#include "LocalizedStrings.h"
#include "PhonebookTransfer.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QThread>

#include <algorithm>

namespace quorvel {

namespace {

// The UserDefaults key holding the last name-part order used for a group send, as a map from name
// key to position.
const QString formatKey = QStringLiteral("exportContactFormat");

} // namespace

PhonebookSheetController::PhonebookSheetController(std::shared_ptr<QVPreferences> location, QObject *parent)
    : QObject(parent), m_location(std::move(location))
{
}

PhonebookSheetController::~PhonebookSheetController()
{
    // Joins a send that is still running, because its thread calls back into this object.
    if (m_thread)
        m_thread->wait();
}

QStringList PhonebookSheetController::nameTokenKeys()
{
    // The seven name parts in the order they are offered. Their translated texts are what the
    // token widgets show.
    return { QStringLiteral("Firstname"), QStringLiteral("Surname"), QStringLiteral("Company"),
        QStringLiteral("Firstname_Short"), QStringLiteral("Surname_Short"), QStringLiteral("Label_Single"),
        QStringLiteral("Label_Short_Single") };
}

ContactNameFormat PhonebookSheetController::formatForTokens(const QStringList &tokens)
{
    const QStringList keys = nameTokenKeys();
    ContactNameFormat format;
    // Each token's position becomes its value, and a token matching no key only uses up its
    // position. For example, [Surname, Unknown, Firstname] gives Surname 0 and Firstname 2.
    for (int i = 0; i < tokens.size(); ++i) {
        for (const QString &key : keys) {
            // The match is on translated text, so this works only against tokens produced in the
            // current language.
            if (tr_(key) == tokens.at(i)) {
                format.insert(key, i);
                break;
            }
        }
    }
    return format;
}

QStringList PhonebookSheetController::tokensForFormat(const ContactNameFormat &format)
{
    QList<std::pair<int, QString>> ordered;
    for (auto it = format.cbegin(); it != format.cend(); ++it)
        ordered.append({ it.value(), it.key() });
    // Sorts by position. The stable sort keeps equal positions in the format's own iteration
    // order. For example, {Firstname: 1, Company: 0} gives [Company, Firstname] as translated
    // texts.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList tokens;
    for (const auto &entry : std::as_const(ordered))
        tokens << tr_(entry.second);
    return tokens;
}

void PhonebookSheetController::openPhonebook()
{
    const UserDefaults &defaults = UserDefaults::standard();
    ContactNameFormat format;
    // A stored order from an earlier group send wins over the location's contact format. If there
    // is neither, the order list starts empty.
    if (defaults.contains(formatKey)) {
        const QVariantMap stored = defaults.value(formatKey).toMap();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            format.insert(it.key(), it->toInt());
    } else if (m_location) {
        format = m_location->contactFormat();
    }
    m_orderTokens = tokensForFormat(format);
    m_offeredTokens.clear();
    for (const QString &key : nameTokenKeys())
        m_offeredTokens << tr_(key);

    // Index 0 is always "all contacts". Groups without a name are left out, so every index of 1 or
    // more is a named group.
    m_groups = QStringList { tr_(QStringLiteral("All_Contacts")) };
    for (const AddressBookGroup &group : adressbooksearch::addressbookGroups()) {
        if (!group.name.isEmpty())
            m_groups << group.name;
    }
    m_groupIndex = 0;

    // An empty name fetches every person. searchPeople instead treats empty text as no results.
    m_people = adressbooksearch::searchAdressbookForName(QString());
    m_name.clear();
    m_quickDial.clear();
    m_vanity.clear();
    m_message.clear();
    m_important = false;
    m_mainNumber = PhonebookXML::MainHome;
    m_numberItems.clear();
    m_homeIndex = m_mobileIndex = m_workIndex = 0;
    // No contact can be sent until a person has been chosen again.
    m_personChosen = false;
    emit messageChanged(m_message);
    emit peopleChanged();
    emit changed();
}

void PhonebookSheetController::searchPeople(const QString &text)
{
    // Empty search text gives an empty list, not everybody.
    m_people = text.isEmpty() ? NameSearchResult() : adressbooksearch::searchAdressbookForName(text);
    emit peopleChanged();
}

bool PhonebookSheetController::choosePerson(int row)
{
    if (row < 0 || row >= m_people.size())
        return false;
    const NameSearchEntry &person = m_people.at(row);
    m_name = person.displayName;
    // Item 0 is a "-" with no number, so an index of 0 sends an empty number for that kind.
    m_numberItems = { NumberItem { QStringLiteral("-"), QString() } };
    m_homeIndex = m_mobileIndex = m_workIndex = 0;
    // labelsAndNumbers holds label and number pairs in turn. A trailing label without a number is
    // skipped by the k + 1 test.
    for (qsizetype k = 0; k + 1 < person.labelsAndNumbers.size(); k += 2) {
        const QString &label = person.labelsAndNumbers.at(k);
        const QString cleaned = methods::cleanNumber(person.labelsAndNumbers.at(k + 1));
        const QString title
            = QStringLiteral("%1 (%2)").arg(cleaned, tr_(label).remove(QLatin1Char('\t')));
        m_numberItems.append({ title, cleaned });
        const int index = int(m_numberItems.size()) - 1;
        const QString type = adressbooksearch::phonebookNumberType(label);
        // When a person has several numbers of one kind, the last one becomes that kind's choice.
        if (type == QLatin1String("home"))
            m_homeIndex = index;
        else if (type == QLatin1String("mobile"))
            m_mobileIndex = index;
        else if (type == QLatin1String("work"))
            m_workIndex = index;
    }
    m_personChosen = true;
    emit changed();
    return true;
}

PhonebookXML::Contact PhonebookSheetController::contact() const
{
    PhonebookXML::Contact c;
    c.name = m_name;
    c.important = m_important;
    // value() yields an empty item for an index outside the list, so an out-of-range index sends
    // an empty number.
    c.home = m_numberItems.value(m_homeIndex).number;
    c.mobile = m_numberItems.value(m_mobileIndex).number;
    c.work = m_numberItems.value(m_workIndex).number;
    c.mainNumber = m_mainNumber;
    c.quickDial = m_quickDial;
    c.vanity = m_vanity;
    return c;
}

bool PhonebookSheetController::exportContactToBox()
{
    if (!m_personChosen)
        return false;
    // The entry is built here on the caller's thread. Only the copied entry and location go into
    // the send thread.
    const QString entry = PhonebookXML::contactEntry(contact());
    const auto location = m_location;
    // On the send thread this loads the router's book, adds the entry and uploads it again. The
    // first error ends the work and becomes the message.
    return startSend([location, entry]() -> Result<QString> {
        const Result<QString> book = PhonebookTransfer::loadPhoneBook(location);
        if (!book)
            return book.error();
        const Result<QString> changed = PhonebookTransfer::bookWithContact(book.value(), entry);
        if (!changed)
            return changed.error();
        const Result<QString> answer = PhonebookTransfer::uploadPhonebook(location, changed.value());
        if (!answer)
            return answer.error();
        return tr_(QStringLiteral("phonebook_contact_sent")).arg(answer.value());
    });
}

bool PhonebookSheetController::exportGroupToBox()
{
    if (m_sending)
        return false;
    // The order is saved before any check, so it is kept even when the send is refused below.
    const ContactNameFormat format = formatForTokens(m_orderTokens);
    QVariantMap stored;
    for (auto it = format.cbegin(); it != format.cend(); ++it)
        stored.insert(it.key(), it.value());
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(formatKey, stored);
    defaults.synchronize();

    // The first item means everybody, whatever a group may be called.
    const std::optional<QString> group
        = m_groupIndex >= 1 ? std::optional<QString>(m_groups.value(m_groupIndex)) : std::nullopt;
    const QString title = m_groups.value(m_groupIndex);
    const std::optional<QString> book = adressbooksearch::peoplesForGroupNamed(group, format);
    if (!book) {
        showMessage(tr_(QStringLiteral("phonebook_no_group")));
        return false;
    }
    // The upload takes the router's whole book: an empty one would delete every entry there.
    const int entries = PhonebookTransfer::entryCount(*book);
    if (entries == 0) {
        showMessage(tr_(QStringLiteral("phonebook_group_empty")).arg(title));
        return false;
    }
    // Without a confirmation callback, the upload goes ahead without asking.
    if (m_confirmReplace && !m_confirmReplace(entries, title)) {
        showMessage(tr_(QStringLiteral("phonebook_replace_kept")));
        return false;
    }
    const auto location = m_location;
    // The book is copied into the work, so later changes to the sheet do not affect the upload.
    return startSend([location, book = *book, entries]() -> Result<QString> {
        const Result<QString> answer = PhonebookTransfer::uploadPhonebook(location, book);
        if (!answer)
            return answer.error();
        return tr_(QStringLiteral("phonebook_group_sent")).arg(entries).arg(answer.value());
    });
}

void PhonebookSheetController::showMessage(const QString &text)
{
    m_message = text;
    emit messageChanged(m_message);
}

bool PhonebookSheetController::startSend(std::function<Result<QString>()> work)
{
    if (m_sending)
        return false;
    // m_sending is already false here, but the last thread may still be returning after posting
    // its result. Waiting joins it before m_thread is replaced.
    if (m_thread)
        m_thread->wait();
    m_sending = true;
    // The old message is cleared and sent out before the thread starts, so no earlier result stays
    // on screen during a send.
    m_message.clear();
    emit messageChanged(m_message);
    emit sendingChanged(true);
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        const Result<QString> result = work();
        // A success shows the work's text and a failure shows the error's message. Either way the
        // user gets one line.
        const QString text = result ? result.value() : result.message();
        const bool ok = result.ok();
        // Called from the send thread with this as context, the lambda runs queued on the
        // controller's own thread.
        QMetaObject::invokeMethod(this, [this, text, ok] {
            // m_sending is cleared before the signals, so handlers calling canSendContact or
            // canSendGroup see the send as finished.
            m_sending = false;
            m_message = text;
            emit messageChanged(m_message);
            emit sendingChanged(false);
            emit sendFinished(ok);
        });
    }));
    m_thread->start();
    return true;
}

} // namespace quorvel
