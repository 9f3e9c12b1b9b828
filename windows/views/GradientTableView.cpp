/*
 * A side table with single-row selection and no grid or headers. It paints its own gradient
 * background and selection band into the viewport, and the base table then draws the cells over
 * them. SideTableDelegate drops the style's own selection look, so only the band shows, and picks
 * a text colour that stays readable on it. The colour functions are static so other views can
 * match them. The context menu comes from the provider for the selected row, and its actions go to
 * the handler with that row.
 */
#include "GradientTableView.h"

#include "ContextMenus.h"
#include "FontScale.h"
#include "PaletteTones.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace quorvel {

GradientTableView::GradientTableView(QWidget *parent) : QTableView(parent)
{
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // Rows are at least 22 px tall, or the text's height plus 6 for larger fonts.
    verticalHeader()->setDefaultSectionSize(std::max(22, fontMetrics().height() + 6));
    // The gradient is the background; nothing is filled before it.
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new SideTableDelegate(this));
}

GradientTableView::~GradientTableView() = default;

GradientTableView::GradientColors GradientTableView::backgroundColors(const QPalette &palette, bool windowActive)
{
    using PaletteTones::adapt;
    // Every colour passes through PaletteTones, so the light tones turn dark on a dark palette.
    if (windowActive)
        return { adapt(palette, QColor::fromRgbF(0.887f, 0.906f, 0.932f)),
            adapt(palette, QColor::fromRgbF(0.802f, 0.829f, 0.865f)) };
    return { adapt(palette, QColor::fromRgbF(0.96f, 0.961f, 0.96f)), PaletteTones::grey(palette, 0.907) };
}

GradientTableView::GradientColors GradientTableView::selectionColors(const QPalette &palette, bool windowActive)
{
    // The active selection is the desktop's own highlight; the inactive one a muted blue-grey.
    if (windowActive) {
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        // The bottom is the highlight darkened to 1/1.25 of its value, for example value 200 →
        // 160.
        return { highlight, highlight.darker(125) };
    }
    return { PaletteTones::adapt(palette, QColor(0xa9, 0xb3, 0xc1)), PaletteTones::adapt(palette, QColor(0x86, 0x91, 0xa2)) };
}

QColor GradientTableView::textColor(const QPalette &palette, bool windowActive, bool selected)
{
    // The desktop pairs its highlight with a text colour of its own.
    if (selected && windowActive)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    // Apart from the active selection, the text colour is chosen against the even mix of the band
    // it sits on, with the given colour preferred where it reads well.
    const GradientColors band = selected ? selectionColors(palette, windowActive) : backgroundColors(palette, windowActive);
    const QColor middle = PaletteTones::mix(band.top, band.bottom, 0.5);
    if (selected)
        return PaletteTones::readableOn(middle, palette.color(QPalette::Active, QPalette::HighlightedText));
    return PaletteTones::readableOn(middle, PaletteTones::adapt(palette, QColor(0x22, 0x2b, 0x36)));
}

void GradientTableView::setMenuProvider(MenuProvider provider, MenuHandler handler)
{
    m_menuProvider = std::move(provider);
    m_menuHandler = std::move(handler);
}

int GradientTableView::selectedRow() const
{
    // Without a selection model this returns −1, as an empty selection does. With whole-row
    // selection, the first index gives the row.
    if (!selectionModel())
        return -1;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void GradientTableView::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        const bool active = isActiveWindow();
        const QRect frame = viewport()->rect();
        // This is skipped after setPaintsBackground(false), letting the panel's gradient behind
        // the table show.
        if (m_paintsBackground) {
            const GradientColors background = backgroundColors(palette(), active);
            // The gradient reaches 50 px past the viewport's top and bottom, so only its middle
            // range shows. It is fixed to the viewport, not to the rows, so it does not move on
            // scrolling.
            QLinearGradient gradient(0, frame.y() - 50, 0, frame.bottom() + 50);
            gradient.setColorAt(0, background.top);
            gradient.setColorAt(1, background.bottom);
            painter.fillRect(frame, gradient);
        }

        const int row = selectedRow();
        if (row >= 0) {
            const QRect band(0, rowViewportPosition(row), frame.width(), rowHeight(row));
            const GradientColors selection = selectionColors(palette(), active);
            QLinearGradient fill(band.topLeft(), band.bottomLeft());
            fill.setColorAt(0, selection.top);
            fill.setColorAt(1, selection.bottom);
            painter.fillRect(band, fill);
            // A lighter one-pixel line marks the band's top edge.
            painter.setPen(selection.top.lighter(115));
            painter.drawLine(band.topLeft(), band.topRight());
        }
    }
    QTableView::paintEvent(event);
}

void GradientTableView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
}

void GradientTableView::mousePressEvent(QMouseEvent *event)
{
    // A right click is swallowed, so the selection stays and the context menu acts on the row
    // already selected.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GradientTableView::buildContextMenu(QMenu &menu)
{
    const int row = selectedRow();
    // The row is captured when the menu is built, so the handler gets that row even if the
    // selection changes before an action is picked.
    const CallerlistMenuItems items = m_menuProvider ? m_menuProvider(row) : CallerlistMenuItems();
    fillContextMenu(menu, items, [this, row](CallerlistAction action) {
        if (m_menuHandler)
            m_menuHandler(action, row);
    });
}

void GradientTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    buildContextMenu(menu);
    // An empty menu is not shown. The event is accepted either way, so it does not pass on to the
    // parent.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
    event->accept();
}

SideTableDelegate::SideTableDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

SideTableDelegate::~SideTableDelegate() = default;

void SideTableDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The icon is sized after the base fills the options, so the size follows the cell's own font.
    fitDecorationToFont(option);
}

void SideTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The copy is changed and the original is kept for its palette and state. Dropping the
    // selected, focus and hover states and the background brush stops the style from painting over
    // the table's band.
    QStyleOptionViewItem plain(option);
    initStyleOption(&plain, index);
    const bool selected = plain.state.testFlag(QStyle::State_Selected);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    plain.backgroundBrush = Qt::NoBrush;
    const bool active = option.state.testFlag(QStyle::State_Active);
    plain.palette.setColor(QPalette::Text, GradientTableView::textColor(option.palette, active, selected));
    if (selected)
        plain.font.setBold(true);
    plain.decorationAlignment = Qt::AlignCenter;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    // The item is drawn through the widget's style; without a widget, the base delegate paints the
    // prepared copy.
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    else
        QStyledItemDelegate::paint(painter, plain, index);
}

} // namespace quorvel
