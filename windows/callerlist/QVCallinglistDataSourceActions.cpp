// The caller-list controller's toolbar, details pane and the actions on the selection.
#include "QVCallinglistDataSource.h"

#include "AddressBookLinks.h"
#include "CallListColumns.h"
#include "CallListModel.h"
#include "CallListImport.h"
#include "LocalizedStrings.h"
#include "MainThread.h"
#include "QVPreferencesManager.h"
#include "SideTableRows.h"
#include "UserDefaults.h"
#include "VoicemailFaxView.h"
#include "Workspace.h"
#include "methods.h"

#include <QThread>

namespace quorvel {

namespace {

// The call of a row with all its texts made; nothing for a row without a call.
std::optional<CallinglistRow> callOf(const CallerlistPage &page, int row)
{
    // A row of -1, which singleSelectedRow gives for no or several selected rows, falls out here
    // as well.
    if (row < 0 || row >= page.items.size())
        return std::nullopt;
    // Only call items yield a result; other items in the page, such as day headers, give null
    // here.
    const auto *call = std::get_if<CallinglistRow>(&page.items.at(row));
    return call ? std::optional<CallinglistRow>(page.madeCall(*call)) : std::nullopt;
}

// Items that work on one call and need a number or a list entry.
bool needsOneCall(ToolbarItem item)
{
    return item == ToolbarItem::Call || item == ToolbarItem::AddContact || item == ToolbarItem::NewMemo;
}

// Joins a kind and a name with ": ", or returns whichever one is non-empty. For example,
// ("Voicemail", "") gives "Voicemail", ("", "Ann") gives "Ann", and ("Voicemail", "Ann") gives
// "Voicemail: Ann".
QString callLabel(const QString &kind, const QString &name)
{
    if (kind.isEmpty() || name.isEmpty())
        return kind.isEmpty() ? name : kind;
    return kind + QStringLiteral(": ") + name;
}

} // namespace

// Enables every toolbar item first and then turns off the listed ones, so the order matters: doing
// the fill after the loop would enable them again. It then sets the default link opener, routes
// the voicemail/fax view's signals to this controller and maps three notification names to methods
// that forward to the view.
void QVCallinglistDataSource::connectVoicemailFax()
{
    // Until their windows are built in, these items stay disabled.
    m_itemAvailable.fill(true);
    for (ToolbarItem item : { ToolbarItem::Phonebook, ToolbarItem::SaveList, ToolbarItem::ImportList,
             ToolbarItem::Statistic, ToolbarItem::AddContact, ToolbarItem::NewMemo, ToolbarItem::ReverseSearch })
        setToolbarItemAvailable(item, false);
    m_openLink = [](const QString &link) { return AddressBookLinks::openLink(link); };

    VoicemailFaxView *view = m_voicemailFax.get();
    // Reloads from the voicemail/fax view are ignored unless that list is the one being displayed.
    connect(view, &VoicemailFaxView::listReloaded, this, [this] {
        if (!showsVoicemailFax())
            return;
        // Deselects before the rows are rebuilt, so no selection made in the old list is carried
        // over to the new one.
        emit listDeselected();
        reloadList();
        // A new load may bring or take matches of the search.
        showMatchCount(m_voicemailFax->matchCount());
    });
    connect(view, &VoicemailFaxView::sideTableChanged, this, &QVCallinglistDataSource::reloadSideTable);
    connect(view, &VoicemailFaxView::spinnerChanged, this, &QVCallinglistDataSource::setQuerying);
    connect(view, &VoicemailFaxView::refreshDateChanged, this, &QVCallinglistDataSource::updateRefreshDateLabels);
    // Passing -1 takes the hiding branch of toogleDetailsView, which also clears the selection.
    connect(view, &VoicemailFaxView::detailsHidden, this, [this] { toogleDetailsView(-1); });
    connect(view, &VoicemailFaxView::deleteFailed, this, &QVCallinglistDataSource::deleteFailed);
    observe(QStringLiteral("RELOADABFAXLIST"), &QVCallinglistDataSource::reloadABFax);
    observe(QStringLiteral("UPDATEABFAXLISTCLEAN"), &QVCallinglistDataSource::refreshCleanABFaxList);
    observe(QStringLiteral("UPDATEABFAXLIST"), &QVCallinglistDataSource::updateABFaxList);
}

// --- Toolbar ---

void QVCallinglistDataSource::setToolbarItemAvailable(ToolbarItem item, bool available)
{
    // The enum value is used as the index into the per-item flags.
    m_itemAvailable[static_cast<size_t>(item)] = available;
}

bool QVCallinglistDataSource::isToolbarItemAvailable(ToolbarItem item) const
{
    // Calling needs a dial callback whatever the stored flag says.
    if (item == ToolbarItem::Call && !m_dial)
        return false;
    return m_itemAvailable[static_cast<size_t>(item)];
}

int QVCallinglistDataSource::singleSelectedRow() const
{
    // Gives -1 for an empty selection and for a multiple one alike.
    return m_selectedRows.size() == 1 ? m_selectedRows.first() : -1;
}

bool QVCallinglistDataSource::validateToolbarItem(ToolbarItem item) const
{
    if (!isToolbarItemAvailable(item))
        return false;
    // One delete on the router at a time.
    if (item == ToolbarItem::Delete && showsVoicemailFax() && m_voicemailFax->isDeleting())
        return false;
    // With no selection, only items that need neither a call nor a selection are enabled, so
    // Phonebook is on and Delete, Call and NewMemo are off. With two or more rows selected, Delete
    // is on but the one-call items are off.
    const qsizetype n = m_selectedRows.size();
    if (n == 0)
        return !needsOneCall(item) && item != ToolbarItem::Delete;
    if (n >= 2)
        return !needsOneCall(item);
    // A single row decides the remaining cases. In the current-calls view every item except Delete
    // is on. In the voicemail/fax view the row must be an entry, Call needs a number, and
    // AddContact and NewMemo are off.
    const int row = m_selectedRows.first();
    if (showsCurrentCalls())
        return item != ToolbarItem::Delete;
    if (showsVoicemailFax()) {
        if (!m_voicemailFax->hasEntryAt(row))
            return false;
        if (item == ToolbarItem::Call)
            return !m_voicemailFax->phoneNumberAt(row).isEmpty();
        return item != ToolbarItem::AddContact && item != ToolbarItem::NewMemo;
    }
    // In the call list only Call is checked, against the row's number; every other item stays
    // enabled even on a day-header row.
    if (item == ToolbarItem::Call) {
        const std::optional<CallinglistRow> call = callOf(m_page, row);
        return call && !call->phoneNumber.isEmpty();
    }
    return true;
}

// --- Details pane ---

std::optional<CallerlistDetails> QVCallinglistDataSource::detailsForRow(int row) const
{
    CallerlistDetails details;
    if (showsVoicemailFax()) {
        // A voicemail/fax row is either a voicemail or a fax; when it is neither, there are no
        // details.
        const VoicemailEntry *message = m_voicemailFax->voicemailAt(row);
        const FaxEntry *fax = m_voicemailFax->faxAt(row);
        if (!message && !fax)
            return std::nullopt;
        const ContactTriple contact = m_voicemailFax->contactAt(row);
        const QString number = m_voicemailFax->phoneNumberAt(row);
        // A contact label is trimmed and added in parentheses after the number, so number "123"
        // with label "mobile" becomes "123 (mobile)", using the translated label.
        details.phoneNumber = contact.label.isEmpty()
            ? number
            : number + QStringLiteral(" (") + methods::trimString(tr_(contact.label)) + QLatin1Char(')');
        if (fax) {
            details.date = fax->callTime;
            details.stateImage = QStringLiteral("fax");
            // "Fax" names the side table's list of faxes; one fax is a "FaxDevice".
            details.callLabel = callLabel(tr_(QStringLiteral("FaxDevice")), contact.name);
            details.pdfVisible = true;
        } else {
            // A voicemail shows its date and time joined by a space; a fax shows only its time.
            details.date = message->callDate + QLatin1Char(' ') + message->callTime;
            details.duration = message->callDuration;
            details.stateImage = QStringLiteral("voicemail");
            details.callLabel = callLabel(tr_(QStringLiteral("Voicemail")), contact.name);
            details.playVisible = true;
        }
        details.personId = contact.abid;
        // The five flags are the more-menu items 1 to 5 in order. Calling back (1) and item 4 need
        // a number, the contact (2) needs an id, the memo (3) is off for voicemail and fax, and
        // item 5 is offered only here.
        details.moreMenu = { !number.isEmpty(), !contact.abid.isEmpty(), false, !number.isEmpty(), true };
        return details;
    }
    // Current calls have no details pane.
    if (showsCurrentCalls())
        return std::nullopt;
    const std::optional<CallinglistRow> call = callOf(m_page, row);
    if (!call)
        return std::nullopt;
    details.phoneNumber = call->label.isEmpty()
        ? call->phoneNumber
        : call->phoneNumber + QStringLiteral(" (") + methods::trimString(tr_(call->label)) + QLatin1Char(')');
    details.date = m_page.dateTextOf(*call);
    details.duration = call->duration;
    details.personId = call->abid;
    QString kind;
    // State 3 is shown as outgoing, 2 as absent (missed) and 1 as incoming. Any other state leaves
    // the image and the kind empty, so the label is just the name.
    switch (call->callState) {
    case 3:
        details.stateImage = QStringLiteral("Callout");
        kind = tr_(QStringLiteral("outgoingcall"));
        break;
    case 2:
        details.stateImage = QStringLiteral("Callinfailed");
        kind = tr_(QStringLiteral("callabsentia"));
        break;
    case 1:
        details.stateImage = QStringLiteral("Callin");
        kind = tr_(QStringLiteral("incomingcall"));
        break;
    case CallStateRejected:
        // The list's own picture and tool tip for it.
        details.stateImage = QString::number(CallStateRejected);
        kind = tr_(QStringLiteral("rejectedCall"));
        break;
    default:
        break;
    }
    details.callLabel = callLabel(kind, call->name);
    // A memo line appears only when memoForRow finds one for the row.
    if (const auto memo = memoForRow(row))
        details.memo = CallListModel::memoMarkText(*memo);
    const bool hasNumber = !call->phoneNumber.isEmpty();
    // For the call list, the memo item is always offered and item 5 never is.
    details.moreMenu = { hasNumber, !call->abid.isEmpty(), true, hasNumber, false };
    return details;
}

bool QVCallinglistDataSource::isMoreMenuItemEnabled(int item) const
{
    // Items are numbered from 1, so item 5 reads flag index 4. A number outside 1–5, or an item
    // whose flag is false, is disabled.
    if (item < 1 || item > 5 || !m_details.moreMenu[static_cast<size_t>(item - 1)])
        return false;
    // Item 1 calls back and item 3 writes a memo: only with their windows.
    if (item == 1)
        return bool(m_dial);
    if (item == 3)
        return bool(m_openMemo);
    // Item 5 is flagged only in voicemail/fax details, and then it depends on whether the view can
    // save.
    if (item == 5)
        return m_voicemailFax->canSave();
    return true;
}

void QVCallinglistDataSource::toogleDetailsView(int row)
{
    // Called from another thread, it re-posts itself to the main thread and returns, so the pane
    // and the selection are only changed on this object's thread.
    if (QThread::currentThread() != thread()) {
        runOnMainThread([this, row] { toogleDetailsView(row); }, true);
        return;
    }
    // The pane shows only when a side-table group is selected and the row is valid; a row of -1
    // always hides it.
    if (m_selCLGrp >= 0 && row >= 0) {
        setDetailsShown(true);
    } else {
        // Hidden, the pane leaves nothing selected behind it.
        emit listDeselected();
        m_selectedRows.clear();
        setDetailsShown(false);
    }
}

void QVCallinglistDataSource::setDetailsShown(bool shown)
{
    // Returns early so that repeated calls with the same value emit no duplicate signal.
    if (shown == m_detailsShown)
        return;
    m_detailsShown = shown;
    emit detailsViewChanged(shown);
}

// --- Actions on the selection ---

const MonitorCall *QVCallinglistDataSource::currentCallAt(int row) const
{
    // Gives null outside the current-calls view and for a row out of range, which lets callers
    // fall through to the other views.
    if (!showsCurrentCalls() || row < 0 || row >= m_currentCalls.size())
        return nullptr;
    return &m_currentCalls.at(row);
}

void QVCallinglistDataSource::callNumber()
{
    const int row = singleSelectedRow();
    if (!m_dial || row < 0)
        return;
    // The number comes from one of three sources: the current call, the voicemail/fax entry, or
    // the call-list row. A number that is empty dials nothing.
    if (const MonitorCall *current = currentCallAt(row)) {
        if (!current->number.isEmpty())
            m_dial(current->number, current->contact);
    } else if (showsVoicemailFax()) {
        const QString number = m_voicemailFax->phoneNumberAt(row);
        if (!number.isEmpty())
            m_dial(number, m_voicemailFax->contactAt(row));
    } else if (const std::optional<CallinglistRow> call = callOf(m_page, row)) {
        if (!call->phoneNumber.isEmpty())
            m_dial(call->phoneNumber, ContactTriple { call->abid, call->name, call->label });
    }
}

void QVCallinglistDataSource::showAllCallsOfNumber()
{
    // With several rows selected, the first one is used.
    const int row = m_selectedRows.isEmpty() ? -1 : m_selectedRows.first();
    QString number;
    if (showsVoicemailFax())
        number = m_voicemailFax->phoneNumberAt(row);
    else if (row >= 0 && row < listRowCount())
        number = listText(row, CallListColumns::Number);
    if (number.isEmpty())
        return;
    // Turns the number into a search over all calls: it sets the search text, selects the
    // all-calls side row, hides the details pane and reloads the list.
    m_searchString = number;
    emit searchTextSet(number);
    selectRowByCode(SideTableRows::AllCalls);
    emit searchEnabledChanged(isSearchEnabled());
    toogleDetailsView(-1);
    updateRefreshDateLabels();
    // The limit and the previous list stay: leaving the new calls this way keeps them unseen.
    updateCallinglist();
}

void QVCallinglistDataSource::deleteFromCallinglist()
{
    // Nothing can be deleted from the current-calls view.
    if (showsCurrentCalls() || m_selectedRows.isEmpty())
        return;
    if (showsVoicemailFax()) {
        const QList<int> rows = m_selectedRows;
        // Voicemail and fax deletion is left to the view, which reports failure through
        // deleteFailed.
        m_voicemailFax->deleteEntries(rows);
        return;
    }
    if (!m_store)
        return;
    QList<int> rows = m_selectedRows;
    // Sorting keeps the row ids in list order.
    std::sort(rows.begin(), rows.end());
    QList<qint64> rowIds;
    for (int row : rows) {
        // Day headers carry no call and delete nothing.
        if (const std::optional<CallinglistRow> call = callOf(m_page, row))
            rowIds.append(call->rowId);
    }
    // Confirmation is asked only for more than one call, and only if a confirm callback is set.
    // Deleting 3 calls asks m_confirmDelete(3), and a false answer deletes nothing.
    if (rowIds.isEmpty() || (rowIds.size() > 1 && m_confirmDelete && !m_confirmDelete(int(rowIds.size()))))
        return;
    const std::optional<QList<DeletedCall>> deleted = m_store->deleteCalls(rowIds);
    // A failed delete emits an error and leaves the previous undo set as it was.
    if (!deleted) {
        emit callsDeleteFailed(tr_(QStringLiteral("callsNotDeleted")));
        return;
    }
    // The store remembers them, so no later import brings them back; an undo puts them back.
    m_undoCalls = *deleted;
    m_undoText = m_undoCalls.size() == 1 ? tr_(QStringLiteral("callDeleted"))
                                         : tr_(QStringLiteral("callsDeleted")).arg(m_undoCalls.size());
    emit undoDeleteChanged(m_undoText);
    recountInBackground();
    toogleDetailsView(-1);
    updateCallinglist();
}

void QVCallinglistDataSource::undoDelete()
{
    if (!m_store || m_undoCalls.isEmpty())
        return;
    // A failed restore keeps the undo set, so the undo can be tried again.
    if (!m_store->restoreDeletedCalls(m_undoCalls)) {
        emit callsDeleteFailed(tr_(QStringLiteral("callsNotRestored")));
        return;
    }
    // The empty text emitted here tells listeners that there is nothing left to undo.
    m_undoCalls.clear();
    m_undoText.clear();
    emit undoDeleteChanged(m_undoText);
    recountInBackground();
    updateCallinglist();
}

void QVCallinglistDataSource::openContact()
{
    // A row of -1 finds no current call and no call-list row, so nothing opens.
    const int row = singleSelectedRow();
    QString id;
    if (const MonitorCall *current = currentCallAt(row))
        id = current->contact.abid;
    else if (showsVoicemailFax())
        id = m_voicemailFax->contactAt(row).abid;
    else if (const std::optional<CallinglistRow> call = callOf(m_page, row))
        id = call->abid;
    if (!id.isEmpty() && m_openLink)
        m_openLink(AddressBookLinks::linkForUniqueId(id));
}

void QVCallinglistDataSource::openMemo()
{
    const int row = singleSelectedRow();
    // Memos are not offered for voicemail or fax, which matches the memo flag being off in their
    // details.
    if (!m_openMemo || row < 0 || showsVoicemailFax())
        return;
    // A call with a suppressed number gets its memo too, kept under the empty number.
    m_openMemo(listText(row, CallListColumns::Number));
}

void QVCallinglistDataSource::reloadCallinglist()
{
    // The import posts "RELOADCALLINGLIST"; its query stops the spinner.
    setQuerying(true);
    // The empty argument starts the import in the background.
    CallListImport::loadCSVListDatainBackground(QString());
}

void QVCallinglistDataSource::renewContactCache()
{
    setQuerying(true);
    const auto location = QVPreferencesManager::sharedManager().currentPreferences();
    QVCallinglist *store = m_store;
    // Without a store or current preferences there is nothing to run, so the spinner is stopped
    // again right away.
    if (!store || !location) {
        setQuerying(false);
        return;
    }
    // The store posts "RELOADCALLINGLIST" when done; its query stops the spinner.
    m_storeJobs.start([store, location] { store->updateCallerNamesUsePreferences(location); });
}

// Forwards the "RELOADABFAXLIST" notification to the voicemail/fax view.
void QVCallinglistDataSource::reloadABFax()
{
    m_voicemailFax->reloadABFax();
}

void QVCallinglistDataSource::refreshCleanABFaxList()
{
    m_voicemailFax->refreshCleanABFaxList();
}

void QVCallinglistDataSource::updateABFaxList()
{
    m_voicemailFax->updateABFaxList();
}

QUrl QVCallinglistDataSource::helpURL()
{
    // Trailing slashes are removed before the path is added, so "host/" becomes
    // "host/kestova/help/voicemail.php" with one slash. An empty setting gives an empty URL.
    QString base = UserDefaults::standard().value(QStringLiteral("helpBaseURL")).toString().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return {};
    return QUrl(base + QStringLiteral("/kestova/help/voicemail.php"));
}

void QVCallinglistDataSource::showHelpTooltip()
{
    const QUrl url = helpURL();
    // Nothing opens when there is no base setting.
    if (url.isValid() && !url.isEmpty())
        Workspace::openURL(url);
}

} // namespace quorvel
