#include "MessageBoxQuestionPresenter.h"

#include "FloatingWindows.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <utility>

namespace quorvel {

namespace {

int g_openQuestions = 0;
QList<QPair<QPointer<QObject>, std::function<void()>>> g_waitingForQuestions;

void questionOpened()
{
    ++g_openQuestions;
}

void questionClosed()
{
    if (--g_openQuestions > 0)
        return;
    const auto waiting = std::exchange(g_waitingForQuestions, {});
    for (const auto &[context, work] : waiting) {
        if (context)
            work();
    }
}

QMessageBox::Icon iconFor(const Question &question)
{
    // Asking for a choice is a question, however grave: the error icon would read as a failure
    // that already happened. A single button only informs, so the style shows.
    if (question.buttons.size() > 1)
        return QMessageBox::Question;
    switch (question.style) {
    case Question::Style::Critical:
        return QMessageBox::Critical;
    case Question::Style::Warning:
        return QMessageBox::Warning;
    case Question::Style::Informational:
        break;
    }
    return QMessageBox::Information;
}

// The box with the question's buttons in order; the first is the default.
QMessageBox *makeBox(const Question &question, QWidget *parent, QList<QAbstractButton *> &buttons)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(iconFor(question));
    box->setWindowTitle(QStringLiteral("Quorvel"));
    box->setText(question.text);
    box->setInformativeText(question.informativeText);
    for (qsizetype i = 0; i < question.buttons.size(); ++i) {
        // The first button is the default; the others only differ in their place.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton *button = box->addButton(question.buttons.at(i), role);
        if (i == 0)
            box->setDefaultButton(button);
        buttons.append(button);
    }
    return box;
}

} // namespace

int MessageBoxQuestionPresenter::ask(const Question &question)
{
    QList<QAbstractButton *> buttons;
    std::unique_ptr<QMessageBox> box(makeBox(question, nullptr, buttons));
    FloatingWindows::keepAbove(box.get());
    questionOpened();
    box->exec();
    questionClosed();
    return static_cast<int>(buttons.indexOf(box->clickedButton()));
}

void MessageBoxQuestionPresenter::askAsSheet(const Question &question, QObject *window, Completion completion)
{
    QList<QAbstractButton *> buttons;
    QMessageBox *box = makeBox(question, qobject_cast<QWidget *>(window), buttons);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    FloatingWindows::keepAbove(box);
    questionOpened();
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion = std::move(completion)] {
        // The answer goes on first; alerts held back for the question follow it.
        if (completion)
            completion(static_cast<int>(buttons.indexOf(box->clickedButton())));
        questionClosed();
    });
    box->open();
}

bool MessageBoxQuestionPresenter::isQuestionOpen()
{
    return g_openQuestions > 0;
}

void MessageBoxQuestionPresenter::whenNoQuestionIsOpen(QObject *context, std::function<void()> work)
{
    if (g_openQuestions <= 0) {
        work();
        return;
    }
    g_waitingForQuestions.append({ QPointer<QObject>(context), std::move(work) });
}

} // namespace quorvel
