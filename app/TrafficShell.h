#pragma once

#include "TrafficMonitor.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;

namespace quorvel {

class QVTrafficChart;
class TrafficColorPanel;
class TrafficStatusItemView;
class TrafficWindow;

// The traffic monitor's widgets: the tray's traffic item with its menu, the traffic window, the
// colour panel, and the menu items, which show in the status menu as well as in the traffic
// menu (the same actions, so both always agree). The monitor decides; this shows.
class TrafficShell final : public QObject, public TrafficViews
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficShell)

public:
    // The items go into statusMenu before `before` (at its end for none), followed by a separator.
    explicit TrafficShell(QMenu *statusMenu = nullptr, QAction *before = nullptr, QObject *parent = nullptr);
    ~TrafficShell() override;

    TrafficMonitor &monitor() { return *m_monitor; }
    QMenu *trafficStatusMenu() const { return m_trafficStatusMenu.get(); }
    // Traffic item in the tray on or off.
    QAction *trafficMenu() const { return m_trafficMenu; }
    // Ticked while the tray item shows the rates or the chart alone.
    QAction *trafficMenuAlternate() const { return m_trafficMenuAlternate; }
    // Traffic window open.
    QAction *trafficPanelMenu() const { return m_trafficPanelMenu; }
    QAction *trafficPrefsMenu() const { return m_trafficPrefsMenu; }
    // Made on first use, as the colour panel is.
    TrafficWindow *trafficPanel() const;
    QVTrafficChart *trafficChart() const;
    QVTrafficChart *menuTrafficChart() const { return m_menuTrafficChart.get(); }
    TrafficColorPanel *trafficPrefsPanel() const;
    // The tray item while it is on.
    TrafficStatusItemView *statusItemView() const { return m_statusItemView.get(); }

    // TrafficViews
    void setTrafficMenuChecked(bool checked) override;
    void setTrafficMenuAlternateChecked(bool checked) override;
    void setTrafficPanelMenuChecked(bool checked) override;
    void removeTrafficStatusItem() override;
    void createTrafficStatusItem(const TrafficStatusLayout &layout) override;
    void showTrafficPanel() override;
    void closeTrafficPanel() override;
    void showTrafficPrefs(bool freeStanding) override;
    void hideTrafficPrefs() override;
    void updateTrafficCharts(const TrafficSample &sample) override;
    void redrawTrafficCharts() override;

private:
    QAction *addItem(const QString &key, bool checkable);

    std::unique_ptr<QMenu> m_trafficStatusMenu;
    std::unique_ptr<QVTrafficChart> m_menuTrafficChart;
    mutable std::unique_ptr<TrafficWindow> m_trafficPanel;
    mutable std::unique_ptr<TrafficColorPanel> m_trafficPrefsPanel;
    std::unique_ptr<TrafficStatusItemView> m_statusItemView;
    QAction *m_trafficMenu = nullptr;
    QAction *m_trafficMenuAlternate = nullptr;
    QAction *m_trafficPanelMenu = nullptr;
    QAction *m_trafficPrefsMenu = nullptr;
    QMenu *m_statusMenu = nullptr;
    QAction *m_separator = nullptr;
    // Last: it may still hand a sample to the views above while it goes.
    std::unique_ptr<TrafficMonitor> m_monitor;
};

} // namespace quorvel
