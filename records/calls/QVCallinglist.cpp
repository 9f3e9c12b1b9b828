#include "QVCallinglist.h"

#include "CallDateFormatter.h"
#include "CallinglistSchema.h"
#include "CompiledDateFormat.h"
#include "LocalTimeOffsets.h"
#include "Clock.h"
#include "DataProblems.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "PrivateFiles.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "RegexAdditions.h"
#include "RepeatedTexts.h"
#include "SmartListConditions.h"
#include "SqliteFileSeal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThreadPool>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quorvel {

Q_LOGGING_CATEGORY(lcCallinglist, "quorvel.callinglist")

namespace {

const QString defaultRowDateFormat = QStringLiteral("dd.MM.yyyy HH:mm");

const QString listSelect
    = QStringLiteral("SELECT callinglist.rowid AS rowid, callinglist.*, COALESCE( caller.name,  '' ) AS name, "
                     "COALESCE( caller.abid,  '' ) AS abid, COALESCE( caller.label,  '' ) AS label FROM callinglist "
                     "LEFT JOIN caller ON callinglist.phonenumber = caller.phonenumber WHERE callinglist.profile = ? ");

// Sort column identifiers of the call table and the expressions they stand for.
const QHash<QString, QString> &sortExpressions()
{
    static const QHash<QString, QString> table = {
        { QStringLiteral("callstateimg"), QStringLiteral("callinglist.callstate") },
        { QStringLiteral("date"), QStringLiteral("callinglist.calldate") },
        { QStringLiteral("name"), QStringLiteral("name") },
        { QStringLiteral("number"), QStringLiteral("callinglist.phonenumber") },
        { QStringLiteral("extension"), QStringLiteral("callinglist.extension") },
        { QStringLiteral("line"), QStringLiteral("callinglist.line") },
        { QStringLiteral("duration"), QStringLiteral("callinglist.duration") },
    };
    return table;
}

// Fields a list may be searched in by name.
bool isSearchColumn(const QString &column)
{
    static const QStringList allowed = {
        QStringLiteral("callinglist.phonenumber"),
        QStringLiteral("callinglist.extension"),
        QStringLiteral("callinglist.line"),
        QStringLiteral("callinglist.duration"),
        QStringLiteral("callinglist.callstate"),
        QStringLiteral("caller.name"),
        QStringLiteral("caller.label"),
        QStringLiteral("caller.abid"),
    };
    return allowed.contains(column);
}

bool isCallinglistColumn(const QString &column)
{
    static const QStringList allowed = {
        QStringLiteral("rowid"),
        QStringLiteral("profile"),
        QStringLiteral("callstate"),
        QStringLiteral("calldate"),
        QStringLiteral("phonenumber"),
        QStringLiteral("extension"),
        QStringLiteral("line"),
        QStringLiteral("duration"),
    };
    return allowed.contains(column);
}

bool isCallerColumn(const QString &column)
{
    static const QStringList allowed = { QStringLiteral("rowid"), QStringLiteral("phonenumber"), QStringLiteral("name"),
        QStringLiteral("abid"), QStringLiteral("label") };
    return allowed.contains(column);
}

QString digitsOnly(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// The connections a thread keeps open, one per store. A connection is kept together with the
// identity of the file it opened, so a file replaced or removed under a living store is opened
// anew (as a new connection per operation would) instead of being read through the old inode.
struct KeptConnection
{
    std::weak_ptr<const int> store;
    const int *storeKey = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    SqliteDatabase db;
};

struct KeptConnections
{
    KeptConnections() = default;
    KeptConnections(const KeptConnections &) = delete;
    KeptConnections &operator=(const KeptConnections &) = delete;
    ~KeptConnections();

    void dropExpired()
    {
        std::erase_if(list, [](const KeptConnection &kept) { return kept.store.expired(); });
    }

    std::vector<KeptConnection> list;
};

// Set once the thread's kept connections are destroyed (thread end), so that a store used from
// a later destructor on that thread opens a connection per operation instead.
thread_local bool keptConnectionsGone = false;
thread_local KeptConnections keptConnections;

KeptConnections::~KeptConnections()
{
    keptConnectionsGone = true;
    list.clear();
}

bool fileIdentity(const QByteArray &path, dev_t *device, ino_t *inode)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return false;
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}

// The Julian day of 1 January 1970.
constexpr qint64 julianDayOfEpoch = 2'440'588;

qint64 floorDivision(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// A day header's count as text: the small counts of most days are made once per thread.
QString countText(int count)
{
    thread_local std::array<QString, 128> kept;
    if (count < 0 || count >= int(kept.size()))
        return QString::number(count);
    QString &text = kept[std::size_t(count)];
    if (text.isNull())
        text = QString::number(count);
    return text;
}

// The day headers' texts: the formatter of the locale's day pattern, kept per thread, and the
// texts of the days it has written, since list pages mostly show the same days again.
class DayTexts
{
public:
    static DayTexts &forPattern(const QString &pattern)
    {
        thread_local DayTexts texts;
        const QString locale = QLocale().name();
        if (!texts.m_format || texts.m_pattern != pattern || texts.m_locale != locale) {
            texts.m_format = std::make_unique<CallDateFormatter>(pattern, CallDateFormatter::Zone::Utc);
            texts.m_pattern = pattern;
            texts.m_locale = locale;
            texts.m_texts.clear();
        }
        return texts;
    }

    QString text(qint64 julianDay)
    {
        const auto found = m_texts.constFind(julianDay);
        if (found != m_texts.constEnd())
            return found.value();
        if (m_texts.size() >= 4096)
            m_texts.clear();
        const QString text = m_format->formatDay(QDate::fromJulianDay(julianDay));
        m_texts.insert(julianDay, text);
        return text;
    }

private:
    QString m_pattern;
    QString m_locale;
    std::unique_ptr<CallDateFormatter> m_format;
    QHash<qint64, QString> m_texts;
};

// The rows' date format of a location, worked out once per thread for its format and the
// locale: the pages of a list share it (it is only read once made).
std::shared_ptr<const CompiledDateFormat> rowDateFormat(const QString &format)
{
    thread_local std::shared_ptr<const CompiledDateFormat> kept;
    thread_local QString keptFormat;
    thread_local QString keptLocale;
    const QLocale locale;
    const QString name = locale.name();
    if (!kept || keptFormat != format || keptLocale != name) {
        kept = std::make_shared<const CompiledDateFormat>(locale, format);
        keptFormat = format;
        keptLocale = name;
    }
    return kept;
}

// The local time offsets a list query's date search uses: those of the query under way on this
// thread (its zone read once), or, outside one, a table made for the call.
thread_local LocalTimeOffsets *queryOffsets = nullptr;

class OffsetsForQuery
{
public:
    explicit OffsetsForQuery(LocalTimeOffsets &offsets) : m_before(std::exchange(queryOffsets, &offsets)) { }
    ~OffsetsForQuery() { queryOffsets = m_before; }
    OffsetsForQuery(const OffsetsForQuery &) = delete;
    OffsetsForQuery &operator=(const OffsetsForQuery &) = delete;

private:
    LocalTimeOffsets *m_before;
};

// quorvel_localoffset(seconds): the local time's offset from UTC at that moment, in seconds.
void localOffsetFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto secs = static_cast<qint64>(std::floor(sqlite3_value_double(values[0])));
    if (queryOffsets) {
        sqlite3_result_int(context, queryOffsets->offsetAt(secs));
        return;
    }
    LocalTimeOffsets offsets;
    sqlite3_result_int(context, offsets.offsetAt(secs));
}

void addStoreFunctions(SqliteDatabase &db)
{
    if (db.isOpen())
        sqlite3_create_function_v2(db.handle(), "quorvel_localoffset", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
            &localOffsetFunction, nullptr, nullptr, nullptr);
}

// Whether a date written with the STRFTIME format can hold the text: its fields write digits
// (and '.' for fractions), the rest of the format stands as it is. LIKE ignores ASCII case.
bool dateTextMayContain(const QString &sqlFormat, const QString &text)
{
    // Digits each field writes; 0 for a field of no fixed width (seconds since 1970, ...).
    static const QHash<QChar, int> fieldDigits = { { u'd', 2 }, { u'm', 2 }, { u'Y', 4 }, { u'H', 2 },
        { u'M', 2 }, { u'S', 2 }, { u'j', 3 }, { u'w', 1 }, { u'W', 2 } };
    QString literal = QStringLiteral("0123456789.");
    // The longest run of digits a date can hold: a longer one in the text (a phone number)
    // cannot be part of it.
    int longestRun = 0;
    int run = 0;
    for (qsizetype i = 0; i < sqlFormat.size(); ++i) {
        if (sqlFormat.at(i) == u'%' && i + 1 < sqlFormat.size()) {
            const QChar field = sqlFormat.at(++i);
            if (field == u'%') {
                literal += u'%';
                run = 0;
                continue;
            }
            const int digits = fieldDigits.value(field, 0);
            run = digits == 0 ? 1000 : run + digits;
            longestRun = std::max(longestRun, run);
            continue;
        }
        run = sqlFormat.at(i).isDigit() ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        literal += sqlFormat.at(i).toLower();
    }
    int textRun = 0;
    for (const QChar c : text) {
        if (!literal.contains(c.toLower()))
            return false;
        textRun = c >= u'0' && c <= u'9' ? textRun + 1 : 0;
        if (textRun > longestRun)
            return false;
    }
    return true;
}

} // namespace

// --- Creation ---

namespace {

// The shared store once it is open: read without a lock, so that a thread answering the user
// never waits for an opening under way.
std::atomic<QVCallinglist *> openedSharedStore { nullptr };
// The openings under way or queued, and the threads waiting for them. An opening is counted
// until its store (or its failure) is in place, so whoever reads no opening after
// "STOREOPENINGCHANGED" finds the outcome.
std::atomic<int> sharedOpenings { 0 };
std::atomic<bool> sharedCheckRuns { false };
std::atomic<bool> sharedOpeningQueued { false };

// A file that is there and not as the last run left it is read through when it is opened.
bool sharedFileNeedsCheck()
{
    const QString path = QVCallinglist::dbPath();
    return QFileInfo::exists(path) && !SqliteFileSeal::isSealed(path);
}

void postOpeningChanged()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("STOREOPENINGCHANGED"));
}

// Ends one counted opening. The last one tells the observers: they see no opening under way
// and the store in place (or none, when it could not be opened).
void endSharedOpening()
{
    if (sharedOpenings.fetch_sub(1) == 1)
        postOpeningChanged();
}

// Opens the shared store unless it is open; the caller has counted itself in sharedOpenings.
QVCallinglist *openSharedStore()
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (QVCallinglist *store = openedSharedStore.load(std::memory_order_acquire))
        return store;
    const QString path = QVCallinglist::dbPath();
    sharedCheckRuns.store(sharedFileNeedsCheck());
    if (sharedCheckRuns.load())
        postOpeningChanged();
    auto *store = new QVCallinglist(path);
    if (!store->damagedCopyPath().isEmpty()) {
        // Where the copy went is what the user needs; SQLite's page-by-page findings would
        // fill the notice and cut the path off. They are in the log.
        qCWarning(lcCallinglist).noquote() << "the store was damaged:" << store->damageFound();
        DataProblems::report(store->damagedCopyPath(), tr_(QStringLiteral("storeDamagedTitle")),
            tr_(QStringLiteral("storeDamagedText")).arg(store->damagedCopyPath()));
    }
    if (store->isValid()) {
        DataProblems::clear(path);
        // The program's end vouches for the file, so the next start need not read it through.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                [store] { store->leaveInGoodOrder(); });
        }
        openedSharedStore.store(store, std::memory_order_release);
    } else {
        // Told once, not at every call that tries again. A store another program holds is
        // busy, not unwritable.
        if (store->openBusy())
            DataProblems::report(path, tr_(QStringLiteral("storeBusyTitle")),
                tr_(QStringLiteral("storeBusyAtStart")).arg(path));
        else
            DataProblems::reportWriteFailure(path, store->openError());
        delete store;
        store = nullptr;
    }
    sharedCheckRuns.store(false);
    return store;
}

} // namespace

QVCallinglist *QVCallinglist::sharedInstance()
{
    if (QVCallinglist *store = openedSharedStore.load(std::memory_order_acquire))
        return store;
    ++sharedOpenings;
    QVCallinglist *store = openSharedStore();
    endSharedOpening();
    return store;
}

void QVCallinglist::openSharedInstanceInBackground()
{
    if (openedSharedStore.load(std::memory_order_acquire) || sharedOpeningQueued.exchange(true))
        return;
    // Counted from now, so that nobody opens the file on their own thread meanwhile.
    ++sharedOpenings;
    QThreadPool::globalInstance()->start([] {
        openSharedStore();
        sharedOpeningQueued.store(false);
        endSharedOpening();
    });
}

QVCallinglist *QVCallinglist::sharedInstanceIfOpen()
{
    if (QVCallinglist *store = openedSharedStore.load(std::memory_order_acquire))
        return store;
    if (sharedOpenings.load() > 0)
        return nullptr;
    if (sharedFileNeedsCheck()) {
        openSharedInstanceInBackground();
        return nullptr;
    }
    return sharedInstance();
}

QVCallinglist *QVCallinglist::sharedInstanceIfOpened()
{
    return openedSharedStore.load(std::memory_order_acquire);
}

bool QVCallinglist::sharedInstanceIsOpening()
{
    return sharedOpenings.load() > 0;
}

bool QVCallinglist::sharedInstanceIsBeingChecked()
{
    return sharedCheckRuns.load();
}

void QVCallinglist::registerSharedStore()
{
    CallinglistStore::registerStoreProvider([]() -> CallinglistStore * { return sharedInstance(); });
}

QString QVCallinglist::dbPath()
{
    return QDir(RVApplicationHelper::applicationSupportFolder()).filePath(QStringLiteral("Quorvel.db"));
}

QVCallinglist::QVCallinglist(const QString &databasePath) : m_databasePath(databasePath)
{
    PrivateFiles::makePrivateFolder(QFileInfo(databasePath).absolutePath());
    // Asked before the file is opened at all, which could change its identity.
    const bool leftWhole = SqliteFileSeal::isSealed(m_databasePath);
    SqliteDatabase db(m_databasePath);
    if (!db.isOpen()) {
        m_openError = db.errorMessage();
        m_openBusy = SqliteDatabase::isBusy(db.errorCode());
        qCWarning(lcCallinglist).noquote() << "Could not open db. init" << m_openError;
        return;
    }
    // A damaged file (cut short, overwritten, pages spoilt) would answer wrong or empty lists and
    // refuse every write: it is put aside for recovery, and a new store starts that the next
    // import fills from the router again. Reading it through takes about half a second per
    // million calls, so a file that is still exactly as the last run left it is not read again.
    if (leftWhole) {
        qCDebug(lcCallinglist).noquote() << "the store" << m_databasePath << "is as the last run left it";
    } else if (const QString damage = db.damage(); !damage.isEmpty()) {
        m_damage = damage;
        db = SqliteDatabase();
        putDamagedFileAside();
        db = SqliteDatabase(m_databasePath);
    }
    m_valid = CallinglistSchema::createOrUpgrade(db);
    if (!m_valid) {
        m_openError = db.errorMessage();
        m_openBusy = SqliteDatabase::isBusy(db.errorCode());
        qCWarning(lcCallinglist).noquote() << "Could not open db. init" << m_openError;
        return;
    }
    // Only this file, as this program leaves it, is vouched for at the end of the run.
    SqliteFileSeal::noteOpened(m_databasePath);
}

bool QVCallinglist::leaveInGoodOrder() const
{
    return m_valid && SqliteFileSeal::seal(m_databasePath);
}

void QVCallinglist::putDamagedFileAside()
{
    const QString aside = m_databasePath + QStringLiteral(".damaged-")
        + Clock::current().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_databasePath, aside)) {
        qCWarning(lcCallinglist).noquote()
            << QStringLiteral("The store %1 is damaged (%2) and could not be put aside").arg(m_databasePath, m_damage);
        return;
    }
    // A journal left by an interrupted write belongs to the damaged file; beside the new store it
    // would be played into it.
    for (const QString &suffix : { QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        if (QFile::exists(m_databasePath + suffix))
            QFile::rename(m_databasePath + suffix, aside + suffix);
    }
    m_damagedCopy = aside;
    qCWarning(lcCallinglist).noquote() << QStringLiteral("The store %1 is damaged (%2); kept it as %3 and started a new one")
                                              .arg(m_databasePath, m_damage, aside);
}

QVCallinglist::~QVCallinglist()
{
    // This thread's connection closes now (once no handle is lent out); other threads drop
    // theirs at their next operation on any store, or when they end.
    m_connectionKey.reset();
    if (!keptConnectionsGone)
        keptConnections.dropExpired();
}

SqliteDatabase QVCallinglist::openDatabase() const
{
    if (keptConnectionsGone) {
        SqliteDatabase db(m_databasePath);
        if (!db.isOpen())
            qCWarning(lcCallinglist).noquote() << "Could not open db." << db.errorMessage();
        addStoreFunctions(db);
        return db;
    }
    KeptConnections &kept = keptConnections;
    kept.dropExpired();
    const QByteArray path = QFile::encodeName(m_databasePath);
    dev_t device = 0;
    ino_t inode = 0;
    const bool exists = fileIdentity(path, &device, &inode);
    const auto mine = std::find_if(kept.list.begin(), kept.list.end(),
        [this](const KeptConnection &connection) { return connection.storeKey == m_connectionKey.get(); });
    if (mine != kept.list.end()) {
        if (exists && mine->device == device && mine->inode == inode)
            return mine->db.share();
        kept.list.erase(mine);
    }

    SqliteDatabase db(m_databasePath);
    if (!db.isOpen()) {
        qCWarning(lcCallinglist).noquote() << "Could not open db." << db.errorMessage();
        return db;
    }
    addStoreFunctions(db);
    if (!fileIdentity(path, &device, &inode))
        return db;
    KeptConnection connection;
    connection.store = m_connectionKey;
    connection.storeKey = m_connectionKey.get();
    connection.device = device;
    connection.inode = inode;
    connection.db = std::move(db);
    kept.list.push_back(std::move(connection));
    return kept.list.back().db.share();
}

qint64 QVCallinglist::profileNumber(const QString &profile)
{
    return SmartListConditions::leadingInteger(profile);
}

// --- Locations ---

std::shared_ptr<QVPreferences> QVCallinglist::prefsForProfile(const QString &profile)
{
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    const qint64 number = profileNumber(profile);
    if (auto location = manager.locationPreferencesForProfile(QString::number(number)))
        return location;
    // The current location may be one that is not stored (the default location).
    const auto current = manager.currentPreferences();
    if (current && current->activeProfileInt() == number)
        return current;
    return nullptr;
}

QVCallinglist::LocationListSettings QVCallinglist::listSettingsForProfile(qint64 profile)
{
    LocationListSettings settings;
    settings.dateFormat = defaultRowDateFormat;
    const auto prefs = prefsForProfile(QString::number(profile));
    if (!prefs)
        return settings;
    for (const LineEntry &line : prefs->lines()) {
        if (line.hideList)
            settings.hiddenLines.append(line.line);
    }
    if (!prefs->dateFormatString().isEmpty())
        settings.dateFormat = prefs->dateFormatString();
    return settings;
}

bool QVCallinglist::belongsToCurrentLocation(qint64 profile)
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    return current && current->activeProfileInt() == profile;
}

SqlFragment QVCallinglist::hiddenLinesCondition(const QStringList &hiddenLines)
{
    SqlFragment fragment;
    for (const QString &line : hiddenLines)
        fragment.append(
            QStringLiteral(" AND callinglist.line NOT LIKE ? ESCAPE '\\' "), { SqlFragment::containsPattern(line) });
    return fragment;
}

SqlFragment QVCallinglist::hiddenLinesConditionForProfile(const QString &profile) const
{
    return hiddenLinesCondition(listSettingsForProfile(profileNumber(profile)).hiddenLines);
}

qint64 QVCallinglist::getMaxProfileNumber()
{
    SqliteDatabase db = openDatabase();
    return db.scalar(QStringLiteral("SELECT MAX(profile) AS profile FROM callinglist")).toLongLong();
}

void QVCallinglist::deleteProfile(const QString &profile)
{
    // Only a whole number names a location; anything else matches no row.
    bool ok = false;
    const qint64 p = profile.trimmed().toLongLong(&ok);
    if (!ok) {
        qCWarning(lcCallinglist) << "Not deleting the data of profile" << profile;
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_keptRefreshDates.remove(p);
    }
    SqliteDatabase db = openDatabase();
    {
        SqliteTransaction transaction(db);
        db.execute(QStringLiteral("DELETE FROM callinglist WHERE profile = ?"), { p });
        db.execute(QStringLiteral("DELETE FROM callinglist WHERE profile = -?"), { p });
        transaction.commit();
    }
    QList<qint64> lists;
    {
        SqliteStatement select = db.prepare(QStringLiteral("SELECT rowid FROM smartlist WHERE profile = ?"));
        select.bindAll({ p });
        while (select.step() == SqliteStatement::Step::Row)
            lists.append(select.int64("rowid"));
    }
    SqliteTransaction transaction(db);
    for (const qint64 rowId : lists)
        db.execute(QStringLiteral("DELETE FROM smartconditions WHERE sid = ?"), { rowId });
    db.execute(QStringLiteral("DELETE FROM smartlist WHERE profile = ?"), { p });
    transaction.commit();
}

void QVCallinglist::deleteCallinglistForProfile(const QString &profile)
{
    bool ok = false;
    const qint64 p = profile.trimmed().toLongLong(&ok);
    if (ok) {
        SqliteDatabase db = openDatabase();
        SqliteTransaction transaction(db);
        db.execute(QStringLiteral("DELETE FROM callinglist WHERE profile = ?"), { p });
        transaction.commit();
    }
    refreshCallsCounterForProfile(profile);
    NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCOUNTER"), this);
    NotificationCenter::defaultCenter().post(QStringLiteral("GETNEWCALLERLIST"), this);
}

bool QVCallinglist::addUpdatingProfile(const QString &profile)
{
    QMutexLocker lock(&m_mutex);
    if (m_updatingProfiles.contains(profile))
        return false;
    m_updatingProfiles.append(profile);
    return true;
}

void QVCallinglist::removeUpdatingProfile(const QString &profile)
{
    QMutexLocker lock(&m_mutex);
    m_updatingProfiles.removeAll(profile);
}

QStringList QVCallinglist::updatingProfiles() const
{
    QMutexLocker lock(&m_mutex);
    return m_updatingProfiles;
}

// --- Bookkeeping rows ---

QDateTime QVCallinglist::getCallingListRefreshDateForProfile(const QString &profile)
{
    const qint64 p = profileNumber(profile);
    bool found = false;
    const qint64 secs = readLoadTime(p, RefreshTimeCallList, &found);
    QMutexLocker lock(&m_mutex);
    return QDateTime::fromSecsSinceEpoch(std::max(found ? secs : 0, m_keptRefreshDates.value(p)));
}

void QVCallinglist::keepCallingListRefreshDateForProfile(const QString &profile, const QDateTime &when)
{
    QMutexLocker lock(&m_mutex);
    m_keptRefreshDates.insert(profileNumber(profile), when.toSecsSinceEpoch());
}

qint64 QVCallinglist::getLastDateForVoicemailForProfile(const QString &profile)
{
    return readLoadTime(profileNumber(profile), RefreshTimeVoicemail, nullptr);
}

qint64 QVCallinglist::getLastDateForFaxForProfile(const QString &profile)
{
    return readLoadTime(profileNumber(profile), RefreshTimeFax, nullptr);
}

void QVCallinglist::updateLastDateForVoicemailForProfile(const QString &profile)
{
    updateLoadTime(profileNumber(profile), RefreshTimeVoicemail);
}

void QVCallinglist::updateLastDateForFaxForProfile(const QString &profile)
{
    updateLoadTime(profileNumber(profile), RefreshTimeFax);
}

qint64 QVCallinglist::readLoadTime(qint64 profile, RefreshTimeKind kind, bool *found)
{
    SqliteDatabase db = openDatabase();
    return readLoadTime(db, profile, kind, found);
}

qint64 QVCallinglist::readLoadTime(SqliteDatabase &db, qint64 profile, RefreshTimeKind kind, bool *found)
{
    SqliteStatement select = db.prepare(
        QStringLiteral("SELECT rowid, calldate, callstate FROM callinglist WHERE profile = -? AND callstate = ? "
                       "ORDER BY calldate DESC LIMIT 1"));
    select.bindAll({ profile, static_cast<int>(kind) });
    const bool hasRow = select.step() == SqliteStatement::Step::Row;
    if (found)
        *found = hasRow;
    return hasRow ? select.int64("calldate") : 0;
}

void QVCallinglist::updateLoadTime(qint64 profile, RefreshTimeKind kind)
{
    const QDateTime now = Clock::current().now();
    SqliteDatabase db = openDatabase();
    // The look-up belongs to the transaction, so two writers never both insert the row.
    SqliteTransaction transaction(db);
    bool found = false;
    readLoadTime(db, profile, kind, &found);
    if (found)
        db.execute(QStringLiteral("UPDATE callinglist SET calldate = ? WHERE profile = -? AND callstate = ?"),
            { now, profile, static_cast<int>(kind) });
    else
        db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                  "line, duration) VALUES (-?, ?, ?, '', '', '', '')"),
            { profile, static_cast<int>(kind), now });
    transaction.commit();
}

// --- Row deletions ---

bool QVCallinglist::deleteRows(const QString &table, const QString &column, const QVariant &value)
{
    const bool allowed = table == QLatin1String("callinglist") ? isCallinglistColumn(column) : isCallerColumn(column);
    if (!allowed) {
        qCWarning(lcCallinglist) << "Refused to delete from" << table << "by unknown column" << column;
        return false;
    }
    SqliteDatabase db = openDatabase();
    SqliteTransaction transaction(db);
    const bool ok = db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), { value });
    return transaction.commit() && ok;
}

bool QVCallinglist::deleteItemFromCallingListwithID(qint64 rowId)
{
    return deleteRows(QStringLiteral("callinglist"), QStringLiteral("rowid"), rowId);
}

std::optional<QList<DeletedCall>> QVCallinglist::deleteCalls(const QList<qint64> &rowIds)
{
    SqliteDatabase db = openDatabase();
    SqliteTransaction transaction(db);
    if (!transaction.isActive()) {
        qCWarning(lcCallinglist).noquote() << "Calls not deleted:" << transaction.errorMessage();
        return std::nullopt;
    }
    SqliteStatement read = db.prepare(QStringLiteral("SELECT profile, callstate, calldate, phonenumber, extension, line, "
                                                     "duration FROM callinglist WHERE rowid = ? AND profile > 0"));
    SqliteStatement remember
        = db.prepare(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                    "line, duration) VALUES (-?, ?, ?, ?, ?, ?, ?)"));
    SqliteStatement remove = db.prepare(QStringLiteral("DELETE FROM callinglist WHERE rowid = ?"));
    QList<DeletedCall> deleted;
    for (const qint64 rowId : rowIds) {
        read.reset();
        read.bindInt64(1, rowId);
        if (read.step() != SqliteStatement::Step::Row)
            continue;
        const DeletedCall call { read.int64At(0), read.int64At(1), read.valueAt(2), read.textAt(3), read.textAt(4),
            read.textAt(5), read.textAt(6) };
        remember.reset();
        remember.bindAll({ call.profile, int(RefreshTimeDeletedCall), call.callDate, call.phoneNumber, call.extension,
            call.line, call.duration });
        remove.reset();
        remove.bindInt64(1, rowId);
        if (!remember.execute() || !remove.execute()) {
            qCWarning(lcCallinglist).noquote() << "Calls not deleted:" << db.errorMessage();
            transaction.rollback();
            return std::nullopt;
        }
        deleted.append(call);
    }
    if (!transaction.commit()) {
        qCWarning(lcCallinglist).noquote() << "Calls not deleted:" << transaction.errorMessage();
        return std::nullopt;
    }
    return deleted;
}

bool QVCallinglist::restoreDeletedCalls(const QList<DeletedCall> &calls)
{
    SqliteDatabase db = openDatabase();
    SqliteTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    SqliteStatement insert
        = db.prepare(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                    "line, duration) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    SqliteStatement forget = db.prepare(
        QStringLiteral("DELETE FROM callinglist WHERE rowid IN (SELECT rowid FROM callinglist WHERE profile = -? AND "
                       "callstate = ? AND calldate = ? AND phonenumber = ? LIMIT 1)"));
    for (const DeletedCall &call : calls) {
        insert.reset();
        insert.bindAll({ call.profile, call.callState, call.callDate, call.phoneNumber, call.extension, call.line,
            call.duration });
        forget.reset();
        forget.bindAll({ call.profile, int(RefreshTimeDeletedCall), call.callDate, call.phoneNumber });
        if (!insert.execute() || !forget.execute()) {
            qCWarning(lcCallinglist).noquote() << "Deleted calls not put back:" << db.errorMessage();
            transaction.rollback();
            return false;
        }
    }
    return transaction.commit();
}

bool QVCallinglist::deleteItemFromCallingListwithColumn(const QString &column, const QVariant &value)
{
    return deleteRows(QStringLiteral("callinglist"), column, value);
}

bool QVCallinglist::deleteItemFromCallerwithID(qint64 rowId)
{
    return deleteRows(QStringLiteral("caller"), QStringLiteral("rowid"), rowId);
}

bool QVCallinglist::deleteItemFromCallerwithColumn(const QString &column, const QVariant &value)
{
    return deleteRows(QStringLiteral("caller"), column, value);
}

// --- Lists ---

QString QVCallinglist::sortExpressionFor(const QString &columnOrExpression)
{
    const auto &table = sortExpressions();
    const auto found = table.constFind(columnOrExpression);
    if (found != table.constEnd())
        return found.value();
    for (const QString &expression : table) {
        if (expression == columnOrExpression)
            return expression;
    }
    return QString();
}

QString QVCallinglist::convertedSQLDateFormat(const QString &dateFormat)
{
    QString format = RegexAdditions::stringByReplacingOccurrencesOfRegex(
        dateFormat, QStringLiteral("([a-zA-Z])\\1+"), QStringLiteral("%$1"));
    format.replace(u'y', u'Y');
    format.replace(u'm', u'1').replace(u'M', u'2');
    format.replace(u'1', u'M').replace(u'2', u'm');
    return format;
}

void QVCallinglist::getCallerlistForProfile(const QString &profile, int callState, const QString &searchString,
    const QString &searchColumn, const QString &orderBy, const QString &orderDirection, int limit)
{
    {
        QMutexLocker lock(&m_mutex);
        m_currentListCounter = 0;
    }
    CallerlistPage page
        = callerlistPageForProfile(profile, callState, searchString, searchColumn, orderBy, orderDirection, limit);
    QMutexLocker lock(&m_mutex);
    m_csvList = std::move(page.items);
    m_currentListCounter = page.count;
}

QByteArrayView CallerlistPage::heldUtf8(const CallinglistRow &call, CallinglistRow::Text text) const
{
    if (!call.textsHeld)
        return {};
    const HeldText &held = call.held[std::size_t(text)];
    if (held.at < 0 || held.size < 0 || qsizetype(held.at) + held.size > texts.size())
        return QByteArrayView("", 0);
    return QByteArrayView(texts.constData() + held.at, held.size);
}

QString CallerlistPage::textOf(const CallinglistRow &call, CallinglistRow::Text text) const
{
    return call.textsHeld ? QString::fromUtf8(heldUtf8(call, text)) : call.field(text);
}

CallinglistRow CallerlistPage::madeCall(const CallinglistRow &call) const
{
    CallinglistRow made = call;
    if (!call.textsHeld)
        return made;
    made.name = textOf(call, CallinglistRow::Name);
    made.phoneNumber = textOf(call, CallinglistRow::PhoneNumber);
    made.extension = textOf(call, CallinglistRow::Extension);
    made.line = textOf(call, CallinglistRow::Line);
    made.duration = textOf(call, CallinglistRow::Duration);
    made.abid = textOf(call, CallinglistRow::Abid);
    made.label = textOf(call, CallinglistRow::Label);
    made.textsHeld = false;
    made.held = {};
    return made;
}

QString CallerlistPage::dateTextOf(const CallinglistRow &call) const
{
    return call.dateText.isNull() && dateFormat ? dateFormat->format(call.callMSecs, call.utcOffset) : call.dateText;
}

CallerlistPage QVCallinglist::callerlistPageForProfile(const QString &profile, int callState,
    const QString &searchString, const QString &searchColumn, const QString &orderBy, const QString &orderDirection,
    int limit, const CallerlistQueryOptions &options)
{
    const qint64 p = profileNumber(profile);
    const LocationListSettings settings = listSettingsForProfile(p);

    SqlFragment query;
    query.append(listSelect, { p });
    if (callState >= CallListIncoming && callState <= CallListOutgoing) {
        query.append(QStringLiteral(" AND callinglist.callstate = ? "), { callState });
    } else if (callState == CallListNewCalls) {
        query.append(QStringLiteral(" AND calldate > ?"), { newCallsReferenceForProfile(p) });
    } else if (callState >= 7) {
        const SmartListRow list = getSmartListForProfile(profile, callState - CallListFirstSmartList);
        if (list.isValid())
            query.append(getConditionSearchStringForID(list.rowId));
    }
    query.append(hiddenLinesCondition(settings.hiddenLines));

    if (!searchColumn.isEmpty() && isSearchColumn(searchColumn)) {
        query.append(QStringLiteral(" AND %1 LIKE ? ESCAPE '\\' ").arg(searchColumn),
            { SqlFragment::containsPattern(searchString) });
    } else {
        if (!searchColumn.isEmpty())
            qCWarning(lcCallinglist) << "Unknown search column" << searchColumn << "; searching all fields";
        if (!searchString.isEmpty()) {
            const QString pattern = SqlFragment::containsPattern(searchString);
            query.append(
                QStringLiteral(
                    " AND ( callinglist.phonenumber LIKE ? ESCAPE '\\' OR callinglist.extension LIKE ? ESCAPE '\\' "
                    "OR callinglist.line LIKE ? ESCAPE '\\' OR caller.name LIKE ? ESCAPE '\\' "),
                { pattern, pattern, pattern, pattern });
            // The date as the list writes it, in local time. The offset comes from a table kept
            // for the query instead of SQLite's 'localtime', which asks the time zone (under
            // the C library's lock) for every call searched. A text with a character no date
            // of the format holds (a name) cannot match one: not written at all then.
            const QString sqlDateFormat = convertedSQLDateFormat(settings.dateFormat);
            if (dateTextMayContain(sqlDateFormat, searchString)) {
                query.append(QStringLiteral(
                                 "OR STRFTIME(?,calldate + quorvel_localoffset(calldate),'unixepoch') LIKE ? ESCAPE '\\' "),
                    { sqlDateFormat, pattern });
            }
            query.append(QStringLiteral(") "));
        }
    }

    QString expression = sortExpressionFor(orderBy);
    if (expression.isEmpty()) {
        if (!orderBy.isEmpty())
            qCWarning(lcCallinglist) << "Unknown sort column" << orderBy << "; sorting by date";
        expression = QStringLiteral("callinglist.calldate");
    }
    // Day headers group the rows only while they run by date; sorted by another column the
    // days are mixed and every row would get a header of its own.
    const bool groupByDay = expression == QLatin1String("callinglist.calldate");
    const QString direction = orderDirection.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("ASC")
        : QStringLiteral("DESC");
    const bool descending = direction == QLatin1String("DESC");
    if (options.after) {
        // The next page starts right after the last call of the one before (same order), so
        // that loading more reads only the new page, however long the list already is. SQL
        // sorts a missing value first: last in a descending list.
        const CallerlistPosition &after = *options.after;
        // In a condition "name" is the cache's column, which may be NULL; the list sorts by
        // the name it shows.
        const QString key = expression == QLatin1String("name") ? QStringLiteral("COALESCE( caller.name, '' )") : expression;
        if (after.sortValue.isNull()) {
            query.append(descending ? QStringLiteral(" AND %1 IS NULL AND callinglist.rowid > ? ").arg(key)
                                    : QStringLiteral(" AND ( %1 IS NOT NULL OR callinglist.rowid > ? ) ").arg(key),
                { after.rowId });
        } else if (descending) {
            // (Those without a value follow below, once these are all read: a condition that
            // also took them would keep the query from starting at the position in the index.)
            query.append(QStringLiteral(" AND %1 <= ? AND ( %1 < ? OR callinglist.rowid > ? ) ").arg(key),
                { after.sortValue, after.sortValue, after.rowId });
        } else {
            query.append(QStringLiteral(" AND %1 >= ? AND ( %1 > ? OR callinglist.rowid > ? ) ").arg(key),
                { after.sortValue, after.sortValue, after.rowId });
        }
    }
    // The caller cache holds one row per number, so the join adds no rows. Calls of the same
    // moment stay in the order they were stored, whichever the direction.
    query.append(QStringLiteral(" ORDER BY %1 %2, callinglist.rowid ASC").arg(expression, direction));
    if (limit > 0)
        query.append(QStringLiteral(" LIMIT ?"), { limit });

    // The location's format is a Qt date format; the day headers use the locale's own pattern.
    std::shared_ptr<const CompiledDateFormat> rowFormat
        = rowDateFormat(CallDateFormatter::withCalendarYear(settings.dateFormat));
    const bool writeDates = options.dates == CallerlistDates::Written;
    DayTexts &dayTexts = DayTexts::forPattern(CallDateFormatter::dayPattern());
    LocalTimeOffsets localTime;

    QList<CallinglistItem> rows;
    // Room for the calls and a day header for every second call: growing it row by row costs
    // more than the page's own reading.
    if (limit > 0)
        rows.reserve(limit + limit / 2);
    int callCount = 0;
    qsizetype headerIndex = -1;
    int runCount = 0;
    QString previousDay;
    qint64 previousLocalDay = std::numeric_limits<qint64>::min();

    // Held texts go into one buffer: room for the usual page made at once.
    QByteArray texts;
    if (options.holdTexts && limit > 0)
        texts.reserve(qsizetype(limit) * 64);
    // A location has a few lines and extensions: their texts are shared by the rows.
    RepeatedTexts extensions;
    RepeatedTexts lines;
    // Durations repeat too ("0:01"), and most calls have no address-book id or label.
    RepeatedTexts durations;
    RepeatedTexts abids;
    RepeatedTexts labels;

    SqliteDatabase db = openDatabase();
    const OffsetsForQuery offsets(localTime);
    SqliteCancelScope cancel(db, options.superseded);
    if (options.failWhenBusy)
        cancel.failWhenBusy();
    SqliteStatement select = db.prepare(query.sql);
    if (!select.isValid())
        qCWarning(lcCallinglist).noquote() << "List query failed:" << db.errorMessage();
    select.bindAll(query.values);
    // The sort key of the page's last call, where a next page continues.
    const int sortColumn = select.columnIndex(expression.mid(expression.lastIndexOf(u'.') + 1).toUtf8());
    QVariant lastSortValue;
    qint64 lastRowId = 0;
    // Columns by position, found once for all rows.
    const int dateColumn = select.columnIndex(QByteArrayLiteral("calldate"));
    const int nameColumn = select.columnIndex(QByteArrayLiteral("name"));
    const int numberColumn = select.columnIndex(QByteArrayLiteral("phonenumber"));
    const int extensionColumn = select.columnIndex(QByteArrayLiteral("extension"));
    const int lineColumn = select.columnIndex(QByteArrayLiteral("line"));
    const int durationColumn = select.columnIndex(QByteArrayLiteral("duration"));
    const int abidColumn = select.columnIndex(QByteArrayLiteral("abid"));
    const int labelColumn = select.columnIndex(QByteArrayLiteral("label"));
    const int stateColumn = select.columnIndex(QByteArrayLiteral("callstate"));
    const int rowIdColumn = select.columnIndex(QByteArrayLiteral("rowid"));
    // Sorted by date, the key is the date just read: the last call's is made into a value once.
    const bool sortsByDate = sortColumn == dateColumn && sortColumn >= 0;
    double lastDate = 0;
    qint64 lastInteger = 0;
    SqliteStatement::Kind lastKind = SqliteStatement::Kind::Null;
    SqliteStatement::Step step = SqliteStatement::Step::Done;
    while ((step = select.step()) == SqliteStatement::Step::Row) {
        const double date = select.realAt(dateColumn);
        if (sortsByDate) {
            lastDate = date;
            lastKind = select.kindAt(dateColumn);
            if (lastKind == SqliteStatement::Kind::Integer)
                lastInteger = select.int64At(dateColumn);
            else if (lastKind != SqliteStatement::Kind::Real)
                lastSortValue = select.valueAt(sortColumn);
        } else {
            lastSortValue = select.valueAt(sortColumn);
        }
        const qint64 msecs = std::llround(date * 1000.0);
        const int utcOffset = localTime.offsetAtMSecs(msecs);

        if (groupByDay) {
            // The day's text is made once per local day: rows come sorted, so mostly a day runs on.
            const qint64 localDay = floorDivision(msecs + qint64(utcOffset) * 1000, 86'400'000);
            if (localDay != previousLocalDay || headerIndex < 0) {
                previousLocalDay = localDay;
                QString day = dayTexts.text(localDay + julianDayOfEpoch);
                if (headerIndex < 0 || day != previousDay) {
                    if (headerIndex >= 0)
                        std::get<CallinglistDayHeaderRow>(rows[headerIndex]).callCount = countText(runCount);
                    rows.emplace_back(CallinglistDayHeaderRow { day, QString() });
                    headerIndex = rows.size() - 1;
                    runCount = 0;
                    previousDay = std::move(day);
                }
            }
            ++runCount;
        }
        // Built where it stays.
        CallinglistRow &row = std::get<CallinglistRow>(rows.emplace_back(std::in_place_type<CallinglistRow>));
        row.callMSecs = msecs;
        row.utcOffset = utcOffset;
        if (writeDates)
            row.dateText = rowFormat->format(msecs, utcOffset);
        if (options.holdTexts) {
            row.textsHeld = true;
            // The row's texts are copied behind the ones before, the room made once per row.
            const std::array<QByteArrayView, CallinglistRow::TextCount> utf8 { select.utf8At(nameColumn),
                select.utf8At(numberColumn), select.utf8At(extensionColumn), select.utf8At(lineColumn),
                select.utf8At(durationColumn), select.utf8At(abidColumn), select.utf8At(labelColumn) };
            qsizetype at = texts.size();
            qsizetype size = 0;
            for (const QByteArrayView text : utf8)
                size += text.size();
            if (texts.capacity() < at + size)
                texts.reserve(std::max(2 * texts.capacity(), at + size));
            texts.resize(at + size);
            char *out = texts.data();
            for (std::size_t text = 0; text < utf8.size(); ++text) {
                row.held[text] = HeldText { qint32(at), qint32(utf8[text].size()) };
                if (!utf8[text].isEmpty())
                    std::memcpy(out + at, utf8[text].data(), std::size_t(utf8[text].size()));
                at += utf8[text].size();
            }
        } else {
            row.name = select.textAt(nameColumn);
            row.phoneNumber = select.textAt(numberColumn);
            row.extension = extensions.text(select.utf8At(extensionColumn));
            row.line = lines.text(select.utf8At(lineColumn));
            row.duration = durations.text(select.utf8At(durationColumn));
            row.abid = abids.text(select.utf8At(abidColumn));
            row.label = labels.text(select.utf8At(labelColumn));
        }
        row.callState = static_cast<int>(select.int64At(stateColumn));
        row.rowId = select.int64At(rowIdColumn);
        lastRowId = row.rowId;
        ++callCount;
    }
    if (sortsByDate && lastKind == SqliteStatement::Kind::Integer)
        lastSortValue = QVariant(lastInteger);
    else if (sortsByDate && lastKind == SqliteStatement::Kind::Real)
        lastSortValue = QVariant(lastDate);
    if (headerIndex >= 0)
        std::get<CallinglistDayHeaderRow>(rows[headerIndex]).callCount = countText(runCount);
    CallerlistPage page;
    page.items = std::move(rows);
    page.texts = std::move(texts);
    page.count = callCount;
    if (!writeDates)
        page.dateFormat = std::move(rowFormat);
    const bool busy = options.failWhenBusy && step == SqliteStatement::Step::Error
        && (db.errorCode() & 0xff) == SQLITE_BUSY;
    if (cancel.wasCancelled() || busy || (options.failWhenBusy && !select.isValid())) {
        page.cancelled = true;
        return page;
    }
    if (callCount > 0)
        page.end = CallerlistPosition { lastSortValue, lastRowId };
    if (options.after && descending && !options.after->sortValue.isNull() && limit > 0 && callCount < limit) {
        // Calls without a value of the key come last in a descending list.
        CallerlistQueryOptions rest = options;
        rest.after = CallerlistPosition { QVariant(), 0 };
        CallerlistPage tail = callerlistPageForProfile(
            profile, callState, searchString, searchColumn, orderBy, orderDirection, limit - callCount, rest);
        page.cancelled = tail.cancelled;
        page.append(std::move(tail));
    }
    return page;
}

void CallerlistPage::append(CallerlistPage next)
{
    if (next.items.isEmpty())
        return;
    // A day that runs on across the pages keeps the header of the first page, with both counts.
    qsizetype lastHeader = -1;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (std::holds_alternative<CallinglistDayHeaderRow>(items.at(i))) {
            lastHeader = i;
            break;
        }
    }
    auto *firstHeader = std::get_if<CallinglistDayHeaderRow>(&next.items.first());
    qsizetype from = 0;
    if (firstHeader && lastHeader >= 0) {
        auto &header = std::get<CallinglistDayHeaderRow>(items[lastHeader]);
        if (header.dayText == firstHeader->dayText) {
            header.callCount = QString::number(header.callCount.toInt() + firstHeader->callCount.toInt());
            from = 1;
        }
    }
    items.reserve(items.size() + next.items.size() - from);
    // The next page's held texts go behind this one's.
    const qint32 base = qint32(texts.size());
    texts.append(next.texts);
    for (qsizetype i = from; i < next.items.size(); ++i) {
        if (auto *call = std::get_if<CallinglistRow>(&next.items[i]); call && call->textsHeld) {
            for (HeldText &held : call->held)
                held.at += base;
        }
        items.append(std::move(next.items[i]));
    }
    count += next.count;
    if (next.end)
        end = std::move(next.end);
    if (!dateFormat)
        dateFormat = std::move(next.dateFormat);
}

QList<CallinglistItem> QVCallinglist::csvList() const
{
    QMutexLocker lock(&m_mutex);
    return m_csvList;
}

int QVCallinglist::currentListCounter() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentListCounter;
}

QStringList QVCallinglist::getLinesForProfile(const QString &profile)
{
    QStringList lines;
    SqliteDatabase db = openDatabase();
    SqliteStatement select
        = db.prepare(QStringLiteral("SELECT line FROM callinglist WHERE callinglist.profile = ? GROUP BY line"));
    select.bindAll({ profileNumber(profile) });
    while (select.step() == SqliteStatement::Step::Row) {
        // "Internet: 030123456" and "030123456" are one own number.
        const QString digits = digitsOnly(ownNumberWithoutLineKind(select.text("line")));
        if (!digits.isEmpty() && !lines.contains(digits))
            lines.append(digits);
    }
    return lines;
}

// --- New calls ---

qint64 QVCallinglist::readNewestCallDate(qint64 profile, bool *found)
{
    SqliteDatabase db = openDatabase();
    SqliteStatement select = db.prepare(
        QStringLiteral("SELECT rowid,* FROM callinglist WHERE profile = ? ORDER BY calldate DESC LIMIT 1"));
    select.bindAll({ profile });
    *found = select.step() == SqliteStatement::Step::Row;
    return *found ? select.int64("calldate") : 0;
}

void QVCallinglist::setLastDateForNewCallsForProfile(const QString &profile)
{
    bool found = false;
    const qint64 newest = readNewestCallDate(profileNumber(profile), &found);
    if (found)
        m_lastSavedDateForNewCalls.store(newest);
}

void QVCallinglist::unsetlastSavedDateForNewCalls()
{
    m_lastSavedDateForNewCalls.store(0);
    QMutexLocker lock(&m_mutex);
    m_currentListCounter = 0;
}

qint64 QVCallinglist::newCallsReferenceForProfile(qint64 profile)
{
    if (m_lastSavedDateForNewCalls.load() == 0)
        setLastDateForNewCallsForProfile(QString::number(profile));
    return m_lastSavedDateForNewCalls.load();
}

qint64 QVCallinglist::getNewCallsCounterFromListForProfile(const QString &profile)
{
    const qint64 p = profileNumber(profile);
    const qint64 reference = newCallsReferenceForProfile(p);
    SqlFragment query;
    query.append(QStringLiteral("SELECT count(rowid) as cnt FROM callinglist WHERE callinglist.profile = ?"), { p });
    query.append(QStringLiteral(" AND calldate > ?"), { reference });
    query.append(hiddenLinesCondition(listSettingsForProfile(p).hiddenLines));
    SqliteDatabase db = openDatabase();
    return db.scalar(query.sql, query.values).toLongLong();
}

// --- Counters ---

void QVCallinglist::refreshCallsCounterForProfile(const QString &profile)
{
    const qint64 p = profileNumber(profile);
    const SqlFragment hidden = hiddenLinesCondition(listSettingsForProfile(p).hiddenLines);
    CallsCounterArray counter;
    {
        SqliteDatabase db = openDatabase();
        const auto countState = [&counter](qint64 state, qint64 count) {
            // Types of the router's list other than 1 to 3 count only among all calls.
            switch (state) {
            case CallStateIncoming:
                counter.incoming = count;
                break;
            case CallStateMissed:
                counter.missed = count;
                break;
            case CallStateOutgoing:
                counter.outgoing = count;
                break;
            default:
                break;
            }
            counter.all += count;
        };
        // One count per call state over that state's range of the (profile, callstate) index,
        // the states found by stepping from one to the next: each call is read once, as a
        // single count of all calls would, and nothing is grouped or sorted.
        SqliteStatement firstState = db.prepare(QStringLiteral(
            "SELECT callstate FROM callinglist WHERE profile = ? ORDER BY callstate ASC LIMIT 1"));
        SqliteStatement stateAfterNull = db.prepare(QStringLiteral("SELECT callstate FROM callinglist WHERE "
                                                                   "profile = ? AND callstate IS NOT NULL ORDER BY "
                                                                   "callstate ASC LIMIT 1"));
        SqliteStatement nextState = db.prepare(QStringLiteral(
            "SELECT callstate FROM callinglist WHERE profile = ? AND callstate > ? ORDER BY callstate ASC LIMIT 1"));
        SqlFragment countQuery;
        countQuery.append(
            QStringLiteral("SELECT count(*) AS cnt FROM callinglist WHERE profile = ? AND callstate IS ?"), { p, {} });
        countQuery.append(hidden);
        SqliteStatement countOfState = db.prepare(countQuery.sql);

        firstState.bindAll({ p });
        bool found = firstState.step() == SqliteStatement::Step::Row;
        QVariant state = found ? firstState.valueAt(0) : QVariant();
        qint64 stateNumber = found ? firstState.int64At(0) : 0;
        while (found) {
            countQuery.values[1] = state;
            countOfState.reset();
            countOfState.bindAll(countQuery.values);
            countState(stateNumber, countOfState.step() == SqliteStatement::Step::Row ? countOfState.int64At(0) : 0);
            SqliteStatement &next = state.isNull() ? stateAfterNull : nextState;
            next.reset();
            next.bindAll(state.isNull() ? QVariantList { p } : QVariantList { p, state });
            // (A value that binds as another type, such as a blob, would come back again.)
            found = next.step() == SqliteStatement::Step::Row && next.valueAt(0) != state;
            if (found) {
                state = next.valueAt(0);
                stateNumber = next.int64At(0);
            }
        }
    }
    counter.newCalls = getNewCallsCounterFromListForProfile(profile);
    const QList<qint64> smartListIDs = getAllSmartListIDsForProfile(profile);
    if (!smartListIDs.isEmpty()) {
        // A smart list's rules may have every call read through: the fixed rows' counts are
        // shown meanwhile, the lists keep their last counts until theirs are in.
        {
            QMutexLocker lock(&m_mutex);
            const bool sameLists = m_callsCounter && m_callsCounterProfile == p
                && m_callsCounter->smartLists.size() == smartListIDs.size();
            const QList<qint64> lastCounts = sameLists ? m_callsCounter->smartLists : QList<qint64>(smartListIDs.size(), 0);
            m_callsCounter = counter;
            m_callsCounter->smartLists = lastCounts;
            m_callsCounterProfile = p;
        }
        emit callsCounterChanged();
        SqliteDatabase db = openDatabase();
        for (const qint64 rowId : smartListIDs) {
            const SqlFragment condition = conditionForRules(readSmartConditions(db, rowId), p);
            counter.smartLists.append(smartListCount(db, p, condition, hidden));
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_callsCounter = counter;
        m_callsCounterProfile = p;
    }
    emit callsCounterChanged();
}

std::optional<CallsCounterArray> QVCallinglist::callsCounter() const
{
    QMutexLocker lock(&m_mutex);
    return m_callsCounter;
}

void QVCallinglist::refreshCallsCounter()
{
    QThreadPool::globalInstance()->start([] {
        QVCallinglist *store = sharedInstance();
        const auto current = QVPreferencesManager::sharedManager().currentPreferences();
        if (store && current)
            store->refreshCallsCounterForProfile(current->activeProfile());
        NotificationCenter::defaultCenter().post(QStringLiteral("UPDATESIDETABLE"));
    });
}

// --- Smart lists ---

// Inside the caller's transaction: a list and its rules are stored together or not at all.
bool QVCallinglist::insertConditions(SqliteDatabase &db, qint64 rowId, const QList<SmartCondition> &conditions)
{
    SqliteStatement insert = db.prepare(
        QStringLiteral("INSERT INTO smartconditions (sid, listcolumn, condition, condvalue) VALUES (?, ?, ?, ?)"));
    bool ok = insert.isValid();
    for (const SmartCondition &rule : conditions) {
        insert.reset();
        insert.bindAll({ rowId, rule.column, rule.condition, rule.value });
        ok = ok && insert.execute();
    }
    return ok;
}

bool QVCallinglist::writeSmartList(const std::function<bool(SqliteDatabase &db)> &statements)
{
    const QString key = m_databasePath + QStringLiteral("#change");
    SqliteDatabase db = openDatabase();
    SqliteTransaction transaction(db);
    QString failure = transaction.errorMessage();
    if (failure.isEmpty()) {
        if (!statements(db))
            failure = db.errorMessage();
        else if (!transaction.commit())
            failure = transaction.errorMessage();
    }
    if (failure.isEmpty()) {
        DataProblems::clear(key);
        return true;
    }
    transaction.rollback();
    qCWarning(lcCallinglist).noquote() << "Could not store the smart list:" << failure;
    DataProblems::report(key, tr_(QStringLiteral("fileNotWrittenTitle")),
        tr_(QStringLiteral("storeChangeNotWritten")).arg(m_databasePath, failure));
    return false;
}

qint64 QVCallinglist::insertSmartList(
    const QString &profile, const QString &name, const QList<SmartCondition> &conditions)
{
    qint64 rowId = 0;
    const bool stored = writeSmartList([&](SqliteDatabase &db) {
        if (!db.execute(QStringLiteral("INSERT INTO smartlist (profile, name) VALUES (?, ?)"),
                { profileNumber(profile), name }))
            return false;
        rowId = db.lastInsertRowId();
        return insertConditions(db, rowId, conditions);
    });
    if (!stored)
        return 0;
    setCallCounterForProfile(profile, rowId);
    return rowId;
}

void QVCallinglist::insertSmartListForProfile(
    const QString &profile, const QString &name, const QList<SmartCondition> &conditions)
{
    insertSmartList(profile, name, conditions);
}

bool QVCallinglist::updateSmartListForProfile(
    const QString &profile, const QString &name, const QList<SmartCondition> &conditions, qint64 rowId)
{
    // Name, old rules out and new rules in, in one transaction: a failure (a full disk) leaves
    // the list as it was rather than without rules.
    const bool stored = writeSmartList([&](SqliteDatabase &db) {
        return db.execute(QStringLiteral("UPDATE smartlist SET name = ? WHERE rowid = ?"), { name, rowId })
            && db.execute(QStringLiteral("DELETE FROM smartconditions WHERE sid = ?"), { rowId })
            && insertConditions(db, rowId, conditions);
    });
    if (stored)
        setCallCounterForProfile(profile, rowId);
    return stored;
}

void QVCallinglist::deleteSmartListForID(qint64 rowId, int sideTableRow)
{
    {
        SqliteDatabase db = openDatabase();
        SqliteTransaction transaction(db);
        db.execute(QStringLiteral("DELETE FROM smartlist WHERE rowid = ?"), { rowId });
        db.execute(QStringLiteral("DELETE FROM smartconditions WHERE sid = ?"), { rowId });
        transaction.commit();
    }
    QMutexLocker lock(&m_mutex);
    // Only a smart-list position can go; the fixed rows before them always stay.
    if (m_callsCounter && sideTableRow >= CallsCounterArray::FirstSmartList && sideTableRow < m_callsCounter->size()) {
        CallsCounterArray counter = *m_callsCounter;
        counter.smartLists.removeAt(sideTableRow - CallsCounterArray::FirstSmartList);
        m_callsCounter = counter;
    }
}

SmartListRow QVCallinglist::getSmartListForProfile(const QString &profile, int position)
{
    SqliteDatabase db = openDatabase();
    SqliteStatement select
        = db.prepare(QStringLiteral("SELECT rowid,* FROM smartlist WHERE profile = ? ORDER BY rowid ASC LIMIT ?, 1"));
    select.bindAll({ profileNumber(profile), qMax(position, 0) });
    if (select.step() != SqliteStatement::Step::Row)
        return SmartListRow();
    return SmartListRow { select.int64("rowid"), select.text("name") };
}

QList<SmartCondition> QVCallinglist::readSmartConditions(SqliteDatabase &db, qint64 rowId)
{
    QList<SmartCondition> rules;
    SqliteStatement select
        = db.prepare(QStringLiteral("SELECT rowid,* FROM smartconditions WHERE sid = ? ORDER BY rowid ASC"));
    select.bindAll({ rowId });
    while (select.step() == SqliteStatement::Step::Row)
        rules.append(SmartCondition { static_cast<int>(select.int64("listcolumn")),
            static_cast<int>(select.int64("condition")), select.text("condvalue") });
    return rules;
}

QList<SmartCondition> QVCallinglist::getSmartConditionsForID(qint64 rowId)
{
    SqliteDatabase db = openDatabase();
    return readSmartConditions(db, rowId);
}

QList<qint64> QVCallinglist::getAllSmartListIDsForProfile(const QString &profile)
{
    QList<qint64> ids;
    SqliteDatabase db = openDatabase();
    SqliteStatement select
        = db.prepare(QStringLiteral("SELECT rowid FROM smartlist WHERE profile = ? ORDER BY rowid ASC"));
    select.bindAll({ profileNumber(profile) });
    while (select.step() == SqliteStatement::Step::Row)
        ids.append(select.int64("rowid"));
    return ids;
}

QStringList QVCallinglist::getAllSmartListNamesForProfile(const QString &profile)
{
    QStringList names;
    SqliteDatabase db = openDatabase();
    SqliteStatement select
        = db.prepare(QStringLiteral("SELECT name FROM smartlist WHERE profile = ? ORDER BY rowid ASC"));
    select.bindAll({ profileNumber(profile) });
    while (select.step() == SqliteStatement::Step::Row)
        names.append(select.text("name"));
    return names;
}

SqlFragment QVCallinglist::conditionForRules(const QList<SmartCondition> &rules, qint64 profile)
{
    const qint64 reference
        = SmartListConditions::needsNewCallsReference(rules) ? newCallsReferenceForProfile(profile) : 0;
    return SmartListConditions::conditionFor(rules, Clock::current().secsSinceEpoch(), reference);
}

SqlFragment QVCallinglist::getConditionSearchStringForID(qint64 rowId)
{
    SqliteDatabase db = openDatabase();
    const qint64 profile
        = db.scalar(QStringLiteral("SELECT profile FROM smartlist WHERE rowid = ?"), { rowId }).toLongLong();
    return conditionForRules(readSmartConditions(db, rowId), profile);
}

qint64 QVCallinglist::smartListCount(
    SqliteDatabase &db, qint64 profile, const SqlFragment &condition, const SqlFragment &hidden)
{
    // A rule on the name asks the name cache itself: no call needs its name looked up to count.
    SqlFragment query;
    query.append(
        QStringLiteral("SELECT count(callinglist.rowid) as cnt FROM callinglist WHERE callinglist.profile = ?"), { profile });
    query.append(condition).append(hidden);
    return db.scalar(query.sql, query.values).toLongLong();
}

qint64 QVCallinglist::getSmartCallsCounterFromListForProfile(const QString &profile, qint64 rowId)
{
    const qint64 p = profileNumber(profile);
    const SqlFragment condition = getConditionSearchStringForID(rowId);
    SqliteDatabase db = openDatabase();
    return smartListCount(db, p, condition, hiddenLinesCondition(listSettingsForProfile(p).hiddenLines));
}

void QVCallinglist::setCallCounterForProfile(const QString &profile, qint64 rowId)
{
    const qint64 p = profileNumber(profile);
    // The counters are those of the current location; another location's list has no place there.
    if (!belongsToCurrentLocation(p))
        return;
    const QList<qint64> ids = getAllSmartListIDsForProfile(profile);
    const qsizetype position = ids.contains(rowId) ? ids.indexOf(rowId) : ids.size();
    const qint64 count = getSmartCallsCounterFromListForProfile(profile, rowId);
    QMutexLocker lock(&m_mutex);
    if (!m_callsCounter)
        return;
    CallsCounterArray counter = *m_callsCounter;
    if (counter.smartLists.size() > position)
        counter.smartLists[position] = count;
    else
        counter.smartLists.append(count);
    m_callsCounter = counter;
}

} // namespace quorvel
