#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class NewUpdater;
}

namespace quorvel {

class QVUpdaterController;
class UpdaterTableModel;

// The script updater's window: the offered scripts with a check box each, "Later" and "Update".
class UpdaterWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdaterWindow)

public:
    explicit UpdaterWindow(QVUpdaterController &controller, QWidget *parent = nullptr);
    ~UpdaterWindow() override;

    Ui::NewUpdater &ui() { return *m_ui; }

private:
    void showCentered();
    int selectedRow() const;

    QVUpdaterController &m_controller;
    std::unique_ptr<Ui::NewUpdater> m_ui;
    UpdaterTableModel *m_model = nullptr;
};

} // namespace quorvel
