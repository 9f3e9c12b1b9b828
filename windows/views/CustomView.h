#pragma once

#include "DrawingPlan.h"

#include <QPixmap>
#include <QWidget>

namespace quorvel {

// The body of a panel: a rounded gradient when it is exactly collapsedHeight high; otherwise a
// light middle band with shadows under the header and above the rounded bottom strip. The header
// (CustomView2) is drawn over it.
class CustomView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomView)

public:
    static constexpr int collapsedHeight = 100;
    static constexpr int bottomHeight = 11;
    // The middle band's full height, reached at 141.
    static constexpr int middleHeight = 130;
    // Where the shadow under the header leaves a gap for the header's notch.
    static constexpr int gapStart = 325;
    static constexpr int gapEnd = 350;

    explicit CustomView(QWidget *parent = nullptr);
    ~CustomView() override;

    // The drawing for a view with the given bounds, in y-up coordinates.
    static DrawingPlan plan(const QPalette &palette, const QRectF &frame);

    // Kept for pictures of the panel; the drawing itself does not use them.
    QPixmap circleImage;
    QPixmap pentagonImage;
    bool showingPentagon = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
