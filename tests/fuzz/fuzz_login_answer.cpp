// The router's login document ("SessionInfo") and the challenge it carries.
#include "FuzzTarget.h"
#include "LoginAnswer.h"

#include <QStringList>

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LoginAnswer answer = parseLoginAnswer(bytes(data, size));
    const qint64 block = answer.blockSeconds();
    check(block >= 0 && block <= kMaximumBlockSeconds, "the block time stays within an hour");
    if (!answer.isSessionInfo)
        check(answer.sid.isEmpty() && answer.challenge.isEmpty() && answer.rights.isEmpty(),
            "nothing is taken from a document that is no SessionInfo");
    if (isPbkdf2Challenge(answer.challenge)) {
        // Only cheap challenges are answered here: a real one may ask for a million rounds.
        const QStringList parts = answer.challenge.split(QLatin1Char('$'));
        if (parts.size() == 5 && parts[1].toLongLong() <= 100 && parts[3].toLongLong() <= 100)
            pbkdf2ChallengeResponse(answer.challenge, QStringLiteral("s€cret"));
    }
    return 0;
}
