/*
 * Implements the shell's menu, view, reachability and registry interfaces. Each records every call
 * as a name in one Journal and exposes public fields. A test sets some of these to choose answers
 * (trayAvailable, reachable, answer values) and reads others back (bubbleShown, watches, asked). A
 * test makes one Journal, hands it to each double, drives the controller, then checks counts,
 * presence or relative order. RecordingRegistry writes into the process-wide ShellRegistry, so two
 * alive at once would overwrite each other's entries. The Journal must outlive all of them.
 */
#pragma once

// Recording stand-ins for the shell's seams: the menus, the window-system views, the host
// reachability and the registry's windows and jobs. Every call goes into one shared journal, so
// a test can check the order across all of them.
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "Reachability.h"
#include "ShellMenus.h"
#include "ShellRegistry.h"
#include "ShellViews.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <memory>

namespace quorvel::testing {

struct Journal
{
    // Call names in arrival order, with any arguments written into the name, for example
    // "setWLANItems(1,0)".
    QStringList calls;

    void add(const QString &call) { calls << call; }
    int count(const QString &call) const { return static_cast<int>(calls.count(call)); }
    bool has(const QString &call) const { return calls.contains(call); }
    // Whether the calls appear in this order (others may stand between them).
    bool inOrder(const QStringList &expected) const
    {
        // Each search starts just past the previous match, so a repeated name needs as many
        // occurrences: {"a","a"} against ["a","b"] fails at the second "a".
        qsizetype from = 0;
        for (const QString &call : expected) {
            from = calls.indexOf(call, from);
            if (from < 0)
                return false;
            ++from;
        }
        return true;
    }
    void clear() { calls.clear(); }
};

// Writes two bools as "(1,0)", so calls with arguments compare as plain strings.
inline QString flags(bool a, bool b)
{
    return QStringLiteral("(%1,%2)").arg(int(a)).arg(int(b));
}

class RecordingMenus final : public ShellMenus
{
public:
    explicit RecordingMenus(Journal &journal) : m_journal(journal) { }

    void expandLatestCallsMenu() override { record(QStringLiteral("expandLatestCallsMenu")); }
    void expandLocationMenuItems() override { record(QStringLiteral("expandLocationMenuItems")); }
    void expandExtensionMenu() override { record(QStringLiteral("expandExtensionMenu")); }
    void setRemoteItems(bool enabled, bool checked) override
    {
        record(QStringLiteral("setRemoteItems") + flags(enabled, checked));
    }
    void setWLANItems(bool enabled, bool checked) override
    {
        record(QStringLiteral("setWLANItems") + flags(enabled, checked));
    }
    void setWLANStatus() override
    {
        // What the menus would read: the current location's status bits as the router gave them.
        const auto location = QVPreferencesManager::sharedManager().currentPreferences();
        // A missing current location is recorded as 0, so the list still gains one entry per call.
        wlanStatusSeen << (location ? location->WLANStatus() : 0);
        record(QStringLiteral("setWLANStatus"));
    }
    void setCallmonitorStatus() override { record(QStringLiteral("setCallmonitorStatus")); }

    // Calls that arrived on a thread other than the main one.
    QStringList offMainThread;
    QList<quint64> wlanStatusSeen;

private:
    void record(const QString &call)
    {
        // Compares with the application object's thread, so a QCoreApplication must exist when any
        // menu call arrives.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread << call;
        m_journal.add(call);
    }
    Journal &m_journal;
};

class RecordingViews final : public ShellViews
{
public:
    explicit RecordingViews(Journal &journal) : m_journal(journal) { }

    // Tests pass &menu to menuWillOpen when they mean the status menu.
    QObject *statusMenu() override { return &menu; }
    bool isTrayAvailable() const override { return trayAvailable; }
    void setShowDockIcon(bool show) override
    {
        dockIconShown = show;
        m_journal.add(QStringLiteral("setShowDockIcon(%1)").arg(int(show)));
    }
    bool bringToFront() override
    {
        m_journal.add(QStringLiteral("bringToFront"));
        // Always reports that the window came to the front.
        return true;
    }
    void showWelcomeBubble(const QRect &statusFrame) override
    {
        bubbleShown = true;
        bubbleFrame = statusFrame;
        m_journal.add(QStringLiteral("showWelcomeBubble"));
    }
    void closeWelcomeBubble() override
    {
        bubbleShown = false;
        m_journal.add(QStringLiteral("closeWelcomeBubble"));
    }
    bool isWelcomeBubbleShown() const override { return bubbleShown; }

    QObject menu;
    bool trayAvailable = true;
    bool dockIconShown = false;
    bool bubbleShown = false;
    QRect bubbleFrame;

private:
    Journal &m_journal;
};

class RecordingWatch final : public HostWatch
{
public:
    explicit RecordingWatch(const QString &host) : m_host(host) { }
    QString host() const override { return m_host; }
    void start() override { started = true; }
    void stop() override { stopped = true; }
    // Emits reachabilityChanged with this watch as sender. The receiver decides whether it is the
    // watch it currently holds.
    void report() { emit reachabilityChanged(this); }

    bool started = false;
    bool stopped = false;

private:
    QString m_host;
};

class RecordingReachability final : public Reachability
{
public:
    // The list keeps a non-owning QPointer, so a watch the controller destroys turns null in
    // watches, and tests check exactly that.
    std::unique_ptr<HostWatch> watchHost(const QString &host) override
    {
        auto watch = std::make_unique<RecordingWatch>(host);
        watches << watch.get();
        return watch;
    }
    // Logs each host asked about, in order, and answers with the reachable field.
    bool isReachableWithoutConnection(const QString &host) override
    {
        asked << host;
        return reachable;
    }

    // Every watch handed out; earlier ones are gone once the controller replaced them.
    QList<QPointer<RecordingWatch>> watches;
    QStringList asked;
    bool reachable = true;
};

// Fills every registry entry with a journal entry; cleared again by the destructor.
class RecordingRegistry
{
public:
    // Every lambda captures the journal by reference, so the journal must outlive this registry
    // and any call made through it.
    explicit RecordingRegistry(Journal &journal)
    {
        ShellRegistry &r = ShellRegistry::shared();
        r.openCallinglistWindow = [&journal] { journal.add(QStringLiteral("openCallinglistWindow")); };
        r.openMemoWindow = [&journal] { journal.add(QStringLiteral("openMemoWindow")); };
        r.openNewCallWindow = [&journal](bool visible) {
            journal.add(QStringLiteral("openNewCallWindow(%1)").arg(int(visible)));
        };
        r.openPreferenceWindow = [&journal] { journal.add(QStringLiteral("openPreferenceWindow")); };
        r.centerPreferenceWindow = [&journal] { journal.add(QStringLiteral("centerPreferenceWindow")); };
        r.openAssistant = [&journal](bool welcome) {
            journal.add(QStringLiteral("openAssistant(%1)").arg(int(welcome)));
        };
        r.openTrafficPanel = [&journal] { journal.add(QStringLiteral("openTrafficPanel")); };
        r.registerHotKey = [&journal] { journal.add(QStringLiteral("registerHotKey")); };
        r.registerHotKeyAtStart = [&journal] { journal.add(QStringLiteral("registerHotKeyAtStart")); };
        r.updateReverseSearchInBackground = [&journal] { journal.add(QStringLiteral("updateReverseSearch")); };
        r.checkScriptsForUpdate = [&journal] { journal.add(QStringLiteral("checkScriptsForUpdate")); };
        r.toggleTrafficState = [&journal](int state) {
            journal.add(QStringLiteral("toggleTrafficState(%1)").arg(state));
        };
    }
    // Puts back a default-constructed ShellRegistry, so code after the test finds none of these
    // recorders.
    ~RecordingRegistry() { ShellRegistry::shared() = ShellRegistry(); }
    RecordingRegistry(const RecordingRegistry &) = delete;
    RecordingRegistry &operator=(const RecordingRegistry &) = delete;
};

} // namespace quorvel::testing
