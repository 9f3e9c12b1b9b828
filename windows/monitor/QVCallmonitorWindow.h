#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPropertyAnimation;

namespace Ui {
class Callmonitor;
}

namespace quorvel {

class AddContactSheet;
class MemoSheet;
class QVCallmonitorController;

// The call-monitor window: shows the controller's details pane and list and forwards the user's
// clicks; everything it decides lives in the controller.
class QVCallmonitorWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCallmonitorWindow)

public:
    // The list's height: expanding and collapsing grows and shrinks the window by it.
    static constexpr int listHeight = 130;

    explicit QVCallmonitorWindow(QVCallmonitorController &controller, QWidget *parent = nullptr);
    ~QVCallmonitorWindow() override;

    Ui::Callmonitor &ui() const { return *m_ui; }
    MemoSheet *memoSheet() const { return m_memoSheet; }
    // Why a call dialled here was not placed; hidden while there is nothing to say.
    QLabel *problemLabel() const { return m_problemLabel; }
    AddContactSheet *contactSheet() const { return m_contactSheet; }
    // Shows or hides the buttons whose hooks are set or unset (the shell sets hooks late).
    void updateHookButtons();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void open(bool activate, bool fadeIn);
    void showDetails();
    void selectRow(int row);
    void showExpanded(bool expanded);
    // The details area and the panel's header as tall as the name, number, line and duration
    // need at the pane's fonts, never lower than the usual header.
    void fitHeaderToTexts();
    // Where the compositor sizes windows, one height for the window (see the definition).
    void holdHeight(bool hold);
    void setAlwaysOnTop(bool onTop);
    void setButtonMode(int mode);
    void showProblem(const QString &problem);
    void showMemoSheet();
    void showContactSheet();
    void buildGearMenu();
    void showListToggle(bool expanded);

    QVCallmonitorController &m_controller;
    std::unique_ptr<Ui::Callmonitor> m_ui;
    MemoSheet *m_memoSheet = nullptr;
    AddContactSheet *m_contactSheet = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QLabel *m_problemLabel = nullptr;
    // The gear's menu: the bar's commands.
    struct GearItems
    {
        QAction *autoClose = nullptr;
        QAction *memos = nullptr;
        QAction *newCall = nullptr;
        QAction *callinglist = nullptr;
    } m_gearItems;
    bool m_listShown = true;
    bool m_closing = false;
};

} // namespace quorvel
