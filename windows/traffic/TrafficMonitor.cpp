/*
 * Turns the user's tray and window choices into calls on a TrafficViews implementation, and keeps
 * a router poll running while the tray item or the traffic window shows. Choices are stored in
 * UserDefaults under the four keys below and synchronized after each change. Each timer tick calls
 * loadTrafficData, which runs one router query on a single-thread pool and posts the result back
 * to finishPoll on the monitor's own thread. toogleTrafficTimer reads both the stored tray setting
 * and the window flag, so it is called after either one changes.
 */
#include "TrafficMonitor.h"

#include "QVPreferencesManager.h"
#include "RVBoxConnectionHelper.h"
#include "UserDefaults.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTraffic, "quorvel.traffic")

namespace quorvel {

namespace {

const QString kInMenu = QStringLiteral("showTrafficMonitorInMenu");
const QString kWindow = QStringLiteral("showTrafficMonitorWindow");
const QString kLabel = QStringLiteral("showTrafficMonitorMenuLabel");
const QString kGraph = QStringLiteral("showTrafficMonitorMenuGraph");

} // namespace

TrafficMonitor::TrafficMonitor(TrafficViews &views, QObject *parent)
    : QObject(parent), m_views(views)
{
    // With one thread, no more than one router query runs at a time, even apart from the m_polling
    // check.
    m_pool.setMaxThreadCount(1);
}

TrafficMonitor::~TrafficMonitor()
{
    // The timer is stopped first, so no tick starts a new poll while the destructor waits.
    if (m_trafficTimer)
        m_trafficTimer->stop();
    // A poll still waiting on the router ends by its own time limit (or the program's
    // shutdown, which ends router exchanges); its sample then goes nowhere.
    m_pool.waitForDone();
}

TrafficStatusLayout TrafficMonitor::layoutFor(bool showLabels, bool showGraph)
{
    // With both parts or neither, the item keeps the full width of 144. Labels alone give 52 and
    // the graph alone gives 92; for example, layoutFor(false, true) has length 92.
    TrafficStatusLayout layout { 144, showLabels, showGraph };
    if (showLabels && !showGraph)
        layout.length = 52;
    else if (showGraph && !showLabels)
        layout.length = 92;
    return layout;
}

void TrafficMonitor::toogleTrafficState(const TrafficSender &sender)
{
    bool on = false;
    // number(1) and button(true) switch the item on. menuItem(false), for an item not yet ticked,
    // also switches it on, while menuItem(true) switches it off. number(0) and number(2) both
    // switch it off.
    switch (sender.kind) {
    case TrafficSender::Kind::Number:
        on = sender.value == 1;
        break;
    case TrafficSender::Kind::Button:
        on = sender.value != 0;
        break;
    case TrafficSender::Kind::MenuItem:
        on = sender.value == 0;
        break;
    }
    // A button shows the setting itself and leaves the stored state alone.
    const bool store = sender.kind != TrafficSender::Kind::Button;
    UserDefaults &defaults = UserDefaults::standard();

    if (!on) {
        m_views.setTrafficMenuChecked(false);
        m_views.removeTrafficStatusItem();
        if (store)
            defaults.setValue(kInMenu, false);
        defaults.synchronize();
        toogleTrafficTimer();
        return;
    }

    m_views.setTrafficMenuChecked(true);
    // On first use both labels and graph are shown, which gives the full 144 layout.
    if (!defaults.contains(kLabel))
        defaults.setValue(kLabel, true);
    if (!defaults.contains(kGraph))
        defaults.setValue(kGraph, true);
    defaults.synchronize();
    const TrafficStatusLayout layout
        = layoutFor(defaults.value(kLabel).toBool(), defaults.value(kGraph).toBool());
    // The old item goes before the new one is made, so relaying it out never leaves two tray
    // items.
    m_views.removeTrafficStatusItem();
    // This is ticked only when labels or graph is shown alone, the only cases whose length differs
    // from 144.
    m_views.setTrafficMenuAlternateChecked(layout.length != 144);
    m_views.createTrafficStatusItem(layout);
    if (store)
        defaults.setValue(kInMenu, true);
    defaults.synchronize();
    toogleTrafficTimer();
}

void TrafficMonitor::toogleTrafficMenuArt()
{
    // Number 1 always means on, so this rebuilds the item from the current label and graph
    // settings.
    toogleTrafficState(TrafficSender::number(1));
}

void TrafficMonitor::toogleTrafficTimer()
{
    const bool needed = UserDefaults::standard().value(kInMenu).toBool() || m_trafficWindowOpen;
    if (needed && !m_trafficTimer) {
        // The first poll starts at once rather than one interval later.
        loadTrafficData();
        m_trafficTimer = std::make_unique<QTimer>();
        m_trafficTimer->setInterval(kPollIntervalMs);
        connect(m_trafficTimer.get(), &QTimer::timeout, this, &TrafficMonitor::loadTrafficData);
        m_trafficTimer->start();
    } else if (!needed && m_trafficTimer) {
        m_trafficTimer->stop();
        m_trafficTimer.reset();
    }
}

bool TrafficMonitor::loadTrafficData()
{
    // A router that does not answer would otherwise gather a waiting poll every tick.
    if (m_polling) {
        qCDebug(lcTraffic) << "traffic poll skipped: the last one still waits";
        return false;
    }
    // Without current preferences there is no router to ask, so no poll starts and m_polling stays
    // false.
    const std::shared_ptr<QVPreferences> location = QVPreferencesManager::sharedManager().currentPreferences();
    if (!location)
        return false;
    // The flag is set before the task starts and is cleared only in finishPoll, on this thread.
    m_polling = true;
    m_pool.start([this, location] {
        const QStringList values
            = RVBoxConnectionHelper::componentsArrayForVariables(TrafficSample::variables(), location);
        const std::optional<TrafficSample> sample = TrafficSample::fromValues(values);
        const TrafficFigures figures = figuresInAnswer(values);
        // The call is queued to this object, so finishPoll runs on the monitor's thread and never
        // on the pool thread.
        QMetaObject::invokeMethod(this, [this, sample, figures] { finishPoll(sample, figures); }, Qt::QueuedConnection);
    });
    return true;
}

std::optional<TrafficSample> TrafficMonitor::threadLoadTrafficData(const std::shared_ptr<QVPreferences> &location)
{
    return TrafficSample::fromValues(RVBoxConnectionHelper::componentsArrayForVariables(TrafficSample::variables(), location));
}

TrafficFigures TrafficMonitor::figuresInAnswer(const QStringList &values)
{
    // Nine valid values give Shown. Nine values with any one marked unknown give NotOffered. An
    // empty list gives Waiting.
    if (TrafficSample::fromValues(values))
        return TrafficFigures::Shown;
    // The router answered the query, but with its "unknown variable" marks.
    return values.size() >= TrafficSample::variables().size() ? TrafficFigures::NotOffered : TrafficFigures::Waiting;
}

void TrafficMonitor::finishPoll(const std::optional<TrafficSample> &sample, TrafficFigures figures)
{
    m_polling = false;
    // An empty answer (no login, no router, an older router) keeps the last sample.
    if (sample)
        m_views.updateTrafficCharts(*sample);
    // Once figures came, a poll that brings none changes nothing; before, the window says
    // whether the router answered without them.
    if (m_figures != TrafficFigures::Shown && figures != TrafficFigures::Waiting && figures != m_figures) {
        // Traced: Waiting followed by NotOffered emits NotOffered, and NotOffered followed by
        // Shown emits Shown. Once the state is Shown it stays, and a Waiting answer never emits.
        m_figures = figures;
        emit figuresChanged(m_figures);
    }
    emit pollFinished(sample.has_value());
}

void TrafficMonitor::openTrafficPanel()
{
    UserDefaults &defaults = UserDefaults::standard();
    // Closing goes through the views, and their close reports back through windowWillClose, which
    // clears the flag and stops a timer that is no longer needed.
    if (m_trafficWindowOpen) {
        m_views.setTrafficPanelMenuChecked(false);
        m_views.closeTrafficPanel();
        defaults.setValue(kWindow, false);
    } else {
        // The flag is set before the timer check, so the open window counts as a reason to poll.
        m_trafficWindowOpen = true;
        m_views.setTrafficPanelMenuChecked(true);
        toogleTrafficTimer();
        m_views.showTrafficPanel();
        defaults.setValue(kWindow, true);
    }
    defaults.synchronize();
}

void TrafficMonitor::windowWillClose()
{
    m_trafficWindowOpen = false;
    m_views.setTrafficPanelMenuChecked(false);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(kWindow, false);
    defaults.synchronize();
    toogleTrafficTimer();
}

void TrafficMonitor::showTrafficPrefs(bool fromMenu)
{
    m_views.showTrafficPrefs(fromMenu || !m_trafficWindowOpen);
}

void TrafficMonitor::closeTrafficPrefs()
{
    m_views.hideTrafficPrefs();
    // The charts are drawn again once the colour panel closes, so the colours chosen in it show.
    m_views.redrawTrafficCharts();
}

} // namespace quorvel
