#pragma once

#include <QString>

namespace quorvel::fakebox {

// Ways a request can go wrong on purpose, so clients can be tested against them.
enum class FailureMode {
    None,
    Unauthorized,          // HTTP 401 with a fitting challenge
    NoAnswer,              // the request is read, nothing is ever sent back
    DropConnection,        // the connection is closed without an answer
    StallAfterHeader,      // the header arrives, the body never does
    StallMidBody,          // the header and half of the body arrive, the rest never does
    LoginPage,             // the login page in place of the answer, as after a session expired
    AuthorizationRequired, // the page a logged-in user without the right sees
    Malformed,             // bytes that are no HTTP answer at all
    Garbled,               // a proper HTTP answer whose body breaks off into bytes of no encoding
    Empty,                 // a proper HTTP answer without a body
    Huge,                  // a well-formed answer of FakeBox::hugeAnswerBytes()
    Trickle,               // the header, then the body one byte per second
    ServerError,           // HTTP 500 with the router's error page, as from a web server in trouble
};

QString failureModeName(FailureMode mode);
bool failureModeFromName(const QString &name, FailureMode *mode);

// Which service a rule or a logged request belongs to.
enum class Service { Http, Tr064, Https, Any };

QString serviceName(Service service);

// A failure applied to the next matching requests.
struct FailureRule
{
    FailureMode mode = FailureMode::None;
    // Requests whose path contains this text ("" matches all).
    QString pathContains;
    Service service = Service::Any;
    // How many matching requests fail; -1 for all of them until cleared.
    int remaining = 1;
};

} // namespace quorvel::fakebox
