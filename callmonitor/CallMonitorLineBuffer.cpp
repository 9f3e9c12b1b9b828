/*
 * Collects feed bytes in m_pending until a LF arrives, then returns each completed non-empty line
 * with one trailing CR removed. Once a line would pass maxLineLength, its bytes are cleared and
 * m_discarding ignores the rest of it up to the next LF.
 */
#include "CallMonitorLineBuffer.h"

namespace quorvel {

QList<QByteArray> CallMonitorLineBuffer::append(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView part = end < 0 ? bytes : bytes.first(end);
        if (!m_discarding) {
            if (m_pending.size() + part.size() > maxLineLength) {
                m_pending.clear();
                m_discarding = true;
            } else {
                m_pending.append(part);
            }
        }
        if (end < 0)
            break;
        bytes = bytes.sliced(end + 1);
        if (!m_discarding) {
            if (m_pending.endsWith('\r'))
                m_pending.chop(1);
            if (!m_pending.isEmpty())
                lines.append(m_pending);
        }
        m_pending.clear();
        // Every LF ends discarding, so the line after an overlong one is kept whole.
        m_discarding = false;
    }
    return lines;
}

void CallMonitorLineBuffer::clear()
{
    m_pending.clear();
    m_discarding = false;
}

} // namespace quorvel
