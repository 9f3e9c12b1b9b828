#pragma once

#include <QString>

namespace quorvel {

class StreamListener;

// The tray item's tool tip: which state Quorvel is in, so trouble shows without opening a
// window, followed by the count of new calls when there are any.
namespace StatusToolTip {

enum class State {
    NotSetUp,         // no location yet
    KeyringMissing,   // the password cannot be read: no keyring
    KeyringRefused,   // the keyring is locked and was not opened when asked
    PasswordRefused,  // the router refused the stored password (or holds logins back)
    LoginUnreadable,  // the router's answer to the login could not be read: nothing said about the password
    CertificateChanged, // remote access refused: the router showed another certificate than the pinned one
    CertificateUnconfirmed, // remote access waits: the router's certificate is not confirmed yet
    NotReachable,     // the router does not answer
    Connected,        // the call monitor is connected to the router
    CallMonitorOff,   // the router is set up, the call monitor switched off
};

struct Facts
{
    State state = State::NotSetUp;
    // The current location's name and router host ("Home", "fritz.box").
    QString locationName;
    QString host;
    // The status item's title: the count of new calls, "" for none.
    QString newCalls;
};

// What the program's shared objects say now: the current location, its login, the call monitor.
Facts current(const StreamListener &listener, const QString &newCalls);
// The tool tip's text for the facts.
QString text(const Facts &facts);
// The tool tip's text for what the program's shared objects say now.
QString currentText(const QString &newCalls);

} // namespace StatusToolTip
} // namespace quorvel
