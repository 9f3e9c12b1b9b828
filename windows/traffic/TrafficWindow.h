#pragma once

#include <QWidget>

class QPushButton;

namespace quorvel {

class QVTrafficChart;

// The traffic window: the chart over the whole window on a dark panel, and a button for the
// colours. Closing it by its close button is reported with closing().
class TrafficWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficWindow)

public:
    explicit TrafficWindow(QWidget *parent = nullptr);
    ~TrafficWindow() override;

    QVTrafficChart *trafficChart() const { return m_chart; }
    QPushButton *colorsButton() const { return m_colors; }

signals:
    void closing();
    void colorsRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QVTrafficChart *m_chart = nullptr;
    QPushButton *m_colors = nullptr;
};

} // namespace quorvel
