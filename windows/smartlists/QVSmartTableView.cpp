#include "QVSmartTableView.h"

#include "PaletteTones.h"
#include "QVSmartListController.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quorvel {

namespace {

// Fills each cell with the rows' grey and draws nothing else: the widgets in the cells show the
// rule, and a selected row looks like any other.
class RowBackgroundDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        painter->fillRect(option.rect, QVSmartTableView::rowColor(option.palette));
    }
};

} // namespace

QColor QVSmartTableView::rowColor(const QPalette &palette)
{
    return PaletteTones::grey(palette, 0.912);
}

QVSmartTableView::QVSmartTableView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new RowBackgroundDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QVSmartListController::rowHeight);
    verticalHeader()->setMinimumSectionSize(QVSmartListController::rowHeight);
}

QVSmartTableView::~QVSmartTableView() = default;

} // namespace quorvel
