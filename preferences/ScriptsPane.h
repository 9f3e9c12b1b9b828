#pragma once

#include <QObject>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class NewPreferences;
}

namespace quorvel {

class QVPreferencesController;
class ScriptPaneController;
class ScriptTableModel;

// The "Actions" pane: the user's call-event scripts, the events each runs on for the edited
// location, the parameter of the one script that takes one, the description, and buttons to add,
// delete and edit script files. Built into the window's actions page.
class ScriptsPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptsPane)

public:
    ScriptsPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QWidget *window);
    ~ScriptsPane() override;

    ScriptPaneController &scripts() { return *m_scripts; }

private:
    void build(QWidget *page);
    void showSelection();
    void openAddDialog();

    QVPreferencesController &m_controller;
    QWidget *m_window;
    ScriptPaneController *m_scripts = nullptr;
    ScriptTableModel *m_model = nullptr;
    QListView *m_table = nullptr;
    std::array<QCheckBox *, 4> m_boxes {};
    QToolButton *m_addButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QLabel *m_parameterLabel = nullptr;
    QLabel *m_problem = nullptr;
    QLineEdit *m_parameter = nullptr;
    QFrame *m_divider = nullptr;
    QPlainTextEdit *m_description = nullptr;
};

} // namespace quorvel
