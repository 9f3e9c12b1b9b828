#include "QVHighlightedTextCell.h"

#include "FontScale.h"

namespace quorvel {

QVHighlightedTextCell::QVHighlightedTextCell(QObject *parent) : QStyledItemDelegate(parent) { }

QVHighlightedTextCell::~QVHighlightedTextCell() = default;

QColor QVHighlightedTextCell::textColor(const QPalette &palette, bool selected)
{
    return palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
}

void QVHighlightedTextCell::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The view's palette, before the model's own colour goes into it.
    const QPalette palette = option->palette;
    QStyledItemDelegate::initStyleOption(option, index);
    // Pictures (the call's kind) as large as the text beside them; icons draw sharp at any size.
    fitDecorationToFont(option);
    // The colour is the cell's, whatever the model or the style would give the text.
    const QColor color = textColor(palette, option->state.testFlag(QStyle::State_Selected));
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        option->palette.setColor(group, QPalette::Text, color);
        option->palette.setColor(group, QPalette::HighlightedText, color);
    }
}

} // namespace quorvel
