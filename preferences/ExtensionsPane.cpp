/*
 * Shows the router's extensions table from TelephonySettings, with an editor for the dialling
 * extension and a test button. Edits and clicks go to the settings. refresh runs on
 * controlsChanged, testExtensionChanged and backgroundJobFinished; it copies the extension back
 * and sets which controls are enabled.
 */
#include "ExtensionsPane.h"

#include "LocalizedStrings.h"
#include "TelephonySettings.h"
#include "TelephonyTableModels.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quorvel {

ExtensionsPane::ExtensionsPane(QWidget *page, TelephonySettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_table(new QTableView(page))
    , m_standardExtension(new QLineEdit(page))
    , m_testButton(new QPushButton(tr_(QStringLiteral("pref_testExtension")), page))
{
    auto *layout = new QVBoxLayout(page);
    auto *intro = new QLabel(tr_(QStringLiteral("pref_extensionsIntro")), page);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table->setObjectName(QStringLiteral("extensionTable"));
    m_table->setAccessibleName(tr_(QStringLiteral("extensions")));
    m_table->setModel(settings.extensionTable());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // The Extension column takes the free width, while the number and the two mark columns stay as
    // narrow as their contents.
    m_table->horizontalHeader()->setSectionResizeMode(ExtensionTableModel::Extension, QHeaderView::Stretch);
    for (int column : { ExtensionTableModel::NumberExtension, ExtensionTableModel::EnabledExtension,
             ExtensionTableModel::DefaultExtension })
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr_(QStringLiteral("pref_standardExtension")), page);
    label->setBuddy(m_standardExtension);
    m_standardExtension->setObjectName(QStringLiteral("standardExtension"));
    m_standardExtension->setMaximumWidth(90);
    m_testButton->setObjectName(QStringLiteral("testExtension"));
    row->addWidget(label);
    row->addWidget(m_standardExtension);
    row->addWidget(m_testButton);
    row->addStretch(1);
    layout->addLayout(row);

    // textEdited fires only for typing, not for the setText in refresh, so showing the stored
    // value does not send it back.
    connect(m_standardExtension, &QLineEdit::textEdited, &settings, &TelephonySettings::setStandardExtension);
    connect(m_testButton, &QPushButton::clicked, &settings, &TelephonySettings::testExtension);
    connect(&settings, &TelephonySettings::controlsChanged, this, &ExtensionsPane::refresh);
    connect(&settings, &TelephonySettings::testExtensionChanged, this, &ExtensionsPane::refresh);
    connect(&settings, &TelephonySettings::backgroundJobFinished, this, &ExtensionsPane::refresh);
    refresh();
}

void ExtensionsPane::refresh()
{
    const bool hasLocation = m_settings.location() != nullptr;
    // The text is replaced only when it differs, so a refresh caused by the user's own typing
    // leaves the line and its cursor alone.
    if (m_standardExtension->text() != m_settings.standardExtension())
        m_standardExtension->setText(m_settings.standardExtension());
    m_standardExtension->setEnabled(hasLocation);
    // The test button is off while a test is running. It comes back with the refresh run by
    // testExtensionChanged or backgroundJobFinished.
    m_testButton->setEnabled(hasLocation && !m_settings.isTestingExtension());
}

} // namespace quorvel
