/*
 * Turns a named router command into one request and carries it to a final answer. The kCommands
 * table holds each command in one or two forms, and describe picks the form for the router's
 * firmware state and fills a RequestDescription. perform then loops: it builds the address and
 * parameters, admits the request (session, rights, credential), sends it as a web form or a TR-064
 * call, and judges whether the answer shows an ended session. When the session has ended it logs
 * in once more and repeats; otherwise it concludes. A thread-local budget shared by nested perform
 * calls allows one new login per outermost request, and answers keep the router's bytes, decoding
 * them only when text is needed.
 */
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

#include <algorithm>
#include <iterator>

Q_LOGGING_CATEGORY(lcAction, "quorvel.router.action")

namespace quorvel {

namespace {

// The path of the older form requests. perform compares a description's path with it to tell a 404
// meaning "no such page on this firmware" from other failures.
const QString kWebcm = QStringLiteral("/cgi-bin/webcm");
// The number to dial is appended directly after "Dial=", so this must be the last part of a
// parameter text.
const QString kClickToDial = QStringLiteral("&telcfg:settings/UseClickToDial=1&telcfg:command/Dial=");
const QString kHangup = QStringLiteral("&telcfg:command/Dial=&telcfg:command/Hangup=");
const QString kVoipService = QStringLiteral("X_VoIP:1");
const QString kVoipControl = QStringLiteral("x_voip");

// Every caller-supplied value placed into a form parameter goes through this, except values the
// table passes on as ready-made form text.
QString enc(const QString &value)
{
    return RVStringHelper::urlencode(value);
}

// Marks the description as a TR-064 call. service goes into the SOAPAction header and the
// envelope, and control names the control address in tr064Address. path stays empty, so the webcm
// 404 check in perform never applies.
void setTR064(QVAction::RequestDescription &d, const QString &service, const QString &control, const QString &action,
    const QString &body)
{
    d.tr064 = true;
    d.service = service;
    d.control = control;
    d.action = action;
    d.actionBody = body;
}

// The dial body is built by RVSOAPConnection from the number as given; callers pass it through
// dialAlphabet first.
void dialNumber(QVAction::RequestDescription &d, const QString &number)
{
    setTR064(
        d, kVoipService, kVoipControl, QStringLiteral("X_AVM-DE_DialNumber"), RVSOAPConnection::dialNumberBody(number));
}

void dialHangup(QVAction::RequestDescription &d)
{
    setTR064(d, kVoipService, kVoipControl, QStringLiteral("X_AVM-DE_DialHangup"), RVSOAPConnection::dialHangupBody());
}

// Sets only the path and the parameters. Whether they go as a POST body or on the address is
// decided later in outgoing from d.get.
void webcm(QVAction::RequestDescription &d, const QString &parameters)
{
    d.path = kWebcm;
    d.parameters = parameters;
}

// The expected marker is the page path inside an HTML comment, for example "<!--
// pagename:/home/home.lua-->". perform writes a debug record when an answer lacks it.
void lua(QVAction::RequestDescription &d, const QString &page, bool withExpected = true)
{
    d.path = page;
    if (withExpected)
        d.expected = QStringLiteral("<!-- pagename:") + page + QStringLiteral("-->");
}

// A GET whose answer is decoded as UTF-8. outgoing moves the parameters onto the path after a "?".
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
    // The port is read from an atomic, so a value stored by another thread is seen here.
    url.setPort(RouterPorts::tr064.load());
    url.setPath(QStringLiteral("/upnp/control/") + control);
    return url;
}

// One request of a caller: the outermost command on a thread, with the commands it runs inside
// (port check, restore, the repeat). It gets at most one new login after the router said the
// session ended, and one repeat.
struct RequestBudget
{
    // depth counts the RequestScopes open on this thread. loggedInAgain is reset only when the
    // outermost scope opens, so nested commands share the outer command's single new login.
    int depth = 0;
    bool loggedInAgain = false;
};
// thread_local: requests running on other threads keep budgets of their own.
thread_local RequestBudget t_request;

// Opened at the top of each perform pass after the location check; closing it at scope end keeps
// depth balanced on every return path.
class RequestScope
{
public:
    RequestScope()
    {
        // Example: the outer perform raises depth from 0 to 1 and clears the flag. A restoreCall
        // it runs raises depth from 1 to 2 and keeps the flag, so the nested command cannot log in
        // a second time.
        if (t_request.depth++ == 0)
            t_request.loggedInAgain = false;
    }
    ~RequestScope() { --t_request.depth; }
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
};

// The title is the localized "Error". The optional flag goes unchanged into AlertParams; most
// callers leave it unset.
void showError(const QString &body, std::optional<bool> ignoreErrorMessageShown = std::nullopt)
{
    ApplicationAlerts::showAlertWithParams(
        AlertParams { tr_(QStringLiteral("Error")), body, ignoreErrorMessageShown });
}

} // namespace

// Keeps only digits, "*", "#" and "+" in their order and drops everything else, letters included.
// For example "+49 (30) 123-45" gives "+493012345", and an empty or all-letter text gives an empty
// one.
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

// Masks secrets in four passes. The first pass works on input tags, whose non-secret text is
// copied through unchanged. The other three replace XML-like elements, quoted assignments and bare
// name=value fields.
QString QVAction::redactedForDebug(const QString &text)
{
    // Names of fields that carry a secret: session ids, passwords, login responses, WLAN keys.
    // "sid" stands as a word of its own, so that "ssid" (the WLAN name) is kept.
    static const QString secret = QStringLiteral("(?:(?<![a-z0-9])sid(?![a-z])|pass(?:word|wd|phrase)|response|psk\\w*"
                                                 "|wpa_?key|wep_?key|key_?value|secret)");
    // A field name is any run of word characters and ":./[]-" that contains a secret word, so
    // "login:command/response" or "wlan:settings/pskvalue" match as whole names.
    static const QString name = QStringLiteral("[\\w:./\\[\\]-]*") + secret + QStringLiteral("[\\w:./\\[\\]-]*");
    constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;

    // Form fields of a page: the value of an input that is a password field or has a secret name.
    static const QRegularExpression inputTag(QStringLiteral("<(?:input|password-input)\\b[^>]*>"), caseless);
    // A tag counts as secret when its name or id holds a secret word, or when its type is
    // password.
    static const QRegularExpression secretInput(
        QStringLiteral("\\b(?:(?:name|id)\\s*=\\s*[\"']?") + name + QStringLiteral("|type\\s*=\\s*[\"']?password\\b)"),
        caseless);
    // Group 1 keeps "value=" with its spacing. The value itself may be double-quoted,
    // single-quoted or bare up to a space or ">".
    static const QRegularExpression valueAttribute(
        QStringLiteral("(\\bvalue\\s*=\\s*)(?:\"[^\"]*\"|'[^']*'|[^\\s>]*)"), caseless);
    // redacted is built from the text between secret tags, taken from the original, plus each
    // rewritten secret tag.
    QString redacted;
    // copied is the index in text up to which redacted is complete. Tags that are not secret are
    // skipped and end up in a later unchanged slice.
    qsizetype copied = 0;
    for (auto it = inputTag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        QString element = tag.captured(0);
        if (!element.contains(secretInput))
            continue;
        // For example <input type="password" value="abc"> becomes <input type="password"
        // value="***">.
        element.replace(valueAttribute, QStringLiteral("\\1\"***\""));
        redacted += QStringView(text).mid(copied, tag.capturedStart(0) - copied) + element;
        copied = tag.capturedEnd(0);
    }
    // The tail after the last rewritten tag, or the whole text when no tag was secret.
    redacted += QStringView(text).mid(copied);

    // <SID>...</SID> and alike.
    static const QRegularExpression element(
        QStringLiteral("<(") + name + QStringLiteral(")>[^<]*</\\1>"), caseless);
    // The backreference requires the closing tag to have the same name: <SID>abc</SID> becomes
    // <SID>***</SID>. Content that holds markup does not match and is left as it is.
    redacted.replace(element, QStringLiteral("<\\1>***</\\1>"));
    // "sid":"...", 'sid': '...', sid: "...", var sid = "..." in JSON and scripts.
    static const QRegularExpression assignment(QStringLiteral("([\"']?") + name
            + QStringLiteral("[\"']?\\s*[:=]\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*')"),
        caseless);
    // Escaped quotes inside the string are stepped over, so "sid":"a\"b" becomes "sid":"***" in
    // one piece.
    redacted.replace(assignment, QStringLiteral("\\1\"***\""));
    // sid=..., password=..., login:command/response=... in addresses and form bodies.
    static const QRegularExpression field(QStringLiteral("(") + name + QStringLiteral("=)(?![\"'])[^&\\s\"'<>]*"), caseless);
    // The lookahead skips values that begin with a quote, since those were handled by the
    // assignment pass. For example "sid=abc&x=1" becomes "sid=***&x=1", and "ssid=Home" is kept
    // because of the lookbehind on "sid".
    redacted.replace(field, QStringLiteral("\\1***"));
    return redacted;
}

// Remote access asks for the remote admin right, local access for the local one; describe uses
// this for every BoxAdmin form.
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

// Each set bit that appears in the table adds its name and a space, in table order. Bits that are
// not in the table are not named, and empty rights give an empty text.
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

namespace {

// The commands as data. Each row says how a command is sent (a form, or two when the firmware it
// meets decides), what its answer is when the session holds, the right it needs, whether it needs
// a session at all, and what follows it. Any other name is a logged-in request to the base address
// that only refreshes the session.

// What chooses between a command's two forms: newer firmware (the location uses the newer pages,
// or the router has no "/cgi-bin/webcm"), the login types' newer pages or lists, the call list's
// newer page.
enum class Split { None, NewerFirmware, LuaPages, LuaLists, CsvPage };

// Base leaves neededRight at the description's default. BoxAdmin makes describe require the admin
// right that matches local or remote access.
enum class Right { Base, BoxAdmin };

// What follows the command: nothing more, or the hang-up that restores the dial port.
enum class Then { Nothing, RestoreCall };

// What follows an answer that says the session ended.
using Repeat = QVAction::RequestDescription::Repeat;

// Holds references to describe's arguments and to its local language, so it lives only for the one
// build call. number also carries ready-made form text for some commands, and port carries page
// names, ids or filters.
struct Args
{
    const QString &number;
    const QString &port;
    const QString &lang;
    int luaType;
};

using Build = void (*)(QVAction::RequestDescription &d, const Args &a);
using AnswerKind = QVAction::RequestDescription::AnswerKind;

// An empty form, {} in the table, has no build function. describe picks splitForm only when the
// row's split says yes, and every row with a split other than None gives one.
struct Form
{
    Build build = nullptr;
    AnswerKind answer = AnswerKind::Page;
    Right right = Right::Base;
};

// needsSession false sends the request without any login or credential. repeat decides whether an
// ended session leads to a new login and a second try.
struct Command
{
    QLatin1StringView name;
    Split split;
    Form form;       // without the split, or when it says no
    Form splitForm;  // when the split says yes
    bool needsSession = true;
    Then then = Then::Nothing;
    Repeat repeat = Repeat::OnceAfterNewLogin;
};

// The dial port is encoded, so a caller's port text cannot add further form fields.
QString dialPort(const QString &port)
{
    return QStringLiteral("&telcfg:settings/DialPort=") + enc(port);
}

// Sets the dial port, switches click-to-dial on and hangs up in one form request.
void hangUpOnPort(QVAction::RequestDescription &d, const QString &port)
{
    webcm(d, dialPort(port) + QStringLiteral("&telcfg:settings/UseClickToDial=1") + kHangup);
}

// The number is appended as it comes; callers encode or build it themselves.
void clickToDialOn50(QVAction::RequestDescription &d, const QString &number)
{
    webcm(d, QStringLiteral("&telcfg:settings/DialPort=50") + kClickToDial + number);
}

// portCheck makes perform call ensureDialPort("50") before the dial is sent, so the router dials
// from port 50.
void checkPort50AndDial(QVAction::RequestDescription &d, const QString &number)
{
    d.portCheck = QStringLiteral("50");
    dialNumber(d, number);
}

// menuPage makes outgoing append the menu page getpage for the current location's language. The
// optional marker is what perform looks for in the answer.
void menuPage(QVAction::RequestDescription &d, const QString &parameters, const char *expected = nullptr)
{
    webcm(d, parameters);
    if (expected)
        d.expected = QLatin1String(expected);
    d.menuPage = true;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Band 1 gives service "WLANConfiguration:1" with control "wlanconfig1", and band 2 gives the "2"
// pair; the body sets the enable flag.
void wlanSwitch(QVAction::RequestDescription &d, int band, bool on)
{
    setTR064(d, QStringLiteral("WLANConfiguration:%1").arg(band), QStringLiteral("wlanconfig%1").arg(band),
        QStringLiteral("SetEnable"), RVSOAPConnection::setEnableBody(on));
}

using D = QVAction::RequestDescription;

// clang-format off
const Command kCommands[] = {
    { QLatin1StringView("login"), Split::None,
        { [](D &d, const Args &) { d.menuPage = true; } }, {} },
    // Its answer is the login page: taken as it is, never a reason for a new login.
    { QLatin1StringView("loginScreen"), Split::None,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("getpage=../html/logincheck.html")); },
            AnswerKind::LoginPage }, {}, true, Then::Nothing, Repeat::Never },
    { QLatin1StringView("passcheck"), Split::None,
        { [](D &d, const Args &) { webcm(d, QString()); d.menuPage = true; } }, {} },
    { QLatin1StringView("call"), Split::NewerFirmware,
        { [](D &d, const Args &a) { webcm(d, dialPort(a.port) + kClickToDial + enc(QVAction::dialAlphabet(a.number))); } },
        { [](D &d, const Args &a) { d.portCheck = a.port; dialNumber(d, QVAction::dialAlphabet(a.number)); } } },
    { QLatin1StringView("cancelCall"), Split::NewerFirmware,
        { [](D &d, const Args &a) { hangUpOnPort(d, a.port); } },
        { [](D &d, const Args &) { dialHangup(d); } } },
    { QLatin1StringView("testExtension"), Split::NewerFirmware,
        { [](D &d, const Args &a) { clickToDialOn50(d, QStringLiteral("**") + enc(a.port)); } },
        { [](D &d, const Args &a) { checkPort50AndDial(d, QStringLiteral("**") + QVAction::dialAlphabet(a.port)); } } },
    { QLatin1StringView("cancelTestExtension"), Split::NewerFirmware,
        { [](D &d, const Args &a) { hangUpOnPort(d, a.port); } },
        { [](D &d, const Args &) { d.portCheck = QStringLiteral("50"); dialHangup(d); } } },
    { QLatin1StringView("CALLon"), Split::NewerFirmware,
        { [](D &d, const Args &) { clickToDialOn50(d, QStringLiteral("#96*5*")); } },
        { [](D &d, const Args &) { checkPort50AndDial(d, QStringLiteral("#96*5*")); } }, true, Then::RestoreCall },
    { QLatin1StringView("CALLoff"), Split::NewerFirmware,
        { [](D &d, const Args &) { clickToDialOn50(d, QStringLiteral("#96*4*")); } },
        { [](D &d, const Args &) { checkPort50AndDial(d, QStringLiteral("#96*4*")); } }, true, Then::RestoreCall },
    { QLatin1StringView("restoreCall"), Split::NewerFirmware,
        { [](D &d, const Args &) { hangUpOnPort(d, QStringLiteral("50")); } },
        { [](D &d, const Args &) { dialHangup(d); } } },
    { QLatin1StringView("setPhonePort"), Split::None,
        { [](D &d, const Args &a) {
            // The only form of setPhonePort: it is posted to this page whatever the firmware.
            d.path = QStringLiteral("/fon_num/dial_foncalls.lua");
            d.parameters = QStringLiteral("&clicktodial=on&port=") + enc(a.port) + QStringLiteral("&btn_apply=");
        } }, {} },
    // Newer firmware switches the two bands one by one: two commands, the answer "".
    { QLatin1StringView("WLANon"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&wlan:settings/ap_enabled=1&wlan:settings/ap_enabled_scnd=1")); } },
        { [](D &d, const Args &) { d.wlanPair = true; } } },
    { QLatin1StringView("WLANoff"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&wlan:settings/ap_enabled=0&wlan:settings/ap_enabled_scnd=0")); } },
        { [](D &d, const Args &) { d.wlanPair = true; } } },
    { QLatin1StringView("WLAN2on"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&wlan:settings/ap_enabled=") + onOff(true)); } },
        { [](D &d, const Args &) { wlanSwitch(d, 1, true); } } },
    { QLatin1StringView("WLAN2off"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&wlan:settings/ap_enabled=") + onOff(false)); } },
        { [](D &d, const Args &) { wlanSwitch(d, 1, false); } } },
    { QLatin1StringView("WLAN5on"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&wlan:settings/ap_enabled_scnd=") + onOff(true)); } },
        { [](D &d, const Args &) { wlanSwitch(d, 2, true); } } },
    { QLatin1StringView("WLAN5off"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&wlan:settings/ap_enabled_scnd=") + onOff(false)); } },
        { [](D &d, const Args &) { wlanSwitch(d, 2, false); } } },
    { QLatin1StringView("refreshFoncalls"), Split::NewerFirmware,
        { [](D &d, const Args &a) {
            // Bit 2 of the session's lua type picks a plain journal refresh. Without it, the menu
            // page is asked and its page-name marker is expected.
            if (a.luaType & 2)
                webcm(d, QStringLiteral("&telcfg:settings/RefreshJournal=:-)&var%3Apagename=foncalls"));
            else
                menuPage(d, QStringLiteral("&var%3Alang%3D") + a.lang + QStringLiteral("&var%3Amenu%3Dfon&var%3Apagename%3Dfoncalls"),
                    "name=\"var:pagename\" value=\"foncalls\"");
        } },
        { [](D &d, const Args &) {
            // The newer firmware's call list page, posted with the refresh and the all-calls tab.
            d.path = QStringLiteral("/fon_num/foncalls_list.lua");
            d.parameters = QStringLiteral("&usejournal=on&refresh=&callstab=all");
        } } },
    { QLatin1StringView("csv"), Split::CsvPage,
        { [](D &d, const Args &a) {
            // A port text names the page to fetch. Otherwise the language picks the German or the
            // English call-list file, and any language other than "de" gets the English one.
            QString page;
            if (!a.port.isEmpty())
                page = QStringLiteral("getpage=") + enc(a.port);
            else if (a.lang == QLatin1String("de"))
                page = QStringLiteral("getpage=..%2Fhtml%2Fde%2FFRITZ%21Box_Anrufliste.csv");
            else
                page = QStringLiteral("getpage=..%2Fhtml%2Fen%2FFRITZ%21Box_Calllist.csv");
            // The journal refresh parameters follow the getpage, so the page is fetched after the
            // list has been refreshed.
            webcm(d, page + QStringLiteral("&telcfg:settings/RefreshJournal=:-)&telcfg:command/RefreshJournal=:-)"
                                           "&telcfg:settings/UseJournal=1"));
            // A call list answer begins with "sep=;". An answer without it is logged in a debug
            // record.
            d.expected = QStringLiteral("sep=;");
        }, AnswerKind::Csv },
        { [](D &d, const Args &) {
            // The "?csv=" stays on the path, and d.get is unset, so the request is a POST to this
            // path with no parameters.
            d.path = QStringLiteral("/fon_num/foncalls_list.lua?csv=");
            d.utf8 = true;
            d.expected = QStringLiteral("sep=;");
        }, AnswerKind::Csv } },
    { QLatin1StringView("query"), Split::NewerFirmware,
        { [](D &d, const Args &a) { webcm(d, a.number + QStringLiteral("&getpage=../html/query.txt")); d.utf8 = true; },
            AnswerKind::Text },
        { [](D &d, const Args &a) { getUtf8(d, QStringLiteral("/query.lua"), a.number); }, AnswerKind::Json, Right::BoxAdmin } },
    { QLatin1StringView("userrights"), Split::None,
        { [](D &d, const Args &a) { getUtf8(d, QStringLiteral("/query.lua"), a.number); }, AnswerKind::Json }, {} },
    { QLatin1StringView("config.def"), Split::None,
        { [](D &d, const Args &) { d.get = true; d.path = QStringLiteral("/html/config.def"); } }, {}, false },
    { QLatin1StringView("jason_boxinfo"), Split::None,
        { [](D &d, const Args &) { d.get = true; d.path = QStringLiteral("/jason_boxinfo.xml"); } }, {}, false },
    { QLatin1StringView("model_firmware"), Split::None,
        { [](D &d, const Args &) {
            // Asks the query text for one variable, the firmware version, built by
            // RVBoxConnectionHelper.
            webcm(d, QStringLiteral("&getpage=../html/query.txt&var:cnt=1")
                    + RVBoxConnectionHelper::stringForQueryVariable(QStringLiteral("logic:status/nspver"), 0, false));
        } }, {} },
    { QLatin1StringView("getWLAN"), Split::LuaPages,
        { [](D &d, const Args &a) {
            // No path is set, so outgoing sends this menu request to the bare host address.
            d.parameters = QStringLiteral("&var%3Alang=") + a.lang + QStringLiteral("&var%3Apagename=common&var%3Amenu=wlan");
            d.expected = QStringLiteral("name=\"var:pagename\" value=\"common\"");
            d.menuPage = true;
        } },
        { [](D &d, const Args &) { lua(d, QStringLiteral("/wlan/wlan_settings.lua")); } } },
    { QLatin1StringView("guestwlan"), Split::None,
        { [](D &d, const Args &a) { d.path = QStringLiteral("/wlan/guest_access.lua"); d.parameters = a.number; } }, {} },
    { QLatin1StringView("boxLanguage"), Split::LuaPages,
        { [](D &d, const Args &a) {
            // Only "de" gets the German home page; every other language is asked for the English
            // one.
            webcm(d, a.lang == QLatin1String("de") ? QStringLiteral("&var%3Alang=de&var%3Amenu=home&var%3Apagename=home")
                                                   : QStringLiteral("&var%3Alang=en&var%3Amenu=home&var%3Apagename=home"));
        } },
        { [](D &d, const Args &) { lua(d, QStringLiteral("/home/home.lua")); } } },
    { QLatin1StringView("firmware"), Split::LuaPages,
        { [](D &d, const Args &a) {
            // The older firmware page of the update menu, in the location's language.
            webcm(d, QStringLiteral("&var%3Alang=") + a.lang + QStringLiteral("&var%3Apagename=update&var%3Amenu=system"));
        } },
        { [](D &d, const Args &) { lua(d, QStringLiteral("/system/update.lua")); } } },
    { QLatin1StringView("filter"), Split::LuaLists,
        { [](D &d, const Args &a) {
            // The marker checked is the page name "isdn".
            menuPage(d, QStringLiteral("&var%3Alang=") + a.lang + QStringLiteral("&var%3Apagename=isdn&var%3Amenu=fon"),
                "name=\"var:pagename\" value=\"isdn\"");
        } },
        { [](D &d, const Args &) { lua(d, QStringLiteral("/fon_num/callthrough.lua")); } } },
    { QLatin1StringView("refreshDiversity"), Split::NewerFirmware,
        { [](D &d, const Args &) { webcm(d, QStringLiteral("&telcfg:command/RefreshDiversity=")); } },
        { [](D &d, const Args &) { d.notForNewerFirmware = true; } } },
    { QLatin1StringView("querylua"), Split::None,
        { [](D &d, const Args &a) { getUtf8(d, QStringLiteral("/query.lua"), a.number); }, AnswerKind::Json, Right::BoxAdmin }, {} },
    { QLatin1StringView("fonbuch"), Split::NewerFirmware,
        { [](D &d, const Args &a) {
            // The caller's text is appended after a trailing "&" as ready-made form fields.
            menuPage(d, QStringLiteral("&var%3Alang=") + a.lang + QStringLiteral("&var%3Apagename=fonbuch2&var%3Amenu=home&")
                    + a.number);
        } },
        { [](D &d, const Args &a) { lua(d, QStringLiteral("/fon_num/fonbook_entry.lua")); d.parameters = a.number; } } },
    { QLatin1StringView("newfonbuchentry"), Split::NewerFirmware,
        { [](D &d, const Args &) {
            // The older form reads the next free phonebook entry id from the query text.
            webcm(d, QStringLiteral("&getpage=../html/query.txt&var:cnt=1")
                    + RVBoxConnectionHelper::stringForQueryVariable(QStringLiteral("telcfg:settings/Phonebook/Entry/newid"), 0, false));
        } },
        { [](D &d, const Args &) {
            // The newer form asks query.lua for the same variable, built with the last argument
            // true, and needs the admin right.
            getUtf8(d, QStringLiteral("/query.lua"),
                RVBoxConnectionHelper::stringForQueryVariable(QStringLiteral("telcfg:settings/Phonebook/Entry/newid"), 0, true));
        }, AnswerKind::Page, Right::BoxAdmin } },
    { QLatin1StringView("rulall"), Split::LuaLists,
        { [](D &d, const Args &a) {
            // A rule list page is recognised by the script call of its "new rule" button.
            menuPage(d, QStringLiteral("&var%3Alang=") + a.lang + QStringLiteral("&var%3Apagename=rulall&var%3Amenu=fon"),
                "onclick=\"uiDoNewRul(");
        } },
        { [](D &d, const Args &) { lua(d, QStringLiteral("/fon_num/rul_list.lua")); d.utf8 = true; } } },
    // The caller's form values go as they are: the script that builds them encodes them.
    { QLatin1StringView("setruf"), Split::None, { [](D &d, const Args &a) { webcm(d, a.number); } }, {} },
    { QLatin1StringView("setruflua"), Split::None, { [](D &d, const Args &a) { webcm(d, a.number); } }, {} },
    { QLatin1StringView("delruf"), Split::None, { [](D &d, const Args &a) { webcm(d, a.number); } }, {} },
    { QLatin1StringView("setcmd"), Split::None, { [](D &d, const Args &a) { webcm(d, a.number); } }, {} },
    { QLatin1StringView("addruf"), Split::None, { [](D &d, const Args &a) { webcm(d, a.number); } }, {} },
    { QLatin1StringView("wakeonlan"), Split::None,
        { [](D &d, const Args &a) { webcm(d, QStringLiteral("&wakeup:settings/mac=") + enc(a.number)); } }, {} },
    { QLatin1StringView("systemlog"), Split::LuaPages,
        { [](D &d, const Args &a) {
            // The older form takes the log filter from port, while the newer form takes the tab
            // from number.
            menuPage(d, QStringLiteral("&var%3Apagename=syslog&var%3Amenu=system&logger:settings/filter=") + enc(a.port),
                "\"system\"/\"syslog\" -->");
            d.utf8 = true;
        } },
        { [](D &d, const Args &a) { getUtf8(d, QStringLiteral("/system/syslog.lua?tab="), enc(a.number)); } } },
    { QLatin1StringView("systemlog_old"), Split::None,
        { [](D &d, const Args &a) {
            // This command takes the filter from number, unlike systemlog's older form.
            webcm(d, QStringLiteral("&var%3Apagename=syslog&var%3Amenu=system&logger:settings/filter=") + enc(a.number));
            d.utf8 = true;
        } }, {} },
    { QLatin1StringView("smart_getcmd"), Split::None,
        { [](D &d, const Args &a) {
            // The ain field is added only when a port text is given.
            QString parameters = QStringLiteral("&switchcmd=") + enc(a.number);
            if (!a.port.isEmpty())
                parameters += QStringLiteral("&ain=") + enc(a.port);
            // Sent as a UTF-8 GET, so the fields end up on the address.
            getUtf8(d, QStringLiteral("/webservices/homeautoswitch.lua"), parameters);
        } }, {} },
    { QLatin1StringView("smart"), Split::None,
        { [](D &d, const Args &) { getUtf8(d, QStringLiteral("/net/home_auto_overview.lua"), QString()); } }, {} },
    { QLatin1StringView("smartswitch"), Split::NewerFirmware,
        { [](D &d, const Args &a) {
            // The older form posts the caller's value and id as they are, after encoding.
            d.path = QStringLiteral("/net/home_auto_query.lua");
            d.parameters = QStringLiteral("&command=SwitchOnOff&value_to_set=") + enc(a.number) + QStringLiteral("&id=")
                + enc(a.port) + QStringLiteral("&xhr=1");
        } },
        { [](D &d, const Args &a) {
            // A number of "1" switches on, and any other text, empty included, switches off.
            getUtf8(d, QStringLiteral("/webservices/homeautoswitch.lua"),
                QStringLiteral("&switchcmd=")
                    + (a.number == QLatin1String("1") ? QStringLiteral("setswitchon") : QStringLiteral("setswitchoff"))
                    + QStringLiteral("&ain=") + enc(a.port));
        } } },
    { QLatin1StringView("smartstats"), Split::None,
        { [](D &d, const Args &a) {
            // A GET with the device id from port. It uses the default ASCII decoding.
            d.get = true;
            d.path = QStringLiteral("/net/home_auto_query.lua");
            d.parameters = QStringLiteral("&command=EnergyStats_10&id=") + enc(a.port) + QStringLiteral("&xhr=1");
        } }, {} },
    { QLatin1StringView("startSendingFax"), Split::None,
        { [](D &d, const Args &) {
            // Starts the fax sending progress. Like faxStatus, it uses the same page with GET
            // parameters.
            d.get = true;
            d.path = QStringLiteral("/fon_devices/fax_send.lua");
            d.parameters = QStringLiteral("&progress=start");
        } }, {} },
    { QLatin1StringView("faxStatus"), Split::None,
        { [](D &d, const Args &) {
            d.get = true;
            d.path = QStringLiteral("/fon_devices/fax_send.lua");
            d.parameters = QStringLiteral("&useajax=1&query=refresh&xhr=1");
        } }, {} },
    { QLatin1StringView("setDECT"), Split::NewerFirmware,
        { [](D &d, const Args &a) { webcm(d, QStringLiteral("&dect:settings/enabled=") + enc(a.port)); } },
        { [](D &d, const Args &a) {
            // port "0" switches DECT off. Any other port text switches it on with the masked pin
            // "****".
            d.path = QStringLiteral("/dect/dect_settings.lua");
            d.parameters = a.port == QLatin1String("0") ? QStringLiteral("&dect_assi=0&btnSave=")
                                                        : QStringLiteral("&dect_activ=on&dect_pin=****&btnSave=");
        } } },
};
// clang-format on

} // namespace

// A name not in the table returns a default description, which perform sends as a logged-in
// request to the base address. For example "WLAN5on" on a location using the newer pages takes its
// split form, wlanSwitch(d, 2, true), and csv with csvType bit 2 set takes the newer list page.
QVAction::RequestDescription QVAction::describe(const QString &action, const QString &number, const QString &port,
    const QVPreferences &location, int luaType, int csvType, bool webcmMissing)
{
    RequestDescription d;
    // Linear search in table order; the comparison is case-sensitive, so "calloff" does not find
    // "CALLoff".
    const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
        [&action](const Command &command) { return action == command.name; });
    if (row == std::end(kCommands))
        return d;
    // A router without "/cgi-bin/webcm" has only the newer pages, whatever the location knows.
    const bool newer = location.useLUA() || webcmMissing;
    bool split = false;
    switch (row->split) {
    case Split::None: break;
    case Split::NewerFirmware: split = newer; break;
    case Split::LuaPages: split = luaType & 1; break;
    case Split::LuaLists: split = luaType & 2; break;
    case Split::CsvPage: split = csvType & 2; break;
    }
    const Form &form = split ? row->splitForm : row->form;
    const QString lang = location.boxLanguage();
    // number, port and lang are references that outlive this call; luaType is copied.
    form.build(d, Args { number, port, lang, luaType });
    d.answerKind = form.answer;
    // Only BoxAdmin forms change neededRight; every other form keeps the description's default.
    if (form.right == Right::BoxAdmin)
        d.neededRight = neededDialBoxAdminForConfig(location);
    // These three come from the row, not the form, so both forms of a command share them.
    d.needsSession = row->needsSession;
    d.restore = row->then == Then::RestoreCall;
    d.repeat = row->repeat;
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
    // An answer that failed, got no response or was too large becomes the text RouterExchange
    // gives for it, decoded at once. Otherwise the bytes are kept and decoded on demand.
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

    // The first call decodes the whole byte answer and caches it in the mutable fields. Later
    // calls return the cached text.
    const QString &text() const
    {
        if (!m_decoded) {
            m_text = RouterExchange::decode(m_bytes, m_encoding);
            m_decoded = true;
        }
        return m_text;
    }
    // A text-built answer is handed out as its UTF-8 bytes, and a null text gives null bytes. A
    // byte answer is handed out undecoded, with its encoding.
    Download download() const
    {
        if (m_bytes.isNull() && m_decoded)
            return { m_text.isNull() ? QByteArray() : m_text.toUtf8(), RouterExchange::Encoding::Utf8 };
        return { m_bytes, m_encoding };
    }

    // The needle is encoded in the answer's own encoding. When it cannot be encoded, it counts as
    // not found.
    bool contains(const QString &needle) const
    {
        if (m_decoded)
            return m_text.contains(needle);
        // The texts looked for are ASCII: found in the bytes exactly where found in their text.
        const std::optional<QByteArray> encoded = RouterExchange::encode(needle, m_encoding);
        return encoded && QByteArrayView(m_bytes).contains(*encoded);
    }
    // First a byte search for the login page marker. Then, only when "-input" appears in any case,
    // the full decode for the pattern check.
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
        // Decodes only the first 512 bytes, so a large download is not decoded whole just to tell
        // its kind.
        return RouterExchange::decode(m_bytes.left(kHeadLength), m_encoding);
    }
    // Characters for a text answer, bytes for a byte answer; judge compares this with 8192 to
    // choose head or text.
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

// An answer that is empty after trimming is unexpected for every kind, the login page kind
// included. For example a Json command answered with "<html>" is unexpected, while "[1,2]" is not.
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
    case Kind::LoginPage:
        return false;
    case Kind::Page: {
        // The shell of current firmware's login page: little more than a head that loads the
        // login script, so that no page marker is there to see.
        static const QRegularExpression loginScript(
            QStringLiteral("<script\\b[^>]*\\bsrc\\s*=\\s*[\"']?[^\"'\\s>]*login[^\"'\\s>]*"),
            QRegularExpression::CaseInsensitiveOption);
        // Only short pages count. A page under 8192 characters with a script tag whose src names
        // "login" is taken as the login page shell.
        return text.size() < 8192 && text.contains(loginScript);
    }
    }
    // Reached only for a kind value outside the cases.
    return false;
}

QString QVAction::dialWithAction(
    const QString &action, const QString &number, const QString &port, const std::shared_ptr<QVPreferences> &location)
{
    // portRuleApplied false: the 61-to-6 extension rule may apply to a call.
    return perform(action, number, port, location, false).text();
}

QVAction::Download QVAction::downloadWithAction(
    const QString &action, const QString &number, const QString &port, const std::shared_ptr<QVPreferences> &location)
{
    return perform(action, number, port, location, false).download();
}

// Reads the router's current dial port first. Only a successful read with a different value leads
// to setPhonePort, and an empty list changes nothing.
void QVAction::ensureDialPort(const QString &wanted, const std::shared_ptr<QVPreferences> &location)
{
    const QStringList values
        = RVBoxConnectionHelper::componentsArrayForVariables({ QStringLiteral("telcfg:settings/DialPort") }, location);
    if (!values.isEmpty() && values.first() != wanted)
        perform(QStringLiteral("setPhonePort"), QStringLiteral(""), wanted, location, true);
}

// number and port are taken by value because they are defaulted and rewritten here.
// portRuleApplied is true for nested and internal calls, so the extension rule is applied at most
// once per caller request.
QVAction::Answer QVAction::perform(const QString &action, QString number, QString port,
    const std::shared_ptr<QVPreferences> &location, bool portRuleApplied)
{
    m_finished = false;
    // A missing location is refused before the scope opens, so the thread's budget is not touched.
    if (!location)
        return RouterAnswerMarkers::refused();
    // Opened before the loop, so the repeat after a new login runs in the same scope and sees
    // loggedInAgain already set.
    const RequestScope requestScope;
    // A null number becomes an empty text, and a null port becomes port "50".
    if (number.isNull())
        number = QStringLiteral("");
    if (port.isNull())
        port = QStringLiteral("50");
    // The router numbers extensions 610 and up as 60 and up when dialing; applied once.
    if (action == QLatin1String("call") && !portRuleApplied && port.startsWith(QLatin1String("61")))
        port.replace(QLatin1String("61"), QLatin1String("6"));

    QVPreferences &prefs = *location;
    // Without a session manager the lua type and csv type are 0 and webcm counts as present, so
    // describe picks by useLUA alone.
    const std::shared_ptr<QVSessionManager> session = prefs.sessionManager();
    // Once more when the router turns out to lack "/cgi-bin/webcm", and once after a new login
    // when the session turns out to have ended (the request's budget says whether that is left).
    for (;;) {
        // The command's row, in the form the router's firmware takes.
        const RequestDescription d = describe(action, number, port, prefs, session ? session->luaType() : 0,
            session ? session->csvType() : 0, session && session->webcmMissing());
        // The newer WLANon and WLANoff forms send nothing themselves; the two band commands are
        // run instead.
        if (d.wlanPair)
            return switchBothBands(action, location);
        if (d.notForNewerFirmware)
            qCInfo(lcAction) << "TODO: refreshDiversity";
        // portCheck is null for every form that does not set it, so only those forms read the dial
        // port first.
        if (!d.portCheck.isNull())
            ensureDialPort(d.portCheck, location);

        // Session and rights, then what the request carries for them.
        Outgoing out = outgoing(d, prefs);
        // Any answer here is final: a refusal marker, or an empty answer after a network failure
        // of the credential.
        if (std::optional<Answer> refusal = admitWebRequest(action, d, location, out))
            return *refusal;
        const Answer answer = send(action, d, out, location);

        // Current firmware has no "/cgi-bin/webcm": its 404 means "take the newer page", not that
        // the feature is off. Learned once per router, then every command goes there directly.
        if (!d.tr064 && d.path == kWebcm && answer.status() == 404 && session && !prefs.useLUA()) {
            // The flag is stored in the session, so later commands to this router are described
            // with the newer forms from the start.
            if (!session->webcmMissing()) {
                qCInfo(lcAction) << "the router has no /cgi-bin/webcm; its newer pages are used";
                session->setWebcmMissing();
            }
            // (Described before the login that found it out, or a command without a newer form.)
            const RequestDescription newer
                = describe(action, number, port, prefs, session->luaType(), session->csvType(), true);
            // Describing again with webcmMissing true shows whether a newer form exists. For
            // example "call" becomes a TR-064 dial and the loop runs again, while "setruf" stays
            // on webcm and its 404 answer goes on to be judged.
            if (newer.tr064 || newer.path != d.path)
                continue;
        }
        // The refresh answer tells which kind of call list the router serves. A non-empty capture
        // before ".csv" means a named file, and anything else means the list page.
        if (action == QLatin1String("refreshFoncalls") && session) {
            const bool namesFile
                = !RegexAdditions::stringByMatching(answer.text(), QStringLiteral(".*value=\"(.*).csv\".*"))
                       .value_or(QString())
                       .isEmpty();
            session->setCsvType(namesFile ? QVCsvTypeNamedFile : QVCsvTypeListPage);
        }

        // The lookups of a login never start another login: their failure is the login's.
        const bool inLogin = QVSessionManager::loginRunningOnThisThread();
        // judge may ask the router whether the session still holds, so it runs before the repeat
        // decision.
        const Judgement judged = judge(action, d, answer, location, inLogin);
        // A missing expected marker is recorded only for answers that were not judged a login
        // page. Commands without a marker never write a record.
        if (!judged.sessionEnded && d.answerKind != RequestDescription::AnswerKind::LoginPage && !d.expected.isEmpty()
            && !answer.contains(d.expected))
            writeDebugRecord(action, session ? session->luaType() : 0, out.address, out.parameters, answer.text());
        // The hang-up that restores the dial port runs after every pass of a RestoreCall command,
        // the pass before a repeat included. It runs as a nested request that shares this
        // request's budget.
        if (d.restore)
            perform(QStringLiteral("restoreCall"), number, port, location, true);

        // The repeat rule: once more after one new login, unless this request had its new login
        // already, the last one failed, or a login is running (a login page for its own queries is
        // no reason for yet another; without session ids a wrong password would never end).
        if (judged.sessionEnded && d.repeat == RequestDescription::Repeat::OnceAfterNewLogin && !prefs.loginError()
            && !inLogin && !t_request.loggedInAgain) {
            // Sets the budget flag and logs in; the next pass describes the command again with
            // what the login learned.
            logInAgain(location);
            continue;
        }
        return conclude(action, d, judged, answer, location, inLogin);
    }
}

// The WLAN2 command always runs, while the WLAN5 command is skipped when bit 32 of the stored WLAN
// status is set. Both run nested with their own scopes but share this request's login budget.
QVAction::Answer QVAction::switchBothBands(const QString &action, const std::shared_ptr<QVPreferences> &location)
{
    const quint64 status = location->WLANStatus();
    const bool on = action == QLatin1String("WLANon");
    perform(on ? QStringLiteral("WLAN2on") : QStringLiteral("WLAN2off"), QStringLiteral(""), QStringLiteral(""),
        location, true);
    if (!(status & 32))
        perform(on ? QStringLiteral("WLAN5on") : QStringLiteral("WLAN5off"), QStringLiteral(""), QStringLiteral(""),
            location, true);
    // The pair of commands has no answer of its own; the empty text is the answer the table names
    // for newer firmware.
    return QStringLiteral("");
}

// For GET the parameters move onto the path, with "?" added when neither part has one. For example
// "/query.lua" with "&a=1" gives "/query.lua?&a=1", while "/system/syslog.lua?tab=" keeps its own
// "?".
QVAction::Outgoing QVAction::outgoing(const RequestDescription &d, const QVPreferences &prefs)
{
    Outgoing out;
    out.path = d.path;
    out.parameters = d.parameters;
    if (d.get) {
        if (!out.path.contains(QLatin1Char('?')) && !out.parameters.contains(QLatin1Char('?')))
            out.path += QLatin1Char('?');
        out.path += out.parameters;
        out.parameters.clear();
    }
    // The language comes from the manager's current preferences, not from prefs. With no current
    // preferences the menu path has an empty language part.
    if (d.menuPage) {
        // The interface language of the current location, as the system reader learned it.
        const auto current = QVPreferencesManager::sharedManager().currentPreferences();
        const QString menu = QStringLiteral("&getpage=../html/") + (current ? current->boxLanguage() : QString())
            + QStringLiteral("/menus/menu2.html");
        if (d.get)
            out.path += menu;
        else
            out.parameters += menu;
    }
    // TR-064 addresses are built from the control name, and web addresses are the host with its
    // port plus the path.
    out.address = d.tr064 ? tr064Address(prefs, d.control).toString() : prefs.currentHostnameWithPort() + out.path;
    return out;
}

// Returns no answer when the request may be sent, with the credential attached to out. Otherwise
// it returns the answer perform hands back unsent.
std::optional<QVAction::Answer> QVAction::admitWebRequest(
    const QString &action, const RequestDescription &d, const std::shared_ptr<QVPreferences> &location, Outgoing &out)
{
    // TR-064 asks the session when it sends; a command without a session is sent as it is.
    if (d.tr064 || !d.needsSession)
        return std::nullopt;
    QVPreferences &prefs = *location;
    const std::shared_ptr<QVSessionManager> session = prefs.sessionManager();
    // A location without a session manager (the placeholder while none is stored) never logs in.
    if (!session)
        return RouterAnswerMarkers::refused();
    const bool remote = prefs.remoteAccess();
    // The session result and rights below are read only after this call.
    session->currentSessionIDUsePreferences(location);
    const int result = session->sessionResult();
    // A network error with a message goes to the error delegate when one is registered, otherwise
    // to an alert, with the router's base address appended. Without a message the refusal is
    // silent.
    if (result == QVSessionNetworkError) {
        qCInfo(lcAction).noquote()
            << QStringLiteral("Show Error? network available: %1").arg(RVNetworkHelper::isInternetConnection() ? 1 : 0);
        const QString message = session->errorMessage();
        if (message.isEmpty())
            return RouterAnswerMarkers::refused();
        const QString base = prefs.currentHostnameWithPort();
        if (QVErrorDelegate *delegate = QVErrorManager::sharedManager().delegate())
            delegate->errorWithMessage(message + QLatin1Char(' ') + base);
        else
            showError(message + QStringLiteral("\n\n") + base);
        return RouterAnswerMarkers::refused();
    }
    // Not logged in (refused, held back): the login said why; rights were never read.
    if (result != QVSessionLoggedIn)
        return RouterAnswerMarkers::refused();
    // Every bit of neededRight must be present; a neededRight of 0 always passes.
    if ((session->userRights() & d.neededRight) != d.neededRight) {
        const QString report = QString(QLatin1Char('\n')) + tr_(QStringLiteral("rightNeeded"))
            + debugUserRight(d.neededRight) + QLatin1Char('\n') + tr_(QStringLiteral("rightsPresent"))
            + debugUserRight(session->userRights());
        qCInfo(lcAction).noquote() << report;
        // The session id is a secret: the report shows only that there is one.
        const QString body = QStringLiteral("%1 - %2 - %3 - %4 / %5 - %6: %7")
                                 .arg(action)
                                 .arg(result)
                                 .arg(QStringLiteral("***"))
                                 .arg(prefs.updateTime(), 0, 'f', 6)
                                 .arg(QVSessionManager::now(), 0, 'f', 6)
                                 .arg(report, tr_(QStringLiteral("missingUserRights")));
        // The report carries the action, the session result, the update times and both right
        // lists; the session id shows only as "***".
        showError(body, false);
        return RouterAnswerMarkers::refused();
    }

    // The remote or the local session id is chosen to match the access. The credential decides
    // what, if anything, the request carries.
    const Credential credential = credentialForRequest(
        remote ? prefs.remoteSessionID() : prefs.sessionID(), prefs.routerHasSessionIDs(), prefs.passWord());
    switch (credential.kind) {
    case Credential::Kind::SessionID:
    case Credential::Kind::Password:
        break;
    // Both stored ids are cleared, so the next request does not reuse an id the session manager
    // did not stand behind.
    case Credential::Kind::NotSent:
        qCWarning(lcAction).noquote() << QStringLiteral("%1: not sent, no session").arg(action);
        prefs.setSessionID(QStringLiteral(""));
        prefs.setRemoteSessionID(QStringLiteral(""));
        return RouterAnswerMarkers::refused();
    // The failure is shown only once, for remote access, while no login error is noted; setting
    // loginError keeps later requests from showing it again.
    case Credential::Kind::NetworkFailure:
        prefs.setSessionID(QStringLiteral(""));
        prefs.setRemoteSessionID(QStringLiteral(""));
        if (remote && !prefs.loginError() && !session->errorMessage().isEmpty()) {
            prefs.setLoginError(true);
            showError(session->errorMessage());
        }
        // An empty answer, not the refusal marker, is what callers receive after a network
        // failure.
        return Answer(QStringLiteral(""));
    }
    // GET carries the credential on the address, POST in the form body.
    if (d.get)
        out.address += credential.attachment;
    else
        out.parameters += credential.attachment;
    return std::nullopt;
}

// Builds the wire request. TR-064 calls are a SOAP POST whose Content-Length is taken from the
// UTF-8 body, and web requests are GET or form POST.
RouterExchange::Request QVAction::requestFor(
    const RequestDescription &d, const QVPreferences &prefs, const Outgoing &out)
{
    RouterExchange::Request request;
    if (d.tr064) {
        request.url = tr064Address(prefs, d.control);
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
        return request;
    }
    // Tolerant parsing, so an address that already holds percent-encoded parameters is taken as it
    // is.
    request.url = QUrl::fromEncoded(out.address.toUtf8(), QUrl::TolerantMode);
    request.method = d.get ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    if (!d.get) {
        request.body = out.parameters.toUtf8();
        request.headers.append(
            { QByteArrayLiteral("Content-type"), QByteArrayLiteral("application/x-www-form-urlencoded") });
    }
    // Remote access adds basic authorization to web requests; TR-064 calls return before this
    // point.
    if (prefs.remoteAccess())
        request.headers.append({ QByteArrayLiteral("Authorization"),
            RouterExchange::basicAuthorization(prefs.remoteUserName(), prefs.remotePassWord()) });
    return request;
}

QVAction::Answer QVAction::send(const QString &action, const RequestDescription &d, const Outgoing &out,
    const std::shared_ptr<QVPreferences> &location)
{
    const RouterExchange::Request request = requestFor(d, *location, out);
    // Answers are decoded as ASCII unless the form asked for UTF-8.
    const RouterExchange::Encoding encoding = d.utf8 ? RouterExchange::Encoding::Utf8 : RouterExchange::Encoding::Ascii;
    if (!d.tr064) {
        // A new connection per request; a cancel string set on this object stops reading once it
        // appears.
        RVConnection connection;
        if (!m_cancelOnString.isEmpty())
            connection.setCancelOnString(m_cancelOnString);
        return Answer(connection.exchange(request, encoding, location), encoding);
    }
    const std::shared_ptr<QVSessionManager> session = location->sessionManager();
    // A session that has not logged in yet knows no rights: learn them through the web login.
    if (session && !(session->userRights() & RightTR064))
        session->currentSessionIDUsePreferences(location);
    // A switch the router did not answer about is no "switched off": the command is sent, and the
    // router's own answer tells.
    const bool tr064Allowed = session && ((session->userRights() & RightTR064) || session->tr064SwitchUnknown());
    // A session that did not log in is refused before the rights error, so a failed login is not
    // reported as a missing TR-064 right.
    if (session && session->sessionResult() != QVSessionLoggedIn) {
        // Not logged in: the login said why.
        qCInfo(lcAction).noquote() << QStringLiteral("%1: not sent, not logged in").arg(action);
        return RouterAnswerMarkers::refused();
    }
    if (!tr064Allowed) {
        showError(tr_(QStringLiteral("errorTR064")));
        return QStringLiteral("");
    }
    RVSOAPConnection connection;
    if (!m_cancelOnString.isEmpty())
        connection.setCancelOnString(m_cancelOnString);
    Answer answer = connection.startWithRequest(request, true, encoding, location);
    // Decodes the whole answer to check it for a SOAP fault.
    RVSOAPConnection::checkAnswerForFault(answer.text());
    return answer;
}

// Returns the default judgement, not ended and not another kind, for the login page command.
QVAction::Judgement QVAction::judge(const QString &action, const RequestDescription &d, const Answer &answer,
    const std::shared_ptr<QVPreferences> &location, bool inLogin)
{
    // The login page's own request: its answer is the login page, taken as it is.
    if (d.answerKind == RequestDescription::AnswerKind::LoginPage)
        return {};
    const std::shared_ptr<QVSessionManager> session = location->sessionManager();
    // The login page in any form says the session ended; so does the router, asked, when an
    // answer is not of the kind the command asks for (also after the repeat, so that a session
    // that ends at once is told as such).
    Judgement judged;
    judged.sessionEnded = answer.isLoginPage();
    // Only web requests that need a session, and whose answers did not fail, are checked for kind.
    // Answers above 8192 are checked by their decoded head alone.
    judged.otherKind = !judged.sessionEnded && !d.tr064 && d.needsSession && session && !answer.failed()
        && isUnexpectedAnswer(d.answerKind, answer.size() > 8192 ? answer.head() : answer.text());
    // The router is asked only outside a login, and only when no login error is noted or this
    // request already had its new login.
    if (judged.otherKind && !inLogin && (!location->loginError() || t_request.loggedInAgain)) {
        // Only an explicit false from the router counts as ended; any other reply leaves the
        // answer merely of another kind.
        judged.sessionEnded = session->sessionStillValid(location) == false;
        if (judged.sessionEnded)
            qCInfo(lcAction).noquote() << QStringLiteral("%1: the router's session has ended").arg(action);
    }
    return judged;
}

// Clears both session ids and update times, so the session manager logs in afresh.
void QVAction::logInAgain(const std::shared_ptr<QVPreferences> &location)
{
    // The router sent its login page: the session ran out. This request's one new login.
    t_request.loggedInAgain = true;
    QVPreferences &prefs = *location;
    prefs.setSessionID(QStringLiteral(""));
    prefs.setRemoteSessionID(QStringLiteral(""));
    prefs.setUpdateTime(0);
    prefs.setRemoteUpdateTime(0);
    if (const std::shared_ptr<QVSessionManager> session = prefs.sessionManager()) {
        // The repeat asks for the same kind of list the router named before.
        const int csvType = session->csvType();
        session->currentSessionIDUsePreferences(location);
        if (session->csvType() == QVCsvTypeUnknown)
            session->setCsvType(csvType);
    }
    // Stays set until conclude sees an answer that is neither a login page nor an authorization
    // refusal.
    prefs.setLoginError(true);
}

// Ends a request. An ended session gives an alert and the answer as it is, an authorization
// refusal after a login error gives the refusal marker, and any other answer clears the error
// flags.
QVAction::Answer QVAction::conclude(const QString &action, const RequestDescription &d, const Judgement &judged,
    const Answer &answer, const std::shared_ptr<QVPreferences> &location, bool inLogin)
{
    QVPreferences &prefs = *location;
    const std::shared_ptr<QVSessionManager> session = prefs.sessionManager();
    if (judged.sessionEnded) {
        // Inside a login the login page is the login's own failure: no alert here.
        if (inLogin) {
            qCInfo(lcAction).noquote() << QStringLiteral("%1: the login page, inside a login").arg(action);
            return answer;
        }
        const QString sessionID = prefs.remoteAccess() ? prefs.remoteSessionID() : prefs.sessionID();
        // The password counts as taken when the session is logged in with a non-empty id other
        // than the marker for firmware without session ids.
        const bool tookPassword = session && session->sessionResult() == QVSessionLoggedIn && !sessionID.isEmpty()
            && sessionID != RouterAnswerMarkers::noSessionFirmware();
        // Applies after this request's new login, or once the early ending has been told before.
        // noteSessionEndedAtOnce decides whether the alert is shown this time.
        if (tookPassword && (t_request.loggedInAgain || session->sessionEndedAtOnceTold())) {
            // The router took the password and ended the new session at once: no wrong password.
            // Told once; a later request may log in once more.
            qCInfo(lcAction).noquote() << QStringLiteral("%1: the router ended the new session at once").arg(action);
            if (session->noteSessionEndedAtOnce())
                showError(tr_(QStringLiteral("errorSessionEndedAtOnce")), true);
            return answer;
        }
        // Any other ended session is reported as a wrong password, with its own text when no
        // password is stored.
        showError(tr_(prefs.passWord().isEmpty() ? QStringLiteral("errorWrongPassEmptyLocale")
                                                 : QStringLiteral("errorWrongPass")));
        return answer;
    }
    // Only while a login error is noted does "AuthorizationRequired" in the answer turn it into a
    // rights alert and a refusal.
    if (d.answerKind != RequestDescription::AnswerKind::LoginPage && prefs.loginError()
        && answer.contains(QStringLiteral("AuthorizationRequired"))) {
        qCInfo(lcAction).noquote() << QStringLiteral("AuthorizationRequired:%1").arg(action);
        showError(tr_(QStringLiteral("missingUserRights")), true);
        return RouterAnswerMarkers::refused();
    }
    // Reached for every answer that was not judged ended, so a good answer clears an earlier login
    // error and alert state.
    prefs.setLoginError(false);
    prefs.setErrorMessageShown(false);
    // Only an answer of the kind asked for says that sessions hold again.
    if (session && !answer.failed() && !inLogin && !judged.otherKind)
        session->clearSessionEndedAtOnce();
    return answer;
}

// Writes a record of the request and its answer only when the support folder exists or can be made
// private. A failed write is only logged.
void QVAction::writeDebugRecord(
    const QString &action, int luaType, const QString &address, const QString &parameters, const QString &answer)
{
    const QString folder = ApplicationNames::applicationSupportFolder();
    if (folder.isEmpty() || !PrivateFiles::makePrivateFolder(folder))
        return;
    QVariantMap record;
    record.insert(QStringLiteral("doThis"), action);
    record.insert(QStringLiteral("luaType"), luaType);
    // Address, parameters and answer all pass through redactedForDebug, since each can hold a
    // session id or a password.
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
