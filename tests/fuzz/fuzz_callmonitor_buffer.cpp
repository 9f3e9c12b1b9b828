// The call-monitor feed as it arrives: bytes cut into reads of any size, then each line parsed.
#include "CallMonitorLine.h"
#include "CallMonitorLineBuffer.h"
#include "FuzzTarget.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the reads, so the same feed is tried cut many ways.
    const size_t piece = 1 + data[0] % 64;
    const QByteArray feed = bytes(data + 1, size - 1);
    CallMonitorLineBuffer buffer;
    QByteArray joined;
    for (qsizetype at = 0; at < feed.size(); at += static_cast<qsizetype>(piece)) {
        const QByteArrayView read = QByteArrayView(feed).sliced(at, qMin(static_cast<qsizetype>(piece), feed.size() - at));
        for (const QByteArray &line : buffer.append(read)) {
            check(!line.isEmpty(), "no empty lines");
            check(!line.contains('\n'), "no line end inside a line");
            check(line.size() <= CallMonitorLineBuffer::maxLineLength, "no line above the limit");
            CallMonitorLine::parse(line);
            joined += line;
        }
        check(buffer.pendingSize() <= CallMonitorLineBuffer::maxLineLength + 1, "the pending part stays bounded");
    }
    check(joined.size() <= feed.size(), "lines hold no more than the feed");
    return 0;
}
