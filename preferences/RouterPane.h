#pragma once

#include <QObject>
#include <QTimer>

namespace Ui {
class NewPreferences;
}

namespace quorvel {

class PaneFields;
class QVPreferencesController;

// The router pane ("FRITZ!Box"): host, login, connection check, router model, dialling prefixes
// with the country chooser, and the dial confirmation and reverse-search switches.
class RouterPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterPane)

public:
    RouterPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QObject *parent = nullptr);

    // Shows the edited location's switches and the controller's router facts.
    void refresh();

private:
    void showStates();
    void showFirmware();
    void showCountries();

    Ui::NewPreferences &m_ui;
    QVPreferencesController &m_controller;
    PaneFields *m_fields;
    QTimer m_lockTimer;
};

} // namespace quorvel
