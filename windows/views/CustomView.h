#pragma once

#include "CustomView2.h"
#include "DrawingPlan.h"

#include <QPixmap>
#include <QWidget>

namespace quorvel {

// The body of a panel: a rounded gradient when it is exactly as high as its header and bottom
// strip together (collapsedHeight at the usual header); otherwise a light middle band with
// shadows under the header and above the rounded bottom strip. The header (CustomView2) is drawn
// over it; it is headerHeight high at the usual font and grows with the texts it holds.
class CustomView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomView)

public:
    static constexpr int defaultHeaderHeight = CustomView2::headerHeight;
    static constexpr int bottomHeight = 11;
    static constexpr int collapsedHeight = defaultHeaderHeight + bottomHeight;
    // The middle band's full height, reached at 141.
    static constexpr int middleHeight = 130;
    // Where the shadow under the header leaves a gap for the header's notch.
    static constexpr int gapStart = 325;
    static constexpr int gapEnd = 350;

    explicit CustomView(QWidget *parent = nullptr);
    ~CustomView() override;

    // The drawing for a view with the given bounds under a header of the given height, in y-up
    // coordinates.
    static DrawingPlan plan(const QPalette &palette, const QRectF &frame, int header = defaultHeaderHeight);

    // The header this body lies under; never lower than defaultHeaderHeight.
    int headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(int height);

    // Kept for pictures of the panel; the drawing itself does not use them.
    QPixmap circleImage;
    QPixmap pentagonImage;
    bool showingPentagon = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_headerHeight = defaultHeaderHeight;
};

} // namespace quorvel
