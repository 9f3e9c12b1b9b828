/*
 * Presents the listener's monitor calls as a flat table, reading them live from StreamListener
 * instead of keeping a copy. Rows are calls and columns are CallmonitorColumn values; the cell
 * texts come from CallmonitorTexts. reload resets the model when calls come or go, and
 * refreshTexts only signals that the display texts changed, for running durations. stateIcon
 * caches one icon per call state for the whole process.
 */
#include "CallmonitorTableModel.h"

#include "CallerlistImages.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "StreamListener.h"

#include <QHash>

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
    // Only the invisible root has rows; this is a table, not a tree.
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
    // Because rows are read live from the listener, a row the view still holds can lie past the
    // list's end; it gets an empty value and a warning.
    if (index.row() >= calls.size()) {
        qCWarning(lcMonitorWindow) << "Fehler:::" << index.row() << "of" << calls.size() << "calls";
        return {};
    }
    const MonitorCall &call = calls.at(index.row());
    const auto column = CallmonitorColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The state column shows only its picture and has no display text.
        if (column == CallmonitorColumn::CallState)
            return {};
        // The clock is read for each cell, so a running duration is current whenever the view asks
        // for the cell.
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
        if (column == CallmonitorColumn::Party) {
            // The name with the number and label under it.
            const QString number = call.contact.name.isEmpty() ? QString() : CallmonitorTexts::numberWithLabel(call);
            const QString party = CallmonitorTexts::partyForCall(call);
            // convertFromPlainText escapes the text, so markup in a name shows literally, and the
            // newline becomes a line break in the tooltip.
            return Qt::convertFromPlainText(number.isEmpty() ? party : party + QLatin1Char('\n') + number);
        }
        return {};

    default:
        return {};
    }
}

QVariant CallmonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns use the base class's default.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(CallmonitorColumn::Count))
        return QAbstractTableModel::headerData(section, orientation, role);
    // The picture column has no title on the screen; a screen reader names it.
    if (role == Qt::AccessibleTextRole && CallmonitorColumn(section) == CallmonitorColumn::CallState)
        return tr_(QStringLiteral("smart_callstate"));
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return CallmonitorTexts::columnTitle(CallmonitorColumn(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

QIcon CallmonitorTableModel::stateIcon(const QString &callState)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(callState);
    // An icon is built from the resource path only on the first request for a state, e.g.
    // ":/callerlist/2.svg" for "2"; later calls return the cached one.
    if (found == icons.cend())
        found = icons.insert(callState, QIcon(QStringLiteral(":/callerlist/%1.svg").arg(callState)));
    return *found;
}

void CallmonitorTableModel::reload()
{
    // Nothing changes between begin and end: the calls already live in the listener, so the reset
    // only makes views read the rows again.
    beginResetModel();
    endResetModel();
}

void CallmonitorTableModel::refreshTexts()
{
    const int rows = rowCount();
    // An empty table emits nothing, since index(-1, …) would be invalid; otherwise it covers every
    // cell, but only for the display role.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1), { Qt::DisplayRole });
}

} // namespace quorvel
