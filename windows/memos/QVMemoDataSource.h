#pragma once

#include "CallMemos.h"
#include "MemoSheetController.h"
#include "Result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace quorvel {

class MemoTableModel;
class QVCallinglist;

// What the memo window's detail fields show for one memo.
struct MemoDetails
{
    QString date;
    QString name;
    QString number;
    QString subject;
    QString body;
    QString personId; // the picture's person, "" for none

    bool operator==(const MemoDetails &) const = default;
};

// The memo window's toolbar items.
enum class MemoToolbarItem { Edit, Delete, Export, Print };

// The memo window without its widgets: the shown memos of the current location, the search,
// the selection, the details of one memo, editing, deleting, the export and the printed text.
// The window forwards its events here and follows the signals. Main thread only.
class QVMemoDataSource final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVMemoDataSource)

public:
    // The store must outlive the controller; without one every list is empty.
    explicit QVMemoDataSource(QVCallinglist *store, QObject *parent = nullptr);
    ~QVMemoDataSource() override;

    // The program's controller over the shared store, made on first use; lives until the end.
    static QVMemoDataSource &sharedController();

    MemoTableModel *tableModel() const { return m_model.get(); }
    const QList<MemoRow> &memos() const { return m_memos; }
    void setMemos(const QList<MemoRow> &memos);

    // --- Opening ---
    // All memos, the search field emptied, the window shown.
    void openMemoWindow();
    // Searches for the text; with ifEmpty false the window is not shown when nothing matches.
    void openMemoWindowWithSearchString(const QString &text, bool ifEmpty);
    void openMemoWindowWithSearchString(const QString &text);

    // --- List and search ---
    // All memos of the current location; the details of the selected row.
    void reloadMemos();
    // The memos matching the text in any column; the first hit selected and shown.
    void searchMemo(const QString &text);
    QString searchText() const { return m_searchText; }

    // --- Selection and details ---
    // Kept by memo, so that a reload that moves the rows keeps the same memos selected.
    void setSelectedRows(const QList<int> &rows);
    QList<int> selectedRows() const;
    bool validateToolbarItem(MemoToolbarItem item) const;
    MemoDetails detailsForRow(int row) const;
    const MemoDetails &shownDetails() const { return m_details; }
    void updateMemoDetails(int row);

    // --- Editing and deleting the selected memo ---
    MemoSheetController &editSheet() { return m_editSheet; }
    bool isEditSheetOpen() const { return m_editing; }
    // Opens the edit sheet on the one selected memo; false when none or it is gone.
    bool openMemo();
    // Saves the sheet's texts into the memo it was opened with, then shows all memos.
    void closeMemo();
    void deleteMemo();

    // --- Export and printing of the shown memos ---
    void openExport();
    QString exportCSV(const QStringList &tokens, const QString &delimiter, const QString &enclosure) const;
    // Written atomically as UTF-8.
    Result<void> exportCSVFileToPath(
        const QString &path, const QStringList &tokens, const QString &delimiter, const QString &enclosure) const;
    QString printHTML() const;

signals:
    void windowRequested();
    // The search field shows this text (set by code, not typed).
    void searchTextSet(const QString &text);
    // The list was replaced; the view selects selectedRows() again.
    void memosChanged();
    void detailsChanged();
    void editSheetOpened();
    void editSheetClosed();
    void exportSheetOpened();

private:
    QString profile() const;
    QList<MemoDetailRow> shownDetailRows() const;

    QVCallinglist *m_store;
    std::unique_ptr<MemoTableModel> m_model;
    QList<MemoRow> m_memos;
    QString m_searchText;
    QList<qint64> m_selectedIds;
    MemoDetails m_details;
    MemoSheetController m_editSheet;
    bool m_editing = false;
};

} // namespace quorvel
