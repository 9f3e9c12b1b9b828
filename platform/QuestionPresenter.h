#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace quorvel {

// A question put to the user with a few buttons, the first being the default.
struct Question
{
    enum class Style { Informational, Warning, Critical };

    Style style = Style::Informational;
    QString text;
    QString informativeText;
    // Button titles, the default first.
    QStringList buttons;
};

// Puts a question to the user. The application installs message boxes; tests install a
// recorder. Called on the main thread only.
class QuestionPresenter
{
public:
    // Gets the index of the chosen button, -1 when the question was closed without a choice.
    using Completion = std::function<void(int choice)>;

    virtual ~QuestionPresenter() = default;
    // Waits for the answer: the index of the chosen button in question.buttons, -1 when the
    // question was closed without a choice.
    virtual int ask(const Question &question) = 0;
    // Shows the question modal to one window (a sheet) and returns at once; completion gets the
    // answer later on the main thread. window may be nullptr (then modal to the application).
    // The default asks and answers before returning.
    virtual void askAsSheet(const Question &question, QObject *window, Completion completion)
    {
        Q_UNUSED(window);
        const int choice = ask(question);
        if (completion)
            completion(choice);
    }
};

} // namespace quorvel
