/*
 * Simulates a router's web interface. handle() dispatches each request by path and by the firmware
 * kind in the FakeBox config, and serves several kinds of answer: login/session documents,
 * definition and box-info files, the webcm form endpoint, the txt/JSON query endpoints and a set
 * of Lua pages. Session checks and challenges go through the box's login service. State changes go
 * through setVariable and recordEvent on the shared FakeBox, so other parts of the box see them.
 * Config flags pick a variant of many answers, and the call-list CSV is built in chunks that are
 * cached in m_lastCallList until any input changes.
 */
#include "WebInterface.h"

#include "FakeBox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace quorvel::fakebox {

namespace {

// Dialling either of these numbers records a callmonitor event with "1" or "0" instead of a dial
// event; see dial().
const QString kCallMonitorOn = QStringLiteral("#96*5*");
const QString kCallMonitorOff = QStringLiteral("#96*4*");

// tail is spliced in raw before the closing tag, so it must already be well-formed XML such as the
// BlockTime and Rights elements; sid and challenge go through toLatin1, so characters outside
// Latin-1 are not kept.
QByteArray sessionInfoXml(const QString &sid, const QString &challenge, const QByteArray &tail)
{
    // One line, as most firmware sends it.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><SessionInfo><SID>" + sid.toLatin1() + "</SID><Challenge>"
           + challenge.toLatin1() + "</Challenge>" + tail + "</SessionInfo>\n";
}

// The same document with one element per line, indented.
QByteArray prettyPrinted(const QByteArray &document)
{
    // Copies the document token by token into an auto-formatting writer; whitespace-only text
    // tokens are dropped so that the writer's two-space indentation is the only layout, and the
    // XML declaration is carried over as a token too.
    QByteArray out;
    QXmlStreamReader reader(document);
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isWhitespace())
            continue;
        writer.writeCurrentToken(reader);
    }
    return out;
}

// Returns the string a query reports for one named field of the user at position index in the
// config list: "id" gives boxuser1 for index 0, and a missing UID falls back to boxuser10 for
// index 0. is_myself compares names case-insensitively with sessionUser. An unknown field gives a
// null QString, which callers tell apart from an empty value.
QString userField(const BoxUser &user, const QString &field, int index, const QString &sessionUser)
{
    if (field == QLatin1String("UID"))
        return user.uid.isEmpty() ? QStringLiteral("boxuser") + QString::number(index + 10) : user.uid;
    if (field == QLatin1String("id"))
        return QStringLiteral("boxuser") + QString::number(index + 1);
    if (field == QLatin1String("enabled"))
        return QStringLiteral("1");
    if (field == QLatin1String("is_myself"))
        return user.name.compare(sessionUser, Qt::CaseInsensitive) == 0 ? QStringLiteral("1") : QStringLiteral("0");
    if (field == QLatin1String("name"))
        return user.name;
    if (field == QLatin1String("email"))
        return user.email;
    if (field == QLatin1String("password"))
        return QStringLiteral("****"); // the router never hands out passwords
    if (field == QLatin1String("box_admin_rights"))
        return user.boxAdminRights;
    if (field == QLatin1String("nas_rights"))
        return user.nasRights;
    if (field == QLatin1String("phone_rights"))
        return user.phoneRights;
    if (field == QLatin1String("dial_rights"))
        return user.dialRights;
    return QString();
}

} // namespace

WebInterface::WebInterface(FakeBox &box)
    : m_box(box)
{
}

// Both Lua kinds serve the .lua endpoints; only FirmwareKind::Lua also reports Rights (see
// rightsElement and loginSidLua).
bool WebInterface::isLua() const
{
    const FirmwareKind kind = m_box.config().firmware;
    return kind == FirmwareKind::Lua || kind == FirmwareKind::LuaWithoutRights;
}

// Endpoints that need no login are matched first; the withoutWebcm test must precede the getpage
// test so that the whole webcm path disappears, including its XML login. Every other path requires
// authentication, and a failed check answers 200 with the login page rather than an error status.
HttpResponse WebInterface::handle(const HttpRequest &request, bool remote)
{
    const FormFields fields = request.fields();
    const QString &path = request.path;
    const FirmwareKind kind = m_box.config().firmware;
    // One 404 answer serves every endpoint that the configured firmware kind does not offer.
    const HttpResponse notFound = HttpResponse::text(404, page(QStringLiteral("404"), QStringLiteral("Not Found")));

    if (path == QLatin1String("/cgi-bin/webcm") && m_box.config().withoutWebcm)
        return notFound;
    if (path == QLatin1String("/login_sid.lua"))
        return isLua() ? loginSidLua(fields, remote) : notFound;
    if (path == QLatin1String("/html/config.def"))
        return isLua() ? notFound : configDef();
    if (path == QLatin1String("/jason_boxinfo.xml"))
        return isLua() ? boxInfo() : notFound;
    if (path == QLatin1String("/cgi-bin/webcm") && fields.value(QStringLiteral("getpage")) == QLatin1String("../html/login_sid.xml"))
        return kind == FirmwareKind::NoChallenge ? notFound : loginSidXml(fields, remote);

    // Everything else wants a session (or, without sessions, the password each time).
    QString user;
    // Without challenges, the password travels in login:command/password on every request: remote
    // requests compare it with the remote password, local ones with the password of the user found
    // for an empty name. If there is no such user, expected is empty, so only a present but empty
    // field passes.
    if (kind == FirmwareKind::NoChallenge) {
        const BoxUser *first = m_box.config().findUser(QString());
        const QString expected = remote ? m_box.config().remotePassword : (first ? first->password : QString());
        if (!fields.contains(QStringLiteral("login:command/password"))
            || fields.value(QStringLiteral("login:command/password")) != expected)
            return HttpResponse::text(200, loginPage());
        user = remote ? m_box.config().remoteUser : (first ? first->name : QString());
    } else {
        // A missing sid, a session the login service does not accept, or refuseSessions each lead
        // to the login page; otherwise the session's user is taken for the rights checks below.
        const QString sid = fields.value(QStringLiteral("sid"));
        if (sid.isEmpty() || !m_box.login().touchSession(sid) || m_box.config().refuseSessions)
            return HttpResponse::text(200, loginPage());
        user = m_box.login().sessionUser(sid);
    }

    // "/" is answered like webcm; non-Lua firmware offers nothing beyond it, so any other path is
    // 404 there.
    if (path == QLatin1String("/cgi-bin/webcm") || path == QLatin1String("/"))
        return webcm(fields, user, remote);
    if (!isLua())
        return notFound;
    if (path == QLatin1String("/query.lua"))
        return queryLua(fields, user);
    return luaPage(path, fields, user, remote);
}

// Arguments are inserted without escaping, so title and content must already be HTML. The language
// goes into the stylesheet path, e.g. "de" gives /html/de/menus/menu2.css.
QByteArray WebInterface::page(const QString &title, const QString &content) const
{
    // The style sheet line names the interface language the way clients look for it.
    const QString lang = m_box.config().language;
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>%1</title>\n"
                          "<link rel=\"stylesheet\" type=\"text/css\" href=\"/html/%2/menus/menu2.css\">\n"
                          "</head>\n<body>\n%3\n</body>\n</html>\n")
        .arg(title, lang, content)
        .toUtf8();
}

// Three variants: with currentLoginPage, either a head-only shell or a shell that also has the
// password element, both loading login.js with the language as a parameter; otherwise a classic
// POST form wrapped by page().
QByteArray WebInterface::loginPage() const
{
    if (m_box.config().currentLoginPage) {
        // Current firmware builds the page in the browser: a shell that loads the login script.
        const QString lang = m_box.config().language;
        if (m_box.config().loginPageHeadOnly)
            return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<script type=\"module\" src=\"/js/login.js?lang=%1\"></script>\n</head>\n</html>\n")
                .arg(lang)
                .toUtf8();
        return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                              "<title>FRITZ!Box</title>\n<script type=\"module\" src=\"/js/login.js?lang=%1\"></script>\n"
                              "</head>\n<body>\n<main id=\"uiLogin\">\n<password-input id=\"uiPass\" "
                              "autocomplete=\"current-password\"></password-input>\n</main>\n</body>\n</html>\n")
            .arg(lang)
            .toUtf8();
    }
    return page(QStringLiteral("FRITZ!Box"),
                QStringLiteral("<form method=\"POST\" action=\"/login.lua\">\n"
                               "<input type=\"password\" name=\"password\" id=\"uiPass\">\n"
                               "<button type=\"submit\">Anmelden</button>\n</form>"));
}

// Sent with status 200 by callers whenever a user lacks the rights for a requested change.
QByteArray WebInterface::authorizationRequiredPage() const
{
    return page(QStringLiteral("FRITZ!Box"), QStringLiteral("<p>AuthorizationRequired</p>"));
}

// Echoes the requested pagename, unescaped, in a hidden var:pagename field of a webcm form.
QByteArray WebInterface::pagenamePage(const QString &pagename) const
{
    return page(QStringLiteral("FRITZ!Box"),
                QStringLiteral("<form method=\"POST\" action=\"/cgi-bin/webcm\">\n"
                               "<input type=\"hidden\" name=\"var:pagename\" value=\"%1\">\n</form>")
                    .arg(pagename));
}

// The path is put inside an HTML comment, so each answer shows which Lua page produced it.
QByteArray WebInterface::luaPagePage(const QString &path) const
{
    return page(QStringLiteral("FRITZ!Box"), QStringLiteral("<!-- pagename:%1-->").arg(path));
}

// Only plain Lua firmware reports rights. Each area whose level is "5", or "3" on a local request,
// is listed with Access 2, and other levels are left out; e.g. BoxAdmin "3" and Phone "5" over a
// remote request list only Phone. An unknown user gives an empty Rights element.
QByteArray WebInterface::rightsElement(const QString &user, bool remote) const
{
    if (m_box.config().firmware != FirmwareKind::Lua)
        return {};
    QByteArray rights = "<Rights>";
    const BoxUser *u = m_box.config().findUser(user);
    if (u) {
        const std::pair<const char *, QString> areas[] = {
            {"BoxAdmin", u->boxAdminRights}, {"Phone", u->phoneRights}, {"Dial", u->dialRights}, {"NAS", u->nasRights}};
        for (const auto &[name, level] : areas) {
            if (level == QLatin1String("5") || (level == QLatin1String("3") && !remote))
                rights += "<Name>" + QByteArray(name) + "</Name><Access>2</Access>";
        }
    }
    return rights + "</Rights>";
}

// Three exclusive cases, in this order: logout ends the given session and answers with no session;
// a response field is a login attempt with an optional username; otherwise a given sid is reported
// back if it is still valid and sessionCheckEnded is off. Every answer carries a freshly issued
// challenge.
HttpResponse WebInterface::loginSidLua(const FormFields &fields, bool remote)
{
    LoginService &login = m_box.login();
    const bool withRights = m_box.config().firmware == FirmwareKind::Lua;
    QString sid = QLatin1String(LoginService::kNoSession);
    // The block time comes from the login service unless a login attempt below supplies its own.
    int blockTime = login.blockTimeRemaining();
    QString user;
    if (fields.contains(QStringLiteral("logout"))) {
        login.endSession(fields.value(QStringLiteral("sid")));
    } else if (fields.contains(QStringLiteral("response"))) {
        const LoginService::Attempt attempt =
            login.login(fields.value(QStringLiteral("response")), fields.value(QStringLiteral("username")), remote);
        sid = attempt.sid;
        blockTime = attempt.blockTime;
        user = attempt.user;
    } else if (const QString given = fields.value(QStringLiteral("sid"));
               !given.isEmpty() && !m_box.config().sessionCheckEnded && login.touchSession(given)) {
        sid = given;
        user = login.sessionUser(given);
    }
    // BlockTime is always present; Rights only for plain Lua, and empty when no user is known, as
    // after a failed login, a logout or a missing sid.
    QByteArray tail = "<BlockTime>" + QByteArray::number(blockTime) + "</BlockTime>";
    if (withRights)
        tail += user.isEmpty() ? QByteArray("<Rights></Rights>") : rightsElement(user, remote);
    // The PBKDF2 challenge is issued only when the box enables it and the client asks with
    // version=2; any other request gets the plain challenge.
    const bool pbkdf2 = m_box.config().pbkdf2Login && fields.value(QStringLiteral("version")) == QLatin1String("2");
    return loginDocument(sessionInfoXml(sid, login.issueChallenge(pbkdf2), tail));
}

// The XML login takes the response from login:command/response, passes no username and gives false
// as the fourth argument to login(). iswriteaccess is "1" for any result sid other than
// kNoSession.
HttpResponse WebInterface::loginSidXml(const FormFields &fields, bool remote)
{
    LoginService &login = m_box.login();
    QString sid = QLatin1String(LoginService::kNoSession);
    if (fields.contains(QStringLiteral("login:command/response"))) {
        sid = login.login(fields.value(QStringLiteral("login:command/response")), QString(), remote, false).sid;
    } else if (const QString given = fields.value(QStringLiteral("sid")); !given.isEmpty() && login.touchSession(given)) {
        sid = given;
    }
    const QByteArray access = sid == QLatin1String(LoginService::kNoSession) ? "0" : "1";
    return loginDocument("<?xml version=\"1.0\" encoding=\"utf-8\"?><SessionInfo><iswriteaccess>" + access
                         + "</iswriteaccess><SID>" + sid.toLatin1() + "</SID><Challenge>"
                         + login.issueChallenge().toLatin1() + "</Challenge></SessionInfo>\n");
}

HttpResponse WebInterface::loginDocument(const QByteArray &document) const
{
    // prettyLoginAnswer switches between the one-line and the indented form of the same document;
    // both are sent as text/xml.
    return HttpResponse::text(200, m_box.config().prettyLoginAnswer ? prettyPrinted(document) : document,
                              "text/xml; charset=utf-8");
}

// right points at the BoxUser field to test, e.g. &BoxUser::dialRights. The levels follow
// rightsElement: "5" passes anywhere, "3" only on local requests, and anything else is refused.
bool WebInterface::allowed(const QString &user, bool remote, QString BoxUser::*right) const
{
    const BoxUser *u = m_box.config().findUser(user);
    if (!u)
        return true; // the remote-access account without a user entry has every right
    const QString level = u->*right;
    return level == QLatin1String("5") || (level == QLatin1String("3") && !remote);
}

QString WebInterface::dialPort() const
{
    // This variable is set by dial_foncalls.lua or by a webcm telcfg:settings field, and it is
    // attached to dial, hangup and callmonitor events.
    return m_box.variable(QStringLiteral("telcfg:settings/DialPort"));
}

void WebInterface::dial(const QString &number, Service via)
{
    if (number == kCallMonitorOn || number == kCallMonitorOff) {
        const QString on = number == kCallMonitorOn ? QStringLiteral("1") : QStringLiteral("0");
        m_box.recordEvent({QStringLiteral("callmonitor"), on, dialPort(), via});
        return;
    }
    m_box.recordEvent({QStringLiteral("dial"), number, dialPort(), via});
}

// Works in two passes over the fields. The first pass only checks rights, and refuses the whole
// request if a non-empty Dial or any wlan:/dect: key is not allowed, so no partial change is
// applied. The second pass applies the fields in order, and then getpage or pagename picks the
// answer page.
HttpResponse WebInterface::webcm(const FormFields &fields, const QString &user, bool remote)
{
    const HttpResponse refused = HttpResponse::text(200, authorizationRequiredPage());
    // Rights first, so that a refused request changes nothing.
    for (const auto &[key, value] : fields.items) {
        // An empty Dial value neither needs dial rights nor dials.
        if (key == QLatin1String("telcfg:command/Dial") && !value.isEmpty() && !allowed(user, remote, &BoxUser::dialRights))
            return refused;
        if ((key.startsWith(QLatin1String("wlan:")) || key.startsWith(QLatin1String("dect:")))
            && !allowed(user, remote, &BoxUser::boxAdminRights))
            return refused;
    }
    const Service via = remote ? Service::Https : Service::Http;
    for (const auto &[key, value] : fields.items) {
        // Page selection, session and login fields are controls, not settings, so they are neither
        // stored nor recorded.
        if (key.startsWith(QLatin1String("var:")) || key == QLatin1String("getpage") || key == QLatin1String("sid")
            || key.startsWith(QLatin1String("login:")))
            continue;
        if (key == QLatin1String("telcfg:command/Dial")) {
            if (!value.isEmpty())
                dial(value, via);
        } else if (key == QLatin1String("telcfg:command/Hangup")) {
            m_box.recordEvent({QStringLiteral("hangup"), QString(), dialPort(), via});
        } else if (key == QLatin1String("wlan:settings/ap_enabled")) {
            m_box.setVariable(key, value);
            m_box.recordEvent({QStringLiteral("wlan"), value, QString(), via});
        } else if (key == QLatin1String("wlan:settings/ap_enabled_scnd")) {
            m_box.setVariable(key, value);
            m_box.recordEvent({QStringLiteral("wlan5"), value, QString(), via});
        } else if (key == QLatin1String("dect:settings/enabled")) {
            m_box.setVariable(key, value);
            m_box.recordEvent({QStringLiteral("dect"), value, QString(), via});
        } else if (key == QLatin1String("wakeup:settings/mac")) {
            m_box.recordEvent({QStringLiteral("wakeonlan"), value, QString(), via});
        } else if (key.contains(QLatin1String(":settings/"))) {
            m_box.setVariable(key, value);
        }
    }

    // The getpage choices come before pagename. A query.txt answer already reflects variables
    // changed by this same request, because the second pass ran first.
    const QString getpage = fields.value(QStringLiteral("getpage"));
    const QString pagename = fields.value(QStringLiteral("var:pagename"));
    if (getpage == QLatin1String("../html/query.txt"))
        return HttpResponse::text(200, queryTxt(fields), "text/plain; charset=utf-8");
    // Any .csv getpage returns the call list in Latin-1.
    if (getpage.endsWith(QLatin1String(".csv")))
        return callList(false);
    if (getpage == QLatin1String("../html/logincheck.html"))
        return HttpResponse::text(200, page(QStringLiteral("FRITZ!Box"), QStringLiteral("<p>logincheck</p>")));
    if (pagename == QLatin1String("foncalls")) {
        // The hidden uiCsvFile names the CSV under the language directory, with the German file
        // name for "de" and the English one otherwise.
        const QString csv = m_box.config().language == QLatin1String("de") ? QStringLiteral("FRITZ!Box_Anrufliste.csv")
                                                                            : QStringLiteral("FRITZ!Box_Calllist.csv");
        return HttpResponse::text(
            200, page(QStringLiteral("FRITZ!Box"),
                      QStringLiteral("<form method=\"POST\" action=\"/cgi-bin/webcm\">\n"
                                     "<input type=\"hidden\" name=\"var:pagename\" value=\"foncalls\">\n"
                                     "<input type=\"hidden\" name=\"var:menu\" value=\"fon\">\n</form>\n"
                                     "<input type=\"hidden\" id=\"uiCsvFile\" value=\"../html/%1/%2\">")
                          .arg(m_box.config().language, csv)));
    }
    if (!pagename.isEmpty())
        return HttpResponse::text(200, pagenamePage(pagename));
    return HttpResponse::text(200, page(QStringLiteral("FRITZ!Box"), QStringLiteral("<div id=\"menu\">Overview</div>")));
}

// compatibility_mode comes from the config ahead of any stored variable. A stored value that is
// not null wins, even when it is empty. Indexed user fields come next, e.g. user0/name reads
// users[0].name. An index past the list gives "", and an unknown field or any other name gives
// "er".
QString WebInterface::lookupVariable(const QString &name) const
{
    if (name == QLatin1String("boxusers:settings/compatibility_mode"))
        return m_box.config().compatibilityMode;
    const QString value = m_box.variable(name);
    if (!value.isNull())
        return value;
    // One field of the n-th user; a position past the list reads as "" like an unused slot.
    static const QRegularExpression indexedUser(QStringLiteral("^boxusers:settings/user(\\d+)/(\\w+)$"));
    const QRegularExpressionMatch match = indexedUser.match(name);
    if (match.hasMatch()) {
        const QList<BoxUser> &users = m_box.config().users;
        const int index = match.captured(1).toInt();
        if (index >= users.size())
            return QStringLiteral("");
        const QString field = userField(users[index], match.captured(2), index, QString());
        return field.isNull() ? QStringLiteral("er") : field;
    }
    return QStringLiteral("er");
}

// var:cnt gives the number of names; each name is var:n[i], or var:nI when that is empty. The
// answer has one line per name, e.g. cnt=2 with var:n[0] and var:n1 gives two lines, and a missing
// or non-numeric cnt gives an empty body.
QByteArray WebInterface::queryTxt(const FormFields &fields) const
{
    const int count = fields.value(QStringLiteral("var:cnt")).toInt();
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QString name = fields.value(QStringLiteral("var:n[%1]").arg(i));
        if (name.isEmpty())
            name = fields.value(QStringLiteral("var:n%1").arg(i));
        out += lookupVariable(name).toUtf8() + '\n';
    }
    return out;
}

// Every field except sid and var:* becomes a key of the JSON answer. A value like
// boxusers:settings/user/list(name,email) gives an array with one object per configured user
// holding the trimmed field names; is_myself is compared with the session user. A list over any
// other path gives an empty array, and a plain value is looked up as one variable.
HttpResponse WebInterface::queryLua(const FormFields &fields, const QString &user) const
{
    static const QRegularExpression listQuery(QStringLiteral("^(.*)/list\\((.*)\\)$"));
    QJsonObject answer;
    for (const auto &[key, value] : fields.items) {
        if (key == QLatin1String("sid") || key.startsWith(QLatin1String("var:")))
            continue;
        const QRegularExpressionMatch match = listQuery.match(value);
        if (!match.hasMatch()) {
            answer.insert(key, lookupVariable(value));
            continue;
        }
        QJsonArray rows;
        if (match.captured(1) == QLatin1String("boxusers:settings/user")) {
            const QStringList wanted = match.captured(2).split(u',');
            const QList<BoxUser> &users = m_box.config().users;
            for (int i = 0; i < users.size(); ++i) {
                QJsonObject row;
                for (const QString &field : wanted)
                    row.insert(field.trimmed(), userField(users[i], field.trimmed(), i, user));
                rows.append(row);
            }
        }
        answer.insert(key, rows);
    }
    return HttpResponse::text(200, QJsonDocument(answer).toJson(QJsonDocument::Compact),
                              "application/json; charset=utf-8");
}

HttpResponse WebInterface::luaPage(const QString &path, const FormFields &fields, const QString &user, bool remote)
{
    const Service via = remote ? Service::Https : Service::Http;
    // foncalls_list.lua returns the UTF-8 call list when a csv field is present, and otherwise
    // only echoes its path.
    if (path == QLatin1String("/fon_num/foncalls_list.lua")) {
        if (fields.contains(QStringLiteral("csv")))
            return callList(true);
        return HttpResponse::text(200, luaPagePage(path));
    }
    if (path == QLatin1String("/fon_num/dial_foncalls.lua")) {
        // The dial port can be changed without any rights check, and the change is recorded as a
        // dialport event.
        if (fields.contains(QStringLiteral("port"))) {
            m_box.setVariable(QStringLiteral("telcfg:settings/DialPort"), fields.value(QStringLiteral("port")));
            m_box.recordEvent({QStringLiteral("dialport"), fields.value(QStringLiteral("port")), QString(), via});
        }
        return HttpResponse::text(200, luaPagePage(path));
    }
    if (path == QLatin1String("/dect/dect_settings.lua")) {
        // Only a save click acts: admin rights are checked first, then dect_activ "on" stores "1"
        // and any other value stores "0".
        if (fields.contains(QStringLiteral("btnSave"))) {
            if (!allowed(user, remote, &BoxUser::boxAdminRights))
                return HttpResponse::text(200, authorizationRequiredPage());
            const QString on = fields.value(QStringLiteral("dect_activ")) == QLatin1String("on") ? QStringLiteral("1")
                                                                                                 : QStringLiteral("0");
            m_box.setVariable(QStringLiteral("dect:settings/enabled"), on);
            m_box.recordEvent({QStringLiteral("dect"), on, QString(), via});
        }
        return HttpResponse::text(200, luaPagePage(path));
    }
    // These pages only echo their path; every other Lua path is 404.
    static const QStringList plainPages = {
        QStringLiteral("/wlan/wlan_settings.lua"), QStringLiteral("/wlan/guest_access.lua"),
        QStringLiteral("/home/home.lua"),          QStringLiteral("/system/update.lua"),
        QStringLiteral("/system/syslog.lua"),      QStringLiteral("/fon_num/callthrough.lua"),
        QStringLiteral("/fon_num/rul_list.lua"),   QStringLiteral("/fon_num/fonbook_entry.lua"),
    };
    if (plainPages.contains(path))
        return HttpResponse::text(200, luaPagePage(path));
    return HttpResponse::text(404, page(QStringLiteral("404"), QStringLiteral("Not Found")));
}

// Definitions for non-Lua firmware, written as setvariable lines with single-quoted values that
// are not escaped. Version and FirmwareVersion both carry firmwareVersion, and isMultiLanguage is
// "0" only for "de". emptyDefinitions sends an empty body with status 200.
HttpResponse WebInterface::configDef() const
{
    const FakeBoxConfig &c = m_box.config();
    QByteArray out;
    if (c.emptyDefinitions)
        return HttpResponse::text(200, out, "text/plain; charset=utf-8");
    out += "setvariable var:ProduktName '" + c.productName.toUtf8() + "'\n";
    out += "setvariable var:FirmwareVersion '" + c.firmwareVersion.toUtf8() + "'\n";
    out += "setvariable var:Version '" + c.firmwareVersion.toUtf8() + "'\n";
    out += "setvariable var:isMultiLanguage '" + QByteArray(c.language == QLatin1String("de") ? "0" : "1") + "'\n";
    out += "setvariable var:Language '" + c.language.toUtf8() + "'\n";
    return HttpResponse::text(200, out, "text/plain; charset=utf-8");
}

HttpResponse WebInterface::boxInfo() const
{
    const FakeBoxConfig &c = m_box.config();
    QByteArray out = "<j:BoxInfo xmlns:j=\"http://jason.avm.de/updatecheck/\">\n";
    // Even with emptyDefinitions the root element is sent, just without children.
    if (c.emptyDefinitions)
        return HttpResponse::text(200, out + "</j:BoxInfo>\n", "text/xml; charset=utf-8");
    out += "<j:Name>" + c.productName.toUtf8() + "</j:Name>\n";
    out += "<j:HW>185</j:HW>\n";
    out += "<j:Version>" + c.firmwareVersion.toUtf8() + "</j:Version>\n";
    out += "<j:Revision>31234</j:Revision>\n";
    out += "<j:Lang>" + c.language.toUtf8() + "</j:Lang>\n";
    out += "</j:BoxInfo>\n";
    return HttpResponse::text(200, out, "text/xml; charset=utf-8");
}

// chunks is left out of the comparison, so a cached entry equals a freshly described one whose
// chunks are still empty.
bool WebInterface::CallListChunks::operator==(const CallListChunks &other) const
{
    // The cheap fields first; an unchanged text or list is the same shared data and compares at once.
    return utf8 == other.utf8 && columns == other.columns && linesPerChunk == other.linesPerChunk
        && crLf == other.crLf && finalLineEnd == other.finalLineEnd && language == other.language
        && text == other.text && entries == other.entries;
}

// Captures every config input of the CSV in a CallListChunks. If it equals the last build, the
// cached chunks are returned; otherwise the list is rebuilt, split and cached.
QList<QByteArray> WebInterface::callListChunks(bool utf8) const
{
    const FakeBoxConfig &c = m_box.config();
    CallListChunks made{utf8, c.callListText, c.callList, c.language, c.callListColumns, c.callListChunkLines,
        c.callListCrLf, c.callListFinalLineEnd, {}};
    if (m_lastCallList && *m_lastCallList == made)
        return m_lastCallList->chunks;
    QStringList lines;
    // A configured text is sent as given: it is split into lines that keep their '\n', and the
    // empty piece after a trailing newline is dropped, e.g. "a\nb\n" gives "a\n" and "b\n".
    if (!c.callListText.isEmpty()) {
        lines = c.callListText.split(u'\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            lines[i] += u'\n';
        if (lines.last().isEmpty())
            lines.removeLast();
    } else {
        // The header's labels follow the interface language; the English one repeats a label.
        const bool german = c.language == QLatin1String("de");
        // With eight or more columns, an area column is inserted at position 4 in the header, and
        // each row gets an empty field at the same position.
        const bool eight = c.callListColumns >= 8;
        QStringList header = german
            ? QStringList { QStringLiteral("Typ"), QStringLiteral("Datum"), QStringLiteral("Name"),
                  QStringLiteral("Rufnummer"), QStringLiteral("Nebenstelle"), QStringLiteral("Eigene Rufnummer"),
                  QStringLiteral("Dauer") }
            : QStringList { QStringLiteral("Type"), QStringLiteral("Date"), QStringLiteral("Name"),
                  QStringLiteral("Number"), QStringLiteral("Extension"), QStringLiteral("Number"),
                  QStringLiteral("Duration") };
        if (eight)
            header.insert(4, german ? QStringLiteral("Landes-/Ortsnetzbereich") : QStringLiteral("Country/Area"));
        const QString end = c.callListCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        lines << QStringLiteral("sep=;") + end << header.join(u';') + end;
        for (const CallListEntry &e : c.callList) {
            QStringList fields { e.type, e.date, e.name, e.number, e.extension, e.line, e.duration };
            if (eight)
                fields.insert(4, QString());
            lines << fields.join(u';') + end;
        }
        // Without finalLineEnd, the last line loses its terminator (two characters for CRLF); with
        // no entries, that last line is the header.
        if (!c.callListFinalLineEnd)
            lines.last().chop(end.size());
    }
    // Lines are grouped perChunk at a time, clamped to at least 1, and a leftover group becomes
    // the last chunk, e.g. five lines at 2 per chunk give chunks of 2, 2 and 1 lines. The Latin-1
    // encoding cannot keep characters outside that set.
    const int perChunk = qMax(1, c.callListChunkLines);
    QList<QByteArray> chunks;
    QString chunk;
    int inChunk = 0;
    for (const QString &line : lines) {
        chunk += line;
        if (++inChunk == perChunk) {
            chunks.append(utf8 ? chunk.toUtf8() : chunk.toLatin1());
            chunk.clear();
            inChunk = 0;
        }
    }
    if (!chunk.isEmpty())
        chunks.append(utf8 ? chunk.toUtf8() : chunk.toLatin1());
    made.chunks = chunks;
    m_lastCallList = std::move(made);
    return chunks;
}

// The chunks and the configured delay between them are handed to the HTTP layer; the charset in
// the content type matches the encoding used for the chunks.
HttpResponse WebInterface::callList(bool utf8) const
{
    HttpResponse response;
    response.contentType = utf8 ? "text/csv; charset=utf-8" : "text/csv; charset=ISO-8859-1";
    response.chunks = callListChunks(utf8);
    response.chunkDelayMs = m_box.config().callListChunkDelayMs;
    // An empty chunk list is replaced by a lone sep=; line, so the body is never empty.
    if (response.chunks.isEmpty())
        response.chunks.append(QByteArray("sep=;\n"));
    return response;
}

} // namespace quorvel::fakebox
