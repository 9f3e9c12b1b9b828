/*
 * Holds the simulator's request log behind a mutex and turns single requests into console lines,
 * with isSecretField deciding which field values are hidden. Every reader locks and returns its
 * result by value, so callers never keep references into the shared list.
 */
#include "RequestLog.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace quorvel::fakebox {

bool isSecretField(const QString &name)
{
    const QString lower = name.toLower();
    // The last part of a router variable name counts: "login:command/response" is a response.
    const QString last = lower.section(QRegularExpression(QStringLiteral("[:/]")), -1);
    // Matching is case-insensitive. "password" counts anywhere in the name, while "response" and
    // "sid" count only as the last segment, so "NewPassword" is hidden but "sidebar" is not.
    return last == QLatin1String("response") || last == QLatin1String("sid") || lower.contains(QLatin1String("password"))
           || lower == QLatin1String("authorization");
}

QByteArray LoggedRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

QString LoggedRequest::maskedSummary() const
{
    QStringList parts;
    // Only form-field values are masked. The query and body do not appear in the line at all.
    for (const auto &field : fields.items)
        parts.append(field.first + u'=' + (isSecretField(field.first) ? QStringLiteral("***") : field.second));
    QString line = QString::fromLatin1(method) + u' ' + serviceName(service) + u' ' + path;
    if (!parts.isEmpty())
        line += u' ' + parts.join(u'&');
    // The SOAPAction header is shown unmasked, since it names the action and not a credential.
    if (!header("SOAPAction").isEmpty())
        line += QStringLiteral(" SOAPAction=") + QString::fromLatin1(header("SOAPAction"));
    if (failure != FailureMode::None)
        line += QStringLiteral(" [failure ") + failureModeName(failure) + u']';
    // Status 0 means nothing was sent back and is shown as "no answer".
    line += QStringLiteral(" -> ") + (status ? QString::number(status) : QStringLiteral("no answer"));
    return line;
}

void RequestLog::append(const LoggedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

QList<LoggedRequest> RequestLog::all() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

LoggedRequest RequestLog::at(int index) const
{
    QMutexLocker lock(&m_mutex);
    // QList::value gives a default-constructed request for an index out of range, so no bounds
    // check is needed.
    return m_requests.value(index);
}

QList<LoggedRequest> RequestLog::forPath(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    QList<LoggedRequest> out;
    for (const LoggedRequest &request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

int RequestLog::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

void RequestLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

} // namespace quorvel::fakebox
