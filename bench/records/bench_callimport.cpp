// The call-list import of a 100,000-line router list (the router's CSV with its "sep=" line,
// about two years of calls, newest first) against a bare SQLite bulk insert of the same rows in
// one transaction:
// - BM_ImportIntoEmptyStore: the list read from a file into an empty store;
// - BM_ImportSameListAgain: the same list downloaded from the router simulator into the store
//   that already holds it, so every call is a duplicate.
// Each iteration times the import as the benchmark's own time; the counter "ratio" is import
// time over bare-insert time.

#include "BenchStores.h"
#include "CallListImport.h"
#include "FakeBox.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <vector>

using namespace quorvel;

namespace {

constexpr int callCount = 100'000;
const QString profile = QStringLiteral("1");

const bench::ScratchHome scratchHome;

const QStringList prefixis = { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") };

// One call as the bare insert stores it: the fields the import would derive from the line.
struct Row
{
    int state;
    double calldate;
    std::string number;
    std::string extension;
    std::string line;
    std::string duration;
};

// The generated list, its file and the rows it stands for.
class CallList
{
public:
    static CallList &instance()
    {
        static CallList list;
        return list;
    }

    QString filePath() const { return m_dir.filePath(QStringLiteral("FRITZ!Box_Anrufliste.csv")); }
    QString text() const { return m_text; }
    const std::vector<Row> &rows() const { return m_rows; }
    QString newStorePath() { return m_dir.filePath(QStringLiteral("store-%1.db").arg(m_stores++)); }

private:
    CallList()
    {
        static const char *const names[] = { "Erika Mustermann", "Max Müller", "Pizza Roma", "Dr. Jürgen Weiß",
            "Praxis am Markt", "Oma", "Autohaus Schmidt GmbH", "Anna-Lena Große" };
        static const char *const extensions[] = { "Kitchen", "Office", "Fon 1", "ISDN 3" };
        static const char *const ownNumbers[] = { "987654", "987655", "SIP: 4930123456" };
        std::mt19937 random(42);
        std::uniform_int_distribution<int> numberPick(0, 3999);
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> minutes(0, 119);

        m_text = QStringLiteral("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n");
        m_text.reserve(callCount * 64);
        m_rows.reserve(callCount);
        const QDateTime newest(QDate(2026, 12, 14), QTime(9, 12));
        const qint64 span = 2LL * 365 * 86400;
        for (int i = 0; i < callCount; ++i) {
            const QDateTime when = newest.addSecs(-(span * i / callCount) / 60 * 60);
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
                number = QStringLiteral("0%1%2").arg(n % 3 == 0 ? 170 : 30 + n % 70).arg(100000 + n * 7);
                stored = number;
            }
            const QString name = n % 2 == 0 && !number.isEmpty()
                ? QString::fromUtf8(names[n % 8]) + QLatin1Char(' ') + QString::number(n)
                : QString();
            const QString extension = QString::fromLatin1(extensions[i % 4]);
            const QString own = QString::fromLatin1(ownNumbers[i % 3]);
            const int talk = type == 2 ? 0 : minutes(random);
            const QString duration = QStringLiteral("%1:%2").arg(talk / 60).arg(talk % 60, 2, 10, QLatin1Char('0'));
            m_text += QStringList { QString::number(type), when.toString(QStringLiteral("dd.MM.yy HH:mm")), name,
                number, extension, own, duration }
                          .join(QLatin1Char(';'))
                + QLatin1Char('\n');
            m_rows.push_back({ type == 4 ? 3 : type, double(when.toSecsSinceEpoch()), stored.toStdString(),
                extension.toStdString(), own.toStdString(), duration.toStdString() });
        }
        QFile file(filePath());
        if (file.open(QIODevice::WriteOnly))
            file.write(m_text.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_text;
    std::vector<Row> m_rows;
    int m_stores = 0;
};

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference: the same rows into a fresh table with one prepared statement in one transaction.
double bareBulkInsert(const QString &path, const std::vector<Row> &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
        "CREATE TABLE callinglist (profile integer, callstate integer, calldate integer, phonenumber text, "
        "extension text, line text, duration text)",
        nullptr, nullptr, nullptr);
    const double elapsed = seconds([&] {
        sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, duration) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            -1, &insert, nullptr);
        for (const Row &row : rows) {
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, 1);
            sqlite3_bind_int(insert, 2, row.state);
            sqlite3_bind_double(insert, 3, row.calldate);
            sqlite3_bind_text(insert, 4, row.number.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, row.extension.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, row.line.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 7, row.duration.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
    });
    sqlite3_close(db);
    QFile::remove(path);
    return elapsed;
}

void report(benchmark::State &state, double importTotal, double bareTotal, int inserted)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["import_ms"] = importTotal / iterations * 1000.0;
    state.counters["bare_ms"] = bareTotal / iterations * 1000.0;
    state.counters["ratio"] = bareTotal > 0 ? importTotal / bareTotal : 0.0;
    state.counters["inserted"] = inserted;
}

std::shared_ptr<QVPreferences> makeLocation()
{
    auto location = QVPreferences::initWithProfileID(1);
    location->setPrefixis(prefixis);
    QVPreferencesManager::sharedManager().setCurrentPreferences(location);
    return location;
}

void BM_ImportIntoEmptyStore(benchmark::State &state)
{
    CallList &list = CallList::instance();
    makeLocation();
    double importTotal = 0;
    double bareTotal = 0;
    int inserted = 0;
    for (auto _ : state) {
        QVCallinglist store(list.newStorePath());
        const double importTime
            = seconds([&] { inserted = CallListImport::getCSVListFromHost(store, list.filePath(), profile); });
        importTotal += importTime;
        bareTotal += bareBulkInsert(list.newStorePath(), list.rows());
        state.SetIterationTime(importTime);
    }
    report(state, importTotal, bareTotal, inserted);
    if (inserted != callCount)
        state.SkipWithError("the import did not take every call");
}

void BM_ImportSameListAgain(benchmark::State &state)
{
    CallList &list = CallList::instance();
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
    if (CallListImport::getCSVListFromHost(store, list.filePath(), profile) != callCount) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    double importTotal = 0;
    double bareTotal = 0;
    int inserted = 0;
    for (auto _ : state) {
        const double importTime
            = seconds([&] { inserted = CallListImport::getCSVListFromHost(store, QString(), profile); });
        importTotal += importTime;
        bareTotal += bareBulkInsert(list.newStorePath(), list.rows());
        state.SetIterationTime(importTime);
    }
    report(state, importTotal, bareTotal, inserted);
    if (inserted != 0)
        state.SkipWithError("the download was not recognised as already stored");
    QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
}

} // namespace

BENCHMARK(BM_ImportIntoEmptyStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportSameListAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
