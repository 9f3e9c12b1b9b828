#pragma once

#include "CallMemos.h"
#include "MenuEntry.h"
#include "ShellMenus.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvel {

class QuestionPresenter;
class QVPreferences;
class StreamListener;
struct WLANSwitchRequest;

// The status menu's contents and actions without a toolkit: the latest-calls, locations and
// extensions submenus as lists of entries, the WLAN, call-monitor and remote-access switches,
// and what choosing an entry does. Views show the lists and switches and call the actions.
//
// Reads the current location, the shared caller-list store and the call-monitor client itself.
// Used on the main thread only.
class ShellMenuModel final : public QObject, public ShellMenus
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellMenuModel)

public:
    enum class Switch { WLAN, CallMonitor, Remote };
    Q_ENUM(Switch)

    // The questions (the WLAN-off question) go to the given presenter, which must outlive the model.
    explicit ShellMenuModel(QuestionPresenter &questions, QObject *parent = nullptr);
    ~ShellMenuModel() override;

    // The activation of the current location after a switch (the controller's activation
    // sequence, which also rebuilds the locations and extensions submenus). Unset: skipped.
    void setActivation(std::function<void()> activate);
    // Raises and activates the application's windows; answers false when none is open. Unset:
    // skipped.
    void setBringToFront(std::function<bool()> bringToFront);
    // The call-monitor client the menus read and switch; the shared one unless set (tests).
    void setStreamListener(StreamListener &listener);
    // Where WLAN switch requests go; the router's switch thread unless set (tests).
    void setWLANSwitch(std::function<void(const WLANSwitchRequest &)> wlanSwitch);

    const QList<MenuEntry> &latestCalls() const { return m_latestCalls; }
    const QList<MenuEntry> &locations() const { return m_locations; }
    const QList<MenuEntry> &extensions() const { return m_extensions; }
    MenuSwitchState switchState(Switch which) const;

    // ShellMenus. The latest-calls entries are rebuilt once the store has answered, on a worker
    // thread; latestCallsChanged() then announces them.
    void expandLatestCallsMenu() override;
    void expandLocationMenuItems() override;
    void expandExtensionMenu() override;
    void setRemoteItems(bool enabled, bool checked) override;
    void setWLANItems(bool enabled, bool checked) override;
    void setWLANStatus() override;
    void setCallmonitorStatus() override;

    // One latest-calls entry: a separator for an empty title, else an item for the call entry
    // with the picture of its kind ("in", "out", "missed").
    static MenuEntry menuItemForTitle(
        const QString &title, const QString &subtitle, const QStringList &entry, const QString &kind);
    // The picture of an extension's call state as the call-monitor client reports it (0: none).
    static QString imageForExtensionState(int state);
    // The switch state for the router's WLAN status bits.
    static MenuSwitchState switchStateForWLANStatus(quint64 bits);

    // Actions of the entries.
    void dialLatestNumberFromMenuItem(const MenuEntry &entry);
    // A location entry: switches to the location of its uid.
    void setActiveProfile(const MenuEntry &entry);
    // A profile number (scripting): an unknown number changes nothing.
    void setActiveProfile(qint64 profileNumber);
    void callExtension(const MenuEntry &entry);

    // Actions of the switches; each reads the switch's present state.
    void toogleWLANState();
    void toogleCallmonitorState();
    void toogleRemoteAccess();

    // Window actions.
    void openNewCallWindow();
    void openCallinglistWindow();
    void openMemoWindow();
    // The preferences, or the set-up assistant while no location is configured.
    void openPreferenceWindow();
    void addManualPreferences();
    // Brings the windows up (restoring minimised ones); with none open, the caller list (the
    // set-up assistant before any location).
    void bringAppToForeground();

signals:
    void latestCallsChanged();
    void locationsChanged();
    void extensionsChanged();
    void switchChanged(ShellMenuModel::Switch which);

private:
    void recentCallsFound();
    void showLatestCalls(const QVariantList &outgoing, const QList<RecentCallEntry> &rows);
    void switchToLocation(const QString &uid);
    static void forgetRefusedPassword(const std::shared_ptr<QVPreferences> &location);
    void setSwitch(Switch which, MenuSwitchState state);
    StreamListener &listener() const;

    QuestionPresenter &m_questions;
    StreamListener *m_listener = nullptr;
    std::function<void()> m_activate;
    std::function<bool()> m_bringToFront;
    std::function<void(const WLANSwitchRequest &)> m_wlanSwitch;

    QList<MenuEntry> m_latestCalls;
    QFutureWatcher<QList<RecentCallEntry>> m_recentCalls;
    QVariantList m_recentCallsOutgoing;
    bool m_recentCallsRunning = false;
    bool m_recentCallsAgain = false;
    QList<MenuEntry> m_locations;
    QList<MenuEntry> m_extensions;
    // Until the router answers, the WLAN switch cannot be used.
    MenuSwitchState m_wlan { false, false };
    MenuSwitchState m_callMonitor;
    MenuSwitchState m_remote;
};

} // namespace quorvel
