#pragma once

#include <QString>

namespace quorvel {

// The router addresses a user types. A host goes straight into "http://<host>/..." URLs, so it
// must be a bare name or address with at most a port: no scheme, path, user part, query or blanks.
namespace RouterAddress {

// The text as it is kept: without leading and trailing blanks.
QString normalized(const QString &text);
// A name, an IPv4 address or a bracketed IPv6 address, optionally followed by ":port" (1-65535).
// Blanks around the text are allowed; an empty text is not valid.
bool isValidHost(const QString &text);
// A decimal port from 1 to 65535, nothing else (blanks around allowed).
bool isValidPort(const QString &text);
// The port of the router's web interface: the one the host names, else 80.
quint16 webPort(const QString &host);

} // namespace RouterAddress

} // namespace quorvel
