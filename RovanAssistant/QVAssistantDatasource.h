#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QTimer;
class QUdpSocket;

namespace quorvel {

class QVPreferences;

// A router that answered the search: the sender's address and the device name of its reply.
struct DiscoveredRouter
{
    QString server; // "Server"
    QString host;   // "Host"
    bool operator==(const DiscoveredRouter &) const = default;
};

// What the set-up assistant learnt for the new location.
struct AssistantSettings
{
    QString host;          // "Host"
    QString userName;      // "userName"
    QString pass;          // "Pass"
    QString name;          // "Name"
    QString boxLanguage;   // "BoxLanguage"
    QStringList prefixis;  // "Prefixis": international prefix, country code, trunk prefix, area code
    QString dialPort;      // "DialPort"
    QString dialPortName;  // the telephone at the dial port, as the router names it; shown only
    QString remoteHost;    // "RemoteHost"
    QString remoteSSLPort; // "RemoteSSLPort"
    QString remoteUser;    // "RemoteUser"
};

// The network work of the set-up assistant: finds routers with one SSDP search, checks that a
// host answers like a router, and logs in to read what a new location needs. Every router
// request works on a temporary location that is never stored. Lives on the main thread.
class QVAssistantDatasource final : public QObject
{
    Q_OBJECT

public:
    struct SearchOptions
    {
        QHostAddress destination = QHostAddress(QStringLiteral("239.255.255.250"));
        quint16 port = 1900;
        // The interface multicast searches leave by; an invalid one lets the system choose.
        QNetworkInterface multicastInterface;
        // Replies are read this long after the search went out.
        std::chrono::milliseconds receiveTime { 2000 };
        // The search is announced complete after this long.
        std::chrono::milliseconds completionTime { 5000 };
    };

    // Shown for a reply whose SERVER line does not name the router's UPnP stack.
    static inline const QString kUnknownDeviceName = QStringLiteral("** Unkown Device Name **");
    // Device names are cut to this many characters.
    static constexpr int kMaxDeviceNameLength = 64;

    explicit QVAssistantDatasource(QObject *parent = nullptr);
    ~QVAssistantDatasource() override;

    void setSearchOptions(const SearchOptions &options) { m_options = options; }

    // Sends the search; searchCompleted (and the notification "SSDPSEARCHCOMPLETED" with this
    // object) follows after the completion time, with or without replies.
    void lookupDevices();
    bool isSearching() const;

    // True when the host answered with its definitions; fills the location name and language.
    bool configDefinitionsForHost(const QString &host);
    // Logs in and reads the dialing and remote-access values; true when both worked.
    bool assistantDataForHost(const QString &host, const QString &user, const QString &pass);

    // Why the last login check failed.
    enum class LoginProblem { None, Refused, Blocked, NoAnswer, Unreadable, NoAdminRights, NoValues };
    LoginProblem loginProblem() const { return m_loginProblem; }
    // Seconds the router holds logins back after the last check; 0 when it does not.
    int loginBlockSeconds() const { return m_loginBlockSeconds; }

    QList<DiscoveredRouter> devices() const { return m_devices; }
    const AssistantSettings &preferences() const { return m_preferences; }
    bool remoteAccessEnabled() const { return m_remoteAccessEnabled; }
    bool useMyFRITZ() const { return m_useMyFRITZ; }
    bool useUserLogin() const { return m_useUserLogin; }
    bool needsRemoteHost() const { return m_needsRemoteHost; }

    // The search datagram.
    static QByteArray searchRequest();
    // The device name of a search reply: what follows the UPnP stack name on the SERVER line,
    // without control characters and cut to 64 characters, else the unknown-device text.
    static QString deviceNameFromReply(const QByteArray &reply);
    // Adds a reply from host unless that host is listed already; true when added.
    bool addReply(const QByteArray &reply, const QString &host);

    // The 17 variables of the login check and the 35 of the remote-user search.
    static QStringList settingVariables();
    static QStringList userVariables();
    // The remote user of a user-variable answer (groups of seven), "" when none qualifies.
    static QString remoteUserFromUserValues(const QStringList &values);

Q_SIGNALS:
    void searchCompleted();

private:
    void readReplies();
    void endReceiving();

    SearchOptions m_options;
    std::unique_ptr<QUdpSocket> m_socket;
    QTimer *m_receiveTimer = nullptr;
    QTimer *m_completionTimer = nullptr;
    QList<DiscoveredRouter> m_devices;
    AssistantSettings m_preferences;
    bool m_remoteAccessEnabled = false;
    bool m_useMyFRITZ = false;
    bool m_useUserLogin = false;
    bool m_needsRemoteHost = false;
    LoginProblem m_loginProblem = LoginProblem::None;
    int m_loginBlockSeconds = 0;
};

} // namespace quorvel
