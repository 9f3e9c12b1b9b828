#include "QVSmartTableView.h"

#include "QVSmartListController.h"

#include <QHeaderView>

namespace quorvel {

QColor QVSmartTableView::rowColor()
{
    return QColor::fromRgbF(0.912f, 0.912f, 0.912f);
}

QVSmartTableView::QVSmartTableView(QWidget *parent)
    : QTableView(parent)
{
    QPalette colours = palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        colours.setColor(group, QPalette::Base, rowColor());
        colours.setColor(group, QPalette::AlternateBase, rowColor());
        // A selected row looks like any other.
        colours.setColor(group, QPalette::Highlight, rowColor());
        colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
    }
    setPalette(colours);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QVSmartListController::rowHeight);
    verticalHeader()->setMinimumSectionSize(QVSmartListController::rowHeight);
}

QVSmartTableView::~QVSmartTableView() = default;

} // namespace quorvel
