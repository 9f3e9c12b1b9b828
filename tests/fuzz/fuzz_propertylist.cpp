// A property list file, as imported settings arrive.
#include "FuzzTarget.h"
#include "PropertyList.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Result<QVariant> parsed = PropertyList::parse(bytes(data, size));
    if (parsed.ok()) {
        // What was read can be written and read back.
        const QByteArray written = PropertyList::serialize(parsed.value());
        check(PropertyList::parse(written).ok(), "a written property list reads back");
    }
    return 0;
}
