// The "config.def" page of older firmware.
#include "FuzzTarget.h"
#include "RVBoxSystemHelper.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RVBoxSystemHelper::definitionsFromConfigDef(QString::fromUtf8(bytes(data, size)));
    return 0;
}
