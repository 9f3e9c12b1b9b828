/*
 * Decides what closing the last visible window does. With a tray in use it does nothing. Otherwise
 * it uses the stored "quitWithLastWindow" answer or, when none is stored, asks through
 * QuestionPresenter and stores the answer. It then quits through the quit callback or keeps
 * running. On keeping running, the notify callback is called at most once per object, tracked by
 * m_told. Any callback may be empty; an empty one is skipped.
 */
#include "LastWindowClose.h"

#include "LocalizedStrings.h"
#include "QuestionPresenter.h"
#include "UserDefaults.h"

namespace quorvel {

namespace {
const QString kQuitWithLastWindow = QStringLiteral("quitWithLastWindow");
}

LastWindowClose::LastWindowClose(QuestionPresenter &questions, std::function<bool()> trayInUse,
    std::function<void()> quit, std::function<void()> notify, QObject *parent)
    : QObject(parent)
    , m_questions(questions)
    , m_trayInUse(std::move(trayInUse))
    , m_quit(std::move(quit))
    , m_notify(std::move(notify))
{
}

LastWindowClose::Outcome LastWindowClose::lastWindowClosed()
{
    // The tray is checked first, so with a tray nothing is asked and the stored answer is neither
    // read nor written.
    if (m_trayInUse && m_trayInUse())
        return Outcome::Nothing;
    UserDefaults &defaults = UserDefaults::standard();
    const QVariant stored = defaults.value(kQuitWithLastWindow);
    // An invalid variant reads as false here; that case is decided by the question below instead.
    bool quit = stored.toBool();
    if (!stored.isValid()) {
        Question question;
        question.text = tr_(QStringLiteral("lastWindowQuestion"));
        question.informativeText = tr_(QStringLiteral("lastWindowQuestionText"));
        question.buttons = { tr_(QStringLiteral("lastWindowKeepRunning")), tr_(QStringLiteral("lastWindowQuit")) };
        // The answer indexes the buttons: 0 keep running, 1 quit; a negative value means the
        // question was dismissed.
        const int choice = m_questions.ask(question);
        // Closed without a choice: asked again at the next close.
        if (choice < 0)
            return Outcome::KeepRunning;
        quit = choice == 1;
        // The answer is stored only for a real choice, then synchronized, so later closes skip the
        // question.
        defaults.setValue(kQuitWithLastWindow, quit);
        defaults.synchronize();
        // The question itself said how to come back.
        m_told = true;
    }
    if (quit) {
        if (m_quit)
            m_quit();
        return Outcome::Quit;
    }
    // m_told keeps the notice to once per object, however many times the last window closes.
    if (!m_told && m_notify) {
        m_told = true;
        m_notify();
    }
    return Outcome::KeepRunning;
}

} // namespace quorvel
