#pragma once

#include "LocationRows.h"

#include <QDateTime>
#include <QList>

namespace quorvel {

// When the call-by-call rules of a location apply.
namespace CallByCall {

// A rule applies while its zone is 1 to 4, the local hour lies in [first hour, stop hour) and
// the day suits its day kind (1 every day, 2 Monday to Friday, 3 Saturday and Sunday).
bool applies(const CallByCallRow &row, const QDateTime &when);

// One flag per rule, in order: whether it applies at that time and has a provider prefix.
QList<bool> offeredRows(const QList<CallByCallRow> &rows, const QDateTime &when);

} // namespace CallByCall
} // namespace quorvel
