#pragma once

#include <QRect>
#include <QWidget>

class QLabel;
class QToolButton;

namespace quorvel {

// Where the bubble goes: its window geometry and the arrow, whose tip touches the bubble's top
// edge (arrowUp) or bottom edge at arrowX from the bubble's left.
struct BubblePlacement
{
    QRect geometry;
    int arrowX = 0;
    bool arrowUp = true;

    QPoint arrowTip() const
    {
        return {geometry.x() + arrowX, arrowUp ? geometry.top() : geometry.bottom()};
    }
};

// The first-start welcome: a frameless bubble whose arrow points at the tray icon, telling the
// user where Quorvel lives. It never takes the keyboard; a click on it, or on its close button,
// only asks for it to be closed.
class WelcomeBubble final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeBubble)

public:
    static constexpr int kArrowHeight = 12;
    static constexpr int kArrowHalfWidth = 10;
    static constexpr int kCornerRadius = 8;
    // Gap between the tray icon and the arrow tip.
    static constexpr int kDistance = 5;
    // Gap between the bubble and the edges of the usable screen area.
    static constexpr int kScreenMargin = 8;

    explicit WelcomeBubble(QWidget *parent = nullptr);
    ~WelcomeBubble() override;

    // The arrow tip just below trayFrame (just above it when the bubble does not fit below, as
    // with a panel at the bottom), the whole bubble kept inside available. A null trayFrame (the
    // tray tells no position) puts the bubble at the top right of available.
    static BubblePlacement placement(const QRect &trayFrame, const QRect &available, const QSize &bodySize);
    // The same on a screen whose panels leave available free. A frame inside available, or at
    // the screen's origin (where an icon the tray has not embedded yet reports itself), is no
    // tray position and counts as null.
    // Without a frame the bubble goes to the corner of the widest panel: top right below a top
    // panel, bottom right (arrow down) above a bottom panel, top left beside a left panel, top
    // right otherwise.
    static BubblePlacement placement(const QRect &trayFrame, const QRect &screen, const QRect &available,
                                     const QSize &bodySize);

    // Whether a tray icon's frame tells where the icon is: on a screen, and not at a screen's
    // origin, where an icon reports itself before the tray has embedded it.
    static bool isTrayPosition(const QRect &trayFrame);

    // Places the bubble for trayFrame on the screen that holds it (else the primary screen).
    void placeAt(const QRect &trayFrame);

    const BubblePlacement &currentPlacement() const { return m_placement; }
    QString text() const;
    QToolButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSize bodySize() const;

    QLabel *m_text = nullptr;
    QToolButton *m_close = nullptr;
    BubblePlacement m_placement;
};

} // namespace quorvel
