/*
 * Builds a frameless, always-on-top hint window that holds wrapped text and a close button, with
 * an arrow drawn above or below its body. placeAt picks a screen, asks the static placement
 * functions for the window geometry and arrow side, and then moves the arrow's room in the layout
 * margins to that side. paintEvent reads the stored m_placement to draw the body and arrow as one
 * outline. A click anywhere, like the close button, only emits closeRequested, and closing is left
 * to whoever listens.
 */
#include "WelcomeBubble.h"

#include "LocalizedStrings.h"
#include "RoundedRect.h"
#include "WrappedLabel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kPadding = 12;
constexpr int kTextWidth = 280;

} // namespace

WelcomeBubble::WelcomeBubble(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A hint beside the assistant, not a window to type into: the keyboard stays where it is.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("welcomeBubble"));

    m_text = new WrappedLabel(tr_(QStringLiteral("welcomeBubbleText")), this);
    m_text->setWordWrap(true);
    m_text->setFixedWidth(kTextWidth);
    m_text->setTextFormat(Qt::PlainText);

    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(tr_(QStringLiteral("welcomeBubbleClose")));
    m_close->setAccessibleName(m_close->toolTip());
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QToolButton::clicked, this, &WelcomeBubble::closeRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(kPadding);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    // The arrow's room starts on top, matching the default arrowUp of m_placement. placeAt moves
    // it to the bottom when the bubble points down.
    layout->setContentsMargins(kPadding, kPadding + kArrowHeight, kPadding, kPadding);
    // A fixed-size constraint makes the window take the layout's size hint, so the text width plus
    // padding and button width set the bubble's width. bodySize reads that hint back.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

WelcomeBubble::~WelcomeBubble() = default;

QString WelcomeBubble::text() const
{
    return m_text->text();
}

BubblePlacement WelcomeBubble::placement(const QRect &trayFrame, const QRect &available, const QSize &bodySize)
{
    // Passing available as the screen makes hasPanel false, so every valid frame counts as a tray
    // position.
    return placement(trayFrame, available, available, bodySize);
}

BubblePlacement WelcomeBubble::placement(const QRect &trayFrame, const QRect &screen, const QRect &available,
                                         const QSize &bodySize)
{
    const int width = bodySize.width();
    const int height = bodySize.height() + kArrowHeight;
    const int minX = available.left() + kScreenMargin;
    // The max with minX pins a bubble wider than the usable area to its left edge instead of
    // letting maxX fall below minX.
    const int maxX = std::max(minX, available.right() + 1 - kScreenMargin - width);
    const int minY = available.top();
    const int maxY = std::max(minY, available.bottom() + 1 - height);
    // The arrow cannot sit in a rounded corner.
    const int minArrow = kCornerRadius + kArrowHalfWidth;
    // With the corner radius 8 and the arrow half width 10, minArrow is 18; a bubble 300 wide gets
    // a maxArrow of 282.
    const int maxArrow = std::max(minArrow, width - kCornerRadius - kArrowHalfWidth);

    BubblePlacement placed;
    // A panel shows as an available area strictly inside the screen; the icon then counts as
    // placed only when its centre lies outside that area, on the panel.
    const bool hasPanel = screen != available && screen.contains(available);
    const bool onPanel = !hasPanel || !available.contains(trayFrame.center());
    // An icon the tray has not embedded yet sits at the screen's origin.
    const bool unplaced = hasPanel && trayFrame.topLeft() == screen.topLeft();
    // Panel thickness is the gap between each screen edge and the available area. A bottom panel
    // wins only if it is strictly thicker than a top one, and a left panel only if it is strictly
    // thicker than all others; ties go to the top right. Example: on a 1080-high screen with
    // available bottom 1039, bottom is 40, so the bubble sits 8 pixels above the panel with its
    // arrow down.
    if (trayFrame.isNull() || !trayFrame.isValid() || !onPanel || unplaced) {
        const int top = available.top() - screen.top();
        const int bottom = screen.bottom() - available.bottom();
        const int left = available.left() - screen.left();
        const int right = screen.right() - available.right();
        const int widest = std::max({top, bottom, left, right});
        const bool atBottom = hasPanel && bottom == widest && bottom > top;
        const bool atLeft = hasPanel && left == widest && left > std::max({top, bottom, right});
        const int y = atBottom ? available.bottom() + 1 - kScreenMargin - height : available.top() + kScreenMargin;
        placed.geometry = QRect(atLeft ? minX : maxX, std::clamp(y, minY, maxY), width, height);
        placed.arrowUp = !atBottom;
        placed.arrowX = atLeft ? minArrow : maxArrow;
        return placed;
    }

    const int tipX = trayFrame.left() + trayFrame.width() / 2;
    const int below = trayFrame.bottom() + 1 + kDistance;
    const int aboveTop = trayFrame.top() - kDistance - height;
    int y = below;
    // The bubble flips above the icon only when it overflows below and fits above; otherwise it
    // stays below and is clamped to maxY.
    if (below + height > available.bottom() + 1 && aboveTop >= available.top()) {
        placed.arrowUp = false;
        y = aboveTop;
    }
    int x = std::clamp(tipX - width / 2, minX, maxX);
    // Near a screen edge the margin gives way before the arrow stops pointing at the icon.
    const int lowestX = std::min(available.left(), available.right() + 1 - width);
    const int highestX = std::max(available.left(), available.right() + 1 - width);
    if (tipX - x > maxArrow)
        x = std::min(tipX - maxArrow, highestX);
    else if (tipX - x < minArrow)
        x = std::max(tipX - minArrow, lowestX);
    placed.geometry = QRect(x, std::clamp(y, minY, maxY), width, height);
    // The clamp keeps the arrow out of the rounded corners even where x could not move far enough
    // for the arrow to reach the tip.
    placed.arrowX = std::clamp(tipX - x, minArrow, maxArrow);
    return placed;
}

bool WelcomeBubble::isTrayPosition(const QRect &trayFrame)
{
    if (!trayFrame.isValid() || trayFrame.isNull())
        return false;
    // This is the same origin test as the unplaced case in placement, made against whichever
    // screen holds the frame's centre; no such screen means no position.
    const QScreen *screen = QGuiApplication::screenAt(trayFrame.center());
    return screen && trayFrame.topLeft() != screen->geometry().topLeft();
}

QSize WelcomeBubble::bodySize() const
{
    // The total hint includes the margins, which hold kArrowHeight on one side whichever side that
    // is, so subtracting it once gives the body alone.
    const QSize full = layout()->totalSizeHint();
    return {full.width(), full.height() - kArrowHeight};
}

void WelcomeBubble::placeAt(const QRect &trayFrame)
{
    QScreen *screen = trayFrame.isValid() ? QGuiApplication::screenAt(trayFrame.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the usable area is a body-sized rect at the origin.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), bodySize());

    const QRect whole = screen ? screen->geometry() : available;
    // The arrow margin only changes sides, so bodySize is the same before and after the margins
    // are swapped below.
    m_placement = placement(trayFrame, whole, available, bodySize());
    // The arrow takes its room on the side it points to.
    if (m_placement.arrowUp)
        layout()->setContentsMargins(kPadding, kPadding + kArrowHeight, kPadding, kPadding);
    else
        layout()->setContentsMargins(kPadding, kPadding, kPadding, kPadding + kArrowHeight);
    setGeometry(m_placement.geometry);
    update();
}

void WelcomeBubble::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere on the bubble is as good as its close button.
    event->accept();
    emit closeRequested();
}

void WelcomeBubble::paintEvent(QPaintEvent *)
{
    // Half-pixel offsets put the 1-pixel pen on pixel centres so the outline is sharp; the arrow's
    // strip is left out of the body.
    const QRectF body = m_placement.arrowUp
        ? QRectF(0.5, kArrowHeight + 0.5, width() - 1, height() - kArrowHeight - 1)
        : QRectF(0.5, 0.5, width() - 1, height() - kArrowHeight - 1);
    QPainterPath path = RoundedRect::bezierPathWithRoundedRect(body, kCornerRadius);
    // arrowX is clamped again against the widget's real width, then shifted half a pixel like the
    // body.
    const qreal tipX = std::clamp(m_placement.arrowX, kCornerRadius + kArrowHalfWidth,
                           std::max(kCornerRadius + kArrowHalfWidth, width() - kCornerRadius - kArrowHalfWidth))
        + 0.5;
    QPainterPath arrow;
    if (m_placement.arrowUp) {
        // The arrow's base reaches 1 pixel into the body so the union overlaps and leaves no seam
        // across the base.
        arrow.moveTo(tipX - kArrowHalfWidth, body.top() + 1);
        arrow.lineTo(tipX, 0.5);
        arrow.lineTo(tipX + kArrowHalfWidth, body.top() + 1);
    } else {
        arrow.moveTo(tipX - kArrowHalfWidth, body.bottom() - 1);
        arrow.lineTo(tipX, height() - 0.5);
        arrow.lineTo(tipX + kArrowHalfWidth, body.bottom() - 1);
    }
    arrow.closeSubpath();
    // Uniting the two paths gives one outline, so the pen strokes around the bubble and arrow
    // together with no line between them.
    path = path.united(arrow);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawPath(path);
}

} // namespace quorvel
