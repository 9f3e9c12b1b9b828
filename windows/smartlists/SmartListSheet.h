#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace Ui {
class SmartList;
}

namespace quorvel {

class QVSmartListController;
class QVSmartTableView;
class RuleCriteriaView;

// The smart-list editor's sheet (interface file "SmartList"): the name field, one table row per
// rule with its type pop-up, rule editor and add and remove buttons, and Cancel and Save. It
// shows its controller and forwards the user's edits; closing it any other way cancels.
class SmartListSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartListSheet)

public:
    SmartListSheet(QVSmartListController &controller, QWidget *parent);
    ~SmartListSheet() override;

    QLineEdit *nameField() const;
    QVSmartTableView *ruleTable() const;
    // The widgets of a rule row (nullptr beyond the last row).
    QComboBox *typePopUp(int row) const;
    RuleCriteriaView *ruleView(int row) const;
    QToolButton *addButton(int row) const;
    QToolButton *removeButton(int row) const;
    // The sheet's height with one rule row; each further row adds one row height.
    int oneRowHeight() const { return m_oneRowHeight; }

protected:
    void reject() override;

private:
    void fillRows();
    void fillTypePopUp(QComboBox *popUp, int row);
    void updateButtons();
    void applyHeight(int steps);
    QToolButton *rowButton(const QString &text, const QString &themeIcon, int row, bool add);

    QVSmartListController &m_controller;
    std::unique_ptr<Ui::SmartList> m_ui;
    int m_oneRowHeight = 0;
};

} // namespace quorvel
