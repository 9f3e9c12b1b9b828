/*
 * Drives the preferences window for router locations. Typed values live in m_fields, apart from
 * the edited location m_editPreferences, and reach it only in applyFields at Save. Router work
 * runs on short-lived threads started by startJob: connection checks, firmware reads, saving, and
 * home-network detection. Results come back to the main thread through queued calls that drop out
 * once the location is no longer edited, or once the busy flag they carry is cancelled or no
 * longer m_busyFlag. m_sheet allows one sheet at a time, and list, add, delete and save actions
 * refuse while one is open. A save runs validate, saveSettings, storeSavedLocation, an optional
 * call-monitor question, then finishSave.
 */
#include "QVPreferencesController.h"

#include "CallMonitorSwitch.h"

#include "AlertPresenter.h"
#include "Keyring.h"
#include "LocalizedStrings.h"
#include "LocationListModel.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "QuestionPresenter.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxPhoneHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVNetworkHelper.h"
#include "RouterAddress.h"
#include "RouterTypes.h"
#include "StreamListener.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <algorithm>

// Category for the save-failure warning and for alerts logged when no presenter exists.
Q_LOGGING_CATEGORY(lcPreferencesWindow, "quorvel.preferences.window")

namespace quorvel {

namespace {

// helpURL appends one of these paths to the configured base URL: tags below 3 take the
// remote-access page, all others the storage page.
const QString kRemoteHelpPath = QStringLiteral("/kestova/help/help_remote.php");
const QString kStorageHelpPath = QStringLiteral("/kestova/help/voicemail.php");

// Every notification name here is a Latin-1 literal; the sender is passed through unchanged and
// may be null.
void post(const char *name, QObject *sender)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), sender);
}


// The router's dialling codes: country code, international exit code, area code, trunk prefix.
const QStringList kDiallingVariables {
    QStringLiteral("telcfg:settings/Location/LKZ"),
    QStringLiteral("telcfg:settings/Location/LKZPrefix"),
    QStringLiteral("telcfg:settings/Location/OKZ"),
    QStringLiteral("telcfg:settings/Location/OKZPrefix"),
};

// A code as the router gives it: a few digits, nothing else.
bool isDiallingCode(const QString &text)
{
    // Accepts one to eight ASCII digits: "030" passes, while "" and "+49" fail, and so does any
    // text of nine digits.
    if (text.isEmpty() || text.size() > 8)
        return false;
    // Only '0' to '9' count, so digits from other scripts also fail.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The text of the model and firmware from the router's definitions: "model (firmware)".
QString firmwareDescription(const ConfigDefinition &definitions)
{
    // "ProduktName" is preferred over "Name" and "FirmwareVersion" over "Version". For example,
    // model "A" with version "1.2" gives "A (1.2)". With no version the bare model is returned,
    // which may itself be empty.
    QString model = definitions.value(QStringLiteral("ProduktName"));
    if (model.isEmpty())
        model = definitions.value(QStringLiteral("Name"));
    QString version = definitions.value(QStringLiteral("FirmwareVersion"));
    if (version.isEmpty())
        version = definitions.value(QStringLiteral("Version"));
    if (version.isEmpty())
        return model;
    return QStringLiteral("%1 (%2)").arg(model, version);
}

} // namespace

// Built on first use and never deleted; the function-local static is initialised once even if
// first called from several threads.
QVPreferencesController &QVPreferencesController::sharedController()
{
    // Kept for the program's life, like the window it drives.
    static QVPreferencesController *controller = new QVPreferencesController;
    return *controller;
}

// The list model has the controller as its Qt parent and is deleted with it.
QVPreferencesController::QVPreferencesController(QObject *parent)
    : QObject(parent)
    , m_model(new LocationListModel(this))
{
    // Renames typed in the list go through renameLocation, which checks the row and the name
    // before storing.
    m_model->setRename([this](int row, const QString &name) { renameLocation(row, name); });
    // The queued call runs takeConfirmedPin later from the controller's event loop, not inside the
    // post itself.
    NotificationCenter::defaultCenter().addObserver(QStringLiteral("REMOTECERTIFICATECONFIRMED"), this,
        [this](QObject *) { QMetaObject::invokeMethod(this, [this] { takeConfirmedPin(); }, Qt::QueuedConnection); });
}

void QVPreferencesController::takeConfirmedPin()
{
    // A local copy of the shared pointer keeps the location alive for the whole method.
    const auto edited = m_editPreferences;
    if (!edited)
        return;
    // Confirmed during a check of typed values: the pin belongs to the location when the
    // address it was made for is the location's.
    const auto trial = m_checkTrial.lock();
    // The pin is taken only when the location has none, the trial has one, and the trial's remote
    // host and port equal the location's stored ones. It is then written at once with
    // saveRemoteCertSHA256, not at Save.
    if (trial && edited->remoteCertSHA256().isEmpty() && !trial->remoteCertSHA256().isEmpty()
        && trial->remoteHostName() == edited->remoteHostName() && trial->remotesslPort() == edited->remotesslPort()) {
        edited->setRemoteCertSHA256(trial->remoteCertSHA256());
        edited->saveRemoteCertSHA256();
    }
    // Emitted even when no pin was taken, so the window rereads remoteCertificatePin either way.
    emit remotePinChanged();
}

// m_runningJobs falls only in the finished handler set up in startJob, which needs this loop to
// run; the loop waits in slices of 50 ms.
QVPreferencesController::~QVPreferencesController()
{
    // A job may be waiting for a router answered on this thread: keep its events flowing.
    while (m_runningJobs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool QVPreferencesController::canDeleteProfile() const
{
    // At least two locations are needed; deleteProfile applies the same rule.
    return QVPreferencesManager::sharedManager().locations().size() >= 2;
}

void QVPreferencesController::setSettingsChanged(bool changed)
{
    // The signal fires only on a real change of the flag.
    if (m_settingsChanged == changed)
        return;
    m_settingsChanged = changed;
    emit settingsChangedChanged(changed);
}

void QVPreferencesController::markChanged()
{
    // While editProfile fills the window (m_isSettingUp), loading fields and toggles counts as no
    // edit.
    if (!m_isSettingUp)
        setSettingsChanged(true);
}

void QVPreferencesController::removeObservations()
{
    // Only the flag is cleared. With it false, shouldShowSaveDialog saves the application-wide
    // settings only when they report changes themselves.
    m_isObserving = false;
}

// The window ------------------------------------------------------------------------------------

void QVPreferencesController::openPreferenceWindow()
{
    // A second open only raises the window; the location list and field values are not reloaded.
    if (m_windowShown) {
        // Already open: the edits in it stay as they are.
        emit windowShowRequested();
        return;
    }
    // Each m_general callback is optional and is checked before it is called.
    if (m_general.fillCalltoMenu)
        m_general.fillCalltoMenu();
    emit routerPaneRequested();
    emit profileCountChanged();
    // m_isOpened lets selectRow load a location; deleteProfile clears it briefly while it rebuilds
    // the list.
    m_isOpened = true;
    m_windowShown = true;
    reloadList();
    // A location added before the window opened (the assistant's manual set-up), or one whose
    // edits were not saved when the window went away for the assistant, is shown again as it
    // was left: selected, with its edits and the edited mark.
    const int keptRow = m_editPreferences && (m_isNewProfile || m_settingsChanged) ? rowOfUID(m_editPreferences->uid()) : -1;
    if (keptRow >= 0) {
        m_editProfile = keptRow;
        emit rowSelected(keptRow);
        emit locationLoaded();
    } else {
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        const auto current = manager.currentPreferences();
        // The current preferences' active profile is mapped to its location; row becomes -1 when
        // no location matches.
        const auto location = current ? manager.locationPreferencesForProfile(current->activeProfile()) : nullptr;
        int row = location ? static_cast<int>(manager.locations().indexOf(location)) : -1;
        // No stored location is current yet: the first one is shown.
        if (row < 0 && !manager.locations().isEmpty())
            row = 0;
        if (row >= 0) {
            emit rowSelected(row);
            // Unlike the kept-row branch, this loads the fields afresh from the stored location.
            editProfile(row);
        }
    }
    if (m_general.openGlobalSettings)
        m_general.openGlobalSettings();
    emit windowShowRequested();
}

// Returning false keeps the window open. When the save question is asked, its answer may later
// close the window through windowCloseRequested.
bool QVPreferencesController::windowShouldClose()
{
    // Closing stops a save or detection that runs; what was not saved is asked about as ever.
    cancelBusyWork();
    // A sheet still open after the cancel blocks closing.
    if (m_sheet != Sheet::None)
        return false;
    if (!shouldShowSaveDialog(SaveContext::Window))
        return false;
    m_windowShown = false;
    return true;
}

// The location list ----------------------------------------------------------------------------

bool QVPreferencesController::selectRow(int row)
{
    // Returning false tells the view to keep the old selection.
    if (m_sheet != Sheet::None || isBusy())
        return false;
    // Choosing the row already being edited changes nothing.
    if (row == m_editProfile && m_editPreferences)
        return true;
    // With unsaved edits the save question is shown, and the row change waits for
    // saveQuestionAnswered with SaveContext::Row.
    if (!shouldShowSaveDialog(SaveContext::Row, row))
        return false;
    emit profileCountChanged();
    removeObservations();
    // While m_isOpened is false, as deleteProfile keeps it around its list rebuild, the row is
    // accepted without loading a location.
    if (m_isOpened) {
        m_isNewProfile = false;
        editProfile(row);
    }
    return true;
}

void QVPreferencesController::editProfile(int row)
{
    // A copy of the list, so the row stays valid for this call even if the manager's list changes.
    const auto locations = QVPreferencesManager::sharedManager().locations();
    if (row < 0 || row >= locations.size())
        return;
    // From here until m_isSettingUp is cleared below, markChanged does nothing, so filling fields
    // and countries leaves the location unmarked; populateCountries lifts this on purpose.
    m_isSettingUp = true;
    setStates(StateImage::Spacer, StateImage::Spacer);
    emit routerPaneRequested();
    // A new location starts marked as changed, so leaving it asks to save.
    if (m_isNewProfile)
        setSettingsChanged(true);
    else
        setSettingsChanged(false);
    // Each location needs its own acceptance of the missing-values warning.
    m_warningAccepted = false;
    emit warningStateChanged(false);

    m_editPreferences = locations.at(row);
    m_editProfile = row;
    // Dropped, so that loginLockSeconds no longer counts a block seen by checks of the previous
    // location.
    m_checkSession.reset();
    loadFields();
    // The stored remote address is remembered; saveSettings drops the pin when the address differs
    // from it at Save.
    m_pinnedRemoteHost = m_editPreferences->remoteHostName();
    m_pinnedRemotePort = m_editPreferences->remotesslPort();
    // Must follow loadFields, because the country is chosen by the CountryCode field just loaded.
    populateCountries();
    m_firmwareText.clear();
    m_loadingFirmware = false;
    emit firmwareChanged();
    toogleFTPPermissions();
    // A new location is not read from the router here; for stored ones the job first checks the
    // network environment.
    if (!m_isNewProfile)
        startFirmwareJob(true);

    // The telephony callbacks are optional; load runs only for stored locations.
    if (m_telephony.fill)
        m_telephony.fill(m_editPreferences, m_isNewProfile);
    if (!m_isNewProfile && m_telephony.load)
        m_telephony.load(m_editPreferences);
    if (m_refreshScriptTable)
        m_refreshScriptTable(m_editPreferences);

    // Marks that a location is loaded; shouldShowSaveDialog reads this to decide whether to save
    // the application-wide settings.
    m_isObserving = true;
    m_isSettingUp = false;
    emit locationLoaded();
}

void QVPreferencesController::addProfile()
{
    // Like selecting a row, adding is refused while a sheet or busy work is active.
    if (m_sheet != Sheet::None || isBusy())
        return;
    if (!shouldShowSaveDialog(SaveContext::AddMenu))
        return;
    // Set before editProfile, so the new location is marked changed and no firmware read starts.
    m_isNewProfile = true;
    const QString uid = QVPreferencesManager::sharedManager().addNewLocation();
    reloadList();
    // The list is in profile order, and a new location may take a number freed before: its row
    // is found by its uid, never assumed to be the last.
    const int row = rowOfUID(uid);
    // A uid the list does not contain leaves the window as it was, apart from m_isNewProfile.
    if (row < 0)
        return;
    emit rowSelected(row);
    emit profileCountChanged();
    editProfile(row);
    m_editProfileUID = uid;
    // The new location is already stored by addNewLocation, so menus listing locations are
    // refreshed now.
    post("REFRESHLOCATIONSMENU", this);
}

void QVPreferencesController::deleteProfile(int row)
{
    if (m_sheet != Sheet::None || isBusy())
        return;
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    const auto locations = manager.locations();
    // Fewer than two locations, or a row out of range, leaves everything unchanged.
    if (row < 0 || row >= locations.size() || locations.size() < 2)
        return;
    const QString uid = locations.at(row)->uid();
    // Asked before removal, while the uid can still be matched to the current location.
    const bool wasCurrent = manager.isUIDCurrentLocation(uid);
    manager.removeLocationForID(uid);
    // Removing the current location disconnects the stream and tells the rest of the program to
    // take up the new current settings. The call counter is refreshed for the new current profile
    // and the lists are reloaded.
    if (wasCurrent) {
        StreamListener::sharedInstance().disconnect();
        post("ACTIVATESETTINGS", this);
        if (QVCallinglist *callinglist = QVCallinglist::sharedInstance()) {
            if (const auto current = manager.currentPreferences())
                callinglist->refreshCallsCounterForProfile(current->activeProfile());
        }
        post("RELOADCALLINGLIST", this);
        post("RELOADABFAXLIST", this);
        post("UPDATESIDETABLE", nullptr);
        post("RELOADCURRENTCALLS", this);
    }
    // The removed location's edits are discarded without a question.
    setSettingsChanged(false);
    removeObservations();
    m_isNewProfile = false;
    m_isOpened = false;
    reloadList();
    // The last row is selected afterwards. Example: with three locations, deleting any leaves two,
    // so row 1 is selected.
    const int last = static_cast<int>(manager.locations().size()) - 1;
    emit rowSelected(last);
    emit profileCountChanged();
    m_isOpened = true;
    // If editProfile finds no such row, the window is left with no edited location rather than the
    // removed one.
    m_editPreferences.reset();
    editProfile(last);
    post("REFRESHLOCATIONSMENU", this);
}

void QVPreferencesController::renameLocation(int row, const QString &name)
{
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    const auto locations = manager.locations();
    // Blank names are ignored; "  Home " is stored as "Home".
    if (row < 0 || row >= locations.size() || name.trimmed().isEmpty())
        return;
    const auto &location = locations.at(row);
    location->setLocationName(name.trimmed());
    // Renaming is stored at once, not at Save, and does not mark the location as changed.
    manager.saveLocationValue(name.trimmed(), QStringLiteral("Name"), location->uid());
    post("REFRESHLOCATIONSMENU", this);
}

void QVPreferencesController::showAssistant()
{
    // Nothing happens without an assistant callback, or while a sheet or busy work is active.
    if (!m_showAssistant || m_sheet != Sheet::None || isBusy())
        return;
    // The location's unsaved edits stay in the window, marked, and wait for its return; the
    // application-wide settings are saved as when the window closes.
    if (m_general.hasChanges && m_general.hasChanges() && m_general.saveGlobalSettings)
        m_general.saveGlobalSettings();
    emit windowHideRequested();
    // With m_windowShown false, the next openPreferenceWindow runs its full set-up, and the
    // kept-row branch restores the unsaved edits.
    m_windowShown = false;
    m_showAssistant();
}

void QVPreferencesController::reloadList()
{
    // The model is rebuilt from the manager's current list of locations.
    m_model->reload();
    // Rows follow the profile numbers; the edited location keeps its identity, not its row.
    if (m_editPreferences) {
        const int row = rowOfUID(m_editPreferences->uid());
        if (row >= 0)
            m_editProfile = row;
    }
}

// A linear search by uid; -1 when no location has it.
int QVPreferencesController::rowOfUID(const QString &uid) const
{
    const auto locations = QVPreferencesManager::sharedManager().locations();
    for (int row = 0; row < locations.size(); ++row) {
        if (locations.at(row)->uid() == uid)
            return row;
    }
    return -1;
}

// The edit cycle -------------------------------------------------------------------------------

bool QVPreferencesController::shouldShowSaveDialog(SaveContext context, int row)
{
    // Returns false both when the question is shown and when it cannot be; after a "No" answer,
    // saveQuestionAnswered repeats the caller's action itself.
    if (m_settingsChanged) {
        askToSave({ context, row });
        return false;
    }
    // The application-wide settings are saved with every save, and also when nothing of the
    // location waits: changes made after the last save are not lost when the window closes.
    const bool save = m_isObserving || (m_general.hasChanges && m_general.hasChanges());
    // Cleared either way, so a later call saves the application-wide settings only if they report
    // changes.
    removeObservations();
    if (save && m_general.saveGlobalSettings)
        m_general.saveGlobalSettings();
    return true;
}

void QVPreferencesController::askToSave(SaveRequest request)
{
    // With no presenter, or with another sheet open, nothing is asked and the caller's action
    // simply does not happen.
    if (!m_questions || m_sheet != Sheet::None)
        return;
    m_sheet = Sheet::SaveQuestion;
    Question question;
    question.style = Question::Style::Critical;
    question.text = tr_(QStringLiteral("SaveChanges"));
    question.informativeText = tr_(QStringLiteral("AskWasChanged"));
    question.buttons = { tr_(QStringLiteral("Yes")), tr_(QStringLiteral("No")), tr_(QStringLiteral("Cancel")) };
    // The QPointer lets the answer callback tell whether the controller still exists before using
    // it.
    QPointer<QVPreferencesController> self(this);
    // The choice goes to saveQuestionAnswered. Only AnswerYes and AnswerNo act; any other answer,
    // such as Cancel, leaves edits and selection as they are.
    m_questions->askAsSheet(question, m_sheetWindow, [self, request](int choice) {
        if (self)
            self->saveQuestionAnswered(request, choice);
    });
}

void QVPreferencesController::saveQuestionAnswered(SaveRequest request, int choice)
{
    // Cleared first, so the action repeated below is not refused because a sheet looks open.
    m_sheet = Sheet::None;
    switch (choice) {
    case AnswerYes:
        // The request travels with the save; finishSave uses it only to close the window for
        // SaveContext::Window.
        m_saveRequest = request;
        validate();
        return;
    case AnswerNo:
        setSettingsChanged(false);
        m_isNewProfile = false;
        removeObservations();
        // A pending forget of the pin is dropped with the other edits.
        m_forgetPin = false;
        // The edits are dropped: the location is what was stored before.
        if (m_editPreferences && !m_editPreferences->uid().isEmpty())
            m_editPreferences->loadPreferencesWithLocationUID(m_editPreferences->uid());
        switch (request.context) {
        case SaveContext::Row:
            emit rowSelected(request.row);
            editProfile(request.row);
            break;
        case SaveContext::Window:
            emit windowCloseRequested();
            break;
        case SaveContext::AddMenu:
            // Runs again; with the changed mark now cleared, it passes the save check.
            addProfile();
            break;
        case SaveContext::None:
            // SaveContext::None reloads the same location's fields from the location just reread.
            loadFields();
            emit locationLoaded();
            break;
        }
        return;
    default:
        return;
    }
}

void QVPreferencesController::validateSettings()
{
    if (m_sheet != Sheet::None || isBusy())
        return;
    // The save button: no question asked for it, so the save leaves the window open.
    m_saveRequest = {};
    validate();
}

QString QVPreferencesController::missingValuesText() const
{
    QStringList missing;
    // A field counts as missing when it is blank after trimming, or when its text has the wrong
    // form.
    const auto empty = [this](Field field) {
        const QString text = m_fields.value(field).trimmed();
        return text.isEmpty() || !isFieldValid(field);
    };
    if (empty(Field::Host))
        missing << tr_(QStringLiteral("hostname"));
    if (empty(Field::CountryCode))
        missing << tr_(QStringLiteral("prefix"));
    if (empty(Field::ExitCode))
        missing << tr_(QStringLiteral("countryPrefix"));
    if (empty(Field::TrunkCode))
        missing << tr_(QStringLiteral("areaPrefix"));
    if (empty(Field::AreaCode))
        missing << tr_(QStringLiteral("areacode"));
    // The empty string means nothing is missing; validate relies on this.
    if (missing.isEmpty())
        return {};
    // A heading line, then one line per missing value in the fixed order above.
    return tr_(QStringLiteral("AddMissingValues")) + QLatin1Char('\n') + missing.join(QLatin1Char('\n'));
}

void QVPreferencesController::validate()
{
    if (!m_editPreferences)
        return;
    // One question for whatever is missing: the panel names every empty value and saves only
    // when the user accepts them as they are. An alert before it would ask the same twice.
    if (!missingValuesText().isEmpty() && !m_warningAccepted) {
        showWarningPanel();
        return;
    }
    // The application-wide settings are saved before the location.
    if (m_general.saveGlobalSettings)
        m_general.saveGlobalSettings();
    saveSettings();
}

void QVPreferencesController::showWarningPanel()
{
    // Acceptance is reset each time the panel opens, so every panel needs a fresh tick.
    m_warningAccepted = false;
    emit warningStateChanged(false);
    m_sheet = Sheet::WarningPanel;
    emit warningPanelRequested(missingValuesText());
}

void QVPreferencesController::toogleWarningState(bool accepted)
{
    // The signal fires only on a real change, as with setSettingsChanged.
    if (m_warningAccepted == accepted)
        return;
    m_warningAccepted = accepted;
    emit warningStateChanged(accepted);
}

void QVPreferencesController::acceptWarningAndSave()
{
    // Saving from the panel needs both the open panel and the tick.
    if (m_sheet != Sheet::WarningPanel || !m_warningAccepted)
        return;
    m_sheet = Sheet::None;
    emit warningPanelClosed();
    validate();
}

void QVPreferencesController::cancelWarning()
{
    if (m_sheet != Sheet::WarningPanel)
        return;
    m_sheet = Sheet::None;
    // The request is dropped, so a window close that asked for this save does not happen.
    m_saveRequest = {};
    emit warningPanelClosed();
}

void QVPreferencesController::showAlert(Sheet sheet, const QString &title, const QString &body,
    std::function<void()> done)
{
    // Without any presenter, the alert is logged, done runs at once and m_sheet stays untouched.
    AlertPresenter *alerts = m_alerts ? m_alerts : RVApplicationHelper::alertPresenter();
    if (!alerts) {
        qCWarning(lcPreferencesWindow).noquote() << title << body;
        if (done)
            done();
        return;
    }
    m_sheet = sheet;
    QPointer<QVPreferencesController> self(this);
    // done is moved into the callback. m_sheet is cleared before done runs, so done may open
    // another sheet.
    alerts->presentAsSheet(title, body, m_sheetWindow, [self, done = std::move(done)] {
        if (!self)
            return;
        self->m_sheet = Sheet::None;
        if (done)
            done();
    });
}

bool QVPreferencesController::saveSettings()
{
    // The shared pointer copy keeps the location alive across all the jobs of this save.
    const auto location = m_editPreferences;
    if (isBusy() || !location)
        return false;
    // Taken and cleared, so a later save through the Save button does not reuse an old request.
    const SaveRequest request = m_saveRequest;
    m_saveRequest = {};

    // What was typed reaches the location only now.
    applyFields();
    if (m_telephony.cbcUse)
        location->setCbcUse(m_telephony.cbcUse());
    // Every save turns the call monitor's use on for the location.
    location->setUseCallmonitor(true);
    // An empty host is stored as the default router host, which matches what loadFields shows for
    // it.
    if (location->hostName().isEmpty())
        location->setHostName(kDefaultRouterHost);
    // A pin belongs to the address it was made for: another remote address asks again.
    if (location->remoteHostName() != m_pinnedRemoteHost || location->remotesslPort() != m_pinnedRemotePort)
        location->setRemoteCertSHA256(QString());

    // The router work runs on a job of its own; the window stays responsive and its Cancel (or
    // closing it) stops the job. The location is written on the main thread in between.
    m_isSaving = true;
    m_saveStored = false;
    // startBusyWork replaces m_busyFlag; callbacks still holding an older flag see the mismatch
    // and drop out.
    const auto flag = startBusyWork();
    const bool isNew = m_isNewProfile;
    startJob([this, location, isNew, request, flag] {
        const RouterExchange::CancelScope scope(flag);
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(location);
        // Only for a new location, and only if not cancelled: the router's extensions are merged,
        // and lines and fax lines are read only when the location has none.
        if (isNew && !flag->load()) {
            location->setExtensions(RVBoxPhoneHelper::getExtensionsFromBoxAndMerge(location->extensions(), location));
            if (location->lines().isEmpty())
                location->setLines(RVBoxPhoneHelper::getLinesFromBoxAndMerge(location->lines(), location));
            if (location->faxLines().isEmpty())
                location->setFaxLines(RVBoxPhoneHelper::getFaxLinesFromBoxAndMerge(location->faxLines(), location));
        }
        // Writing the location happens on the main thread through this queued call.
        QMetaObject::invokeMethod(
            this, [this, location, request, flag] { storeSavedLocation(location, request, flag); }, Qt::QueuedConnection);
    });
    return true;
}

void QVPreferencesController::storeSavedLocation(const std::shared_ptr<QVPreferences> &location,
    SaveRequest request, const RouterExchange::CancelFlag &flag)
{
    // A cancelled or replaced flag means nothing is written, and the busy state belongs to newer
    // work.
    if (flag->load() || flag != m_busyFlag)
        return;
    const Result<void> saved = location->save();
    // On failure the busy state ends and an error alert is shown; the edits remain in the window,
    // still marked.
    if (!saved) {
        qCWarning(lcPreferencesWindow) << "The location could not be saved:" << saved.message();
        m_isSaving = false;
        endBusyWork();
        showAlert(Sheet::ErrorAlert, tr_(QStringLiteral("errorSaving")), saved.message(), {});
        return;
    }
    // From here, cancelBusyWork treats the save as done.
    m_saveStored = true;
    // The saved remote address becomes the address the pin belongs to.
    m_pinnedRemoteHost = location->remoteHostName();
    m_pinnedRemotePort = location->remotesslPort();
    // Clearing the sessions and their times makes the next router contact log in with the saved
    // values.
    location->setSessionID(QStringLiteral(""));
    location->setRemoteSessionID(QStringLiteral(""));
    location->setUpdateTime(0);
    location->setRemoteUpdateTime(0);
    // Read on the main thread before the job starts; the job hands it to feedState.
    const bool feedConnected = CallMonitorSwitch::clientConnected(location);
    startJob([this, location, request, flag, feedConnected] {
        const RouterExchange::CancelScope scope(flag);
        RVBoxSystemHelper::setboxLanguageUsePreferences(location);
        // A cancelled job reports the feed as not off, so no question follows.
        const bool feedOff
            = !flag->load() && CallMonitorSwitch::feedState(location, feedConnected) == CallMonitorSwitch::FeedState::Off;
        QMetaObject::invokeMethod(
            this,
            [this, location, request, flag, feedOff] {
                // Checked again on the main thread, since the flag may have been cancelled while
                // the job ran.
                if (flag->load() || flag != m_busyFlag)
                    return;
                if (feedOff)
                    askToSwitchCallMonitorOn(location, request, flag);
                else
                    finishSave(location, request.context == SaveContext::Window);
            },
            Qt::QueuedConnection);
    });
}

void QVPreferencesController::askToSwitchCallMonitorOn(
    const std::shared_ptr<QVPreferences> &location, SaveRequest request, const RouterExchange::CancelFlag &flag)
{
    // Switching the feed on dials a code through the router, which may ring a telephone first:
    // the user hears of it before, and may leave the feed off.
    if (!m_questions) {
        finishSave(location, request.context == SaveContext::Window);
        return;
    }
    Question question;
    question.style = Question::Style::Informational;
    question.text = tr_(QStringLiteral("callMonitorOffQuestion"));
    question.informativeText = tr_(QStringLiteral("callMonitorOffInfo"));
    question.buttons = { tr_(QStringLiteral("callMonitorSwitchOn")), tr_(QStringLiteral("callMonitorLeaveOff")) };
    QPointer<QVPreferencesController> self(this);
    m_questions->askAsSheet(question, m_sheetWindow, [self, location, request, flag](int choice) {
        // A late answer, after a cancel or after newer busy work began, is ignored.
        if (!self || flag->load() || flag != self->m_busyFlag)
            return;
        // Choice 0 is the first button, switching the feed on; any other choice leaves it off and
        // completes the save.
        if (choice != 0) {
            self->finishSave(location, request.context == SaveContext::Window);
            return;
        }
        QVPreferencesController *controller = self.data();
        // A third job under the same flag, so Cancel still stops it.
        controller->startJob([controller, location, request, flag] {
            const RouterExchange::CancelScope scope(flag);
            if (!flag->load())
                RVBoxConnectionHelper::dialWithAction(QStringLiteral("CALLon"), QString(), QString(), location);
            QMetaObject::invokeMethod(
                controller,
                [controller, location, request, flag] {
                    if (flag->load() || flag != controller->m_busyFlag)
                        return;
                    controller->finishSave(location, request.context == SaveContext::Window);
                },
                Qt::QueuedConnection);
        });
    });
}

void QVPreferencesController::finishSave(const std::shared_ptr<QVPreferences> &location, bool closeWindow)
{
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    const auto current = manager.currentPreferences();
    // ACTIVATESETTINGS goes out when the saved location is the current one, or when the current
    // profile number is 0.
    if (manager.isUIDCurrentLocation(location->uid()) || (current && current->activeProfileInt() == 0))
        post("ACTIVATESETTINGS", this);

    // Only when the saved location is still the edited one are its mark and pending state cleared.
    if (location == m_editPreferences) {
        setSettingsChanged(false);
        m_isNewProfile = false;
        removeObservations();
        emit remotePinChanged();
    }
    m_isSaving = false;
    m_saveStored = false;
    // Ends the busy state and clears m_busyFlag, so any callback of this save still queued drops
    // out.
    endBusyWork();
    if (closeWindow)
        emit windowCloseRequested();
}

RouterExchange::CancelFlag QVPreferencesController::startBusyWork()
{
    // Each call makes a fresh flag; holders of an older one see a mismatch with m_busyFlag.
    m_busyFlag = RouterExchange::newCancelFlag();
    emit busyChanged(true);
    return m_busyFlag;
}

void QVPreferencesController::endBusyWork()
{
    m_busyFlag.reset();
    emit busyChanged(false);
}

void QVPreferencesController::cancelBusyWork()
{
    if (!m_busyFlag)
        return;
    // Jobs read the cancelled flag through flag->load() and skip their remaining router work.
    RouterExchange::cancel(m_busyFlag);
    // If the location was already written, the save is completed without closing the window.
    if (m_isSaving && m_saveStored && m_editPreferences) {
        // The location was written before the stop: it is saved, only the router's language
        // and the call-monitor switch were left out.
        finishSave(m_editPreferences, false);
        return;
    }
    // Otherwise nothing was written: the edits stay in the window, still marked, and the pinned
    // address is unchanged.
    m_isSaving = false;
    m_saveStored = false;
    endBusyWork();
}

void QVPreferencesController::resetSessionID()
{
    // Clears the edited location's local and remote sessions and their times; nothing is stored by
    // this.
    if (!m_editPreferences)
        return;
    m_editPreferences->setSessionID(QStringLiteral(""));
    m_editPreferences->setRemoteSessionID(QStringLiteral(""));
    m_editPreferences->setUpdateTime(0);
    m_editPreferences->setRemoteUpdateTime(0);
}

void QVPreferencesController::updateReverseSearchDefinitions()
{
    // The callback is optional.
    if (m_updateReverseSearch)
        m_updateReverseSearch();
}

// Fields -----------------------------------------------------------------------------------------

void QVPreferencesController::loadFields()
{
    // A pending forget of the pin never outlives a reload of the fields.
    m_forgetPin = false;
    const auto &location = m_editPreferences;
    if (!location) {
        // With no location every field reads as empty.
        m_fields.clear();
        return;
    }
    const QString host = location->hostName();
    // An empty stored host is shown as the default host; hasUnsavedRouterFields treats that pair
    // as unchanged.
    m_fields[Field::Host] = host.isEmpty() ? kDefaultRouterHost : host;
    m_fields[Field::User] = location->userName();
    m_fields[Field::Password] = location->passWord();
    const QStringList prefixis = location->prefixis();
    // The prefixes are stored as exit, country, trunk, area. With fewer than four entries, all
    // four fields are blank; three entries also give four blanks.
    const bool hasPrefixes = prefixis.size() >= 4;
    m_fields[Field::ExitCode] = hasPrefixes ? prefixis.at(0) : QString();
    m_fields[Field::CountryCode] = hasPrefixes ? prefixis.at(1) : QString();
    m_fields[Field::TrunkCode] = hasPrefixes ? prefixis.at(2) : QString();
    m_fields[Field::AreaCode] = hasPrefixes ? prefixis.at(3) : QString();
    m_fields[Field::RemoteHost] = location->remoteHostName();
    m_fields[Field::RemoteUser] = location->remoteUserName();
    m_fields[Field::RemotePassword] = location->remotePassWord();
    // The port is shown as decimal text; applyFields parses it back only when it is a valid port.
    m_fields[Field::RemotePort] = QString::number(location->remotesslPort());
    m_fields[Field::FTPUser] = location->FTPUsername();
    m_fields[Field::FTPPassword] = location->FTPPassWord();
    m_fields[Field::RemoteIP] = location->broadcastaddress();
    m_fields[Field::RemoteMAC] = location->macaddress();
    m_autoRemoteAccess = location->autoRemoteAccess();
}

bool QVPreferencesController::isFieldValid(Field field) const
{
    // Blank counts as valid here; missingValuesText treats blank as missing on its own.
    const QString text = m_fields.value(field);
    if (text.trimmed().isEmpty())
        return true;
    switch (field) {
    case Field::Host:
    case Field::RemoteHost:
        return RouterAddress::isValidHost(text);
    case Field::RemotePort:
        return RouterAddress::isValidPort(text);
    default:
        return true;
    }
}

void QVPreferencesController::setFieldText(Field field, const QString &text)
{
    // RemoteIP and RemoteMAC are filled only by getCurrentMACAddress, never by typing.
    if (!m_editPreferences || field == Field::RemoteIP || field == Field::RemoteMAC)
        return;
    // Unchanged text returns early, so markChanged is not triggered.
    if (m_fields.value(field) == text)
        return;
    // The text stays in the window until Save: no router request may use a half-typed or
    // unsaved host, user or password (a login with it counts toward the router's lock-out).
    m_fields[field] = text;
    markChanged();
}

void QVPreferencesController::finishEditing(Field field)
{
    // Only the two host fields are normalised, and only when editing of them ends.
    if (field != Field::Host && field != Field::RemoteHost)
        return;
    const QString text = m_fields.value(field);
    const QString host = RouterAddress::normalized(text);
    // The normalised text replaces what was typed only if it is empty or a valid host; invalid
    // text stays as typed, so it can be shown as invalid.
    if (host != text && (host.isEmpty() || RouterAddress::isValidHost(host))) {
        m_fields[field] = host;
        emit fieldChanged(field);
    }
}

bool QVPreferencesController::hasUnsavedRouterFields() const
{
    const auto &location = m_editPreferences;
    if (!location)
        return false;
    // Hosts are compared after normalising, an empty stored host equals the default host, and the
    // port is compared after trimming.
    const QString host = RouterAddress::normalized(m_fields.value(Field::Host));
    return (host != location->hostName() && !(location->hostName().isEmpty() && host == kDefaultRouterHost))
        || m_fields.value(Field::User) != location->userName() || m_fields.value(Field::Password) != location->passWord()
        || RouterAddress::normalized(m_fields.value(Field::RemoteHost)) != location->remoteHostName()
        || m_fields.value(Field::RemoteUser) != location->remoteUserName()
        || m_fields.value(Field::RemotePassword) != location->remotePassWord()
        || m_fields.value(Field::RemotePort).trimmed() != QString::number(location->remotesslPort());
}

void QVPreferencesController::applyFields()
{
    const auto &location = m_editPreferences;
    if (!location)
        return;
    bool loginChanged = false;
    // Stores the typed value only when it differs from the stored one; login fields also set
    // loginChanged.
    const auto apply = [&loginChanged](const QString &now, const QString &typed, auto store, bool login) {
        if (typed == now)
            return;
        store(typed);
        loginChanged = loginChanged || login;
    };
    // Both hosts are normalised, and the field text is updated to the normalised form before it is
    // stored.
    for (const Field field : { Field::Host, Field::RemoteHost }) {
        const QString host = RouterAddress::normalized(m_fields.value(field));
        // A host of the wrong form stays out of the location; the field shows it as invalid.
        if (!host.isEmpty() && !RouterAddress::isValidHost(host))
            continue;
        if (host != m_fields.value(field)) {
            m_fields[field] = host;
            emit fieldChanged(field);
        }
        if (field == Field::Host)
            apply(location->hostName(), host, [&location](const QString &v) { location->setHostName(v); }, true);
        else
            apply(location->remoteHostName(), host, [&location](const QString &v) { location->setRemoteHostName(v); }, true);
    }
    apply(location->userName(), m_fields.value(Field::User), [&location](const QString &v) { location->setUserName(v); }, true);
    apply(location->passWord(), m_fields.value(Field::Password), [&location](const QString &v) { location->setPassWord(v); }, true);
    apply(location->remoteUserName(), m_fields.value(Field::RemoteUser),
        [&location](const QString &v) { location->setRemoteUserName(v); }, true);
    apply(location->remotePassWord(), m_fields.value(Field::RemotePassword),
        [&location](const QString &v) { location->setRemotePassWord(v); }, true);
    // An invalid port leaves the stored port in place.
    if (RouterAddress::isValidPort(m_fields.value(Field::RemotePort)))
        location->setRemotesslPort(m_fields.value(Field::RemotePort).trimmed().toInt());
    // FTP credentials, prefixes and home-network values are written on every save, changed or not.
    location->setFTPUsername(m_fields.value(Field::FTPUser));
    location->setFTPPassWord(m_fields.value(Field::FTPPassword));
    location->setPrefixis({ m_fields.value(Field::ExitCode), m_fields.value(Field::CountryCode),
        m_fields.value(Field::TrunkCode), m_fields.value(Field::AreaCode) });
    location->setBroadcastaddress(m_fields.value(Field::RemoteIP));
    location->setMacaddress(m_fields.value(Field::RemoteMAC));
    location->setAutoRemoteAccess(m_autoRemoteAccess);
    // A forget asked for by forgetRemoteCertificate takes effect here, and only here.
    if (m_forgetPin)
        location->setRemoteCertSHA256(QString());
    m_forgetPin = false;
    // The old session belongs to the old credentials.
    if (loginChanged)
        resetSessionID();
}

void QVPreferencesController::toogleConfirmDialog(bool on)
{
    // Unlike text fields, toggles write straight to the edited location, which is reloaded from
    // storage if the user answers No.
    if (!m_editPreferences || m_isSettingUp)
        return;
    m_editPreferences->setConfirmDial(on);
    markChanged();
}

void QVPreferencesController::toogleReverseSearch(bool on)
{
    if (!m_editPreferences || m_isSettingUp)
        return;
    m_editPreferences->setUseReverseSearch(on);
    markChanged();
}

void QVPreferencesController::toogleRemoteSwitch(bool on)
{
    if (!m_editPreferences || m_isSettingUp)
        return;
    // How the router is reached: kept in the window until Save, like the remote fields.
    m_autoRemoteAccess = on;
    markChanged();
}

// Countries ---------------------------------------------------------------------------------------

void QVPreferencesController::populateCountries()
{
    // A default-constructed QLocale is the program's current default locale.
    const QLocale locale;
    m_countries = CountryList::load(CountryList::defaultPath(), locale);
    // The country is found by the CountryCode field; when several rows share a code, the last one
    // is taken.
    m_selectedCountry = CountryList::lastIndexForCountryCode(m_countries, m_fields.value(Field::CountryCode));
    if (m_selectedCountry >= 0) {
        emit countriesChanged();
        return;
    }
    // With no match, the country is looked up by the display name of the locale's territory.
    const QString localCountry = CountryList::displayName(QLocale::territoryToCode(locale.territory()), locale);
    const int local = localCountry.isEmpty() ? -1 : CountryList::indexForName(m_countries, localCountry);
    if (local >= 0) {
        m_selectedCountry = local;
        emit countriesChanged();
        // Takes the codes of the user's own country, which counts as an edit of the location.
        const bool settingUp = m_isSettingUp;
        m_isSettingUp = false;
        changeCountryCode(local);
        m_isSettingUp = settingUp;
        return;
    }
    // Otherwise the first country is selected without changing any field; -1 when the list is
    // empty.
    m_selectedCountry = m_countries.isEmpty() ? -1 : 0;
    emit countriesChanged();
}

void QVPreferencesController::changeCountryCode(int index)
{
    // An index out of range, or no edited location, changes nothing.
    if (!m_editPreferences || index < 0 || index >= m_countries.size())
        return;
    // The area code is left as it was; only exit, country and trunk codes come from the row.
    const CountryRow &row = m_countries.at(index);
    m_selectedCountry = index;
    m_fields[Field::ExitCode] = row.exitCode;
    m_fields[Field::CountryCode] = row.countryCode;
    m_fields[Field::TrunkCode] = row.trunkCode;
    for (const Field field : { Field::ExitCode, Field::CountryCode, Field::TrunkCode })
        emit fieldChanged(field);
    markChanged();
}

// Router facts ------------------------------------------------------------------------------------

void QVPreferencesController::setStates(StateImage host, StateImage password)
{
    // Both state images are set together; callers pass the current value for the one they keep.
    m_hostState = host;
    m_passwordState = password;
    emit stateImagesChanged();
}

bool QVPreferencesController::isEdited(const QVPreferences *location) const
{
    // The location is compared by identity, not by value.
    return m_editPreferences && m_editPreferences.get() == location;
}

void QVPreferencesController::startJob(std::function<void()> work)
{
    // One thread per job. The counter rises before the start, and the finished handler lowers it
    // and schedules the thread for deletion.
    QThread *thread = QThread::create(std::move(work));
    ++m_runningJobs;
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->deleteLater();
        --m_runningJobs;
        emit backgroundJobFinished();
    });
    thread->start();
}

// Holds only a weak pointer, so a queued result never keeps a location alive. Results for a
// location that was deleted or is no longer edited are dropped.
void QVPreferencesController::onMainThreadFor(const std::shared_ptr<QVPreferences> &location,
    std::function<void()> apply)
{
    QMetaObject::invokeMethod(
        this,
        [this, weak = std::weak_ptr<QVPreferences>(location), apply = std::move(apply)] {
            const auto location = weak.lock();
            if (location && isEdited(location.get()))
                apply();
        },
        Qt::QueuedConnection);
}

// Expects m_editPreferences to be set, which every caller checks. The trial has profile ID -1 and
// the typed credentials. An invalid typed remote host or port falls back to the stored one, and a
// pending forget gives it no pin.
std::shared_ptr<QVPreferences> QVPreferencesController::trialLocation(const QString &host) const
{
    const auto &edited = m_editPreferences;
    auto trial = QVPreferences::initWithProfileID(-1);
    trial->setLocationName(edited->locationName());
    trial->setHostName(host);
    trial->setUserName(m_fields.value(Field::User));
    trial->setPassWord(m_fields.value(Field::Password));
    const QString remoteHost = RouterAddress::normalized(m_fields.value(Field::RemoteHost));
    trial->setRemoteHostName(RouterAddress::isValidHost(remoteHost) ? remoteHost : edited->remoteHostName());
    trial->setRemoteUserName(m_fields.value(Field::RemoteUser));
    trial->setRemotePassWord(m_fields.value(Field::RemotePassword));
    trial->setRemotesslPort(RouterAddress::isValidPort(m_fields.value(Field::RemotePort))
            ? m_fields.value(Field::RemotePort).trimmed().toInt()
            : edited->remotesslPort());
    trial->setRemoteAccess(edited->remoteAccess());
    trial->setRemoteCertSHA256(remoteCertificatePin());
    trial->setBoxLanguage(edited->boxLanguage());
    trial->setUseLUA(edited->useLUA());
    if (edited->hasConfigDefinition())
        trial->setConfigDefinition(edited->configDefinition());
    return trial;
}

void QVPreferencesController::checkLocalConnection()
{
    const auto edited = m_editPreferences;
    if (!edited)
        return;
    setStates(StateImage::Spacer, StateImage::Spacer);
    const QString fieldHost = RouterAddress::normalized(m_fields.value(Field::Host));
    const QString host = fieldHost.isEmpty() ? kDefaultRouterHost : fieldHost;
    // With nothing typed the location itself is checked, and its login counts for the whole
    // program. What was typed and not saved is tried on a trial location: the location in use
    // keeps its stored values, and its session and refused password stay as they are.
    const bool trial = hasUnsavedRouterFields() || edited->hostName().isEmpty();
    const auto location = trial ? trialLocation(host) : edited;
    // Kept so that loginLockSeconds also sees a block caused by the trial's login.
    m_checkSession = location->sessionManager();
    // A weak pointer, which takeConfirmedPin uses when a certificate is confirmed during this
    // check.
    m_checkTrial = trial ? location : std::weak_ptr<QVPreferences>();
    // The user asks to try again: a keyring that stayed locked is asked once more.
    const auto source = edited->passWordSource();
    const bool askKeyring = !trial
        && (source == QVPreferences::PasswordSource::KeyringRefused
            || source == QVPreferences::PasswordSource::KeyringUnavailable);
    // Only the real location loses its session; a trial starts with none.
    if (!trial)
        resetSessionID();
    startJob([this, location, edited, host, trial, askKeyring] {
        // Passwords are read again after the keyring is asked, and the field is filled on the main
        // thread only if it is still empty.
        if (askKeyring) {
            Keyring::shared().askAgain();
            location->reloadPasswords();
            onMainThreadFor(edited, [this, edited] {
                // The field showed no password only because none could be read.
                if (!m_fields.value(Field::Password).isEmpty())
                    return;
                m_fields[Field::Password] = edited->passWord();
                emit fieldChanged(Field::Password);
            });
        }
        // A closed web port marks the host false and leaves the password state as it was.
        if (!RVNetworkHelper::probePort(RouterAddress::webPort(host), host)) {
            onMainThreadFor(edited, [this] { setStates(StateImage::False, m_passwordState); });
            return;
        }
        onMainThreadFor(edited, [this] { setStates(StateImage::Ok, m_passwordState); });
        location->setLoginError(false);
        location->setSessionID(QStringLiteral(""));
        location->setRemoteSessionID(QStringLiteral(""));
        location->setUpdateTime(0);
        location->setRemoteUpdateTime(0);
        // The user asks to try the password again, also one the router refused before.
        if (const auto session = location->sessionManager())
            session->clearRefusedPassword();
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("passcheck"), QString(), QString(), location);
        const auto session = location->sessionManager();
        // The failed state is chosen in order: unreadable answer, then blocked, then network error
        // as False; anything else counts as InvalidData.
        if (!session || session->sessionResult() != QVSessionLoggedIn) {
            StateImage state = StateImage::InvalidData;
            if (session && session->loginAnswerUnreadable())
                state = StateImage::Unreadable;
            else if (session && session->sessionResult() == QVSessionBlocked)
                state = StateImage::Blocked;
            // No answer to the login says nothing about the password either.
            else if (session && session->sessionResult() == QVSessionNetworkError)
                state = StateImage::False;
            onMainThreadFor(edited, [this, state] { setStates(m_hostState, state); });
            return;
        }
        onMainThreadFor(edited, [this] { setStates(m_hostState, StateImage::Ok); });
        // The router's own dialling codes fill what the location lacks, also for values typed
        // and not saved yet: a location made by hand gets them from this check.
        const auto readDiallingCodes = [this, location, edited] {
            const QStringList codes = RVBoxConnectionHelper::componentsArrayForVariables(kDiallingVariables, location);
            onMainThreadFor(edited, [this, codes] { takeDiallingCodes(codes); });
        };
        // A trial only reads definitions and dialling codes; language, network environment and
        // telephony stay for the saved location.
        if (trial) {
            // The model is shown at once (its definitions also say which pages the router
            // offers); the rest of what the router tells is read for the location once its
            // values are saved.
            const auto definitions = RVBoxSystemHelper::configDefinitionsForPreferences(location);
            if (definitions)
                location->setConfigDefinition(*definitions);
            const QString text = definitions ? firmwareDescription(*definitions) : QString();
            onMainThreadFor(edited, [this, text] {
                if (text.isEmpty())
                    return;
                m_firmwareText = text;
                m_loadingFirmware = false;
                emit firmwareChanged();
            });
            readDiallingCodes();
            return;
        }
        // A real location gets the router language only when it has none yet.
        if (location->boxLanguage().isEmpty())
            location->setBoxLanguage(RVBoxSystemHelper::requestBoxLanguageUsePreferences(location));
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(location);
        readDiallingCodes();
        // Here location is the edited one, so the firmware job and telephony load run only if it
        // is still edited.
        onMainThreadFor(location, [this, location] {
            startFirmwareJob(false);
            if (m_telephony.load)
                m_telephony.load(location);
        });
    });
}

void QVPreferencesController::takeDiallingCodes(const QStringList &codes)
{
    // One value per name; a query answer may carry a line or two after them.
    if (!RVBoxConnectionHelper::isValidQueryResult(codes, int(kDiallingVariables.size())))
        return;
    // Router values in the order of kDiallingVariables. A new location takes them all; a saved
    // one keeps what the user gave and gets only what is empty.
    const QList<Field> fields { Field::CountryCode, Field::ExitCode, Field::AreaCode, Field::TrunkCode };
    bool changed = false;
    for (int i = 0; i < fields.size(); ++i) {
        const QString value = codes.at(i).trimmed();
        // Each value that is not a dialling code is skipped on its own; the rest still apply.
        if (!isDiallingCode(value))
            continue;
        const Field field = fields.at(i);
        if (m_fields.value(field) == value || (!m_isNewProfile && !m_fields.value(field).trimmed().isEmpty()))
            continue;
        m_fields[field] = value;
        emit fieldChanged(field);
        changed = true;
    }
    if (!changed)
        return;
    // The country selection follows the new country code, using the last matching row.
    const int country = CountryList::lastIndexForCountryCode(m_countries, m_fields.value(Field::CountryCode));
    if (country >= 0 && country != m_selectedCountry) {
        m_selectedCountry = country;
        emit countriesChanged();
    }
    markChanged();
}

int QVPreferencesController::loginLockSeconds() const
{
    // The router holds back every login, also after a refused try of typed values.
    const auto session = m_editPreferences ? m_editPreferences->sessionManager() : nullptr;
    // The longer of the two waits, in seconds; 0 when neither session exists or neither is
    // blocked.
    return std::max(session ? session->blockSecondsLeft() : 0, m_checkSession ? m_checkSession->blockSecondsLeft() : 0);
}

void QVPreferencesController::loadFirmwareVersionFromBox()
{
    startFirmwareJob(false);
}

void QVPreferencesController::startFirmwareJob(bool checkEnvironment)
{
    const auto location = m_editPreferences;
    // Nothing starts without a host in the field; the firmware text stays as it was.
    if (!location || m_fields.value(Field::Host).trimmed().isEmpty())
        return;
    m_firmwareText.clear();
    m_loadingFirmware = true;
    emit firmwareChanged();
    startJob([this, location, checkEnvironment] {
        if (checkEnvironment)
            RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(location);
        // The definitions are read from the location, after the optional environment check.
        const QString text = firmwareDescription(location->configDefinition());
        onMainThreadFor(location, [this, text] {
            m_firmwareText = text;
            m_loadingFirmware = false;
            emit firmwareChanged();
        });
        // After getWLANDECT, FTP permissions are worked out again on the main thread from the
        // session's rights.
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("getWLANDECT"), QString(), QString(), location);
        onMainThreadFor(location, [this] { toogleFTPPermissions(); });
    });
}

void QVPreferencesController::getCurrentMACAddress()
{
    // Refused while other busy work runs, since it takes the single busy flag.
    if (!m_editPreferences || isBusy())
        return;
    const auto location = m_editPreferences;
    // The typed host is used, trimmed but not normalised, and need not be saved.
    const QString host = m_fields.value(Field::Host).trimmed();
    // The name look-up may take long with a slow or absent name server: a job does it, and
    // Cancel leaves the fields as they were.
    const auto flag = startBusyWork();
    startJob([this, location, host, flag] {
        const QString address = RVNetworkHelper::getIPAddressForHostname(host);
        QString broadcast;
        QString mac;
        if (!address.isEmpty() && !flag->load())
            broadcast = RVNetworkHelper::getIPAddress().value(2);
        if (!broadcast.isEmpty()) {
            // The resolved address is looked up in the ARP table; the first matching entry gives
            // the hardware address.
            for (const ArpEntry &entry : RVNetworkHelper::arpTableEntries()) {
                if (entry.hostIP == address) {
                    mac = entry.hostMAC;
                    break;
                }
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, location, broadcast, mac, flag] {
                // cancelBusyWork resets m_busyFlag, so this mismatch test also covers a cancel.
                if (flag != m_busyFlag)
                    return;
                endBusyWork();
                // The busy state ends even when the location is no longer edited; only the fields
                // are skipped.
                if (!isEdited(location.get()))
                    return;
                // The home network is told by the router's hardware address beside this
                // computer's broadcast address: without the router in the address table (it is
                // not on this computer's network) neither says anything, and nothing is filled.
                if (broadcast.isEmpty() || mac.isEmpty()) {
                    showAlert(Sheet::ErrorAlert, tr_(QStringLiteral("pref_homeNotDetectedTitle")),
                        tr_(QStringLiteral("pref_homeNotDetected")), {});
                    return;
                }
                // Stored with the other fields at Save.
                m_fields[Field::RemoteIP] = broadcast;
                m_fields[Field::RemoteMAC] = mac;
                emit fieldChanged(Field::RemoteIP);
                emit fieldChanged(Field::RemoteMAC);
                markChanged();
                toogleFTPPermissions();
            },
            Qt::QueuedConnection);
    });
}

void QVPreferencesController::toogleFTPPermissions()
{
    // The FTP fields are hidden when the session's rights hold every needed bit. Example: rights
    // with only RightNASLocal and RemoteIP filled mean the fields stay visible.
    bool hidden = false;
    if (m_editPreferences) {
        const auto session = m_editPreferences->sessionManager();
        const quint32 rights = session ? session->userRights() : 0;
        const quint32 needed = m_fields.value(Field::RemoteIP).isEmpty() ? quint32(RightNASLocal)
                                                                         : quint32(RightNASLocal | RightNASRemote);
        hidden = (rights & needed) == needed;
    }
    m_ftpFieldsHidden = hidden;
    emit ftpPermissionsChanged();
}

QString QVPreferencesController::remoteCertificatePin() const
{
    // Empty while a forget is pending, so the window shows no pin before Save.
    return m_editPreferences && !m_forgetPin ? m_editPreferences->remoteCertSHA256() : QString();
}

void QVPreferencesController::forgetRemoteCertificate()
{
    // With no pin, or one already marked for forgetting, nothing changes.
    if (remoteCertificatePin().isEmpty())
        return;
    // Forgotten at Save: until then the router is reached as before.
    m_forgetPin = true;
    markChanged();
    emit remotePinChanged();
}

QString QVPreferencesController::helpBaseURL()
{
    // Trailing slashes are stripped: "base//" becomes "base", and an unset value gives an empty
    // base.
    QString base = UserDefaults::standard().value(QStringLiteral("helpBaseURL")).toString().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl QVPreferencesController::helpURL(int tag)
{
    const QString base = helpBaseURL();
    if (base.isEmpty())
        return {};
    // An empty base gives an empty URL, which showHelpTooltip does not open.
    return QUrl(base + (tag < 3 ? kRemoteHelpPath : kStorageHelpPath));
}

void QVPreferencesController::showHelpTooltip(int tag)
{
    const QUrl url = helpURL(tag);
    if (url.isValid() && !url.isEmpty())
        Workspace::openURL(url);
}

} // namespace quorvel
