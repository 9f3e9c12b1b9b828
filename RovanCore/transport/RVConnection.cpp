#include "RVConnection.h"

#include "ApplicationAlerts.h"
#include "AlertParams.h"
#include "LocalizedStrings.h"
#include "QVPreferences.h"
#include "LocationSession.h"
#include "Timeouts.h"

namespace quorvel {

QString RVConnection::startWithRequest(const RouterExchange::Request &request, bool, RouterExchange::Encoding encoding,
    const std::shared_ptr<QVPreferences> &config)
{
    return RouterExchange::answerText(exchange(request, encoding, config), encoding);
}

RouterExchange::Outcome RVConnection::exchange(const RouterExchange::Request &request,
    RouterExchange::Encoding encoding, const std::shared_ptr<QVPreferences> &config)
{
    m_config = config;
    RouterExchange::Options options;
    options.firstResponseMs = Timeouts::routerCommandMs.load();
    options.stallMs = Timeouts::routerStallMs.load();
    options.cancelOnString = m_cancelOnString;
    options.encoding = encoding;
    options.location = config;
    options.credentials = m_credentials;
    // A 401 marks the exchange's own location, whichever location is current.
    options.onResponse = [config](int status) {
        if (status != 401 || !config || config->loginError())
            return;
        config->setLoginError(true);
        ApplicationAlerts::showAlertWithParams(
            AlertParams::make(tr_(QStringLiteral("Error")), tr_(QStringLiteral("errorWrongPass"))));
    };
    const RouterExchange::Outcome outcome = RouterExchange::run(request, options);
    // A command that met a refused certificate tells the session, so that nothing takes the
    // refusal for a router that does not answer.
    if (const auto session = config ? config->session() : nullptr) {
        if (outcome.certificateChanged || outcome.certificateAsked)
            session->noteCertificateRefused(outcome.certificateChanged);
        else if (outcome.responded)
            session->noteCertificateAccepted();
    }
    return outcome;
}

} // namespace quorvel
