#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QSize>
#include <QStyle>
#include <QStyledItemDelegate>

namespace quorvel {

class GroupRows;
class PlainCells;

// Draws the list table's call rows' cells; the rows themselves (stripes from the nearest header,
// the grey line under every call row, and group rows as headers: a gradient band with bold text
// over a shadow) are drawn whole by the view (IPhoneTableView) with the painting here, once per
// row rather than once per cell. All in the palette's tones (light on a light palette, dark on a
// dark one).
//
// A cell of one line of text is drawn from glyphs shaped once and kept by text, font, size and
// alignment: a list shows the same names, lines and extensions again and again, and shaping
// them anew on every paint cost more than everything else the window does for a page. A cell
// of a picture alone (the call's kind) has its picture placed where the style placed it in a
// cell of that size, instead of the style laying the cell out anew for every row. Such cells
// look exactly as the style draws them; other cells (a picture beside a text, several lines, a
// style that draws items its own way) are left to the style.
class CallListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallListDelegate)

public:
    explicit CallListDelegate(QObject *parent = nullptr);
    ~CallListDelegate() override;

    // The fill of an unselected row at that distance from its header: odd white, even blue in a
    // light palette, their dark counterparts in a dark one.
    static QColor stripeColor(const QPalette &palette, int distance);
    static QColor gridColor(const QPalette &palette);
    static QColor headerTextColor(const QPalette &palette);
    static QFont headerFont(const QFont &base);
    // Styles that draw an item view cell with Qt's common item drawing: background panel (only
    // for a selected cell or one with a background), then the text laid out, elided and centred
    // the common way. Any other style (a platform theme, a proxy, style sheets) draws its cells
    // itself.
    static bool drawsCommonItems(const QStyle *style);
    // Whether the painter draws into an image at whole device pixels (a whole device pixel ratio,
    // moved by whole pixels at most): a picture kept from an earlier paint is then the same
    // pixels as one drawn anew. Gives the ratio and the image's format.
    static bool drawsWholePixels(const QPainter &painter, int *ratio, QImage::Format *format);
    // Room left and right of a group row's text, both together.
    static constexpr int groupTextMargins = 10;

    // A call row's cell (a group row's cells draw nothing: the view draws the row whole).
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Pictures (the call's kind, a memo's mark) as large as the text beside them.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

    // A shown cell of a group row: its left and right edges (x) and its text.
    struct GroupCell
    {
        int left = 0;
        int right = 0;
        QString text;
        bool operator==(const GroupCell &other) const = default;
    };
    // A group row over rect: the header band, and each cell's text from its cell on across the
    // empty cells after it in reading order (the paging row's label runs on over the row; a
    // day's date stops where its count begins), cut with an ellipsis where the room ends. Cells
    // in reading order.
    static void paintGroupRow(QPainter *painter, const QRect &rect, const QPalette &palette, const QFont &font,
        const QList<GroupCell> &cells);

    // Cells drawn from kept glyphs and cells shaped for that, since the delegate was made.
    int keptTextHits() const { return m_hits; }
    int keptTextMisses() const { return m_misses; }

private:
    struct TextKey
    {
        QString text;
        QFont font;
        QSize size;
        int alignment = 0;
        int direction = 0;
        int elideMode = 0;
        bool operator==(const TextKey &other) const = default;
    };
    friend size_t qHash(const TextKey &key, size_t seed) noexcept;

    // What the place of a cell's picture depends on.
    struct PictureKey
    {
        QSize cell;
        QSize picture;
        QFont font;
        int features = 0;
        int decorationAlignment = 0;
        int decorationPosition = 0;
        int displayAlignment = 0;
        int direction = 0;
        bool operator==(const PictureKey &other) const = default;
    };
    friend size_t qHash(const PictureKey &key, size_t seed) noexcept;

    // One line of a cell laid out as the style lays it out: where the line starts within the
    // text rectangle, and its glyphs.
    struct ShapedText
    {
        QPointF origin;
        QList<QGlyphRun> runs;
    };

    // What a cell shows, beside what the view's option says of its place and state.
    struct CellContent
    {
        const QString &text;
        const QIcon &icon;
        QStyleOptionViewItem::ViewItemFeatures features;
        QSize decorationSize;
        Qt::Alignment displayAlignment;
        const QFont &font;
    };

    bool isGroupRow(const QModelIndex &index) const;
    // A plain cell of a model that answers its cells directly, drawn without asking its roles.
    // False when it is not one the kept glyphs and pictures can draw as the style does.
    bool paintPlainCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The side of a picture beside text of the font, found once per font.
    int iconSide(const QFont &font) const;
    // Whether the style draws cells the common way, asked once per style.
    bool drawsCommonItemsCached(const QStyle *style) const;
    static void paintPanel(QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style);
    // option is the cell as the view and the delegate see it; state without the focus frame.
    bool paintKeptText(QPainter *painter, const QStyleOptionViewItem &option, QStyle::State state,
        const CellContent &cell) const;
    bool paintKeptPicture(QPainter *painter, const QStyleOptionViewItem &option, QStyle::State state,
        const CellContent &cell) const;
    static CellContent contentOf(const QStyleOptionViewItem &option);
    const ShapedText *shapedText(const TextKey &key) const;

    mutable QCache<TextKey, ShapedText> m_texts;
    // Where the style places a picture within a cell, by what that place depends on.
    mutable QHash<PictureKey, QRect> m_picturePlaces;
    // Pictures as an icon draws them into their place, by icon, place size and look.
    struct DrawnPictureKey
    {
        qint64 icon = 0;
        QSize size;
        int ratio = 1;
        int mode = 0;
        int state = 0;
        int alignment = 0;
        int direction = 0;
        bool operator==(const DrawnPictureKey &other) const = default;
    };
    friend size_t qHash(const DrawnPictureKey &key, size_t seed) noexcept;
    mutable QHash<DrawnPictureKey, QImage> m_drawnPictures;
    // The model last asked which rows are group rows, and its direct answer where it has one.
    mutable QPointer<QAbstractItemModel> m_model;
    mutable QPointer<QStyle> m_style;
    mutable bool m_commonStyle = false;
    mutable const GroupRows *m_groupRows = nullptr;
    mutable const PlainCells *m_plainCells = nullptr;
    mutable QFont m_sideFont;
    mutable int m_side = -1;
    mutable int m_hits = 0;
    mutable int m_misses = 0;
};

inline size_t qHash(const CallListDelegate::GroupCell &cell, size_t seed = 0) noexcept
{
    return qHashMulti(seed, cell.left, cell.right, cell.text);
}

} // namespace quorvel
