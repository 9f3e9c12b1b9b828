#include "CallinglistTypes.h"

namespace quorvel {

QVariant CallinglistRow::value(int position) const
{
    switch (position) {
    case 0:
        return dateText;
    case 1:
        return name;
    case 2:
        return phoneNumber;
    case 3:
        return extension;
    case 4:
        return line;
    case 5:
        return duration;
    case 6:
        return abid;
    case 7:
        return label;
    case 8:
        return callState;
    case 9:
        return rowId;
    case 10:
        return callDate;
    default:
        return QVariant();
    }
}

QVariant CallinglistDayHeaderRow::value(int position) const
{
    switch (position) {
    case 0:
        return dayText;
    case 1:
        return callCount;
    case 8:
    case 9:
        return -1;
    default:
        return position > 1 && position < positionCount ? QVariant(QString()) : QVariant();
    }
}

qint64 CallsCounterArray::at(int position) const
{
    switch (position) {
    case Incoming:
        return incoming;
    case Outgoing:
        return outgoing;
    case Missed:
        return missed;
    case All:
        return all;
    case NewCalls:
        return newCalls;
    default:
        if (position >= FirstSmartList && position < size())
            return smartLists.at(position - FirstSmartList);
        return 0;
    }
}

QList<qint64> CallsCounterArray::toList() const
{
    QList<qint64> list;
    list.reserve(size());
    for (int i = 0; i < size(); ++i)
        list.append(at(i));
    return list;
}

} // namespace quorvel
