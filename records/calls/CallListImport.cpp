#include "CallListImport.h"

#include "CallListExport.h"
#include "Clock.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "RouterTypes.h"
#include "SqliteDatabase.h"
#include "adressbooksearch.h"
#include "methods.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

namespace quorvel {

Q_LOGGING_CATEGORY(lcCallImport, "quorvel.callimport")

namespace {

QMutex addressBookMutex;
CallListImport::AddressBookSearch addressBookSearch;

CallListImport::AddressBookSearch currentAddressBookSearch()
{
    QMutexLocker lock(&addressBookMutex);
    if (addressBookSearch)
        return addressBookSearch;
    return [](const QString &number, const QStringList &prefixis) {
        return adressbooksearch::searchAdressbookForPhoneNew(number, prefixis).toList();
    };
}

// The router's test number, which it puts into the first lines of some lists.
const QString testNumber = QStringLiteral("1234567");
constexpr int testNumberLines = 6;
constexpr qint64 overlapSeconds = 86400;

bool parseNumber(const QString &text, int length, int *value)
{
    if (text.size() != length)
        return false;
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

struct NameChoice
{
    QString name;
    QString abid;
    QString label;
    bool cacheIt = false;
};

} // namespace

void CallListImport::setAddressBookSearch(AddressBookSearch search)
{
    QMutexLocker lock(&addressBookMutex);
    addressBookSearch = std::move(search);
}

std::optional<CallListLine> CallListImport::parseLine(const QString &text)
{
    const QStringList fields = text.split(u';');
    if (fields.size() < 6 || fields.at(0).isEmpty())
        return std::nullopt;
    CallListLine line;
    bool ok = false;
    line.type = fields.at(0).toInt(&ok);
    if (!ok)
        return std::nullopt;
    line.dateText = fields.at(1);
    int i = 2;
    if (fields.size() >= 7) {
        line.hasNameField = true;
        line.name = fields.at(i++);
    }
    line.number = fields.at(i++);
    line.extension = fields.at(i++);
    line.line = fields.at(i++);
    line.duration = fields.at(i);
    return line;
}

QDateTime CallListImport::parseCallDate(const QString &text)
{
    const bool longYear = text.size() == 16;
    const QStringList parts = text.split(u' ');
    if (parts.size() != 2)
        return QDateTime();
    const QStringList date = parts.at(0).split(u'.');
    const QStringList time = parts.at(1).split(u':');
    if (date.size() != 3 || time.size() != 2)
        return QDateTime();
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    if (!parseNumber(date.at(0), 2, &day) || !parseNumber(date.at(1), 2, &month)
        || !parseNumber(date.at(2), longYear ? 4 : 2, &year) || !parseNumber(time.at(0), 2, &hour)
        || !parseNumber(time.at(1), 2, &minute))
        return QDateTime();
    if (!longYear)
        year += 2000;
    const QDate d(year, month, day);
    const QTime t(hour, minute);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

int CallListImport::firstCallLine(const QStringList &lines, bool fromRouter)
{
    if (!lines.isEmpty() && lines.first().contains(QLatin1String("sep=")))
        return 2;
    return fromRouter ? 1 : 0;
}

QString CallListImport::badgeText(qint64 newCalls, int missed)
{
    const bool missedBadge = methods::getDefaultsBoolForKey(QStringLiteral("badgeNewAbsentiaCalls")) == 1 && missed >= 1;
    if (methods::getDefaultsBoolForKey(QStringLiteral("badgeNewCalls")) == 1) {
        return missedBadge ? QStringLiteral("%1 | %2").arg(newCalls).arg(missed) : QString::number(newCalls);
    }
    return missedBadge ? QString::number(missed) : QString();
}

int CallListImport::getCSVListFromHost(QVCallinglist &store, const QString &path, const QString &profile)
{
    if (!store.addUpdatingProfile(profile)) {
        qCInfo(lcCallImport).noquote() << QStringLiteral("updateInProgress for %1").arg(profile);
        return 0;
    }
    qCInfo(lcCallImport).noquote() << QStringLiteral("updating ... %1").arg(profile);

    const bool fromRouter = path.isEmpty();
    const std::shared_ptr<QVPreferences> location = QVCallinglist::prefsForProfile(profile);
    const qint64 p = QVCallinglist::profileNumber(profile);
    SqliteDatabase db = store.openDatabase();

    // The newest stored call: where the router's list starts to overlap the store.
    QString marker;
    {
        SqliteStatement newest = db.prepare(
            QStringLiteral("SELECT rowid,* FROM callinglist WHERE profile = ? ORDER BY calldate DESC LIMIT 1"));
        newest.bindAll({ p });
        if (newest.step() == SqliteStatement::Step::Row)
            marker = QDateTime::fromSecsSinceEpoch(newest.int64("calldate")).toString(QStringLiteral("dd.MM.yy HH:mm"));
    }

    std::unique_ptr<QVAction> action;
    QString text;
    if (fromRouter) {
        if (location) {
            // Number and port are empty texts, not missing ones: a missing port means extension 50,
            // and older routers would then be asked for a page named "50" instead of the list.
            const QString none = QStringLiteral("");
            action = std::make_unique<QVAction>();
            action->dialWithAction(QStringLiteral("refreshFoncalls"), none, none, location);
            action->setCancelOnString(QStringLiteral(";%1;").arg(marker));
            text = action->dialWithAction(QStringLiteral("csv"), none, none, location);
        }
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        else
            qCWarning(lcCallImport).noquote() << "Cannot read call list" << path << file.errorString();
    }

    QStringList lines = text.split(u'\n');
    const QStringList prefixis = location ? location->prefixis() : QStringList();
    // The login page after a failed re-login is no list either.
    if (lines.size() < 2 || lines.first().startsWith(QLatin1String("<!DOCTYPE HTML PUBLIC"))
        || text.contains(loginPageMarker()) || prefixis.size() <= 3) {
        const char *why = prefixis.size() <= 3 ? "the location has no dialing prefixes (\"Prefixis\")"
            : lines.size() < 2                 ? "no call list came back"
                                               : "the router answered with its login page";
        qCInfo(lcCallImport).noquote() << QStringLiteral("call list of profile %1 not imported:").arg(profile) << why;
        if (action)
            action->finish();
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), &store);
        store.removeUpdatingProfile(profile);
        return -1;
    }
    // A download cut short at the marker may end inside a line; that piece is no call.
    if (fromRouter && !marker.isEmpty() && !text.endsWith(u'\n'))
        lines.removeLast();

    const QString trunkAndArea = prefixis.at(2) + prefixis.at(3);
    const AddressBookSearch searchAddressBook = currentAddressBookSearch();
    int inserted = 0;
    int missed = 0;
    bool newIncoming = false;
    {
        // One exclusive transaction: an import stored whole or not at all, and no other writer
        // between the duplicate check and the insert.
        SqliteTransaction transaction(db);
        if (!transaction.isActive())
            qCWarning(lcCallImport).noquote() << "Import transaction not started" << db.errorMessage();

        const QDateTime now = Clock::current().now();
        const QVariant stored
            = db.scalar(QStringLiteral("SELECT calldate FROM callinglist WHERE profile = -? AND callstate = 0 ORDER BY "
                                       "calldate DESC LIMIT 1"),
                { p });
        if (stored.isValid()) {
            if (fromRouter)
                db.execute(QStringLiteral("UPDATE callinglist SET calldate = ? WHERE profile = -? AND callstate = 0"),
                    { now, p });
        } else {
            db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                      "line, duration) VALUES (-?, 0, ?, '', '', '', '')"),
                { p, now });
        }

        // Read again under the lock, so that an import elsewhere since the download counts too.
        bool haveLast = false;
        qint64 last = 0;
        {
            SqliteStatement newest = db.prepare(
                QStringLiteral("SELECT rowid,* FROM callinglist WHERE profile = ? ORDER BY calldate DESC LIMIT 1"));
            newest.bindAll({ p });
            if (newest.step() == SqliteStatement::Step::Row) {
                haveLast = true;
                last = newest.int64("calldate") / 60 * 60;
            }
        }

        SqliteStatement duplicate = db.prepare(
            QStringLiteral("SELECT rowid,calldate from callinglist WHERE profile = ? AND calldate = ? AND phonenumber "
                           "= ? ORDER BY calldate DESC LIMIT 1"));
        SqliteStatement insert
            = db.prepare(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                        "line, duration) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        SqliteStatement cached
            = db.prepare(QStringLiteral("SELECT name, abid, label FROM caller WHERE phonenumber = ? LIMIT 1"));

        QSet<QString> foundInCache;
        QSet<QString> addressBookMisses;
        bool overlap = false;
        for (int i = firstCallLine(lines, fromRouter); i < lines.size(); ++i) {
            const std::optional<CallListLine> call = parseLine(lines.at(i));
            if (!call)
                continue;
            if (i < testNumberLines && call->number == testNumber)
                continue;
            QString number = call->number;
            if (!number.isEmpty() && !number.startsWith(u'0'))
                number.prepend(trunkAndArea);
            const QDateTime callDate = parseCallDate(call->dateText);
            if (!callDate.isValid()) {
                qCInfo(lcCallImport).noquote() << "Skipped a call line without a valid date:" << call->dateText;
                continue;
            }
            const qint64 when = callDate.toSecsSinceEpoch();

            if (fromRouter && haveLast) {
                if (!overlap && when <= last)
                    overlap = true;
                if (overlap) {
                    if (when < last - overlapSeconds)
                        break;
                    duplicate.reset();
                    duplicate.bindAll({ p, when, number });
                    if (duplicate.step() == SqliteStatement::Step::Row)
                        continue;
                }
            }

            NameChoice choice;
            if (!foundInCache.contains(number)) {
                cached.reset();
                cached.bindAll({ number });
                if (cached.step() == SqliteStatement::Step::Row) {
                    foundInCache.insert(number);
                } else {
                    bool fromAddressBook = false;
                    if (!number.isEmpty() && !addressBookMisses.contains(number)) {
                        const QStringList contact
                            = searchAddressBook ? searchAddressBook(number, prefixis) : QStringList();
                        if (contact.size() >= 3 && !contact.at(1).isEmpty()) {
                            choice = { contact.at(1), contact.at(0), contact.at(2), true };
                            fromAddressBook = true;
                        } else {
                            addressBookMisses.insert(number);
                        }
                    }
                    if (!fromAddressBook && call->hasNameField && !call->name.isEmpty())
                        choice = { call->name, QString(), QString(), true };
                }
            }

            const int state = call->type == 4 ? int(CallStateOutgoing) : call->type;
            insert.reset();
            insert.bindAll({ p, state, when, number, call->extension, call->line, call->duration });
            if (!insert.execute()) {
                qCWarning(lcCallImport).noquote() << "Insert failed:" << insert.errorMessage();
                continue;
            }
            if (choice.cacheIt) {
                db.execute(QStringLiteral("DELETE FROM caller WHERE phonenumber = ?"), { number });
                db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"),
                    { number, choice.name, choice.abid, choice.label });
            }
            ++inserted;
            if (state == CallStateMissed)
                ++missed;
            if (call->type == CallStateIncoming)
                newIncoming = true;
        }

        if (fromRouter) {
            const int days = methods::getDefaultsNumberForKey(QStringLiteral("ListDeleteInterval"));
            if (days >= 1)
                db.execute(QStringLiteral("DELETE FROM callinglist WHERE profile = ? AND calldate < ?"),
                    { p, now.toSecsSinceEpoch() - qint64(days) * 86400 });
        }
        if (!transaction.commit()) {
            qCWarning(lcCallImport).noquote() << "Import not stored:" << db.errorMessage();
            inserted = 0;
            missed = 0;
            newIncoming = false;
        }
    }
    db = SqliteDatabase();

    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    if (current)
        store.refreshCallsCounterForProfile(current->activeProfile());

    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (newIncoming)
        center.post(QStringLiteral("RELOADABFAXLIST"), &store);
    center.post(QStringLiteral("RELOADCALLINGLIST"), &store);
    center.post(QStringLiteral("REFRESHLATESTCALLSMENU"));
    store.removeUpdatingProfile(profile);

    if (inserted >= 1 && current && methods::getDefaultsBoolForKey(QStringLiteral("iPhoneExportState")) == 1)
        CallListExport::exportiPhoneCallerlistForProfile(store, current->activeProfile());

    if (inserted >= 1 && fromRouter) {
        const std::optional<CallsCounterArray> counters = store.callsCounter();
        const QString badge = badgeText(counters ? counters->at(CallsCounterArray::NewCalls) : 0, missed);
        QVStatusMenu::sharedInstance().setStatusItemTitle(badge);
        runOnMainThread([badge] { methods::updateDockIcon(badge); }, false);
    }
    if (action)
        action->finish();
    return inserted;
}

int CallListImport::loadCSVListData(const QString &path)
{
    QVCallinglist *store = QVCallinglist::sharedInstance();
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    if (!store || !current)
        return -1;
    return getCSVListFromHost(*store, path, current->activeProfile());
}

void CallListImport::loadCSVListDatainBackground(const QString &path)
{
    QThreadPool::globalInstance()->start([path] { loadCSVListData(path); });
}

} // namespace quorvel
