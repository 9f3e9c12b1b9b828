#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>

namespace quorvel {

// Starts the download of the router's call list after calls end. Calls that end close together
// (a conference, a burst of short calls) are fetched with one import: it starts once no call
// has ended for a moment, and at the latest a while after the first of them ended.
class ImportAfterCalls final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportAfterCalls)

public:
    // The quiet time after the last call that ended, and the longest wait after the first one.
    // Tests shorten them.
    static std::atomic<int> quietMs;
    static std::atomic<int> longestWaitMs;

    explicit ImportAfterCalls(QObject *parent = nullptr);
    ~ImportAfterCalls() override;

    void callEnded();
    bool isPending() const { return m_timer.isActive(); }

private:
    void startImport();

    QTimer m_timer;
    QElapsedTimer m_sinceFirstEnd;
};

} // namespace quorvel
