#include "NameTokenDelegate.h"

#include "PaletteTones.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace quorvel {

namespace {

int tokenHeight(const QFontMetrics &metrics)
{
    return metrics.height() + 6;
}

} // namespace

NameTokenDelegate::NameTokenDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

NameTokenDelegate::~NameTokenDelegate() = default;

NameTokenDelegate::Colors NameTokenDelegate::colors(const QPalette &palette, bool selected)
{
    // A pale blue token with a darker rim on a light palette, its dark counterpart on a dark one.
    using PaletteTones::adapt;
    const QColor fill = adapt(palette, selected ? QColor(0xb9, 0xcd, 0xe8) : QColor(0xe3, 0xeb, 0xf6));
    return { fill, adapt(palette, QColor(0x8f, 0xa6, 0xc4)),
        PaletteTones::readableOn(fill, adapt(palette, QColor(0x1d, 0x2b, 0x3a))) };
}

void NameTokenDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const Colors tones = colors(cell.palette, cell.state.testFlag(QStyle::State_Selected));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The list may give a token a taller cell than it asked for: the pill keeps its own height.
    QRect token = cell.rect;
    token.setHeight(std::min(cell.rect.height(), tokenHeight(cell.fontMetrics)));
    token.moveTop(cell.rect.top() + (cell.rect.height() - token.height()) / 2);
    const QRectF pill = QRectF(token).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    painter->setPen(tones.border);
    painter->setBrush(tones.fill);
    painter->drawRoundedRect(pill, radius, radius);
    painter->setPen(tones.text);
    painter->setFont(cell.font);
    const int inset = token.height() / 2;
    painter->drawText(token.adjusted(inset, 0, -inset, 0), Qt::AlignCenter,
        cell.fontMetrics.elidedText(cell.text, Qt::ElideRight, token.width() - 2 * inset));
    if (cell.state.testFlag(QStyle::State_HasFocus)) {
        // Where the keyboard is: the style's focus frame around the token.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.rect = token;
        focus.backgroundColor = tones.fill;
        const QWidget *widget = cell.widget;
        (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize NameTokenDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const int height = tokenHeight(cell.fontMetrics);
    // The text with half the pill's height on each side.
    return QSize(cell.fontMetrics.horizontalAdvance(cell.text) + 2 * (height / 2) + 2, height);
}

} // namespace quorvel
