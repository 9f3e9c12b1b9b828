#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace quorvel::fakebox {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// The first header of that name (names compare without case), or an empty value.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name);

// Form fields of a query text or an urlencoded body, in the order they came.
struct FormFields
{
    QList<std::pair<QString, QString>> items;

    // "a=1&b=2"; "+" is a blank and %XX a byte, as browsers encode forms.
    static FormFields parse(const QByteArray &encoded);
    bool contains(const QString &key) const;
    QString value(const QString &key) const;
    void append(const FormFields &other) { items.append(other.items); }
};

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent, path and query
    QString path;      // percent-decoded, without the query
    QByteArray query;  // raw text after the first "?"
    QByteArray version;
    HeaderList headers;
    QByteArray body;
    bool secure = false;
    quint16 localPort = 0;

    QByteArray header(const QByteArray &name) const;
    // Query fields followed by the fields of an urlencoded body.
    FormFields fields() const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    HeaderList headers;
    QByteArray body;
    // Non-empty: sent with "Transfer-Encoding: chunked", one HTTP chunk per entry; body is ignored.
    QList<QByteArray> chunks;
    // Pause before each chunk after the first, so that a client reads them one by one.
    int chunkDelayMs = 0;

    static HttpResponse text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/html; charset=utf-8");
    static QByteArray reasonPhrase(int status);
};

} // namespace quorvel::fakebox
