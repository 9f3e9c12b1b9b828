#pragma once

#include "QuestionPresenter.h"

namespace quorvel {

// A modal message box with the question's text, informative text and buttons.
class MessageBoxQuestionPresenter final : public QuestionPresenter
{
public:
    int ask(const Question &question) override;
};

} // namespace quorvel
