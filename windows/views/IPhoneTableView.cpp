#include "IPhoneTableView.h"

#include "CallListDelegate.h"
#include "CallerlistRoles.h"
#include "ContextMenus.h"
#include "DesktopAccess.h"

#include <QCache>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include <array>
#include <cmath>
#include <limits>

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
    // The header's cells as last asked to be drawn: the same header at the same place is not
    // drawn again (at every new page and more calls of the same day).
    QList<CallListDelegate::GroupCell> cells;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_view.model() || row < 0)
            return;
        QPainter painter(this);
        // The band runs on to the edge where the columns end short of it.
        m_view.paintGroupRow(painter, row, rect());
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

// Group rows as drawn, kept by what they show and where: a list is drawn again and again with
// the same day headers (each new page, each scroll step, the pinned header at each), and a
// header's texts cost more to lay out and draw than the rest of its row. A kept row is the
// same pixels as one drawn anew, in the format of the picture it is drawn into.
struct GroupRowPictureKey
{
    QSize size;
    int ratio = 1;
    int direction = 0;
    int format = 0;
    qint64 palette = 0;
    QString font;
    QList<CallListDelegate::GroupCell> cells;
    bool operator==(const GroupRowPictureKey &other) const = default;
};

size_t qHash(const GroupRowPictureKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.direction, key.format, key.palette,
        key.font, key.cells);
}

class GroupRowPictures
{
public:
    using Key = GroupRowPictureKey;

    // A few screens of headers: a row of 1,000 pixels takes 108 kB.
    GroupRowPictures() : m_pictures(8 * 1024 * 1024) { }

    void paint(QPainter &painter, const QRect &rect, const QPalette &palette, const QFont &font,
        QList<CallListDelegate::GroupCell> cells)
    {
        // Kept pictures fit whole device pixels only: at a fractional scale, or drawn turned or
        // scaled, the row is drawn as it is.
        int ratio = 1;
        QImage::Format format = QImage::Format_Invalid;
        if (!CallListDelegate::drawsWholePixels(painter, &ratio, &format) || rect.isEmpty()) {
            CallListDelegate::paintGroupRow(&painter, rect, palette, font, cells);
            return;
        }
        for (CallListDelegate::GroupCell &cell : cells) {
            cell.left -= rect.left();
            cell.right -= rect.left();
        }
        Key key { rect.size(), ratio, int(painter.layoutDirection()), int(format), palette.cacheKey(), font.key(),
            std::move(cells) };
        if (const QImage *kept = m_pictures.object(key)) {
            painter.drawImage(rect.topLeft(), *kept);
            return;
        }
        auto picture = std::make_unique<QImage>(rect.size() * ratio, format);
        picture->setDevicePixelRatio(ratio);
        picture->fill(Qt::transparent);
        {
            QPainter drawn(picture.get());
            drawn.setLayoutDirection(painter.layoutDirection());
            CallListDelegate::paintGroupRow(&drawn, QRect(QPoint(0, 0), rect.size()), palette, font, key.cells);
        }
        painter.drawImage(rect.topLeft(), *picture);
        const int cost = int(std::min<qsizetype>(picture->sizeInBytes(), std::numeric_limits<int>::max()));
        m_pictures.insert(std::move(key), picture.release(), cost);
    }

private:
    QCache<Key, QImage> m_pictures;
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
    : QTableView(parent), m_overlay(new PinnedRowOverlay(*this)), m_columns(new ColumnHeaderModel(this)),
      m_groupPictures(std::make_unique<GroupRowPictures>())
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
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        layoutWhole();
        applyRowHeights();
    });
    // Rows put in get their heights; the others keep theirs, also when rows go.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        rowsCameFrom(first);
        applyRowHeights(first, last);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        layoutWhole();
        updatePinnedRow();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
        rowsChanged(topLeft.row(), bottomRight.row());
        updatePinnedRow();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, &IPhoneTableView::layoutWhole);
    connect(model, &QAbstractItemModel::rowsMoved, this, &IPhoneTableView::layoutWhole);
    connect(model, &QAbstractItemModel::columnsInserted, this, &IPhoneTableView::layoutWhole);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &IPhoneTableView::layoutWhole);
    connect(model, &QAbstractItemModel::columnsMoved, this, &IPhoneTableView::layoutWhole);
    layoutWhole();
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
    QList<CallListDelegate::GroupCell> cells = groupCells(group);
    if (group != m_overlay->row || cells != m_overlay->cells || m_overlay->isHidden()) {
        m_overlay->row = group;
        m_overlay->cells = std::move(cells);
        m_overlay->update();
    }
    // Mostly the same header stays pinned where it was (a new page of the same day): moving,
    // showing and raising it again would only announce it anew.
    if (m_overlay->isVisible() && m_overlay->geometry() == place)
        return;
    m_overlay->setGeometry(place);
    m_overlay->show();
    m_overlay->raise();
}

QList<CallListDelegate::GroupCell> IPhoneTableView::groupCells(int row) const
{
    QList<CallListDelegate::GroupCell> cells;
    const QAbstractItemModel *m = model();
    if (!m)
        return cells;
    const QHeaderView *header = horizontalHeader();
    cells.reserve(header->count());
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const int left = columnViewportPosition(column);
        cells.append({ left, left + columnWidth(column) - 1, m->index(row, column).data().toString() });
    }
    return cells;
}

void IPhoneTableView::paintGroupRow(QPainter &painter, int row, const QRect &rect)
{
    m_groupPictures->paint(painter, rect, palette(), font(), groupCells(row));
}

void IPhoneTableView::paintEvent(QPaintEvent *event)
{
    QAbstractItemModel *m = model();
    const QRect area = event->rect();
    int first = m ? rowAt(area.top()) : -1;
    int last = m ? rowAt(area.bottom()) : -1;
    if (first < 0) {
        QTableView::paintEvent(event);
        return;
    }
    if (last < 0)
        last = m->rowCount() - 1;
    // The cells' span across the viewport.
    const int left = -horizontalOffset();
    const int right = left + horizontalHeader()->length() - 1;
    const QItemSelectionModel *selection = selectionModel();
    const QColor grid = CallListDelegate::gridColor(palette());
    // The line under each call row, drawn once across the row (a line per cell cost a quarter of
    // drawing a page), and filled rather than stroked: a stroked line is laid down pixel by
    // pixel, a filled one a row of pixels at once. It covers what a one-pixel pen covers at any
    // scale. Headers draw their own edges.
    const auto line = [&](QPainter &painter, int row) {
        const int y = rowViewportPosition(row) + rowHeight(row) - 1;
        painter.fillRect(QRectF(left, y - 0.5, right - left + 1, 1), grid);
    };
    // A style that draws item views its own way may fill a row's panel over the line (a hovered
    // row, say): the lines come after the cells then.
    const bool linesFirst = CallListDelegate::drawsCommonItems(style());
    bool linesAfter = !linesFirst;
    {
        // The rows themselves, before their cells: a call row's stripe filled once across the row
        // (where it is not the viewport's own ground, which the viewport filled already) and the
        // line under it (the cells' texts keep off a row's edges), a header drawn whole. Selected
        // rows get the selection's colour from their cells, and their line after them.
        QPainter painter(viewport());
        const QPalette &tones = palette();
        const QBrush &ground = viewport()->palette().brush(viewport()->backgroundRole());
        const bool filled = viewport()->autoFillBackground() && ground.style() == Qt::SolidPattern;
        const std::array<QColor, 2> stripes { CallListDelegate::stripeColor(tones, 0),
            CallListDelegate::stripeColor(tones, 1) };
        // The stripes count from the nearest header at or above the first row drawn.
        int header = first;
        while (header >= 0 && !isGroupRow(header))
            --header;
        for (int row = first; row <= last; ++row) {
            if (isRowHidden(row))
                continue;
            const int y = rowViewportPosition(row);
            if (isGroupRow(row)) {
                header = row;
                paintGroupRow(painter, row, QRect(left, y, right - left + 1, rowHeight(row)));
                continue;
            }
            if (selection && selection->isRowSelected(row)) {
                linesAfter = true;
                continue;
            }
            const QColor &stripe = stripes[std::size_t((row - header) % 2)];
            if (!filled || stripe != ground.color())
                painter.fillRect(QRect(left, y, right - left + 1, rowHeight(row)), stripe);
            if (linesFirst)
                line(painter, row);
        }
    }
    QTableView::paintEvent(event);
    if (!linesAfter)
        return;
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        if (!isRowHidden(row) && !isGroupRow(row) && (!linesFirst || (selection && selection->isRowSelected(row))))
            line(painter, row);
    }
}

void IPhoneTableView::rowsCameFrom(int first)
{
    m_insertedFrom = m_insertedFrom < 0 ? first : std::min(m_insertedFrom, first);
}

void IPhoneTableView::rowsChanged(int first, int last)
{
    m_changedFirst = m_changedFirst < 0 ? first : std::min(m_changedFirst, first);
    m_changedLast = std::max(m_changedLast, last);
}

void IPhoneTableView::layoutWhole()
{
    m_layoutWhole = true;
}

void IPhoneTableView::doItemsLayout()
{
    // More calls go in behind the shown ones: the rows above them neither move nor change, and
    // the table would draw its whole viewport again for rows that mostly lie below it. Laid out
    // as the table lays itself out, only the rows from the first new one down are drawn again,
    // and the rows that show other texts (a day's count) where they are in view.
    const bool whole = m_layoutWhole || m_insertedFrom < 0 || !model();
    const int insertedFrom = m_insertedFrom;
    const int changedFirst = m_changedFirst;
    const int changedLast = m_changedLast;
    m_layoutWhole = false;
    m_insertedFrom = m_changedFirst = m_changedLast = -1;
    if (whole) {
        QTableView::doItemsLayout();
        return;
    }
    updateGeometries();
    // As the table does after rows went (which is laid out whole here).
    if (!verticalHeader()->updatesEnabled())
        verticalHeader()->setUpdatesEnabled(true);
    const int rows = model()->rowCount();
    const int width = viewport()->width();
    const int height = viewport()->height();
    // Rows put in above the viewport move every row in it.
    const int from = insertedFrom < rows ? std::max(rowViewportPosition(insertedFrom), 0) : 0;
    if (from < height)
        viewport()->update(QRect(0, from, width, height - from));
    const int last = std::min(changedLast, rows - 1);
    if (changedFirst >= 0 && changedFirst <= last) {
        const int top = rowViewportPosition(changedFirst);
        const int bottom = rowViewportPosition(last) + rowHeight(last);
        if (bottom > 0 && top < height)
            viewport()->update(QRect(0, top, width, bottom - top));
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
    // What changes the look of every row is drawn whole.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
        layoutWhole();
        break;
    default:
        break;
    }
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
