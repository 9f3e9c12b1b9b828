/*
 * Holds the dial window's state and places calls. openNewCallWindowVisible refills everything from
 * the current location: extensions, line items, call-by-call rows offered at the current time, the
 * hide-own-number flag and the options area, and then empties the number. The number field's token
 * goes through the delegate methods, which look entries up in the PhoneEntriesController and call
 * insertNumber to set the number, marquee, tool tip and name line. dialNumber cleans and checks
 * the number, registers the call with the listener and runs the router request on m_dialPool;
 * dialFinished then runs on the main thread. Known caller names are read on the same pool, and a
 * generation counter lets only the latest read reach the entries controller.
 */
#include "QVNewCallController.h"

#include "CallByCall.h"
#include "CallMemos.h"
#include "CallerNames.h"
#include "DialOutcome.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "PhoneBook.h"
#include "PhoneEntriesController.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "SearchingAdditions.h"
#include "StreamListener.h"
#include "methods.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>

namespace quorvel {

Q_LOGGING_CATEGORY(lcDial, "quorvel.dial")

namespace {

// Each call asks the manager anew, so a caller sees whichever location is current at that moment.
std::shared_ptr<QVPreferences> currentLocation()
{
    return QVPreferencesManager::sharedManager().currentPreferences();
}

QString zoneTitle(int zone)
{
    static const char *const keys[] = {"cbcZoneCity", "cbcZoneDistant", "cbcZoneMobile", "cbcZoneForeign"};
    // Zones 1 to 4 pick the key at zone - 1, so zone 3 gives the third key; any other value shows
    // "?".
    return zone >= 1 && zone <= 4 ? tr_(QString::fromLatin1(keys[zone - 1])) : QStringLiteral("?");
}

QString dayKindTitle(int dayKind)
{
    static const char *const keys[] = {"cbcDaily", "cbcWeekday", "cbcWeekend"};
    // Day kinds 1 to 3 map the same way as zones; any other value shows "?".
    return dayKind >= 1 && dayKind <= 3 ? tr_(QString::fromLatin1(keys[dayKind - 1])) : QStringLiteral("?");
}

// "01013 – city, weekday 9–18 h": the provider and when it applies.
QString callByCallTitle(const CallByCallRow &row)
{
    // The localized template takes five arguments in this order: prefix, zone, day kind, first
    // hour, stop hour.
    return tr_(QStringLiteral("cbcItemTitle"))
        .arg(row.prefix, zoneTitle(row.zone), dayKindTitle(row.dayKind), QString::number(row.firstHour),
             QString::number(row.stopHour));
}

} // namespace

QVNewCallController &QVNewCallController::sharedController()
{
    // Made on first use and kept for the program's life, like its window.
    static QMutex lock;
    // The mutex guards against two threads making the first call at once; the controller is never
    // deleted.
    static QVNewCallController *controller = nullptr;
    QMutexLocker locker(&lock);
    if (!controller)
        controller = new QVNewCallController(&PhoneBook::sharedInstance(), &StreamListener::sharedInstance());
    return *controller;
}

QVNewCallController::QVNewCallController(PhoneBook *phoneBook, StreamListener *listener, QObject *parent)
    : QObject(parent), m_phoneBook(phoneBook), m_listener(listener),
      m_phoneEntries(new PhoneEntriesController(phoneBook, this)), m_clipboard([] { return QString(); })
{
    // Dial requests and known-name reads share these two threads.
    m_dialPool.setMaxThreadCount(2);
    // The lines start from an empty list until a window is opened with a location.
    m_lineItems = DialStrings::lineItems({});
    // The default source reads the shared call store; without a store it gives no names.
    m_knownNames = [] {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        return store ? store->callerNamesOutsideAddressBook() : QList<QPair<QString, QString>>();
    };
}

QVNewCallController::~QVNewCallController()
{
    // Waits for running dial and name tasks; their queued results check a QPointer, so they are
    // dropped once this object is gone.
    m_dialPool.waitForDone();
}

// --- Filling ---

void QVNewCallController::openNewCallWindowVisible(bool visible)
{
    emit windowPlacementRequested();
    if (visible) {
        emit windowShowRequested();
        // Known names are reloaded only when the window is shown, not for a silent dial.
        loadKnownNames();
    }

    const auto location = currentLocation();
    fillExtensions();
    m_lineItems = DialStrings::lineItems(location ? location->lines() : QList<LineEntry>());
    // The stored default line, or 0 without a location, is checked against the number of line
    // items.
    m_lineIndex = DialStrings::effectiveLineChoice(location ? location->defaultCallArt() : 0, m_lineItems.size());

    // Empty but non-null strings: the name branch clears marquee and tool tip, then the number
    // branch clears the grey name line as well.
    insertNumber(QStringLiteral(""), QStringLiteral(""));
    m_personID.clear();

    m_cbcUse = location && location->cbcUse();
    fillCallByCall();
    m_hideOwnNumber = location && location->hideOwnNumber();

    // The options area follows the stored choice, without animation while filling.
    const bool wanted = !location || location->showCallOptions();
    // Emitted only on a change, and without animation.
    if (wanted != m_optionsShown) {
        m_optionsShown = wanted;
        emit optionsFrameChanged(m_optionsShown, false);
    }
    emit choicesChanged();
    emit contentsChanged();
}

void QVNewCallController::fillExtensions()
{
    const auto location = currentLocation();
    m_extensionItems.clear();
    // Reset first, so no stale index survives when the location has no extensions.
    m_extensionIndex = -1;
    if (!location)
        return;
    const QString dialPort = location->dialPort();
    for (const ExtensionEntry &extension : location->extensions()) {
        if (!extension.show)
            continue;
        m_extensionItems.append({extension.title, extension.intern});
        // The shown extension matching the location's dial port is preselected; if none matches,
        // the first shown one is.
        if (extension.intern == dialPort)
            m_extensionIndex = int(m_extensionItems.size()) - 1;
    }
    if (m_extensionIndex < 0 && !m_extensionItems.isEmpty())
        m_extensionIndex = 0;
}

void QVNewCallController::fillCallByCall()
{
    const auto location = currentLocation();
    m_cbcRows = location ? location->cbcNumbers() : QList<CallByCallRow>();
    // offered is indexed like m_cbcRows; the first row offered now becomes the choice, and -1
    // remains when none is.
    const QList<bool> offered = CallByCall::offeredRows(m_cbcRows, Clock::current().now());
    m_cbcItems.clear();
    m_cbcIndex = -1;
    for (qsizetype i = 0; i < m_cbcRows.size(); ++i) {
        // Rows not offered at this time are still listed, only disabled.
        m_cbcItems.append({callByCallTitle(m_cbcRows.at(i)), m_cbcRows.at(i).prefix, offered.at(i)});
        if (offered.at(i) && m_cbcIndex < 0)
            m_cbcIndex = int(i);
    }
}

void QVNewCallController::openNewCallWindowWithNumber(const QString &number, const ContactTriple &contact)
{
    const auto location = currentLocation();
    // Without a location dialling is confirmed, so the window is shown.
    const bool confirm = !location || location->confirmDial();
    openNewCallWindowVisible(confirm);
    // Set after opening the window, because openNewCallWindowVisible clears m_personID.
    m_personID = contact.abid;
    insertNumber(methods::cleanNumber(number), contact.name);
    emit dialButtonFocusRequested();
    // Without confirmation the call is placed at once with the number just inserted, and the
    // window is never shown.
    if (!confirm)
        dialNumber();
}

void QVNewCallController::openNewCallWindowWithNumber(const QString &number, const ContactTriple &contact,
                                                      int useAutoline, const QString &useLine, int delegateTo)
{
    if (const auto location = currentLocation()) {
        // These change the location object in memory only. A line choice of 0 or more wins over
        // useLine; an own number that matches no line leaves the default as it was.
        if (useAutoline >= 0) {
            location->setDefaultCallArt(useAutoline);
        } else if (!useLine.isEmpty()) {
            const int choice = DialStrings::lineChoiceForOwnNumber(location->lines(), useLine);
            if (choice >= 0)
                location->setDefaultCallArt(choice);
        }
        if (delegateTo >= 0)
            location->setDialPortInt(delegateTo);
    }
    openNewCallWindowWithNumber(number, contact);
}

void QVNewCallController::loadKnownNames()
{
    if (!m_knownNames)
        return;
    // Read on a worker: the store may be busy with an import, and typing must not wait for it.
    const auto location = currentLocation();
    const QStringList prefixis = location ? location->prefixis() : QStringList();
    // Each load takes a new generation; a result from an earlier load that arrives later is
    // dropped, because its generation no longer matches.
    const quint64 generation = ++m_knownNamesGeneration;
    QPointer<QVNewCallController> self(this);
    QPointer<PhoneBook> book(m_phoneBook);
    // The source is copied into the task, so a later setKnownNamesSource does not change a read
    // already running.
    m_dialPool.start([self, book, generation, prefixis, source = m_knownNames] {
        QList<PhoneBook::EntryPtr> entries = entriesForKnownNames(source(), book, prefixis);
        // Posting to qApp runs the lambda on the main thread; self may be null by then, so it is
        // checked first.
        QMetaObject::invokeMethod(
            qApp, [self, generation, entries = std::move(entries)] {
                if (self && generation == self->m_knownNamesGeneration)
                    self->m_phoneEntries->setStoreEntries(entries);
            },
            Qt::QueuedConnection);
    });
}

QList<PhoneBook::EntryPtr> QVNewCallController::entriesForKnownNames(
    const QList<QPair<QString, QString>> &names, const QPointer<PhoneBook> &book, const QStringList &prefixis)
{
    QList<PhoneBook::EntryPtr> entries;
    const QString label = tr_(QStringLiteral("dialFromCallerList"));
    for (const auto &[number, name] : names) {
        // A number of the address book is offered with the book's person.
        if (book && book->entryForNumber(number))
            continue;
        // Each name becomes an entry of its own, with the name as first name.
        auto entry = PhoneBookEntry::entryWithFirstName(name, QString(), number, true, prefixis);
        // Found by any word of the name, not only by its first: "Dr. Berg" by "Berg".
        entry->searchableInformation = name;
        entry->phoneLabel = label;
        // Called after both fields are set, so the derived values are computed from them.
        entry->updateDependentValues(prefixis);
        entries.append(std::move(entry));
    }
    return entries;
}

// --- Contents ---

void QVNewCallController::insertNumber(const QString &number, const QString &name)
{
    m_phoneNumberValue = number;
    m_contactNameIsWarning = false;
    // A null name leaves marquee and tool tip untouched; an empty, non-null name clears them.
    if (!name.isNull()) {
        m_toolTip = name;
        m_marqueeText = name;
    }
    if (!number.isNull()) {
        // Without a name the number takes the marquee and tool tip; under a name it goes into the
        // grey line, as actionCallByCallPanel relies on.
        if (m_marqueeText.isEmpty()) {
            m_marqueeText = number;
            m_toolTip = number;
            m_contactNameText.clear();
        } else {
            m_contactNameText = number;
        }
    }
    emit contentsChanged();
}

QString QVNewCallController::displayStringForRepresentedObject(const QString &object)
{
    const auto entry = m_phoneEntries->entryForUniqueID(object);
    if (entry) {
        // Remembered so that phoneBookDidChange can follow the token when this entry disappears.
        m_tokenEntryID = entry->uniqueID;
        m_personID = entry->ABRecordID;
        insertNumber(entry->unifiedPhoneNumber, entry->displayString());
        return entry->displayStringName();
    }
    m_tokenEntryID.clear();
    m_personID.clear();
    // Text that names no entry is shown as typed; its unified form becomes the number and the name
    // is cleared.
    insertNumber(SearchingAdditions::unifiedPhoneNumber(object), QStringLiteral(""));
    return object;
}

QList<TokenMenuItem> QVNewCallController::menuForRepresentedObject(const QString &object)
{
    QList<TokenMenuItem> items;
    const auto entry = m_phoneEntries->entryForUniqueID(object);
    if (entry && entry->isAddressBookEntry()) {
        const QString person = entry->ABRecordID;
        // One item for each number of the same address-book person; the one whose unified number
        // equals the current number is marked.
        const auto numbers = m_phoneBook->filteredEntriesUsingPredicate(
            [&person](const PhoneBookEntry &e) { return e.ABRecordID == person; });
        for (const auto &number : numbers) {
            items.append({TokenMenuItem::Number, number->phoneString, number->uniqueID,
                          number->unifiedPhoneNumber == m_phoneNumberValue});
        }
    }
    // The clipboard is offered only when it unifies to a non-empty number.
    const QString pasted = SearchingAdditions::unifiedPhoneNumber(m_clipboard());
    if (!pasted.isEmpty())
        items.append({TokenMenuItem::Pasteboard, tr_(QStringLiteral("clipboard")) + QLatin1Char(' ') + pasted, pasted});
    return items;
}

void QVNewCallController::tokenMenuItemChosen(const TokenMenuItem &item)
{
    // Any kind other than Number is handled as pasted text.
    if (item.kind == TokenMenuItem::Number)
        changeNumber(item.value);
    else
        insertPasteboard(item.value);
}

void QVNewCallController::changeNumber(const QString &uniqueID)
{
    const auto entry = m_phoneEntries->entryForUniqueID(uniqueID);
    // An unknown id leaves number and person as they are.
    if (!entry)
        return;
    m_personID = entry->ABRecordID;
    insertNumber(entry->unifiedPhoneNumber, entry->displayString());
}

void QVNewCallController::insertPasteboard(const QString &number)
{
    m_personID.clear();
    insertNumber(number, QStringLiteral(""));
}

QString QVNewCallController::uniqueIDForNumber(const QString &number)
{
    const auto entry = m_phoneEntries->entryForNumber(number);
    return entry ? entry->uniqueID : QString();
}

ContactSearchPredicate QVNewCallController::searchPredicateForSearchString(const QString &text)
{
    const auto location = currentLocation();
    return ContactSearchPredicate::forSearchString(text, location ? location->prefixis() : QStringList());
}

QStringList QVNewCallController::phoneBookDidChange(const QStringList &objectValue)
{
    if (objectValue.isEmpty() || !m_phoneBook)
        return objectValue;
    QString object = objectValue.first();
    if (m_phoneEntries->entryForUniqueID(object))
        return objectValue; // shown again with the entry's new values
    // The person of the token was removed: go on with the number it stood for.
    if (!m_tokenEntryID.isEmpty() && object == m_tokenEntryID)
        object = m_phoneNumberValue;
    if (const auto entry = m_phoneEntries->entryForNumber(object))
        return {entry->uniqueID};
    return {object};
}

// --- Choices ---

void QVNewCallController::setExtensionIndex(int index)
{
    // Out-of-range indexes are ignored and the choice stays.
    if (index >= 0 && index < m_extensionItems.size())
        m_extensionIndex = index;
}

QList<PopupItem> QVNewCallController::lineItems() const
{
    QList<PopupItem> items;
    for (const DialStrings::LineItem &item : m_lineItems)
        items.append({item.title, item.prefix, !item.separator, item.separator});
    return items;
}

void QVNewCallController::setLineIndex(int index)
{
    if (index < 0 || index >= m_lineItems.size() || m_lineItems.at(index).separator)
        return;
    m_lineIndex = index;
    // Choosing call-by-call with no usable provider refills the rows for the current time, since
    // the time may have entered a rule's hours after the window opened.
    if (index == DialStrings::FixedLineCallByCall && (m_cbcIndex < 0 || !m_cbcItems.at(m_cbcIndex).enabled)) {
        fillCallByCall();
        emit choicesChanged();
    }
}

void QVNewCallController::setCbcIndex(int index)
{
    if (index >= 0 && index < m_cbcItems.size() && m_cbcItems.at(index).enabled)
        m_cbcIndex = index;
}

void QVNewCallController::toogleHideOwnNumber(bool hide)
{
    m_hideOwnNumber = hide;
    if (const auto location = currentLocation())
        location->setHideOwnNumber(hide);
    // Kept in the location object and also saved for the current location.
    QVPreferencesManager::sharedManager().saveCurrentLocationValue(hide, QStringLiteral("hideOwnNumber"));
}

void QVNewCallController::toogleAdvancedSettings()
{
    m_optionsShown = !m_optionsShown;
    emit optionsFrameChanged(m_optionsShown, true);
    emit choicesChanged();
    if (const auto location = currentLocation())
        location->setShowCallOptions(m_optionsShown);
    QVPreferencesManager::sharedManager().saveCurrentLocationValue(m_optionsShown, QStringLiteral("showCallOptions"));
}

void QVNewCallController::saveDefaultCallArt()
{
    if (const auto location = currentLocation())
        location->setDefaultCallArt(m_lineIndex);
    QVPreferencesManager::sharedManager().saveCurrentLocationValue(m_lineIndex, QStringLiteral("DefaultCallArt"));
}

void QVNewCallController::actionCallByCallPanel(const QString &prefix)
{
    // The name stays; prefix and a space go before the current number, e.g. "01013" and "0301234"
    // give "01013 0301234".
    insertNumber(prefix + QLatin1Char(' ') + m_phoneNumberValue, QString());
}

// --- Dialling ---

QString QVNewCallController::providerPrefixForDial() const
{
    // Only the call-by-call line, with call-by-call switched on and a choice inside the rows,
    // gives a provider prefix.
    if (m_lineIndex != DialStrings::FixedLineCallByCall || !m_cbcUse || m_cbcIndex < 0
        || m_cbcIndex >= m_cbcRows.size())
        return QString();
    // The rule must still apply when the call is placed, not only when the window opened.
    const CallByCallRow &row = m_cbcRows.at(m_cbcIndex);
    if (row.prefix.isEmpty() || !CallByCall::applies(row, Clock::current().now()))
        return QString();
    return row.prefix;
}

QString QVNewCallController::dialStringForNumber(const QString &cleanedNumber) const
{
    return DialStrings::dialString(cleanedNumber, m_lineIndex, m_lineItems, m_hideOwnNumber, providerPrefixForDial());
}

void QVNewCallController::dialAction()
{
    if (!m_phoneNumberValue.isEmpty())
        dialNumber();
}

void QVNewCallController::showRefusedNumber(const QString &number)
{
    emit windowShowRequested();
    emit numberFieldTextRequested(number);
    m_contactNameText = tr_(QStringLiteral("dialNumberNotDiallable"));
    m_contactNameIsWarning = true;
    emit contentsChanged();
}

bool QVNewCallController::dialNumber()
{
    const QString number = methods::cleanNumber(m_phoneNumberValue);
    // A refused number is shown again in the field with a warning, and nothing is dialled.
    if (!DialStrings::isDiallable(number)) {
        qCInfo(lcDial) << "number refused for dialling";
        showRefusedNumber(number);
        return false;
    }
    const QString dial = dialStringForNumber(number);
    // For an index of -1 value() gives a default PopupItem, so the port is empty.
    const QString port = m_extensionItems.value(m_extensionIndex).value;
    // The call goes through the location shown now, even if another becomes current before
    // the request is sent.
    const auto location = currentLocation();
    // The window closes before the request starts, and also when the request later fails.
    emit windowCloseRequested();

    const ContactTriple contact = CallerNames::searchNameForPhonenumber(number);
    // The call is shown before the router is asked, so that its end has a row to go to.
    const QString uid = m_listener ? m_listener->addNewCall(number, port, contact) : QString();
    QPointer<QVNewCallController> self(this);
    // All values are captured by copy; the shared location pointer keeps that location alive for
    // the request.
    m_dialPool.start([dial, port, location, uid, self] {
        DialOutcome outcome = DialOutcome::place(dial, port, location);
        QMetaObject::invokeMethod(
            qApp, [self, uid, outcome = std::move(outcome)] {
                if (self)
                    self->dialFinished(uid, outcome);
            },
            Qt::QueuedConnection);
    });
    // Numbers starting with "**" are not written to the call memos.
    if (!number.startsWith(QLatin1String("**")))
        CallMemos::writeOutgoingCallWithNumber(number, contact.toList());
    // The line just used becomes the stored default after every dial.
    saveDefaultCallArt();
    return true;
}

void QVNewCallController::dialFinished(const QString &uid, const DialOutcome &outcome)
{
    // A dial that failed ends its call in the call-monitor window, with the reason; where no
    // window shows it, the user reads it in an alert as before.
    const bool shownInWindow = !outcome.placed && m_listener && !uid.isEmpty() && m_listener->dialFailed(uid, outcome.reason);
    if (shownInWindow)
        return;
    QList<AlertParams> alerts = outcome.alerts;
    // A failed dial without alerts of its own gets one generic error alert with the reason.
    if (!outcome.placed && alerts.isEmpty())
        alerts.append(AlertParams { tr_(QStringLiteral("Error")), outcome.reason, true });
    for (const AlertParams &alert : std::as_const(alerts))
        RVApplicationHelper::showAlertWithParams(alert);
}

bool QVNewCallController::waitForDials(int msecs)
{
    // False when tasks are still running after msecs.
    return m_dialPool.waitForDone(msecs);
}

} // namespace quorvel
