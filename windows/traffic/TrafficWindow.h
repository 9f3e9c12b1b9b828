#pragma once

#include "TrafficMonitor.h"

#include <QWidget>

class QPushButton;

namespace quorvel {

class QVTrafficChart;
class TrafficLegend;

// The traffic window: the chart with its scale over the whole window on a dark panel, under it
// the legend and a button for the colours. Until the router's figures come, the chart says so.
// Closing it by its close button is reported with closing().
class TrafficWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficWindow)

public:
    explicit TrafficWindow(QWidget *parent = nullptr);
    ~TrafficWindow() override;

    QVTrafficChart *trafficChart() const { return m_chart; }
    QPushButton *colorsButton() const { return m_colors; }
    TrafficLegend *legend() const { return m_legend; }
    // What the router has given so far: the chart says what it waits for, or that there is none.
    void setFigures(TrafficFigures figures);

signals:
    void closing();
    void colorsRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVTrafficChart *m_chart = nullptr;
    TrafficLegend *m_legend = nullptr;
    QPushButton *m_colors = nullptr;
};

} // namespace quorvel
