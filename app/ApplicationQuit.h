#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quorvel {

// Quit from the menus: every window is asked to close first, so one with unsaved edits can ask
// whether to keep them. While it asks, the quit waits; once it has closed (the edits saved or
// dropped) the quit goes on, and when it stays open (cancelled, or the save failed) the quit is
// given up. Qt's own quit would stop at the first window that asks and never come back to it.
// Used on the main thread only.
class ApplicationQuit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationQuit)

public:
    // How the program ends once every window is closed; QCoreApplication::exit(0) unless set (tests).
    explicit ApplicationQuit(std::function<void()> exit = {}, QObject *parent = nullptr);
    ~ApplicationQuit() override;

    // Closes the windows and ends the program, or waits for the window that asks first.
    void request();
    // A window is asking whether to keep its edits; the quit waits for its answer.
    bool isWaiting() const { return !m_asking.isNull(); }
    // The windows are being closed for a quit: a closing window is no close of the user's.
    bool isQuitting() const { return m_quitting; }

signals:
    // The window that asked stays open: the quit is given up.
    void cancelled();

private:
    // The question a refusing window put up has been answered.
    void answered();

    std::function<void()> m_exit;
    QPointer<QWidget> m_refusing;
    QPointer<QWidget> m_asking;
    bool m_quitting = false;
};

} // namespace quorvel
