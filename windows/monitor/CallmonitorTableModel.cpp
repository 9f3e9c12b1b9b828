#include "CallmonitorTableModel.h"

#include "CallerlistImages.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "StreamListener.h"

#include <QHash>

#include <iterator>
#include <QIcon>
#include <QLoggingCategory>
#include <QTextDocument>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(lcMonitorWindow, "quorvel.windows.monitor")
}

CallmonitorTableModel::CallmonitorTableModel(const StreamListener &listener, QObject *parent)
    : QAbstractTableModel(parent)
    , m_listener(listener)
{
}

int CallmonitorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_listener.monitorCalls().size());
}

int CallmonitorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(CallmonitorColumn::Count);
}

QVariant CallmonitorTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QList<MonitorCall> &calls = m_listener.monitorCalls();
    if (index.row() >= calls.size()) {
        qCWarning(lcMonitorWindow) << "Fehler:::" << index.row() << "of" << calls.size() << "calls";
        return {};
    }
    const MonitorCall &call = calls.at(index.row());
    const auto column = CallmonitorColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (column == CallmonitorColumn::CallState)
            return {};
        return CallmonitorTexts::cellText(call, column, Clock::current().now());
    case Qt::DecorationRole:
        if (column == CallmonitorColumn::CallState)
            return stateIcon(QString::number(call.calltype));
        return {};
    case Qt::AccessibleTextRole:
        if (column == CallmonitorColumn::CallState)
            return CallerlistImages::text(QString::number(call.calltype));
        return {};
    case Qt::ToolTipRole:
        if (column == CallmonitorColumn::Name)
            return Qt::convertFromPlainText(CallmonitorTexts::nameForCall(call));
        return {};
    default:
        return {};
    }
}

QVariant CallmonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The list shows no header; a screen reader names its columns.
    static const char *const titles[] = { "smart_callstate", "smart_number", "smart_name", "smart_duration" };
    static_assert(std::size(titles) == std::size_t(CallmonitorColumn::Count));
    if (orientation == Qt::Horizontal && role == Qt::AccessibleTextRole && section >= 0
        && section < int(CallmonitorColumn::Count))
        return tr_(QString::fromLatin1(titles[section]));
    return QAbstractTableModel::headerData(section, orientation, role);
}

QIcon CallmonitorTableModel::stateIcon(const QString &callState)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(callState);
    if (found == icons.cend())
        found = icons.insert(callState, QIcon(QStringLiteral(":/callerlist/%1.svg").arg(callState)));
    return *found;
}

void CallmonitorTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

void CallmonitorTableModel::refreshTexts()
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1), { Qt::DisplayRole });
}

} // namespace quorvel
