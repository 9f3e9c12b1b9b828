// A directory listing from the router's FTP storage.
#include "FTPClient.h"
#include "FuzzTarget.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const FTPListEntry &entry : FTPClient::parseListing(bytes(data, size))) {
        // check aborts, so the fuzzer keeps the input, if the parser lists the folder's own or
        // parent entry.
        check(entry.name != QLatin1String(".") && entry.name != QLatin1String(".."), "no . or ..");
        // The two matches, one by extension and one by prefix, have their results dropped: they
        // only run the matcher over every listed name.
        FTPClient::matchesPattern(entry.name, QStringLiteral("*.pdf"));
        FTPClient::matchesPattern(entry.name, QStringLiteral("rec.*"));
    }
    return 0;
}
