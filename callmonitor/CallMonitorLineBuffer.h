#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace quorvel {

// Turns the bytes of the feed into lines. A read may hold part of a line or several lines; a
// partial line waits for the rest, so nothing is lost however the bytes arrive.
class CallMonitorLineBuffer
{
public:
    // Longer lines are dropped whole: the router's lines are far shorter, and a stream without
    // line ends must not grow the buffer without bound.
    static constexpr qsizetype maxLineLength = 1024;

    // Adds bytes and returns the lines they complete, without their CR LF or LF ends; empty
    // lines are skipped.
    QList<QByteArray> append(QByteArrayView bytes);
    void clear();
    qsizetype pendingSize() const { return m_pending.size(); }

private:
    QByteArray m_pending;
    bool m_discarding = false;
};

} // namespace quorvel
