// The dial window's contact search on 10,000 people with three numbers each: one keystroke
// (predicate built, every entry tested, the results rearranged), reported against a plain
// substring scan of the same folded texts.

#include "BenchStores.h"
#include "ContactSearch.h"
#include "PhoneBook.h"
#include "PhoneEntriesController.h"
#include "SearchingAdditions.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace quorvel;

namespace {

constexpr int peopleCount = 10'000;
const QStringList prefixis {QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")};

class SearchFixture
{
public:
    static SearchFixture &instance()
    {
        static SearchFixture fixture;
        return fixture;
    }

    PhoneEntriesController &controller() { return *m_controller; }
    // One text per entry: its searched fields folded and run together.
    const QStringList &foldedTexts() const { return m_folded; }

private:
    SearchFixture() : m_index(nullptr)
    {
        static const char *const firstNames[] = {"Anna", "Jürgen", "Élodie", "Bob", "Carla", "Mehmet", "Zoë", "Lars",
                                                 "Søren", "Ingrid", "Paul", "Chloé", "Ömer", "Nina", "Karl", "Ute"};
        static const char *const lastNames[] = {"Berg", "Müller", "Dupont", "Stone", "Cee", "Yılmaz", "Kahn", "Olsen",
                                                "Weiß", "Nowak", "Rossi", "García", "Schäfer", "Lindqvist"};
        std::mt19937 random(7);
        for (int person = 0; person < peopleCount; ++person) {
            const QString first = QString::fromUtf8(firstNames[random() % std::size(firstNames)]);
            const QString last = QString::fromUtf8(lastNames[random() % std::size(lastNames)]) + QString::number(person);
            const QString numbers[] = {QStringLiteral("030 %1").arg(1000000 + person * 7),
                                       QStringLiteral("+49 171 %1").arg(2000000 + person * 3),
                                       QStringLiteral("0049 89 %1").arg(300000 + person)};
            for (const QString &number : numbers) {
                auto entry = PhoneBookEntry::entryWithFirstName(first, last, number, false, prefixis);
                entry->companyName = person % 5 == 0 ? QStringLiteral("Firma %1 GmbH").arg(person) : QString();
                m_index.addEntry(entry);
                m_folded << SearchingAdditions::foldedForSearch(entry->lastName + u' ' + entry->firstName + u' '
                                                                + entry->companyName + u' ' + entry->phoneNumber + u' '
                                                                + entry->unifiedPhoneNumber);
            }
        }
        m_controller = std::make_unique<PhoneEntriesController>(&m_index);
    }

    PhoneBook m_index;
    std::unique_ptr<PhoneEntriesController> m_controller;
    QStringList m_folded;
};

void keystroke(benchmark::State &state, const QString &text)
{
    SearchFixture &fixture = SearchFixture::instance();
    qsizetype found = 0;
    bench::compareWithBare(
        state, "keystroke_ms", [&] { fixture.controller().setFilterPredicate(ContactSearchPredicate()); },
        [&] {
            fixture.controller().setFilterPredicate(ContactSearchPredicate::forSearchString(text, prefixis));
            found = fixture.controller().arrangedObjects().size();
        },
        [&] {
            const QString word = SearchingAdditions::foldedForSearch(text);
            qsizetype hits = 0;
            for (const QString &folded : fixture.foldedTexts())
                hits += folded.contains(word) ? 1 : 0;
            benchmark::DoNotOptimize(hits);
        });
    state.counters["results"] = double(found);
}

void BM_KeystrokeName(benchmark::State &state) { keystroke(state, QStringLiteral("mül")); }
void BM_KeystrokeNumber(benchmark::State &state) { keystroke(state, QStringLiteral("0301")); }
void BM_KeystrokeInternational(benchmark::State &state) { keystroke(state, QStringLiteral("+4930100")); }

} // namespace

BENCHMARK(BM_KeystrokeName)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeNumber)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInternational)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
