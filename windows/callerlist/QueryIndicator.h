#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace quorvel {

// The list's query spinner: spokes turning while a query runs, nothing drawn otherwise. It stays
// shown either way, as a spinner that is not displayed when stopped: showing and hiding a widget
// for every page announces and lays out more than drawing it does.
class QueryIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryIndicator)

public:
    static constexpr int spokes = 12;

    explicit QueryIndicator(QWidget *parent = nullptr);
    ~QueryIndicator() override;

    void setRunning(bool running);
    bool isRunning() const { return m_timer.isActive(); }
    // The spoke drawn brightest, which moves on while running.
    int step() const { return m_step; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};

} // namespace quorvel
