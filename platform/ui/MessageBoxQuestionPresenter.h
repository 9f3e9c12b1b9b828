#pragma once

#include "QuestionPresenter.h"

#include <functional>

class QObject;

namespace quorvel {

// Message boxes with the question's text, informative text and buttons. A sheet is a
// window-modal box that does not block the caller.
class MessageBoxQuestionPresenter final : public QuestionPresenter
{
public:
    int ask(const Question &question) override;
    void askAsSheet(const Question &question, QObject *window, Completion completion) override;

    // Whether one of these questions is open now.
    static bool isQuestionOpen();
    // Runs work once no question is open (at once when none is); nothing when context is gone
    // by then. Alerts wait so, and never cover a question the user is about to answer.
    static void whenNoQuestionIsOpen(QObject *context, std::function<void()> work);
};

} // namespace quorvel
