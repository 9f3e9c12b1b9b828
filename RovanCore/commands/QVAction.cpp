#include "QVAction.h"

#include "ApplicationAlerts.h"
#include "ApplicationNames.h"
#include "AlertParams.h"
#include "AtomicFile.h"
#include "LocalizedStrings.h"
#include "PrivateFiles.h"
#include "PropertyList.h"
#include "QVErrorManager.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "RVBoxConnectionHelper.h"
#include "RVNetworkHelper.h"
#include "RVSOAPConnection.h"
#include "RVStringHelper.h"
#include "RegexAdditions.h"
#include "RouterPorts.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcAction, "quorvel.router.action")

namespace quorvel {

namespace {

const QString kWebcm = QStringLiteral("/cgi-bin/webcm");
const QString kClickToDial = QStringLiteral("&telcfg:settings/UseClickToDial=1&telcfg:command/Dial=");
const QString kHangup = QStringLiteral("&telcfg:command/Dial=&telcfg:command/Hangup=");
const QString kVoipService = QStringLiteral("X_VoIP:1");
const QString kVoipControl = QStringLiteral("x_voip");

QString enc(const QString &value)
{
    return RVStringHelper::urlencode(value);
}

void setTR064(QVAction::RequestDescription &d, const QString &service, const QString &control, const QString &action,
    const QString &body)
{
    d.tr064 = true;
    d.service = service;
    d.control = control;
    d.action = action;
    d.actionBody = body;
}

void dialNumber(QVAction::RequestDescription &d, const QString &number)
{
    setTR064(
        d, kVoipService, kVoipControl, QStringLiteral("X_AVM-DE_DialNumber"), RVSOAPConnection::dialNumberBody(number));
}

void dialHangup(QVAction::RequestDescription &d)
{
    setTR064(d, kVoipService, kVoipControl, QStringLiteral("X_AVM-DE_DialHangup"), RVSOAPConnection::dialHangupBody());
}

void webcm(QVAction::RequestDescription &d, const QString &parameters)
{
    d.path = kWebcm;
    d.parameters = parameters;
}

void lua(QVAction::RequestDescription &d, const QString &page, bool withExpected = true)
{
    d.path = page;
    if (withExpected)
        d.expected = QStringLiteral("<!-- pagename:") + page + QStringLiteral("-->");
}

void getUtf8(QVAction::RequestDescription &d, const QString &path, const QString &parameters)
{
    d.get = true;
    d.utf8 = true;
    d.path = path;
    d.parameters = parameters;
}

QUrl tr064Address(const QVPreferences &location, const QString &control)
{
    if (location.remoteAccess())
        return QUrl(location.currentHostnameWithPort() + QStringLiteral("/tr064/upnp/control/") + control);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(RouterExchange::hostOf(location.hostName()));
    url.setPort(RouterPorts::tr064.load());
    url.setPath(QStringLiteral("/upnp/control/") + control);
    return url;
}

// One request of a caller: the outermost command on a thread, with the commands it runs inside
// (port check, restore, the repeat). It gets at most one new login after the router said the
// session ended, and one repeat.
struct RequestBudget
{
    int depth = 0;
    bool loggedInAgain = false;
};
thread_local RequestBudget t_request;

class RequestScope
{
public:
    RequestScope()
    {
        if (t_request.depth++ == 0)
            t_request.loggedInAgain = false;
    }
    ~RequestScope() { --t_request.depth; }
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
};

void showError(const QString &body, std::optional<bool> ignoreErrorMessageShown = std::nullopt)
{
    ApplicationAlerts::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), body, ignoreErrorMessageShown });
}

} // namespace

QString QVAction::dialAlphabet(const QString &number)
{
    QString dialable;
    for (const QChar c : number) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') || c == QLatin1Char('#')
            || c == QLatin1Char('+'))
            dialable.append(c);
    }
    return dialable;
}

QString QVAction::redactedForDebug(const QString &text)
{
    // Names of fields that carry a secret: session ids, passwords, login responses, WLAN keys.
    // "sid" stands as a word of its own, so that "ssid" (the WLAN name) is kept.
    static const QString secret = QStringLiteral("(?:(?<![a-z0-9])sid(?![a-z])|pass(?:word|wd|phrase)|response|psk\\w*"
                                                 "|wpa_?key|wep_?key|key_?value|secret)");
    static const QString name = QStringLiteral("[\\w:./\\[\\]-]*") + secret + QStringLiteral("[\\w:./\\[\\]-]*");
    constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;

    // Form fields of a page: the value of an input that is a password field or has a secret name.
    static const QRegularExpression inputTag(QStringLiteral("<(?:input|password-input)\\b[^>]*>"), caseless);
    static const QRegularExpression secretInput(
        QStringLiteral("\\b(?:(?:name|id)\\s*=\\s*[\"']?") + name + QStringLiteral("|type\\s*=\\s*[\"']?password\\b)"),
        caseless);
    static const QRegularExpression valueAttribute(
        QStringLiteral("(\\bvalue\\s*=\\s*)(?:\"[^\"]*\"|'[^']*'|[^\\s>]*)"), caseless);
    QString redacted;
    qsizetype copied = 0;
    for (auto it = inputTag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        QString element = tag.captured(0);
        if (!element.contains(secretInput))
            continue;
        element.replace(valueAttribute, QStringLiteral("\\1\"***\""));
        redacted += QStringView(text).mid(copied, tag.capturedStart(0) - copied) + element;
        copied = tag.capturedEnd(0);
    }
    redacted += QStringView(text).mid(copied);

    // <SID>...</SID> and alike.
    static const QRegularExpression element(
        QStringLiteral("<(") + name + QStringLiteral(")>[^<]*</\\1>"), caseless);
    redacted.replace(element, QStringLiteral("<\\1>***</\\1>"));
    // "sid":"...", 'sid': '...', sid: "...", var sid = "..." in JSON and scripts.
    static const QRegularExpression assignment(QStringLiteral("([\"']?") + name
            + QStringLiteral("[\"']?\\s*[:=]\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*')"),
        caseless);
    redacted.replace(assignment, QStringLiteral("\\1\"***\""));
    // sid=..., password=..., login:command/response=... in addresses and form bodies.
    static const QRegularExpression field(QStringLiteral("(") + name + QStringLiteral("=)(?![\"'])[^&\\s\"'<>]*"), caseless);
    redacted.replace(field, QStringLiteral("\\1***"));
    return redacted;
}

quint32 QVAction::neededDialBoxAdminForConfig(const QVPreferences &location)
{
    return location.remoteAccess() ? RightBoxAdminRemote : RightBoxAdminLocal;
}

quint32 QVAction::neededPhoneRightForConfig(const QVPreferences &location)
{
    return location.remoteAccess() ? QVSessionRightPhoneRemote : QVSessionRightPhoneLocal;
}

quint32 QVAction::neededDialRightForConfig(const QVPreferences &location)
{
    return location.remoteAccess() ? QVSessionRightDialRemote : QVSessionRightDialLocal;
}

QString QVAction::debugUserRight(quint32 rights)
{
    struct Name
    {
        quint32 bit;
        const char *name;
    };
    static const Name names[] = {
        { RightBoxAdminNone, "RightBoxAdminNone" },
        { RightBoxAdminLocal, "RightBoxAdminLocal" },
        { RightBoxAdminRemote, "RightBoxAdminRemote" },
        { RightNASNone, "RightNASNone" },
        { RightNASLocal, "RightNASLocal" },
        { RightNASRemote, "RightNASRemote" },
        { QVSessionRightDialNone, "QVSessionRightDialNone" },
        { QVSessionRightDialLocal, "QVSessionRightDialLocal" },
        { QVSessionRightDialRemote, "QVSessionRightDialRemote" },
        { QVSessionRightPhoneNone, "QVSessionRightPhoneNone" },
        { QVSessionRightPhoneLocal, "QVSessionRightPhoneLocal" },
        { QVSessionRightPhoneRemote, "QVSessionRightPhoneRemote" },
        { RightTR064, "RightTR064" },
    };
    QString text;
    for (const Name &name : names) {
        if (rights & name.bit)
            text += QLatin1String(name.name) + QLatin1Char(' ');
    }
    return text;
}

QVAction::RequestDescription QVAction::describe(const QString &action, const QString &number, const QString &port,
    const QVPreferences &location, int luaType, int csvType, bool webcmMissing)
{
    RequestDescription d;
    // A router without "/cgi-bin/webcm" has only the newer pages, whatever the location knows.
    const bool newer = location.useLUA() || webcmMissing;
    const QString lang = location.boxLanguage();
    const QString &c = action;
    auto is = [&c](const char *name) { return c == QLatin1String(name); };

    if (is("login")) {
        d.menuPage = true;
    } else if (is("loginScreen")) {
        webcm(d, QStringLiteral("getpage=../html/logincheck.html"));
    } else if (is("passcheck")) {
        webcm(d, QString());
        d.menuPage = true;
    } else if (is("call")) {
        if (newer) {
            d.portCheck = port;
            dialNumber(d, dialAlphabet(number));
        } else {
            webcm(
                d, QStringLiteral("&telcfg:settings/DialPort=") + enc(port) + kClickToDial + enc(dialAlphabet(number)));
        }
    } else if (is("cancelCall")) {
        if (newer)
            dialHangup(d);
        else
            webcm(d,
                QStringLiteral("&telcfg:settings/DialPort=") + enc(port)
                    + QStringLiteral("&telcfg:settings/UseClickToDial=1") + kHangup);
    } else if (is("testExtension")) {
        if (newer) {
            d.portCheck = QStringLiteral("50");
            dialNumber(d, QStringLiteral("**") + dialAlphabet(port));
        } else {
            webcm(d, QStringLiteral("&telcfg:settings/DialPort=50") + kClickToDial + QStringLiteral("**") + enc(port));
        }
    } else if (is("cancelTestExtension")) {
        if (newer) {
            d.portCheck = QStringLiteral("50");
            dialHangup(d);
        } else {
            webcm(d,
                QStringLiteral("&telcfg:settings/DialPort=") + enc(port)
                    + QStringLiteral("&telcfg:settings/UseClickToDial=1") + kHangup);
        }
    } else if (is("CALLon") || is("CALLoff")) {
        const QString code = is("CALLon") ? QStringLiteral("#96*5*") : QStringLiteral("#96*4*");
        if (newer) {
            d.portCheck = QStringLiteral("50");
            dialNumber(d, code);
        } else {
            webcm(d, QStringLiteral("&telcfg:settings/DialPort=50") + kClickToDial + code);
        }
        d.restore = true;
    } else if (is("restoreCall")) {
        if (newer)
            dialHangup(d);
        else
            webcm(d, QStringLiteral("&telcfg:settings/DialPort=50&telcfg:settings/UseClickToDial=1") + kHangup);
    } else if (is("setPhonePort")) {
        d.path = QStringLiteral("/fon_num/dial_foncalls.lua");
        d.parameters = QStringLiteral("&clicktodial=on&port=") + enc(port) + QStringLiteral("&btn_apply=");
    } else if (is("WLANon") || is("WLANoff")) {
        const QChar v = is("WLANon") ? QLatin1Char('1') : QLatin1Char('0');
        if (newer)
            d.wlanPair = true;
        else
            webcm(d,
                QStringLiteral("&wlan:settings/ap_enabled=") + v + QStringLiteral("&wlan:settings/ap_enabled_scnd=")
                    + v);
    } else if (is("WLAN2on") || is("WLAN2off")) {
        const bool on = is("WLAN2on");
        if (newer)
            setTR064(d, QStringLiteral("WLANConfiguration:1"), QStringLiteral("wlanconfig1"),
                QStringLiteral("SetEnable"), RVSOAPConnection::setEnableBody(on));
        else
            webcm(d, QStringLiteral("&wlan:settings/ap_enabled=") + (on ? QLatin1Char('1') : QLatin1Char('0')));
    } else if (is("WLAN5on") || is("WLAN5off")) {
        const bool on = is("WLAN5on");
        if (newer)
            setTR064(d, QStringLiteral("WLANConfiguration:2"), QStringLiteral("wlanconfig2"),
                QStringLiteral("SetEnable"), RVSOAPConnection::setEnableBody(on));
        else
            webcm(d, QStringLiteral("&wlan:settings/ap_enabled_scnd=") + (on ? QLatin1Char('1') : QLatin1Char('0')));
    } else if (is("refreshFoncalls")) {
        if (newer) {
            d.path = QStringLiteral("/fon_num/foncalls_list.lua");
            d.parameters = QStringLiteral("&usejournal=on&refresh=&callstab=all");
        } else if (luaType & 2) {
            webcm(d, QStringLiteral("&telcfg:settings/RefreshJournal=:-)&var%3Apagename=foncalls"));
        } else {
            webcm(d,
                QStringLiteral("&var%3Alang%3D") + lang
                    + QStringLiteral("&var%3Amenu%3Dfon&var%3Apagename%3Dfoncalls"));
            d.expected = QStringLiteral("name=\"var:pagename\" value=\"foncalls\"");
            d.menuPage = true;
        }
    } else if (is("csv")) {
        if (csvType & 2) {
            d.path = QStringLiteral("/fon_num/foncalls_list.lua?csv=");
            d.utf8 = true;
        } else {
            QString page;
            if (!port.isEmpty())
                page = QStringLiteral("getpage=") + enc(port);
            else if (lang == QLatin1String("de"))
                page = QStringLiteral("getpage=..%2Fhtml%2Fde%2FFRITZ%21Box_Anrufliste.csv");
            else
                page = QStringLiteral("getpage=..%2Fhtml%2Fen%2FFRITZ%21Box_Calllist.csv");
            webcm(d,
                page
                    + QStringLiteral("&telcfg:settings/RefreshJournal=:-)&telcfg:command/RefreshJournal=:-)"
                                     "&telcfg:settings/UseJournal=1"));
        }
        d.expected = QStringLiteral("sep=;");
        d.answerKind = RequestDescription::AnswerKind::Csv;
    } else if (is("query")) {
        if (newer) {
            getUtf8(d, QStringLiteral("/query.lua"), number);
            d.neededRight = neededDialBoxAdminForConfig(location);
            d.answerKind = RequestDescription::AnswerKind::Json;
        } else {
            webcm(d, number + QStringLiteral("&getpage=../html/query.txt"));
            d.utf8 = true;
            d.answerKind = RequestDescription::AnswerKind::Text;
        }
    } else if (is("userrights")) {
        getUtf8(d, QStringLiteral("/query.lua"), number);
        d.answerKind = RequestDescription::AnswerKind::Json;
    } else if (is("config.def")) {
        d.get = true;
        d.path = QStringLiteral("/html/config.def");
        d.needsSession = false;
    } else if (is("jason_boxinfo")) {
        d.get = true;
        d.path = QStringLiteral("/jason_boxinfo.xml");
        d.needsSession = false;
    } else if (is("model_firmware")) {
        webcm(d,
            QStringLiteral("&getpage=../html/query.txt&var:cnt=1")
                + RVBoxConnectionHelper::stringForQueryVariable(QStringLiteral("logic:status/nspver"), 0, false));
    } else if (is("getWLAN")) {
        if (luaType & 1) {
            lua(d, QStringLiteral("/wlan/wlan_settings.lua"));
        } else {
            d.parameters
                = QStringLiteral("&var%3Alang=") + lang + QStringLiteral("&var%3Apagename=common&var%3Amenu=wlan");
            d.expected = QStringLiteral("name=\"var:pagename\" value=\"common\"");
            d.menuPage = true;
        }
    } else if (is("guestwlan")) {
        d.path = QStringLiteral("/wlan/guest_access.lua");
        d.parameters = number;
    } else if (is("boxLanguage")) {
        if (luaType & 1)
            lua(d, QStringLiteral("/home/home.lua"));
        else
            webcm(d,
                lang == QLatin1String("de") ? QStringLiteral("&var%3Alang=de&var%3Amenu=home&var%3Apagename=home")
                                            : QStringLiteral("&var%3Alang=en&var%3Amenu=home&var%3Apagename=home"));
    } else if (is("firmware")) {
        if (luaType & 1)
            lua(d, QStringLiteral("/system/update.lua"));
        else
            webcm(
                d, QStringLiteral("&var%3Alang=") + lang + QStringLiteral("&var%3Apagename=update&var%3Amenu=system"));
    } else if (is("filter")) {
        if (luaType & 2) {
            lua(d, QStringLiteral("/fon_num/callthrough.lua"));
        } else {
            webcm(d, QStringLiteral("&var%3Alang=") + lang + QStringLiteral("&var%3Apagename=isdn&var%3Amenu=fon"));
            d.expected = QStringLiteral("name=\"var:pagename\" value=\"isdn\"");
            d.menuPage = true;
        }
    } else if (is("refreshDiversity")) {
        if (newer)
            d.notForNewerFirmware = true;
        else
            webcm(d, QStringLiteral("&telcfg:command/RefreshDiversity="));
    } else if (is("querylua")) {
        getUtf8(d, QStringLiteral("/query.lua"), number);
        d.neededRight = neededDialBoxAdminForConfig(location);
        d.answerKind = RequestDescription::AnswerKind::Json;
    } else if (is("fonbuch")) {
        if (newer) {
            lua(d, QStringLiteral("/fon_num/fonbook_entry.lua"));
            d.parameters = number;
        } else {
            webcm(d,
                QStringLiteral("&var%3Alang=") + lang + QStringLiteral("&var%3Apagename=fonbuch2&var%3Amenu=home&")
                    + number);
            d.menuPage = true;
        }
    } else if (is("newfonbuchentry")) {
        const QString variable = QStringLiteral("telcfg:settings/Phonebook/Entry/newid");
        if (newer) {
            getUtf8(d, QStringLiteral("/query.lua"), RVBoxConnectionHelper::stringForQueryVariable(variable, 0, true));
            d.neededRight = neededDialBoxAdminForConfig(location);
        } else {
            webcm(d,
                QStringLiteral("&getpage=../html/query.txt&var:cnt=1")
                    + RVBoxConnectionHelper::stringForQueryVariable(variable, 0, false));
        }
    } else if (is("rulall")) {
        if (luaType & 2) {
            lua(d, QStringLiteral("/fon_num/rul_list.lua"));
            d.utf8 = true;
        } else {
            webcm(d, QStringLiteral("&var%3Alang=") + lang + QStringLiteral("&var%3Apagename=rulall&var%3Amenu=fon"));
            d.expected = QStringLiteral("onclick=\"uiDoNewRul(");
            d.menuPage = true;
        }
    } else if (is("setruf") || is("setruflua") || is("delruf") || is("setcmd") || is("addruf")) {
        webcm(d, number);
    } else if (is("wakeonlan")) {
        webcm(d, QStringLiteral("&wakeup:settings/mac=") + enc(number));
    } else if (is("systemlog")) {
        if (luaType & 1) {
            getUtf8(d, QStringLiteral("/system/syslog.lua?tab="), enc(number));
        } else {
            webcm(d, QStringLiteral("&var%3Apagename=syslog&var%3Amenu=system&logger:settings/filter=") + enc(port));
            d.utf8 = true;
            d.expected = QStringLiteral("\"system\"/\"syslog\" -->");
            d.menuPage = true;
        }
    } else if (is("systemlog_old")) {
        webcm(d, QStringLiteral("&var%3Apagename=syslog&var%3Amenu=system&logger:settings/filter=") + enc(number));
        d.utf8 = true;
    } else if (is("smart_getcmd")) {
        QString parameters = QStringLiteral("&switchcmd=") + enc(number);
        if (!port.isEmpty())
            parameters += QStringLiteral("&ain=") + enc(port);
        getUtf8(d, QStringLiteral("/webservices/homeautoswitch.lua"), parameters);
    } else if (is("smart")) {
        getUtf8(d, QStringLiteral("/net/home_auto_overview.lua"), QString());
    } else if (is("smartswitch")) {
        if (newer) {
            getUtf8(d, QStringLiteral("/webservices/homeautoswitch.lua"),
                QStringLiteral("&switchcmd=")
                    + (number == QLatin1String("1") ? QStringLiteral("setswitchon") : QStringLiteral("setswitchoff"))
                    + QStringLiteral("&ain=") + enc(port));
        } else {
            d.path = QStringLiteral("/net/home_auto_query.lua");
            d.parameters = QStringLiteral("&command=SwitchOnOff&value_to_set=") + enc(number) + QStringLiteral("&id=")
                + enc(port) + QStringLiteral("&xhr=1");
        }
    } else if (is("smartstats")) {
        d.get = true;
        d.path = QStringLiteral("/net/home_auto_query.lua");
        d.parameters = QStringLiteral("&command=EnergyStats_10&id=") + enc(port) + QStringLiteral("&xhr=1");
    } else if (is("startSendingFax")) {
        d.get = true;
        d.path = QStringLiteral("/fon_devices/fax_send.lua");
        d.parameters = QStringLiteral("&progress=start");
    } else if (is("faxStatus")) {
        d.get = true;
        d.path = QStringLiteral("/fon_devices/fax_send.lua");
        d.parameters = QStringLiteral("&useajax=1&query=refresh&xhr=1");
    } else if (is("setDECT")) {
        if (newer) {
            d.path = QStringLiteral("/dect/dect_settings.lua");
            d.parameters = port == QLatin1String("0") ? QStringLiteral("&dect_assi=0&btnSave=")
                                                      : QStringLiteral("&dect_activ=on&dect_pin=****&btnSave=");
        } else {
            webcm(d, QStringLiteral("&dect:settings/enabled=") + enc(port));
        }
    }
    // Any other name: a logged-in request to the base address that only refreshes the session.
    return d;
}

// A command's answer: a text (a marker, a TR-064 answer) or the bytes the router sent, decoded
// only when the text is asked for. The checks on every answer search the bytes, so a download
// handed on as bytes is never decoded whole.
class QVAction::Answer
{
public:
    // Implicit: a marker is an answer.
    Answer(QString text) : m_text(std::move(text)), m_decoded(true) { }
    Answer(RouterExchange::Outcome outcome, RouterExchange::Encoding encoding)
        : m_encoding(encoding), m_status(outcome.status), m_failed(outcome.failed)
    {
        if (outcome.failed || !outcome.responded || outcome.tooLarge) {
            m_text = RouterExchange::answerText(outcome, encoding);
            m_decoded = true;
        } else {
            m_bytes = std::move(outcome.bytes);
        }
    }

    const QString &text() const
    {
        if (!m_decoded) {
            m_text = RouterExchange::decode(m_bytes, m_encoding);
            m_decoded = true;
        }
        return m_text;
    }
    Download download() const
    {
        if (m_bytes.isNull() && m_decoded)
            return { m_text.isNull() ? QByteArray() : m_text.toUtf8(), RouterExchange::Encoding::Utf8 };
        return { m_bytes, m_encoding };
    }

    bool contains(const QString &needle) const
    {
        if (m_decoded)
            return m_text.contains(needle);
        // The texts looked for are ASCII: found in the bytes exactly where found in their text.
        const std::optional<QByteArray> encoded = RouterExchange::encode(needle, m_encoding);
        return encoded && QByteArrayView(m_bytes).contains(*encoded);
    }
    bool isLoginPage() const
    {
        if (m_decoded)
            return isRouterLoginPage(m_text);
        if (contains(loginPageMarker()))
            return true;
        // The current page's pattern needs "-input" in some case: only then is the text needed.
        const QLatin1StringView bytes(m_bytes.constData(), m_bytes.size());
        return bytes.contains(QLatin1StringView("-input"), Qt::CaseInsensitive) && isRouterLoginPage(text());
    }

    int status() const { return m_status; }
    bool failed() const { return m_failed; }
    // The beginning of the answer, enough to tell its kind; a long download is not decoded whole.
    QString head() const
    {
        if (m_decoded)
            return m_text.left(kHeadLength);
        return RouterExchange::decode(m_bytes.left(kHeadLength), m_encoding);
    }
    qsizetype size() const { return m_decoded ? m_text.size() : m_bytes.size(); }

private:
    static constexpr qsizetype kHeadLength = 512;
    QByteArray m_bytes;
    RouterExchange::Encoding m_encoding = RouterExchange::Encoding::Utf8;
    int m_status = 0;
    bool m_failed = false;
    mutable QString m_text;
    mutable bool m_decoded = false;
};

bool QVAction::isUnexpectedAnswer(RequestDescription::AnswerKind kind, QStringView answer)
{
    using Kind = RequestDescription::AnswerKind;
    const QStringView text = answer.trimmed();
    if (text.isEmpty())
        return true;
    static const QRegularExpression webPage(
        QStringLiteral("^(?:\\x{feff})?(?:<!doctype\\s+html|<html\\b|<head\\b)"), QRegularExpression::CaseInsensitiveOption);
    switch (kind) {
    case Kind::Csv:
        // A call list begins with "sep=;" or its header line, never with markup.
        return text.startsWith(QLatin1Char('<'));
    case Kind::Json:
        return !text.startsWith(QLatin1Char('{')) && !text.startsWith(QLatin1Char('['));
    case Kind::Text:
        return webPage.match(text).hasMatch();
    case Kind::Page: {
        // The shell of current firmware's login page: little more than a head that loads the
        // login script, so that no page marker is there to see.
        static const QRegularExpression loginScript(
            QStringLiteral("<script\\b[^>]*\\bsrc\\s*=\\s*[\"']?[^\"'\\s>]*login[^\"'\\s>]*"),
            QRegularExpression::CaseInsensitiveOption);
        return text.size() < 8192 && text.contains(loginScript);
    }
    }
    return false;
}

QString QVAction::dialWithAction(
    const QString &action, const QString &number, const QString &port, const std::shared_ptr<QVPreferences> &location)
{
    return perform(action, number, port, location, false).text();
}

QVAction::Download QVAction::downloadWithAction(
    const QString &action, const QString &number, const QString &port, const std::shared_ptr<QVPreferences> &location)
{
    return perform(action, number, port, location, false).download();
}

void QVAction::ensureDialPort(const QString &wanted, const std::shared_ptr<QVPreferences> &location)
{
    const QStringList values
        = RVBoxConnectionHelper::componentsArrayForVariables({ QStringLiteral("telcfg:settings/DialPort") }, location);
    if (!values.isEmpty() && values.first() != wanted)
        perform(QStringLiteral("setPhonePort"), QStringLiteral(""), wanted, location, true);
}

QVAction::Answer QVAction::perform(const QString &action, QString number, QString port,
    const std::shared_ptr<QVPreferences> &location, bool portRuleApplied)
{
    m_finished = false;
    if (!location)
        return RouterAnswerMarkers::refused();
    const RequestScope requestScope;
    if (number.isNull())
        number = QStringLiteral("");
    if (port.isNull())
        port = QStringLiteral("50");
    // The router numbers extensions 610 and up as 60 and up when dialing; applied once.
    if (action == QLatin1String("call") && !portRuleApplied && port.startsWith(QLatin1String("61")))
        port.replace(QLatin1String("61"), QLatin1String("6"));

    QVPreferences &prefs = *location;
    const std::shared_ptr<QVSessionManager> session = prefs.sessionManager();
    const bool remote = prefs.remoteAccess();
    const QString base = prefs.currentHostnameWithPort();

    RequestDescription d = describe(action, number, port, prefs, session ? session->luaType() : 0,
        session ? session->csvType() : 0, session && session->webcmMissing());
    if (d.wlanPair) {
        const quint64 status = prefs.WLANStatus();
        const bool on = action == QLatin1String("WLANon");
        perform(on ? QStringLiteral("WLAN2on") : QStringLiteral("WLAN2off"), QStringLiteral(""), QStringLiteral(""),
            location, true);
        if (!(status & 32))
            perform(on ? QStringLiteral("WLAN5on") : QStringLiteral("WLAN5off"), QStringLiteral(""), QStringLiteral(""),
                location, true);
        return QStringLiteral("");
    }
    if (d.notForNewerFirmware)
        qCInfo(lcAction) << "TODO: refreshDiversity";
    if (!d.portCheck.isNull())
        ensureDialPort(d.portCheck, location);

    QString path = d.path;
    QString parameters = d.parameters;
    if (d.get) {
        if (!path.contains(QLatin1Char('?')) && !parameters.contains(QLatin1Char('?')))
            path += QLatin1Char('?');
        path += parameters;
        parameters.clear();
    }
    if (d.menuPage) {
        // The interface language of the current location, as the system reader learned it.
        const auto current = QVPreferencesManager::sharedManager().currentPreferences();
        const QString menu = QStringLiteral("&getpage=../html/") + (current ? current->boxLanguage() : QString())
            + QStringLiteral("/menus/menu2.html");
        if (d.get)
            path += menu;
        else
            parameters += menu;
    }

    RouterExchange::Request request;
    QString address;
    if (d.tr064) {
        request.url = tr064Address(prefs, d.control);
        address = request.url.toString();
        const QByteArray body = RVSOAPConnection::envelope(d.service, d.actionBody).toUtf8();
        request.method = QByteArrayLiteral("POST");
        request.body = body;
        request.headers = {
            { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8") },
            { QByteArrayLiteral("User-Agent"), QByteArrayLiteral("AVM UPnP/1.0 Client 1.0") },
            { QByteArrayLiteral("SOAPAction"),
                (QStringLiteral("urn:dslforum-org:service:") + d.service + QLatin1Char('#') + d.action).toUtf8() },
            { QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()) },
        };
    } else {
        address = base + path;
        // A location without a session manager (the placeholder while none is stored) never logs in.
        if (d.needsSession && !session)
            return RouterAnswerMarkers::refused();
        if (d.needsSession) {
            session->currentSessionIDUsePreferences(location);
            const int result = session->sessionResult();
            if (result == QVSessionNetworkError) {
                qCInfo(lcAction).noquote() << QStringLiteral("Show Error? network available: %1")
                                                  .arg(RVNetworkHelper::isInternetConnection() ? 1 : 0);
                const QString message = session->errorMessage();
                if (message.isEmpty())
                    return RouterAnswerMarkers::refused();
                if (QVErrorDelegate *delegate = QVErrorManager::sharedManager().delegate())
                    delegate->errorWithMessage(message + QLatin1Char(' ') + base);
                else
                    showError(message + QStringLiteral("\n\n") + base);
                return RouterAnswerMarkers::refused();
            }
            // Not logged in (refused, held back): the login said why; rights were never read.
            if (result != QVSessionLoggedIn)
                return RouterAnswerMarkers::refused();
            if ((session->userRights() & d.neededRight) != d.neededRight) {
                const QString report = QString(QLatin1Char('\n')) + tr_(QStringLiteral("rightNeeded")) + debugUserRight(d.neededRight)
                    + QLatin1Char('\n') + tr_(QStringLiteral("rightsPresent")) + debugUserRight(session->userRights());
                qCInfo(lcAction).noquote() << report;
                // The session id is a secret: the report shows only that there is one.
                const QString body = QStringLiteral("%1 - %2 - %3 - %4 / %5 - %6: %7")
                                         .arg(action)
                                         .arg(result)
                                         .arg(QStringLiteral("***"))
                                         .arg(prefs.updateTime(), 0, 'f', 6)
                                         .arg(QVSessionManager::now(), 0, 'f', 6)
                                         .arg(report, tr_(QStringLiteral("missingUserRights")));
                showError(body, false);
                return RouterAnswerMarkers::refused();
            }

            const QString sessionID = remote ? prefs.remoteSessionID() : prefs.sessionID();
            QString attachment;
            if (sessionID == RouterAnswerMarkers::noSessionFirmware() && prefs.routerHasSessionIDs()) {
                // A router that showed session ids never gets the password in a request.
                qCWarning(lcAction).noquote() << QStringLiteral("%1: not sent, no session").arg(action);
                prefs.setSessionID(QStringLiteral(""));
                prefs.setRemoteSessionID(QStringLiteral(""));
                return RouterAnswerMarkers::refused();
            } else if (sessionID == RouterAnswerMarkers::noSessionFirmware()) {
                attachment = QStringLiteral("&login:command/password=") + RVStringHelper::urlencode(prefs.passWord());
            } else if (sessionID == RouterAnswerMarkers::networkError()) {
                prefs.setSessionID(QStringLiteral(""));
                prefs.setRemoteSessionID(QStringLiteral(""));
                if (remote && !prefs.loginError() && !session->errorMessage().isEmpty()) {
                    prefs.setLoginError(true);
                    showError(session->errorMessage());
                }
                return QStringLiteral("");
            } else {
                attachment = QStringLiteral("&sid=") + sessionID;
            }
            if (d.get)
                address += attachment;
            else
                parameters += attachment;
        }
        request.url = QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode);
        request.method = d.get ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
        if (!d.get) {
            request.body = parameters.toUtf8();
            request.headers.append(
                { QByteArrayLiteral("Content-type"), QByteArrayLiteral("application/x-www-form-urlencoded") });
        }
        if (remote)
            request.headers.append({ QByteArrayLiteral("Authorization"),
                RouterExchange::basicAuthorization(prefs.remoteUserName(), prefs.remotePassWord()) });
    }

    const RouterExchange::Encoding encoding = d.utf8 ? RouterExchange::Encoding::Utf8 : RouterExchange::Encoding::Ascii;
    Answer answer { QString() };
    if (d.tr064) {
        // A session that has not logged in yet knows no rights: learn them through the web login.
        if (session && !(session->userRights() & RightTR064))
            session->currentSessionIDUsePreferences(location);
        // A switch the router did not answer about is no "switched off": the command is sent,
        // and the router's own answer tells.
        const bool tr064Allowed
            = session && ((session->userRights() & RightTR064) || session->tr064SwitchUnknown());
        if (session && session->sessionResult() != QVSessionLoggedIn) {
            // Not logged in: the login said why.
            qCInfo(lcAction).noquote() << QStringLiteral("%1: not sent, not logged in").arg(action);
            answer = RouterAnswerMarkers::refused();
        } else if (!tr064Allowed) {
            showError(tr_(QStringLiteral("errorTR064")));
            answer = QStringLiteral("");
        } else {
            RVSOAPConnection connection;
            if (!m_cancelOnString.isEmpty())
                connection.setCancelOnString(m_cancelOnString);
            answer = connection.startWithRequest(request, true, encoding, location);
            RVSOAPConnection::checkAnswerForFault(answer.text());
        }
    } else {
        RVConnection connection;
        if (!m_cancelOnString.isEmpty())
            connection.setCancelOnString(m_cancelOnString);
        answer = Answer(connection.exchange(request, encoding, location), encoding);
    }

    // Current firmware has no "/cgi-bin/webcm": its 404 means "take the newer page", not that
    // the feature is off. Learned once per router, then every command goes there directly.
    if (!d.tr064 && d.path == kWebcm && answer.status() == 404 && session && !prefs.useLUA()) {
        if (!session->webcmMissing()) {
            qCInfo(lcAction) << "the router has no /cgi-bin/webcm; its newer pages are used";
            session->setWebcmMissing();
        }
        // (Described before the login that found it out, or a command without a newer form.)
        const RequestDescription newer
            = describe(action, number, port, prefs, session->luaType(), session->csvType(), true);
        if (newer.tr064 || newer.path != d.path)
            return perform(action, number, port, location, true);
    }

    if (action == QLatin1String("refreshFoncalls") && session) {
        const bool namesFile = !RegexAdditions::stringByMatching(answer.text(), QStringLiteral(".*value=\"(.*).csv\".*"))
                                    .value_or(QString())
                                    .isEmpty();
        session->setCsvType(namesFile ? QVCsvTypeNamedFile : QVCsvTypeListPage);
    }

    const bool loginScreen = action == QLatin1String("loginScreen");
    // The lookups of a login never start another login: their failure is the login's.
    const bool inLogin = QVSessionManager::loginRunningOnThisThread();
    // The login page in any form says the session ended; so does the router, asked, when an
    // answer is not of the kind the command asks for (also after the repeat, so that a session
    // that ends at once is told as such).
    bool isLoginPage = answer.isLoginPage();
    const bool unexpected = !isLoginPage && !loginScreen && !d.tr064 && d.needsSession && session && !answer.failed()
        && isUnexpectedAnswer(d.answerKind, answer.size() > 8192 ? answer.head() : answer.text());
    if (unexpected && !inLogin && (!prefs.loginError() || t_request.loggedInAgain)) {
        isLoginPage = session->sessionStillValid(location) == false;
        if (isLoginPage)
            qCInfo(lcAction).noquote() << QStringLiteral("%1: the router's session has ended").arg(action);
    }
    if (!loginScreen && !isLoginPage && !d.expected.isEmpty() && !answer.contains(d.expected))
        writeDebugRecord(action, session ? session->luaType() : 0, address, parameters, answer.text());

    if (d.restore)
        perform(QStringLiteral("restoreCall"), number, port, location, true);

    // The queries a new login makes run on this thread; a login page for them is not a reason
    // for yet another login (without session ids a wrong password would otherwise never end).
    if (!loginScreen && !prefs.loginError() && isLoginPage && !inLogin && !t_request.loggedInAgain) {
        // The router sent its login page: the session ran out. Log in once more and repeat once.
        t_request.loggedInAgain = true;
        prefs.setSessionID(QStringLiteral(""));
        prefs.setRemoteSessionID(QStringLiteral(""));
        prefs.setUpdateTime(0);
        prefs.setRemoteUpdateTime(0);
        if (session) {
            // The repeat asks for the same kind of list the router named before.
            const int csvType = session->csvType();
            session->currentSessionIDUsePreferences(location);
            if (session->csvType() == QVCsvTypeUnknown)
                session->setCsvType(csvType);
        }
        prefs.setLoginError(true);
        return perform(action, number, port, location, true);
    }
    if (!loginScreen && isLoginPage) {
        if (inLogin) {
            qCInfo(lcAction).noquote() << QStringLiteral("%1: the login page, inside a login").arg(action);
            return answer;
        }
        const QString sessionID = remote ? prefs.remoteSessionID() : prefs.sessionID();
        const bool tookPassword = session && session->sessionResult() == QVSessionLoggedIn && !sessionID.isEmpty()
            && sessionID != RouterAnswerMarkers::noSessionFirmware();
        if (tookPassword && (t_request.loggedInAgain || session->sessionEndedAtOnceTold())) {
            // The router took the password and ended the new session at once: no wrong password.
            // Told once; a later request may log in once more.
            qCInfo(lcAction).noquote() << QStringLiteral("%1: the router ended the new session at once").arg(action);
            if (session->noteSessionEndedAtOnce())
                showError(tr_(QStringLiteral("errorSessionEndedAtOnce")), true);
            return answer;
        }
        showError(tr_(prefs.passWord().isEmpty() ? QStringLiteral("errorWrongPassEmptyLocale")
                                                 : QStringLiteral("errorWrongPass")));
        return answer;
    }
    if (!loginScreen && prefs.loginError() && answer.contains(QLatin1String("AuthorizationRequired"))) {
        qCInfo(lcAction).noquote() << QStringLiteral("AuthorizationRequired:%1").arg(action);
        showError(tr_(QStringLiteral("missingUserRights")), true);
        return RouterAnswerMarkers::refused();
    }
    prefs.setLoginError(false);
    prefs.setErrorMessageShown(false);
    // Only an answer of the kind asked for says that sessions hold again.
    if (session && !answer.failed() && !inLogin && !unexpected)
        session->clearSessionEndedAtOnce();
    return answer;
}

void QVAction::writeDebugRecord(
    const QString &action, int luaType, const QString &address, const QString &parameters, const QString &answer)
{
    const QString folder = ApplicationNames::applicationSupportFolder();
    if (folder.isEmpty() || !PrivateFiles::makePrivateFolder(folder))
        return;
    QVariantMap record;
    record.insert(QStringLiteral("doThis"), action);
    record.insert(QStringLiteral("luaType"), luaType);
    record.insert(QStringLiteral("baseLink"), redactedForDebug(address));
    record.insert(QStringLiteral("parameterComponent"), redactedForDebug(parameters));
    record.insert(QStringLiteral("output"), redactedForDebug(answer));
    // Router pages may hold personal data even with the secrets taken out: for the owner only.
    const Result<void> written = AtomicFile::write(
        folder + QStringLiteral("/debug.plist"), PropertyList::serialize(record), AtomicFile::Access::Private);
    if (!written)
        qCInfo(lcAction).noquote() << "debug.plist not written:" << written.message();
}

} // namespace quorvel
