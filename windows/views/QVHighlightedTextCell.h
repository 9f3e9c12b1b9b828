#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Text cells written in the palette's highlighted text on a selected row and in its text
// colour on any other, whatever the model gives.
class QVHighlightedTextCell final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVHighlightedTextCell)

public:
    explicit QVHighlightedTextCell(QObject *parent = nullptr);
    ~QVHighlightedTextCell() override;

    static QColor textColor(const QPalette &palette, bool selected);

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace quorvel
