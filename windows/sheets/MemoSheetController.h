#pragma once

#include "CallinglistRef.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

class QVCallinglist;

// The memo sheet without its widgets: the memo of one call, found by the call's memo id or
// stored under the call's number and date. The sheet has no cancel: ending it saves.
class MemoSheetController final
{
public:
    // Without a store (nullptr) nothing is loaded or stored.
    explicit MemoSheetController(CallinglistRef store);

    // Loads the call's memo. A memo id whose memo was deleted meanwhile is dropped (memoID()
    // becomes empty), so the next save stores a new memo.
    void open(const QString &number, const QDateTime &callDate, std::optional<qint64> memoID);
    bool memoWasDropped() const { return m_dropped; }
    // Which call the memo is for, as the sheet names it ("Memo for the call with Anna Berg
    // (0301234), 12.03.25 14:02"); set after open().
    void setCallTitle(const QString &title) { m_callTitle = title; }
    QString callTitle() const { return m_callTitle; }
    // The title for a call with that party (a name, a number or the withheld text) at that time.
    static QString titleForCall(const QString &party, const QDateTime &callDate);
    // Whether the sheet shows a memo stored before (an edit) rather than a new one.
    bool editsStoredMemo() const { return m_memoID.has_value(); }

    QString subject() const { return m_subject; }
    QString body() const { return m_body; }
    void setSubject(const QString &subject) { m_subject = subject; }
    void setBody(const QString &body) { m_body = body; }

    // Updates the memo, or stores a new one for the location's profile (nothing when subject
    // and body are both empty); posts "RELOADMEMOS". Answers the memo's id afterwards.
    std::optional<qint64> save(const QString &profile);
    std::optional<qint64> memoID() const { return m_memoID; }
    // Why the last save stored nothing (a full disk), as the sheet shows it; empty after a save
    // that stored the texts. The texts stay in the controller for another try.
    QString saveError() const { return m_saveError; }

private:
    CallinglistRef m_store;
    QString m_number;
    QDateTime m_callDate;
    std::optional<qint64> m_memoID;
    QString m_subject;
    QString m_body;
    QString m_callTitle;
    bool m_dropped = false;
    QString m_saveError;
};

} // namespace quorvel
