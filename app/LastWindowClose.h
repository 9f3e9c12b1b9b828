#pragma once

#include <QObject>

#include <functional>

namespace quorvel {

class QuestionPresenter;

// What happens when the last window closes on a desktop without a tray: nothing else shows that
// Quorvel still runs, so the user is asked once whether to quit with the last window or keep
// announcing calls (and told how to bring the caller list back). The answer is kept in the user
// default "quitWithLastWindow"; a program that keeps running says so in a notice once per run.
// With a tray the icon is the way back, and nothing is asked. Main thread only.
class LastWindowClose final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LastWindowClose)

public:
    enum class Outcome { Nothing, Quit, KeepRunning };

    // trayInUse: whether the status item is shown now; quit ends the program (through the
    // menu's quit); notify tells that the program keeps running.
    LastWindowClose(QuestionPresenter &questions, std::function<bool()> trayInUse, std::function<void()> quit,
        std::function<void()> notify, QObject *parent = nullptr);

    // The last visible window has closed.
    Outcome lastWindowClosed();

private:
    QuestionPresenter &m_questions;
    std::function<bool()> m_trayInUse;
    std::function<void()> m_quit;
    std::function<void()> m_notify;
    bool m_told = false;
};

} // namespace quorvel
