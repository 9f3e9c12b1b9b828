#include "QVTrackingView.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QStyle>

namespace quorvel {

QVTrackingView::QVTrackingView(QWidget *parent) : QWidget(parent) { }

QVTrackingView::~QVTrackingView() = default;

void QVTrackingView::setButton(QAbstractButton *button)
{
    if (m_button)
        m_button->setIcon(QIcon());
    m_button = button;
    if (!m_button)
        return;
    if (!m_button->parentWidget())
        m_button->setParent(this);
    m_button->setIcon(m_inside ? gearIcon() : QIcon());
    placeButton();
}

QRect QVTrackingView::trackingRect() const
{
    return rect().adjusted(0, -trackingMargin, 0, 0);
}

QIcon QVTrackingView::gearIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("configure"));
    return themed.isNull() ? QIcon(QStringLiteral(":/dial/btn_gear.svg")) : themed;
}

void QVTrackingView::pointerMoved(const QPoint &globalPosition)
{
    const bool inside = isVisible() && trackingRect().contains(mapFromGlobal(globalPosition));
    if (inside == m_inside)
        return;
    m_inside = inside;
    if (m_button)
        m_button->setIcon(inside ? gearIcon() : QIcon());
}

void QVTrackingView::pointerLeft()
{
    if (!m_inside)
        return;
    m_inside = false;
    if (m_button)
        m_button->setIcon(QIcon());
}

bool QVTrackingView::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees the pointer come in and move over it, also over the strip above this view;
    // where a child takes the moves itself, the window's hover events still arrive.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::MouseMove:
            pointerMoved(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            break;
        case QEvent::Enter:
            pointerMoved(static_cast<QEnterEvent *>(event)->globalPosition().toPoint());
            break;
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
            pointerMoved(m_window->mapToGlobal(static_cast<QHoverEvent *>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            pointerLeft();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QVTrackingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

void QVTrackingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is known only once the view sits in it; the tracking follows a new window.
    watchWindow();
    placeButton();
}

void QVTrackingView::placeButton()
{
    // A button that a layout places stays where the layout puts it.
    if (!m_button || m_button->parentWidget() != this || (layout() && layout()->indexOf(m_button) >= 0))
        return;
    const QSize size = m_button->sizeHint();
    m_button->setGeometry(width() - size.width(), 0, size.width(), size.height());
    m_button->raise();
}

void QVTrackingView::watchWindow()
{
    QWidget *top = window();
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    m_window->setAttribute(Qt::WA_Hover);
    m_window->setMouseTracking(true);
    m_window->installEventFilter(this);
}

} // namespace quorvel
