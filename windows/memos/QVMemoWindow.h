#pragma once

#include <QMainWindow>

#include <memory>

class QItemSelection;

namespace Ui {
class NewMemo;
}

namespace quorvel {

class MemoExportSheet;
class MemoSheet;
class MemoToolbar;
class QVMemoDataSource;

// The memo window (interface file "NewMemo"): the memo list with its search field, the
// details of one memo with the caller's picture, the edit and export sheets and printing.
// Hidden and shown again, never rebuilt; its controller does the work.
class QVMemoWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVMemoWindow)

public:
    explicit QVMemoWindow(QVMemoDataSource &source, QWidget *parent = nullptr);
    ~QVMemoWindow() override;

    Ui::NewMemo &ui() const { return *m_ui; }
    MemoToolbar *toolbar() const { return m_toolbar; }
    MemoSheet *editSheet() const { return m_editSheet; }
    MemoExportSheet *exportSheet() const { return m_exportSheet; }

    // Asks for a printer and prints the shown memos.
    void printMemos();

private:
    void showWindow();
    void showDetails();
    void selectRows();
    void selectionChanged();

    QVMemoDataSource &m_source;
    std::unique_ptr<Ui::NewMemo> m_ui;
    MemoToolbar *m_toolbar;
    MemoSheet *m_editSheet;
    MemoExportSheet *m_exportSheet;
    bool m_selecting = false;
};

} // namespace quorvel
