#pragma once

#include "QVPreferences.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// The argument of the WLAN and DECT switch threads: the location and the command name
// ("WLANon", "WLANoff", "WLAN2on", "WLAN2off", "WLAN5on", "WLAN5off", "DECTon", "DECToff").
struct WLANSwitchRequest
{
    std::shared_ptr<QVPreferences> prefs; // "Prefs"
    QString state;                        // "State"
};

// Router system operations for a location (class operations only): WLAN and DECT switches and
// their state, the interface language, the definition variables and the home-or-remote decision.
class RVBoxSystemHelper
{
public:
    // WLANStatus bits.
    enum WLANStatusBits : quint64 {
        StatusUnknown = 2,
        StatusNotRead = 4,
        Band24Off = 8,
        Band24On = 16,
        NoSecondBand = 32,
        Band5Off = 64,
        Band5On = 128,
    };
    // DECTStatus bits besides unknown and not read yet.
    enum DECTStatusBits : quint64 {
        DECTOff = 8,
        DECTOn = 16,
    };

    // Registers the state read with the utility class, so its background check runs it.
    static void registerServices();

    // Switches WLAN on a detached thread; the new state is announced with "WLANSTATUS".
    static void setWLANStatusInBackground(const WLANSwitchRequest &request);
    // Sets the expected state, sends the command, then reads the state back.
    static void threadSetWLANStatus(const WLANSwitchRequest &request);
    static void setDECTStatusInBackground(const WLANSwitchRequest &request);
    // Sets the expected DECT state and sends the command; the state is not read back.
    static void threadSetDECTStatus(const WLANSwitchRequest &request);
    // Reads the WLAN and DECT state of the location (the current one for nullptr), then posts
    // "WLANSTATUS" and "DECTSTATUS" on the calling thread.
    static void threadcheckWLANStatus(const std::shared_ptr<QVPreferences> &location);
    static quint64 getWLANStatus(const QStringList &values);
    static quint64 getDECTStatus(const QStringList &values);

    // The router's interface language folder, "de" when none is found.
    static QString requestBoxLanguageUsePreferences(const std::shared_ptr<QVPreferences> &location);
    // How a job writes what it learned into the location: by default at once. A job that can
    // be superseded hands one that writes only while the job still counts.
    using Store = std::function<void(const std::function<void()> &write)>;

    // Learns and stores ("BoxLanguage") the language when the location has none.
    static void setboxLanguageUsePreferences(const std::shared_ptr<QVPreferences> &location, const Store &store = {});

    // The definition variables from "config.def", else from "jason_boxinfo" (which marks the
    // location as newer firmware). Nothing when the router could not be asked.
    static std::optional<ConfigDefinition> configDefinitionsForPreferences(const std::shared_ptr<QVPreferences> &location);
    static std::optional<ConfigDefinition> configXMLDefinitionsForPreferences(const std::shared_ptr<QVPreferences> &location);
    // The variables of a "config.def" answer ("setvariable var:NAME 'value'" lines) and of a
    // "jason_boxinfo" answer ("<j:Name>value</j:Name>" elements).
    static ConfigDefinition definitionsFromConfigDef(const QString &answer);
    static ConfigDefinition definitionsFromBoxInfo(const QString &answer);
    // Remote access follows the home-network test when automatic remote access is on; the
    // definitions are learned once.
    static void checkNetworkEnvironmentForConfiguration(
        const std::shared_ptr<QVPreferences> &location, const Store &store = {});

    // The login digest: characters above U+00FF become ".", the text is taken as UTF-16LE and
    // its MD5 written as 32 lower-case hexadecimal digits.
    static QString md5ResponseFromString(const QString &text);

    // The router's user list (only the names and the rights fields), or nothing.
    static std::optional<QJsonObject> boxusersForConfiguration(const std::shared_ptr<QVPreferences> &location);
    // The rights fields of the user (names compared in upper case), the full rights of the
    // compatibility mode, or an empty map.
    static QMap<QString, QString> rightsForUser(
        const QString &userName, const std::shared_ptr<QVPreferences> &location);
    static QMap<QString, QString> rightsForUserInRecord(
        const QString &userName, const std::optional<QJsonObject> &record);

    // The current location's web-interface language.
    static QString getboxLanguage();
};

} // namespace quorvel
