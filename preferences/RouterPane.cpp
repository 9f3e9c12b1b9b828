/*
 * Gives the router pane its behaviour on top of the generated preferences form. A PaneFields
 * helper pairs the host, login and dialling-prefix widgets with controller fields. Clicks and the
 * country choice go straight to controller slots, and controller signals redraw one part each:
 * states, firmware or countries. A loaded location redraws everything. While the router locks
 * logins, a one-second timer keeps redrawing the states so the countdown and the check button stay
 * current.
 */
#include "RouterPane.h"

#include "LocalizedStrings.h"
#include "PaneFields.h"
#include "QVPreferencesManager.h"
#include "QVPreferencesController.h"
#include "ui_NewPreferences.h"

#include <QSignalBlocker>
#include <QTimer>
#include <QStyle>

namespace quorvel {

namespace {

using StateImage = QVPreferencesController::StateImage;

// The picture beside a field, its tool tip, and the words of the check's result.
QString showState(QLabel *label, StateImage state, int lockSeconds)
{
    // Spacer leaves icon and tip empty, which clears the label's picture and tool tip.
    QStyle *style = label->style();
    QIcon icon;
    QString tip;
    switch (state) {
    case StateImage::Spacer:
        break;
    case StateImage::Ok:
        icon = style->standardIcon(QStyle::SP_DialogApplyButton);
        tip = tr_(QStringLiteral("pref_stateOk"));
        break;
    case StateImage::False:
        icon = style->standardIcon(QStyle::SP_MessageBoxCritical);
        tip = tr_(QStringLiteral("pref_stateUnreachable"));
        break;
    case StateImage::InvalidData:
        icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        tip = tr_(QStringLiteral("pref_stateRefused"));
        break;
    case StateImage::Blocked:
        icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        // With no known lock time the Blocked state reads like InvalidData; otherwise the seconds
        // fill the message, e.g. 30.
        tip = lockSeconds > 0 ? tr_(QStringLiteral("pref_stateBlocked")).arg(lockSeconds) : tr_(QStringLiteral("pref_stateRefused"));
        break;
    }
    // A null icon, the Spacer case, becomes an empty pixmap rather than a blank 16 by 16 image.
    label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    label->setToolTip(tip);
    return tip;
}

} // namespace

RouterPane::RouterPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_controller(controller)
    , m_fields(new PaneFields(controller, this))
{
    using Field = QVPreferencesController::Field;
    // These pairs are redrawn by m_fields->refresh() in refresh.
    m_fields->bind(ui.localHostname, Field::Host);
    m_fields->bind(ui.localUsername, Field::User);
    m_fields->bind(ui.localPassword, Field::Password);
    m_fields->bind(ui.countryPrefix, Field::ExitCode);
    m_fields->bind(ui.countryCode, Field::CountryCode);
    m_fields->bind(ui.cityPrefix, Field::TrunkCode);
    m_fields->bind(ui.cityCode, Field::AreaCode);
    // An empty host field shows the default router host as its placeholder.
    ui.localHostname->setPlaceholderText(kDefaultRouterHost);

    connect(ui.confirmDialog, &QCheckBox::clicked, &controller, &QVPreferencesController::toogleConfirmDialog);
    connect(ui.reverseSearch, &QCheckBox::clicked, &controller, &QVPreferencesController::toogleReverseSearch);
    connect(ui.updateReverseSearch, &QPushButton::clicked, &controller,
        &QVPreferencesController::updateReverseSearchDefinitions);
    connect(ui.checkConnection, &QPushButton::clicked, &controller, &QVPreferencesController::checkLocalConnection);
    // activated fires only on a user choice, never on the setCurrentIndex in showCountries.
    connect(ui.countryChooser, &QComboBox::activated, &controller, &QVPreferencesController::changeCountryCode);

    connect(&controller, &QVPreferencesController::locationLoaded, this, &RouterPane::refresh);
    connect(&controller, &QVPreferencesController::stateImagesChanged, this, &RouterPane::showStates);
    connect(&controller, &QVPreferencesController::firmwareChanged, this, &RouterPane::showFirmware);
    connect(&controller, &QVPreferencesController::countriesChanged, this, &RouterPane::showCountries);
    // While the router holds logins back, the check waits too, and says for how long.
    m_lockTimer.setInterval(1000);
    // Each tick reruns showStates, which reads the remaining lock seconds again and stops the
    // timer once they reach 0.
    connect(&m_lockTimer, &QTimer::timeout, this, &RouterPane::showStates);
    refresh();
}

void RouterPane::refresh()
{
    const auto location = m_controller.editPreferences();
    // Without an edited location these four controls are disabled; the text fields are handled by
    // m_fields.
    for (QWidget *control : { static_cast<QWidget *>(m_ui.confirmDialog), static_cast<QWidget *>(m_ui.reverseSearch),
             static_cast<QWidget *>(m_ui.checkConnection), static_cast<QWidget *>(m_ui.countryChooser) })
        control->setEnabled(location != nullptr);
    {
        // Both boxes are set from the location with their signals blocked, so loading never
        // reports a click.
        const QSignalBlocker blockConfirm(m_ui.confirmDialog);
        const QSignalBlocker blockReverse(m_ui.reverseSearch);
        m_ui.confirmDialog->setChecked(location && location->confirmDial());
        m_ui.reverseSearch->setChecked(location && location->useReverseSearch());
    }
    // The update button appears only while the controller has a reverse-search update to offer.
    m_ui.updateReverseSearch->setVisible(m_controller.hasReverseSearchUpdate());
    m_fields->refresh();
    showStates();
    showFirmware();
    showCountries();
}

void RouterPane::showStates()
{
    const int lockSeconds = m_controller.loginLockSeconds();
    // showState returns the tool tip it set, so the same words can go into the message line.
    const QString host = showState(m_ui.localHostnameState, m_controller.hostState(), lockSeconds);
    const QString password = showState(m_ui.localPasswordState, m_controller.passwordState(), lockSeconds);
    // The words next to the fields: what went wrong, else that the router was reached.
    const bool hostFailed = m_controller.hostState() == StateImage::False;
    const bool passwordDone = m_controller.passwordState() != StateImage::Spacer;
    // An unreachable host wins; otherwise any password result other than Spacer is shown. For
    // example, host Ok with password InvalidData shows the "refused" text, and both Spacer shows
    // nothing.
    m_ui.checkMessage->setText(hostFailed ? host : passwordDone ? password : QString());
    const bool editable = m_controller.editPreferences() != nullptr;
    // The check stays disabled while a lock runs, and its caption counts down, e.g. 12 seconds
    // left shows the wait text with 12.
    m_ui.checkConnection->setEnabled(editable && lockSeconds == 0);
    m_ui.checkConnection->setText(lockSeconds > 0 ? tr_(QStringLiteral("pref_checkConnectionWait")).arg(lockSeconds)
                                                  : tr_(QStringLiteral("pref_checkConnection")));
    // Starting a running timer restarts its interval, so calling this from each tick keeps one
    // tick per second.
    if (lockSeconds > 0)
        m_lockTimer.start();
    else
        m_lockTimer.stop();
}

void RouterPane::showFirmware()
{
    m_ui.fritzModell->setText(m_controller.firmwareText());
    m_ui.fritzModellProgress->setVisible(m_controller.isLoadingFirmware());
}

void RouterPane::showCountries()
{
    // Blocking keeps the intermediate empty and refilled states of the combo box from reaching its
    // change listeners.
    const QSignalBlocker block(m_ui.countryChooser);
    m_ui.countryChooser->clear();
    for (const CountryRow &row : m_controller.countries())
        m_ui.countryChooser->addItem(row.name);
    // The controller's index selects the row; -1 leaves the box with no selection.
    m_ui.countryChooser->setCurrentIndex(m_controller.selectedCountry());
}

} // namespace quorvel
