// The "jason_boxinfo.xml" answer of newer firmware.
#include "DefinitionChecks.h"
#include "RVBoxSystemHelper.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromUtf8(bytes(data, size));
    // Group 1 is the name between "<j:" and ">", group 2 the text up to "</j:"; the leading and
    // trailing ".*" stand where the reader anchors to a line.
    checkDefinitions(answer, RVBoxSystemHelper::definitionsFromBoxInfo(answer), QStringLiteral(".*<j:(.*)>(.*)</j:.*"));
    return 0;
}
