/*
 * Extends the application's style so that menu items whose text holds a newline show two lines.
 * splitLines decides for each item: anything that is not a normal menu item, or has no newline,
 * passes straight to QProxyStyle. For two-line items, sizeFromContents measures the title through
 * the base style, then adds the subtitle's extra width and its height. drawControl lets the base
 * style draw the item without text, then draws both lines itself from textLeft.
 */
#include "TwoLineMenuStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace quorvel {

namespace {

// The two lines of an item's text, or nothing for a one-line item.
bool splitLines(const QStyleOption *option, QString *title, QString *subtitle)
{
    // Only plain items qualify; separators, submenu items and options of other kinds are left to
    // the base style.
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item || item->menuItemType != QStyleOptionMenuItem::Normal)
        return false;
    // Only the first newline splits: "a\nb\nc" gives title "a" and subtitle "b\nc".
    const qsizetype newline = item->text.indexOf(QLatin1Char('\n'));
    if (newline < 0)
        return false;
    *title = item->text.left(newline);
    *subtitle = item->text.mid(newline + 1);
    return true;
}

// Where the style starts an item's text: after the column of check marks and icons.
int textLeft(const QStyleOptionMenuItem &item)
{
    // Assumes an icon column of at least 20 pixels plus a 6-pixel gap. With maxIconWidth 16, text
    // starts 26 pixels right of the item's left edge.
    return item.rect.x() + qMax(item.maxIconWidth, 20) + 6;
}

} // namespace

TwoLineMenuStyle::TwoLineMenuStyle() = default;

TwoLineMenuStyle::~TwoLineMenuStyle() = default;

QFont TwoLineMenuStyle::subtitleFont(const QFont &font)
{
    QFont small = font;
    // Point-sized fonts shrink to 85%. Pixel-sized fonts shrink to 85% rounded down, with at least
    // 8 pixels: a 13-pixel font gives 11.
    if (font.pointSizeF() > 0)
        small.setPointSizeF(font.pointSizeF() * 0.85);
    else
        small.setPixelSize(qMax(8, font.pixelSize() * 85 / 100));
    return small;
}

QSize TwoLineMenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QString title;
    QString subtitle;
    if (type != CT_MenuItem || !splitLines(option, &title, &subtitle))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // The base style sizes the item as if it held only the title, so its check and shortcut space
    // is kept.
    QStyleOptionMenuItem oneLine = *qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    const QFontMetrics titleMetrics(oneLine.font);
    const QFontMetrics subtitleMetrics(subtitleFont(oneLine.font));
    oneLine.text = title;
    QSize contents(titleMetrics.horizontalAdvance(title), titleMetrics.height());
    QSize result = QProxyStyle::sizeFromContents(type, &oneLine, contents, widget);
    // The wider of the two lines sets the width; the second line adds its height.
    const int extraWidth = subtitleMetrics.horizontalAdvance(subtitle) - titleMetrics.horizontalAdvance(title);
    if (extraWidth > 0)
        result.rwidth() += extraWidth;
    result.rheight() += subtitleMetrics.height();
    return result;
}

void TwoLineMenuStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    QString title;
    QString subtitle;
    if (element != CE_MenuItem || !splitLines(option, &title, &subtitle)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The style draws the background, highlight and picture; the two lines are ours.
    QStyleOptionMenuItem item = *qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Text cleared, so the base style draws no text under the two lines.
    item.text.clear();
    QProxyStyle::drawControl(element, &item, painter, widget);

    const bool selected = item.state & State_Selected;
    const bool enabled = item.state & State_Enabled;
    const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor titleColour
        = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::WindowText);
    // Unselected, the subtitle takes the disabled text colour to look grey. Selected, it takes the
    // title's colour at 75% opacity, so it still reads on the highlight.
    QColor subtitleColour = selected ? titleColour : item.palette.color(QPalette::Disabled, QPalette::WindowText);
    if (selected)
        subtitleColour.setAlphaF(0.75f);

    const QFont small = subtitleFont(item.font);
    const int titleHeight = QFontMetrics(item.font).height();
    const int subtitleHeight = QFontMetrics(small).height();
    const int left = textLeft(item);
    // The two lines are centred together vertically within the item's rectangle.
    const int top = item.rect.y() + (item.rect.height() - titleHeight - subtitleHeight) / 2;
    // Keeps a 4-pixel margin before the right edge.
    const int width = item.rect.right() - left - 4;
    // TextShowMnemonic draws & markers as underlines instead of showing the ampersand.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;

    painter->save();
    painter->setFont(item.font);
    painter->setPen(titleColour);
    painter->drawText(QRect(left, top, width, titleHeight), flags, title);
    painter->setFont(small);
    painter->setPen(subtitleColour);
    painter->drawText(QRect(left, top + titleHeight, width, subtitleHeight), flags, subtitle);
    painter->restore();
}

} // namespace quorvel
