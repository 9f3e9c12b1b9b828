#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace quorvel {

class AddContactSheetController;

// The add-to-address-book sheet, window-modal on its parent: a number filed under a new person
// or added to an existing one found by name.
class AddContactSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddContactSheet)

public:
    explicit AddContactSheet(AddContactSheetController &controller, QWidget *parent = nullptr);
    ~AddContactSheet() override;

    // Shows the controller's values and modes.
    void load();

    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *lastNameField() const { return m_lastName; }
    QLineEdit *firstNameField() const { return m_firstName; }
    QLineEdit *companyField() const { return m_company; }
    QCheckBox *companyBox() const { return m_isCompany; }
    QComboBox *labelPopUp() const { return m_label; }
    QRadioButton *newChoice() const { return m_new; }
    QRadioButton *existingChoice() const { return m_existing; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *resultList() const { return m_results; }

signals:
    void saveRequested();
    void cancelRequested();

protected:
    void reject() override;

private:
    // The fields' texts into the controller.
    void store();
    void showModes();
    void showResults();

    AddContactSheetController &m_controller;
    QLineEdit *m_phone;
    QLineEdit *m_lastName;
    QLineEdit *m_firstName;
    QLineEdit *m_company;
    QCheckBox *m_isCompany;
    QComboBox *m_label;
    QRadioButton *m_new;
    QRadioButton *m_existing;
    QLineEdit *m_search;
    QListWidget *m_results;
};

} // namespace quorvel
