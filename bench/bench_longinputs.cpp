// Outside input at its worst size: a megabyte of quoted-printable soft breaks in one vCard, and
// the router-answer patterns on an answer whose tags never close and on a long call list with the
// tag on its last line. Each once took seconds to most of a minute; today a few hundred
// milliseconds at most are expected.
#include "RegexAdditions.h"
#include "VCardReader.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void BM_QuotedPrintableCard(benchmark::State &state)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Long;Card\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    for (int i = 0; i < 100'000; ++i)
        card += "=41=42=43=\r\n";
    card += "end\r\nEND:VCARD\r\n";
    for (auto _ : state) {
        const auto contents = VCardReader::readFile(card, QStringLiteral("/x/long.vcf"));
        benchmark::DoNotOptimize(contents.people.size());
    }
    state.SetBytesProcessed(state.iterations() * card.size());
}
BENCHMARK(BM_QuotedPrintableCard)->Unit(benchmark::kMillisecond);

void BM_RouterPatternsOnLongAnswers(benchmark::State &state)
{
    const QStringList patterns = { QStringLiteral(".*<SID>(.*)</SID>.*"),
        QStringLiteral(".*<Challenge>(.*)</Challenge>.*"), QStringLiteral(".*<errorCode>(.*)</errorCode>.*"),
        QStringLiteral(".*/html/(.*)/menus/.*"), QStringLiteral(".*value=\"(.*).csv\".*") };
    const QString unclosed
        = QStringLiteral("<SID><Challenge><errorCode>/html/value=\"") + QString(40'000, QLatin1Char('a'));
    QString callList;
    for (int i = 0; i < 20'000; ++i)
        callList += QStringLiteral("1;01.01.24 10:00;Name;0301234567;Telefon;0301234;0:05\n");
    callList += QStringLiteral("<SID>0123456789abcdef</SID>\n");
    for (auto _ : state) {
        for (const QString &pattern : patterns)
            benchmark::DoNotOptimize(RegexAdditions::stringByMatching(unclosed, pattern));
        benchmark::DoNotOptimize(RegexAdditions::stringByMatching(callList, patterns.first()));
    }
}
BENCHMARK(BM_RouterPatternsOnLongAnswers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
