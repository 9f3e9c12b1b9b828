#pragma once

#include "QuestionPresenter.h"

#include <QList>

namespace quorvel::testing {

// Answers every question with a set button and keeps the questions asked.
class RecordingQuestionPresenter final : public QuestionPresenter
{
public:
    int ask(const Question &question) override
    {
        asked.append(question);
        return answer;
    }

    int answer = 0;
    QList<Question> asked;
};

} // namespace quorvel::testing
