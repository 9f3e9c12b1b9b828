/*
 * Paints the side table's count badge. paint reads BadgeCountRole; a negative count draws only the
 * optional icon, otherwise the static helpers size a pill from the scaled bold font and place it
 * at the cell's right edge. Its colours come from the palette plus the view's window visibility,
 * focus and the row's selection. The helpers need no instance, so sizes and colours can be
 * computed apart from painting.
 */
#include "QVBadgeCell.h"

#include "CallerlistRoles.h"
#include "FontScale.h"
#include "PaletteTones.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvel {

QVBadgeCell::QVBadgeCell(QObject *parent) : QStyledItemDelegate(parent) { }

QVBadgeCell::~QVBadgeCell() = default;

QFont QVBadgeCell::badgeFont(const QFont &base)
{
    QFont font = scaledFont(base, 0.85);
    font.setBold(true);
    return font;
}

int QVBadgeCell::badgeHeightFor(const QFontMetricsF &metrics)
{
    // Never below badgeHeight: metrics 12.3 high give 14, metrics 15.2 high give 16.
    return std::max(badgeHeight, static_cast<int>(std::ceil(metrics.height())));
}

int QVBadgeCell::badgeWidth(int count, const QFontMetricsF &metrics)
{
    const qreal width = metrics.horizontalAdvance(QString::number(count));
    // A count advancing 7 at height 14 gives max(20, 20) = 20; one advancing 21 gives 29.
    return width < 8 ? std::max(20, badgeHeightFor(metrics) + 6) : static_cast<int>(width + 8);
}

QRect QVBadgeCell::badgeRect(const QRect &frame, int count, const QFontMetricsF &metrics)
{
    const int width = badgeWidth(count, metrics);
    const int height = badgeHeightFor(metrics);
    // Inset 5 from the right and centred vertically: frame x 0, width 100, height 24 with a 20×14
    // badge gives x 75, y 5.
    return QRect(frame.x() + frame.width() - 5 - width, frame.y() + (frame.height() - height) / 2, width, height);
}

QVBadgeCell::Colors QVBadgeCell::colors(const QPalette &palette, bool windowVisible, bool tableFocused, bool highlighted)
{
    using PaletteTones::adapt;
    if (!highlighted) {
        const QColor text(Qt::white);
        // Unselected rows get a white count on an adapted grey-blue, kept distinct from the white.
        return { PaletteTones::separateFrom(adapt(palette, QColor::fromRgbF(0.527f, 0.58f, 0.642f)), text), text };
    }
    // On a selected row the badge is the row's paper with the count in a shade of the selection.
    const QColor badge = palette.color(QPalette::Base);
    QColor text = QColor::fromRgbF(0.51f, 0.58f, 0.72f);
    // A hidden window takes precedence over focus, so its selected badge shows grey text even
    // while focused.
    if (!windowVisible)
        text = QColor(0x9a, 0x9a, 0x9a);
    else if (tableFocused)
        text = QColor(0x1c, 0x5b, 0xc8);
    return { badge, PaletteTones::separateFrom(adapt(palette, text), badge) };
}

void QVBadgeCell::paintIcon(QPainter *painter, const QRect &cell) const
{
    if (!m_icon.isNull())
        m_icon.paint(painter, QRect(cell.x() + 1, cell.y() + (cell.height() - 14) / 2, 14, 14));
}

void QVBadgeCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int count = index.data(BadgeCountRole).toInt();
    if (count < 0) {
        // Not counted yet: the icon alone.
        paintIcon(painter, option.rect);
        return;
    }
    const QFont font = badgeFont(option.font);
    const QFontMetricsF metrics(font);
    const QRect badge = badgeRect(option.rect, count, metrics);

    const QWidget *view = option.widget;
    // Without a widget both flags are false, so a selected badge gets the grey text.
    const bool visible = view && view->window()->isVisible();
    const bool focused = view && view->hasFocus();
    const bool highlighted = option.state.testFlag(QStyle::State_Selected);
    const Colors colours = colors(option.palette, visible, focused, highlighted);

    // save/restore keeps the antialiasing, font and pen from reaching later cells.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, option.rect);
    QPainterPath path;
    // A radius of half the height gives fully round ends.
    path.addRoundedRect(QRectF(badge), badge.height() / 2.0, badge.height() / 2.0);
    painter->fillPath(path, colours.badge);
    painter->setFont(font);
    painter->setPen(colours.text);
    painter->drawText(badge, Qt::AlignCenter, QString::number(count));
    painter->restore();
}

} // namespace quorvel
