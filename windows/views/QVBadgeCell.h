#pragma once

#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

namespace quorvel {

// The count badge of the side table: a rounded pill at the cell's right edge with the row's
// BadgeCountRole, drawn for every row, a count of 0 too; none where the count is not known (-1).
class QVBadgeCell final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVBadgeCell)

public:
    struct Colors
    {
        QColor badge;
        QColor text;
        bool operator==(const Colors &) const = default;
    };

    // The height at the desktop's usual font; a larger font makes the badge taller.
    static constexpr int badgeHeight = 14;

    explicit QVBadgeCell(QObject *parent = nullptr);
    ~QVBadgeCell() override;

    // The count's font: bold, a little smaller than the list's (11 points at the usual 13).
    static QFont badgeFont(const QFont &base = QFont());
    // 20 for a text narrower than 8 (or the badge's height plus 6 where that is more), else
    // the text's width plus 8.
    static int badgeWidth(int count, const QFontMetricsF &metrics);
    static int badgeHeightFor(const QFontMetricsF &metrics);
    static QRect badgeRect(const QRect &frame, int count, const QFontMetricsF &metrics);
    // windowVisible: the window is shown; tableFocused: the table has the keyboard focus;
    // highlighted: the row is selected. The colours are the palette's tones, the count always
    // readable on its badge.
    static Colors colors(const QPalette &palette, bool windowVisible, bool tableFocused, bool highlighted);

    // An optional picture drawn at the cell's left; none by default.
    void setIcon(const QIcon &icon) { m_icon = icon; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintIcon(QPainter *painter, const QRect &cell) const;

    QIcon m_icon;
};

} // namespace quorvel
