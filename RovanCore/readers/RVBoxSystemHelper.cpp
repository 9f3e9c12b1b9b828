/*
 * Reads and switches a router's WLAN and DECT state, learns its interface language and definition
 * variables, and fetches its user rights, each through RVBoxConnectionHelper::dialWithAction or
 * componentsArrayForVariables against one location. The switch commands run on detached threads:
 * they write the expected state into the location, send the command, and for WLAN read the state
 * back. The read-back also reports to RouterOutage whether the router answered, then posts
 * "WLANSTATUS" and "DECTSTATUS". Jobs that learn the language, remote access or definitions write
 * through a Store callback, so a superseded job can drop its write.
 */
#include "RVBoxSystemHelper.h"

#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVBoxConnectionHelper.h"
#include "LateBoundServices.h"
#include "NotificationCenter.h"
#include "RVNetworkHelper.h"
#include "QVSessionManager.h"
#include "RegexAdditions.h"
#include "RouterOutage.h"
#include "RouterTypes.h"

#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <thread>

namespace quorvel {

Q_LOGGING_CATEGORY(lcSystem, "quorvel.router.system")

namespace {

// The order is fixed: getWLANStatus reads the bands from places 0 and 1, getDECTStatus reads DECT
// from place 2, and the SSIDs come from places 3 and 4.
const QStringList kStateVariables = {QStringLiteral("wlan:settings/ap_enabled"), QStringLiteral("wlan:settings/ap_enabled_scnd"),
                                     QStringLiteral("dect:settings/enabled"), QStringLiteral("wlan:settings/ssid"),
                                     QStringLiteral("wlan:settings/ssid_scnd")};

// The dispatcher's markers for "not sent or no answer" and "refused before sending".
bool isFailureMarker(const QString &answer)
{
    return answer == QLatin1String("-2") || answer == QLatin1String(" ");
}

// Each pattern starts and ends with ".*", so a match takes its whole line and the next one can
// only start at a line start: anchoring it there finds the same matches without trying every
// position inside each line (which, on a long line without a match, costs the square of its length).
ConfigDefinition definitionsFromMatches(const QString &answer, const Regex &pattern)
{
    ConfigDefinition definitions;
    // Place 0 of a match is the whole line, 1 the name and 2 the value, so shorter captures are
    // skipped.
    for (const QStringList &match : pattern.allCaptures(answer)) {
        if (match.size() >= 3)
            definitions.insert(match[1], match[2]);
    }
    return definitions;
}

// The language folder of the login page; nothing when the page could not be fetched.
std::optional<QString> askBoxLanguage(const std::shared_ptr<QVPreferences> &location)
{
    // The language is taken from the login page's menu paths, so this needs no login.
    const QString page = RVBoxConnectionHelper::dialWithAction(QStringLiteral("loginScreen"), QStringLiteral(""),
                                                               QStringLiteral(""), location);
    if (isFailureMarker(page))
        return std::nullopt;
    // Both groups are greedy, so the capture runs from the last "/html/" to the last "/menus/"
    // after it; a page linking ".../html/en/menus/..." gives "en".
    const QString language =
        RegexAdditions::stringByMatching(page, QStringLiteral(".*/html/(.*)/menus/.*")).value_or(QString());
    // A fetched page without such a path counts as German rather than as a failure.
    if (language.isEmpty())
        return QStringLiteral("de");
    // It goes into request parameters and page paths: only a language code is taken.
    static const QRegularExpression code(QStringLiteral("^[a-z]{2}$"));
    if (!code.match(language).hasMatch()) {
        qCWarning(lcSystem) << "interface language of the login page is no language code; left unset";
        return std::nullopt;
    }
    return language;
}

void written(const RVBoxSystemHelper::Store &store, const std::function<void()> &write)
{
    // Without a store the write runs at once on this thread; with one, the store decides whether
    // and when it runs.
    if (store)
        store(write);
    else
        write();
}

// Only what the rights need: no passwords or e-mail addresses of the router's users.
const QString kUserListQuery
    = QStringLiteral("?users=boxusers:settings/user/list(name,box_admin_rights,nas_rights,phone_rights,dial_rights)"
                     "&compatibility_mode=boxusers:settings/compatibility_mode");
} // namespace

QString RVBoxSystemHelper::md5ResponseFromString(const QString &text)
{
    return QVSessionManager::md5ResponseFromString(text);
}

std::optional<QJsonObject> RVBoxSystemHelper::boxusersForConfiguration(const std::shared_ptr<QVPreferences> &location)
{
    // The query names only the rights fields, so the answer carries nothing more about the users.
    const QString answer
        = RVBoxConnectionHelper::dialWithAction(QStringLiteral("userrights"), kUserListQuery, QString(), location);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    // Failure markers and any answer that is not a JSON object give nothing, which
    // rightsForUserInRecord treats as no record.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QMap<QString, QString> RVBoxSystemHelper::rightsForUserInRecord(
    const QString &userName, const std::optional<QJsonObject> &record)
{
    return QVSessionManager::rightsForUserInRecord(userName, record);
}

QMap<QString, QString> RVBoxSystemHelper::rightsForUser(
    const QString &userName, const std::shared_ptr<QVPreferences> &location)
{
    // Each call asks the router again; nothing is cached here.
    return rightsForUserInRecord(userName, boxusersForConfiguration(location));
}

void RVBoxSystemHelper::registerServices()
{
    // nullptr makes the check use whichever location is current when it runs.
    LateBoundServices::setWLANStatusCheck([] { threadcheckWLANStatus(nullptr); });
}

void RVBoxSystemHelper::setWLANStatusInBackground(const WLANSwitchRequest &request)
{
    // The request is captured by copy, so its shared pointer keeps the location alive for the
    // detached thread.
    std::thread([request] { threadSetWLANStatus(request); }).detach();
}

void RVBoxSystemHelper::threadSetWLANStatus(const WLANSwitchRequest &request)
{
    const std::shared_ptr<QVPreferences> &location = request.prefs;
    if (!location)
        return;
    const QString &state = request.state;
    // The dispatcher reads the expected state (bit 32) to know whether to switch the second band.
    quint64 status = location->WLANStatus();
    // For example, "WLAN2off" on a status of 144 (Band24On | Band5On) clears 16 and leaves 128. An
    // unknown command leaves the status as it was.
    if (state == QLatin1String("WLANon"))
        status = Band24On | Band5On;
    else if (state == QLatin1String("WLANoff"))
        status = Band24Off | Band5Off;
    else if (state == QLatin1String("WLAN2on"))
        status |= Band24On;
    else if (state == QLatin1String("WLAN2off"))
        status &= ~quint64(Band24On);
    else if (state == QLatin1String("WLAN5on"))
        status |= Band5On;
    else if (state == QLatin1String("WLAN5off"))
        status &= ~quint64(Band5On);
    location->setWLANStatus(status);
    // The command name itself is the action, also when none of the cases above matched it.
    RVBoxConnectionHelper::dialWithAction(state, QStringLiteral(""), QStringLiteral(""), location);
    // Reading back right away replaces the expected state with what the router reports.
    threadcheckWLANStatus(location);
}

void RVBoxSystemHelper::setDECTStatusInBackground(const WLANSwitchRequest &request)
{
    std::thread([request] { threadSetDECTStatus(request); }).detach();
}

void RVBoxSystemHelper::threadSetDECTStatus(const WLANSwitchRequest &request)
{
    const std::shared_ptr<QVPreferences> &location = request.prefs;
    if (!location)
        return;
    // Any command other than the two known ones is passed through unchanged as the port.
    QString port = request.state;
    if (request.state == QLatin1String("DECToff")) {
        location->setDECTStatus(DECTOff);
        port = QStringLiteral("0");
    } else if (request.state == QLatin1String("DECTon")) {
        location->setDECTStatus(DECTOn);
        port = QStringLiteral("1");
    }
    RVBoxConnectionHelper::dialWithAction(QStringLiteral("setDECT"), QStringLiteral(""), port, location);
}

void RVBoxSystemHelper::threadcheckWLANStatus(const std::shared_ptr<QVPreferences> &given)
{
    const std::shared_ptr<QVPreferences> location =
        given ? given : QVPreferencesManager::sharedManager().currentPreferences();
    if (location) {
        const QStringList values = RVBoxConnectionHelper::componentsArrayForVariables(kStateVariables, location);
        // The regular poll also tells whether the router answers at all; a certificate refused
        // as changed or waiting for the user's word is no silence (the pinning said what it is).
        const auto session = location->sessionManager();
        if (session && session->sessionResult() == QVSessionNetworkError && !session->certificateChanged()
            && !session->certificateUnconfirmed())
            RouterOutage::routerSilent(location->activeProfile(),
                location->locationName().isEmpty() ? location->hostName() : location->locationName());
        else if (!values.isEmpty())
            RouterOutage::routerAnswered(location->activeProfile());
        // Fewer than three values, as when the router did not answer, store StatusUnknown for
        // both.
        location->setWLANStatus(getWLANStatus(values));
        location->setDECTStatus(getDECTStatus(values));
        // The SSIDs are replaced only when all five values came back, so a short answer keeps the
        // previous names.
        if (values.size() >= 5) {
            location->setWlanSSID(values[3]);
            location->setWlanSSID_scnd(values[4]);
        }
    }
    // Posted even without a location, so listeners always learn that the check finished.
    NotificationCenter::defaultCenter().post(QStringLiteral("WLANSTATUS"));
    NotificationCenter::defaultCenter().post(QStringLiteral("DECTSTATUS"));
}

quint64 RVBoxSystemHelper::getWLANStatus(const QStringList &values)
{
    if (values.size() < 3)
        return StatusUnknown;
    // Any '1' in the text counts as on. For ["1", "0", "1"] this gives 16 + 64 = 80; an empty
    // second value gives 16 + 32 = 48.
    const quint64 first = values[0].contains(u'1') ? Band24On : Band24Off;
    quint64 second = NoSecondBand;
    if (values[1].contains(u'1'))
        second = Band5On;
    else if (values[1].contains(u'0'))
        second = Band5Off;
    // The bits are disjoint, so the sum is the same as their union.
    return first + second;
}

quint64 RVBoxSystemHelper::getDECTStatus(const QStringList &values)
{
    if (values.size() < 3)
        return StatusUnknown;
    // '1' is tested first, so a text holding both digits counts as on.
    if (values[2].contains(u'1'))
        return DECTOn;
    if (values[2].contains(u'0'))
        return DECTOff;
    return StatusUnknown;
}

QString RVBoxSystemHelper::requestBoxLanguageUsePreferences(const std::shared_ptr<QVPreferences> &location)
{
    // Both a failed fetch and a non-code language fall back to "de" here.
    return askBoxLanguage(location).value_or(QStringLiteral("de"));
}

void RVBoxSystemHelper::setboxLanguageUsePreferences(const std::shared_ptr<QVPreferences> &location, const Store &store)
{
    // A stored language is never asked again.
    if (!location || !location->boxLanguage().isEmpty())
        return;
    const std::optional<QString> language = askBoxLanguage(location);
    // Nothing is stored, so the empty language makes the next call try again.
    if (!language) {
        qCInfo(lcSystem) << "no interface language from the login page; it is asked again next time";
        return;
    }
    written(store, [&] {
        location->setBoxLanguage(*language);
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
        manager.saveLocationValue(*language, QStringLiteral("BoxLanguage"), manager.UIDForLocation(location.get()));
    });
}

std::optional<ConfigDefinition> RVBoxSystemHelper::configDefinitionsForPreferences(const std::shared_ptr<QVPreferences> &location)
{
    const QString answer = RVBoxConnectionHelper::dialWithAction(QStringLiteral("config.def"), QStringLiteral(""),
                                                                 QStringLiteral(""), location);
    // Only the dispatcher's markers count as no answer; an answer without variables goes on to the
    // fallback below.
    if (isFailureMarker(answer))
        return std::nullopt;
    const ConfigDefinition definitions = definitionsFromConfigDef(answer);
    // An empty parse means the router has no usable "config.def", so the JSON box info is asked.
    if (!definitions.isEmpty())
        return definitions;
    return configXMLDefinitionsForPreferences(location);
}

std::optional<ConfigDefinition> RVBoxSystemHelper::configXMLDefinitionsForPreferences(const std::shared_ptr<QVPreferences> &location)
{
    const QString answer = RVBoxConnectionHelper::dialWithAction(QStringLiteral("jason_boxinfo"), QStringLiteral(""),
                                                                 QStringLiteral(""), location);
    if (isFailureMarker(answer))
        return std::nullopt;
    // Any answer that is not a failure marker marks the location, before and regardless of what
    // parsing finds.
    location->setUseLUA(true);
    return definitionsFromBoxInfo(answer);
}

ConfigDefinition RVBoxSystemHelper::definitionsFromConfigDef(const QString &answer)
{
    // A line "setvariable var:Name 'value'" gives the name "Name" and the value "value".
    static const Regex pattern(QStringLiteral("(?m)^.*setvariable var:(.*) '(.*)'.*"));
    return definitionsFromMatches(answer, pattern);
}

ConfigDefinition RVBoxSystemHelper::definitionsFromBoxInfo(const QString &answer)
{
    // A line "<j:Name>value</j:Name>" gives the name "Name" and the value "value".
    static const Regex pattern(QStringLiteral("(?m)^.*<j:(.*)>(.*)</j:.*"));
    return definitionsFromMatches(answer, pattern);
}

void RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(
    const std::shared_ptr<QVPreferences> &location, const Store &store)
{
    if (!location)
        return;
    // The home-network test runs only when remote access is configured and automatic, and remote
    // access is switched on exactly when the location is not at home.
    if (location->isRemoteAccessConfigured() && location->autoRemoteAccess()) {
        const bool atHome = RVNetworkHelper::isAtHome(location);
        written(store, [&] { location->setRemoteAccess(!atHome); });
    }
    // Definitions are fetched only while the location has none, and kept only when the router was
    // reached.
    if (!location->hasConfigDefinition()) {
        if (const auto definitions = configDefinitionsForPreferences(location))
            written(store, [&] { location->setConfigDefinition(*definitions); });
    }
}

QString RVBoxSystemHelper::getboxLanguage()
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    // Without a current location the language is empty.
    return current ? current->boxLanguage() : QString();
}

} // namespace quorvel
