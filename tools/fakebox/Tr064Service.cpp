/*
 * Simulates TR-064 SOAP control on the fake box. handle maps the control path to a service,
 * requires HTTP digest authentication through m_digest and checks that TR-064 is enabled. It then
 * requires the SOAPAction header and the body's action element (readAction) to name the same
 * action and applies the steps in order: faults set with setFault, the user's rights and finally
 * the action itself, which records events on the box or sets WLAN variables. Failures after
 * authentication come back as SOAP fault envelopes with UPnP error codes, and the earlier checks
 * answer with plain HTML pages and statuses 404, 405, 401 or 503.
 */
#include "Tr064Service.h"

#include "FakeBox.h"

#include <QXmlStreamReader>

namespace quorvel::fakebox {

namespace {

const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kServicePrefix = QStringLiteral("urn:dslforum-org:service:");

struct Control
{
    const char *path;
    const char *service;
};

// Each control path serves exactly one service, and any other path gets a 404.
constexpr Control kControls[] = {
    {"/upnp/control/x_voip", "X_VoIP:1"},
    {"/upnp/control/wlanconfig1", "WLANConfiguration:1"},
    {"/upnp/control/wlanconfig2", "WLANConfiguration:2"},
};

// toHtmlEscaped replaces &, <, > and double quotes, which covers element text.
QString xmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

// The action element of the envelope's body and its argument elements, or false when the
// envelope is not a SOAP 1.1 envelope with exactly that action.
bool readAction(const QByteArray &body, const QString &serviceNs, const QString &action, QMap<QString, QString> *args)
{
    QXmlStreamReader xml(body);
    int depth = 0;
    bool inEnvelope = false;
    bool inBody = false;
    bool found = false;
    QString argName;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // depth counts open elements: 1 is the Envelope, 2 its children, 3 the action and 4
            // the action's arguments.
            ++depth;
            if (depth == 1) {
                // The root must be a SOAP 1.1 Envelope, and anything else is rejected at once.
                if (xml.namespaceUri() != kSoapEnvelopeNs || xml.name() != QLatin1String("Envelope"))
                    return false;
                inEnvelope = true;
            } else if (depth == 2 && inEnvelope) {
                // inBody is set again for each child of the Envelope, so only elements inside Body
                // are read as the action.
                inBody = xml.namespaceUri() == kSoapEnvelopeNs && xml.name() == QLatin1String("Body");
            } else if (depth == 3 && inBody) {
                // A second action element, or one with another namespace or name, rejects the
                // envelope. For example, the X_VoIP:1 service expects the namespace
                // "urn:dslforum-org:service:X_VoIP:1".
                if (found || xml.namespaceUri() != serviceNs || xml.name() != action)
                    return false;
                found = true;
            } else if (depth == 4 && found) {
                // Each argument is entered empty first, so an argument without text is still
                // present; its text is added piece by piece below, and deeper elements are
                // ignored.
                argName = xml.name().toString();
                args->insert(argName, QString());
            }
        } else if (xml.isCharacters() && depth == 4 && !argName.isEmpty()) {
            (*args)[argName] += xml.text().toString();
        } else if (xml.isEndElement()) {
            if (depth == 4)
                argName.clear();
            --depth;
        }
    }
    // A parse error anywhere in the body rejects it, even after the action was found.
    return !xml.hasError() && found;
}

} // namespace

// The digest realm is fixed and is sent in every challenge.
Tr064Service::Tr064Service(FakeBox &box)
    : m_box(box)
    , m_digest("F!Box SOAP-Auth")
{
}

QByteArray Tr064Service::faultEnvelope(const QString &code, const QString &description)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n"
                     "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
                     "<s:Body>\n<s:Fault>\n<faultcode>s:Client</faultcode>\n<faultstring>UPnPError</faultstring>\n"
                     "<detail>\n<UPnPError xmlns=\"urn:dslforum-org:control-1-0\">\n";
    // Both code and description are escaped, and the description element is left out when it is
    // empty.
    out += "<errorCode>" + xmlEscape(code).toUtf8() + "</errorCode>\n";
    if (!description.isEmpty())
        out += "<errorDescription>" + xmlEscape(description).toUtf8() + "</errorDescription>\n";
    out += "</UPnPError>\n</detail>\n</s:Fault>\n</s:Body>\n</s:Envelope>\n";
    return out;
}

QByteArray Tr064Service::responseEnvelope(const QString &service, const QString &action)
{
    // The answer element is the action name plus "Response" in the service's namespace and carries
    // no output arguments.
    return "<?xml version=\"1.0\"?>\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n<s:Body>\n<u:"
           + action.toUtf8() + "Response xmlns:u=\"" + (kServicePrefix + service).toUtf8() + "\"></u:" + action.toUtf8()
           + "Response>\n</s:Body>\n</s:Envelope>\n";
}

HttpResponse Tr064Service::fault(const QString &code, const QString &description) const
{
    return HttpResponse::text(500, faultEnvelope(code, description), "text/xml; charset=\"utf-8\"");
}

HttpResponse Tr064Service::unauthorized(bool stale)
{
    HttpResponse response = HttpResponse::text(
        401, "<HTML><HEAD><TITLE>401 Unauthorized (ERR_NONE)</TITLE></HEAD><BODY><H1>401 Unauthorized</H1>"
             "<BR>ERR_NONE<HR><B>Webserver</B></BODY></HTML>\n");
    // The challenge carries the stale flag when only the nonce was out of date, so a client can
    // repeat the request with the new nonce.
    response.headers.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", m_digest.challenge(stale)));
    return response;
}

void Tr064Service::setFault(const QString &action, const QString &code, const QString &description)
{
    // A later call for the same action replaces the earlier fault. Faults are applied after
    // authentication and envelope checks but before the rights check.
    m_faults.insert(action, {code, description});
}

bool Tr064Service::passwordFor(const QString &user, QString *password) const
{
    // The default TR-064 user name takes the first user's password only when no configured user
    // has that name; any other name is looked up normally.
    const FakeBoxConfig &c = m_box.config();
    // A client without a configured user name logs in as "dslf-config" with the box password.
    if (user == c.tr064DefaultUser && !c.findUser(user)) {
        const BoxUser *first = c.findUser(QString());
        if (!first)
            return false;
        *password = first->password;
        return true;
    }
    return c.passwordFor(user, password);
}

bool Tr064Service::allowed(bool remote, const QString &level)
{
    // Right level "5" allows the action from anywhere, "3" only over the local listener, and any
    // other value never.
    return level == QLatin1String("5") || (level == QLatin1String("3") && !remote);
}

HttpResponse Tr064Service::handle(const HttpRequest &request, const QString &controlPath, bool remote)
{
    QString service;
    // The loop does not stop at a match, which is harmless because the control paths are distinct.
    for (const Control &control : kControls) {
        if (controlPath == QLatin1String(control.path))
            service = QLatin1String(control.service);
    }
    if (service.isEmpty())
        return HttpResponse::text(404, "<HTML><BODY><H1>404 Not Found</H1></BODY></HTML>\n");
    if (request.method != "POST")
        return HttpResponse::text(405, "<HTML><BODY><H1>405 Method Not Allowed</H1></BODY></HTML>\n");

    QString user;
    const auto lookup = [this](const QString &name, QString *password) { return passwordFor(name, password); };
    const DigestAuth::Outcome outcome = m_digest.verify(request, lookup, &user);
    // A stale nonce gets a challenge marked stale, and every other refusal gets a fresh plain
    // challenge.
    if (outcome != DigestAuth::Outcome::Accepted)
        return unauthorized(outcome == DigestAuth::Outcome::Stale);

    if (m_box.variable(QStringLiteral("tr064:settings/enabled")) != QLatin1String("1"))
        return HttpResponse::text(503, "<HTML><BODY><H1>503 TR-064 disabled</H1></BODY></HTML>\n");

    QByteArray soapAction = request.header("SOAPAction").trimmed();
    // Strips one pair of surrounding quotes, so
    // "\"urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialHangup\"" yields the action
    // "X_AVM-DE_DialHangup" after the prefix.
    if (soapAction.startsWith('"') && soapAction.endsWith('"') && soapAction.size() >= 2)
        soapAction = soapAction.mid(1, soapAction.size() - 2);
    const QString prefix = kServicePrefix + service + u'#';
    if (!QString::fromUtf8(soapAction).startsWith(prefix))
        return fault(QStringLiteral("401"), QStringLiteral("Invalid Action"));
    const QString action = QString::fromUtf8(soapAction).mid(prefix.size());

    QMap<QString, QString> args;
    // The body must name the same action in the same service namespace as the header.
    if (!readAction(request.body, kServicePrefix + service, action, &args))
        return fault(QStringLiteral("401"), QStringLiteral("Invalid Action"));

    if (auto it = m_faults.constFind(action); it != m_faults.constEnd())
        return fault(it->first, it->second);

    // The default user name maps to the first user, as in passwordFor. When no user is found, u is
    // null and the rights checks are skipped.
    const BoxUser *u = m_box.config().findUser(user == m_box.config().tr064DefaultUser ? QString() : user);
    // Events from the HTTPS listener are tagged Https, and all others Tr064.
    const Service via = remote ? Service::Https : Service::Tr064;
    const QString port = m_box.variable(QStringLiteral("telcfg:settings/DialPort"));
    if (service == QLatin1String("X_VoIP:1")) {
        if (u && !allowed(remote, u->dialRights))
            return fault(QStringLiteral("606"), QStringLiteral("Action Not Authorized"));
        if (action == QLatin1String("X_AVM-DE_DialNumber")) {
            if (!args.contains(QStringLiteral("NewX_AVM-DE_PhoneNumber")))
                return fault(QStringLiteral("402"), QStringLiteral("Invalid Args"));
            const QString number = args.value(QStringLiteral("NewX_AVM-DE_PhoneNumber"));
            // These two numbers are recorded as "callmonitor" events with "1" or "0" instead of as
            // dials.
            if (number == QLatin1String("#96*5*") || number == QLatin1String("#96*4*"))
                m_box.recordEvent({QStringLiteral("callmonitor"), number == QLatin1String("#96*5*") ? QStringLiteral("1")
                                                                                                   : QStringLiteral("0"),
                                   port, via});
            else
                m_box.recordEvent({QStringLiteral("dial"), number, port, via});
        } else if (action == QLatin1String("X_AVM-DE_DialHangup")) {
            m_box.recordEvent({QStringLiteral("hangup"), QString(), port, via});
        } else {
            return fault(QStringLiteral("401"), QStringLiteral("Invalid Action"));
        }
    } else {
        // The WLAN services accept only SetEnable, and NewEnable must be exactly "0" or "1".
        if (action != QLatin1String("SetEnable"))
            return fault(QStringLiteral("401"), QStringLiteral("Invalid Action"));
        if (u && !allowed(remote, u->boxAdminRights))
            return fault(QStringLiteral("606"), QStringLiteral("Action Not Authorized"));
        const QString enable = args.value(QStringLiteral("NewEnable"));
        if (enable != QLatin1String("0") && enable != QLatin1String("1"))
            return fault(QStringLiteral("402"), QStringLiteral("Invalid Args"));
        // The second WLAN service writes the "_scnd" variable and records a "wlan5" event, while
        // the first writes "ap_enabled" and records "wlan".
        const bool second = service == QLatin1String("WLANConfiguration:2");
        m_box.setVariable(second ? QStringLiteral("wlan:settings/ap_enabled_scnd") : QStringLiteral("wlan:settings/ap_enabled"),
                          enable);
        m_box.recordEvent({second ? QStringLiteral("wlan5") : QStringLiteral("wlan"), enable, QString(), via});
    }
    return HttpResponse::text(200, responseEnvelope(service, action), "text/xml; charset=\"utf-8\"");
}

} // namespace quorvel::fakebox
