#pragma once

#include <QMainWindow>

#include <memory>

class QActionGroup;

namespace Ui {
class NewPreferences;
}

namespace quorvel {

class GeneralPane;
class GlobalSettings;
class MissingValuesPanel;
class QuestionPresenter;
class QVPreferencesController;
class RemoteAccessPane;
class RouterPane;
class TelephonySettings;
class ScriptsPane;

// The preferences window: the location list on the left, a toolbar of panes over the pane
// stack on the right. It shows what the controller holds and hands every action to it.
class PreferencesWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesWindow)

public:
    // The toolbar's panes in their order; each stack page has the same index.
    enum Pane { Global, Router, RemoteAccess, Extensions, CallMonitor, CallByCall, Actions };

    explicit PreferencesWindow(QVPreferencesController &controller, QWidget *parent = nullptr);
    ~PreferencesWindow() override;

    void setActivePane(Pane pane);
    Pane activePane() const;
    void centerWindow();
    Ui::NewPreferences &ui() { return *m_ui; }
    TelephonySettings &telephony() { return *m_telephony; }
    GlobalSettings &globalSettings() { return *m_globalSettings; }
    GeneralPane &generalPane() { return *m_generalPane; }

    // The pane bar's button of pane (none before the bar is built).
    QWidget *paneButton(Pane pane) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildAddMenu();
    // The next (step 1) or previous (-1) pane, round the bar; focusBar puts the focus on its button.
    void stepPane(int step, bool focusBar);
    void selectRowQuietly(int row);
    int selectedRow() const;
    // A location's name is being edited in the list.
    bool isRenaming() const;

    QVPreferencesController &m_controller;
    std::unique_ptr<Ui::NewPreferences> m_ui;
    std::unique_ptr<QuestionPresenter> m_questions;
    QActionGroup *m_paneActions = nullptr;
    QAction *m_assistantAction = nullptr;
    RouterPane *m_routerPane = nullptr;
    RemoteAccessPane *m_remotePane = nullptr;
    ScriptsPane *m_scriptsPane = nullptr;
    MissingValuesPanel *m_warningPanel = nullptr;
    TelephonySettings *m_telephony = nullptr;
    GlobalSettings *m_globalSettings = nullptr;
    GeneralPane *m_generalPane = nullptr;
    bool m_selectingQuietly = false;
};

} // namespace quorvel
