#pragma once

#include "TrafficSample.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

namespace quorvel {

class QVPreferences;

// Who asked to switch the tray's traffic item: the program with a number (on exactly for 1),
// a button (on exactly when the button is on) or a menu item (which toggles: on exactly when
// the item is not ticked yet).
struct TrafficSender
{
    enum class Kind { Number, Button, MenuItem };
    Kind kind = Kind::Number;
    int value = 1;

    static TrafficSender number(int value) { return { Kind::Number, value }; }
    static TrafficSender button(bool on) { return { Kind::Button, on ? 1 : 0 }; }
    // checked: the item's tick before it was chosen.
    static TrafficSender menuItem(bool checked) { return { Kind::MenuItem, checked ? 1 : 0 }; }
};

// How the tray's traffic item is laid out.
struct TrafficStatusLayout
{
    int length = 144;
    bool showLabels = true;
    bool showGraph = true;

    bool operator==(const TrafficStatusLayout &) const = default;
};

// What the router has given of its traffic figures so far: nothing yet (no poll answered), a
// sample, or an answer without them (a router whose firmware does not count its traffic).
enum class TrafficFigures { Waiting, Shown, NotOffered };

// The widgets the traffic monitor drives; the monitor decides, they show.
class TrafficViews
{
public:
    virtual ~TrafficViews() = default;

    // The "traffic in the tray" items.
    virtual void setTrafficMenuChecked(bool checked) = 0;
    // The "single element" items (rates or chart alone).
    virtual void setTrafficMenuAlternateChecked(bool checked) = 0;
    // The "traffic window" items.
    virtual void setTrafficPanelMenuChecked(bool checked) = 0;
    // Drops the tray item, if any.
    virtual void removeTrafficStatusItem() = 0;
    // A new tray item; the tray chart takes its width and the settings.
    virtual void createTrafficStatusItem(const TrafficStatusLayout &layout) = 0;
    virtual void showTrafficPanel() = 0;
    // Closing the window reports back through windowWillClose.
    virtual void closeTrafficPanel() = 0;
    // freeStanding: on its own, else attached to the traffic window.
    virtual void showTrafficPrefs(bool freeStanding) = 0;
    virtual void hideTrafficPrefs() = 0;
    // A new sample for both charts and the tray item.
    virtual void updateTrafficCharts(const TrafficSample &sample) = 0;
    // Both charts and the tray item drawn again (new colours).
    virtual void redrawTrafficCharts() = 0;
};

// The traffic monitor's state and decisions: the tray item switched and laid out from the user
// defaults, the window's open state, and the poll of the router's traffic counters every four
// seconds while either shows. Polls run on a thread pool, one at a time; their samples come back
// to the main thread. Used on the main thread only.
class TrafficMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficMonitor)

public:
    static constexpr int kPollIntervalMs = 4000;

    // views must outlive the monitor.
    explicit TrafficMonitor(TrafficViews &views, QObject *parent = nullptr);
    // Waits for a poll still running.
    ~TrafficMonitor() override;

    void toogleTrafficState(const TrafficSender &sender);
    // Lays the tray item out again from the settings.
    void toogleTrafficMenuArt();
    // Starts the poll while the tray item or the window shows, stops it otherwise.
    void toogleTrafficTimer();
    // One tick: starts a poll unless one still waits for the router. True when one started.
    bool loadTrafficData();
    // One poll, on the calling thread: the sample from the router's answer, nothing for an
    // answer without the nine values.
    static std::optional<TrafficSample> threadLoadTrafficData(const std::shared_ptr<QVPreferences> &location);
    // What the router's answer tells of its figures: Shown with a sample, NotOffered when the
    // router answered without them, Waiting when it did not answer.
    static TrafficFigures figuresInAnswer(const QStringList &values);
    TrafficFigures figures() const { return m_figures; }

    void openTrafficPanel();
    // The traffic window closes (by its close button, or from openTrafficPanel).
    void windowWillClose();
    // fromMenu: the colour panel opens on its own, else attached to the traffic window.
    void showTrafficPrefs(bool fromMenu);
    void closeTrafficPrefs();

    bool isTrafficWindowOpen() const { return m_trafficWindowOpen; }
    const QTimer *trafficTimer() const { return m_trafficTimer.get(); }
    bool isPolling() const { return m_polling; }
    // Where polls run (tests wait on it).
    QThreadPool &pollPool() { return m_pool; }

    // The tray item's layout for the label and graph settings.
    static TrafficStatusLayout layoutFor(bool showLabels, bool showGraph);

signals:
    // A poll ended; sampled tells whether it brought a new sample.
    void pollFinished(bool sampled);
    void figuresChanged(TrafficFigures figures);

private:
    void finishPoll(const std::optional<TrafficSample> &sample, TrafficFigures figures);

    TrafficViews &m_views;
    std::unique_ptr<QTimer> m_trafficTimer;
    QThreadPool m_pool;
    bool m_trafficWindowOpen = false;
    bool m_polling = false;
    TrafficFigures m_figures = TrafficFigures::Waiting;
};

} // namespace quorvel
