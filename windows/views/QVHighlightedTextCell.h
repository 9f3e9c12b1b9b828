#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Text cells written in white on a selected row and in black on any other.
class QVHighlightedTextCell final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVHighlightedTextCell)

public:
    explicit QVHighlightedTextCell(QObject *parent = nullptr);
    ~QVHighlightedTextCell() override;

    static QColor textColor(bool selected);

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace quorvel
