#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <array>

namespace quorvel {

// One call-event script of a location: its name and one switch per call event 1 to 4.
// Stored as [name, flag 1, flag 2, flag 3, flag 4] in the location's "AppleScript" list.
struct ScriptTriggerRow
{
    QString scriptName;
    std::array<bool, 4> events{};

    // Whether the script runs for call event 1 to 4; false for any other event.
    bool runsForEvent(int event) const { return event >= 1 && event <= 4 && events[event - 1]; }

    QVariantList toVariantList() const;
    // Missing flags read as off; an empty array gives an empty name.
    static ScriptTriggerRow fromVariantList(const QVariantList &list);
    bool operator==(const ScriptTriggerRow &) const = default;
};

// One call-by-call rule of a location. Stored as [first hour, stop hour, day kind, zone, prefix]
// in the location's "cbc" list.
struct CallByCallRow
{
    int firstHour = 0;
    int stopHour = 0; // exclusive
    int dayKind = 0;  // 1 every day, 2 Monday to Friday, 3 Saturday and Sunday
    int zone = 0;     // 1 local, 2 long distance, 3 mobile, 4 abroad
    QString prefix;   // the provider's dial prefix

    QVariantList toVariantList() const;
    static CallByCallRow fromVariantList(const QVariantList &list);
    bool operator==(const CallByCallRow &) const = default;
};

QVariantList toVariantList(const QList<ScriptTriggerRow> &rows);
QVariantList toVariantList(const QList<CallByCallRow> &rows);
// Elements that are not arrays are skipped.
QList<ScriptTriggerRow> scriptTriggerRowsFromVariantList(const QVariantList &list);
QList<CallByCallRow> callByCallRowsFromVariantList(const QVariantList &list);

} // namespace quorvel
