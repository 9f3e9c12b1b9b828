#include "CallerlistSheets.h"

#include "CallerlistToolbar.h"
#include "ExportSheet.h"
#include "ExportSheetController.h"
#include "ImportSheet.h"
#include "ImportSheetController.h"
#include "PhonebookSheet.h"
#include "PhonebookSheetController.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferencesManager.h"
#include "StatisticsSheet.h"
#include "StatisticsSheetController.h"

#include <QAction>

namespace quorvel {

namespace {

std::shared_ptr<QVPreferences> currentLocation()
{
    return QVPreferencesManager::sharedManager().currentPreferences();
}

} // namespace

CallerlistSheets::CallerlistSheets(QVCallinglistDataSource &source, QWidget *window)
    : QObject(window), m_source(source),
      m_import(std::make_unique<ImportSheetController>(*source.store(), currentLocation())),
      m_export(std::make_unique<ExportSheetController>(*source.store(), currentLocation())),
      m_statistics(std::make_unique<StatisticsSheetController>(*source.store(), currentLocation())),
      m_phonebook(std::make_unique<PhonebookSheetController>(currentLocation())),
      m_importSheet(new ImportSheet(*m_import, window)), m_exportSheet(new ExportSheet(*m_export, window)),
      m_statisticsSheet(new StatisticsSheet(*m_statistics, window)),
      m_phonebookSheet(new PhonebookSheet(*m_phonebook, window))
{
    m_import->setListReload([this] { m_source.updateCallinglist(); });
}

// The sheets go first: they show the controllers.
CallerlistSheets::~CallerlistSheets()
{
    delete m_importSheet;
    delete m_exportSheet;
    delete m_statisticsSheet;
    delete m_phonebookSheet;
}

void CallerlistSheets::attach(CallerlistToolbar &toolbar)
{
    const struct
    {
        ToolbarItem item;
        void (CallerlistSheets::*open)();
    } items[] = {
        { ToolbarItem::Phonebook, &CallerlistSheets::openPhonebook },
        { ToolbarItem::SaveList, &CallerlistSheets::openExport },
        { ToolbarItem::ImportList, &CallerlistSheets::openImport },
        { ToolbarItem::Statistic, &CallerlistSheets::openStatistics },
    };
    for (const auto &entry : items) {
        m_source.setToolbarItemAvailable(entry.item, true);
        connect(toolbar.actionFor(entry.item), &QAction::triggered, this, entry.open);
    }
    toolbar.validate();
}

void CallerlistSheets::openImport()
{
    m_import->setLocation(currentLocation());
    m_importSheet->openImport();
}

void CallerlistSheets::openExport()
{
    m_export->setLocation(currentLocation());
    m_exportSheet->openExport();
}

void CallerlistSheets::openStatistics()
{
    m_statistics->setLocation(currentLocation());
    m_statisticsSheet->openStatistics();
}

void CallerlistSheets::openPhonebook()
{
    m_phonebook->setLocation(currentLocation());
    m_phonebookSheet->openPhonebook();
}

} // namespace quorvel
