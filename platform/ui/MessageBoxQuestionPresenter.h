#pragma once

#include "QuestionPresenter.h"

namespace quorvel {

// Message boxes with the question's text, informative text and buttons. A sheet is a
// window-modal box that does not block the caller.
class MessageBoxQuestionPresenter final : public QuestionPresenter
{
public:
    int ask(const Question &question) override;
    void askAsSheet(const Question &question, QObject *window, Completion completion) override;
};

} // namespace quorvel
