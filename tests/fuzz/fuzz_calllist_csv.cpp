// The router's call list (CSV), line by line as the import reads it.
#include "CallListImport.h"
#include "FuzzTarget.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(bytes(data, size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const bool fromRouter : { true, false }) {
        const int first = CallListImport::firstCallLine(lines, fromRouter);
        check(first >= 0, "the first call line is an index");
    }
    for (const QString &line : lines) {
        const std::optional<CallListLine> call = CallListImport::parseLine(line);
        if (call)
            CallListImport::parseCallDate(call->dateText);
    }
    return 0;
}
