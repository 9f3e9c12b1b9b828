#pragma once

// Shared by every fuzz target: the libFuzzer entry point each one defines, and the helpers the
// targets use to turn the fuzzer's bytes into the texts the parsers take.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace quorvel::fuzzing {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A parser broke a promise it makes: stop, so the fuzzer (or the replay) reports the input.
[[noreturn]] inline void broken(const char *what)
{
    fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char *what)
{
    if (!holds)
        broken(what);
}

} // namespace quorvel::fuzzing
