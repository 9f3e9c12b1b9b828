#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quorvel {

class QVCallinglist;

// One memo in a list. value(position) gives [subject, number, call date, name, row id].
struct MemoRow
{
    QString subject;
    QString phoneNumber;
    QDateTime callDate;
    QString name; // from the name cache, "" when none
    qint64 rowId = 0;

    QVariantList toList() const;
    bool operator==(const MemoRow &) const = default;
};

// One memo in full: [subject, body, number, call date, name, Address Book id, label, row id].
struct MemoDetailRow
{
    QString subject;
    QString body;
    QString phoneNumber;
    QDateTime callDate;
    QString name;
    QString abid;
    QString label;
    qint64 rowId = 0;

    bool isValid() const { return rowId > 0; }
    QVariantList toList() const;
    bool operator==(const MemoDetailRow &) const = default;
};

// One recent caller: [number, name, Address Book id, label, kind], kind "in" or "missed".
struct RecentCallEntry
{
    QString phoneNumber;
    QString name;
    QString abid;
    QString label;
    QString kind;

    bool operator==(const RecentCallEntry &) const = default;
};

// Memos attached to calls, and the recent callers offered for calling back.
class CallMemos
{
public:
    // All memos of a location, newest call date first.
    static QList<MemoRow> getMemosForProfile(QVCallinglist &store, const QString &profile);
    // An invalid row when no memo has that row id.
    static MemoDetailRow getDetailMemoWithID(QVCallinglist &store, qint64 rowId);
    // Stores a memo and answers its row id; -1 (nothing stored) when subject and body are empty,
    // or when the store failed: then why says what failed (a full disk), and busy whether another
    // program held the store's lock.
    static qint64 setMemoForProfile(QVCallinglist &store, const QString &profile, const QString &number,
        const QDateTime &callDate, const QString &subject, const QString &body, QString *why = nullptr,
        bool *busy = nullptr);
    static bool updateMemoWithID(QVCallinglist &store, qint64 rowId, const QString &subject, const QString &body,
        QString *why = nullptr, bool *busy = nullptr);
    static bool deleteMemoWithID(QVCallinglist &store, qint64 rowId);

    // The memos whose column (one of memos.phonenumber, memos.subject, memos.body, caller.name;
    // anything else searches all of them and the date as shown) contains the text, newest first.
    static QList<MemoRow> searchMemosForProfile(
        QVCallinglist &store, const QString &profile, const QString &text, const QString &column);
    // The same search as records for scripts: "subject", "body", "phonenumber", "calldate",
    // "name" and "rowid" (as text).
    static QList<QVariantMap> searchMemosAsDictionaryForProfile(
        QVCallinglist &store, const QString &profile, const QString &text, const QString &column);

    // Up to five incoming callers and then up to five missed callers of the location, by their
    // latest call, each number once, leaving out the numbers at position 0 of the given entries.
    static QList<RecentCallEntry> getLastRecentCallsForProfile(
        QVCallinglist &store, const QString &profile, const QVariantList &excludeCalls);
    static constexpr int recentCallsPerKind = 5;

    // Records a dialled number with its contact [id, name, label] at the front of the user default
    // "OutgoingCalls" and posts "REFRESHLATESTCALLSMENU".
    static void writeOutgoingCallWithNumber(const QString &number, const QStringList &contact);
    static constexpr int maximumOutgoingCalls = 10;
};

} // namespace quorvel
