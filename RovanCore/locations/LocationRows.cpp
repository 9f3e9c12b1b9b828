/*
 * Converts a location's script-trigger and call-by-call rows to and from the positional arrays
 * they are stored as. Each row type packs itself into a QVariantList and reads itself back by
 * position. The shared templates below turn whole lists of rows into lists of such arrays and
 * back, so the public list functions at the end only choose the row type.
 */
#include "LocationRows.h"

namespace quorvel {

namespace {

template<typename Row>
QVariantList toList(const QList<Row> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const auto &row : rows)
        list.append(QVariant(row.toVariantList()));
    return list;
}

template<typename Row>
QList<Row> fromList(const QVariantList &list)
{
    QList<Row> rows;
    rows.reserve(list.size());
    for (const auto &element : list) {
        // A text list also counts as an array. Any other element, such as a lone string or a
        // number, is dropped rather than read as a row, so the result can be shorter than the
        // input.
        if (element.typeId() == QMetaType::QVariantList || element.typeId() == QMetaType::QStringList)
            rows.append(Row::fromVariantList(element.toList()));
    }
    return rows;
}

} // namespace

QVariantList ScriptTriggerRow::toVariantList() const
{
    QVariantList list{scriptName};
    for (bool on : events)
        list.append(on);
    return list;
}

ScriptTriggerRow ScriptTriggerRow::fromVariantList(const QVariantList &list)
{
    ScriptTriggerRow row;
    row.scriptName = list.value(0).toString();
    // QVariantList::value returns an invalid QVariant past the end, and that reads as false, so a
    // short array such as [name, true] switches on event 1 only.
    for (int i = 0; i < 4; ++i)
        row.events[static_cast<size_t>(i)] = list.value(i + 1).toBool();
    return row;
}

QVariantList CallByCallRow::toVariantList() const
{
    return {firstHour, stopHour, dayKind, zone, prefix};
}

CallByCallRow CallByCallRow::fromVariantList(const QVariantList &list)
{
    CallByCallRow row;
    // Each position is read with value(), so a missing field gives 0 or an empty text instead of
    // failing.
    row.firstHour = list.value(0).toInt();
    row.stopHour = list.value(1).toInt();
    row.dayKind = list.value(2).toInt();
    row.zone = list.value(3).toInt();
    row.prefix = list.value(4).toString();
    return row;
}

QVariantList toVariantList(const QList<ScriptTriggerRow> &rows)
{
    return toList(rows);
}

QVariantList toVariantList(const QList<CallByCallRow> &rows)
{
    return toList(rows);
}

QList<ScriptTriggerRow> scriptTriggerRowsFromVariantList(const QVariantList &list)
{
    return fromList<ScriptTriggerRow>(list);
}

QList<CallByCallRow> callByCallRowsFromVariantList(const QVariantList &list)
{
    return fromList<CallByCallRow>(list);
}

} // namespace quorvel
