#include "CallListDelegate.h"

#include "CallerlistRoles.h"

#include <QLinearGradient>
#include <QPainter>

namespace quorvel {

CallListDelegate::CallListDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

CallListDelegate::~CallListDelegate() = default;

QColor CallListDelegate::stripeColor(int distance)
{
    return distance % 2 != 0 ? QColor(Qt::white) : QColor::fromRgbF(0.911f, 0.938f, 0.997f);
}

QColor CallListDelegate::gridColor()
{
    return QColor::fromRgbF(0.603f, 0.603f, 0.603f);
}

QFont CallListDelegate::headerFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

void CallListDelegate::paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QRect r = option.rect;
    painter->save();
    QLinearGradient band(r.topLeft(), r.bottomLeft());
    band.setColorAt(0.0, QColor(0xf4, 0xf6, 0xf9));
    band.setColorAt(0.5, QColor(0xe4, 0xe8, 0xee));
    band.setColorAt(1.0, QColor(0xd2, 0xd8, 0xe1));
    painter->fillRect(r, band);
    painter->setPen(QColor(0xfb, 0xfc, 0xfd));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->setPen(QColor(0xa7, 0xb0, 0xbd));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        painter->setFont(headerFont(option.font));
        const QRect textRect = r.adjusted(6, 0, -4, 0);
        const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter->setPen(Qt::white);
        painter->drawText(textRect.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter->setPen(QColor::fromRgbF(0.25f, 0.25f, 0.25f));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter->restore();
}

void CallListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(GroupRowRole).toBool()) {
        paintGroupRow(painter, option, index);
        return;
    }
    if (!option.state.testFlag(QStyle::State_Selected))
        painter->fillRect(option.rect, stripeColor(index.data(StripeDistanceRole).toInt()));
    QStyleOptionViewItem plain(option);
    // No focus frame around single cells: the whole row is the selection.
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    painter->setPen(gridColor());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

} // namespace quorvel
