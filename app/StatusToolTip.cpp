/*
 * Turns the program's shared state into the text of the tray item's tool tip. current gathers
 * Facts: the location's name and host, the new-calls count passed in, and one State picked by
 * priority from the keyring, the login session and the call monitor. text renders those Facts as
 * one localized line naming the router, and adds a second line for new calls. currentText ties the
 * two together through the shared stream listener.
 */
#include "StatusToolTip.h"

#include "LocalizedStrings.h"
#include "OutsideText.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "RouterTypes.h"
#include "StreamListener.h"

namespace quorvel::StatusToolTip {

Facts current(const StreamListener &listener, const QString &newCalls)
{
    Facts facts;
    facts.newCalls = newCalls;
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    const auto location = manager.currentPreferences();
    // Without a configured current location only newCalls is filled in; name and host stay empty.
    if (!manager.isConfigured() || !location) {
        facts.state = State::NotSetUp;
        return facts;
    }
    facts.locationName = location->locationName();
    facts.host = location->hostName();
    const auto session = location->sessionManager();
    // With no session manager the login counts as never tried, so every session-based check below
    // is skipped.
    const int login = session ? session->sessionResult() : QVSessionNotTried;
    // The keyring is not asked from here: a password not read yet tells nothing about it.
    const auto source = location->passWordSourceIfRead();
    // The first matching test wins. A refused keyring hides a live call monitor, and a login
    // network error with the monitor switched off still gives NotReachable.
    if (source == QVPreferences::PasswordSource::KeyringUnavailable)
        facts.state = State::KeyringMissing;
    else if (source == QVPreferences::PasswordSource::KeyringRefused)
        facts.state = State::KeyringRefused;
    else if (session && session->loginAnswerUnreadable())
        facts.state = State::LoginUnreadable;
    else if (session && session->certificateChanged())
        facts.state = State::CertificateChanged;
    else if (session && session->certificateUnconfirmed())
        facts.state = State::CertificateUnconfirmed;
    else if (login == QVSessionRefused || login == QVSessionBlocked || location->loginError())
        facts.state = State::PasswordRefused;
    else if (listener.isConnected())
        facts.state = State::Connected;
    else if (location->useCallmonitor() || login == QVSessionNetworkError)
        facts.state = State::NotReachable;
    else
        facts.state = State::CallMonitorOff;
    return facts;
}

QString text(const Facts &facts)
{
    // The router as users name it: the location, with its address when that says more.
    QString router = facts.locationName.isEmpty() ? facts.host : facts.locationName;
    // "Home" with host "fritz.box" becomes "Home (fritz.box)". An empty name shows the host alone,
    // and a host equal to the name shows once.
    if (!facts.locationName.isEmpty() && !facts.host.isEmpty() && facts.host != facts.locationName)
        router += QStringLiteral(" (%1)").arg(facts.host);
    // The location's name may be the router's own product name.
    router = OutsideText::shown(router);

    QString line;
    // Every State has its own key. NotSetUp is the only one with no router to fill in.
    switch (facts.state) {
    case State::NotSetUp:
        line = tr_(QStringLiteral("StatusToolTipNotSetUp"));
        break;
    case State::KeyringMissing:
        line = tr_(QStringLiteral("StatusToolTipKeyringMissing")).arg(router);
        break;
    case State::KeyringRefused:
        line = tr_(QStringLiteral("StatusToolTipKeyringRefused")).arg(router);
        break;
    case State::PasswordRefused:
        line = tr_(QStringLiteral("StatusToolTipPasswordRefused")).arg(router);
        break;
    case State::LoginUnreadable:
        line = tr_(QStringLiteral("StatusToolTipLoginUnreadable")).arg(router);
        break;
    case State::CertificateChanged:
        line = tr_(QStringLiteral("StatusToolTipCertificateChanged")).arg(router);
        break;
    case State::CertificateUnconfirmed:
        line = tr_(QStringLiteral("StatusToolTipCertificateUnconfirmed")).arg(router);
        break;
    case State::NotReachable:
        line = tr_(QStringLiteral("StatusToolTipNotReachable")).arg(router);
        break;
    case State::Connected:
        line = tr_(QStringLiteral("StatusToolTipConnected")).arg(router);
        break;
    case State::CallMonitorOff:
        line = tr_(QStringLiteral("StatusToolTipCallMonitorOff")).arg(router);
        break;
    }
    // The count goes on its own second line, and only when the title carries one.
    if (!facts.newCalls.isEmpty())
        line += QLatin1Char('\n') + tr_(QStringLiteral("StatusItemNewCalls")).arg(facts.newCalls);
    return line;
}

QString currentText(const QString &newCalls)
{
    // StatusItemView uses this function when it is built without a tool tip of its own.
    return text(current(StreamListener::sharedInstance(), newCalls));
}

} // namespace quorvel::StatusToolTip
