#pragma once

#include "DrawingPlan.h"

#include <QWidget>

namespace quorvel {

// A side panel's background: a blue-grey gradient while the application is active and the panel's
// window has the focus, a light grey one otherwise. It repaints when either changes.
class GradientSideView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GradientSideView)

public:
    explicit GradientSideView(QWidget *parent = nullptr);
    ~GradientSideView() override;

    static DrawingPlan plan(const QPalette &palette, const QRectF &frame, bool focused);

    // Whether the panel shows its focused gradient now.
    bool isFocusedLook() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applicationStateChanged(Qt::ApplicationState state);

    bool m_applicationActive;
};

} // namespace quorvel
