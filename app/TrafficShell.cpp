/*
 * Builds and owns the traffic monitor's widgets and carries out the TrafficViews calls that
 * TrafficMonitor makes on it. The constructor makes four actions in the traffic menu. When a
 * status menu is given, it inserts the same actions there followed by a separator, then wires each
 * action to a monitor call. The traffic window and colour panel are made lazily by const getters,
 * which wire their signals back to the monitor. The small menu chart is made at once and shown
 * through the tray item while one exists. Samples reach both charts through updateTrafficCharts,
 * and the tray item is redrawn after each.
 */
#include "TrafficShell.h"

#include "LocalizedStrings.h"
#include "QVTrafficChart.h"
#include "TrafficColorPanel.h"
#include "TrafficStatusItemView.h"
#include "TrafficWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace quorvel {

// Members start in declaration order, so m_monitor, declared last, is built after the menu, the
// chart and the status menu pointer. The four actions are only made in the body below and are
// still null while the monitor is being built.
TrafficShell::TrafficShell(QMenu *statusMenu, QAction *before, QObject *parent)
    : QObject(parent), m_trafficStatusMenu(std::make_unique<QMenu>()),
      m_menuTrafficChart(std::make_unique<QVTrafficChart>()), m_statusMenu(statusMenu),
      m_monitor(std::make_unique<TrafficMonitor>(*this))
{
    // The starting size of the menu chart is 144 by 22 pixels. createTrafficStatusItem later sets
    // its width to the layout's length and keeps this height.
    m_menuTrafficChart->resize(144, 22);

    // Three items are checkable and the colours item is a plain command. addItem puts each into
    // m_trafficStatusMenu, so the tray item's menu holds them even without a status menu.
    m_trafficMenu = addItem(QStringLiteral("trafficMenuShowInTray"), true);
    m_trafficMenuAlternate = addItem(QStringLiteral("trafficMenuSingleElement"), true);
    m_trafficPanelMenu = addItem(QStringLiteral("trafficMenuWindow"), true);
    m_trafficPrefsMenu = addItem(QStringLiteral("trafficMenuColors"), false);
    // A checkable item ticks itself when chosen; what it showed before tells what was asked.
    connect(m_trafficMenu, &QAction::triggered, this,
        [this](bool checked) { m_monitor->toogleTrafficState(TrafficSender::menuItem(!checked)); });
    connect(m_trafficMenuAlternate, &QAction::triggered, this, [this] { m_monitor->toogleTrafficMenuArt(); });
    connect(m_trafficPanelMenu, &QAction::triggered, this, [this] { m_monitor->openTrafficPanel(); });
    // true asks for the colour panel as a free-standing dialog. The traffic window's colour
    // request passes false to attach the panel to the window instead.
    connect(m_trafficPrefsMenu, &QAction::triggered, this, [this] { m_monitor->showTrafficPrefs(true); });

    // With no status menu the items stay only in the traffic menu and no separator is made. A null
    // before appends the items and the separator at the menu's end.
    if (m_statusMenu) {
        const QList<QAction *> items { m_trafficMenu, m_trafficMenuAlternate, m_trafficPanelMenu, m_trafficPrefsMenu };
        m_statusMenu->insertActions(before, items);
        m_separator = m_statusMenu->insertSeparator(before);
    }
}

TrafficShell::~TrafficShell()
{
    // Leaving the program closes the window without recording it as closed, so that the
    // next start opens it again.
    if (m_trafficPanel)
        disconnect(m_trafficPanel.get(), nullptr, this, nullptr);
    // Reset before the tray item and the separator are taken away below, so the monitor is gone
    // before the views it drives.
    m_monitor.reset();
    m_statusItemView.reset();
    if (m_statusMenu && m_separator)
        m_statusMenu->removeAction(m_separator);
    // insertSeparator made the separator as the status menu's child, and it was removed above.
    // Deleting null does nothing, which covers the case without a status menu.
    delete m_separator;
}

// The key serves as both the text looked up by tr_ and the object name. Each action's parent is
// the shell, so it lives as long as the shell.
QAction *TrafficShell::addItem(const QString &key, bool checkable)
{
    auto *action = new QAction(tr_(key), this);
    action->setObjectName(key);
    action->setCheckable(checkable);
    m_trafficStatusMenu->addAction(action);
    return action;
}

// The window and the colour panel are made when first needed (the window also at the first
// sample, so that its chart holds the history from then on); most runs never show them.
TrafficWindow *TrafficShell::trafficPanel() const
{
    // A const getter filling a mutable member; self is the non-const shell that the connections
    // need as their context.
    if (!m_trafficPanel) {
        auto *self = const_cast<TrafficShell *>(this);
        m_trafficPanel = std::make_unique<TrafficWindow>();
        connect(m_trafficPanel.get(), &TrafficWindow::closing, self, [self] { self->m_monitor->windowWillClose(); });
        connect(m_trafficPanel.get(), &TrafficWindow::colorsRequested, self,
            [self] { self->m_monitor->showTrafficPrefs(false); });
        // m_monitor is still null while the monitor is being constructed, so a window made then
        // starts without figures. Otherwise it takes the current figures and follows every later
        // change.
        if (m_monitor) {
            m_trafficPanel->setFigures(m_monitor->figures());
            connect(m_monitor.get(), &TrafficMonitor::figuresChanged, m_trafficPanel.get(), &TrafficWindow::setFigures);
        }
    }
    return m_trafficPanel.get();
}

TrafficColorPanel *TrafficShell::trafficPrefsPanel() const
{
    // Made once. A close request from the panel goes to the monitor rather than closing the panel
    // here.
    if (!m_trafficPrefsPanel) {
        auto *self = const_cast<TrafficShell *>(this);
        m_trafficPrefsPanel = std::make_unique<TrafficColorPanel>();
        connect(m_trafficPrefsPanel.get(), &TrafficColorPanel::closeRequested, self,
            [self] { self->m_monitor->closeTrafficPrefs(); });
    }
    return m_trafficPrefsPanel.get();
}

QVTrafficChart *TrafficShell::trafficChart() const
{
    // Makes the traffic window if there is none, so asking for the chart is enough to start
    // keeping its history.
    return trafficPanel()->trafficChart();
}

// setChecked changes the tick without emitting triggered, so the monitor can show its state
// without being called back.
void TrafficShell::setTrafficMenuChecked(bool checked)
{
    m_trafficMenu->setChecked(checked);
}

void TrafficShell::setTrafficMenuAlternateChecked(bool checked)
{
    m_trafficMenuAlternate->setChecked(checked);
}

void TrafficShell::setTrafficPanelMenuChecked(bool checked)
{
    m_trafficPanelMenu->setChecked(checked);
}

// Deleting the view also deletes its tray icon, which is its child. The menu chart and the traffic
// menu stay for the next createTrafficStatusItem.
void TrafficShell::removeTrafficStatusItem()
{
    m_statusItemView.reset();
}

// The one menu chart is reconfigured in place for the tray and wrapped in a new tray item. Any
// earlier item is replaced and so destroyed.
void TrafficShell::createTrafficStatusItem(const TrafficStatusLayout &layout)
{
    m_menuTrafficChart->setShowLabels(layout.showLabels);
    m_menuTrafficChart->setShowGraph(layout.showGraph);
    m_menuTrafficChart->resize(layout.length, m_menuTrafficChart->height());
    m_menuTrafficChart->setInStatusBar(true);
    m_statusItemView = std::make_unique<TrafficStatusItemView>(layout.length, *m_menuTrafficChart,
        m_trafficStatusMenu.get(), tr_(QStringLiteral("Menubar Countdown")));
    // The new view's title starts empty, so setTitle returns early here and the item keeps
    // layout.length as its width.
    m_statusItemView->setTitle(QString());
}

// Makes the window on first use, then shows it, brings it to the front and gives it focus.
void TrafficShell::showTrafficPanel()
{
    TrafficWindow *window = trafficPanel();
    window->show();
    window->raise();
    window->activateWindow();
}

// Does nothing when the window was never made, so closing never creates it.
void TrafficShell::closeTrafficPanel()
{
    if (m_trafficPanel)
        m_trafficPanel->close();
}

void TrafficShell::showTrafficPrefs(bool freeStanding)
{
    TrafficColorPanel *panel = trafficPrefsPanel();
    // Hidden first because setParent hides a widget anyway. reload runs on every showing.
    panel->hide();
    panel->reload();
    if (freeStanding) {
        // Free-standing: a top-level dialog that blocks nothing, sized to its contents and centred
        // on the primary screen's available area.
        panel->setParent(nullptr, Qt::Dialog);
        panel->setWindowModality(Qt::NonModal);
        panel->adjustSize();
        // Without a primary screen, the panel keeps its current place.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = panel->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            panel->move(frame.topLeft());
        }
    } else {
        // Attached to the traffic window, which waits while it shows.
        panel->setParent(trafficPanel(), Qt::Dialog);
        panel->setWindowModality(Qt::WindowModal);
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void TrafficShell::hideTrafficPrefs()
{
    if (m_trafficPrefsPanel)
        m_trafficPrefsPanel->hide();
}

// Going through trafficChart makes the traffic window at the first sample even if it is never
// shown, so its chart holds every sample from then on.
void TrafficShell::updateTrafficCharts(const TrafficSample &sample)
{
    trafficChart()->updateTrafficChartWithData(sample);
    m_menuTrafficChart->updateTrafficChartWithData(sample);
    // The tray item draws from the menu chart's data, so it is redrawn after that chart is
    // updated.
    if (m_statusItemView)
        m_statusItemView->updateView();
}

// Unlike updateTrafficCharts, this creates no window and adds no data. It only redraws the charts
// that exist.
void TrafficShell::redrawTrafficCharts()
{
    if (m_trafficPanel)
        m_trafficPanel->trafficChart()->updateTrafficChart();
    m_menuTrafficChart->updateTrafficChart();
    if (m_statusItemView)
        m_statusItemView->updateView();
}

} // namespace quorvel
