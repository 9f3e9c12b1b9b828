#pragma once

#include "LocationRows.h"
#include "LocationSession.h"
#include "PhoneEntries.h"
#include "Result.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace quorvel {

class QVSessionManager;

// Name part ("Firstname", "Surname", "Company", ...) -> slot position 0 to 2 of a display name.
using ContactNameFormat = QMap<QString, int>;
// The router's definition variables by name.
using ConfigDefinition = QMap<QString, QString>;

// One location: a router with everything needed to reach it and the per-location switches.
// Stored under its uid in the user default "Locations"; its three passwords live in the keyring
// and are read from there when first asked for after a load, so that loading a location (as
// the start does several times) waits for no keyring.
//
// Every field is read and written through its accessor. Worker threads (router requests) read the
// settings and write the run-time fields while the main thread edits, so all fields sit behind
// one lock and the getters return copies.
class QVPreferences : public std::enable_shared_from_this<QVPreferences>
{
public:
    // An unsaved location with the built-in defaults and no session manager.
    QVPreferences();
    ~QVPreferences();
    QVPreferences(const QVPreferences &) = delete;
    QVPreferences &operator=(const QVPreferences &) = delete;

    // The stored location with that uid (the built-in defaults, keeping the uid, when unknown).
    static std::shared_ptr<QVPreferences> initWithLocationUID(const QString &uid);
    // An unsaved location with the built-in defaults and the given profile number (the set-up
    // assistant uses -1 for trial logins).
    static std::shared_ptr<QVPreferences> initWithProfileID(qint64 profile);
    static std::shared_ptr<QVPreferences> initWithDummy();

    // Gives each location of the two above its session. The session layer lives above this one
    // and hands its maker down at start; without one a location has no session.
    using SessionFactory = void (*)(QVPreferences &location);
    static void setSessionFactory(SessionFactory factory);

    // (Re)loads this object in place from the stored entry; resets the run-time fields except
    // useLUA, configDefinition and the session manager. The passwords are read from the keyring
    // when first asked for afterwards (on whichever thread asks).
    void loadPreferencesWithLocationUID(const QString &uid);
    // Reads the three passwords of the stored location from the keyring again (after the keyring
    // was opened), leaving every other field as it is.
    void reloadPasswords();
    // The built-in defaults; uid and session manager stay.
    void loadNonConfiguredPreferences();
    // Writes this location into its entry and its passwords into the keyring. A location without
    // a uid is never saved. Fails with a message when a password could not be stored.
    Result<void> save();
    // The keyring item (service, account) that holds the router password of the location uid.
    static std::pair<QString, QString> routerPasswordItem(const QString &uid);

    QString currentHostname() const;
    QString currentSessionID() const;
    QString currentHostnameWithPort() const;
    bool isRemoteAccessConfigured() const;

    // Renews the session and the user's rights through the location's session manager when they
    // are known to be needed (rights bit 0x1). Only for a location held by a shared pointer.
    void performWithUserRights();
    // The credentials for the router's storage: the router login when the user's rights allow
    // storage access for the current way in, else the storage user ("ftpuser" when empty) and
    // password.
    QString currentFTPUser();
    QString currentFTPPass();

    // A debug description; passwords and session ids show as "***".
    QString dump() const;

    // Where the router password came from when the location was last read.
    enum class PasswordSource {
        Given,              // set in the program (a new location, a trial login)
        Keyring,            // read from the keyring
        MissingInKeyring,   // the keyring has no item for the location
        KeyringUnavailable, // no keyring answered
        KeyringRefused,     // the keyring is locked and was not opened when asked
    };
    PasswordSource passWordSource() const
    {
        readPendingPasswords();
        return get(m_passWordSource);
    }
    // The same without asking the keyring: nothing while the router password was not read since
    // the last load.
    std::optional<PasswordSource> passWordSourceIfRead() const;

    // Stored settings.
    QString uid() const { return get(m_uid); }
    void setUid(const QString &v) { set(m_uid, v); }
    QString locationName() const { return get(m_locationName); }
    void setLocationName(const QString &v) { set(m_locationName, v); }
    QString hostName() const { return get(m_hostName); }
    void setHostName(const QString &v) { set(m_hostName, v); }
    QString userName() const { return get(m_userName); }
    void setUserName(const QString &v) { set(m_userName, v); }
    QString passWord() const
    {
        readPendingPasswords();
        return get(m_passWord);
    }
    void setPassWord(const QString &v);
    // The profile number and its decimal text; each setter keeps the other form in step.
    qint64 activeProfileInt() const { return get(m_activeProfileInt); }
    void setActiveProfileInt(qint64 v);
    QString activeProfile() const { return get(m_activeProfile); }
    void setActiveProfile(const QString &v);
    QList<LineEntry> lines() const { return get(m_lines); }
    void setLines(const QList<LineEntry> &v) { set(m_lines, v); }
    QList<ExtensionEntry> extensions() const { return get(m_extensions); }
    void setExtensions(const QList<ExtensionEntry> &v) { set(m_extensions, v); }
    QList<FaxLineEntry> faxLines() const { return get(m_faxLines); }
    void setFaxLines(const QList<FaxLineEntry> &v) { set(m_faxLines, v); }
    QString faxHeader() const { return get(m_faxHeader); }
    void setFaxHeader(const QString &v) { set(m_faxHeader, v); }
    QString faxID() const { return get(m_faxID); }
    void setFaxID(const QString &v) { set(m_faxID, v); }
    QList<ScriptTriggerRow> appleScripts() const { return get(m_appleScripts); }
    void setAppleScripts(const QList<ScriptTriggerRow> &v) { set(m_appleScripts, v); }
    // Script name -> its extra parameters (the preferences window keeps one text).
    QMap<QString, QStringList> appleScriptsParams() const { return get(m_appleScriptsParams); }
    void setAppleScriptsParams(const QMap<QString, QStringList> &v) { set(m_appleScriptsParams, v); }
    QString boxLanguage() const { return get(m_boxLanguage); }
    void setBoxLanguage(const QString &v) { set(m_boxLanguage, v); }
    int defaultCallArt() const { return get(m_defaultCallArt); }
    void setDefaultCallArt(int v) { set(m_defaultCallArt, v); }
    // The extension rung first, as number and text; each setter keeps the other form in step.
    int dialPortInt() const { return get(m_dialPortInt); }
    void setDialPortInt(int v);
    QString dialPort() const { return get(m_dialPort); }
    void setDialPort(const QString &v);
    // International prefix, country code, national trunk prefix, area code.
    QStringList prefixis() const { return get(m_prefixis); }
    void setPrefixis(const QStringList &v) { set(m_prefixis, v); }
    bool hideOwnNumber() const { return get(m_hideOwnNumber); }
    void setHideOwnNumber(bool v) { set(m_hideOwnNumber, v); }
    bool cbcUse() const { return get(m_cbcUse); }
    void setCbcUse(bool v) { set(m_cbcUse, v); }
    QList<CallByCallRow> cbcNumbers() const { return get(m_cbcNumbers); }
    void setCbcNumbers(const QList<CallByCallRow> &v) { set(m_cbcNumbers, v); }
    bool useCallmonitor() const { return get(m_useCallmonitor); }
    void setUseCallmonitor(bool v) { set(m_useCallmonitor, v); }
    bool useNotifier() const { return get(m_useNotifier); }
    void setUseNotifier(bool v) { set(m_useNotifier, v); }
    bool useNotifications() const { return get(m_useNotifications); }
    void setUseNotifications(bool v) { set(m_useNotifications, v); }
    bool useReverseSearch() const { return get(m_useReverseSearch); }
    void setUseReverseSearch(bool v) { set(m_useReverseSearch, v); }
    bool callAutoClose() const { return get(m_callAutoClose); }
    void setCallAutoClose(bool v) { set(m_callAutoClose, v); }
    bool confirmDial() const { return get(m_confirmDial); }
    void setConfirmDial(bool v) { set(m_confirmDial, v); }
    bool showCallOptions() const { return get(m_showCallOptions); }
    void setShowCallOptions(bool v) { set(m_showCallOptions, v); }
    ContactNameFormat contactFormat() const { return get(m_contactFormat); }
    void setContactFormat(const ContactNameFormat &v) { set(m_contactFormat, v); }
    QString remoteHostName() const { return get(m_remoteHostName); }
    void setRemoteHostName(const QString &v) { set(m_remoteHostName, v); }
    QString remoteUserName() const { return get(m_remoteUserName); }
    void setRemoteUserName(const QString &v) { set(m_remoteUserName, v); }
    QString remotePassWord() const
    {
        readPendingPasswords();
        return get(m_remotePassWord);
    }
    void setRemotePassWord(const QString &v);
    int remotesslPort() const { return get(m_remotesslPort); }
    void setRemotesslPort(int v) { set(m_remotesslPort, v); }
    // SHA-256 fingerprint of the remote host's certificate that the user confirmed ("RemoteCertSHA256");
    // "" until the first contact.
    QString remoteCertSHA256() const { return get(m_remoteCertSHA256); }
    void setRemoteCertSHA256(const QString &v) { set(m_remoteCertSHA256, v); }
    // Writes only "RemoteCertSHA256" into the stored entry (nothing for an unsaved location).
    void saveRemoteCertSHA256();
    // Whether the router once answered with a login document ("RouterHasSessionIDs"): it is then
    // never taken for firmware without session ids, whose requests carry the password.
    bool routerHasSessionIDs() const { return get(m_routerHasSessionIDs); }
    // Sets the flag and, the first time, writes it into the stored entry (nothing for an unsaved
    // location).
    void noteRouterHasSessionIDs();
    bool remoteAccess() const { return get(m_remoteAccess); }
    void setRemoteAccess(bool v) { set(m_remoteAccess, v); }
    bool autoRemoteAccess() const { return get(m_autoRemoteAccess); }
    void setAutoRemoteAccess(bool v) { set(m_autoRemoteAccess, v); }
    QString broadcastaddress() const { return get(m_broadcastaddress); }
    void setBroadcastaddress(const QString &v) { set(m_broadcastaddress, v); }
    QString macaddress() const { return get(m_macaddress); }
    void setMacaddress(const QString &v) { set(m_macaddress, v); }
    QVariantList wakeOnLan() const { return get(m_wakeOnLan); }
    void setWakeOnLan(const QVariantList &v) { set(m_wakeOnLan, v); }
    // Per answering machine 0 to 4, whether its messages are listed.
    QList<bool> loadVoicemails() const { return get(m_loadVoicemails); }
    void setLoadVoicemails(const QList<bool> &v) { set(m_loadVoicemails, v); }
    QString FTPUsername() const { return get(m_FTPUsername); }
    void setFTPUsername(const QString &v) { set(m_FTPUsername, v); }
    QString FTPPassWord() const
    {
        readPendingPasswords();
        return get(m_FTPPassWord);
    }
    void setFTPPassWord(const QString &v);
    bool FTPSSL() const { return get(m_FTPSSL); }
    void setFTPSSL(bool v) { set(m_FTPSSL, v); }
    // Application-wide switches, read from the global defaults when loading.
    bool listAtStartup() const { return get(m_listAtStartup); }
    void setListAtStartup(bool v) { set(m_listAtStartup, v); }
    bool listAfterCall() const { return get(m_listAfterCall); }
    void setListAfterCall(bool v) { set(m_listAfterCall, v); }

    // Run-time fields, never stored.
    QString dateFormatString() const { return get(m_dateFormatString); }
    void setDateFormatString(const QString &v) { set(m_dateFormatString, v); }
    QString sessionID() const { return get(m_sessionID); }
    void setSessionID(const QString &v) { set(m_sessionID, v); }
    QString remoteSessionID() const { return get(m_remoteSessionID); }
    void setRemoteSessionID(const QString &v) { set(m_remoteSessionID, v); }
    // Seconds of the last login on each connection; 0 forces a new login.
    double updateTime() const { return get(m_updateTime); }
    void setUpdateTime(double v) { set(m_updateTime, v); }
    double remoteUpdateTime() const { return get(m_remoteUpdateTime); }
    void setRemoteUpdateTime(double v) { set(m_remoteUpdateTime, v); }
    bool loginError() const { return get(m_loginError); }
    void setLoginError(bool v) { set(m_loginError, v); }
    // Set once an error alert was shown for this location; cleared by a successful login and
    // at the normal end of a router command.
    bool errorMessageShown() const { return m_errorMessageShown.load(); }
    void setErrorMessageShown(bool shown) { m_errorMessageShown.store(shown); }
    quint64 WLANStatus() const { return get(m_WLANStatus); }
    void setWLANStatus(quint64 v) { set(m_WLANStatus, v); }
    quint64 DECTStatus() const { return get(m_DECTStatus); }
    void setDECTStatus(quint64 v) { set(m_DECTStatus, v); }
    QString wlanSSID() const { return get(m_wlanSSID); }
    void setWlanSSID(const QString &v) { set(m_wlanSSID, v); }
    QString wlanSSID_scnd() const { return get(m_wlanSSID_scnd); }
    void setWlanSSID_scnd(const QString &v) { set(m_wlanSSID_scnd, v); }
    bool useLUA() const { return get(m_useLUA); }
    void setUseLUA(bool v) { set(m_useLUA, v); }
    ConfigDefinition configDefinition() const { return get(m_configDefinition); }
    void setConfigDefinition(const ConfigDefinition &v)
    {
        QMutexLocker lock(&m_mutex);
        m_configDefinition = v;
        m_hasConfigDefinition = true;
    }
    // Set once definitions were learned, even an empty set; a failed ask leaves it clear.
    bool hasConfigDefinition() const { return get(m_hasConfigDefinition); }
    // The location's own login session; not touched by loading.
    std::shared_ptr<QVSessionManager> sessionManager() const { return get(m_sessionManager); }
    // The same session as the lower layers see it.
    std::shared_ptr<LocationSession> session() const { return get(m_session); }
    // Made where the session's type is known: the location asks it through LocationSession.
    template<typename Session>
    void setSessionManager(std::shared_ptr<Session> v)
    {
        set(m_session, std::shared_ptr<LocationSession>(v));
        set(m_sessionManager, std::move(v));
    }

private:
    template<typename T>
    T get(const T &field) const
    {
        QMutexLocker lock(&m_mutex);
        return field;
    }
    template<typename T, typename V>
    void set(T &field, V &&value)
    {
        QMutexLocker lock(&m_mutex);
        field = std::forward<V>(value);
    }

    void setDefaultsLocked();
    void resetRunTimeLocked();
    // Reads the passwords a load left to be read, each item once; a password set meanwhile wins.
    void readPendingPasswords() const;

    mutable QMutex m_mutex;
    // One keyring read at a time per location: a second asker waits for the first one's answer.
    mutable QMutex m_keyringMutex;

    QString m_uid;
    QString m_locationName;
    QString m_hostName;
    QString m_userName;
    // The passwords and the router password's source are filled in by the first read after a
    // load; until then their item is pending (for the location m_passwordsUid).
    mutable QString m_passWord;
    mutable PasswordSource m_passWordSource = PasswordSource::Given;
    mutable bool m_passWordPending = false;
    mutable bool m_remotePassWordPending = false;
    mutable bool m_FTPPassWordPending = false;
    QString m_passwordsUid;
    qint64 m_activeProfileInt = 0;
    QString m_activeProfile;
    QList<LineEntry> m_lines;
    QList<ExtensionEntry> m_extensions;
    QList<FaxLineEntry> m_faxLines;
    QString m_faxHeader;
    QString m_faxID;
    QList<ScriptTriggerRow> m_appleScripts;
    QMap<QString, QStringList> m_appleScriptsParams;
    QString m_boxLanguage;
    int m_defaultCallArt = 0;
    int m_dialPortInt = 0;
    QString m_dialPort;
    QStringList m_prefixis;
    bool m_hideOwnNumber = false;
    bool m_cbcUse = false;
    QList<CallByCallRow> m_cbcNumbers;
    bool m_useCallmonitor = false;
    bool m_useNotifier = false;
    bool m_useNotifications = false;
    bool m_useReverseSearch = true;
    bool m_callAutoClose = false;
    bool m_confirmDial = true;
    bool m_showCallOptions = true;
    ContactNameFormat m_contactFormat;
    QString m_remoteHostName;
    QString m_remoteUserName;
    mutable QString m_remotePassWord;
    int m_remotesslPort = 443;
    QString m_remoteCertSHA256;
    bool m_routerHasSessionIDs = false;
    bool m_remoteAccess = false;
    bool m_autoRemoteAccess = false;
    QString m_broadcastaddress;
    QString m_macaddress;
    QVariantList m_wakeOnLan;
    QList<bool> m_loadVoicemails;
    QString m_FTPUsername;
    mutable QString m_FTPPassWord;
    bool m_FTPSSL = false;
    bool m_listAtStartup = false;
    bool m_listAfterCall = false;

    QString m_dateFormatString;
    QString m_sessionID;
    QString m_remoteSessionID;
    double m_updateTime = 0;
    double m_remoteUpdateTime = 0;
    bool m_loginError = false;
    std::atomic<bool> m_errorMessageShown{false};
    quint64 m_WLANStatus = 4;
    quint64 m_DECTStatus = 4;
    QString m_wlanSSID;
    QString m_wlanSSID_scnd;
    bool m_useLUA = false;
    ConfigDefinition m_configDefinition;
    bool m_hasConfigDefinition = false;
    std::shared_ptr<QVSessionManager> m_sessionManager;
    std::shared_ptr<LocationSession> m_session;
};

} // namespace quorvel
