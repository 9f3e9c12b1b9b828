#pragma once

#include "QVAssistantViewController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class SetupWizard;
}

class QScrollArea;

namespace quorvel {

class HelpBubble;

// The set-up assistant's window: the five pages in a stack, the buttons below them, and the
// help bubble. It mirrors its controller and forwards the user's actions to it.
class AssistantWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit AssistantWindow(QVAssistantViewController &controller, QWidget *parent = nullptr);
    ~AssistantWindow() override;

    Ui::SetupWizard &ui() const { return *m_ui; }
    // The bubble on show, or nullptr.
    HelpBubble *helpBubble() const;
    void showHelp();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Escape and the Close key: the Cancel button, as clicked.
    void cancelByKey();
    void syncState();
    void showPage(AssistantStep page);
    void reloadDevices();
    void clearFields();
    // The window's least size: what the pages need at the window's width and the desktop's font,
    // within the screen (the pages scroll below that), never less than at the usual font.
    void fitToPages();

    QVAssistantViewController &m_controller;
    std::unique_ptr<Ui::SetupWizard> m_ui;
    QPointer<HelpBubble> m_bubble;
    QLabel *m_loginProblem = nullptr;
    QLabel *m_keysText = nullptr;
    QScrollArea *m_pagesScroll = nullptr;
    QString m_welcomeLayoutText;
    QString m_successLayoutText;
};

} // namespace quorvel
