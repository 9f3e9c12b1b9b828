#pragma once

#include "RouterExchange.h"

#include <QString>

#include <memory>

namespace quorvel {

class QVPreferences;

// One request to the router's web interface, run synchronously on the calling thread. The
// answer is the router's text or a marker: "-2" failure or no answer in time, "" no data.
class RVConnection
{
public:
    RVConnection() = default;
    virtual ~RVConnection() = default;
    RVConnection(const RVConnection &) = delete;
    RVConnection &operator=(const RVConnection &) = delete;

    // The download ends early once this text has arrived ("" and ";;": read to the end).
    void setCancelOnString(const QString &marker) { m_cancelOnString = marker; }
    QString cancelOnString() const { return m_cancelOnString; }

    std::shared_ptr<QVPreferences> config() const { return m_config; }
    void setConfig(const std::shared_ptr<QVPreferences> &config) { m_config = config; }

    QString startWithRequest(const RouterExchange::Request &request, bool needsOutput,
        RouterExchange::Encoding encoding, const std::shared_ptr<QVPreferences> &config);
    // The same exchange, its answer left undecoded (startWithRequest's text is
    // RouterExchange::answerText of it).
    RouterExchange::Outcome exchange(const RouterExchange::Request &request, RouterExchange::Encoding encoding,
        const std::shared_ptr<QVPreferences> &config);

protected:
    explicit RVConnection(RouterExchange::Credentials credentials) : m_credentials(credentials) { }

private:
    RouterExchange::Credentials m_credentials = RouterExchange::Credentials::Web;
    QString m_cancelOnString;
    std::shared_ptr<QVPreferences> m_config;
};

} // namespace quorvel
