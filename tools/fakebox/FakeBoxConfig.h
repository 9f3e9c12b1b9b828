#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace quorvel::fakebox {

// The generations of router firmware the simulator can play. They differ in how a client logs in
// and which pages and services answer.
enum class FirmwareKind {
    // "/login_sid.lua" with challenge and a rights element; LUA pages, "/query.lua",
    // "/jason_boxinfo.xml" and TR-064 (no "/html/config.def").
    Lua,
    // "/login_sid.lua" has a challenge but no rights element, so clients fall back to the older
    // "/cgi-bin/webcm" login; otherwise like Lua.
    LuaWithoutRights,
    // No "/login_sid.lua"; the challenge login runs through "/cgi-bin/webcm" with
    // "login_sid.xml"; "query.txt" and "/html/config.def" answer.
    Webcm,
    // No challenge anywhere: every request carries "login:command/password".
    NoChallenge,
};

QString firmwareKindName(FirmwareKind kind);
bool firmwareKindFromName(const QString &name, FirmwareKind *kind);

// One user of the router's web interface. Rights are the router's texts: "0" none, "3" home
// network only, "5" home network and internet.
struct BoxUser
{
    QString name;
    QString password;
    QString boxAdminRights = QStringLiteral("5");
    QString nasRights = QStringLiteral("5");
    QString phoneRights = QStringLiteral("5");
    QString dialRights = QStringLiteral("5");
    QString email;
    // "boxusers:settings/user<n>/UID"; "" gives "boxuser" plus ten more than the list position.
    QString uid;
};

// One line of the router's call list, written as the router writes it.
struct CallListEntry
{
    QString type;     // "1" incoming, "2" missed, "3" outgoing, "4" active outgoing
    QString date;     // "dd.MM.yy HH:mm"
    QString name;
    QString number;
    QString extension;
    QString line;     // own number
    QString duration; // "h:mm"

    bool operator==(const CallListEntry &) const = default;
};

// Ports the simulator listens on. 0 means "pick a free port at start".
struct FakeBoxPorts
{
    quint16 http = 80;
    quint16 tr064 = 49000;
    quint16 https = 443;
    quint16 callMonitor = 1012;

    static FakeBoxPorts real() { return {}; }
    static FakeBoxPorts any() { return {0, 0, 0, 0}; }
};

// Router variables a fresh simulator answers with.
QMap<QString, QString> defaultVariables();

BoxUser makeUser(const QString &name, const QString &password);

struct FakeBoxConfig
{
    FirmwareKind firmware = FirmwareKind::Lua;
    // The first user is the one a login without user name gets.
    QList<BoxUser> users = {makeUser(QStringLiteral("admin"), QStringLiteral("secret"))};
    // "boxusers:settings/compatibility_mode": "1" when the router still allows a password-only
    // login.
    QString compatibilityMode = QStringLiteral("0");
    // Remote access over HTTPS: Basic authorization and the remote login use this pair.
    QString remoteUser = QStringLiteral("remote");
    QString remotePassword = QStringLiteral("remotesecret");
    // TR-064 Digest user when the configured user list is password-only.
    QString tr064DefaultUser = QStringLiteral("dslf-config");
    // BlockTime announced after the n-th refused login in a row (the last value repeats).
    QList<int> blockTimes = {0, 2, 4, 8, 16, 32, 64, 128, 256};
    // Seconds a session stays valid after its last use.
    int sessionLifetimeSec = 1200;
    // Login as current firmware offers it: "/login_sid.lua?version=2" hands out the PBKDF2
    // challenge "2$<iter1>$<salt1>$<iter2>$<salt2>" instead of the MD5 one.
    bool pbkdf2Login = false;
    // The login document over several indented lines, as some firmware sends it.
    bool prettyLoginAnswer = false;
    // No "/cgi-bin/webcm" at all: every request there gets a 404, as on current firmware.
    bool withoutWebcm = false;
    // A request without a live session gets the script-built login page of current firmware
    // (a shell with <password-input id="uiPass">) instead of the server-rendered one.
    bool currentLoginPage = false;
    // With currentLoginPage: the shell is only a head that loads the login script as a module,
    // without any password field in what arrives.
    bool loginPageHeadOnly = false;
    // Logins succeed and hand out session ids, but no page takes them: every request behind the
    // login gets the login page, as from a router that ends each session at once.
    bool refuseSessions = false;
    // Asked whether a session id still holds ("/login_sid.lua?sid=..."), the router always says
    // it has ended, even for the id it handed out a moment ago: a broken session check.
    bool sessionCheckEnded = false;
    // Interface language folder ("/html/<lang>/menus/...").
    QString language = QStringLiteral("de");
    // Router variables served by "query.txt" and "/query.lua".
    QMap<QString, QString> variables = defaultVariables();
    // The traffic counters' sample lists ("nqos:settings/.../current_bps", newest first) move on
    // by one sample per second of the router's clock, as on a router carrying traffic: the
    // lists above are the pattern they cycle through.
    bool movingTraffic = false;
    // Variables of "/html/config.def" and "/jason_boxinfo.xml".
    QString productName = QStringLiteral("FRITZ!Box Fon WLAN 7390");
    QString firmwareVersion = QStringLiteral("84.06.85");
    // "/html/config.def" and "/jason_boxinfo.xml" answer without a single definition.
    bool emptyDefinitions = false;
    QList<CallListEntry> callList;
    // When not empty, served as the call list instead of the rows above (for odd lists).
    QString callListText;
    // Lines of the call list sent per HTTP chunk, and the pause before each further chunk (0 sends
    // them all at once; a pause lets a client stop reading early, as on a slow router).
    int callListChunkLines = 2;
    int callListChunkDelayMs = 0;
    // How the list is written: seven columns, or eight as FRITZ!OS 7.90 and later write it (the
    // country or area of the number after the number, left empty here); lines ending in LF or
    // CR LF; the last line with its line end or without.
    int callListColumns = 7;
    bool callListCrLf = false;
    bool callListFinalLineEnd = true;

    // A modest router with one user and a few calls, used by the demo and as test default.
    static FakeBoxConfig demo();
    // Reads a scenario file's JSON; unknown keys are ignored, missing ones keep defaults.
    static FakeBoxConfig fromJson(const QJsonObject &json);
    static FakeBoxConfig fromJson(const QJsonObject &json, const FakeBoxConfig &base);

    const BoxUser *findUser(const QString &name) const;
    // The password the router accepts for a login name ("" picks the first user); remote
    // credentials count as a user too.
    bool passwordFor(const QString &name, QString *password) const;
};

} // namespace quorvel::fakebox
