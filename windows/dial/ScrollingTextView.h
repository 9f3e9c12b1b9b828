#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QTimer>
#include <QWidget>

namespace quorvel {

// A one-line marquee: text wider than the view waits 1.2 seconds, then scrolls left one point per
// tick with a second copy following at a fifth of the view's width, and pauses again whenever a
// full cycle has brought it back to its start. Narrower text stands still at the left edge.
class ScrollingTextView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollingTextView)

public:
    static constexpr int pauseMs = 1200;

    struct FontAttributes
    {
        QFont font;
        QColor color = Qt::black;
        // A light shadow under the text (offset in points); none when not valid.
        QColor shadowColor;
        QPointF shadowOffset;
    };

    explicit ScrollingTextView(QWidget *parent = nullptr);
    ~ScrollingTextView() override;

    void setString(const QString &text);
    QString string() const { return m_string; }
    void setFontAttributes(const FontAttributes &attributes);
    const FontAttributes &fontAttributes() const { return m_attributes; }
    void setScrollingSpeed(double speed) { m_scrollingSpeed = speed; }
    double scrollingSpeed() const { return m_scrollingSpeed; }
    // Milliseconds between two ticks: the refresh interval divided by the speed.
    int tickIntervalMs() const;

    qreal stringWidth() const;
    QPointF cursor() const { return m_cursor; }
    // The x positions the text is drawn at now: the text itself, then the following copy when
    // it is in sight.
    QList<int> drawPositions() const;

    // Timer targets; tests call them directly instead of waiting.
    void startScrolling();
    void scrollText();
    bool isPausing() const { return m_startTimer.isActive(); }
    bool isScrolling() const { return m_scrollTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void stopTimers();
    // After a change of width: a text that fits stops, a text that no longer fits starts over.
    void measureAgain();
    bool isWiderThanView() const;

    QString m_string;
    FontAttributes m_attributes;
    double m_scrollingSpeed = 1.7;
    double m_refreshRate = 0.05;
    QPointF m_cursor;
    QTimer m_startTimer;
    QTimer m_scrollTimer;
};

} // namespace quorvel
