/*
 * Finds routers and reads a chosen router's settings for the assistant. lookupDevices sends an
 * SSDP search over UDP and collects replies into m_devices, one entry per sender address, until
 * the receive timer closes the socket. A separate completion timer marks the end of the search.
 * configDefinitionsForHost and assistantDataForHost each query a host through a throwaway
 * location. The second one logs in, reads fixed lists of settings whose positions it relies on,
 * and fills m_preferences and the flags. On failure it records the reason in m_loginProblem.
 */
#include "QVAssistantDatasource.h"

#include "AlertParams.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "QVPreferences.h"
#include "QVSessionManager.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxPhoneHelper.h"
#include "RVBoxSystemHelper.h"
#include "RegexAdditions.h"
#include "RouterTypes.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace quorvel {

namespace {

const QString kBoxAdminAllRights = QStringLiteral("5");
const QString kWorkingUserUID = QStringLiteral("boxuser98");

// A location that exists only for the checks: never stored, its own session.
std::shared_ptr<QVPreferences> temporaryLocation(const QString &host, const QString &user, const QString &pass)
{
    // The profile ID −1 keeps this location apart from saved ones.
    auto location = QVPreferences::initWithProfileID(-1);
    location->setHostName(host);
    location->setUserName(user);
    location->setPassWord(pass);
    return location;
}

} // namespace

QVAssistantDatasource::QVAssistantDatasource(QObject *parent)
    : QObject(parent)
{
}

QVAssistantDatasource::~QVAssistantDatasource() = default;

QByteArray QVAssistantDatasource::searchRequest()
{
    // A standard SSDP M-SEARCH that asks only for internet gateway devices.
    return QStringLiteral("M-SEARCH * HTTP/1.1\r\n"
                          "Host: 239.255.255.250:1900\r\n"
                          "Man: \"ssdp:discover\"\r\n"
                          "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                          "MX: 3\r\n"
                          "\r\n")
        .toUtf8();
}

void QVAssistantDatasource::lookupDevices()
{
    // Any earlier search's socket and receive timer are closed first; this drains its pending
    // replies and makes sure only one socket listens.
    endReceiving();
    m_socket = std::make_unique<QUdpSocket>();
    // If binding fails, nothing is sent, but both timers still run, so the search still ends and
    // signals completion with no new devices.
    if (m_socket->bind(QHostAddress::AnyIPv4, 0)) {
        if (m_options.multicastInterface.isValid())
            m_socket->setMulticastInterface(m_options.multicastInterface);
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &QVAssistantDatasource::readReplies);
        m_socket->writeDatagram(searchRequest(), m_options.destination, m_options.port);
    }
    // The socket stays open for replies only for the receive time.
    m_receiveTimer = new QTimer(this);
    m_receiveTimer->setSingleShot(true);
    connect(m_receiveTimer, &QTimer::timeout, this, &QVAssistantDatasource::endReceiving);
    m_receiveTimer->start(m_options.receiveTime);

    // Deleting the old completion timer before replacing it keeps an earlier search from
    // signalling completion in the middle of this one.
    delete m_completionTimer;
    m_completionTimer = new QTimer(this);
    m_completionTimer->setSingleShot(true);
    connect(m_completionTimer, &QTimer::timeout, this, [this] {
        m_completionTimer->deleteLater();
        m_completionTimer = nullptr;
        emit searchCompleted();
        NotificationCenter::defaultCenter().post(QStringLiteral("SSDPSEARCHCOMPLETED"), this);
    });
    m_completionTimer->start(m_options.completionTime);
}

bool QVAssistantDatasource::isSearching() const
{
    // Searching lasts until the completion timer fires. This is independent of the receive window,
    // which may already have closed.
    return m_completionTimer != nullptr;
}

void QVAssistantDatasource::readReplies()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        QHostAddress sender = datagram.senderAddress();
        bool ok = false;
        // IPv4 and IPv4-mapped addresses are turned into dotted IPv4 form, so the same router
        // always gives the same host string and duplicates are caught.
        const QHostAddress v4(sender.toIPv4Address(&ok));
        addReply(datagram.data(), ok ? v4.toString() : sender.toString());
    }
}

void QVAssistantDatasource::endReceiving()
{
    if (m_receiveTimer) {
        m_receiveTimer->stop();
        m_receiveTimer->deleteLater();
        m_receiveTimer = nullptr;
    }
    if (m_socket) {
        // Replies already queued are read before closing, so the last ones are not lost.
        readReplies();
        m_socket->close();
        m_socket.reset();
    }
}

QString QVAssistantDatasource::deviceNameFromReply(const QByteArray &reply)
{
    // ICU's "." stops at every line end, so the name ends with its line, CR included.
    static const Regex serverLine(QStringLiteral("SERVER:.*UPnP/1.0 AVM(.*)"));
    const std::optional<QString> capture = serverLine.capture(QString::fromLatin1(reply));
    // No capture, or an empty one, gives kUnknownDeviceName.
    if (!capture || capture->isEmpty())
        return kUnknownDeviceName;
    QString name;
    for (const QChar c : *capture) {
        // Control characters such as the trailing CR are dropped; "abc\r" becomes "abc". The name
        // is capped at kMaxDeviceNameLength characters.
        if (c.category() == QChar::Other_Control)
            continue;
        name.append(c);
        if (name.size() == kMaxDeviceNameLength)
            break;
    }
    return name.isEmpty() ? kUnknownDeviceName : name;
}

bool QVAssistantDatasource::addReply(const QByteArray &reply, const QString &host)
{
    // A host that answers twice keeps the name from its first reply, and the method returns false.
    for (const DiscoveredRouter &device : std::as_const(m_devices)) {
        if (device.host == host)
            return false;
    }
    m_devices.append({ deviceNameFromReply(reply), host });
    return true;
}

bool QVAssistantDatasource::configDefinitionsForHost(const QString &host)
{
    // Empty credentials are enough here; the method fails when the host returns no definitions.
    const auto location = temporaryLocation(host, QString(), QStringLiteral(""));
    const std::optional<ConfigDefinition> definitions = RVBoxSystemHelper::configDefinitionsForPreferences(location);
    if (!definitions || definitions->isEmpty())
        return false;
    m_preferences.boxLanguage = QStringLiteral("de");
    // The name comes from "ProduktName", then "Name", then the localized "Location".
    if (definitions->contains(QStringLiteral("ProduktName")))
        m_preferences.name = definitions->value(QStringLiteral("ProduktName"));
    else if (definitions->contains(QStringLiteral("Name")))
        m_preferences.name = definitions->value(QStringLiteral("Name"));
    else
        m_preferences.name = tr_(QStringLiteral("Location"));
    return true;
}

QStringList QVAssistantDatasource::settingVariables()
{
    // assistantDataForHost reads these by position (values[0]…values[16]), so adding or reordering
    // entries shifts every index it uses.
    return {
        QStringLiteral("telcfg:settings/Location/LKZ"),
        QStringLiteral("telcfg:settings/Location/LKZPrefix"),
        QStringLiteral("telcfg:settings/Location/OKZ"),
        QStringLiteral("telcfg:settings/Location/OKZPrefix"),
        QStringLiteral("telcfg:settings/DialPort"),
        QStringLiteral("telcfg:settings/UseClickToDial"),
        QStringLiteral("ddns:settings/account0/domain"),
        QStringLiteral("ddns:settings/account0/activated"),
        QStringLiteral("remoteman:settings/https_port"),
        QStringLiteral("remoteman:settings/enabled"),
        QStringLiteral("remoteman:settings/username"),
        QStringLiteral("boxusers:settings/user/newid"),
        QStringLiteral("jasonii:settings/is_box_registered"),
        QStringLiteral("jasonii:settings/enabled"),
        QStringLiteral("jasonii:settings/dyndnsname"),
        QStringLiteral("jasonii:settings/user_email"),
        QStringLiteral("boxusers:settings/compatibility_mode"),
    };
}

QStringList QVAssistantDatasource::userVariables()
{
    static const QStringList fields = {
        QStringLiteral("name"),        QStringLiteral("nas_rights"),   QStringLiteral("box_admin_rights"),
        QStringLiteral("dial_rights"), QStringLiteral("nas_rights"),   QStringLiteral("phone_rights"),
        QStringLiteral("UID"),
    };
    QStringList variables;
    // This gives five users with seven fields each, 35 names in user-major order.
    // remoteUserFromUserValues reads them in steps of seven: name, two rights, three more rights,
    // and UID.
    for (int n = 0; n < 5; ++n) {
        for (const QString &field : fields)
            variables.append(QStringLiteral("boxusers:settings/user%1/%2").arg(n).arg(field));
    }
    return variables;
}

QString QVAssistantDatasource::remoteUserFromUserValues(const QStringList &values)
{
    QString remoteUser;
    int bestScore = 0;
    // Only complete groups of seven are read; a shorter tail is ignored.
    for (qsizetype i = 0; i + 7 <= values.size(); i += 7) {
        const QString &name = values[i];
        const QString &nas = values[i + 1];
        const QString &admin = values[i + 2];
        // A user with empty nas rights ends the scan, and later users are not looked at.
        if (nas.isEmpty())
            break;
        // The user with the UID kWorkingUserUID wins at once, whatever the scores.
        if (values[i + 6] == kWorkingUserUID)
            return name;
        const int score = nas.toInt() + admin.toInt() + values[i + 3].toInt() + values[i + 4].toInt()
            + values[i + 5].toInt();
        // Only users with admin rights "5" count. A tie keeps the earlier user, and the score must
        // be above 0; for example, rights 1, 5, 1, 1 and 2 score 10.
        if (score > bestScore && admin == kBoxAdminAllRights) {
            remoteUser = name;
            bestScore = score;
        }
    }
    return remoteUser;
}

bool QVAssistantDatasource::assistantDataForHost(const QString &host, const QString &user, const QString &pass)
{
    const auto location = temporaryLocation(host, user, pass);
    // The definitions are attached only when the host returns them; the settings query goes ahead
    // either way.
    if (const auto definitions = RVBoxSystemHelper::configDefinitionsForPreferences(location))
        location->setConfigDefinition(*definitions);

    // The problem and block time are reset, so a successful try clears the reasons left by a
    // failed one.
    m_loginProblem = LoginProblem::None;
    m_loginBlockSeconds = 0;
    const QStringList values = RVBoxConnectionHelper::componentsArrayForVariables(settingVariables(), location);
    const auto session = location->sessionManager();
    if (!session || session->sessionResult() != QVSessionLoggedIn) {
        const int result = session ? session->sessionResult() : QVSessionNotTried;
        m_loginBlockSeconds = session ? session->blockSecondsLeft() : 0;
        // An unreadable answer comes first, then blocked and network errors; anything else counts
        // as refused.
        m_loginProblem = session && session->loginAnswerUnreadable() ? LoginProblem::Unreadable
            : result == QVSessionBlocked                             ? LoginProblem::Blocked
            : result == QVSessionNetworkError                        ? LoginProblem::NoAnswer
                                                                     : LoginProblem::Refused;
        return false;
    }
    // A logged-in user flagged with no admin rights is rejected and shown an alert, not just a
    // message on the login page.
    if (session->userRights() & RightBoxAdminNone) {
        m_loginProblem = LoginProblem::NoAdminRights;
        AlertParams alert;
        alert.title = tr_(QStringLiteral("Error"));
        alert.body = tr_(QStringLiteral("missingUserRightsAssistant")).arg(RVApplicationHelper::applicationBundleName());
        alert.ignoreErrorMessageShown = true;
        RVApplicationHelper::showAlertWithParams(alert);
        return false;
    }
    m_useMyFRITZ = false;
    m_useUserLogin = false;
    // A host that cannot tell its settings is not taken for a router.
    if (!RVBoxConnectionHelper::isValidQueryResult(values, static_cast<int>(settingVariables().size()))) {
        m_loginProblem = LoginProblem::NoValues;
        return false;
    }

    // The order is LKZPrefix, LKZ, OKZPrefix, OKZ.
    m_preferences.prefixis = { values[1], values[0], values[3], values[2] };
    m_preferences.dialPort = values[4];
    QString remoteUser;
    bool searchUser = false;
    // When the host is registered and enabled under the jasonii settings with both a name and an
    // email, those are used, with port 443 when none is set. Otherwise the ddns domain and the
    // remoteman port and user are used.
    if (values[12] == QLatin1String("1") && values[13] == QLatin1String("1") && !values[14].isEmpty()
        && !values[15].isEmpty()) {
        m_preferences.remoteHost = values[14];
        m_preferences.remoteSSLPort = values[8].isEmpty() ? QStringLiteral("443") : values[8];
        remoteUser = values[15];
        m_useMyFRITZ = true;
    } else {
        m_preferences.remoteHost = values[6];
        m_preferences.remoteSSLPort = values[8];
        remoteUser = values[10];
        m_needsRemoteHost = values[6].isEmpty();
        // Only an empty remoteman user name makes the method query the user list.
        searchUser = remoteUser.isEmpty();
    }
    // Compatibility mode "0", when the value is valid, switches to user login.
    if (RVBoxConnectionHelper::validQueryResult(values[16]) && values[16] == QLatin1String("0"))
        m_useUserLogin = true;
    m_preferences.host = host;
    m_preferences.userName = user;
    m_preferences.pass = pass;

    if (searchUser) {
        const QStringList users = RVBoxConnectionHelper::componentsArrayForVariables(userVariables(), location);
        if (!RVBoxConnectionHelper::isValidQueryResult(users, static_cast<int>(userVariables().size()))) {
            m_loginProblem = LoginProblem::NoValues;
            return false;
        }
        remoteUser = remoteUserFromUserValues(users);
    }
    m_preferences.remoteUser = remoteUser;
    // Remote access needs both a remote user and remoteman enabled set to "1".
    m_remoteAccessEnabled = !remoteUser.isEmpty() && values[9] == QLatin1String("1");
    // The summary names the telephone that rings first, not only its port number.
    m_preferences.dialPortName.clear();
    // If several extensions match the dial port, the last one's title is kept.
    for (const ExtensionEntry &phone : RVBoxPhoneHelper::getExtensionsFromBoxAndMerge({}, location)) {
        if (phone.intern == m_preferences.dialPort)
            m_preferences.dialPortName = phone.title;
    }
    return true;
}

} // namespace quorvel
