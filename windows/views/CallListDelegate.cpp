/*
 * Paints the cells of a call list. paint skips group rows, which the static paintGroupRow draws as
 * a shaded band with embossed text. Any other cell first tries a shortcut through the model's
 * PlainCells interface, then the full style option. Text-only cells are drawn from kept shaped
 * glyphs and picture-only cells from a kept decoration place and a pre-drawn icon image;
 * everything else is drawn by the style. The caches and the remembered model, style and icon side
 * are members that const painting updates. All three caches are emptied whenever the font database
 * changes.
 */
#include "CallListDelegate.h"

#include "CallerlistRoles.h"
#include "FontScale.h"
#include "GroupRows.h"
#include "PaletteTones.h"
#include "PlainCells.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace quorvel {

namespace {

// Kept cells: a few screens of distinct texts per column.
constexpr int keptTexts = 4000;

// Texts that need more than one line, or that carry length variants, go the style's way.
bool isOneLineText(const QString &text)
{
    // An empty text passes, since the loop finds nothing.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case 0x0b:
        case 0x0c:
        case 0x9c:
        case 0x2028:
        case 0x2029:
            return false;
        default:
            break;
        }
    }
    return true;
}

// Lays out a text for a cell's width as item views do: lines of that width one below another.
void layOutLines(QTextLayout &layout, int width)
{
    // Each line gets the full cell width and sits under the one before. shapedText turns wrapping
    // off, so only the separators rejected above would start a second line.
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

} // namespace

// The check matches the exact class name, so a subclass or wrapping style reports its own name and
// goes the style's way. A null style does the same.
bool CallListDelegate::drawsCommonItems(const QStyle *style)
{
    if (!style)
        return false;
    const char *name = style->metaObject()->className();
    return qstrcmp(name, "QFusionStyle") == 0 || qstrcmp(name, "QWindowsStyle") == 0
        || qstrcmp(name, "QCommonStyle") == 0;
}

// Hashes each field of the key with the seed; sizes go in as width and height.
size_t qHash(const CallListDelegate::TextKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.text, key.font, key.size.width(), key.size.height(), key.alignment, key.direction,
        key.elideMode);
}

size_t qHash(const CallListDelegate::PictureKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.cell.width(), key.cell.height(), key.picture.width(), key.picture.height(), key.font,
        key.features, key.decorationAlignment, key.decorationPosition, key.displayAlignment, key.direction);
}

size_t qHash(const CallListDelegate::DrawnPictureKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.icon, key.size.width(), key.size.height(), key.ratio, key.mode, key.state,
        key.alignment, key.direction);
}

// True only when drawing into a QImage at a whole device pixel ratio, with a transform that is
// nothing more than a scale by exactly that ratio plus a whole-pixel shift; *ratio and *format are
// then filled. Ratio 2 with scale 2 and shift (10, 4) passes. A shift of 10.5, a ratio of 1.5, a
// rotation or a target that is not an image each fail.
bool CallListDelegate::drawsWholePixels(const QPainter &painter, int *ratio, QImage::Format *format)
{
    const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const int whole = int(deviceRatio);
    const QTransform transform = painter.deviceTransform();
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *target = engine ? engine->paintDevice() : nullptr;
    if (whole < 1 || qreal(whole) != deviceRatio || transform.type() > QTransform::TxScale || transform.m11() != whole
        || transform.m22() != whole || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()) || !target || target->devType() != QInternal::Image)
        return false;
    *ratio = whole;
    *format = static_cast<const QImage *>(target)->format();
    return true;
}

CallListDelegate::CallListDelegate(QObject *parent) : QStyledItemDelegate(parent), m_texts(keptTexts)
{
    // Kept glyphs belong to the fonts they were shaped with.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_texts.clear();
        m_picturePlaces.clear();
        m_drawnPictures.clear();
    });
}

CallListDelegate::~CallListDelegate() = default;

// Odd distances give white and even ones the fixed second tone, both adapted to the palette:
// distance 3 is white, while 0 and 2 get the tone.
QColor CallListDelegate::stripeColor(const QPalette &palette, int distance)
{
    return PaletteTones::adapt(
        palette, distance % 2 != 0 ? QColor(Qt::white) : QColor::fromRgbF(0.911f, 0.938f, 0.997f));
}

QColor CallListDelegate::gridColor(const QPalette &palette)
{
    return PaletteTones::grey(palette, 0.603);
}

QColor CallListDelegate::headerTextColor(const QPalette &palette)
{
    return PaletteTones::grey(palette, 0.25);
}

QFont CallListDelegate::headerFont(const QFont &base)
{
    QFont font = scaledFont(base, 1.0);
    font.setBold(true);
    return font;
}

void CallListDelegate::paintGroupRow(
    QPainter *painter, const QRect &rect, const QPalette &palette, const QFont &font, const QList<GroupCell> &cells)
{
    const QRect &r = rect;
    painter->save();
    QLinearGradient band(r.topLeft(), r.bottomLeft());
    band.setColorAt(0.0, PaletteTones::adapt(palette, QColor(0xf4, 0xf6, 0xf9)));
    band.setColorAt(0.5, PaletteTones::adapt(palette, QColor(0xe4, 0xe8, 0xee)));
    band.setColorAt(1.0, PaletteTones::adapt(palette, QColor(0xd2, 0xd8, 0xe1)));
    painter->fillRect(r, band);
    painter->setPen(PaletteTones::adapt(palette, QColor(0xfb, 0xfc, 0xfd)));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->setPen(PaletteTones::adapt(palette, QColor(0xa7, 0xb0, 0xbd)));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    // The bold header font is set once, and only if some cell has text.
    bool fontSet = false;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const GroupCell &cell = cells.at(i);
        if (cell.text.isEmpty())
            continue;
        // The text's room runs on over the empty cells after its own (leftwards where the
        // painter's direction is right to left).
        int left = cell.left;
        int right = cell.right;
        // Example: cells "A" over 0–99, "" over 100–199 and "B" over 200–299 give "A" the room
        // 0–199. Using min and max keeps this right whichever way the cells run.
        for (qsizetype next = i + 1; next < cells.size() && cells.at(next).text.isEmpty(); ++next) {
            left = std::min(left, cells.at(next).left);
            right = std::max(right, cells.at(next).right);
        }
        if (!fontSet) {
            painter->setFont(headerFont(font));
            fontSet = true;
        }
        const QRect textRect
            = QRect(QPoint(left, r.top()), QPoint(right, r.bottom())).adjusted(groupTextMargins - 4, 0, -4, 0);
        const QString shown = painter->fontMetrics().elidedText(cell.text, Qt::ElideRight, textRect.width());
        // The text is drawn twice: first in the Base colour one pixel lower, then in the header
        // colour on top, which leaves a light edge under each letter.
        painter->setPen(palette.color(QPalette::Base));
        painter->drawText(textRect.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter->setPen(headerTextColor(palette));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter->restore();
}

void CallListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // isGroupRow comes first because it also refreshes m_plainCells for the index's model, and
    // paintPlainCell reads that member.
    if (isGroupRow(index) || paintPlainCell(painter, option, index))
        return;
    QStyleOptionViewItem cell(option);
    // No focus frame around single cells: the whole row is the selection.
    cell.state &= ~QStyle::State_HasFocus;
    initStyleOption(&cell, index);
    const CellContent content = contentOf(cell);
    // A cell that neither kept path accepts is drawn by the style from the full option.
    if (!paintKeptText(painter, cell, cell.state, content) && !paintKeptPicture(painter, cell, cell.state, content)) {
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }
}

CallListDelegate::CellContent CallListDelegate::contentOf(const QStyleOptionViewItem &option)
{
    // Holds only the fields the kept paths read, so paintPlainCell can supply its own without
    // building a full option.
    return { option.text, option.icon, option.features, option.decorationSize, option.displayAlignment, option.font };
}

bool CallListDelegate::paintPlainCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // What the item roles would give such a cell (initStyleOption): its text and picture, the
    // view's font and colours, no background; the picture as large as the text beside it. A
    // selected cell's panel is drawn by the style from the whole option, so it goes that way.
    if (!m_plainCells || option.state.testFlag(QStyle::State_Selected))
        return false;
    QString text;
    QIcon picture;
    // If the model gives no plain content for this cell, the cell takes the full path.
    if (!m_plainCells->plainCell(index.row(), index.column(), text, picture))
        return false;
    // Display is always on. A picture also turns on the decoration, as a square whose side comes
    // from iconSide for the view's font.
    QStyleOptionViewItem::ViewItemFeatures features = option.features | QStyleOptionViewItem::HasDisplay;
    QSize decorationSize = option.decorationSize;
    if (!picture.isNull()) {
        features |= QStyleOptionViewItem::HasDecoration;
        decorationSize = QSize(iconSide(option.font), iconSide(option.font));
    }
    const CellContent cell { text, picture, features, decorationSize, Qt::AlignLeft | Qt::AlignVCenter, option.font };
    const QStyle::State state = option.state & ~QStyle::State_HasFocus;
    // False when neither kept path takes the cell; paint then redoes the cell with the full
    // option.
    return paintKeptText(painter, option, state, cell) || paintKeptPicture(painter, option, state, cell);
}

int CallListDelegate::iconSide(const QFont &font) const
{
    // A negative m_side means no side has been worked out yet. After that, it is worked out again
    // only when the font changes.
    if (m_side < 0 || font != m_sideFont) {
        m_sideFont = font;
        m_side = iconSideForFont(font);
    }
    return m_side;
}

bool CallListDelegate::isGroupRow(const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    // Both casts are redone only when the index's model differs from the remembered one, so most
    // calls cost a single pointer comparison.
    if (model != m_model.data()) {
        m_model = const_cast<QAbstractItemModel *>(model);
        m_groupRows = dynamic_cast<const GroupRows *>(model);
        m_plainCells = dynamic_cast<const PlainCells *>(model);
    }
    return m_groupRows ? m_groupRows->isGroupRow(index.row()) : index.data(GroupRowRole).toBool();
}

void CallListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    fitDecorationToFont(option);
}

bool CallListDelegate::drawsCommonItemsCached(const QStyle *style) const
{
    // The style is remembered the same way, so the class name check does not run for every cell.
    if (style != m_style.data()) {
        m_style = const_cast<QStyle *>(style);
        m_commonStyle = drawsCommonItems(style);
    }
    return m_commonStyle;
}

void CallListDelegate::paintPanel(QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style)
{
    // The common item drawing fills a cell's panel only where the cell is selected or has a
    // background of its own: the other cells (most of them) need not ask the style.
    if (option.state.testFlag(QStyle::State_Selected) || option.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
}

// A text-only cell as the common item drawing paints it, from kept glyphs. False when the cell
// is not one the kept glyphs can draw exactly; the style draws it then.
bool CallListDelegate::paintKeptText(
    QPainter *painter, const QStyleOptionViewItem &option, QStyle::State state, const CellContent &cell) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    constexpr auto otherFeatures = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator
        | QStyleOptionViewItem::WrapText;
    // A decoration, check box, wrapping, open editor, focus or line break each leaves the cell to
    // the style.
    if (!drawsCommonItemsCached(style) || (cell.features & otherFeatures) || state.testFlag(QStyle::State_Editing)
        || state.testFlag(QStyle::State_HasFocus) || !isOneLineText(cell.text))
        return false;

    const ShapedText *shaped = nullptr;
    QRect textRect;
    // An empty text draws only the panel and still counts as drawn.
    if (!cell.text.isEmpty()) {
        // The text sits one pixel inside the focus frame margin on each side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        textRect = option.rect.adjusted(margin, 0, -margin, 0);
        shaped = shapedText({ cell.text, cell.font, textRect.size(), int(cell.displayAlignment), int(option.direction),
            int(option.textElideMode) });
        if (!shaped)
            return false;
    }

    painter->save();
    painter->setClipRect(option.rect);
    paintPanel(painter, option, style);
    if (shaped) {
        // Disabled comes first. An enabled cell in an inactive window uses Inactive. Selected
        // cells take HighlightedText and all others take Text.
        QPalette::ColorGroup group = state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !state.testFlag(QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(
            group, state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        // The glyph runs are placed within their layout, so they are moved by the text rectangle's
        // corner plus the vertical offset kept in origin.
        const QPointF origin = QPointF(textRect.topLeft()) + shaped->origin;
        for (const QGlyphRun &run : shaped->runs)
            painter->drawGlyphRun(origin, run);
    }
    painter->restore();
    return true;
}

// A cell of a picture alone as the common item drawing paints it: its panel, then the picture
// where the style places it. False for any other cell.
bool CallListDelegate::paintKeptPicture(
    QPainter *painter, const QStyleOptionViewItem &option, QStyle::State state, const CellContent &cell) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    constexpr auto otherFeatures = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText;
    // Only a cell with a decoration and a non-null icon, no text, no check box or wrapping, and no
    // editor or focus gets past this check.
    if (!drawsCommonItemsCached(style) || !(cell.features & QStyleOptionViewItem::HasDecoration)
        || (cell.features & otherFeatures) || !cell.text.isEmpty() || cell.icon.isNull()
        || state.testFlag(QStyle::State_Editing) || state.testFlag(QStyle::State_HasFocus))
        return false;

    // The place depends only on these values, not on the cell's position, so one entry serves
    // every row with the same kind of cell.
    const PictureKey key { option.rect.size(), cell.decorationSize, cell.font, int(cell.features),
        int(option.decorationAlignment), int(option.decorationPosition), int(cell.displayAlignment),
        int(option.direction) };
    auto place = m_picturePlaces.constFind(key);
    if (place == m_picturePlaces.constEnd()) {
        // Once the table holds more than keptTexts entries, it is emptied whole rather than
        // trimmed.
        if (m_picturePlaces.size() > keptTexts)
            m_picturePlaces.clear();
        // The style measures an option with the same content and state that paint would give it,
        // but with the cell moved to the origin.
        QStyleOptionViewItem atOrigin(option);
        atOrigin.rect.moveTo(0, 0);
        atOrigin.state = state;
        atOrigin.text = cell.text;
        atOrigin.icon = cell.icon;
        atOrigin.features = cell.features;
        atOrigin.decorationSize = cell.decorationSize;
        atOrigin.displayAlignment = cell.displayAlignment;
        atOrigin.font = cell.font;
        place = m_picturePlaces.insert(key, style->subElementRect(QStyle::SE_ItemViewItemDecoration, &atOrigin, widget));
    }

    painter->save();
    painter->setClipRect(option.rect);
    paintPanel(painter, option, style);
    QIcon::Mode mode = QIcon::Normal;
    if (!state.testFlag(QStyle::State_Enabled))
        mode = QIcon::Disabled;
    else if (state.testFlag(QStyle::State_Selected))
        mode = QIcon::Selected;
    const QIcon::State iconState = state.testFlag(QStyle::State_Open) ? QIcon::On : QIcon::Off;
    const QRect target = place->translated(option.rect.topLeft());
    // The icon drawn once into a picture of its place and kept: an icon finds its size and its
    // rendering anew at every paint, for the same few kinds of call on every row.
    int ratio = 1;
    QImage::Format format = QImage::Format_Invalid;
    // When the place is empty, or the painter is not drawing whole pixels into an image, the icon
    // is painted directly on every call.
    if (target.isEmpty() || !drawsWholePixels(*painter, &ratio, &format)) {
        cell.icon.paint(painter, target, option.decorationAlignment, mode, iconState);
        painter->restore();
        return true;
    }
    // The icon's cacheKey identifies it, so a changed icon gets a new entry.
    const DrawnPictureKey drawnKey { cell.icon.cacheKey(), target.size(), ratio, int(mode), int(iconState),
        int(option.decorationAlignment), int(painter->layoutDirection()) };
    auto drawn = m_drawnPictures.constFind(drawnKey);
    if (drawn == m_drawnPictures.constEnd()) {
        // This table is emptied whole once it holds more than 64 pictures.
        if (m_drawnPictures.size() > 64)
            m_drawnPictures.clear();
        // Example: a 16×16 place at ratio 2 makes a 32×32 image with ratio 2, which draws back at
        // 16×16 logical pixels. The transparent fill is needed because a new image's pixels are
        // not initialised.
        QImage picture(target.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter into(&picture);
        into.setLayoutDirection(painter->layoutDirection());
        cell.icon.paint(&into, QRect(QPoint(0, 0), target.size()), option.decorationAlignment, mode, iconState);
        into.end();
        drawn = m_drawnPictures.insert(drawnKey, picture);
    }
    painter->drawImage(target.topLeft(), *drawn);
    painter->restore();
    return true;
}

const CallListDelegate::ShapedText *CallListDelegate::shapedText(const TextKey &key) const
{
    if (const ShapedText *kept = m_texts.object(key)) {
        ++m_hits;
        return kept;
    }
    ++m_misses;
    const int width = key.size.width();
    const auto direction = Qt::LayoutDirection(key.direction);
    const auto alignment = Qt::Alignment(key.alignment);
    QTextOption textOption;
    // With no wrapping, the text stays on one line however wide it is. visualAlignment turns
    // leading and trailing into left and right for the direction.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(direction);
    textOption.setAlignment(QStyle::visualAlignment(direction, alignment));

    QTextLayout layout(key.text, key.font);
    layout.setTextOption(textOption);
    layOutLines(layout, width);
    // More than one line means the text is left to the style.
    if (layout.lineCount() != 1)
        return nullptr;
    const QTextLine line = layout.lineAt(0);

    // The line is placed by its bounding box within the text rectangle (vertically: the
    // horizontal place is the layout's own alignment), and cut with an ellipsis when too wide.
    const QRect box = QStyle::alignedRect(
        Qt::LayoutDirectionAuto, alignment, layout.boundingRect().size().toSize(), QRect(QPoint(0, 0), key.size));
    // Only box's top is used. For example, a 20-pixel cell, a 14-pixel line and AlignVCenter give
    // top 3. A line that would end at or above the cell's top shows nothing, so it is left to the
    // style.
    if (line.height() + box.top() <= 0)
        return nullptr;
    auto shaped = std::make_unique<ShapedText>();
    shaped->origin = QPointF(0, box.top());
    const QString lineText = key.text.mid(line.textStart(), line.textLength());
    // The text is laid out again when it is too wide, which elides it in the cell's mode, or when
    // the line holds only part of it. The new layout takes the same option, so its glyphs are
    // placed the same way.
    if (line.naturalTextWidth() > width || lineText != key.text) {
        const QString shown = line.naturalTextWidth() > width
            ? QFontMetrics(key.font).elidedText(lineText, Qt::TextElideMode(key.elideMode), width)
            : lineText;
        QTextLayout elided(shown, key.font);
        elided.setTextOption(textOption);
        layOutLines(elided, width);
        shaped->runs = elided.glyphRuns();
    } else {
        shaped->runs = layout.glyphRuns();
    }
    // The pointer is taken before release() empties the unique_ptr; from the insert on, m_texts
    // holds the object.
    const ShapedText *result = shaped.get();
    m_texts.insert(key, shaped.release());
    return result;
}

} // namespace quorvel
