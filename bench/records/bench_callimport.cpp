// The call-list import of router lists (the router's CSV with its "sep=" line, about two years
// of calls, newest first) of 10,000, 100,000 and 1,000,000 lines, against a bare SQLite bulk
// insert of the same rows into the same schema (indexes included) in one transaction:
// - BM_ImportIntoEmptyStore/<lines>: the list read from a file into an empty store. The callers
//   of the list grow with it (a number pool of a quarter of its lines), so the cost per line
//   ("import_us_per_line") must stay flat from 10,000 to 1,000,000 lines;
// - BM_ImportSameListAgain: the 100,000-line list downloaded from the router simulator into the
//   store that already holds it, so every call is a duplicate and the import stops at the first
//   one. Its reference is the same work done bare, not a bulk insert, with the same requests: the
//   session kept between runs as the program keeps it (a login and the two queries of the user's
//   rights the first time only), the request that has the router refresh its list (as the
//   program sends it before every download), the download of the list's first chunk (200 lines)
//   posted as the program posts it, and the duplicate check as one indexed SELECT of the first
//   call on an open connection to the store (among the calls and the calls the user deleted, as
//   the import looks). The simulator's list is read once before the timing (it lays the list out
//   in chunks when first asked, which neither side is to pay for). "requests" and
//   "bare_requests" count what each sent the simulator per iteration (equal when both ask alike;
//   $QUORVEL_BENCH_REQUESTS=1 lists them, $QUORVEL_BENCH_STEPS=1 prints each iteration's two
//   times). A re-import takes 15-80 ms on either side from one iteration to the next on a busy
//   machine, so it runs 30 times: with 3 the ratio swung from 0.46 to 1.22 between runs of the
//   same build. The simulator splits its list once, not per download;
// - BM_ImportPeakMemory: what the import of the 1,000,000-line file holds at its peak beyond what
//   the process held before ("peak_to_file": that peak over the file's size).
// Each iteration times the import as the benchmark's own time; the counter "ratio" is import
// time over the reference's (the bare insert, or for the re-import the bare download)
// ("cpu_ratio": the same in processor time, which swings less on a busy machine). "bare_all_ms"
// and "ratio_to_all" take as reference all the SQL the import must run besides the calls'
// insert, as the import runs it: the same rows, one question whether the caller cache holds any
// number, and the list's name of each named number, stored after the rows in number order. What
// the import costs beyond that reference is its own work: reading and parsing the lines, dates,
// the numbers met, the Address Book and book-keeping.

#include "AddressBook.h"
#include "BenchStores.h"
#include "CallListImport.h"
#include "FakeBox.h"
#include "LoginService.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "VCardAddressBook.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <vector>

using namespace quorvel;

namespace {

constexpr int reimportLines = 100'000;
const QString profile = QStringLiteral("1");

const QStringList prefixis = { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") };

// One call as the bare insert stores it: the fields the import would derive from the line.
struct Row
{
    int state;
    qint64 calldate;
    std::string number;
    std::string extension;
    std::string line;
    std::string duration;
    // The first line of its number, and the name the list gives it (empty: none).
    bool firstOfNumber;
    std::string name;
};

// A generated list, its file and the rows it stands for.
class CallList
{
public:
    static CallList &withLines(int lines)
    {
        static std::map<int, std::unique_ptr<CallList>> lists;
        auto found = lists.find(lines);
        if (found == lists.end()) {
            lists.clear(); // one list in memory at a time
            found = lists.emplace(lines, std::unique_ptr<CallList>(new CallList(lines))).first;
        }
        return *found->second;
    }

    int lines() const { return m_lines; }
    QString filePath() const { return m_dir.filePath(QStringLiteral("FRITZ!Box_Anrufliste.csv")); }
    qint64 fileSize() const { return QFileInfo(filePath()).size(); }
    QString text() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    const std::vector<Row> &rows() const { return m_rows; }
    QString newStorePath() { return m_dir.filePath(QStringLiteral("store-%1.db").arg(m_stores++)); }

private:
    explicit CallList(int lines) : m_lines(lines)
    {
        static const char *const names[] = { "Erika Mustermann", "Max Müller", "Pizza Roma", "Dr. Jürgen Weiß",
            "Praxis am Markt", "Oma", "Autohaus Schmidt GmbH", "Anna-Lena Große" };
        static const char *const extensions[] = { "Kitchen", "Office", "Fon 1", "ISDN 3" };
        static const char *const ownNumbers[] = { "987654", "987655", "SIP: 4930123456" };
        std::mt19937 random(42);
        // Distinct callers grow with the list.
        const int pool = std::max(4000, lines / 4);
        std::uniform_int_distribution<int> numberPick(0, pool - 1);
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> minutes(0, 119);

        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray text("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n");
        m_rows.reserve(lines);
        std::vector<bool> seen(static_cast<size_t>(pool) + 1);
        const QDateTime newest(QDate(2026, 12, 14), QTime(9, 12));
        const qint64 span = 2LL * 365 * 86400;
        for (int i = 0; i < lines; ++i) {
            const QDateTime when = newest.addSecs(-(span * i / lines) / 60 * 60);
            const int roll = percent(random);
            const int type = roll < 55 ? 1 : roll < 70 ? 2 : roll < 95 ? 3 : 4;
            const int n = numberPick(random);
            // Mostly full numbers, some local ones the import completes, a few unknown callers.
            QString number;
            QString stored;
            if (n % 33 == 0) {
            } else if (n % 10 == 0) {
                number = QString::number(1000000 + n);
                stored = prefixis.at(2) + prefixis.at(3) + number;
            } else {
                number = QStringLiteral("0%1%2").arg(n % 3 == 0 ? 170 : 30 + n % 70).arg(1000000 + n * 7);
                stored = number;
            }
            const QString name = n % 2 == 0 && !number.isEmpty()
                ? QString::fromUtf8(names[n % 8]) + QLatin1Char(' ') + QString::number(n)
                : QString();
            const QString extension = QString::fromLatin1(extensions[i % 4]);
            const QString own = QString::fromLatin1(ownNumbers[i % 3]);
            const int talk = type == 2 ? 0 : minutes(random);
            const QString duration = QStringLiteral("%1:%2").arg(talk / 60).arg(talk % 60, 2, 10, QLatin1Char('0'));
            text += QStringList { QString::number(type), when.toString(QStringLiteral("dd.MM.yy HH:mm")), name, number,
                extension, own, duration }
                        .join(QLatin1Char(';'))
                        .toUtf8()
                + '\n';
            if (text.size() > (1 << 20)) {
                file.write(text);
                text.clear();
            }
            // Every number without digits is the one empty number.
            const size_t key = number.isEmpty() ? static_cast<size_t>(pool) : static_cast<size_t>(n);
            const bool first = !seen[key];
            seen[key] = true;
            m_rows.push_back({ type == 4 ? 3 : type, when.toSecsSinceEpoch(), stored.toStdString(),
                extension.toStdString(), own.toStdString(), duration.toStdString(), first, name.toStdString() });
        }
        file.write(text);
    }

    int m_lines;
    QTemporaryDir m_dir;
    std::vector<Row> m_rows;
    int m_stores = 0;
};

// The reference: the same rows into a fresh store of the same schema, indexes included, with one
// prepared statement in one transaction. With withCallers, also what the import writes to the
// caller cache, done the way the import does it: the cache is asked once whether it holds any
// number (it is empty, so no number is looked up in it), and the list's name of each named
// number goes in after the rows, in the order of the numbers.
// Answers wall-clock and processor seconds.
std::pair<double, double> bareBulkInsert(const QString &path, const std::vector<Row> &rows, bool withCallers = false)
{
    { QVCallinglist schema(path); }
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    double elapsed = 0;
    const double cpu = bench::processorSeconds([&] {
        elapsed = bench::seconds([&] {
            sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr);
            sqlite3_stmt *insert = nullptr;
            sqlite3_prepare_v2(db,
                "INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                -1, &insert, nullptr);
            std::vector<const Row *> named;
            if (withCallers) {
                sqlite3_stmt *any = nullptr;
                sqlite3_prepare_v2(db, "SELECT max(rowid) FROM caller", -1, &any, nullptr);
                sqlite3_step(any);
                sqlite3_finalize(any);
            }
            for (const Row &row : rows) {
                sqlite3_reset(insert);
                sqlite3_bind_int64(insert, 1, 1);
                sqlite3_bind_int(insert, 2, row.state);
                sqlite3_bind_int64(insert, 3, row.calldate);
                sqlite3_bind_text(insert, 4, row.number.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, row.extension.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 6, row.line.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 7, row.duration.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(insert);
                if (withCallers && row.firstOfNumber && !row.name.empty())
                    named.push_back(&row);
            }
            sqlite3_finalize(insert);
            if (withCallers) {
                std::sort(named.begin(), named.end(), [](const Row *a, const Row *b) { return a->number < b->number; });
                sqlite3_stmt *cache = nullptr;
                sqlite3_prepare_v2(db, "INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, '', '')",
                    -1, &cache, nullptr);
                for (const Row *row : named) {
                    sqlite3_reset(cache);
                    sqlite3_bind_text(cache, 1, row->number.c_str(), -1, SQLITE_STATIC);
                    sqlite3_bind_text(cache, 2, row->name.c_str(), -1, SQLITE_STATIC);
                    sqlite3_step(cache);
                }
                sqlite3_finalize(cache);
            }
            sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        });
    });
    sqlite3_close(db);
    QFile::remove(path);
    return { elapsed, cpu };
}

// The re-import done bare: a plain HTTP client logs in at the simulator, asks it to refresh the
// call list, downloads the list until its first chunk is in and drops the rest, and the store is
// asked once, by its (profile, calldate) index, whether the first call of the download is known.
class BareReimport
{
public:
    BareReimport(const QUrl &router, const QString &user, const QString &password, const QString &storePath,
        const Row &firstCall, qsizetype firstChunkBytes)
        : m_router(router), m_user(user), m_password(password), m_firstCall(firstCall),
          m_firstChunkBytes(firstChunkBytes)
    {
        sqlite3_open(storePath.toUtf8().constData(), &m_store);
        // Prepared once and kept, as the program keeps its statements.
        sqlite3_prepare_v2(m_store,
            "SELECT 1 FROM callinglist WHERE profile IN (1, -1) AND calldate = ? AND phonenumber = ? AND (profile > 0 "
            "OR callstate = 4) AND rowid <= 9223372036854775807 LIMIT 1", -1, &m_known,
            nullptr);
    }
    ~BareReimport()
    {
        sqlite3_finalize(m_known);
        sqlite3_close(m_store);
    }
    BareReimport(const BareReimport &) = delete;
    BareReimport &operator=(const BareReimport &) = delete;

    // False when a step failed: the login was refused, the list did not come, the call is unknown.
    bool run()
    {
        // The program keeps its session from one import to the next without asking whether it
        // still holds; at its login it reads the user's rights (two queries).
        if (m_sid.isEmpty() && !login())
            return false;
        const QUrl page = m_router.resolved(QUrl(QStringLiteral("/fon_num/foncalls_list.lua")));
        QNetworkRequest refresh(page);
        refresh.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        if (post(refresh, "&usejournal=on&refresh=&callstab=all&sid=" + m_sid.toUtf8()).isEmpty())
            return false;
        QUrl list = page;
        list.setQuery(QStringLiteral("csv="));
        QNetworkRequest download(list);
        download.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        if (post(download, "&sid=" + m_sid.toUtf8(), m_firstChunkBytes).size() < m_firstChunkBytes)
            return false;
        sqlite3_reset(m_known);
        sqlite3_bind_int64(m_known, 1, m_firstCall.calldate);
        sqlite3_bind_text(m_known, 2, m_firstCall.number.c_str(), -1, SQLITE_STATIC);
        const bool found = sqlite3_step(m_known) == SQLITE_ROW;
        // Left reset, so that no read stays open on the connection.
        sqlite3_reset(m_known);
        return found;
    }

private:
    // The body of a GET; with enough > 0, the download ends once that many bytes are in.
    QByteArray get(const QUrl &url, qsizetype enough = 0) { return read(m_http.get(QNetworkRequest(url)), enough); }
    QByteArray post(const QNetworkRequest &request, const QByteArray &form, qsizetype enough = 0)
    {
        return read(m_http.post(request, form), enough);
    }

    QByteArray read(QNetworkReply *reply, qsizetype enough = 0)
    {
        QByteArray body;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            body += reply->readAll();
            if (enough > 0 && body.size() >= enough)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A download stopped once enough was in has its reply closed: nothing more to read.
        if (reply->isOpen())
            body += reply->readAll();
        delete reply;
        return body;
    }

    static QString element(const QByteArray &xml, const char *name)
    {
        const QByteArray open = QByteArray("<") + name + '>';
        const QByteArray close = QByteArray("</") + name + '>';
        const qsizetype start = xml.indexOf(open);
        const qsizetype end = xml.indexOf(close, start);
        return start < 0 || end < 0 ? QString() : QString::fromUtf8(xml.mid(start + open.size(), end - start - open.size()));
    }

    // The challenge fetched, the response posted with the user's name, then the user's rights
    // read, as the program logs in. False when the login was refused.
    bool login()
    {
        const QUrl sidPage = m_router.resolved(QUrl(QStringLiteral("/login_sid.lua")));
        QUrl ask = sidPage;
        ask.setQuery(QStringLiteral("version=2"));
        const QString challenge = element(get(ask), "Challenge");
        const QString response = challenge.startsWith(QLatin1String("2$"))
            ? fakebox::LoginService::pbkdf2Response(challenge, m_password)
            : challenge + QLatin1Char('-') + fakebox::LoginService::md5Response(challenge, m_password);
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("response"), response);
        answer.addQueryItem(QStringLiteral("username"), m_user);
        QNetworkRequest reply(sidPage);
        reply.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const QString sid = element(post(reply, answer.query(QUrl::FullyEncoded).toUtf8()), "SID");
        if (sid.isEmpty() || sid == kRefused)
            return false;
        m_sid = sid;
        const QUrl query = m_router.resolved(QUrl(QStringLiteral("/query.lua")));
        for (const QString &rights : {QStringLiteral("users=boxusers:settings/user/list(name,box_admin_rights,nas_rights,"
                                                         "phone_rights,dial_rights)&compatibility_mode=boxusers:settings/"
                                                         "compatibility_mode"),
                 QStringLiteral("&tr064:settings/enabled=tr064:settings/enabled&var:cnt=1")}) {
            QUrl read = query;
            read.setQuery(rights + QStringLiteral("&sid=") + m_sid);
            if (get(read).isEmpty())
                return false;
        }
        return true;
    }

    QNetworkAccessManager m_http;
    QUrl m_router;
    QString m_user;
    QString m_password;
    Row m_firstCall;
    qsizetype m_firstChunkBytes;
    sqlite3 *m_store = nullptr;
    sqlite3_stmt *m_known = nullptr;
    QString m_sid;
    static inline const QString kRefused = QStringLiteral("0000000000000000");
};

// Resident memory of the process in bytes: now ("VmRSS") or at its peak ("VmHWM").
qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts a new peak: the kernel sets the peak to what is resident now.
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Sums of one benchmark's iterations, wall-clock and processor seconds.
struct Totals
{
    double import = 0;
    double importCpu = 0;
    double bare = 0;
    double bareCpu = 0;
    double bareAll = 0;
    double bareAllCpu = 0;
};

void report(benchmark::State &state, const Totals &totals, int inserted)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["import_ms"] = totals.import / iterations * 1000.0;
    state.counters["bare_ms"] = totals.bare / iterations * 1000.0;
    state.counters["ratio"] = totals.bare > 0 ? totals.import / totals.bare : 0.0;
    state.counters["cpu_ratio"] = totals.bareCpu > 0 ? totals.importCpu / totals.bareCpu : 0.0;
    if (totals.bareAll > 0) {
        state.counters["bare_all_ms"] = totals.bareAll / iterations * 1000.0;
        state.counters["ratio_to_all"] = totals.import / totals.bareAll;
        state.counters["cpu_ratio_to_all"] = totals.importCpu / totals.bareAllCpu;
    }
    state.counters["inserted"] = inserted;
}

std::shared_ptr<QVPreferences> makeLocation()
{
    auto location = QVPreferences::initWithProfileID(1);
    location->setPrefixis(prefixis);
    QVPreferencesManager::sharedManager().setCurrentPreferences(location);
    return location;
}

// Times an import (wall-clock and processor seconds) into totals.
double timeImport(Totals &totals, const std::function<void()> &import)
{
    double elapsed = 0;
    totals.importCpu += bench::processorSeconds([&] { elapsed = bench::seconds(import); });
    totals.import += elapsed;
    return elapsed;
}

void addBare(Totals &totals, CallList &list, bool withCallers)
{
    const auto [elapsed, cpu] = bareBulkInsert(list.newStorePath(), list.rows(), withCallers);
    (withCallers ? totals.bareAll : totals.bare) += elapsed;
    (withCallers ? totals.bareAllCpu : totals.bareCpu) += cpu;
}

void BM_ImportIntoEmptyStore(benchmark::State &state)
{
    CallList &list = CallList::withLines(static_cast<int>(state.range(0)));
    makeLocation();
    Totals totals;
    int inserted = 0;
    for (auto _ : state) {
        QVCallinglist store(list.newStorePath());
        const double importTime = timeImport(
            totals, [&] { inserted = CallListImport::getCSVListFromHost(store, list.filePath(), profile); });
        addBare(totals, list, false);
        addBare(totals, list, true);
        state.SetIterationTime(importTime);
        QFile::remove(store.databasePath());
    }
    report(state, totals, inserted);
    state.counters["import_us_per_line"] = totals.import / static_cast<double>(state.iterations()) / list.lines() * 1e6;
    if (inserted != list.lines())
        state.SkipWithError("the import did not take every call");
}

// The same import with an address book of 1,000 people (three numbers each, 300 of them numbers of
// the list): every number the cache lacks is asked of the book.
void BM_ImportWithAddressBook(benchmark::State &state)
{
    CallList &list = CallList::withLines(static_cast<int>(state.range(0)));
    makeLocation();
    QTemporaryDir cards;
    for (int i = 0; i < 1000; ++i) {
        // The list's mobile numbers are "0170" and 1000000 + 7n for n a multiple of 3.
        const QByteArray mobile = "0170 " + QByteArray::number(1000000 + 7 * 3 * (i * 11 + 1));
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:person-" + QByteArray::number(i) + "\r\nN:Last"
            + QByteArray::number(i) + ";First;;;\r\nFN:First Last" + QByteArray::number(i) + "\r\n"
            + "TEL;TYPE=HOME:+49 30 " + QByteArray::number(2000000 + i) + "\r\nTEL;TYPE=WORK:(040) "
            + QByteArray::number(3000000 + i) + "\r\nTEL;TYPE=CELL:" + (i % 10 < 3 ? mobile : "0171 " + QByteArray::number(i))
            + "\r\nEND:VCARD\r\n";
        QFile file(cards.filePath(QStringLiteral("person-%1.vcf").arg(i)));
        if (file.open(QIODevice::WriteOnly))
            file.write(card);
    }
    auto book = std::make_shared<VCardAddressBook>(cards.path());
    book->people();
    AddressBook::setShared(book);
    Totals totals;
    int inserted = 0;
    qint64 fromBook = 0;
    for (auto _ : state) {
        QVCallinglist store(list.newStorePath());
        const double importTime = timeImport(
            totals, [&] { inserted = CallListImport::getCSVListFromHost(store, list.filePath(), profile); });
        fromBook = SqliteDatabase(store.databasePath())
                       .scalar(QStringLiteral("SELECT count(*) FROM caller WHERE abid != ''"))
                       .toLongLong();
        addBare(totals, list, false);
        addBare(totals, list, true);
        state.SetIterationTime(importTime);
        QFile::remove(store.databasePath());
    }
    AddressBook::resetShared();
    report(state, totals, inserted);
    state.counters["import_us_per_line"] = totals.import / static_cast<double>(state.iterations()) / list.lines() * 1e6;
    state.counters["names_from_book"] = double(fromBook);
    if (inserted != list.lines())
        state.SkipWithError("the import did not take every call");
}

void BM_ImportSameListAgain(benchmark::State &state)
{
    CallList &list = CallList::withLines(reimportLines);
    fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig::demo();
    config.callListText = list.text();
    config.callListChunkLines = 200;
    fakebox::FakeBox box(config);
    const QHostAddress address = fakebox::FakeBox::processLoopbackAddress(10);
    if (!box.start(address, fakebox::FakeBoxPorts::any(), true)) {
        state.SkipWithError("the router simulator did not start");
        return;
    }
    auto location = makeLocation();
    location->setHostName(address.toString() + QLatin1Char(':') + QString::number(box.ports().http));
    location->setUserName(config.users.first().name);
    location->setPassWord(config.users.first().password);
    location->setUseLUA(true);

    QVCallinglist store(list.newStorePath());
    if (CallListImport::getCSVListFromHost(store, list.filePath(), profile) != list.lines()) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    // The simulator's first chunk: the list's first callListChunkLines lines.
    const QStringList listLines = list.text().split(QLatin1Char('\n'));
    const qsizetype firstChunkBytes
        = (listLines.mid(0, config.callListChunkLines).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().size();
    BareReimport bare(box.httpUrl(), config.users.first().name, config.users.first().password, store.databasePath(),
        list.rows().front(), firstChunkBytes);
    // The simulator lays its list out in chunks when the list is first asked for and keeps them:
    // a download before the timing, in a session of its own, so that neither side pays for it.
    {
        BareReimport warmUp(box.httpUrl(), config.users.first().name, config.users.first().password,
            store.databasePath(), list.rows().front(), firstChunkBytes);
        if (!warmUp.run()) {
            state.SkipWithError("the simulator's list could not be read");
            return;
        }
    }
    Totals totals;
    int inserted = 0;
    bool bareDone = true;
    int requests = 0;
    int bareRequests = 0;
    for (auto _ : state) {
        int before = box.requestLog().count();
        const double importTime
            = timeImport(totals, [&] { inserted = CallListImport::getCSVListFromHost(store, QString(), profile); });
        requests += box.requestLog().count() - before;
        before = box.requestLog().count();
        double bareTime = 0;
        totals.bareCpu += bench::processorSeconds([&] { bareTime = bench::seconds([&] { bareDone &= bare.run(); }); });
        totals.bare += bareTime;
        bareRequests += box.requestLog().count() - before;
        if (qEnvironmentVariableIntValue("QUORVEL_BENCH_STEPS") == 1)
            std::fprintf(stderr, "iteration: import %.1f ms, bare %.1f ms\n", importTime * 1e3, bareTime * 1e3);
        state.SetIterationTime(importTime);
    }
    report(state, totals, inserted);
    // $QUORVEL_BENCH_REQUESTS=1 lists what each side sent, to compare them line by line.
    if (qEnvironmentVariableIntValue("QUORVEL_BENCH_REQUESTS") == 1) {
        for (const fakebox::LoggedRequest &request : box.requestLog().all())
            std::fprintf(stderr, "%s %s?%s %s\n", request.method.constData(), qPrintable(request.path),
                request.query.constData(), request.path.startsWith(QLatin1String("/login")) ? "" : request.body.constData());
    }
    state.counters["requests"] = double(requests) / double(state.iterations());
    state.counters["bare_requests"] = double(bareRequests) / double(state.iterations());
    if (!bareDone)
        state.SkipWithError("the bare login, download or duplicate check failed");
    if (inserted != 0)
        state.SkipWithError("the download was not recognised as already stored");
    QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
}

void BM_ImportPeakMemory(benchmark::State &state)
{
    CallList &list = CallList::withLines(static_cast<int>(state.range(0)));
    makeLocation();
    qint64 transient = 0;
    for (auto _ : state) {
        QVCallinglist store(list.newStorePath());
        // Memory the process freed before goes back to the system, so that what the import takes
        // shows as new resident memory rather than reusing pages counted already.
        malloc_trim(0);
        if (!resetPeak()) {
            state.SkipWithError("the peak of resident memory cannot be reset here");
            return;
        }
        const qint64 before = residentBytes("VmRSS");
        const double importTime
            = bench::seconds([&] { CallListImport::getCSVListFromHost(store, list.filePath(), profile); });
        transient = std::max(transient, residentBytes("VmHWM") - before);
        state.SetIterationTime(importTime);
        QFile::remove(store.databasePath());
    }
    state.counters["file_MiB"] = static_cast<double>(list.fileSize()) / (1 << 20);
    state.counters["peak_MiB"] = static_cast<double>(transient) / (1 << 20);
    state.counters["peak_to_file"] = static_cast<double>(transient) / static_cast<double>(list.fileSize());
}

} // namespace

BENCHMARK(BM_ImportIntoEmptyStore)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportIntoEmptyStore)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportIntoEmptyStore)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportWithAddressBook)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportSameListAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ImportPeakMemory)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
