/*
 * Builds the call-by-call part of the telephony preferences page: a use checkbox, a table over the
 * settings' call-by-call model, add, delete and edit buttons, and the sheet that edits an entry.
 * Each user action goes to TelephonySettings, which owns the selected row and signals back.
 * showSelection then mirrors that row in the table, and refresh re-reads the check and enabled
 * states whenever controlsChanged fires. The m_selecting flag breaks the loop between the table's
 * selection and the settings' selection.
 */
#include "CallByCallPane.h"

#include "CallByCallSheet.h"
#include "LocalizedStrings.h"
#include "TelephonySettings.h"
#include "TelephonyTableModels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quorvel {

CallByCallPane::CallByCallPane(QWidget *page, TelephonySettings &settings, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_useCallByCall(new QCheckBox(tr_(QStringLiteral("pref_useCallByCall")), page))
    , m_table(new QTableView(page))
    , m_add(new QPushButton(QStringLiteral("+"), page))
    , m_delete(new QPushButton(QStringLiteral("−"), page))
    , m_edit(new QPushButton(tr_(QStringLiteral("pref_cbcEdit")), page))
    , m_sheet(new CallByCallSheet(settings, window))
{
    m_useCallByCall->setObjectName(QStringLiteral("useCallByCall"));
    m_table->setObjectName(QStringLiteral("callbycallTable"));
    m_table->setAccessibleName(tr_(QStringLiteral("pref_cbcTable")));
    m_add->setObjectName(QStringLiteral("addCallByCall"));
    m_delete->setObjectName(QStringLiteral("deleteCallByCall"));
    m_edit->setObjectName(QStringLiteral("editCallByCall"));
    m_add->setToolTip(tr_(QStringLiteral("pref_cbcAdd")));
    m_delete->setToolTip(tr_(QStringLiteral("pref_cbcDelete")));

    m_table->setModel(settings.callByCallTable());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(CallByCallTableModel::CbcNumber, QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_useCallByCall);
    layout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_edit);
    layout->addLayout(buttons);

    // clicked fires only on user clicks, so refresh setting the check state does not call back
    // into the settings.
    connect(m_useCallByCall, &QCheckBox::clicked, &settings, &TelephonySettings::toogleUseCallByCall);
    connect(m_add, &QPushButton::clicked, &settings, &TelephonySettings::addCallByCall);
    connect(m_delete, &QPushButton::clicked, &settings, &TelephonySettings::deleteCallByCall);
    connect(m_edit, &QPushButton::clicked, &settings, &TelephonySettings::editCallByCall);
    // A double-click first selects the row in the settings, so the edit acts on that row.
    connect(m_table, &QTableView::doubleClicked, &settings, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        m_settings.selectCallByCall(index.row());
        m_settings.editCallByCall();
    });
    // Changes made by showSelection are ignored so they are not sent back, and an empty selection
    // sends -1.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_selecting)
            return;
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        m_settings.selectCallByCall(rows.isEmpty() ? -1 : rows.constFirst().row());
    });
    connect(&settings, &TelephonySettings::callByCallSelectionChanged, this, &CallByCallPane::showSelection);
    connect(&settings, &TelephonySettings::callByCallSheetRequested, m_sheet, &CallByCallSheet::openDraft);
    connect(&settings, &TelephonySettings::controlsChanged, this, &CallByCallPane::refresh);
    // Brings the controls in line with the settings before the first change signal arrives.
    refresh();
}

void CallByCallPane::refresh()
{
    // Without a location the checkbox and the add button are disabled, while the table keeps its
    // state.
    const bool hasLocation = m_settings.location() != nullptr;
    m_useCallByCall->setChecked(m_settings.cbcUse());
    m_useCallByCall->setEnabled(hasLocation);
    m_add->setEnabled(hasLocation);
    showSelection(m_settings.selectedCallByCall());
}

void CallByCallPane::showSelection(int row)
{
    // Set while this code changes the table, so the selection handler does not echo the row back
    // to the settings.
    m_selecting = true;
    if (row < 0)
        m_table->clearSelection();
    else
        m_table->selectRow(row);
    m_selecting = false;
    // Delete and edit need a selected row, so -1 or any other negative row disables both.
    m_delete->setEnabled(row >= 0);
    m_edit->setEnabled(row >= 0);
}

} // namespace quorvel
