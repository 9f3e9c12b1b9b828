#include "NameTokenDelegate.h"

#include "PaletteTones.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace quorvel {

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
    const QRectF pill = QRectF(cell.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    painter->setPen(tones.border);
    painter->setBrush(tones.fill);
    painter->drawRoundedRect(pill, radius, radius);
    painter->setPen(tones.text);
    painter->setFont(cell.font);
    painter->drawText(cell.rect.adjusted(int(radius), 0, -int(radius), 0), Qt::AlignCenter,
        cell.fontMetrics.elidedText(cell.text, Qt::ElideRight, cell.rect.width() - 2 * int(radius)));
    if (cell.state.testFlag(QStyle::State_HasFocus)) {
        // Where the keyboard is: the style's focus frame around the token.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.rect = cell.rect;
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
    const QFontMetrics &metrics = cell.fontMetrics;
    const int height = metrics.height() + 6;
    // The text with half the pill's height on each side.
    return QSize(metrics.horizontalAdvance(cell.text) + height, height);
}

} // namespace quorvel
