// One line of the call-monitor feed.
#include "CallMonitorLine.h"
#include "FuzzTarget.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line = bytes(data, size);
    // A line that fails to parse gives an empty optional and is only run for crashes.
    const std::optional<CallMonitorLine> parsed = CallMonitorLine::parse(line);
    if (parsed) {
        // fieldCountFor gives the count the command reads, so a parsed line may carry more fields
        // but never fewer.
        check(parsed->fields.size() >= CallMonitorLine::fieldCountFor(parsed->command()),
            "a parsed line has the fields its command reads");
    }
    return 0;
}
