#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quorvel {

// One telephone of the router. Stored in a location's "Extensions" list.
struct ExtensionEntry
{
    QString intern; // "Intern": the router's internal number ("1", "50", "612", ...)
    QString title;  // "Title"
    QString typ;    // "Typ": "FON", "S0", "DECT", or "" for entries converted from the older form
    bool show = true; // "Show": offered in the menus

    QVariantMap toVariantMap() const;
    static ExtensionEntry fromVariantMap(const QVariantMap &map);
    bool operator==(const ExtensionEntry &) const = default;
};

// One own number of the router. Stored in a location's "Lines" list.
struct LineEntry
{
    QString line;  // "Line": the number as the router knows it
    QString title; // "Title"
    bool online = true;       // "Online": offered as an outgoing line
    bool hideMonitor = false; // "HideMonitor": the call monitor ignores calls on it
    bool hideList = false;    // "HideList": left out of the caller lists and counters

    QVariantMap toVariantMap() const;
    static LineEntry fromVariantMap(const QVariantMap &map);
    bool operator==(const LineEntry &) const = default;
};

// One fax number of the router. Stored in a location's "FaxLines" list.
struct FaxLineEntry
{
    QString line;  // "Line"
    QString title; // "Title"
    bool online = true; // "Online"

    QVariantMap toVariantMap() const;
    static FaxLineEntry fromVariantMap(const QVariantMap &map);
    bool operator==(const FaxLineEntry &) const = default;
};

// The stored array, or an empty list for any other kind of value (QVariant on its own would turn
// a text into a list of its characters).
QVariantList storedArray(const QVariant &value);

// Conversions between the typed lists and their stored form (a list of dictionaries); elements
// that are not dictionaries are skipped when reading.
QVariantList toVariantList(const QList<ExtensionEntry> &entries);
QVariantList toVariantList(const QList<LineEntry> &entries);
QVariantList toVariantList(const QList<FaxLineEntry> &entries);
QList<ExtensionEntry> extensionEntriesFromVariantList(const QVariantList &list);
QList<LineEntry> lineEntriesFromVariantList(const QVariantList &list);
QList<FaxLineEntry> faxLineEntriesFromVariantList(const QVariantList &list);

// The fixed table of extension numbers: "1" to "3", "50" to "58", "610" to "615";
// "0" outside it.
QString extensionNumberForIndex(int index);
// The number's place in that table, or the number itself when it is not in it.
int indexForExtensionNumber(int number);

// The older stored forms: "Ports" ([title, shown] per place of the extension table) and
// "CallMonitorFilter" ([number, hide from monitor, title(, hide from lists)]).
QList<ExtensionEntry> extensionEntriesFromPorts(const QVariantList &ports);
QList<LineEntry> lineEntriesFromCallMonitorFilter(const QVariantList &callMonitorFilter);

} // namespace quorvel
