/*
 * Converts the router's telephones, own numbers and fax numbers between typed entries and the
 * dictionaries a location stores them as, and builds entries from two older stored forms. Each
 * entry type writes itself to a QVariantMap under fixed keys and reads itself back, with flag()
 * supplying the per-key defaults. The templates apply that conversion to whole lists in either
 * direction. The extension table maps a telephone's place in the older "Ports" array to its
 * internal number and back.
 */
#include "PhoneEntries.h"

#include <array>

namespace quorvel {

namespace {

const QString kIntern = QStringLiteral("Intern");
const QString kTitle = QStringLiteral("Title");
const QString kTyp = QStringLiteral("Typ");
const QString kShow = QStringLiteral("Show");
const QString kLine = QStringLiteral("Line");
const QString kOnline = QStringLiteral("Online");
const QString kHideMonitor = QStringLiteral("HideMonitor");
const QString kHideList = QStringLiteral("HideList");

// Place i of the older "Ports" array belongs to the number at index i. For example, place 0 gives
// "1", place 3 gives "50" and place 12 gives "610". The table has 18 places, 0 to 17.
constexpr std::array<int, 18> kExtensionNumbers{1, 2, 3, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                                                 610, 611, 612, 613, 614, 615};

// Stored flags may come as booleans or numbers; an absent flag keeps the given default.
bool flag(const QVariantMap &map, const QString &key, bool fallback)
{
    const auto it = map.constFind(key);
    // An invalid QVariant counts as absent, so a stored null also falls back instead of reading as
    // false.
    return it == map.constEnd() || !it->isValid() ? fallback : it->toBool();
}

template<typename Entry>
QVariantList toList(const QList<Entry> &entries)
{
    QVariantList list;
    list.reserve(entries.size());
    for (const auto &entry : entries)
        list.append(entry.toVariantMap());
    return list;
}

template<typename Entry>
QList<Entry> fromList(const QVariantList &list)
{
    QList<Entry> entries;
    entries.reserve(list.size());
    for (const auto &element : list) {
        // Only dictionaries become entries; other elements are dropped, so the result can be
        // shorter than the stored list.
        if (element.typeId() == QMetaType::QVariantMap)
            entries.append(Entry::fromVariantMap(element.toMap()));
    }
    return entries;
}

} // namespace

QVariantMap ExtensionEntry::toVariantMap() const
{
    return {{kIntern, intern}, {kTitle, title}, {kTyp, typ}, {kShow, show}};
}

ExtensionEntry ExtensionEntry::fromVariantMap(const QVariantMap &map)
{
    ExtensionEntry entry;
    entry.intern = map.value(kIntern).toString();
    entry.title = map.value(kTitle).toString();
    entry.typ = map.value(kTyp).toString();
    // Defaults to true, the same as the struct's own default, so an entry stored without "Show"
    // stays in the menus.
    entry.show = flag(map, kShow, true);
    return entry;
}

QVariantMap LineEntry::toVariantMap() const
{
    return {{kLine, line}, {kTitle, title}, {kOnline, online}, {kHideMonitor, hideMonitor}, {kHideList, hideList}};
}

LineEntry LineEntry::fromVariantMap(const QVariantMap &map)
{
    LineEntry entry;
    entry.line = map.value(kLine).toString();
    entry.title = map.value(kTitle).toString();
    // A line stored without "Online" is offered, while both hide switches default to off.
    entry.online = flag(map, kOnline, true);
    entry.hideMonitor = flag(map, kHideMonitor, false);
    entry.hideList = flag(map, kHideList, false);
    return entry;
}

QVariantMap FaxLineEntry::toVariantMap() const
{
    return {{kLine, line}, {kTitle, title}, {kOnline, online}};
}

FaxLineEntry FaxLineEntry::fromVariantMap(const QVariantMap &map)
{
    FaxLineEntry entry;
    entry.line = map.value(kLine).toString();
    entry.title = map.value(kTitle).toString();
    entry.online = flag(map, kOnline, true);
    return entry;
}

QVariantList storedArray(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList ? value.toList() : QVariantList();
}

QVariantList toVariantList(const QList<ExtensionEntry> &entries)
{
    return toList(entries);
}

QVariantList toVariantList(const QList<LineEntry> &entries)
{
    return toList(entries);
}

QVariantList toVariantList(const QList<FaxLineEntry> &entries)
{
    return toList(entries);
}

QList<ExtensionEntry> extensionEntriesFromVariantList(const QVariantList &list)
{
    return fromList<ExtensionEntry>(list);
}

QList<LineEntry> lineEntriesFromVariantList(const QVariantList &list)
{
    return fromList<LineEntry>(list);
}

QList<FaxLineEntry> faxLineEntriesFromVariantList(const QVariantList &list)
{
    return fromList<FaxLineEntry>(list);
}

QString extensionNumberForIndex(int index)
{
    // Negative places and places past 17 all give "0".
    if (index < 0 || index >= int(kExtensionNumbers.size()))
        return QStringLiteral("0");
    return QString::number(kExtensionNumbers[size_t(index)]);
}

int indexForExtensionNumber(int number)
{
    // A linear search over the 18 numbers; the first match wins, and the table holds no
    // duplicates.
    for (size_t i = 0; i < kExtensionNumbers.size(); ++i) {
        if (kExtensionNumbers[i] == number)
            return int(i);
    }
    // A number outside the table comes back unchanged. For example, 50 gives place 3, but 4 is not
    // in the table and gives 4.
    return number;
}

QList<ExtensionEntry> extensionEntriesFromPorts(const QVariantList &ports)
{
    QList<ExtensionEntry> extensions;
    for (int i = 0; i < ports.size(); ++i) {
        const QVariantList pair = storedArray(ports.at(i));
        // The list position sets the internal number. A non-array element gives an empty title and
        // shown false, and typ stays empty because the older form stores none.
        extensions.append({extensionNumberForIndex(i), pair.value(0).toString(), QString(), pair.value(1).toBool()});
    }
    return extensions;
}

QList<LineEntry> lineEntriesFromCallMonitorFilter(const QVariantList &callMonitorFilter)
{
    QList<LineEntry> lines;
    for (const auto &element : callMonitorFilter) {
        const QVariantList item = storedArray(element);
        // Items with fewer than three fields have no title and are skipped. The fourth field is
        // optional and counts as off when absent.
        if (item.size() < 3)
            continue;
        LineEntry line;
        line.line = item.at(0).toString();
        line.title = item.at(2).toString();
        // The older form has no online switch, so every line converted from it is offered.
        line.online = true;
        line.hideMonitor = item.at(1).toBool();
        line.hideList = item.size() >= 4 && item.at(3).toBool();
        lines.append(line);
    }
    return lines;
}

} // namespace quorvel
