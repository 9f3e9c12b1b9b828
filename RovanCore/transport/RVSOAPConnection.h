#pragma once

#include "RVConnection.h"

namespace quorvel {

// One TR-064 SOAP request to the router; Digest challenges are answered with the location's
// user ("dslf-config" when none) at home and the remote user away from home.
class RVSOAPConnection final : public RVConnection
{
public:
    RVSOAPConnection() : RVConnection(RouterExchange::Credentials::Soap) { }

    // The SOAP 1.1 envelope around an action body, as the router expects it byte for byte.
    static QString envelope(const QString &service, const QString &actionBody);
    static QString setEnableBody(bool on);
    // The number is XML-escaped.
    static QString dialNumberBody(const QString &number);
    static QString dialHangupBody();

    // Shows the alert for a SOAP fault in the answer; the answer itself is not changed.
    static void checkAnswerForFault(const QString &answer);
};

} // namespace quorvel
