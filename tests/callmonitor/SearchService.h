#pragma once

#include "HttpServer.h"
#include "SelfSignedCertificate.h"

#include <QHostAddress>
#include <QMutex>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QThread>

#include <functional>

namespace quorvel::test {

// A web search service over HTTPS on 127.0.0.1, on a thread of its own so that a search may
// block on it from any thread (the test's included). Its certificate is trusted through the
// default SSL configuration, as a public service's would be through the system's authorities.
// Answers come from a handler the test sets; requests whose body or address contain the held
// text wait until release().
class SearchService
{
public:
    using Handler = std::function<fakebox::HttpReply(const fakebox::HttpRequest &)>;

    SearchService()
    {
        QString error;
        const auto identity = fakebox::SelfSignedCertificate::generate(QStringLiteral("127.0.0.1"), &error);
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificate(identity.certificate);
        QSslConfiguration::setDefaultConfiguration(client);
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(identity.certificate);
        server.setPrivateKey(identity.key);
        server.setPeerVerifyMode(QSslSocket::VerifyNone);

        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, server] {
                m_server = new fakebox::HttpServer([this](const fakebox::HttpRequest &r) { return answer(r); });
                m_server->setTlsConfiguration(server);
                m_server->listen(QHostAddress::LocalHost, 0, nullptr);
                m_port = m_server->port();
            },
            Qt::BlockingQueuedConnection);
    }

    ~SearchService()
    {
        release();
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    SearchService(const SearchService &) = delete;
    SearchService &operator=(const SearchService &) = delete;

    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

    void setHandler(Handler handler)
    {
        QMutexLocker lock(&m_mutex);
        m_handler = std::move(handler);
    }
    // Every request gets this body with status 200.
    void answerWith(const QByteArray &body)
    {
        setHandler([body](const fakebox::HttpRequest &) {
            return fakebox::HttpReply { fakebox::HttpResponse::text(200, body) };
        });
    }

    QList<fakebox::HttpRequest> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
    }

    void hold(const QByteArray &text)
    {
        QMutexLocker lock(&m_mutex);
        m_held = text;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_held.isEmpty()) {
            m_held.clear();
            m_gate.release();
        }
    }

private:
    fakebox::HttpReply answer(const fakebox::HttpRequest &request)
    {
        Handler handler;
        bool wait = false;
        {
            QMutexLocker lock(&m_mutex);
            m_requests << request;
            handler = m_handler;
            wait = !m_held.isEmpty() && (request.body.contains(m_held) || request.target.contains(m_held));
        }
        if (wait)
            m_gate.acquire();
        return handler ? handler(request) : fakebox::HttpReply { fakebox::HttpResponse::text(404, "") };
    }

    QThread m_thread;
    QObject m_context;
    fakebox::HttpServer *m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    Handler m_handler;
    QList<fakebox::HttpRequest> m_requests;
    QByteArray m_held;
    QSemaphore m_gate;
};

} // namespace quorvel::test
