#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace quorvel {

// A view that shows a gear on its button while the pointer is over it or over the strip of
// trackingMargin pixels above it (where a title bar would be), and takes the gear away when the
// pointer leaves. A button outside any layout is kept at the view's top right corner.
class QVTrackingView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVTrackingView)

public:
    static constexpr int trackingMargin = 22;

    explicit QVTrackingView(QWidget *parent = nullptr);
    ~QVTrackingView() override;

    void setButton(QAbstractButton *button);
    QAbstractButton *button() const { return m_button; }
    // The tracked area in the view's coordinates: its bounds enlarged upwards.
    QRect trackingRect() const;
    // The picture shown on the button while the pointer is inside.
    static QIcon gearIcon();

    // Shows or removes the gear for a pointer at the given global position.
    void pointerMoved(const QPoint &globalPosition);
    void pointerLeft();
    bool isTracking() const { return m_inside; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeButton();
    void watchWindow();

    QPointer<QAbstractButton> m_button;
    QPointer<QWidget> m_window;
    bool m_inside = false;
};

} // namespace quorvel
