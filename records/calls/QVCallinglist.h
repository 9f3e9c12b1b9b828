#pragma once

#include "CallinglistStore.h"
#include "CallinglistTypes.h"
#include "CompiledDateFormat.h"
#include "ContactTriple.h"
#include "SqlFragment.h"
#include "SqliteDatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// Where a page of a list ended: its last call's value of the sort key and its row id. The next
// page of the same list continues right after it.
struct CallerlistPosition
{
    QVariant sortValue;
    qint64 rowId = 0;
};

// One answer of the list query: its rows and the number of calls among them (without headers).
// A page asked for with dates on demand leaves its calls' date texts empty and keeps the format
// that writes them: a window writes only the dates it shows.
struct CallerlistPage
{
    QList<CallinglistItem> items;
    int count = 0;
    std::shared_ptr<const CompiledDateFormat> dateFormat;
    // After the last call; nothing for a page without calls.
    std::optional<CallerlistPosition> end = std::nullopt;
    // The query was stopped because a newer one replaced it: the rows are incomplete.
    bool cancelled = false;

    // The calls' texts as UTF-8, one after another, where the page holds them.
    QByteArray texts;

    // The call's date as the list writes it.
    QString dateTextOf(const CallinglistRow &call) const;
    // A call's text, made from the held bytes where the page holds it.
    QString textOf(const CallinglistRow &call, CallinglistRow::Text text) const;
    // The bytes of a held text; a null view where the call does not hold its texts.
    QByteArrayView heldUtf8(const CallinglistRow &call, CallinglistRow::Text text) const;
    // The call with all its texts made, for the uses of a whole call (details, actions).
    CallinglistRow madeCall(const CallinglistRow &call) const;
    // Puts the next page of the same list (asked for after end) behind this one; a day that
    // runs on across the two pages keeps one header.
    void append(CallerlistPage next);
};

enum class CallerlistDates { Written, OnDemand };

// How a list query is answered beyond its list, search and order.
struct CallerlistQueryOptions
{
    CallerlistDates dates = CallerlistDates::Written;
    // Continue after this position of an earlier page of the same list, order and search.
    std::optional<CallerlistPosition> after = std::nullopt;
    // Asked while the query runs; true stops it and the page comes back cancelled.
    std::function<bool()> superseded = {};
    // For a thread that answers the user: a writer's lock on the file (an import) is not waited
    // for; the page comes back cancelled instead.
    bool failWhenBusy = false;
    // The page holds its calls' texts as they are stored (CallerlistPage::texts) instead of
    // making each of them: a window makes only the texts it shows.
    bool holdTexts = false;
};

// The local store of the router's call lists: calls of every location, the caller-name cache,
// memos and smart lists, in one SQLite file. Any thread may call it: each thread keeps a
// connection of its own to the store's file, opened at its first operation and closed when the
// thread ends or the store goes away. Results kept in the object (the last list, the counters)
// are replaced whole under a lock.
class QVCallinglist final : public QObject, public CallinglistStore
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCallinglist)

public:
    // The one store of the process, on dbPath(). nullptr when the file cannot be opened; the
    // next call tries again.
    static QVCallinglist *sharedInstance();
    // Registers the shared store as the store the locations use (opened when a location first
    // needs it). Called once at start-up.
    static void registerSharedStore();
    // Opens the shared store on a pooled thread, so that its opening (which may read the whole
    // file for damage) overlaps other work; the first caller of sharedInstance() waits for it.
    static void openSharedInstanceInBackground();
    // The shared store without waiting for it: nullptr while it is being opened (reading a big
    // file through for damage takes seconds) or when it cannot be opened. A file that needs no
    // check is opened at once; one that does is opened on a pooled thread. Threads that answer
    // the user (the main thread) ask this. "STOREOPENINGCHANGED" is posted when a check begins
    // and when the last opening under way has ended, with its outcome in place: an observer that
    // subscribes first and then reads the state below never misses the store.
    static QVCallinglist *sharedInstanceIfOpen();
    // The shared store if it is open; never starts an opening.
    static QVCallinglist *sharedInstanceIfOpened();
    // Whether the shared store is being opened, and whether that opening reads the file through.
    static bool sharedInstanceIsOpening();
    static bool sharedInstanceIsBeingChecked();

    // "Quorvel.db" in the application's folder.
    static QString dbPath();

    // A store on another file (tests, tools). Check isValid().
    explicit QVCallinglist(const QString &databasePath);
    ~QVCallinglist() override;

    bool isValid() const { return m_valid; }
    QString databasePath() const { return m_databasePath; }
    // Why the file could not be opened as a store; empty when it could.
    QString openError() const { return m_openError; }
    // The store could not be opened because another program holds its lock.
    bool openBusy() const { return m_openBusy; }
    // A damaged file found when the store opened: what was wrong, and where the file was put
    // aside ("Quorvel.db.damaged-<date>"). Both empty when the file was whole.
    QString damageFound() const { return m_damage; }
    QString damagedCopyPath() const { return m_damagedCopy; }
    // Notes the file as left in good order (at the program's end): the next store opened on it
    // skips reading it through for damage unless anything changed it meanwhile. False when a
    // write is under way or damage was met in it.
    bool leaveInGoodOrder() const;
    // This thread's connection to the store's file (opened on first use, and again when the file
    // was replaced or removed); logs "Could not open db." when that fails. A transaction still
    // open when the last handle goes is rolled back.
    SqliteDatabase openDatabase() const;

    static constexpr int schemaVersion = 2;

    // --- Locations and bookkeeping rows ---
    qint64 getMaxProfileNumber() override;
    void deleteProfile(const QString &profile) override;
    void deleteCallinglistForProfile(const QString &profile);
    void insertSmartListForProfile(
        const QString &profile, const QString &name, const QList<SmartCondition> &conditions) override;

    // The location with that profile number, or nullptr.
    static std::shared_ptr<QVPreferences> prefsForProfile(const QString &profile);

    // Time of the last call-list import; the epoch when there was none.
    QDateTime getCallingListRefreshDateForProfile(const QString &profile);
    // Notes the time of an import that found nothing to store, without writing: the time above
    // answers it (for this store object) until an import writes a later one.
    void keepCallingListRefreshDateForProfile(const QString &profile, const QDateTime &when);
    // Whole seconds of the last voicemail/fax list load; 0 when there was none.
    qint64 getLastDateForVoicemailForProfile(const QString &profile);
    qint64 getLastDateForFaxForProfile(const QString &profile);
    void updateLastDateForVoicemailForProfile(const QString &profile) override;
    void updateLastDateForFaxForProfile(const QString &profile) override;

    bool deleteItemFromCallingListwithID(qint64 rowId);
    // Deletes the user's chosen calls (row ids of calls; other rows are left alone) in one
    // transaction and remembers each of them for its location, so that no later import brings it
    // back. Answers the calls deleted, as they were, for an undo; nothing when the store could
    // not take the change (then no call is deleted).
    std::optional<QList<DeletedCall>> deleteCalls(const QList<qint64> &rowIds);
    // Puts deleted calls back and forgets that they were deleted. False when the store could not
    // take the change (then nothing is put back).
    bool restoreDeletedCalls(const QList<DeletedCall> &calls);
    // The column must be one of the table's own columns; any other is refused.
    bool deleteItemFromCallingListwithColumn(const QString &column, const QVariant &value);
    bool deleteItemFromCallerwithID(qint64 rowId);
    bool deleteItemFromCallerwithColumn(const QString &column, const QVariant &value);

    // --- Caller names (the table "caller", shared by all locations) ---

    // The cached contact of a number; nothing when the number has no row.
    std::optional<ContactTriple> searchCallerNameForPhoneNumber(const QString &number);
    // Caches one name in place of the number's rows. Refused for an empty number.
    bool insertCallerWithName(const QString &name, const QString &number, const QString &abid, const QString &label);
    // Looks every number of the location's calls up in the address book again, rewrites the
    // names found and drops rows without a number; posts "RELOADCALLINGLIST".
    void updateCallerNamesUsePreferences(const std::shared_ptr<QVPreferences> &prefs);
    // The names the cache holds that are not the address book's (the router's call list names
    // them, or a reverse search found them): number and name, in the numbers' order.
    QList<QPair<QString, QString>> callerNamesOutsideAddressBook();
    // Forgets the number's cached name; posts "RELOADCALLINGLIST".
    void resetCallerNamesForNumber(const QString &number);

    // --- Lists, counters and new calls ---
    // Builds the rows of one list into csvList() and sets currentListCounter(). The search
    // column, order expression and direction are taken only from the allowed tables; anything
    // else falls back to a search of all fields, "callinglist.calldate" and "DESC".
    void getCallerlistForProfile(const QString &profile, int callState, const QString &searchString,
        const QString &searchColumn, const QString &orderBy, const QString &orderDirection, int limit);
    // The same query answered as a value; the store's own csvList() stays as it is.
    CallerlistPage callerlistPageForProfile(const QString &profile, int callState, const QString &searchString,
        const QString &searchColumn, const QString &orderBy, const QString &orderDirection, int limit,
        const CallerlistQueryOptions &options = {});
    QList<CallinglistItem> csvList() const;
    int currentListCounter() const;

    void setLastDateForNewCallsForProfile(const QString &profile);
    void unsetlastSavedDateForNewCalls();
    qint64 lastSavedDateForNewCalls() const { return m_lastSavedDateForNewCalls.load(); }
    qint64 getNewCallsCounterFromListForProfile(const QString &profile);

    // Recomputes the counters. Those of the fixed lists come first: while the smart lists are
    // counted, callsCounter() has them with the smart lists' last counts.
    void refreshCallsCounterForProfile(const QString &profile);
    // The last counters; nothing until the first refresh.
    std::optional<CallsCounterArray> callsCounter() const;
    // Refreshes the current location's counters on a thread of its own, then posts
    // "UPDATESIDETABLE".
    static void refreshCallsCounter();

    QStringList getLinesForProfile(const QString &profile);

    // A Unicode date pattern turned into the STRFTIME format that prints the same fields.
    static QString convertedSQLDateFormat(const QString &dateFormat);
    // The SQL expression for a sort column identifier or expression of the allowed table;
    // empty when it is not allowed.
    static QString sortExpressionFor(const QString &columnOrExpression);

    // --- Smart lists ---
    // Stores a new list with its rules and answers its row id (0 on failure).
    qint64 insertSmartList(const QString &profile, const QString &name, const QList<SmartCondition> &conditions);
    // False when the store could not take the change (the list stays as it was; the user is told).
    bool updateSmartListForProfile(
        const QString &profile, const QString &name, const QList<SmartCondition> &conditions, qint64 rowId);
    void deleteSmartListForID(qint64 rowId, int sideTableRow);
    SmartListRow getSmartListForProfile(const QString &profile, int position);
    QList<SmartCondition> getSmartConditionsForID(qint64 rowId);
    QList<qint64> getAllSmartListIDsForProfile(const QString &profile);
    QStringList getAllSmartListNamesForProfile(const QString &profile);
    // The list's rules as a condition to put after "WHERE callinglist.profile = ?"; empty for a
    // list without rules.
    SqlFragment getConditionSearchStringForID(qint64 rowId);
    qint64 getSmartCallsCounterFromListForProfile(const QString &profile, qint64 rowId);
    void setCallCounterForProfile(const QString &profile, qint64 rowId);

    // The conditions that keep a location's hidden own numbers out of lists and counts.
    SqlFragment hiddenLinesConditionForProfile(const QString &profile) const;

    // The locations whose import is running (profile texts). Adding checks and adds in one step:
    // false when the location is already being imported.
    bool addUpdatingProfile(const QString &profile);
    void removeUpdatingProfile(const QString &profile);
    QStringList updatingProfiles() const;

    // The profile number a profile text stands for (its leading integer).
    static qint64 profileNumber(const QString &profile);

signals:
    // callsCounter() changed (from the thread that counted).
    void callsCounterChanged();

private:
    struct LocationListSettings
    {
        QStringList hiddenLines;
        QString dateFormat;
    };
    static LocationListSettings listSettingsForProfile(qint64 profile);
    static SqlFragment hiddenLinesCondition(const QStringList &hiddenLines);
    static bool belongsToCurrentLocation(qint64 profile);
    // Deletes the rows whose column (one of the table's own, else refused) holds the value.
    bool deleteRows(const QString &table, const QString &column, const QVariant &value);

    qint64 newCallsReferenceForProfile(qint64 profile);
    qint64 readNewestCallDate(qint64 profile, bool *found);
    qint64 smartListCount(SqliteDatabase &db, qint64 profile, const SqlFragment &condition, const SqlFragment &hidden);
    QList<SmartCondition> readSmartConditions(SqliteDatabase &db, qint64 rowId);
    SqlFragment conditionForRules(const QList<SmartCondition> &rules, qint64 profile);
    qint64 readLoadTime(qint64 profile, RefreshTimeKind kind, bool *found);
    static qint64 readLoadTime(SqliteDatabase &db, qint64 profile, RefreshTimeKind kind, bool *found);
    void updateLoadTime(qint64 profile, RefreshTimeKind kind);
    bool insertConditions(SqliteDatabase &db, qint64 rowId, const QList<SmartCondition> &conditions);
    // Runs a smart list's statements in one transaction; a failure is rolled back and told.
    bool writeSmartList(const std::function<bool(SqliteDatabase &db)> &statements);

    void putDamagedFileAside();

    QString m_databasePath;
    bool m_valid = false;
    QString m_openError;
    bool m_openBusy = false;
    QString m_damage;
    QString m_damagedCopy;
    // Names this store in the threads' kept connections; they are dropped once it expires.
    std::shared_ptr<const int> m_connectionKey = std::make_shared<const int>(0);

    std::atomic<qint64> m_lastSavedDateForNewCalls { 0 };
    mutable QMutex m_mutex;
    QList<CallinglistItem> m_csvList;
    int m_currentListCounter = 0;
    std::optional<CallsCounterArray> m_callsCounter;
    qint64 m_callsCounterProfile = 0;
    QStringList m_updatingProfiles;
    QHash<qint64, qint64> m_keptRefreshDates;
};

} // namespace quorvel
