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
#include <QHash>
#include <QStringDecoder>
#include <QThreadPool>

#include <array>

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

// Where a line's fields are. `fields` is how many a line must have (0: any line of six or more
// fields, the layout then chosen per line as older files without a header have it).
struct CallListColumns
{
    int fields = 0;
    int name = 2; // -1: the list has no name column
    int number = 3;
    int extension = 4;
    int line = 5;
    int duration = 6;
};

// Columns by their count, as the header has them. Labels differ by language and firmware (the
// English header even repeats one), so only position and count are trusted. Eight and more:
// "Landes-/Ortsnetzbereich" after the number, which is not stored.
std::optional<CallListColumns> columnsForCount(qsizetype count)
{
    if (count < 6)
        return std::nullopt;
    if (count == 6)
        return CallListColumns { 6, -1, 2, 3, 4, 5 };
    if (count == 7)
        return CallListColumns { 7, 2, 3, 4, 5, 6 };
    return CallListColumns { 8, 2, 3, 5, 6, 7 };
}

QStringView withoutByteOrderMark(QStringView text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

bool isHeaderLabel(QStringView field)
{
    return field.compare(u"Typ", Qt::CaseInsensitive) == 0 || field.compare(u"Type", Qt::CaseInsensitive) == 0;
}

// The call list's text, from the router (decoded by the exchange) or from a file (UTF-8 bytes,
// decoded a line at a time). Lines end at LF; a CR before it belongs to the line end.
class CallListText
{
public:
    CallListText() = default;
    explicit CallListText(QString text) : m_text(std::move(text)), m_isText(true) { }
    explicit CallListText(QByteArray bytes) : m_bytes(std::move(bytes)) { }

    // Ends the text at its last line end (a list cut short mid-line).
    void dropUnfinishedLastLine()
    {
        if (m_isText) {
            if (!m_text.isEmpty() && !m_text.endsWith(u'\n'))
                m_end = m_text.lastIndexOf(u'\n') + 1;
        } else if (!m_bytes.isEmpty() && !m_bytes.endsWith('\n')) {
            m_end = m_bytes.lastIndexOf('\n') + 1;
        }
    }

    // The next line, valid until the following call; false after the last. The index of the
    // line (0 for the first) is lineIndex().
    bool nextLine(QStringView *line)
    {
        const qsizetype size = m_end >= 0 ? m_end : (m_isText ? m_text.size() : m_bytes.size());
        if (m_position >= size)
            return false;
        ++m_index;
        if (m_isText) {
            const QStringView all = QStringView(m_text).first(size);
            qsizetype end = all.indexOf(u'\n', m_position);
            if (end < 0)
                end = size;
            *line = all.sliced(m_position, end - m_position);
            m_position = end + 1;
        } else {
            const QByteArrayView all = QByteArrayView(m_bytes).first(size);
            qsizetype end = all.indexOf('\n', m_position);
            if (end < 0)
                end = size;
            const QByteArrayView bytes = all.sliced(m_position, end - m_position);
            m_position = end + 1;
            m_line.resize(bytes.size());
            QChar *written = m_decoder.appendToBuffer(m_line.data(), bytes);
            *line = QStringView(m_line.constData(), written - m_line.constData());
        }
        if (line->endsWith(u'\r'))
            line->chop(1);
        return true;
    }
    qsizetype lineIndex() const { return m_index; }

    // Reads the lines before the calls: "sep=;" and the header, or a header alone. Nothing when
    // the text is no call list. A file may also be a bare list of call lines (no header), or carry
    // a header line of its own; its lines are then taken as they come.
    std::optional<CallListColumns> readHeader(bool fromRouter)
    {
        QStringView first;
        if (!nextLine(&first))
            return std::nullopt;
        first = withoutByteOrderMark(first);
        if (first.startsWith(u"sep=")) {
            QStringView header;
            if (!nextLine(&header))
                return std::nullopt;
            if (const auto columns = columnsForCount(header.count(u';') + 1))
                return columns;
            return fromRouter ? std::nullopt : std::optional<CallListColumns>(CallListColumns());
        }
        const qsizetype semicolon = first.indexOf(u';');
        if (semicolon > 0 && isHeaderLabel(first.first(semicolon)))
            return columnsForCount(first.count(u';') + 1);
        if (fromRouter)
            return std::nullopt;
        // A bare list: its first line is a call line.
        m_position = 0;
        m_index = -1;
        return CallListColumns();
    }

private:
    QString m_text;
    QByteArray m_bytes;
    bool m_isText = false;
    qsizetype m_end = -1;
    qsizetype m_position = 0;
    qsizetype m_index = -1;
    QString m_line;
    QStringDecoder m_decoder { QStringDecoder::Utf8, QStringDecoder::Flag::Stateless };
};

// One call line's fields, as views into the line.
struct CallListFields
{
    int type = 0;
    QStringView date;
    QStringView name;
    QStringView number;
    QStringView extension;
    QStringView line;
    QStringView duration;
};

enum class FieldsResult { Call, Skip, Malformed };

FieldsResult parseFields(QStringView text, const CallListColumns &columns, CallListFields *call)
{
    if (text.isEmpty())
        return FieldsResult::Skip;
    std::array<QStringView, 8> fields;
    qsizetype count = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype semicolon = text.indexOf(u';', from);
        const qsizetype end = semicolon < 0 ? text.size() : semicolon;
        if (count < qsizetype(fields.size()))
            fields[count] = text.sliced(from, end - from);
        ++count;
        if (semicolon < 0)
            break;
        from = semicolon + 1;
    }
    CallListColumns layout = columns;
    if (layout.fields == 0) {
        // Per line, as a list without header has it: with the name from seven fields on.
        if (count < 6)
            return FieldsResult::Skip;
        layout = count >= 7 ? CallListColumns { 7, 2, 3, 4, 5, 6 } : CallListColumns { 6, -1, 2, 3, 4, 5 };
    } else if (count < layout.fields) {
        return FieldsResult::Malformed;
    }
    if (fields[0].isEmpty())
        return FieldsResult::Skip;
    bool ok = false;
    call->type = fields[0].toInt(&ok);
    if (!ok)
        return FieldsResult::Skip;
    call->date = fields[1];
    call->name = layout.name >= 0 ? fields[layout.name] : QStringView();
    call->number = fields[layout.number];
    call->extension = fields[layout.extension];
    call->line = fields[layout.line];
    call->duration = fields[layout.duration];
    return FieldsResult::Call;
}

// Local call times to seconds since 1970. The time zone is asked once per local hour: the list is
// sorted by date, so most lines share the hour of the line before.
class LocalMinutes
{
public:
    std::optional<qint64> secsSinceEpoch(QStringView text)
    {
        // "dd.MM.yy HH:mm" or "dd.MM.yyyy HH:mm"; anything else goes the careful way.
        const bool longYear = text.size() == 16;
        if (!longYear && text.size() != 14)
            return careful(text);
        const qsizetype t = longYear ? 11 : 9;
        int day = 0, month = 0, year = 0, hour = 0, minute = 0;
        if (text[2] != u'.' || text[5] != u'.' || text[t - 1] != u' ' || text[t + 2] != u':'
            || !digits(text.sliced(0, 2), &day) || !digits(text.sliced(3, 2), &month)
            || !digits(text.sliced(6, longYear ? 4 : 2), &year) || !digits(text.sliced(t, 2), &hour)
            || !digits(text.sliced(t + 3, 2), &minute))
            return careful(text);
        if (!longYear)
            year += 2000;
        if (year != m_year || month != m_month || day != m_day) {
            const QDate date(year, month, day);
            if (!date.isValid() || hour > 23 || minute > 59)
                return std::nullopt;
            m_year = year;
            m_month = month;
            m_day = day;
            m_hour = -1;
            // A day of exactly 24 hours keeps one offset throughout: its hours are counted from
            // its start. A day on which the zone changes is asked hour by hour.
            m_dayStart = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
            m_plainDay = QDateTime(date.addDays(1), QTime(0, 0)).toSecsSinceEpoch() - m_dayStart == 86400;
        }
        if (hour != m_hour) {
            if (hour > 23)
                return std::nullopt;
            m_hour = hour;
            m_hourStart = m_plainDay ? m_dayStart + hour * 3600
                                     : QDateTime(QDate(year, month, day), QTime(hour, 0)).toSecsSinceEpoch();
        }
        if (minute > 59)
            return std::nullopt;
        return m_hourStart + minute * 60;
    }

private:
    static bool digits(QStringView text, int *value)
    {
        int result = 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return false;
            result = result * 10 + (c.unicode() - u'0');
        }
        *value = result;
        return true;
    }
    static std::optional<qint64> careful(QStringView text)
    {
        const QDateTime when = CallListImport::parseCallDate(text.toString());
        return when.isValid() ? std::optional<qint64>(when.toSecsSinceEpoch()) : std::nullopt;
    }

    int m_year = -1;
    int m_month = -1;
    int m_day = -1;
    int m_hour = -1;
    qint64 m_dayStart = 0;
    bool m_plainDay = false;
    qint64 m_hourStart = 0;
};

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
    CallListText text;
    if (fromRouter) {
        if (location) {
            // Number and port are empty texts, not missing ones: a missing port means extension 50,
            // and older routers would then be asked for a page named "50" instead of the list.
            const QString none = QStringLiteral("");
            action = std::make_unique<QVAction>();
            action->dialWithAction(QStringLiteral("refreshFoncalls"), none, none, location);
            action->setCancelOnString(QStringLiteral(";%1;").arg(marker));
            // The exchange decodes the answer as its download kind is written: UTF-8 from the list
            // page, ISO-8859-1 from the older named file.
            text = CallListText(action->dialWithAction(QStringLiteral("csv"), none, none, location));
        }
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = CallListText(file.readAll());
        else
            qCWarning(lcCallImport).noquote() << "Cannot read call list" << path << file.errorString();
    }
    // A download cut short at the marker may end inside a line; that piece is no call.
    if (fromRouter && !marker.isEmpty())
        text.dropUnfinishedLastLine();

    const QStringList prefixis = location ? location->prefixis() : QStringList();
    auto notAList = [&](const char *why) {
        qCInfo(lcCallImport).noquote() << QStringLiteral("call list of profile %1 not imported:").arg(profile) << why;
        if (action)
            action->finish();
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCALLINGLIST"), &store);
        store.removeUpdatingProfile(profile);
        return -1;
    };
    // Only a list that says what it is counts: an HTML page (the login page of either kind, an
    // error page) or a cut answer is no list, and must not be taken as an empty one.
    const std::optional<CallListColumns> columns = text.readHeader(fromRouter);
    if (prefixis.size() <= 3)
        return notAList("the location has no dialing prefixes (\"Prefixis\")");
    if (!columns)
        return notAList("the answer is no call list (nothing came back, or a login or error page)");

    const QString trunkAndArea = prefixis.at(2) + prefixis.at(3);
    const AddressBookSearch searchAddressBook = currentAddressBookSearch();
    int inserted = 0;
    int missed = 0;
    bool newIncoming = false;
    bool malformed = false;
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

        // Every statement of the loop is prepared once for the whole list.
        SqliteStatement duplicate = db.prepare(
            QStringLiteral("SELECT rowid,calldate from callinglist WHERE profile = ? AND calldate = ? AND phonenumber "
                           "= ? ORDER BY calldate DESC LIMIT 1"));
        SqliteStatement insert
            = db.prepare(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, "
                                        "line, duration) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        SqliteStatement cached
            = db.prepare(QStringLiteral("SELECT name, abid, label FROM caller WHERE phonenumber = ? LIMIT 1"));
        SqliteStatement cacheName = db.prepare(
            QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, ?, ?)"));

        // What the cache and the Address Book answered for each number so far, so that each is
        // asked once per number: one look-up in this table per line.
        enum Known : quint8 { InCache = 1, NotInCache = 2, NotInAddressBook = 4 };
        QHash<QString, quint8> known;
        LocalMinutes localTime;
        bool overlap = false;
        QStringView lineText;
        while (text.nextLine(&lineText)) {
            const qsizetype i = text.lineIndex();
            CallListFields call;
            const FieldsResult parsed = parseFields(lineText, *columns, &call);
            if (parsed == FieldsResult::Malformed) {
                malformed = true;
                break;
            }
            if (parsed == FieldsResult::Skip)
                continue;
            if (i < testNumberLines && call.number == testNumber)
                continue;
            QString number = call.number.toString();
            if (!number.isEmpty() && !number.startsWith(u'0'))
                number.prepend(trunkAndArea);
            const std::optional<qint64> when = localTime.secsSinceEpoch(call.date);
            if (!when) {
                qCInfo(lcCallImport).noquote() << "Skipped a call line without a valid date:" << call.date;
                continue;
            }

            if (fromRouter && haveLast) {
                if (!overlap && *when <= last)
                    overlap = true;
                if (overlap) {
                    if (*when < last - overlapSeconds)
                        break;
                    duplicate.reset();
                    duplicate.bindInt64(1, p);
                    duplicate.bindInt64(2, *when);
                    duplicate.bindText(3, number);
                    if (duplicate.step() == SqliteStatement::Step::Row)
                        continue;
                }
            }

            NameChoice choice;
            quint8 &facts = known[number];
            if (!(facts & InCache)) {
                if (!(facts & NotInCache)) {
                    cached.reset();
                    cached.bindText(1, number);
                    facts |= cached.step() == SqliteStatement::Step::Row ? InCache : NotInCache;
                }
                if (facts & NotInCache) {
                    bool fromAddressBook = false;
                    if (!number.isEmpty() && !(facts & NotInAddressBook)) {
                        const QStringList contact
                            = searchAddressBook ? searchAddressBook(number, prefixis) : QStringList();
                        if (contact.size() >= 3 && !contact.at(1).isEmpty()) {
                            choice = { contact.at(1), contact.at(0), contact.at(2), true };
                            fromAddressBook = true;
                        } else {
                            facts |= NotInAddressBook;
                        }
                    }
                    if (!fromAddressBook && !call.name.isEmpty())
                        choice = { call.name.toString(), QString(), QString(), true };
                }
            }

            const int state = call.type == 4 ? int(CallStateOutgoing) : call.type;
            insert.reset();
            insert.bindInt64(1, p);
            insert.bindInt64(2, state);
            insert.bindInt64(3, *when);
            insert.bindText(4, number);
            insert.bindText(5, call.extension);
            insert.bindText(6, call.line);
            insert.bindText(7, call.duration);
            if (!insert.execute()) {
                qCWarning(lcCallImport).noquote() << "Insert failed:" << insert.errorMessage();
                continue;
            }
            if (choice.cacheIt) {
                // The number has no row (asked above, under this transaction's lock), so there
                // is nothing to replace.
                cacheName.reset();
                cacheName.bindText(1, number);
                cacheName.bindText(2, choice.name);
                cacheName.bindText(3, choice.abid);
                cacheName.bindText(4, choice.label);
                // No entry was added since facts was found, so it still refers to this number's.
                if (cacheName.execute())
                    facts = InCache;
            }
            ++inserted;
            if (state == CallStateMissed)
                ++missed;
            if (call.type == CallStateIncoming)
                newIncoming = true;
        }

        if (malformed) {
            // A line shorter than its header: the text is no call list after all. Nothing of it
            // is kept, and the import does not count as done.
            transaction.rollback();
        } else {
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
    }
    db = SqliteDatabase();
    if (malformed) {
        return notAList("a line has fewer fields than the header");
    }

    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    // Without a new call the counters stay as they are.
    if (current && inserted >= 1)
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
