/*
 * Shows the script updater's dialog and wires it to a QVUpdaterController. The constructor builds
 * the form, translates its texts (stored in the form as string keys), and puts an
 * UpdaterTableModel over the controller into the table. The table's toggle requests, the two
 * buttons and the controller's show and close requests are all connected here. From then on the
 * controller drives the dialog: it asks for the dialog to be shown centred, and it asks for it to
 * be closed.
 */
#include "UpdaterWindow.h"

#include "DesktopAccess.h"
#include "LocalizedStrings.h"
#include "QVUpdaterController.h"
#include "UpdaterTableModel.h"
#include "ui_NewUpdater.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

namespace quorvel {

UpdaterWindow::UpdaterWindow(QVUpdaterController &controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_ui(std::make_unique<Ui::NewUpdater>())
{
    DesktopAccess::install();
    m_ui->setupUi(this);
    // The form's texts are string keys.
    setWindowTitle(tr_(windowTitle()));
    // Plain text, so a translated text is shown literally and never read as rich text.
    m_ui->updaterText->setTextFormat(Qt::PlainText);
    m_ui->updaterText->setText(tr_(m_ui->updaterText->text()));
    for (QPushButton *button : { m_ui->laterButton, m_ui->updateButton })
        button->setText(tr_(button->text()));

    m_model = new UpdaterTableModel(controller, this);
    m_ui->updaterTable->setModel(m_model);
    QHeaderView *header = m_ui->updaterTable->horizontalHeader();
    header->setSectionResizeMode(UpdaterTableModel::Name, QHeaderView::Stretch);
    for (int column : { UpdaterTableModel::Old, UpdaterTableModel::New, UpdaterTableModel::Check })
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    // The controller gets the row selected at the moment of the toggle, or -1 when no row is
    // selected.
    connect(m_model, &UpdaterTableModel::toggleRequested, this, [this] { m_controller.toogleCheckbox(selectedRow()); });
    connect(m_ui->updateButton, &QPushButton::clicked, &controller, &QVUpdaterController::updateScripts);
    connect(m_ui->laterButton, &QPushButton::clicked, this, &QWidget::close);
    connect(&controller, &QVUpdaterController::windowShowRequested, this, &UpdaterWindow::showCentered);
    connect(&controller, &QVUpdaterController::windowCloseRequested, this, &QWidget::close);
}

UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::showCentered()
{
    // A dialog not yet on a screen is centred on the primary screen. With neither screen, it is
    // shown where it stands.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    // Raising and activating after show() brings an already open dialog to the front with focus.
    raise();
    activateWindow();
}

int UpdaterWindow::selectedRow() const
{
    const QModelIndexList rows = m_ui->updaterTable->selectionModel()->selectedRows();
    // Only the first selected row counts; -1 when none is selected.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

} // namespace quorvel
