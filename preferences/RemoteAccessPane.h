#pragma once

#include <QObject>

namespace Ui {
class NewPreferences;
}

namespace quorvel {

class PaneFields;
class QVPreferencesController;

// The remote-access pane: the router's address and login from outside with its confirmed
// certificate, automatic remote access with the home network's addresses, and the storage login.
class RemoteAccessPane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteAccessPane)

public:
    RemoteAccessPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QObject *parent = nullptr);

    void refresh();

private:
    void showPin();
    void showFTPPermissions();

    Ui::NewPreferences &m_ui;
    QVPreferencesController &m_controller;
    PaneFields *m_fields;
};

} // namespace quorvel
