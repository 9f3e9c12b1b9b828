#pragma once

#include <QString>

namespace quorvel {

// Whether a location's router answers, as the program's router work finds it: the call-list
// downloads, the regular polls and the call-monitor feed report here. While it does not answer,
// the caller list's status line says so, and one notification per outage says it (not one per
// poll); when it answers again the line goes and nothing more is said. Any thread may report.
// A change posts "ROUTEROUTAGE" (no object).
namespace RouterOutage {

// The router of the location with that profile did not answer. router: the name shown for it.
void routerSilent(const QString &profile, const QString &router);
// It answered.
void routerAnswered(const QString &profile);
bool isSilent(const QString &profile);
// The status line's text while it does not answer, else "".
QString statusText(const QString &profile);
// Forgets every outage (tests, a location removed).
void reset();

} // namespace RouterOutage
} // namespace quorvel
