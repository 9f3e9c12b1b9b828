#include "ScrollingTextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>

namespace quorvel {

ScrollingTextView::ScrollingTextView(QWidget *parent) : QWidget(parent)
{
    m_attributes.font = font();
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(pauseMs);
    connect(&m_startTimer, &QTimer::timeout, this, &ScrollingTextView::startScrolling);
    connect(&m_scrollTimer, &QTimer::timeout, this, &ScrollingTextView::scrollText);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ScrollingTextView::~ScrollingTextView()
{
    stopTimers();
}

void ScrollingTextView::setFontAttributes(const FontAttributes &attributes)
{
    m_attributes = attributes;
    update();
}

int ScrollingTextView::tickIntervalMs() const
{
    return qMax(1, qRound(m_refreshRate / m_scrollingSpeed * 1000.0));
}

qreal ScrollingTextView::stringWidth() const
{
    if (m_string.isEmpty())
        return 0;
    return QFontMetricsF(m_attributes.font).horizontalAdvance(m_string);
}

bool ScrollingTextView::isWiderThanView() const
{
    return stringWidth() > width();
}

void ScrollingTextView::stopTimers()
{
    m_startTimer.stop();
    m_scrollTimer.stop();
}

void ScrollingTextView::setString(const QString &text)
{
    stopTimers();
    m_cursor = QPointF(0, 0);
    m_string = text;
    if (isWiderThanView())
        m_startTimer.start();
    update();
}

void ScrollingTextView::startScrolling()
{
    m_startTimer.stop();
    // The text may have been set before the view was laid out at its real width.
    if (!isWiderThanView())
        return;
    if (!m_scrollTimer.isActive())
        m_scrollTimer.start(tickIntervalMs());
}

void ScrollingTextView::scrollText()
{
    m_cursor.rx() -= 1;
    // The wrap happens here rather than in painting: a hidden or unpainted view must still come
    // round to its start, or the text would be lost and the timer run for good.
    const int w = qRound(stringWidth());
    const int W = width();
    const int g = qRound(0.8 * W);
    if (m_cursor.x() <= -w)
        m_cursor.setX(W - g);
    if (qFuzzyIsNull(m_cursor.x())) {
        stopTimers();
        if (isWiderThanView())
            m_startTimer.start();
    }
    update();
}

void ScrollingTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        measureAgain();
}

void ScrollingTextView::measureAgain()
{
    if (!isWiderThanView()) {
        // The text fits now: it stands at the left edge.
        stopTimers();
        m_cursor = QPointF(0, 0);
    } else if (!m_startTimer.isActive() && !m_scrollTimer.isActive()) {
        m_cursor = QPointF(0, 0);
        m_startTimer.start();
    }
    update();
}

QList<int> ScrollingTextView::drawPositions() const
{
    if (m_string.isEmpty())
        return {};
    const int w = qRound(stringWidth());
    const int W = width();
    const int g = qRound(0.8 * W);
    const int x = qRound(m_cursor.x());
    QList<int> positions {x};
    // The copy enters at the right edge once the end of the text has passed 80 % of the width.
    const int e = g - (x + w);
    if (e >= 0 && w > W)
        positions.append(W - e);
    return positions;
}

void ScrollingTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_attributes.font);
    const QFontMetricsF metrics(m_attributes.font);
    // One line, vertically centred.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    for (const int x : drawPositions()) {
        if (m_attributes.shadowColor.isValid()) {
            painter.setPen(m_attributes.shadowColor);
            painter.drawText(QPointF(x, baseline) + m_attributes.shadowOffset, m_string);
        }
        painter.setPen(m_attributes.color);
        painter.drawText(QPointF(x, baseline), m_string);
    }
}

} // namespace quorvel
