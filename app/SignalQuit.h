#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvel {

// Quits the application cleanly on SIGTERM, SIGINT and SIGHUP (session logout, Ctrl+C), from
// the event loop rather than inside the signal handler.
class SignalQuit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalQuit)

public:
    explicit SignalQuit(QObject *parent = nullptr);
    ~SignalQuit() override;

private:
    void onSignal();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quorvel
