/*
 * Implements the four telephony tables as thin views over TelephonySettings. Each row count and
 * cell is read from the settings' current lists on every call, so the models keep no copy of the
 * data. A check-box click reaches setData, is gated by flags, and is handed to the matching toggle
 * of the settings, which edits the location and resets the models around the change. While the
 * router's extensions or own numbers are awaited, the affected check columns lose ItemIsEnabled,
 * so a click cannot be undone by the answer. Header texts come from localization keys held by the
 * shared base.
 */
#include "TelephonyTableModels.h"

#include "LocalizedStrings.h"
#include "TelephonySettings.h"

namespace quorvel {

namespace {

// Returns the Qt::CheckState enum in a QVariant, which is what views read for Qt::CheckStateRole,
// rather than a bool.
QVariant checkState(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

// True only for a valid index in the given column, the check-state role and a value that is
// present. Callers never read the value itself, because the settings toggle rather than set, so an
// accepted click always flips the stored flag.
bool isCheckClick(const QModelIndex &index, const QVariant &value, int role, int column)
{
    return index.isValid() && role == Qt::CheckStateRole && index.column() == column && value.isValid();
}

} // namespace

TelephonyTableModel::TelephonyTableModel(TelephonySettings &settings, QStringList headerKeys, QObject *parent)
    : QAbstractTableModel(parent)
    , m_settings(settings)
    , m_headerKeys(std::move(headerKeys))
{
}

int TelephonyTableModel::columnCount(const QModelIndex &parent) const
{
    // Only the invisible root has children. The column count is the number of header keys: 4 for
    // extensions, 2 for hide calls, 2 for the filter, 5 for call by call.
    return parent.isValid() ? 0 : static_cast<int>(m_headerKeys.size());
}

QVariant TelephonyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and horizontal sections outside the keys are left to the base
    // class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headerKeys.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return tr_(m_headerKeys.at(section));
}

// Extensions ------------------------------------------------------------------------------------

ExtensionTableModel::ExtensionTableModel(TelephonySettings &settings, QObject *parent)
    : TelephonyTableModel(settings,
          { QStringLiteral("pref_extensionTitle"), QStringLiteral("pref_extensionNumber"),
              QStringLiteral("pref_extensionShow"), QStringLiteral("pref_extensionDefault") },
          parent)
{
}

int ExtensionTableModel::rowCount(const QModelIndex &parent) const
{
    // The settings bracket each list change with beginReset and endReset, so this count is always
    // the list's current size when a view asks.
    return parent.isValid() ? 0 : static_cast<int>(m_settings.extensions().size());
}

QVariant ExtensionTableModel::data(const QModelIndex &index, int role) const
{
    // With IndexIsValid, checkIndex also checks that the row and column lie inside the current
    // counts, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ExtensionEntry &entry = m_settings.extensions().at(index.row());
    // Default is derived, not stored: a row is default when its internal number equals the
    // location's dial port. The isEmpty test keeps an entry with no number from matching the ""
    // that dialPort returns without a location. Example: with dial port "21", only the row whose
    // intern is "21" is checked.
    const bool isDefault = entry.intern == m_settings.dialPort() && !entry.intern.isEmpty();
    switch (index.column()) {
    case Extension:
        // The text columns give the same value for display and raw roles; every other role gets an
        // invalid QVariant.
        return role == Qt::DisplayRole || role == RawValueRole ? QVariant(entry.title) : QVariant();
    case NumberExtension:
        return role == Qt::DisplayRole || role == RawValueRole ? QVariant(entry.intern) : QVariant();
    case EnabledExtension:
        if (role == Qt::CheckStateRole)
            return checkState(entry.show);
        return role == RawValueRole ? QVariant(entry.show) : QVariant();
    case DefaultExtension:
        if (role == Qt::CheckStateRole)
            return checkState(isDefault);
        return role == RawValueRole ? QVariant(isDefault) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags ExtensionTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return flags;
    // Only the two check columns are checkable. While extensions load they stay checkable but lose
    // ItemIsEnabled, so views grey them out and setData refuses them.
    if (index.column() == EnabledExtension || index.column() == DefaultExtension) {
        flags |= Qt::ItemIsUserCheckable;
        if (m_settings.isLoadingExtensions())
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

bool ExtensionTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // setData asks flags itself, so a disabled cell also rejects edits that do not come through a
    // view.
    if (!(flags(index) & Qt::ItemIsEnabled))
        return false;
    if (isCheckClick(index, value, role, EnabledExtension)) {
        m_settings.toogleExtension(index.row());
        return true;
    }
    if (isCheckClick(index, value, role, DefaultExtension)) {
        m_settings.toogleDefaultExtension(index.row());
        return true;
    }
    return false;
}

// Hide calls ------------------------------------------------------------------------------------

HideCallsTableModel::HideCallsTableModel(TelephonySettings &settings, QObject *parent)
    : TelephonyTableModel(settings, { QStringLiteral("pref_hideNumber"), QStringLiteral("pref_hideEnabled") }, parent)
{
}

int HideCallsTableModel::rowCount(const QModelIndex &parent) const
{
    // Rows come from the online lines, while the filter table uses all lines, so the two tables
    // can have different row counts.
    return parent.isValid() ? 0 : static_cast<int>(m_settings.linesOnline().size());
}

QVariant HideCallsTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LineEntry &line = m_settings.linesOnline().at(index.row());
    switch (index.column()) {
    case HideNumber:
        if (role == Qt::DisplayRole)
            return TelephonySettings::lineText(line);
        return role == RawValueRole ? QVariant(line.line) : QVariant();
    case HideEnabled:
        if (role == Qt::CheckStateRole)
            return checkState(line.hideMonitor);
        return role == RawValueRole ? QVariant(line.hideMonitor) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags HideCallsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == HideEnabled) {
        flags |= Qt::ItemIsUserCheckable;
        // Disabled while own numbers load and also while the use-call-monitor box is off, since
        // hideCallsEnabled mirrors that switch.
        if (m_settings.isLoadingLines() || !m_settings.hideCallsEnabled())
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

bool HideCallsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!(flags(index) & Qt::ItemIsEnabled) || !isCheckClick(index, value, role, HideEnabled))
        return false;
    m_settings.toogleHideLine(index.row());
    return true;
}

// Caller-list filter ----------------------------------------------------------------------------

LineFilterTableModel::LineFilterTableModel(TelephonySettings &settings, QObject *parent)
    : TelephonyTableModel(settings, { QStringLiteral("pref_filterCheck"), QStringLiteral("pref_filterNumber") }, parent)
{
}

int LineFilterTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_settings.lines().size());
}

QVariant LineFilterTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LineEntry &line = m_settings.lines().at(index.row());
    switch (index.column()) {
    case Check:
        if (role == Qt::CheckStateRole)
            return checkState(line.hideList);
        return role == RawValueRole ? QVariant(line.hideList) : QVariant();
    case FilterNumber:
        return role == Qt::DisplayRole || role == RawValueRole ? QVariant(line.line) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags LineFilterTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Check) {
        flags |= Qt::ItemIsUserCheckable;
        // Only a pending load of own numbers disables this column; unlike the hide-calls table, it
        // does not depend on the call-monitor switch.
        if (m_settings.isLoadingLines())
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

bool LineFilterTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!(flags(index) & Qt::ItemIsEnabled) || !isCheckClick(index, value, role, Check))
        return false;
    m_settings.toogleFilter(index.row());
    return true;
}

// Call by call ----------------------------------------------------------------------------------

CallByCallTableModel::CallByCallTableModel(TelephonySettings &settings, QObject *parent)
    : TelephonyTableModel(settings,
          { QStringLiteral("pref_cbcFrom"), QStringLiteral("pref_cbcTo"), QStringLiteral("pref_cbcDay"),
              QStringLiteral("pref_cbcZone"), QStringLiteral("pref_cbcPrefix") },
          parent)
{
}

// Read-only: there is no flags or setData override, and rules change only through the settings'
// call-by-call sheet.
int CallByCallTableModel::rowCount(const QModelIndex &parent) const
{
    // callByCallRows returns a new list by value, so each call builds the rules afresh.
    return parent.isValid() ? 0 : static_cast<int>(m_settings.callByCallRows().size());
}

QVariant CallByCallTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // There are no check columns here, so any other role is refused before the list is built.
    if (role != Qt::DisplayRole && role != RawValueRole)
        return {};
    // The list is copied once per call, and the row is checked against this copy before it is
    // used.
    const QList<CallByCallRow> rules = m_settings.callByCallRows();
    if (index.row() >= rules.size())
        return {};
    const CallByCallRow &rule = rules.at(index.row());
    // For day and zone, the raw role gives the integer code for sorting and display gives the
    // localized text. Hours and prefix are the same in both roles.
    const bool raw = role == RawValueRole;
    switch (index.column()) {
    case CbcFrom:
        return rule.firstHour;
    case CbcTo:
        return rule.stopHour;
    case CbcDay:
        return raw ? QVariant(rule.dayKind) : QVariant(TelephonySettings::dayText(rule.dayKind));
    case CbcTyp:
        return raw ? QVariant(rule.zone) : QVariant(TelephonySettings::zoneText(rule.zone));
    case CbcNumber:
        return rule.prefix;
    default:
        return {};
    }
}

} // namespace quorvel
