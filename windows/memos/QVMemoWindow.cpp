/*
 * Connects the memo list window to its QVMemoDataSource, which holds the memos, the selection and
 * the shown details. The constructor sets up the generated interface and hands the table the
 * source's model. It forwards search text and toolbar actions to the source, and opens or hides
 * the edit and export sheets when the source signals. Selection runs both ways: selectRows copies
 * the source's selected rows into the view, and selectionChanged sends the view's rows back and
 * picks the memo whose details are shown. m_selecting stops each direction from feeding back into
 * the other.
 */
#include "QVMemoWindow.h"

#include "DesktopAccess.h"
#include "LocalizedStrings.h"
#include "MemoExportSheet.h"
#include "MemoPrinting.h"
#include "MemoSheet.h"
#include "MemoTableModel.h"
#include "MemoToolbar.h"
#include "OutsideText.h"
#include "PaletteTones.h"
#include "PersonImages.h"
#include "QVMemoDataSource.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"
#include "ui_NewMemo.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>

namespace quorvel {

QVMemoWindow::QVMemoWindow(QVMemoDataSource &source, QWidget *parent)
    : QMainWindow(parent)
    , m_source(source)
    , m_ui(std::make_unique<Ui::NewMemo>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    // The menu title's key is reused as the window title, with its keyboard mnemonic taken out.
    setWindowTitle(WindowKeys::withoutMnemonic(tr_(QStringLiteral("menuMemos"))));
    // Memo texts, names and numbers come from outside: never read as markup.
    for (QLabel *label : { m_ui->_memoDate, m_ui->_memoName, m_ui->_memoNumber, m_ui->_memoSubject }) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Each title label is the translated key with a colon added, e.g. "Name:".
    m_ui->nameTitle->setText(tr_(QStringLiteral("title_name")) + QLatin1Char(':'));
    m_ui->numberTitle->setText(tr_(QStringLiteral("title_number")) + QLatin1Char(':'));
    m_ui->dateTitle->setText(tr_(QStringLiteral("title_date")) + QLatin1Char(':'));
    m_ui->subjectTitle->setText(tr_(QStringLiteral("subject")) + QLatin1Char(':'));
    m_ui->_memoSearch->setPlaceholderText(tr_(QStringLiteral("memoSearch")));
    // A screen reader names the list, the search field and the note, whose labels are pictures
    // or hints.
    m_ui->_memoSearch->setAccessibleName(tr_(QStringLiteral("memoSearch")));
    m_ui->_memoTable->setAccessibleName(tr_(QStringLiteral("callmonitorMemos")));
    m_ui->_memoNote->setAccessibleName(tr_(QStringLiteral("note")));
    // The memo sheet is paper: the palette's list colours, light or dark as the desktop's are.
    PaletteTones::usePaper(this);

    QTableView *table = m_ui->_memoTable;
    table->setModel(source.tableModel());
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Widths are in pixels; because the last section stretches, the remaining columns take the
    // rest of the width.
    table->setColumnWidth(MemoTableModel::Name, 180);
    table->setColumnWidth(MemoTableModel::Title, 260);
    // Only user changes should reach the source; selectRows sets m_selecting so that changes it
    // makes are ignored in selectionChanged.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QVMemoWindow::selectionChanged);
    // Each keystroke in the search field starts a new search in the source.
    connect(m_ui->_memoSearch, &QLineEdit::textChanged, &source, &QVMemoDataSource::searchMemo);

    m_toolbar = new MemoToolbar(source, this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    connect(m_toolbar->actionFor(MemoToolbarItem::Edit), &QAction::triggered, &source, &QVMemoDataSource::openMemo);
    connect(m_toolbar->actionFor(MemoToolbarItem::Delete), &QAction::triggered, &source, &QVMemoDataSource::deleteMemo);
    connect(m_toolbar->actionFor(MemoToolbarItem::Export), &QAction::triggered, &source, &QVMemoDataSource::openExport);
    connect(m_toolbar->actionFor(MemoToolbarItem::Print), &QAction::triggered, this, &QVMemoWindow::printMemos);

    m_editSheet = new MemoSheet(source.editSheet(), this);
    m_editSheet->setWindowTitle(tr_(QStringLiteral("editMemo")));
    // When the sheet reports that editing has finished, the source closes the memo; the source
    // then emits editSheetClosed, which hides the sheet.
    connect(m_editSheet, &MemoSheet::finishedEditing, &source, &QVMemoDataSource::closeMemo);
    connect(&source, &QVMemoDataSource::editSheetOpened, this, [this] {
        // The sheet loads the source's edit data before it opens, so it never shows the previous
        // memo's fields.
        m_editSheet->load();
        m_editSheet->open();
    });
    connect(&source, &QVMemoDataSource::editSheetClosed, m_editSheet, &QWidget::hide);
    m_exportSheet = new MemoExportSheet(source, this);
    connect(&source, &QVMemoDataSource::exportSheetOpened, m_exportSheet, &MemoExportSheet::openExport);

    connect(&source, &QVMemoDataSource::windowRequested, this, &QVMemoWindow::showWindow);
    connect(&source, &QVMemoDataSource::searchTextSet, this, [this](const QString &text) {
        // Blocking the field's signals keeps this setText from emitting textChanged, which would
        // start searchMemo a second time for text the source has just set.
        const QSignalBlocker block(m_ui->_memoSearch);
        m_ui->_memoSearch->setText(text);
    });
    // A new list clears the view's selection; the controller's selection stands meanwhile.
    connect(source.tableModel(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_selecting = true; });
    // After the list reloads, the controller's rows are selected again; selectRows also clears
    // m_selecting, which the reset set.
    connect(&source, &QVMemoDataSource::memosChanged, this, &QVMemoWindow::selectRows);
    connect(&source, &QVMemoDataSource::detailsChanged, this, &QVMemoWindow::showDetails);
    // The view and the details take the source's current state here, before any signal has
    // arrived.
    selectRows();
    showDetails();

    WindowKeys::findGoesTo(this, m_ui->_memoSearch);
    WindowKeys::clearOnEscape(m_ui->_memoSearch);
    WindowKeys::closeWithKeys(this);
    // The window's geometry is kept under the key "Memos".
    WindowPlacement::keepGeometry(this, QStringLiteral("Memos"));
}

QVMemoWindow::~QVMemoWindow() = default;

void QVMemoWindow::showWindow()
{
    show();
    // raise and activateWindow bring a window that is already shown to the front and give it the
    // keys.
    raise();
    activateWindow();
}

void QVMemoWindow::showDetails()
{
    const MemoDetails &details = m_source.shownDetails();
    m_ui->_memoDate->setText(details.date);
    // Name, number and subject pass through OutsideText::shown; the date is set as it is.
    m_ui->_memoName->setText(OutsideText::shown(details.name));
    m_ui->_memoNumber->setText(OutsideText::shown(details.number));
    m_ui->_memoSubject->setText(OutsideText::shown(details.subject));
    PersonImages::setImageForPersonID(details.personId, m_ui->_memoImage, true);
    m_ui->_memoNote->setPlainText(details.body);
    // repaint paints the note immediately instead of waiting for the event loop's next update.
    m_ui->_memoNote->repaint();
}

void QVMemoWindow::selectRows()
{
    // The controller keeps the selection by memo; the view follows it after a reload.
    m_selecting = true;
    QItemSelectionModel *selection = m_ui->_memoTable->selectionModel();
    // Clearing the selection emits selectionChanged, which returns early because m_selecting is
    // set.
    selection->clearSelection();
    for (int row : m_source.selectedRows()) {
        selection->select(m_source.tableModel()->index(row, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_selecting = false;
    m_toolbar->validate();
}

void QVMemoWindow::selectionChanged()
{
    if (m_selecting)
        return;
    QList<int> rows;
    for (const QModelIndex &index : m_ui->_memoTable->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows comes in the order the rows were selected, so it is sorted to give the source
    // ascending rows and to make last() the lowest row on screen.
    std::sort(rows.begin(), rows.end());
    m_source.setSelectedRows(rows);
    const QModelIndex current = m_ui->_memoTable->currentIndex();
    // The details follow the current row if it is selected, else the last selected row, else -1
    // for none. Example: rows {2,5,7} with current 5 shows memo 5; with current 3 it shows 7; with
    // no rows it passes -1.
    m_source.updateMemoDetails(rows.contains(current.row()) ? current.row() : (rows.isEmpty() ? -1 : rows.last()));
    m_toolbar->validate();
}

void QVMemoWindow::printMemos()
{
    // The source builds the HTML, and MemoPrinting asks for a printer and prints it with this
    // window as parent.
    MemoPrinting::printHTML(m_source.printHTML(), this);
}

} // namespace quorvel
