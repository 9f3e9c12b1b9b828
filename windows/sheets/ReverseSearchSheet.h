#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quorvel {

class CallerlistRowSheets;

// The reverse-search sheet: a number, the name found for it and a spinner while it searches.
// Window-modal on the caller-list window.
class ReverseSearchSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReverseSearchSheet)

public:
    explicit ReverseSearchSheet(CallerlistRowSheets &sheets, QWidget *parent = nullptr);

    // Shows the controller's number and result.
    void load();

    QLineEdit *numberField() const { return m_number; }
    QLineEdit *resultField() const { return m_result; }
    QLabel *statusLabel() const { return m_status; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *searchButton() const { return m_search; }

protected:
    void reject() override;

private:
    void showStatus(const QString &text);

    CallerlistRowSheets &m_sheets;
    QLineEdit *m_number;
    QLineEdit *m_result;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_search;
};

} // namespace quorvel
