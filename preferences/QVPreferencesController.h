#pragma once

#include "CountryList.h"
#include "RouterExchange.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace quorvel {

class AlertPresenter;
class LocationListModel;
class QVPreferences;
class QVSessionManager;
class QuestionPresenter;

// The preferences window's logic without widgets: which location is edited, the texts of the
// router and remote-access fields, the edit cycle (asking to save, validating, saving), adding,
// deleting and renaming locations, the connection check and the router facts shown.
//
// The text fields, the remote switch, the MAC detection and a forgotten certificate stay in the
// window until Save: no router request uses them before (a login with an unsaved user counts
// toward the router's lock-out). The other switches and panes edit the manager's own location
// object at once. The connection check tries what the fields hold on a trial location.
// Lives on the main thread; its router jobs run on threads of their own and hand their results
// back, which are shown only while the same location is still edited.
class QVPreferencesController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVPreferencesController)

public:
    // The text fields of the router and remote-access panes.
    enum class Field {
        Host,
        User,
        Password,
        ExitCode,    // prefixis position 0
        CountryCode, // position 1
        TrunkCode,   // position 2
        AreaCode,    // position 3
        RemoteHost,
        RemoteUser,
        RemotePassword,
        RemotePort,
        FTPUser,
        FTPPassword,
        RemoteIP,  // shown only, filled by the MAC detection
        RemoteMAC, // shown only
    };
    Q_ENUM(Field)

    // The connection check's pictures beside the host and the password; Blocked: the router
    // holds logins back for a while; Unreadable: its answer to the login was no login answer.
    enum class StateImage { Spacer, Ok, False, InvalidData, Blocked, Unreadable };
    Q_ENUM(StateImage)

    // The sheet in front of the window; while one is up, row changes, adding and saving wait.
    enum class Sheet { None, SaveQuestion, WarningPanel, ErrorAlert };
    Q_ENUM(Sheet)

    // What asked the save question; the answer goes on with it.
    enum class SaveContext { None, Row, Window, AddMenu };

    // The buttons of the save question.
    enum SaveAnswer { AnswerYes = 0, AnswerNo = 1, AnswerCancel = 2 };

    // The later panes reach the edit cycle through these; an unset one is skipped.
    struct GeneralPane
    {
        std::function<void()> fillCalltoMenu;
        std::function<void()> openGlobalSettings;
        std::function<void()> saveGlobalSettings;
        // Whether the pane holds changes not saved yet.
        std::function<bool()> hasChanges;
    };
    struct TelephonyPane
    {
        // Fills the extension, number and call-by-call controls of a location (isNew: just added).
        std::function<void(const std::shared_ptr<QVPreferences> &, bool isNew)> fill;
        // Starts loading extensions, own numbers and fax numbers from the router.
        std::function<void(const std::shared_ptr<QVPreferences> &)> load;
        // The call-by-call switch, read at save.
        std::function<bool()> cbcUse;
    };
    using LocationAction = std::function<void(const std::shared_ptr<QVPreferences> &)>;

    static QVPreferencesController &sharedController();

    explicit QVPreferencesController(QObject *parent = nullptr);
    ~QVPreferencesController() override;

    // Where sheets go; without a question presenter nothing is asked and edits are kept.
    void setQuestionPresenter(QuestionPresenter *presenter) { m_questions = presenter; }
    QuestionPresenter *questionPresenter() const { return m_questions; }
    // Without one, the program's alert presenter shows the alerts.
    void setAlertPresenter(AlertPresenter *presenter) { m_alerts = presenter; }
    void setSheetWindow(QObject *window) { m_sheetWindow = window; }

    void setShowAssistant(std::function<void()> show) { m_showAssistant = std::move(show); }
    bool hasAssistant() const { return bool(m_showAssistant); }
    void setUpdateReverseSearchDefinitions(std::function<void()> update) { m_updateReverseSearch = std::move(update); }
    bool hasReverseSearchUpdate() const { return bool(m_updateReverseSearch); }
    void setGeneralPane(GeneralPane pane) { m_general = std::move(pane); }
    void setTelephonyPane(TelephonyPane pane) { m_telephony = std::move(pane); }
    // An edit in the telephony panes: marks the window changed unless a location is being loaded.
    void markTelephonyChanged() { markChanged(); }
    QObject *sheetWindow() const { return m_sheetWindow; }
    void setRefreshScriptTable(LocationAction refresh) { m_refreshScriptTable = std::move(refresh); }
    // A pane's own edit of the location: marks the window changed (not while a location loads).
    void markChanged();

    LocationListModel *locationModel() const { return m_model; }

    std::shared_ptr<QVPreferences> editPreferences() const { return m_editPreferences; }
    int editProfile() const { return m_editProfile; }
    QString editProfileUID() const { return m_editProfileUID; }
    bool settingsChanged() const { return m_settingsChanged; }
    bool isNewProfile() const { return m_isNewProfile; }
    bool isOpened() const { return m_isOpened; }
    bool isSaving() const { return m_isSaving; }
    // A save or a home-network detection runs; the window shows it and offers Cancel.
    bool isBusy() const { return m_busyFlag != nullptr; }
    // Stops the running save or detection at once; the window takes input again.
    void cancelBusyWork();
    Sheet sheet() const { return m_sheet; }
    // The delete button: only with two locations or more.
    bool canDeleteProfile() const;

    // The window.
    void openPreferenceWindow();
    // False while a sheet is up or the save question was put; the answer closes the window then.
    bool windowShouldClose();

    // The location list.
    // Asked before the list selects another row; false keeps the selection.
    bool selectRow(int row);
    void editProfile(int row);
    // Adds a location from the add menu and edits it (after the save question when edits wait).
    void addProfile();
    // Removes the location of the row at once; nothing without a row or with one location.
    void deleteProfile(int row);
    // Renames the location of the row and stores the name at once.
    void renameLocation(int row, const QString &name);
    void showAssistant();

    // The edit cycle.
    // True when nothing waits to be saved; else puts the save question and answers false.
    bool shouldShowSaveDialog(SaveContext context, int row = -1);
    // The save button: commits the fields, checks the values, then saves or asks.
    void validateSettings();
    void toogleWarningState(bool accepted);
    bool warningAccepted() const { return m_warningAccepted; }
    void acceptWarningAndSave();
    void cancelWarning();
    // The names of the missing values, one a line after the heading; "" when none is missing.
    QString missingValuesText() const;
    // Starts saving the edited location and switching the router's call-monitor feed on; the
    // router work runs on a job, busyChanged(false) tells the end. False when nothing started
    // (no location, other work running).
    bool saveSettings();
    // Clears both session ids and login times, so that the next router request logs in anew.
    void resetSessionID();
    void updateReverseSearchDefinitions();

    // The router and remote-access fields.
    QString fieldText(Field field) const { return m_fields.value(field); }
    // Host, remote host and remote port must have a valid form; an empty field counts as valid.
    bool isFieldValid(Field field) const;
    // A text edit (each keystroke): marks the window changed; the text stays in the window.
    void setFieldText(Field field, const QString &text);
    // The end of editing a field (focus out, Return): a host is shown in its normal form.
    void finishEditing(Field field);
    // The automatic remote access switch as the window shows it.
    bool autoRemoteAccess() const { return m_autoRemoteAccess; }
    void toogleConfirmDialog(bool on);
    void toogleReverseSearch(bool on);
    void toogleRemoteSwitch(bool on);

    // The country chooser.
    const QList<CountryRow> &countries() const { return m_countries; }
    int selectedCountry() const { return m_selectedCountry; }
    void populateCountries();
    void changeCountryCode(int index);

    // Router facts.
    void checkLocalConnection();
    StateImage hostState() const { return m_hostState; }
    StateImage passwordState() const { return m_passwordState; }
    // Seconds the router still holds logins of the edited location back; 0 when it does not.
    int loginLockSeconds() const;
    QString firmwareText() const { return m_firmwareText; }
    bool isLoadingFirmware() const { return m_loadingFirmware; }
    void loadFirmwareVersionFromBox();
    void getCurrentMACAddress();
    // The storage login fields are hidden when the router user may reach the storage anyway.
    bool ftpFieldsHidden() const { return m_ftpFieldsHidden; }
    void toogleFTPPermissions();
    QString remoteCertificatePin() const;
    void forgetRemoteCertificate();
    // Router jobs still running on their threads.
    int runningJobs() const { return m_runningJobs; }

    // The help pages: the setting "helpBaseURL" and a page path; no help while the setting is empty.
    static QString helpBaseURL();
    static bool hasHelp() { return !helpBaseURL().isEmpty(); }
    static QUrl helpURL(int tag);
    void showHelpTooltip(int tag);

signals:
    void settingsChangedChanged(bool changed);
    // Every field, switch and picture shows a (new) location.
    void locationLoaded();
    void fieldChanged(QVPreferencesController::Field field);
    // The list shows this row as selected.
    void rowSelected(int row);
    void profileCountChanged();
    // The toolbar and the router pane go back to their first page.
    void routerPaneRequested();
    void windowShowRequested();
    void windowHideRequested();
    void windowCloseRequested();
    void warningPanelRequested(const QString &text);
    void warningPanelClosed();
    void warningStateChanged(bool accepted);
    // True while a save runs (the window takes no input).
    void busyChanged(bool busy);
    void stateImagesChanged();
    void firmwareChanged();
    void ftpPermissionsChanged();
    void countriesChanged();
    void remotePinChanged();
    void backgroundJobFinished();

private:
    struct SaveRequest
    {
        SaveContext context = SaveContext::None;
        int row = -1;
    };

    void setSettingsChanged(bool changed);
    void removeObservations();
    void askToSave(SaveRequest request);
    void saveQuestionAnswered(SaveRequest request, int choice);
    void askToSwitchCallMonitorOn(
        const std::shared_ptr<QVPreferences> &location, SaveRequest request, const RouterExchange::CancelFlag &flag);
    void validate();
    void showWarningPanel();
    void storeSavedLocation(const std::shared_ptr<QVPreferences> &location, SaveRequest request,
        const RouterExchange::CancelFlag &flag);
    void finishSave(const std::shared_ptr<QVPreferences> &location, bool closeWindow);
    RouterExchange::CancelFlag startBusyWork();
    void endBusyWork();
    void loadFields();
    // Puts the fields and the held switches into the edited location (at Save only).
    void applyFields();
    // Host, user, password or remote fields differ from the edited location.
    bool hasUnsavedRouterFields() const;
    void setStates(StateImage host, StateImage password);
    void reloadList();
    int rowOfUID(const QString &uid) const;
    void showAlert(Sheet sheet, const QString &title, const QString &body, std::function<void()> done);
    bool isEdited(const QVPreferences *location) const;
    // Runs work on a thread of its own.
    void startJob(std::function<void()> work);
    // Hands a result to the main thread, shown only while location is still edited.
    void onMainThreadFor(const std::shared_ptr<QVPreferences> &location, std::function<void()> apply);
    void startFirmwareJob(bool checkEnvironment);
    // Fills the dialling fields from the router's answer (see the check of the connection).
    void takeDiallingCodes(const QStringList &codes);
    // A certificate was confirmed: the pin is shown at once (and kept for the location when
    // it was confirmed during the check of typed values).
    void takeConfirmedPin();
    // A location not stored anywhere with the router fields as typed, for the connection check.
    std::shared_ptr<QVPreferences> trialLocation(const QString &host) const;

    QuestionPresenter *m_questions = nullptr;
    AlertPresenter *m_alerts = nullptr;
    QObject *m_sheetWindow = nullptr;
    LocationListModel *m_model = nullptr;

    std::function<void()> m_showAssistant;
    std::function<void()> m_updateReverseSearch;
    GeneralPane m_general;
    TelephonyPane m_telephony;
    LocationAction m_refreshScriptTable;

    std::shared_ptr<QVPreferences> m_editPreferences;
    int m_editProfile = -1;
    QString m_editProfileUID;
    bool m_settingsChanged = false;
    bool m_isSettingUp = false;
    bool m_isObserving = false;
    bool m_isOpened = false;
    bool m_windowShown = false;
    bool m_isNewProfile = false;
    bool m_isSaving = false;
    // The running save has written the location.
    bool m_saveStored = false;
    // The cancel flag of the running save or detection; null when none runs.
    RouterExchange::CancelFlag m_busyFlag;
    bool m_warningAccepted = false;
    Sheet m_sheet = Sheet::None;
    // The question whose "Yes" started the running validation, if any.
    SaveRequest m_saveRequest;

    QHash<Field, QString> m_fields;
    bool m_autoRemoteAccess = false;
    // The session of the last connection check (a trial location's when it tried typed values).
    std::shared_ptr<QVSessionManager> m_checkSession;
    // The trial location of the last check, whose certificate the user may have confirmed.
    std::weak_ptr<QVPreferences> m_checkTrial;
    // The pinned certificate is forgotten at Save.
    bool m_forgetPin = false;
    // The remote address the stored pin belongs to.
    QString m_pinnedRemoteHost;
    int m_pinnedRemotePort = 0;

    QList<CountryRow> m_countries;
    int m_selectedCountry = -1;

    StateImage m_hostState = StateImage::Spacer;
    StateImage m_passwordState = StateImage::Spacer;
    QString m_firmwareText;
    bool m_loadingFirmware = false;
    bool m_ftpFieldsHidden = false;
    int m_runningJobs = 0;
};

} // namespace quorvel
