/*
 * Declares the phone-book sheet widget and the accessors to its inner widgets. Its methods turn
 * the controller's signals into redraws. m_groupRunning records which send path started last.
 */
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quorvel {

class PhonebookSheetController;
class TokenListWidget;

// The phone-book sheet: find a person and send it with its chosen numbers into the router's
// phone book, or send a whole group in its place.
class PhonebookSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhonebookSheet)

public:
    // The parent has no default and is the window the sheet is modal on.
    PhonebookSheet(PhonebookSheetController &controller, QWidget *parent);

    void openPhonebook();

    // These accessors hand out the inner widgets so callers can reach the fields directly. The
    // sheet keeps ownership as their parent.
    QLineEdit *searchField() const { return m_search; }
    QListWidget *peopleTable() const { return m_people; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *homeChoice() const { return m_home; }
    QComboBox *mobileChoice() const { return m_mobile; }
    QComboBox *workChoice() const { return m_work; }
    QPushButton *contactButton() const { return m_sendContact; }
    QPushButton *groupButton() const { return m_sendGroup; }
    QComboBox *groupChoice() const { return m_groups; }
    QLabel *messageField() const { return m_message; }

private:
    // Refills the people list from the controller.
    void showPeople();
    // Copies every contact field from the controller into the widgets without echoing changes
    // back.
    void showFields();
    // Sets the send buttons' enabled state and shows or hides the two busy bars.
    void showSending(bool running);

    PhonebookSheetController &m_controller;
    QLineEdit *m_search;
    QListWidget *m_people;
    QLineEdit *m_name;
    QCheckBox *m_important;
    QComboBox *m_home;
    QComboBox *m_mobile;
    QComboBox *m_work;
    QButtonGroup *m_main;
    QLineEdit *m_quickDial;
    QLineEdit *m_vanity;
    QPushButton *m_sendContact;
    QProgressBar *m_contactState;
    QComboBox *m_groups;
    TokenListWidget *m_offeredTokens;
    TokenListWidget *m_orderTokens;
    QPushButton *m_sendGroup;
    QProgressBar *m_groupState;
    QLabel *m_message;
    // True when the group send started last and false for the contact send. It only chooses which
    // busy bar to show.
    bool m_groupRunning = false;
};

} // namespace quorvel
