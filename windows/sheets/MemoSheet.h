#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quorvel {

class MemoSheetController;

// The memo sheet: a subject and a note for one call, window-modal on its parent. It has no
// cancel: Done, Escape and closing all end it, and the owner saves then.
class MemoSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemoSheet)

public:
    explicit MemoSheet(MemoSheetController &controller, QWidget *parent = nullptr);
    ~MemoSheet() override;

    // Shows the controller's texts.
    void load();
    QLineEdit *subjectField() const { return m_subject; }
    QPlainTextEdit *noteView() const { return m_note; }
    // Why the last Done stored nothing; hidden while there is nothing to say.
    QLabel *failureLabel() const { return m_failure; }
    // Which call the memo is for.
    QLabel *callTitleLabel() const { return m_callTitle; }

signals:
    // The user ended the sheet; the texts are in the controller.
    void finishedEditing();

protected:
    void reject() override;

private:
    void finishEditing();

    MemoSheetController &m_controller;
    QLineEdit *m_subject;
    QPlainTextEdit *m_note;
    QLabel *m_failure;
    QLabel *m_callTitle;
};

} // namespace quorvel
