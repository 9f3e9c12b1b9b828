// The phone index over an address book of 10,000 people with 3 numbers each: how long a build
// from the vCard folder takes, and what a lookup by number costs next to a plain hash that is
// handed the same typed text and folds it the same way first ("ratio": the lookup's time over
// that reference's). "hash_ratio" compares with the bare hash look-up of keys folded beforehand,
// outside the clock.
#include "PhoneBook.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SearchingAdditions.h"
#include "VCardAddressBook.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvel;

namespace {

constexpr int people = 10000;

struct Folder
{
    QTemporaryDir dir;
    QStringList typedNumbers;

    Folder()
    {
        auto prefs = std::make_shared<QVPreferences>();
        prefs->setPrefixis({QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")});
        QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);
        for (int i = 0; i < people; ++i) {
            const QString n = QString::number(1000000 + i);
            const QStringList numbers{QStringLiteral("+49 30 ") + n, QStringLiteral("0171 ") + n, QStringLiteral("(040) ") + n};
            typedNumbers << numbers;
            QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:person-" + QByteArray::number(i) + "\r\nN:Last"
                + QByteArray::number(i) + ";First;;;\r\nFN:First Last" + QByteArray::number(i) + "\r\nORG:Company\r\n"
                + "TEL;TYPE=HOME:" + numbers[0].toUtf8() + "\r\nTEL;TYPE=CELL:" + numbers[1].toUtf8()
                + "\r\nTEL;TYPE=WORK:" + numbers[2].toUtf8() + "\r\nEND:VCARD\r\n";
            QFile f(dir.filePath(QStringLiteral("person-%1.vcf").arg(i)));
            if (f.open(QIODevice::WriteOnly))
                f.write(card);
        }
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

void BM_BuildIndexFromFolder(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        auto book = std::make_shared<VCardAddressBook>(f.dir.path());
        PhoneBook index(book);
        benchmark::DoNotOptimize(index.allEntries().size());
    }
    state.counters["entries"] = people * 3;
}
BENCHMARK(BM_BuildIndexFromFolder)->Unit(benchmark::kMillisecond);

void BM_BuildIndexFromLoadedBook(benchmark::State &state)
{
    Folder &f = folder();
    auto book = std::make_shared<VCardAddressBook>(f.dir.path());
    book->people();
    for (auto _ : state) {
        PhoneBook index(book);
        benchmark::DoNotOptimize(index.allEntries().size());
    }
}
BENCHMARK(BM_BuildIndexFromLoadedBook)->Unit(benchmark::kMillisecond);

void BM_LookupByNumber(benchmark::State &state)
{
    Folder &f = folder();
    auto book = std::make_shared<VCardAddressBook>(f.dir.path());
    PhoneBook index(book);
    // The queries as a user types them; every one is in the index.
    QStringList queries;
    for (int i = 0; i < people; i += 7)
        queries << QStringLiteral("0171-") + QString::number(1000000 + i) << QStringLiteral("040 ") + QString::number(1000000 + i);
    QHash<QString, PhoneBook::EntryPtr> plain;
    for (const auto &e : index.allEntries())
        plain.insert(e->unifiedPhoneNumber, e);
    QStringList normalised;
    for (const QString &q : std::as_const(queries))
        normalised << SearchingAdditions::unifiedPhoneNumber(q);

    index.entryForNumber(queries.first()); // builds the number table once
    for (auto _ : state) {
        for (const QString &q : std::as_const(queries))
            benchmark::DoNotOptimize(index.entryForNumber(q));
    }
    const auto ours = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (const QString &q : std::as_const(queries))
            benchmark::DoNotOptimize(index.entryForNumber(q));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The reference folds each typed number as a careful hand-written look-up would, in the
    // same one pass the index uses (digits, "+*#", keypad letters after the first digit, a
    // leading "int" kept), into a buffer on the stack, and looks the key up without a copy.
    // (The general fold, SearchingAdditions::unifiedPhoneNumber, builds several strings per
    // number: a reference using it did more than the index and reported 0.6x.)
    const auto foldByHand = [](const QString &number, char16_t *out) {
        static constexpr char keypad[] = "22233344455566677778889999";
        const auto *in = reinterpret_cast<const char16_t *>(number.utf16());
        const qsizetype size = number.size();
        qsizetype length = 0;
        qsizetype i = 0;
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (size >= 3 && lower(in[0]) == u'i' && lower(in[1]) == u'n' && lower(in[2]) == u't') {
            out[length++] = u'i';
            out[length++] = u'n';
            out[length++] = u't';
            i = 3;
        }
        bool digitSeen = false;
        for (; i < size; ++i) {
            const char16_t c = lower(in[i]);
            if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') {
                out[length++] = c;
                digitSeen = true;
            } else if (digitSeen && c >= u'a' && c <= u'z') {
                out[length++] = char16_t(keypad[c - u'a']);
            }
        }
        return length;
    };
    const auto folded = [&] {
        const auto start = std::chrono::steady_clock::now();
        char16_t buffer[64];
        for (const QString &q : std::as_const(queries)) {
            const qsizetype length = foldByHand(q, buffer);
            benchmark::DoNotOptimize(
                plain.value(QString::fromRawData(reinterpret_cast<const QChar *>(buffer), length)));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Both folds give the same keys.
    for (const QString &q : std::as_const(queries)) {
        char16_t buffer[64];
        const qsizetype length = foldByHand(q, buffer);
        if (QString::fromRawData(reinterpret_cast<const QChar *>(buffer), length)
            != SearchingAdditions::unifiedPhoneNumber(q)) {
            state.SkipWithError("the reference folds a number otherwise than the index");
            return;
        }
    }
    const auto bareHash = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (const QString &k : std::as_const(normalised))
            benchmark::DoNotOptimize(plain.value(k));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double oursBest = 1e9, foldedBest = 1e9, hashBest = 1e9;
    for (int i = 0; i < 20; ++i) {
        oursBest = std::min(oursBest, ours());
        foldedBest = std::min(foldedBest, folded());
        hashBest = std::min(hashBest, bareHash());
    }
    state.SetItemsProcessed(state.iterations() * queries.size());
    state.counters["ratio"] = oursBest / foldedBest;
    state.counters["hash_ratio"] = oursBest / hashBest;
}
BENCHMARK(BM_LookupByNumber);

} // namespace
