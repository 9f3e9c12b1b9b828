// A TR-064 answer checked for a fault.
#include "AlertPresenter.h"
#include "FuzzTarget.h"
#include "RVApplicationHelper.h"
#include "RVSOAPConnection.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

namespace {

// Counts each present call instead of showing a box; the title and text are ignored.
class CountingPresenter final : public AlertPresenter
{
public:
    void present(const QString &, const QString &) override { ++shown; }
    int shown = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so it lives through every input and the pointer handed to setAlertPresenter stays
    // valid; as the count keeps growing, each input compares against its own starting value.
    static CountingPresenter presenter;
    RVApplicationHelper::setAlertPresenter(&presenter);
    const int before = presenter.shown;
    RVSOAPConnection::checkAnswerForFault(QString::fromUtf8(bytes(data, size)));
    check(presenter.shown - before <= 1, "at most one alert per answer");
    return 0;
}
