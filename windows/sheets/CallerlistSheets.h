#pragma once

#include <QObject>

#include <memory>

class QWidget;

namespace quorvel {

class AddContactSheet;
class CallerlistRowSheets;
class CallerlistToolbar;
class ExportSheet;
class ExportSheetController;
class ImportSheet;
class ImportSheetController;
class MemoSheet;
class PhonebookSheet;
class PhonebookSheetController;
class QVCallinglistDataSource;
class ReverseSearchSheet;
class StatisticsSheet;
class StatisticsSheetController;

// The sheets of the caller-list window: import, export, statistics and phone book, opened from
// its toolbar for the location current at the opening, and the add-to-address-book,
// reverse-search and memo sheets of the selected row. Their controllers live as long as the
// window, so what the sheets keep between openings survives.
class CallerlistSheets final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallerlistSheets)

public:
    // The data source must have a store, which must outlive the sheets. Made before the sheets,
    // it is deleted before them among the window's children and deletes them first.
    CallerlistSheets(QVCallinglistDataSource &source, QWidget *window);
    ~CallerlistSheets() override;

    // Makes the toolbar items available, opens the sheets from them and gives the list's
    // context menu its reverse search and new memo.
    void attach(CallerlistToolbar &toolbar);

    void openImport();
    void openExport();
    void openStatistics();
    void openPhonebook();

    ImportSheet *importSheet() const { return m_importSheet; }
    ExportSheet *exportSheet() const { return m_exportSheet; }
    StatisticsSheet *statisticsSheet() const { return m_statisticsSheet; }
    PhonebookSheet *phonebookSheet() const { return m_phonebookSheet; }
    CallerlistRowSheets &rowSheets() const { return *m_rows; }
    AddContactSheet *contactSheet() const { return m_contactSheet; }
    ReverseSearchSheet *reverseSearchSheet() const { return m_reverseSearchSheet; }
    MemoSheet *memoSheet() const { return m_memoSheet; }

private:
    QVCallinglistDataSource &m_source;
    std::unique_ptr<ImportSheetController> m_import;
    std::unique_ptr<ExportSheetController> m_export;
    std::unique_ptr<StatisticsSheetController> m_statistics;
    std::unique_ptr<PhonebookSheetController> m_phonebook;
    ImportSheet *m_importSheet;
    ExportSheet *m_exportSheet;
    StatisticsSheet *m_statisticsSheet;
    PhonebookSheet *m_phonebookSheet;
    std::unique_ptr<CallerlistRowSheets> m_rows;
    AddContactSheet *m_contactSheet;
    ReverseSearchSheet *m_reverseSearchSheet;
    MemoSheet *m_memoSheet;
};

} // namespace quorvel
