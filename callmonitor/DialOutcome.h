#pragma once

#include "AlertParams.h"

#include <QList>
#include <QString>

#include <memory>

namespace quorvel {

class QVPreferences;

// What became of one dial request: whether the router took the call up, and if not, why, in
// words for the call-monitor window. The alerts the request raised on its way are kept instead
// of shown, so that the one who asked decides where the user reads them.
struct DialOutcome
{
    bool placed = false;
    // Why the call was not placed; empty when it was.
    QString reason;
    QList<AlertParams> alerts;

    // The outcome of the router's answer to "call", given the alerts raised while it ran.
    static DialOutcome forAnswer(const QString &answer, const QList<AlertParams> &alerts);
    // Sends "call" for the location and waits for the answer (on a worker thread: the request
    // spins this thread's event loop), at most timeLimitMs() in all.
    static DialOutcome place(const QString &dialString, const QString &port,
        const std::shared_ptr<QVPreferences> &location);
    // Twice a router command's wait for its first answer.
    static int timeLimitMs();
};

} // namespace quorvel
