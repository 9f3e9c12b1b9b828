/*
 * Gives the remote-access pane its behaviour on top of the generated preferences form. A
 * PaneFields helper pairs the remote host, login, port, storage login and home-network address
 * widgets with controller fields. The help buttons, the switch and the other buttons are wired to
 * controller slots. Controller signals redraw the pane: a newly loaded location redraws all of it,
 * while a new certificate pin or new storage permissions redraw only their part. The pane keeps no
 * data of its own beyond its references to the form and the controller and the helper, so every
 * redraw reads the controller afresh.
 */
#include "RemoteAccessPane.h"

#include "LocalizedStrings.h"
#include "PaneFields.h"
#include "QVPreferences.h"
#include "QVPreferencesController.h"
#include "ui_NewPreferences.h"

#include <QSignalBlocker>
#include <QWhatsThis>

namespace quorvel {

RemoteAccessPane::RemoteAccessPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_controller(controller)
    , m_fields(new PaneFields(controller, this))
{
    using Field = QVPreferencesController::Field;
    // Each bind pairs a widget with a controller field; m_fields->refresh() in refresh is where
    // this pane brings all of them up to date.
    m_fields->bind(ui.remoteHostname, Field::RemoteHost);
    m_fields->bind(ui.remoteUser, Field::RemoteUser);
    m_fields->bind(ui.remotePassword, Field::RemotePassword);
    m_fields->bind(ui.remotePort, Field::RemotePort);
    m_fields->bind(ui.FTPUsername, Field::FTPUser);
    m_fields->bind(ui.FTPPassword, Field::FTPPassword);
    m_fields->bind(ui.remoteIP, Field::RemoteIP);
    m_fields->bind(ui.remoteMAC, Field::RemoteMAC);

    // Tags 0 to 2 open the remote-access help, 3 the storage help.
    const QList<std::pair<QToolButton *, const char *>> helps = {
        { ui.remoteHelp1, "HelpRemoteAccessDataHeader" },
        { ui.remoteHelp2, "HelpRemotePortHeader" },
        { ui.remoteHelp3, "HelpAutoRemoteAccess" },
        { ui.FTPHelpTooltip, "pref_ftpHelp" },
    };
    // The loop index doubles as the tag passed to showHelpTooltip, so the order of the helps list
    // decides which help a button opens: the storage button, at index 3, passes 3.
    for (int tag = 0; tag < helps.size(); ++tag) {
        QToolButton *button = helps.at(tag).first;
        button->setToolTip(tr_(QString::fromLatin1(helps.at(tag).second)));
        // The help text is always there; a help page on the web only when one is configured.
        connect(button, &QToolButton::clicked, &controller, [&controller, button, tag] {
            if (QVPreferencesController::hasHelp()) {
                controller.showHelpTooltip(tag);
                return;
            }
            // Without a help page the tool tip text appears as a What's This popup at the middle
            // of the button's bottom edge, (width / 2, height) mapped to the screen; it is
            // HTML-escaped so markup-like characters in a translation show literally.
            QWhatsThis::showText(button->mapToGlobal(QPoint(button->width() / 2, button->height())),
                button->toolTip().toHtmlEscaped(), button);
        });
    }

    // clicked fires only on a user click, not on the setChecked in refresh, so redrawing never
    // toggles the controller.
    connect(ui.remoteSwitch, &QCheckBox::clicked, &controller, &QVPreferencesController::toogleRemoteSwitch);
    connect(ui.detectMAC, &QPushButton::clicked, &controller, &QVPreferencesController::getCurrentMACAddress);
    connect(ui.forgetCertificate, &QPushButton::clicked, &controller,
        &QVPreferencesController::forgetRemoteCertificate);

    connect(&controller, &QVPreferencesController::locationLoaded, this, &RemoteAccessPane::refresh);
    connect(&controller, &QVPreferencesController::remotePinChanged, this, &RemoteAccessPane::showPin);
    connect(&controller, &QVPreferencesController::ftpPermissionsChanged, this, &RemoteAccessPane::showFTPPermissions);
    // Fills the pane once so it matches the controller before the first locationLoaded arrives.
    refresh();
}

void RemoteAccessPane::refresh()
{
    const auto location = m_controller.editPreferences();
    {
        // The blocker silences the switch's signals only for this inner block, while it is set
        // from the controller.
        const QSignalBlocker block(m_ui.remoteSwitch);
        // With no edited location the switch shows unchecked and, below, both it and the MAC
        // detection are disabled.
        m_ui.remoteSwitch->setChecked(location && m_controller.autoRemoteAccess());
    }
    m_ui.remoteSwitch->setEnabled(location != nullptr);
    m_ui.detectMAC->setEnabled(location != nullptr);
    m_fields->refresh();
    showPin();
    showFTPPermissions();
}

void RemoteAccessPane::showPin()
{
    const QString pin = m_controller.remoteCertificatePin();
    // An empty pin shows the translated "no certificate" text and disables forgetting, as there is
    // nothing to forget.
    m_ui.remoteCertificate->setText(pin.isEmpty() ? tr_(QStringLiteral("pref_noCertificate")) : pin);
    m_ui.forgetCertificate->setEnabled(!pin.isEmpty());
}

void RemoteAccessPane::showFTPPermissions()
{
    // Exactly one of the two groups is visible: hidden shows only the permission label, otherwise
    // the storage login fields, their labels and their help.
    const bool hidden = m_controller.ftpFieldsHidden();
    for (QWidget *widget : { static_cast<QWidget *>(m_ui.FTPUsername), static_cast<QWidget *>(m_ui.FTPPassword),
             static_cast<QWidget *>(m_ui.FTPUsernameLabel), static_cast<QWidget *>(m_ui.FTPPasswordLabel) })
        widget->setVisible(!hidden);
    m_ui.FTPHelpTooltip->setVisible(!hidden);
    m_ui.FTPPermissionLabel->setVisible(hidden);
}

} // namespace quorvel
