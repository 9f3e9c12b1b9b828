#pragma once

#include "FailureMode.h"
#include "HttpMessage.h"

#include <QList>
#include <QMutex>
#include <QString>

namespace quorvel::fakebox {

// One request as it reached the simulator. Bodies and headers hold passwords and login
// responses; they stay in this process's memory and only leave it masked (maskedSummary()).
struct LoggedRequest
{
    Service service = Service::Http;
    QByteArray method;
    QString path;
    QByteArray query;
    HeaderList headers;
    QByteArray body;
    FormFields fields;
    int status = 0; // what was answered; 0 when nothing was (a deliberate fault)
    FailureMode failure = FailureMode::None;
    qint64 receivedMs = 0;

    QByteArray header(const QByteArray &name) const;
    // One line for a console: method, service, path and fields, secrets replaced by "***".
    QString maskedSummary() const;
};

// All requests of one simulator, in arrival order; safe to read from another thread.
class RequestLog
{
public:
    void append(const LoggedRequest &request);
    QList<LoggedRequest> all() const;
    // One request by its index; an empty one for an index out of range.
    LoggedRequest at(int index) const;
    // Requests whose path is exactly this one.
    QList<LoggedRequest> forPath(const QString &path) const;
    int count() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<LoggedRequest> m_requests;
};

// Whether a form field or header carries a secret that must not be shown.
bool isSecretField(const QString &name);

} // namespace quorvel::fakebox
