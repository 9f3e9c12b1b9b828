#include "QVSmartTableView.h"

#include "PaletteTones.h"
#include "QVSmartListController.h"

#include <QComboBox>
#include <QEvent>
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
    verticalHeader()->setMinimumSectionSize(QVSmartListController::rowHeight);
    verticalHeader()->setDefaultSectionSize(ruleRowHeight());
}

int QVSmartTableView::ruleRowHeight() const
{
    // The rows hold pop-ups and fields: a pop-up in this font must fit.
    QComboBox probe;
    probe.setFont(font());
    return std::max(QVSmartListController::rowHeight, probe.sizeHint().height());
}

void QVSmartTableView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(ruleRowHeight());
}

QVSmartTableView::~QVSmartTableView() = default;

} // namespace quorvel
