// The dial window's contact search on 10,000 people with three numbers each: one keystroke
// (predicate built, every entry tested, the results rearranged), reported against the same
// search written by hand: the typed word folded and its number variants made as the search makes
// them, then every entry's fields, folded once beforehand as the window folds them when its
// contacts load, tested by the search's rule (a name or the company begins with the word; the
// number, the unified number or the searchable information holds it; the unified number holds a
// variant) and the matches collected. Both must find the same entries. (A reference that looked
// for the word anywhere in one text of all fields ran together matched otherwise, found other
// entries and reported 0.99x.) The benchmark's texts are single words.

#include "BenchStores.h"
#include "ContactSearch.h"
#include "NumberVariants.h"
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
    // Every entry with its searched fields folded.
    const QList<PhoneBook::EntryPtr> &entries() const { return m_entries; }
    const QList<FoldedContactEntry> &foldedEntries() const { return m_folded; }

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
                m_entries.append(entry);
            }
        }
        // In the window's order (by first name), folded in that order as the window folds them.
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const PhoneBook::EntryPtr &a, const PhoneBook::EntryPtr &b) {
            return a->firstNameSortPersonID < b->firstNameSortPersonID;
        });
        for (const PhoneBook::EntryPtr &entry : std::as_const(m_entries))
            m_folded.append(FoldedContactEntry::fromEntry(*entry));
        m_controller = std::make_unique<PhoneEntriesController>(&m_index);
    }

    PhoneBook m_index;
    std::unique_ptr<PhoneEntriesController> m_controller;
    QList<PhoneBook::EntryPtr> m_entries;
    QList<FoldedContactEntry> m_folded;
};

void keystroke(benchmark::State &state, const QString &text)
{
    SearchFixture &fixture = SearchFixture::instance();
    qsizetype found = 0;
    qsizetype bareFound = 0;
    bench::compareWithBare(
        state, "keystroke_ms", [&] { fixture.controller().setFilterPredicate(ContactSearchPredicate()); },
        [&] {
            fixture.controller().setFilterPredicate(ContactSearchPredicate::forSearchString(text, prefixis));
            found = fixture.controller().arrangedObjects().size();
        },
        [&] {
            const QString word = SearchingAdditions::foldedForSearch(text);
            QStringList variants = NumberVariants::possibleUnifiedLocalizedVariantsOfPhoneString(text, prefixis);
            for (QString &variant : variants)
                variant = SearchingAdditions::foldedForSearch(variant);
            const QList<FoldedContactEntry> &folded = fixture.foldedEntries();
            // Kept from keystroke to keystroke, as the window keeps its list of results.
            static QList<PhoneBook::EntryPtr> hits;
            hits.clear();
            for (qsizetype i = 0; i < folded.size(); ++i) {
                const FoldedContactEntry &entry = folded.at(i);
                bool hit = entry.lastName.startsWith(word) || entry.firstName.startsWith(word)
                    || entry.middleName.startsWith(word) || entry.companyName.startsWith(word)
                    || entry.phoneNumber.contains(word) || entry.unifiedPhoneNumber.contains(word)
                    || entry.searchableInformation.contains(word);
                for (qsizetype v = 0; !hit && v < variants.size(); ++v)
                    hit = entry.unifiedPhoneNumber.contains(variants.at(v));
                if (hit)
                    hits.append(fixture.entries().at(i));
            }
            bareFound = hits.size();
        });
    state.counters["results"] = double(found);
    if (found != bareFound)
        state.SkipWithError("the search and the reference found different entries");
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
