#pragma once

#include "QuestionPresenter.h"

#include <QList>

namespace quorvel::testing {

// Keeps the questions asked. A waiting question gets the set answer; a sheet gets it at once too,
// unless deferSheets is on: then it stays open until respond() answers it.
class RecordingQuestionPresenter final : public QuestionPresenter
{
public:
    int ask(const Question &question) override
    {
        asked.append(question);
        return answer;
    }

    void askAsSheet(const Question &question, QObject *window, Completion completion) override
    {
        if (!autoAnswered.isEmpty() && question.text == autoAnswered) {
            // Kept apart, so that a test's count of the questions it caused stays its own.
            ++autoAnsweredCount;
            if (completion)
                completion(autoAnswer);
            return;
        }
        asked.append(question);
        windows.append(window);
        if (deferSheets)
            open.append(std::move(completion));
        else if (completion)
            completion(answer);
    }

    // Answers the oldest open sheet; false when none is open.
    bool respond(int choice)
    {
        if (open.isEmpty())
            return false;
        const Completion completion = open.takeFirst();
        if (completion)
            completion(choice);
        return true;
    }

    int answer = 0;
    bool deferSheets = false;
    // A sheet with this text is answered at once with autoAnswer, even while others are deferred.
    QString autoAnswered;
    int autoAnswer = 0;
    int autoAnsweredCount = 0;
    QList<Question> asked;
    QList<QObject *> windows;
    QList<Completion> open;
};

} // namespace quorvel::testing
