// The user defaults file, which a user may have edited by hand.
#include "FuzzTarget.h"
#include "UserDefaults.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QVariantMap values;
    if (UserDefaults::decode(bytes(data, size), &values)) {
        // Whatever was read is saved in a form that reads back.
        QVariantMap again;
        check(UserDefaults::decode(UserDefaults::encode(values), &again), "saved defaults read back");
    }
    return 0;
}
