#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Draws the list table's rows: group rows as headers (a light gradient band with bold dark
// text over a white shadow), other rows striped white and light blue from the nearest header,
// and a grey line under every row.
class CallListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallListDelegate)

public:
    explicit CallListDelegate(QObject *parent = nullptr);
    ~CallListDelegate() override;

    // The fill of an unselected row at that distance from its header: odd white, even blue.
    static QColor stripeColor(int distance);
    static QColor gridColor();
    static QFont headerFont(const QFont &base);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The header band alone, as the pinned header draws it.
    static void paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
};

} // namespace quorvel
