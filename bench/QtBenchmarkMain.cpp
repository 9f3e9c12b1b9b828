#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The entry point of the benchmarks that need Qt's event machinery (sockets, timers, threads
// posting back to the main thread).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
