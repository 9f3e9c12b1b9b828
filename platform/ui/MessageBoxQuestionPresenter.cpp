#include "MessageBoxQuestionPresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace quorvel {

namespace {

QMessageBox::Icon iconFor(Question::Style style)
{
    switch (style) {
    case Question::Style::Critical:
        return QMessageBox::Critical;
    case Question::Style::Warning:
        return QMessageBox::Warning;
    case Question::Style::Informational:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

int MessageBoxQuestionPresenter::ask(const Question &question)
{
    QMessageBox box;
    box.setIcon(iconFor(question.style));
    box.setWindowTitle(QStringLiteral("Quorvel"));
    box.setText(question.text);
    box.setInformativeText(question.informativeText);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < question.buttons.size(); ++i) {
        // The first button is the default; the others only differ in their place.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton *button = box.addButton(question.buttons.at(i), role);
        if (i == 0)
            box.setDefaultButton(button);
        buttons.append(button);
    }
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

} // namespace quorvel
