#include "GradientSideView.h"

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

DrawingPlan GradientSideView::plan(const QRectF &frame, bool focused)
{
    const PlanGradient gradient = focused
        ? PlanGradient { QColor::fromRgbF(0.887f, 0.906f, 0.932f), QColor::fromRgbF(0.802f, 0.829f, 0.865f), 270 }
        : PlanGradient { QColor::fromRgbF(0.96f, 0.961f, 0.96f), DrawingPlans::white(0.907), 270 };
    return { DrawingPlans::fill(frame, gradient) };
}

bool GradientSideView::isFocusedLook() const
{
    return m_applicationActive && isActiveWindow();
}

void GradientSideView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawingPlans::paint(painter, plan(QRectF(rect()), isFocusedLook()), height());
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
    if (active == m_applicationActive)
        return;
    m_applicationActive = active;
    update();
}

} // namespace quorvel
