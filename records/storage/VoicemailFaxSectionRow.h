#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>
#include <variant>

namespace quorvel {

// The key of a group in the voicemail and fax lists: a day (00:00 local time) when grouped by
// date, else a text (number, name or line).
using VoicemailFaxGroupKey = std::variant<QDateTime, QString>;

// The row that precedes the entries of one group: its key and how many entries follow.
struct VoicemailFaxSectionRow
{
    VoicemailFaxGroupKey key;
    int count = 0;

    bool operator==(const VoicemailFaxSectionRow &) const = default;
};

template<typename Entry>
using VoicemailFaxRow = std::variant<VoicemailFaxSectionRow, Entry>;

// Builds a grouped list: groups by key descending (newest day first, texts in reverse order),
// entries within a group by time, newest first; entries of equal time keep their order.
template<typename Entry>
QList<VoicemailFaxRow<Entry>> groupVoicemailFaxEntries(const QList<std::pair<VoicemailFaxGroupKey, Entry>> &keyed)
{
    struct Group
    {
        VoicemailFaxGroupKey key;
        QList<Entry> entries;
    };
    QList<Group> groups;
    for (const auto &[key, entry] : keyed) {
        qsizetype at = 0;
        while (at < groups.size() && key < groups.at(at).key)
            ++at;
        if (at == groups.size() || groups.at(at).key != key)
            groups.insert(at, Group{key, {}});
        QList<Entry> &entries = groups[at].entries;
        qsizetype position = 0;
        while (position < entries.size() && entries.at(position).callTimestamp >= entry.callTimestamp)
            ++position;
        entries.insert(position, entry);
    }
    QList<VoicemailFaxRow<Entry>> rows;
    for (const Group &group : groups) {
        rows.append(VoicemailFaxSectionRow{group.key, static_cast<int>(group.entries.size())});
        for (const Entry &entry : group.entries)
            rows.append(entry);
    }
    return rows;
}

} // namespace quorvel
