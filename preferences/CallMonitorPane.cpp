/*
 * Builds the call-monitor page from three groups and keeps it in step with TelephonySettings. User
 * clicks go straight to the settings' slots. The settings' controlsChanged signal runs refresh,
 * which pulls the state back into the controls. Without a current location the announce and switch
 * controls are disabled, and the hide table follows hideCallsEnabled().
 */
#include "CallMonitorPane.h"

#include "LocalizedStrings.h"
#include "TelephonySettings.h"
#include "TelephonyTableModels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Makes a table that only displays: no selection, no row numbers, and every column sized to its
// contents except stretchColumn, which takes the remaining width.
QTableView *numberTable(QWidget *parent, QAbstractItemModel *model, const QString &name, int stretchColumn)
{
    auto *table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    return table;
}

} // namespace

CallMonitorPane::CallMonitorPane(QWidget *page, TelephonySettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_callmonitorType(new QButtonGroup(this))
    , m_callmonitorSwitch(new QCheckBox(tr_(QStringLiteral("pref_callmonitorSwitch")), page))
    , m_autoClose(new QCheckBox(tr_(QStringLiteral("pref_autoClose")), page))
    , m_useCallmonitor(new QCheckBox(tr_(QStringLiteral("pref_useCallmonitor")), page))
{
    auto *layout = new QVBoxLayout(page);

    auto *announce = new QGroupBox(tr_(QStringLiteral("pref_announceGroup")), page);
    auto *announceLayout = new QVBoxLayout(announce);
    const char *rows[] = { "pref_announceWindow", "pref_announceNotifier", "pref_announceCentre" };
    // Each button's id equals its row, 0 to 2. idClicked passes this id to toogleCallmonitorType,
    // and refresh compares it with callmonitorType().
    for (int row = 0; row < 3; ++row) {
        auto *button = new QRadioButton(tr_(QString::fromLatin1(rows[row])), announce);
        button->setObjectName(QStringLiteral("callmonitorType%1").arg(row));
        m_callmonitorType->addButton(button, row);
        announceLayout->addWidget(button);
    }
    m_callmonitorSwitch->setObjectName(QStringLiteral("callmonitorSwitch"));
    m_autoClose->setObjectName(QStringLiteral("settingsCloseAutomatically"));
    announceLayout->addWidget(m_autoClose);
    announceLayout->addWidget(m_callmonitorSwitch);
    layout->addWidget(announce);

    auto *hide = new QGroupBox(tr_(QStringLiteral("pref_hideGroup")), page);
    auto *hideLayout = new QVBoxLayout(hide);
    m_useCallmonitor->setObjectName(QStringLiteral("useCallmonitor"));
    m_hideCallsTable = numberTable(hide, settings.hideCallsTable(), QStringLiteral("hideCallsTable"),
        HideCallsTableModel::HideNumber);
    hideLayout->addWidget(m_useCallmonitor);
    hideLayout->addWidget(m_hideCallsTable);
    // Both number groups get stretch 1, so they share any extra height equally while the announce
    // group keeps its size.
    layout->addWidget(hide, 1);

    auto *filter = new QGroupBox(tr_(QStringLiteral("pref_filterGroup")), page);
    auto *filterLayout = new QVBoxLayout(filter);
    m_filterTable = numberTable(filter, settings.filterTable(), QStringLiteral("settingsFilter"),
        LineFilterTableModel::FilterNumber);
    filterLayout->addWidget(m_filterTable);
    layout->addWidget(filter, 1);

    connect(m_callmonitorType, &QButtonGroup::idClicked, &settings, &TelephonySettings::toogleCallmonitorType);
    connect(m_autoClose, &QCheckBox::clicked, &settings, &TelephonySettings::toggleAutoclose);
    connect(m_callmonitorSwitch, &QCheckBox::clicked, &settings, &TelephonySettings::toogleCallmonitor);
    connect(m_useCallmonitor, &QCheckBox::clicked, &settings, &TelephonySettings::toogleUseCallmonitor);
    connect(&settings, &TelephonySettings::controlsChanged, this, &CallMonitorPane::refresh);
    // Runs once now so the controls match the settings before the first change arrives.
    refresh();
}

void CallMonitorPane::refresh()
{
    const bool hasLocation = m_settings.location() != nullptr;
    // Each button is blocked while it is set, so a check made here does not reach a connection as
    // if the user had chosen it. A type can be selected only with a location and when the settings
    // allow that row.
    for (QAbstractButton *button : m_callmonitorType->buttons()) {
        const int row = m_callmonitorType->id(button);
        const QSignalBlocker block(button);
        button->setEnabled(hasLocation && m_settings.isCallmonitorTypeEnabled(row));
        button->setChecked(row == m_settings.callmonitorType());
    }
    // Only clicked is wired for these boxes, and setChecked never emits it, so the checks below
    // need no blocker.
    for (QCheckBox *box : { m_autoClose, m_callmonitorSwitch, m_useCallmonitor }) {
        const QSignalBlocker block(box);
        box->setEnabled(hasLocation);
    }
    m_autoClose->setChecked(m_settings.autoClose());
    // Both boxes show useCallmonitor(): the switch in the announce group and the box in the hide
    // group mirror the same value.
    m_callmonitorSwitch->setChecked(m_settings.useCallmonitor());
    m_useCallmonitor->setChecked(m_settings.useCallmonitor());
    m_hideCallsTable->setEnabled(m_settings.hideCallsEnabled());
}

} // namespace quorvel
