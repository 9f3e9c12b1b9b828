#include "MemoSheetController.h"

#include "CallMemos.h"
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
    m_dropped = false;
    if (!m_memoID || !m_store)
        return;
    const MemoDetailRow memo = CallMemos::getDetailMemoWithID(*m_store, *m_memoID);
    if (memo.isValid()) {
        m_subject = memo.subject;
        m_body = memo.body;
    } else {
        m_memoID.reset();
        m_dropped = true;
    }
}

std::optional<qint64> MemoSheetController::save(const QString &profile)
{
    if (!m_store)
        return m_memoID;
    if (m_memoID) {
        CallMemos::updateMemoWithID(*m_store, *m_memoID, m_subject, m_body);
    } else {
        const qint64 id = CallMemos::setMemoForProfile(*m_store, profile, m_number, m_callDate, m_subject, m_body);
        if (id >= 0)
            m_memoID = id;
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("RELOADMEMOS"));
    return m_memoID;
}

} // namespace quorvel
