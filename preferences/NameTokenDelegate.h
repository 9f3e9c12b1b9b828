#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace quorvel {

// Draws the parts of a name ("First name", "Last name", "Company") as tokens to drag: a rounded
// pill around the text, in tones of the current palette taken at each drawing, so that the tokens
// follow a switch between light and dark; sized from the list's font.
class NameTokenDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameTokenDelegate)

public:
    explicit NameTokenDelegate(QObject *parent = nullptr);
    ~NameTokenDelegate() override;

    struct Colors
    {
        QColor fill;
        QColor border;
        QColor text;
    };
    static Colors colors(const QPalette &palette, bool selected);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace quorvel
