/*
 * Small spinner that a QBasicTimer advances by one spoke every 80 ms, wrapping after the last of
 * the `spokes` spokes. Painting draws all spokes, with the current one fully opaque and the others
 * fading the further they lag behind it. While stopped, it draws nothing.
 */
#include "QueryIndicator.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>
#include <numbers>

namespace quorvel {

namespace {

constexpr int turnStepMs = 80;
constexpr int side = 12;

} // namespace

QueryIndicator::QueryIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QueryIndicator::~QueryIndicator() = default;

void QueryIndicator::setRunning(bool running)
{
    // Setting the same state again neither restarts the timer nor resets the step.
    if (running == isRunning())
        return;
    if (running) {
        m_step = 0;
        m_timer.start(turnStepMs, this);
    } else {
        m_timer.stop();
    }
    update();
}

QSize QueryIndicator::sizeHint() const
{
    return QSize(side, side);
}

void QueryIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Wraps around, so with 12 spokes the step after 11 is 0.
    m_step = (m_step + 1) % spokes;
    update();
}

void QueryIndicator::paintEvent(QPaintEvent *)
{
    if (!isRunning())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int extent = qMin(width(), height());
    const QPointF centre = QRectF(rect()).center();
    const qreal outer = extent / 2.0;
    const qreal inner = outer * 0.45;
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(qMax(1.0, extent / 8.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The current spoke darkest, the ones behind it fading out.
        const int behind = (m_step - spoke + spokes) % spokes;
        QColor colour = pen.color();
        colour.setAlphaF(1.0 - 0.75 * behind / (spokes - 1));
        pen.setColor(colour);
        painter.setPen(pen);
        // Angle 0 points straight up, because screen y grows downward.
        const qreal angle = 2 * std::numbers::pi * spoke / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        // The spoke stops half a pen width short of the outer radius, so its round cap stays
        // inside the widget.
        painter.drawLine(centre + direction * inner, centre + direction * (outer - pen.widthF() / 2));
    }
}

} // namespace quorvel
