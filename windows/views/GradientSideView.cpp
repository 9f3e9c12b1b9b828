/*
 * Paints a panel's background as one gradient over the whole widget, in the colours the side table
 * uses for its own background. The focused colours need both the application and the window to be
 * active. The application's state is kept from its signal, and window activation comes through
 * changeEvent; either change repaints.
 */
#include "GradientSideView.h"

#include "GradientTableView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

namespace quorvel {

GradientSideView::GradientSideView(QWidget *parent)
    : QWidget(parent), m_applicationActive(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    setAutoFillBackground(false);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &GradientSideView::applicationStateChanged);
}

GradientSideView::~GradientSideView() = default;

DrawingPlan GradientSideView::plan(const QPalette &palette, const QRectF &frame, bool focused)
{
    // The same gradient as the side table's own background, so the two join without a seam.
    const GradientTableView::GradientColors colours = GradientTableView::backgroundColors(palette, focused);
    // An angle of 270 runs top to bottom, so colours.top lands at the top edge once the plan is
    // flipped.
    return { DrawingPlans::fill(frame, PlanGradient { colours.top, colours.bottom, 270 }) };
}

bool GradientSideView::isFocusedLook() const
{
    return m_applicationActive && isActiveWindow();
}

void GradientSideView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawingPlans::paint(painter, plan(palette(), QRectF(rect()), isFocusedLook()), height());
}

void GradientSideView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        update();
}

void GradientSideView::applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    // A repeated notice of the same state causes no repaint.
    if (active == m_applicationActive)
        return;
    m_applicationActive = active;
    update();
}

} // namespace quorvel
