#include "QVCallerlistWindow.h"

#include "CallListColumns.h"
#include "CallListModel.h"
#include "CallinglistMethods.h"
#include "GradientTableView.h"
#include "IPhoneTableView.h"
#include "LocalizedStrings.h"
#include "QVBadgeCell.h"
#include "QVCallinglistDataSource.h"
#include "SideTableModel.h"
#include "UserDefaults.h"
#include "ui_NewCallerlist.h"

#include <QHeaderView>
#include <QLocale>
#include <QMenuBar>

namespace quorvel {

QVCallerlistWindow::QVCallerlistWindow(QVCallinglistDataSource &source, QWidget *parent)
    : QMainWindow(parent), m_source(source), m_ui(std::make_unique<Ui::NewCallerlist>())
{
    m_ui->setupUi(this);
    setWindowTitle(tr_(QStringLiteral("callerlistWindowTitle")));
    m_ui->listSearch->setPlaceholderText(tr_(QStringLiteral("callerlistSearch")));
    m_ui->refreshTitle->setText(tr_(QStringLiteral("callerlistLastImport")));
    // The spinner keeps its place while hidden: showing it for a query must not lay the search
    // bar out anew and redraw the list beside it.
    QSizePolicy spinnerPolicy = m_ui->progressList->sizePolicy();
    spinnerPolicy.setRetainSizeWhenHidden(true);
    m_ui->progressList->setSizePolicy(spinnerPolicy);
    m_ui->progressList->hide();
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
    m_ui->splitter->setSizes({ 200, 780 });

    GradientTableView *side = m_ui->sideTable;
    side->setModel(source.sideTableModel());
    side->setItemDelegateForColumn(SideTableModel::Counter, new QVBadgeCell(side));
    side->horizontalHeader()->setSectionResizeMode(SideTableModel::Icon, QHeaderView::Fixed);
    side->horizontalHeader()->setSectionResizeMode(SideTableModel::Title, QHeaderView::Stretch);
    side->horizontalHeader()->setSectionResizeMode(SideTableModel::Counter, QHeaderView::Fixed);
    side->setColumnWidth(SideTableModel::Icon, 28);
    side->setColumnWidth(SideTableModel::Counter, 52);
    side->setMenuProvider([this](int row) { return m_source.sideMenuForRow(row); },
        [this](CallerlistAction action, int row) { m_source.triggerSideAction(action, row); });
    connect(side->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QVCallerlistWindow::sideSelectionChanged);
    // A double click on a smart list edits it (once the editor is there).
    connect(side, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &index) { m_source.triggerSideAction(CallerlistAction::EditSmartList, index.row()); });
    connect(
        source.sideTableModel(), &QAbstractItemModel::modelReset, this, [this] { selectSideRow(m_source.selCLGrp()); });

    IPhoneTableView *list = m_ui->tview;
    list->setModel(source.callListModel());
    // A new page is laid out at once, not at the view's next turn of the event loop: drawn once,
    // instead of once before and once after its scroll range is set.
    connect(source.callListModel(), &QAbstractItemModel::modelReset, list, &QAbstractItemView::doItemsLayout);
    const QList<int> widths { 28, 130, 190, 130, 120, 100, 70 };
    for (int column = 0; column < widths.size(); ++column)
        list->setColumnWidth(column, widths.at(column));
    list->setMenuProvider([this](int row) { return m_source.contextMenuForRow(row); },
        [this](CallerlistAction action, int row) { m_source.triggerListAction(action, row); });
    connect(list, &QAbstractItemView::clicked, this, &QVCallerlistWindow::listClicked);
    connect(list, &IPhoneTableView::pinnedRowClicked, this, &QVCallerlistWindow::listClicked);
    showSavedSortOrder();
    connect(
        list->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &QVCallerlistWindow::sortIndicatorChanged);

    connect(m_ui->listSearch, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_source.startListSearch(text); });

    connect(&source, &QVCallinglistDataSource::sideRowSelected, this, &QVCallerlistWindow::selectSideRow);
    connect(&source, &QVCallinglistDataSource::searchTextReset, this, [this] {
        const QSignalBlocker block(m_ui->listSearch);
        m_ui->listSearch->clear();
    });
    connect(&source, &QVCallinglistDataSource::searchEnabledChanged, m_ui->listSearch, &QWidget::setEnabled);
    connect(&source, &QVCallinglistDataSource::matchTextChanged, m_ui->matchField, &QLabel::setText);
    connect(&source, &QVCallinglistDataSource::queryingChanged, m_ui->progressList, &QWidget::setVisible);
    connect(&source, &QVCallinglistDataSource::refreshDateChanged, this, &QVCallerlistWindow::showRefreshDate);
    connect(&source, &QVCallinglistDataSource::listScrolledToTop, list, &QAbstractItemView::scrollToTop);
    connect(&source, &QVCallinglistDataSource::listDeselected, list, &QAbstractItemView::clearSelection);

    m_ui->menubar->hide();
}

QVCallerlistWindow::~QVCallerlistWindow() = default;

GradientTableView *QVCallerlistWindow::sideTable() const
{
    return m_ui->sideTable;
}

IPhoneTableView *QVCallerlistWindow::listTable() const
{
    return m_ui->tview;
}

QLineEdit *QVCallerlistWindow::searchField() const
{
    return m_ui->listSearch;
}

QLabel *QVCallerlistWindow::matchField() const
{
    return m_ui->matchField;
}

QProgressBar *QVCallerlistWindow::progressList() const
{
    return m_ui->progressList;
}

QLabel *QVCallerlistWindow::refreshDateField() const
{
    return m_ui->refreshDate;
}

QLabel *QVCallerlistWindow::refreshTimeField() const
{
    return m_ui->refreshTime;
}

void QVCallerlistWindow::setSharedMenus(const CallerlistSharedMenus &menus)
{
    QMenuBar *bar = m_ui->menubar;
    bar->clear();
    QMenu *file = bar->addMenu(tr_(QStringLiteral("menuFile")));
    if (menus.quit)
        file->addAction(menus.quit);
    if (menus.latestCalls)
        bar->addMenu(menus.latestCalls);
    QMenu *router = bar->addMenu(tr_(QStringLiteral("menuRouter")));
    for (QMenu *submenu : { menus.locations, menus.extensions }) {
        if (submenu)
            router->addMenu(submenu);
    }
    router->addSeparator();
    for (QAction *action : { menus.wlan, menus.callMonitor, menus.remote }) {
        if (action)
            router->addAction(action);
    }
    bar->show();
}

void QVCallerlistWindow::openCallinglistWindow()
{
    m_source.openCallinglistWindow();
    show();
    raise();
    activateWindow();
}

void QVCallerlistWindow::selectSideRow(int row)
{
    // Chosen by the controller: nothing is asked back.
    m_selectingByCode = true;
    GradientTableView *side = m_ui->sideTable;
    if (row >= 0 && row < side->model()->rowCount())
        side->selectRow(row);
    else
        side->clearSelection();
    m_selectingByCode = false;
    side->viewport()->update();
}

void QVCallerlistWindow::sideSelectionChanged()
{
    if (m_selectingByCode)
        return;
    const int row = m_ui->sideTable->selectedRow();
    if (row < 0 || row == m_source.selCLGrp())
        return;
    if (!m_source.chooseSideRow(row))
        selectSideRow(m_source.selCLGrp());
    m_ui->sideTable->viewport()->update();
}

void QVCallerlistWindow::listClicked(const QModelIndex &index)
{
    if (index.isValid())
        m_source.chooseListRow(index.row());
}

void QVCallerlistWindow::sortIndicatorChanged(int section, Qt::SortOrder order)
{
    if (!m_source.sortListBy(CallListColumns::identifier(section), order == Qt::AscendingOrder))
        showSavedSortOrder();
}

void QVCallerlistWindow::showSavedSortOrder()
{
    // The saved [identifier, ascending]; by date, newest first, without one.
    const QVariantList saved = UserDefaults::standard().value(CallinglistMethods::sortOrderingKey).toList();
    int column = CallListColumns::columnForIdentifier(saved.value(0).toString());
    Qt::SortOrder order = saved.value(1).toBool() ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (column < 0) {
        column = CallListColumns::Date;
        order = Qt::DescendingOrder;
    }
    const QSignalBlocker block(m_ui->tview->horizontalHeader());
    m_ui->tview->horizontalHeader()->setSortIndicator(column, order);
}

void QVCallerlistWindow::showRefreshDate(const QDateTime &date)
{
    const QLocale locale;
    m_ui->refreshDate->setText(locale.toString(date.date(), QLocale::ShortFormat));
    m_ui->refreshTime->setText(locale.toString(date.time(), QLocale::ShortFormat));
}

} // namespace quorvel
