/*
 * Checks router address text as typed. A private split breaks it into a host and an optional port
 * and checks the host's characters. isValidHost adds the port range to that, and webPort reads the
 * port or falls back to 80. The only normalising done is trimming blanks.
 */
#include "RouterAddress.h"

namespace quorvel::RouterAddress {

namespace {

bool isNameCharacter(QChar c)
{
    // isLetterOrNumber accepts any Unicode letter or digit, not only ASCII.
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
}

// Splits "host[:port]" or "[v6][:port]"; false when the shape is wrong.
bool split(const QString &text, QString *host, QString *port)
{
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // close is -1 without a "]" and 1 for "[]"; both fail, so at least one character sits
        // inside the brackets.
        if (close < 2)
            return false;
        *host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        // "[::1]" with nothing after it yields only a host; port stays a null string.
        if (rest.isEmpty())
            return true;
        if (!rest.startsWith(QLatin1Char(':')))
            return false;
        *port = rest.mid(1);
        if (port->isEmpty())
            return false;
        for (const QChar c : *host) {
            if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                    || c == QLatin1Char(':') || c == QLatin1Char('.')))
                return false;
        }
        return true;
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // "box:80" gives host "box" and port "80", and "box:" fails. A second colon lands in the port:
    // "a:1:2" gives port "1:2", which isValidPort rejects.
    if (colon < 0) {
        *host = text;
    } else {
        *host = text.left(colon);
        *port = text.mid(colon + 1);
        if (port->isEmpty())
            return false;
    }
    if (host->isEmpty())
        return false;
    for (const QChar c : *host) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

} // namespace

QString normalized(const QString &text)
{
    return text.trimmed();
}

bool isValidHost(const QString &text)
{
    QString host, port;
    if (!split(normalized(text), &host, &port))
        return false;
    // A null port means none was written; an empty one never gets here, because split returns
    // false for it.
    return port.isNull() || isValidPort(port);
}

bool isValidPort(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The length check runs before toInt: "65536" has five digits but fails the range, "0" fails
    // it too, and "000080" fails on length.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return false;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int value = trimmed.toInt();
    return value >= 1 && value <= 65535;
}

quint16 webPort(const QString &host)
{
    QString name, port;
    // "fritz.box:8080" gives 8080; "fritz.box" and "box:99999" both give 80.
    if (split(normalized(host), &name, &port) && !port.isNull() && isValidPort(port))
        return static_cast<quint16>(port.toInt());
    return 80;
}

} // namespace quorvel::RouterAddress
