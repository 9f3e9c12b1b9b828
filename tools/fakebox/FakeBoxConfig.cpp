/*
 * Builds the router's configuration: default variables, a demo setup, and JSON parsing laid over a
 * base configuration. In fromJson, a present array replaces the whole list, variables are merged
 * key by key, and other keys override only when present and of a usable type. A name table maps
 * firmware kinds in both directions. findUser and passwordFor give the credential lookup used at
 * login, checking configured users before the remote-access user.
 */
#include "FakeBoxConfig.h"

#include <QJsonArray>

namespace quorvel::fakebox {

namespace {

struct KindName
{
    FirmwareKind kind;
    const char *name;
};

// Both conversions read this one table; the first match wins.
constexpr KindName kKindNames[] = {
    {FirmwareKind::Lua, "lua"},
    {FirmwareKind::LuaWithoutRights, "lua-without-rights"},
    {FirmwareKind::Webcm, "webcm"},
    {FirmwareKind::NoChallenge, "no-challenge"},
};

// Accepts a JSON string, or a number rendered as integer text (443 becomes "443"). Booleans, null
// and missing keys give the fallback.
QString text(const QJsonObject &json, const char *key, const QString &fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return fallback;
}

} // namespace

QString firmwareKindName(FirmwareKind kind)
{
    for (const KindName &entry : kKindNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    // An unknown kind gets an empty name.
    return {};
}

bool firmwareKindFromName(const QString &name, FirmwareKind *kind)
{
    for (const KindName &entry : kKindNames) {
        if (name == QLatin1String(entry.name)) {
            *kind = entry.kind;
            return true;
        }
    }
    // *kind stays untouched on an unknown name, so fromJson keeps the base firmware.
    return false;
}

QMap<QString, QString> defaultVariables()
{
    // Settings that hold an empty string are present with an empty value, unlike unknown names,
    // which read as a null string.
    return {
        {QStringLiteral("telcfg:settings/DialPort"), QStringLiteral("50")},
        {QStringLiteral("tr064:settings/enabled"), QStringLiteral("1")},
        {QStringLiteral("wlan:settings/ap_enabled"), QStringLiteral("1")},
        {QStringLiteral("wlan:settings/ap_enabled_scnd"), QStringLiteral("1")},
        {QStringLiteral("wlan:settings/ssid"), QStringLiteral("FakeBox")},
        {QStringLiteral("wlan:settings/ssid_scnd"), QStringLiteral("FakeBox 5GHz")},
        {QStringLiteral("dect:settings/enabled"), QStringLiteral("1")},
        {QStringLiteral("logic:status/nspver"), QStringLiteral("84.06.85")},
        {QStringLiteral("telcfg:settings/Phonebook/Entry/newid"), QStringLiteral("12")},
        // Dialing location, remote access and MyFRITZ! as a fresh router in Berlin reports them.
        {QStringLiteral("telcfg:settings/Location/LKZ"), QStringLiteral("49")},
        {QStringLiteral("telcfg:settings/Location/LKZPrefix"), QStringLiteral("00")},
        {QStringLiteral("telcfg:settings/Location/OKZ"), QStringLiteral("30")},
        {QStringLiteral("telcfg:settings/Location/OKZPrefix"), QStringLiteral("0")},
        {QStringLiteral("telcfg:settings/UseClickToDial"), QStringLiteral("1")},
        {QStringLiteral("ddns:settings/account0/domain"), QStringLiteral("")},
        {QStringLiteral("ddns:settings/account0/activated"), QStringLiteral("0")},
        {QStringLiteral("remoteman:settings/https_port"), QStringLiteral("443")},
        {QStringLiteral("remoteman:settings/enabled"), QStringLiteral("0")},
        {QStringLiteral("remoteman:settings/username"), QStringLiteral("")},
        {QStringLiteral("boxusers:settings/user/newid"), QStringLiteral("boxuser11")},
        {QStringLiteral("jasonii:settings/is_box_registered"), QStringLiteral("0")},
        {QStringLiteral("jasonii:settings/enabled"), QStringLiteral("0")},
        {QStringLiteral("jasonii:settings/dyndnsname"), QStringLiteral("")},
        {QStringLiteral("jasonii:settings/user_email"), QStringLiteral("")},
    };
}

// The one user shares its name and password with the remote-access credentials, so the same login
// works over HTTP and HTTPS. The traffic series have 20 samples each and rotate because
// movingTraffic is set.
FakeBoxConfig FakeBoxConfig::demo()
{
    FakeBoxConfig config;
    config.users = {makeUser(QStringLiteral("quorvel"), QStringLiteral("demo"))};
    config.remoteUser = QStringLiteral("quorvel");
    config.remotePassword = QStringLiteral("demo");
    config.variables.insert(QStringLiteral("telcfg:settings/MSN/Port0/Name"), QStringLiteral("Kitchen"));
    config.variables.insert(QStringLiteral("telcfg:settings/MSN/Port1/Name"), QStringLiteral("Office"));
    // Traffic of a household line: four upload queues, internet and television download.
    const QList<std::pair<const char *, const char *>> traffic = {
        {"queue2/current_bps", "1200,900,1500,800,1100,1300,700,900,1000,1200,800,950,1100,1000,900,1300,1200,1000,900,1100"},
        {"queue3/current_bps", "300,200,400,100,300,200,300,100,200,300,200,250,300,200,100,300,200,300,200,100"},
        {"queue4/current_bps", "2500,3000,2000,3500,2800,2200,2600,3100,2400,2900,2000,2500,2700,3000,2300,2600,2100,2800,3200,2400"},
        {"queue5/current_bps", "6000,7000,5500,8000,6500,7200,5800,6900,7500,6100,5600,6800,7100,6400,5900,7300,6600,6200,7000,5700"},
        {"queue6/current_bps", "1500,1000,2000,1200,1800,900,1600,1100,1400,1700,1300,1000,1500,1900,1200,1600,1100,1400,1800,1000"},
        {"stat/max_ds", "2500000"},
        {"stat/max_us", "40000"},
        {"stat/ds_current_bps", "900000,1200000,800000,1500000,1100000,950000,1300000,700000,1000000,1250000,850000,"
                                "1150000,1400000,900000,1050000,1200000,750000,1100000,1350000,950000"},
        {"stat/mc_current_bps", "300000,300000,310000,290000,300000,305000,300000,295000,300000,310000,300000,300000,"
                                "290000,300000,305000,300000,300000,295000,300000,300000"},
    };
    // The prefix makes these names eligible for rotation in variable(). The stat/max_* values lack
    // the current_bps suffix and stay fixed.
    for (const auto &[name, value] : traffic)
        config.variables.insert(QStringLiteral("nqos:settings/") + QLatin1String(name), QLatin1String(value));
    config.movingTraffic = true;
    // Field order is type, date, name, number, extension, line, duration, matching the order
    // fromJson reads.
    config.callList = {
        {QStringLiteral("1"), QStringLiteral("14.12.26 09:12"), QStringLiteral("Erika Mustermann"),
         QStringLiteral("030123456"), QStringLiteral("Kitchen"), QStringLiteral("987654"), QStringLiteral("0:03")},
        {QStringLiteral("2"), QStringLiteral("14.12.26 08:40"), QString(), QStringLiteral("01701234567"),
         QString(), QStringLiteral("987654"), QStringLiteral("0:00")},
        {QStringLiteral("4"), QStringLiteral("13.12.26 18:05"), QStringLiteral("Pizza Roma"),
         QStringLiteral("0309876543"), QStringLiteral("Office"), QStringLiteral("987654"), QStringLiteral("0:02")},
        {QStringLiteral("1"), QStringLiteral("13.12.26 11:30"), QString(), QStringLiteral("0897654321"),
         QStringLiteral("Office"), QStringLiteral("987655"), QStringLiteral("0:12")},
        {QStringLiteral("4"), QStringLiteral("12.12.26 20:01"), QStringLiteral("Max Mustermann"),
         QStringLiteral("040555666"), QStringLiteral("Kitchen"), QStringLiteral("987654"), QStringLiteral("0:25")},
    };
    return config;
}

BoxUser makeUser(const QString &name, const QString &password)
{
    // Fields other than name and password keep BoxUser's defaults.
    BoxUser user;
    user.name = name;
    user.password = password;
    return user;
}

FakeBoxConfig FakeBoxConfig::fromJson(const QJsonObject &json)
{
    return fromJson(json, FakeBoxConfig());
}

FakeBoxConfig FakeBoxConfig::fromJson(const QJsonObject &json, const FakeBoxConfig &base)
{
    FakeBoxConfig config = base;
    // A firmware name that is unknown or not a string leaves the base kind in place.
    if (json.contains(QLatin1String("firmware")))
        firmwareKindFromName(json.value(QLatin1String("firmware")).toString(), &config.firmware);
    // Even an empty array replaces the users, leaving none. A non-object entry, or a missing
    // field, keeps BoxUser's default for that field.
    if (json.value(QLatin1String("users")).isArray()) {
        config.users.clear();
        const QJsonArray users = json.value(QLatin1String("users")).toArray();
        for (const QJsonValue &value : users) {
            const QJsonObject u = value.toObject();
            BoxUser user;
            user.name = text(u, "name", user.name);
            user.password = text(u, "password", user.password);
            user.boxAdminRights = text(u, "box_admin_rights", user.boxAdminRights);
            user.nasRights = text(u, "nas_rights", user.nasRights);
            user.phoneRights = text(u, "phone_rights", user.phoneRights);
            user.dialRights = text(u, "dial_rights", user.dialRights);
            user.email = text(u, "email", user.email);
            user.uid = text(u, "uid", user.uid);
            config.users.append(user);
        }
    }
    config.compatibilityMode = text(json, "compatibility_mode", config.compatibilityMode);
    config.remoteUser = text(json, "remote_user", config.remoteUser);
    config.remotePassword = text(json, "remote_password", config.remotePassword);
    config.language = text(json, "language", config.language);
    config.productName = text(json, "product_name", config.productName);
    config.firmwareVersion = text(json, "firmware_version", config.firmwareVersion);
    // toBool and toInt with the base value as default keep that value when the key is missing or
    // has the wrong type.
    config.emptyDefinitions = json.value(QLatin1String("empty_definitions")).toBool(config.emptyDefinitions);
    // An entry that is not a number becomes 0.
    if (json.value(QLatin1String("block_times")).isArray()) {
        config.blockTimes.clear();
        const QJsonArray times = json.value(QLatin1String("block_times")).toArray();
        for (const QJsonValue &value : times)
            config.blockTimes.append(value.toInt());
    }
    config.sessionLifetimeSec = json.value(QLatin1String("session_lifetime")).toInt(config.sessionLifetimeSec);
    config.pbkdf2Login = json.value(QLatin1String("pbkdf2_login")).toBool(config.pbkdf2Login);
    config.prettyLoginAnswer = json.value(QLatin1String("pretty_login_answer")).toBool(config.prettyLoginAnswer);
    config.withoutWebcm = json.value(QLatin1String("without_webcm")).toBool(config.withoutWebcm);
    // true for the shell with its password field, "head" for a shell that is only a head.
    const QJsonValue currentLoginPage = json.value(QLatin1String("current_login_page"));
    // Any string turns the current page on; "head" sets head-only and any other string clears it.
    // A boolean leaves loginPageHeadOnly as in the base.
    if (currentLoginPage.isString()) {
        config.currentLoginPage = true;
        config.loginPageHeadOnly = currentLoginPage.toString() == QLatin1String("head");
    } else {
        config.currentLoginPage = currentLoginPage.toBool(config.currentLoginPage);
    }
    config.refuseSessions = json.value(QLatin1String("refuse_sessions")).toBool(config.refuseSessions);
    config.sessionCheckEnded = json.value(QLatin1String("session_check_ended")).toBool(config.sessionCheckEnded);
    config.callListChunkLines = json.value(QLatin1String("call_list_chunk_lines")).toInt(config.callListChunkLines);
    config.callListChunkDelayMs = json.value(QLatin1String("call_list_chunk_delay_ms")).toInt(config.callListChunkDelayMs);
    config.callListColumns = json.value(QLatin1String("call_list_columns")).toInt(config.callListColumns);
    config.callListCrLf = json.value(QLatin1String("call_list_crlf")).toBool(config.callListCrLf);
    config.callListFinalLineEnd
        = json.value(QLatin1String("call_list_final_line_end")).toBool(config.callListFinalLineEnd);
    // Keys present here overwrite, and all other base variables stay. A value that is not a string
    // is stored as the empty result of toString().
    const QJsonObject variables = json.value(QLatin1String("variables")).toObject();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        config.variables.insert(it.key(), it.value().toString());
    // An array replaces the whole list, and missing fields become empty text.
    if (json.value(QLatin1String("call_list")).isArray()) {
        config.callList.clear();
        const QJsonArray rows = json.value(QLatin1String("call_list")).toArray();
        for (const QJsonValue &value : rows) {
            const QJsonObject r = value.toObject();
            config.callList.append({text(r, "type", QString()), text(r, "date", QString()), text(r, "name", QString()),
                                    text(r, "number", QString()), text(r, "extension", QString()),
                                    text(r, "line", QString()), text(r, "duration", QString())});
        }
    }
    return config;
}

// With no users configured the result is null. An empty name picks the first user. Otherwise names
// compare case-insensitively, and the first match wins.
const BoxUser *FakeBoxConfig::findUser(const QString &name) const
{
    if (users.isEmpty())
        return nullptr;
    if (name.isEmpty())
        return &users.first();
    for (const BoxUser &user : users) {
        if (user.name.compare(name, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

// Configured users are checked first, then the remote user, which needs an exact, case-sensitive
// name. Example: with no users and remote user "r", the name "r" yields remotePassword.
bool FakeBoxConfig::passwordFor(const QString &name, QString *password) const
{
    if (const BoxUser *user = findUser(name)) {
        *password = user->password;
        return true;
    }
    if (!remoteUser.isEmpty() && name == remoteUser) {
        *password = remotePassword;
        return true;
    }
    return false;
}

} // namespace quorvel::fakebox
