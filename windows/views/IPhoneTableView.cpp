#include "IPhoneTableView.h"

#include "CallListDelegate.h"
#include "CallerlistRoles.h"
#include "ContextMenus.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace quorvel {

// Draws the pinned header over the viewport's top edge.
class PinnedRowOverlay final : public QWidget
{
public:
    explicit PinnedRowOverlay(IPhoneTableView &view) : QWidget(view.viewport()), m_view(view) { hide(); }

    int row = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QAbstractItemModel *model = m_view.model();
        if (!model || row < 0)
            return;
        QPainter painter(this);
        const QHeaderView *header = m_view.horizontalHeader();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            QStyleOptionViewItem option;
            option.initFrom(&m_view);
            option.font = m_view.font();
            option.rect = QRect(m_view.columnViewportPosition(column), 0, m_view.columnWidth(column), height());
            CallListDelegate::paintGroupRow(&painter, option, model->index(row, column));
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

namespace {

// The column header keeps its size hint while the titles it measured stay: every new page
// resets the model, and measuring each title anew then costs more than reading the page.
class ListHeaderView final : public QHeaderView
{
public:
    explicit ListHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) { }

    void setModel(QAbstractItemModel *model) override
    {
        if (QAbstractItemModel *old = this->model())
            disconnect(old, &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(model);
        m_hint = QSize();
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { m_hint = QSize(); });
    }

    void reset() override
    {
        QHeaderView::reset();
        // A reset may bring other titles without saying so.
        if (!sameTitles())
            m_hint = QSize();
    }

    QSize sizeHint() const override
    {
        Layout now = layout();
        if (!m_hint.isValid() || now != m_layout) {
            m_hint = QHeaderView::sizeHint();
            m_layout = std::move(now);
            m_titles = titles();
        }
        return m_hint;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hint = QSize();
        QHeaderView::changeEvent(event);
    }

private:
    // What the hint is measured over besides the titles, cheap to ask on every call: which
    // sections are hidden is only looked at when some are.
    struct Layout
    {
        int sections = 0;
        QList<bool> hidden;
        bool sortIndicator = false;
        bool operator==(const Layout &other) const = default;
    };

    Layout layout() const
    {
        Layout result;
        result.sections = count();
        result.sortIndicator = isSortIndicatorShown();
        if (sectionsHidden()) {
            for (int section = 0; section < result.sections; ++section)
                result.hidden << isSectionHidden(section);
        }
        return result;
    }

    // Per section: title, font and whether it has an icon.
    QVariant title(int section, int part) const
    {
        const QAbstractItemModel *m = model();
        switch (part) {
        case 0:
            return m->headerData(section, orientation(), Qt::DisplayRole);
        case 1:
            return m->headerData(section, orientation(), Qt::FontRole);
        default:
            return m->headerData(section, orientation(), Qt::DecorationRole).isValid();
        }
    }
    static constexpr int titleParts = 3;

    QList<QVariant> titles() const
    {
        QList<QVariant> result;
        const int sections = model() ? count() : 0;
        result.reserve(sections * titleParts);
        for (int section = 0; section < sections; ++section) {
            for (int part = 0; part < titleParts; ++part)
                result << title(section, part);
        }
        return result;
    }

    bool sameTitles() const
    {
        const int sections = model() ? count() : 0;
        if (m_titles.size() != qsizetype(sections) * titleParts)
            return false;
        for (int section = 0; section < sections; ++section) {
            for (int part = 0; part < titleParts; ++part) {
                if (title(section, part) != m_titles.at(section * titleParts + part))
                    return false;
            }
        }
        return true;
    }

    mutable QSize m_hint;
    mutable Layout m_layout;
    mutable QList<QVariant> m_titles;
};

// The rows carry no header of their own; a hidden header would be laid out by name at every
// new page, so it stays shown at no width instead, and is never drawn.
class NoRowHeaderView final : public QHeaderView
{
public:
    explicit NoRowHeaderView(QWidget *parent) : QHeaderView(Qt::Vertical, parent) { setMaximumWidth(0); }

    QSize sizeHint() const override { return QSize(0, 0); }
};

} // namespace

IPhoneTableView::IPhoneTableView(QWidget *parent) : QTableView(parent), m_overlay(new PinnedRowOverlay(*this))
{
    setHorizontalHeader(new ListHeaderView(this));
    // Horizontal lines only, drawn by the delegate.
    setShowGrid(false);
    setItemDelegate(new CallListDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalHeader(new NoRowHeaderView(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(callRowHeight);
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
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &IPhoneTableView::applyRowHeights);
    connect(model, &QAbstractItemModel::rowsInserted, this, &IPhoneTableView::applyRowHeights);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &IPhoneTableView::applyRowHeights);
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
    return model() && model()->index(row, 0).data(GroupRowRole).toBool();
}

void IPhoneTableView::applyRowHeights()
{
    // Only the headers differ from the default height, so a long list costs one pass.
    QAbstractItemModel *m = model();
    const int rows = m ? m->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        if (isGroupRow(row))
            setRowHeight(row, groupRowHeight);
    }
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
        if (y >= groupRowHeight || y < 0)
            break;
        if (isGroupRow(next)) {
            top = y - groupRowHeight;
            break;
        }
    }
    m_overlay->row = group;
    m_overlay->setGeometry(0, top, viewport()->width(), groupRowHeight);
    m_overlay->show();
    m_overlay->raise();
    m_overlay->update();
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
