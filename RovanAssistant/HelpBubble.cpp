/*
 * A popup help bubble: setText measures the plain text in the application font at the fixed width
 * kTextWidth and sizes the inner content widget to fit it, then showAbove asks
 * WelcomeBubble::placement for a geometry inside the screen area above the anchor and shifts the
 * content below the arrow when the arrow points up. paintEvent draws the content's rounded
 * rectangle joined to a triangular arrow at m_arrowX. The bubble hides when its window is
 * deactivated. Call setText before showAbove, because placement uses the content's current size.
 */
#include "HelpBubble.h"

#include "WelcomeBubble.h"
#include "ui_VPNHelpController.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

qreal textHeightForWidth(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return 0;
    // A throwaway document with no margin and plain text measures only the wrapped lines, so
    // markup characters count as literal text.
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setPlainText(text);
    document.setTextWidth(width);
    return document.documentLayout() ? document.documentLayout()->documentSize().height() : 0;
}

HelpBubble::HelpBubble(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::VPNHelpController>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_content = new QWidget(this);
    m_ui->setupUi(m_content);
    m_ui->textLabel->setFont(textFont());
    m_ui->textLabel->setTextFormat(Qt::PlainText);
}

HelpBubble::~HelpBubble() = default;

QFont HelpBubble::textFont()
{
    return QGuiApplication::font();
}

int HelpBubble::heightForText(const QString &text)
{
    // Rounding up keeps a fractional last line from being cut; a text 41.3 high gives 42 + 34 =
    // 76.
    return static_cast<int>(std::ceil(textHeightForWidth(text, textFont(), kTextWidth))) + kExtraHeight;
}

int HelpBubble::contentHeight() const
{
    return m_content->height();
}

QString HelpBubble::text() const
{
    return m_ui->textLabel->text();
}

void HelpBubble::setText(const QString &text)
{
    const int height = heightForText(text);
    m_ui->textLabel->setText(text);
    // Only the height follows the text; the width comes from the interface file.
    m_content->resize(m_content->width(), height);
    // The label gets the text's height plus 4 (76 − 30 = 46 for the 42 above), starting kTextTop
    // down.
    m_ui->textLabel->setGeometry(m_ui->textLabel->x(), kTextTop, kTextWidth, height - 30);
}

void HelpBubble::showAbove(const QPoint &anchor)
{
    const QSize body = m_content->size();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen, a fixed rectangle still gives placement an area to work in.
    QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // Only the space above the anchor is offered, so the bubble sits above it.
    available.setBottom(anchor.y());
    // The anchor becomes a 1×1 rectangle, so the arrow aims at that single point.
    const BubblePlacement placement = WelcomeBubble::placement(QRect(anchor, QSize(1, 1)), available, body);
    m_arrowX = placement.arrowX;
    m_arrowUp = placement.arrowUp;
    setGeometry(placement.geometry);
    // With the arrow on top, the content moves down by the arrow's height so the arrow has room
    // above it.
    const int top = m_arrowUp ? WelcomeBubble::kArrowHeight : 0;
    m_content->move(0, top);
    show();
    activateWindow();
}

bool HelpBubble::event(QEvent *event)
{
    // Another window became active: the help is no longer wanted.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}

void HelpBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels, so it does not blur across
    // two.
    const QRectF body = QRectF(m_content->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, WelcomeBubble::kCornerRadius, WelcomeBubble::kCornerRadius);
    QPainterPath arrow;
    const qreal baseY = m_arrowUp ? body.top() : body.bottom();
    // The tip touches the widget's own edge, top or bottom, which placement turned toward the
    // anchor.
    const qreal tipY = m_arrowUp ? 0 : height();
    arrow.moveTo(m_arrowX - WelcomeBubble::kArrowHalfWidth, baseY);
    arrow.lineTo(m_arrowX, tipY);
    arrow.lineTo(m_arrowX + WelcomeBubble::kArrowHalfWidth, baseY);
    arrow.closeSubpath();
    // Uniting body and arrow gives one outline, with no line drawn where the arrow meets the body.
    path = path.united(arrow);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    painter.drawPath(path);
}

} // namespace quorvel
