/*
 * Parses urlencoded form text into ordered key/value pairs, finds headers by name without regard
 * to case, and builds plain responses with their reason phrases. HttpRequest::fields puts the
 * query's fields before those of a non-XML body, so a lookup by key finds a query field before a
 * body field of the same name.
 */
#include "HttpMessage.h"

namespace quorvel::fakebox {

namespace {

// Turns '+' into a blank before percent-decoding, so an encoded plus survives: 'a+b%2B' gives 'a
// b+'.
QString decodeFormComponent(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

FormFields FormFields::parse(const QByteArray &encoded)
{
    FormFields fields;
    const QList<QByteArray> pairs = encoded.split('&');
    for (const QByteArray &pair : pairs) {
        // Empty pieces from '&&' or a trailing '&' are skipped rather than stored as an empty key.
        if (pair.isEmpty())
            continue;
        // Splits at the first raw '=', so 'a=b=c' gives key 'a' and value 'b=c'.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0) {
            // The router's web server also takes an encoded "=" ("var%3Apagename%3Dfoncalls"),
            // and clients rely on that.
            const QString decoded = decodeFormComponent(pair);
            // Splits at the first decoded '=', so 'a%3Db%3Dc' gives key 'a' and value 'b=c'; with
            // none, the whole decoded text becomes a key with an empty value.
            const qsizetype decodedEq = decoded.indexOf(u'=');
            if (decodedEq < 0)
                fields.items.append({decoded, QString()});
            else
                fields.items.append({decoded.left(decodedEq), decoded.mid(decodedEq + 1)});
        } else
            fields.items.append({decodeFormComponent(pair.left(eq)), decodeFormComponent(pair.mid(eq + 1))});
    }
    return fields;
}

bool FormFields::contains(const QString &key) const
{
    for (const auto &item : items) {
        if (item.first == key)
            return true;
    }
    return false;
}

// Linear scan where the first of duplicate keys wins; an absent key and a key with an empty value
// both give an empty string, so only contains() tells them apart.
QString FormFields::value(const QString &key) const
{
    for (const auto &item : items) {
        if (item.first == key)
            return item.second;
    }
    return {};
}

QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

FormFields HttpRequest::fields() const
{
    FormFields fields = FormFields::parse(query);
    // XML bodies are left out of the fields; the body's fields come after the query's.
    if (!body.isEmpty() && !header("Content-Type").toLower().contains("xml"))
        fields.append(FormFields::parse(body));
    return fields;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}

// Only the listed statuses get their standard phrase and any other code gets 'Unknown', which is
// also the body that fail() sends.
QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

} // namespace quorvel::fakebox
