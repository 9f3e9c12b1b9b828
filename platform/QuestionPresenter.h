#pragma once

#include <QString>
#include <QStringList>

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

// Puts a question to the user and waits for the answer. The application installs a modal
// message box; tests install a recorder. Called on the main thread only.
class QuestionPresenter
{
public:
    virtual ~QuestionPresenter() = default;
    // The index of the chosen button in question.buttons, -1 when the question was closed
    // without a choice.
    virtual int ask(const Question &question) = 0;
};

} // namespace quorvel
