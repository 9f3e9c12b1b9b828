#pragma once

#include <QObject>

class OrgFreedesktopLogin1ManagerInterface;

namespace quorvel {

// Sleep and wake of the machine as logind announces them on the system bus. While awake the
// watcher holds a delay lock, so the machine waits for Quorvel's receivers of aboutToSleep()
// (the call-monitor feed is closed there) before it goes to sleep.
class SleepWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepWatcher)

public:
    explicit SleepWatcher(QObject *parent = nullptr);
    ~SleepWatcher() override;

    // Listens to logind and takes the first lock. Without a system bus or logind this is logged
    // once and nothing is reported.
    void start();

    bool holdsLock() const { return m_lockFd >= 0; }
    // True once logind turned out to be out of reach.
    bool isUnavailable() const { return m_unavailable; }

signals:
    // The machine is about to sleep; the lock is released once the receivers have returned.
    void aboutToSleep();
    // The machine woke up; a new lock is taken.
    void wokeUp();

private:
    void onPrepareForSleep(bool start);
    void takeLock();
    void releaseLock();
    void reportUnavailable(const QString &why);

    OrgFreedesktopLogin1ManagerInterface *m_manager = nullptr;
    int m_lockFd = -1;
    bool m_lockPending = false;
    bool m_unavailable = false;
};

} // namespace quorvel
