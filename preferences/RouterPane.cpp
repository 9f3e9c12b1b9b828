#include "RouterPane.h"

#include "LocalizedStrings.h"
#include "PaneFields.h"
#include "QVPreferencesManager.h"
#include "QVPreferencesController.h"
#include "ui_NewPreferences.h"

#include <QSignalBlocker>
#include <QStyle>

namespace quorvel {

namespace {

using StateImage = QVPreferencesController::StateImage;

void showState(QLabel *label, StateImage state)
{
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
    }
    label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    label->setToolTip(tip);
}

} // namespace

RouterPane::RouterPane(Ui::NewPreferences &ui, QVPreferencesController &controller, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_controller(controller)
    , m_fields(new PaneFields(controller, this))
{
    using Field = QVPreferencesController::Field;
    m_fields->bind(ui.localHostname, Field::Host);
    m_fields->bind(ui.localUsername, Field::User);
    m_fields->bind(ui.localPassword, Field::Password);
    m_fields->bind(ui.countryPrefix, Field::ExitCode);
    m_fields->bind(ui.countryCode, Field::CountryCode);
    m_fields->bind(ui.cityPrefix, Field::TrunkCode);
    m_fields->bind(ui.cityCode, Field::AreaCode);
    ui.localHostname->setPlaceholderText(kDefaultRouterHost);

    connect(ui.confirmDialog, &QCheckBox::clicked, &controller, &QVPreferencesController::toogleConfirmDialog);
    connect(ui.reverseSearch, &QCheckBox::clicked, &controller, &QVPreferencesController::toogleReverseSearch);
    connect(ui.updateReverseSearch, &QPushButton::clicked, &controller,
        &QVPreferencesController::updateReverseSearchDefinitions);
    connect(ui.checkConnection, &QPushButton::clicked, &controller, &QVPreferencesController::checkLocalConnection);
    connect(ui.countryChooser, &QComboBox::activated, &controller, &QVPreferencesController::changeCountryCode);

    connect(&controller, &QVPreferencesController::locationLoaded, this, &RouterPane::refresh);
    connect(&controller, &QVPreferencesController::stateImagesChanged, this, &RouterPane::showStates);
    connect(&controller, &QVPreferencesController::firmwareChanged, this, &RouterPane::showFirmware);
    connect(&controller, &QVPreferencesController::countriesChanged, this, &RouterPane::showCountries);
    refresh();
}

void RouterPane::refresh()
{
    const auto location = m_controller.editPreferences();
    for (QWidget *control : { static_cast<QWidget *>(m_ui.confirmDialog), static_cast<QWidget *>(m_ui.reverseSearch),
             static_cast<QWidget *>(m_ui.checkConnection), static_cast<QWidget *>(m_ui.countryChooser) })
        control->setEnabled(location != nullptr);
    {
        const QSignalBlocker blockConfirm(m_ui.confirmDialog);
        const QSignalBlocker blockReverse(m_ui.reverseSearch);
        m_ui.confirmDialog->setChecked(location && location->confirmDial());
        m_ui.reverseSearch->setChecked(location && location->useReverseSearch());
    }
    m_ui.updateReverseSearch->setVisible(m_controller.hasReverseSearchUpdate());
    m_fields->refresh();
    showStates();
    showFirmware();
    showCountries();
}

void RouterPane::showStates()
{
    showState(m_ui.localHostnameState, m_controller.hostState());
    showState(m_ui.localPasswordState, m_controller.passwordState());
}

void RouterPane::showFirmware()
{
    m_ui.fritzModell->setText(m_controller.firmwareText());
    m_ui.fritzModellProgress->setVisible(m_controller.isLoadingFirmware());
}

void RouterPane::showCountries()
{
    const QSignalBlocker block(m_ui.countryChooser);
    m_ui.countryChooser->clear();
    for (const CountryRow &row : m_controller.countries())
        m_ui.countryChooser->addItem(row.name);
    m_ui.countryChooser->setCurrentIndex(m_controller.selectedCountry());
}

} // namespace quorvel
