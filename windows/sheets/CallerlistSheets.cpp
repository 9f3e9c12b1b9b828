/*
 * Owns the caller-list window's sheets and their controllers, and wires them to the toolbar and
 * the row sheets. The constructor builds a controller for each of import, export, statistics and
 * phone book with the current location, puts a dialog over each, and builds the row sheets with
 * their contact, reverse-search and memo dialogs. attach then makes the toolbar items available
 * and connects them. Each toolbar opening first hands its controller the location current at that
 * moment and then opens the dialog. The row sheets drive their three dialogs by signals, and the
 * destructor deletes every dialog before the controllers and row sheets it refers to are
 * destroyed.
 */
#include "CallerlistSheets.h"

#include "AddContactSheet.h"
#include "CallerlistRowSheets.h"
#include "CallerlistToolbar.h"
#include "ExportSheet.h"
#include "ExportSheetController.h"
#include "ImportSheet.h"
#include "ImportSheetController.h"
#include "LocalizedStrings.h"
#include "MemoSheet.h"
#include "PhonebookSheet.h"
#include "PhonebookSheetController.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferencesManager.h"
#include "ReverseSearchSheet.h"
#include "SheetDialogs.h"
#include "StatisticsSheet.h"
#include "StatisticsSheetController.h"

#include <QAction>

namespace quorvel {

namespace {

// Read anew at construction and at every opening, so a sheet follows a change of the current
// preferences between openings.
std::shared_ptr<QVPreferences> currentLocation()
{
    return QVPreferencesManager::sharedManager().currentPreferences();
}

} // namespace

// Members are built in their declaration order, so each controller exists before the dialog that
// gets a reference to it, and m_rows exists before the contact, reverse-search and memo dialogs
// that take it or its parts. source.store() is dereferenced here, so it must not be null.
CallerlistSheets::CallerlistSheets(QVCallinglistDataSource &source, QWidget *window)
    : QObject(window), m_source(source),
      m_import(std::make_unique<ImportSheetController>(*source.store(), currentLocation())),
      m_export(std::make_unique<ExportSheetController>(*source.store(), currentLocation())),
      m_statistics(std::make_unique<StatisticsSheetController>(*source.store(), currentLocation())),
      m_phonebook(std::make_unique<PhonebookSheetController>(currentLocation())),
      m_importSheet(new ImportSheet(*m_import, window)), m_exportSheet(new ExportSheet(*m_export, window)),
      m_statisticsSheet(new StatisticsSheet(*m_statistics, window)),
      m_phonebookSheet(new PhonebookSheet(*m_phonebook, window)),
      m_rows(std::make_unique<CallerlistRowSheets>(source)),
      m_contactSheet(new AddContactSheet(m_rows->contactSheet(), window)),
      m_reverseSearchSheet(new ReverseSearchSheet(*m_rows, window)),
      m_memoSheet(new MemoSheet(m_rows->memoSheet(), window))
{
    // Gives the import controller a way to have the data source reread the caller list. The lambda
    // captures this, which outlives m_import because this object owns it.
    m_import->setListReload([this] { m_source.updateCallinglist(); });

    CallerlistRowSheets *rows = m_rows.get();
    // The dialog is the context object, so the connection ends when the dialog is deleted. load
    // runs before open on every opening, and the same holds for the reverse-search and memo
    // dialogs below.
    connect(rows, &CallerlistRowSheets::contactSheetOpened, m_contactSheet, [this] {
        m_contactSheet->load();
        m_contactSheet->open();
    });
    // Closing only hides the dialog, so it stays alive for the next opening.
    connect(rows, &CallerlistRowSheets::contactSheetClosed, m_contactSheet, &QWidget::hide);
    connect(m_contactSheet, &AddContactSheet::saveRequested, rows, &CallerlistRowSheets::addContactToAddressbook);
    connect(m_contactSheet, &AddContactSheet::cancelRequested, rows, &CallerlistRowSheets::cancelAddContact);
    // The sheet has closed; what went wrong is shown over the window.
    connect(rows, &CallerlistRowSheets::contactNotSaved, window, [window](const QString &message) {
        SheetDialogs::showFailure(window, tr_(QStringLiteral("addcontacttoab")), message, QStringLiteral("contactNotSaved"));
    });
    connect(rows, &CallerlistRowSheets::reverseSearchOpened, m_reverseSearchSheet, [this] {
        m_reverseSearchSheet->load();
        m_reverseSearchSheet->open();
    });
    connect(rows, &CallerlistRowSheets::reverseSearchClosed, m_reverseSearchSheet, &QWidget::hide);
    connect(rows, &CallerlistRowSheets::memoSheetOpened, m_memoSheet, [this] {
        m_memoSheet->load();
        m_memoSheet->open();
    });
    connect(rows, &CallerlistRowSheets::memoSheetClosed, m_memoSheet, &QWidget::hide);
    connect(m_memoSheet, &MemoSheet::finishedEditing, rows, &CallerlistRowSheets::closeMemo);
}

// The sheets go first: they show the controllers.
CallerlistSheets::~CallerlistSheets()
{
    // Members are destroyed only after this body has run, so deleting the dialogs here keeps the
    // controllers and m_rows alive for as long as any dialog exists.
    delete m_importSheet;
    delete m_exportSheet;
    delete m_statisticsSheet;
    delete m_phonebookSheet;
    delete m_contactSheet;
    delete m_reverseSearchSheet;
    delete m_memoSheet;
}

void CallerlistSheets::attach(CallerlistToolbar &toolbar)
{
    // Pairs each toolbar item with the opener that its trigger runs, so that making the item
    // available and connecting it happen in one loop.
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
    CallerlistRowSheets *rows = m_rows.get();
    m_source.setToolbarItemAvailable(ToolbarItem::AddContact, true);
    // Add contact and reverse search go straight to the row sheets, not through an opener of this
    // class.
    connect(toolbar.actionFor(ToolbarItem::AddContact), &QAction::triggered, rows, &CallerlistRowSheets::addContact);
    m_source.setToolbarItemAvailable(ToolbarItem::ReverseSearch, true);
    connect(toolbar.actionFor(ToolbarItem::ReverseSearch), &QAction::triggered, rows,
        &CallerlistRowSheets::openReverseSearch);
    // The toolbar's memo item reaches the sheet through the data source, as the menus do.
    m_source.setToolbarItemAvailable(ToolbarItem::NewMemo, true);
    // validate runs last, after every item above has been made available.
    rows->attachHooks();
    toolbar.validate();
}

void CallerlistSheets::openImport()
{
    // The location is set before the dialog opens, so the controller's opening works for the
    // preferences that are current now.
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
