#pragma once

#include "DrawingPlan.h"

#include <QPixmap>
#include <QWidget>

namespace quorvel {

// The header of a panel drawn over its CustomView body: the top headerHeight pixels with rounded
// upper corners and, while the panel is taller than notchMinimumHeight, a notch pointing into the
// header above the gap the body leaves in its shadow.
class CustomView2 : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomView2)

public:
    static constexpr int headerHeight = 89;
    static constexpr int notchMinimumHeight = 125;

    explicit CustomView2(QWidget *parent = nullptr);
    ~CustomView2() override;

    static DrawingPlan plan(const QPalette &palette, const QRectF &frame);

    QPixmap circleImage;
    QPixmap pentagonImage;
    bool showingPentagon = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
