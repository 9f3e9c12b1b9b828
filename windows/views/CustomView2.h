#pragma once

#include "DrawingPlan.h"

#include <QPixmap>
#include <QWidget>

namespace quorvel {

// The header of a panel drawn over its CustomView body: the top pixels (headerHeight at the usual
// font, more where its texts need it) with rounded upper corners and, while the panel is taller
// than the header by more than the notch's room, a notch pointing into the header above the gap
// the body leaves in its shadow.
class CustomView2 : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomView2)

public:
    static constexpr int headerHeight = 89;
    static constexpr int notchMinimumHeight = 125;

    explicit CustomView2(QWidget *parent = nullptr);
    ~CustomView2() override;

    static DrawingPlan plan(const QPalette &palette, const QRectF &frame, int header = headerHeight);

    // The header's height in this view; never lower than headerHeight.
    int drawnHeaderHeight() const { return m_headerHeight; }
    void setHeaderHeight(int height);

    QPixmap circleImage;
    QPixmap pentagonImage;
    bool showingPentagon = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_headerHeight = headerHeight;
};

} // namespace quorvel
