/*
 * Builds the text of TR-064 SOAP requests and reports SOAP faults found in router answers. The
 * body builders produce action elements, and envelope wraps one of them for a service;
 * checkAnswerForFault looks for an error code in an answer and, when it finds one, shows an error
 * alert.
 */
#include "RVSOAPConnection.h"

#include "ApplicationAlerts.h"
#include "AlertParams.h"
#include "LocalizedStrings.h"
#include "RegexAdditions.h"

namespace quorvel {

// The service name is escaped because it goes inside the namespace attribute; actionBody is
// inserted unchanged, so it must already be well-formed XML, as the body builders here produce.
QString RVSOAPConnection::envelope(const QString &service, const QString &actionBody)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:ns1=\"urn:dslforum-org:service:")
        + service.toHtmlEscaped()
        + QStringLiteral("\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                         "<SOAP-ENV:Body>")
        + actionBody + QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>\n");
}

QString RVSOAPConnection::setEnableBody(bool on)
{
    // NewEnable is sent as an xsd:int, so true becomes "1" and false becomes "0".
    return QStringLiteral("<ns1:SetEnable><NewEnable xsi:type=\"xsd:int\">")
        + (on ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("</NewEnable></ns1:SetEnable>");
}

QString RVSOAPConnection::dialNumberBody(const QString &number)
{
    return QStringLiteral("<ns1:X_AVM-DE_DialNumber><NewX_AVM-DE_PhoneNumber xsi:type=\"xsd:string\">")
        + number.toHtmlEscaped() + QStringLiteral("</NewX_AVM-DE_PhoneNumber></ns1:X_AVM-DE_DialNumber>");
}

QString RVSOAPConnection::dialHangupBody()
{
    return QStringLiteral("<ns1:X_AVM-DE_DialHangup></ns1:X_AVM-DE_DialHangup>");
}

void RVSOAPConnection::checkAnswerForFault(const QString &answer)
{
    const QString code = RegexAdditions::stringByMatching(answer, QStringLiteral(".*<errorCode>(.*)</errorCode>.*"))
                             .value_or(QString());
    // An answer with no error code, or an empty one, counts as no fault, and no alert is shown.
    if (code.isEmpty())
        return;
    // Fault 606 has its own translated message and does not use the answer's description.
    if (code == QLatin1String("606")) {
        ApplicationAlerts::showAlertWithParams(
            AlertParams::make(tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorTR064_606"))));
        return;
    }
    QString description
        = RegexAdditions::stringByMatching(answer, QStringLiteral(".*<errorDescription>(.*)</errorDescription>.*"))
              .value_or(QString());
    // A missing description becomes the translated "unknown", so the message still shows both the
    // code and a description.
    if (description.isEmpty())
        description = tr_(QStringLiteral("unknown"));
    ApplicationAlerts::showAlertWithParams(AlertParams::make(
        tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorTR064_ErrorCode")).arg(code, description)));
}

} // namespace quorvel
