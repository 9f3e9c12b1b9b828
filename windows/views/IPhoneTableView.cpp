#include "IPhoneTableView.h"

#include "CallListDelegate.h"
#include "CallerlistRoles.h"
#include "ContextMenus.h"
#include "DesktopAccess.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

namespace quorvel {

// Draws the pinned header over the viewport's top edge.
class PinnedRowOverlay final : public QWidget
{
public:
    explicit PinnedRowOverlay(IPhoneTableView &view) : QWidget(view.viewport()), m_view(view)
    {
        // It covers its place whole: redrawing it (at every scroll step and new page) leaves
        // the list beneath alone instead of drawing the list's rows there first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

    int row = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QAbstractItemModel *model = m_view.model();
        if (!model || row < 0)
            return;
        QPainter painter(this);
        const QHeaderView *header = m_view.horizontalHeader();
        QStyleOptionViewItem option;
        option.initFrom(&m_view);
        option.font = m_view.font();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            option.rect = QRect(m_view.columnViewportPosition(column), 0, m_view.columnWidth(column), height());
            CallListDelegate::paintGroupRow(&painter, option, model->index(row, column));
        }
        // The band goes on where the columns end short of the edge.
        const int end = header->length() - header->offset();
        if (end < width()) {
            option.rect = QRect(end, 0, width() - end, height());
            CallListDelegate::paintGroupRow(&painter, option, QModelIndex());
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && m_view.model() && row >= 0)
            emit m_view.pinnedRowClicked(m_view.model()->index(row, 0));
    }

private:
    IPhoneTableView &m_view;
};

// The column header's own model: the list's columns and their titles without its rows. A new
// page resets the list's model; the header, on this model, keeps its sections, sizes, sort
// indicator and measured size through it instead of being laid out anew at every page.
class ColumnHeaderModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setSource(QAbstractItemModel *source)
    {
        beginResetModel();
        if (m_source)
            disconnect(m_source, nullptr, this, nullptr);
        m_source = source;
        m_columns = source ? source->columnCount() : 0;
        m_titles = titles();
        if (source) {
            connect(source, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    if (orientation == Qt::Horizontal) {
                        m_titles = titles();
                        emit headerDataChanged(orientation, first, last);
                    }
                });
            connect(source, &QAbstractItemModel::modelReset, this, &ColumnHeaderModel::follow);
            connect(source, &QAbstractItemModel::layoutChanged, this, &ColumnHeaderModel::follow);
            connect(source, &QAbstractItemModel::columnsInserted, this, &ColumnHeaderModel::follow);
            connect(source, &QAbstractItemModel::columnsRemoved, this, &ColumnHeaderModel::follow);
            connect(source, &QAbstractItemModel::columnsMoved, this, &ColumnHeaderModel::follow);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex & = {}) const override { return 0; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (!m_source || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        return m_source->headerData(section, orientation, role);
    }

private:
    // The source's columns changed, or it was reset (which may bring other titles without
    // saying so): only a change reaches the header.
    void follow()
    {
        const int columns = m_source->columnCount();
        if (columns != m_columns) {
            beginResetModel();
            m_columns = columns;
            m_titles = titles();
            endResetModel();
            return;
        }
        QList<QVariant> now = titles();
        if (now != m_titles) {
            m_titles = std::move(now);
            if (m_columns > 0)
                emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
        }
    }

    // Per section: title, font and whether it has an icon, which is what the header measures.
    QList<QVariant> titles() const
    {
        QList<QVariant> result;
        if (!m_source)
            return result;
        result.reserve(m_columns * 3);
        for (int section = 0; section < m_columns; ++section) {
            result << m_source->headerData(section, Qt::Horizontal, Qt::DisplayRole)
                   << m_source->headerData(section, Qt::Horizontal, Qt::FontRole)
                   << m_source->headerData(section, Qt::Horizontal, Qt::DecorationRole).isValid();
        }
        return result;
    }

    QPointer<QAbstractItemModel> m_source;
    int m_columns = 0;
    QList<QVariant> m_titles;
};

namespace {

// The rows carry no header of their own; a hidden header would be laid out by name at every
// new page, so it stays shown at no width instead, and is never drawn.
class NoRowHeaderView final : public QHeaderView
{
public:
    explicit NoRowHeaderView(QWidget *parent) : QHeaderView(Qt::Vertical, parent) { setMaximumWidth(0); }

    QSize sizeHint() const override { return QSize(0, 0); }

protected:
    // Nothing of its own to lay out: its scroll bars are off, its sections of fixed size, and it
    // has no width. Qt would lay them out again at every new page.
    void updateGeometries() override { }
};

} // namespace

IPhoneTableView::IPhoneTableView(QWidget *parent)
    : QTableView(parent), m_overlay(new PinnedRowOverlay(*this)), m_columns(new ColumnHeaderModel(this))
{
    // Horizontal lines only, one under each call row (paintEvent).
    setShowGrid(false);
    setItemDelegate(new CallListDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalHeader(new NoRowHeaderView(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(callHeight());
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { m_overlay->update(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { m_overlay->update(); });
}

IPhoneTableView::~IPhoneTableView() = default;

void IPhoneTableView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    m_groupRows = dynamic_cast<const GroupRows *>(model);
    m_columns->setSource(model);
    horizontalHeader()->setModel(m_columns);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, [this] { applyRowHeights(); });
    // Rows put in get their heights; the others keep theirs, also when rows go.
    connect(model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { applyRowHeights(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { updatePinnedRow(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { updatePinnedRow(); });
    applyRowHeights();
}

void IPhoneTableView::setMenuProvider(MenuProvider provider, MenuHandler handler)
{
    m_menuProvider = std::move(provider);
    m_menuHandler = std::move(handler);
}

bool IPhoneTableView::isGroupRow(int row) const
{
    const QAbstractItemModel *m = model();
    if (!m || row < 0 || row >= m->rowCount())
        return false;
    return m_groupRows ? m_groupRows->isGroupRow(row) : m->index(row, 0).data(GroupRowRole).toBool();
}

void IPhoneTableView::applyRowHeights(int first, int last)
{
    // Only the headers differ from the default height, so a long list costs one pass. A new list
    // finds the rows at the heights the last one left (the header view keeps its sections'
    // sizes through a reset): a call where the last list had a day header would keep the
    // header's height, so every row is given its own.
    QAbstractItemModel *m = model();
    const int rows = m ? m->rowCount() : 0;
    const int end = last < 0 ? rows : std::min(last + 1, rows);
    bool resized = false;
    {
        // Told of a resized row, the table lays itself out again at its next turn of the event
        // loop, mostly after the new rows were drawn: its scroll bars and frame would be drawn a
        // second time for each new page. The heights are set quietly instead, and laid out with
        // the rows that came (a new page is laid out at once, more rows at the next turn).
        const QSignalBlocker quiet(verticalHeader());
        const int headerHeight = groupHeight();
        const int callHeight = verticalHeader()->defaultSectionSize();
        for (int row = std::max(first, 0); row < end; ++row) {
            const int height = isGroupRow(row) ? headerHeight : callHeight;
            if (rowHeight(row) != height) {
                setRowHeight(row, height);
                resized = true;
            }
        }
    }
    if (resized)
        scheduleDelayedItemsLayout();
    updatePinnedRow();
}

int IPhoneTableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int IPhoneTableView::pinnedRow() const
{
    return m_overlay->isHidden() ? -1 : m_overlay->row;
}

QRect IPhoneTableView::pinnedRect() const
{
    return pinnedRow() >= 0 ? m_overlay->geometry() : QRect();
}

void IPhoneTableView::updatePinnedRow()
{
    const int first = model() ? rowAt(0) : -1;
    int group = first;
    while (group >= 0 && !isGroupRow(group))
        --group;
    if (first < 0 || group < 0) {
        m_overlay->row = -1;
        m_overlay->hide();
        return;
    }
    // The next header pushes the pinned one up as it reaches the top.
    int top = 0;
    const int rows = model()->rowCount();
    for (int next = first + 1; next < rows; ++next) {
        const int y = rowViewportPosition(next);
        if (y >= groupHeight() || y < 0)
            break;
        if (isGroupRow(next)) {
            top = y - groupHeight();
            break;
        }
    }
    const QRect place(0, top, viewport()->width(), groupHeight());
    m_overlay->row = group;
    m_overlay->update();
    // Mostly the same header stays pinned where it was (a new page of the same day): moving,
    // showing and raising it again would only announce it anew.
    if (m_overlay->isVisible() && m_overlay->geometry() == place)
        return;
    m_overlay->setGeometry(place);
    m_overlay->show();
    m_overlay->raise();
}

void IPhoneTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QAbstractItemModel *m = model();
    if (!m)
        return;
    // The line under each call row, drawn once across the row after its cells (a line per cell
    // cost a quarter of drawing a page), and filled rather than stroked: a stroked line is laid
    // down pixel by pixel, a filled one a row of pixels at once. It covers what a one-pixel pen
    // covers at any scale. Headers draw their own edges.
    const QRect area = event->rect();
    int first = rowAt(area.top());
    int last = rowAt(area.bottom());
    if (first < 0)
        return;
    if (last < 0)
        last = m->rowCount() - 1;
    const int left = -horizontalOffset();
    const int right = left + horizontalHeader()->length() - 1;
    QPainter painter(viewport());
    const QColor grid = CallListDelegate::gridColor(palette());
    for (int row = first; row <= last; ++row) {
        if (isRowHidden(row) || isGroupRow(row))
            continue;
        const int y = rowViewportPosition(row) + rowHeight(row) - 1;
        painter.fillRect(QRectF(left, y - 0.5, right - left + 1, 1), grid);
    }
}

void IPhoneTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    updatePinnedRow();
}

void IPhoneTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updatePinnedRow();
}

void IPhoneTableView::mousePressEvent(QMouseEvent *event)
{
    // A right click keeps the selection: the menu is for the selected row.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // Headers and the paging row are never selected, and a click on one keeps the selection.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isGroupRow(index.row())) {
        event->accept();
        if (event->button() == Qt::LeftButton)
            emit clicked(index);
        return;
    }
    QTableView::mousePressEvent(event);
}

void IPhoneTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isGroupRow(index.row())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

int IPhoneTableView::groupHeight() const
{
    return std::max(groupRowHeight, QFontMetrics(CallListDelegate::headerFont(font())).height() + 10);
}

int IPhoneTableView::callHeight() const
{
    return std::max(callRowHeight, fontMetrics().height() + 8);
}

void IPhoneTableView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(callHeight());
        applyRowHeights();
    }
}

void IPhoneTableView::keyPressEvent(QKeyEvent *event)
{
    // Return does what a click does on the paging row (load more) and offers a call's actions,
    // call back first, where a click only selects.
    const bool plainReturn = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndex current = currentIndex();
    if (plainReturn && current.isValid() && state() != EditingState) {
        event->accept();
        if (isGroupRow(current.row()))
            emit clicked(current);
        else
            DesktopAccess::openContextMenu(this);
        return;
    }
    QTableView::keyPressEvent(event);
}

void IPhoneTableView::buildContextMenu(QMenu &menu)
{
    const int row = selectedRow();
    const CallerlistMenuItems items = m_menuProvider ? m_menuProvider(row) : CallerlistMenuItems();
    fillContextMenu(menu, items, [this, row](CallerlistAction action) {
        if (m_menuHandler)
            m_menuHandler(action, row);
    });
}

void IPhoneTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    buildContextMenu(menu);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
    event->accept();
}

} // namespace quorvel
