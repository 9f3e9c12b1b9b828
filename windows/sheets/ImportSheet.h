#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

class ImportSheetController;

// The import sheet: a window-modal dialog over the caller-list window that shows the
// controller's state.
class ImportSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportSheet)

public:
    ImportSheet(ImportSheetController &controller, QWidget *parent);

    // Empties the state and shows the sheet.
    void openImport();
    // Asks for a call-list file and imports it.
    void startImport();

    QLabel *stateField() const { return m_state; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *chooseButton() const { return m_choose; }

private:
    ImportSheetController &m_controller;
    QLabel *m_state;
    QProgressBar *m_progress;
    QPushButton *m_choose;
};

} // namespace quorvel
