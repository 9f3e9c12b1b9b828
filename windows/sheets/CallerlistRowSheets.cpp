/*
 * Drives the caller list's three row sheets without their widgets: it finds the call behind a row
 * in whichever group is shown, opens a sheet for it and carries out the sheet's work. Each sheet
 * has an open flag that turns a second open, or a close of an unopened sheet, into a no-op, and
 * signals tell the window when to show or hide it. Reverse searches run on m_searches; their
 * results come back to the main thread as queued calls, count down m_running and may requery the
 * list. attachHooks() installs the memo and reverse-search callbacks on the data source, and the
 * destructor removes them before waiting for the searches.
 */
#include "CallerlistRowSheets.h"

#include "AddressBookLinks.h"
#include "LocalizedStrings.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferencesManager.h"
#include "SideTableRows.h"
#include "StreamListener.h"
#include "VoicemailFaxView.h"

#include <QLoggingCategory>

namespace quorvel {

Q_LOGGING_CATEGORY(lcRowSheets, "quorvel.callerlist.sheets")

CallerlistRowSheets::CallerlistRowSheets(QVCallinglistDataSource &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_search(&ReverseSearchMethods::reverseSearchMain)
    , m_contactForUID([](const ContactTriple &contact, const QString &uid) {
        StreamListener::sharedInstance().setContactForUID(contact, uid);
    })
    , m_openLink([](const QString &link) { return AddressBookLinks::openLink(link); })
    // People without numbers may be chosen here: the number is what is added.
    , m_contactSheet(source.store(), false)
    , m_memoSheet(source.store())
{
}

// Hooks are cleared first so the data source stops calling into this object; then the pool is
// drained, and results queued to this object are dropped along with it.
CallerlistRowSheets::~CallerlistRowSheets()
{
    if (m_attached) {
        m_source.setOpenMemo({});
        m_source.setReverseSearchForNumber({});
    }
    m_searches.waitForDone();
}

void CallerlistRowSheets::attachHooks()
{
    m_attached = true;
    // The toolbar's memo item and the menus' "newMemo" both come here for the selected row.
    m_source.setOpenMemo([this](const QString &) {
        const QList<int> rows = m_source.selectedListRows();
        if (rows.size() == 1)
            openMemo(rows.first());
    });
    m_source.setReverseSearchForNumber([this](const QString &number) { threadReverseSearchForNumber(number); });
}

std::optional<CallerlistRowCall> CallerlistRowSheets::callForRow(const QVCallinglistDataSource &source, int row)
{
    // Negative rows, such as selectedRow()'s -1 for none or several selected, have no call.
    if (row < 0)
        return std::nullopt;
    // The row is read in the group shown now: current calls, voicemail and fax, or the paged call
    // list.
    switch (source.selCLGrp()) {
    case SideTableRows::CurrentCalls: {
        const QList<MonitorCall> calls = source.currentCalls();
        if (row >= calls.size())
            return std::nullopt;
        const MonitorCall &call = calls.at(row);
        // Only current calls carry a uid, so only they pass the contact back to their record after
        // saving.
        return CallerlistRowCall { call.number, call.contact.name, call.dateStart, call.uid };
    }
    case SideTableRows::Voicemail:
    case SideTableRows::Fax: {
        const VoicemailFaxView *view = source.voicemailFax();
        QDateTime date;
        // A row is tried as a voicemail first, then as a fax; if it is neither, there is no call.
        if (const VoicemailEntry *message = view->voicemailAt(row))
            date = message->callTimestamp;
        else if (const FaxEntry *fax = view->faxAt(row))
            date = fax->callTimestamp;
        else
            return std::nullopt;
        return CallerlistRowCall { view->phoneNumberAt(row), view->contactAt(row).name, date, QString() };
    }
    default: {
        const CallerlistPage &page = source.page();
        if (row >= page.items.size())
            return std::nullopt;
        // Page items that are not a CallinglistRow yield no call.
        const auto *call = std::get_if<CallinglistRow>(&page.items.at(row));
        if (!call)
            return std::nullopt;
        return CallerlistRowCall { page.textOf(*call, CallinglistRow::PhoneNumber), page.textOf(*call, CallinglistRow::Name),
            call->callDate(), QString() };
    }
    }
}

int CallerlistRowSheets::selectedRow() const
{
    const QList<int> rows = m_source.selectedListRows();
    return rows.size() == 1 ? rows.first() : -1;
}

QString CallerlistRowSheets::profile() const
{
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    return location ? location->activeProfile() : QString();
}

void CallerlistRowSheets::requeryList()
{
    // The name cache changed: the shown list is queried again.
    if (m_source.selCLGrp() >= 0)
        m_source.updateCallinglist();
}

// --- Add to address book ---

bool CallerlistRowSheets::addContact()
{
    // A second addContact while the sheet is open is refused, which keeps the first caller's uid.
    if (m_contactOpen)
        return false;
    const std::optional<CallerlistRowCall> call = callForRow(m_source, selectedRow());
    if (!call)
        return false;
    m_contactUID = call->uid;
    m_contactSheet.open(call->number, call->name);
    m_contactOpen = true;
    emit contactSheetOpened();
    return true;
}

void CallerlistRowSheets::addContactToAddressbook()
{
    if (!m_contactOpen)
        return;
    // In existing-person mode without a valid chosen result this returns before anything changes,
    // so the sheet stays open.
    if (!m_contactSheet.isNewContact()) {
        const int row = m_contactSheet.selectedRow();
        if (row < 0 || row >= m_contactSheet.results().size())
            return;
    }
    // The sheet closes before the save, so it closes even when the address-book write fails; that
    // failure is reported through contactNotSaved instead.
    m_contactOpen = false;
    emit contactSheetClosed();
    const std::optional<ContactTriple> contact = m_contactSheet.save();
    if (!m_contactSheet.lastError().isEmpty()) {
        qCWarning(lcRowSheets).noquote() << "address book not changed:" << m_contactSheet.lastError();
        emit contactNotSaved(m_contactSheet.lastError());
    }
    // The uid is taken and cleared whatever the outcome, so it never carries over to the next
    // sheet.
    const QString uid = std::exchange(m_contactUID, QString());
    if (!contact)
        return;
    if (!uid.isEmpty() && m_contactForUID)
        m_contactForUID(*contact, uid);
    requeryList();
    // The new or chosen person is opened in the address book when its id is known.
    if (!contact->abid.isEmpty() && m_openLink)
        m_openLink(AddressBookLinks::linkForUniqueId(contact->abid));
}

void CallerlistRowSheets::cancelAddContact()
{
    if (!m_contactOpen)
        return;
    m_contactOpen = false;
    m_contactUID.clear();
    emit contactSheetClosed();
}

// --- Reverse search ---

void CallerlistRowSheets::openReverseSearch()
{
    if (m_searchOpen)
        return;
    // With no single selected row, the previous number stays in the sheet.
    if (const std::optional<CallerlistRowCall> call = callForRow(m_source, selectedRow()))
        m_searchNumber = call->number;
    m_searchResult.clear();
    m_searchOpen = true;
    // The cleared result is announced before the open signal, so the sheet shows up empty.
    emit reverseSearchResultChanged(m_searchResult);
    emit reverseSearchOpened();
}

bool CallerlistRowSheets::startReverseSearch()
{
    // A number of "1" starts nothing and returns false; "12" starts a search.
    if (m_searchNumber.size() < 2)
        return false;
    m_searchResult.clear();
    m_searchStatus.clear();
    emit reverseSearchResultChanged(m_searchResult);
    emit reverseSearchStatusChanged(m_searchStatus);
    runSearch(m_searchNumber, true);
    return true;
}

void CallerlistRowSheets::closeReverseSearch()
{
    if (!m_searchOpen)
        return;
    m_searchOpen = false;
    emit reverseSearchClosed();
}

void CallerlistRowSheets::threadReverseSearchForNumber(const QString &number)
{
    runSearch(number, false);
}

void CallerlistRowSheets::runSearch(const QString &number, bool forSheet)
{
    // Counts searches in flight; searchingChanged fires only when the count goes from 0 to 1 and
    // back, so two overlapping searches give a single true and a single false.
    if (++m_running == 1)
        emit searchingChanged(true);
    // The search function is copied now, so a setReverseSearch() call during a search does not
    // touch the running thread.
    const ReverseSearch search = m_search;
    m_searches.start([this, search, number, forSheet] {
        const ReverseSearchResult result = search ? search(number) : ReverseSearchResult();
        // Back on the main thread; dropped when the sheets are gone.
        QMetaObject::invokeMethod(
            this,
            [this, result, forSheet] {
                if (--m_running == 0)
                    emit searchingChanged(false);
                // A context-menu search only refreshes the list and leaves the sheet's fields
                // alone.
                if (!forSheet) {
                    requeryList();
                    return;
                }
                // The result field holds a name only; why there is none is said beside it.
                m_searchResult = result.name;
                // A found name empties the status; with no name, noSearch selects the
                // "noReverseSearch" text, and otherwise the text is "noReverseMatch".
                m_searchStatus = !result.name.isEmpty() ? QString()
                    : result.noSearch                  ? tr_(QStringLiteral("noReverseSearch"))
                                                       : tr_(QStringLiteral("noReverseMatch"));
                if (!result.name.isEmpty())
                    requeryList();
                emit reverseSearchResultChanged(m_searchResult);
                emit reverseSearchStatusChanged(m_searchStatus);
            },
            Qt::QueuedConnection);
    });
}

bool CallerlistRowSheets::waitForSearches(int msecs)
{
    return m_searches.waitForDone(msecs);
}

// --- Memo ---

bool CallerlistRowSheets::openMemo(int row)
{
    // While a memo is open, no other row can open one; false tells the caller.
    if (m_memoOpen)
        return false;
    const std::optional<CallerlistRowCall> call = callForRow(m_source, row);
    if (!call)
        return false;
    // A call that has a memo opens it for editing; any other gets a new one, kept under the
    // call's number and date (a call with a suppressed number under the empty number).
    std::optional<qint64> memoID;
    if (const auto memo = m_source.memoForRow(row))
        memoID = memo->rowId;
    m_memoSheet.open(call->number, call->date, memoID);
    // A name and a number give "Ann (0301234)"; a name alone gives the name, a number alone the
    // number, and neither gives the "unknownnumber" text.
    const QString party = call->name.isEmpty()
        ? (call->number.isEmpty() ? tr_(QStringLiteral("unknownnumber")) : call->number)
        : (call->number.isEmpty() ? call->name : QStringLiteral("%1 (%2)").arg(call->name, call->number));
    m_memoSheet.setCallTitle(MemoSheetController::titleForCall(party, call->date));
    m_memoOpen = true;
    emit memoSheetOpened();
    return true;
}

void CallerlistRowSheets::closeMemo()
{
    if (!m_memoOpen)
        return;
    // The store posts "RELOADMEMOS". A memo that could not be stored keeps the sheet open with
    // its text, and the sheet says why.
    m_memoSheet.save(profile());
    if (!m_memoSheet.saveError().isEmpty())
        return;
    m_memoOpen = false;
    emit memoSheetClosed();
}

} // namespace quorvel
