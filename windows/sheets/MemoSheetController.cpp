/*
 * Loads and saves the memo of one call for the memo sheet. open() clears every field and fills
 * subject and body from the store when the call has a memo id. The sheet then feeds typed text in
 * through setSubject and setBody. save() either updates that memo or stores a new one and keeps
 * the new id, so the next save updates it. A failed save leaves the texts and id in place and
 * explains the failure through saveError().
 */
#include "MemoSheetController.h"

#include "CallDateFormatter.h"
#include "CallMemos.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"

namespace quorvel {

MemoSheetController::MemoSheetController(CallinglistRef store)
    : m_store(store)
{
}

void MemoSheetController::open(const QString &number, const QDateTime &callDate, std::optional<qint64> memoID)
{
    m_number = number;
    m_callDate = callDate;
    m_memoID = memoID;
    m_subject.clear();
    m_body.clear();
    m_callTitle.clear();
    m_dropped = false;
    m_saveError.clear();
    // With no memo id, or no store, the sheet starts with empty texts and counts as a new memo.
    if (!m_memoID || !m_store)
        return;
    const MemoDetailRow memo = CallMemos::getDetailMemoWithID(*m_store, *m_memoID);
    if (memo.isValid()) {
        m_subject = memo.subject;
        m_body = memo.body;
    } else {
        // Clearing the id turns the next save into an insert under the call's number and date.
        m_memoID.reset();
        m_dropped = true;
    }
}

QString MemoSheetController::titleForCall(const QString &party, const QDateTime &callDate)
{
    const QString when = callDate.isValid() ? CallDateFormatter::formatCallDate(callDate) : QString();
    // An invalid date, or one the formatter renders as empty, gives the bare party with no "for
    // the call" wording.
    if (when.isEmpty())
        return party;
    return tr_(QStringLiteral("memoForCall")).arg(party, when);
}

std::optional<qint64> MemoSheetController::save(const QString &profile)
{
    m_saveError.clear();
    if (!m_store) {
        // No store could be opened (a full or unreadable data folder): what was written stays.
        if (!m_subject.isEmpty() || !m_body.isEmpty())
            m_saveError = tr_(QStringLiteral("memoNotSaved")).arg(QVCallinglist::dbPath());
        return m_memoID;
    }
    QString why;
    bool stored = true;
    if (m_memoID) {
        stored = CallMemos::updateMemoWithID(*m_store, *m_memoID, m_subject, m_body, &why);
    } else if (!m_subject.isEmpty() || !m_body.isEmpty()) {
        const qint64 id = CallMemos::setMemoForProfile(*m_store, profile, m_number, m_callDate, m_subject, m_body, &why);
        stored = id >= 0;
        if (stored)
            m_memoID = id;
    }
    if (!stored) {
        // Without a reason from the store, the store's database path is shown in the message.
        m_saveError = tr_(QStringLiteral("memoNotSaved")).arg(why.isEmpty() ? m_store->databasePath() : why);
        return m_memoID;
    }
    // This is also reached when there was nothing to insert, because stored stays true in that
    // case.
    NotificationCenter::defaultCenter().post(QStringLiteral("RELOADMEMOS"));
    return m_memoID;
}

} // namespace quorvel
