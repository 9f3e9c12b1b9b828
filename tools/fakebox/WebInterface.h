#pragma once

#include "FailureMode.h"
#include "FakeBoxConfig.h"
#include "HttpMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel::fakebox {

class FakeBox;
struct BoxUser;

// The router's web interface: login pages, "/cgi-bin/webcm" with its commands and pages,
// "/query.lua", the definition files, the LUA pages and the call list, as the configured
// firmware kind answers them.
class WebInterface
{
public:
    explicit WebInterface(FakeBox &box);

    // remote: the request came over the HTTPS listener (its Basic authorization already checked).
    HttpResponse handle(const HttpRequest &request, bool remote);

    QByteArray loginPage() const;
    QByteArray authorizationRequiredPage() const;
    // The call list as the router sends it: "sep=;" line, header, rows, split into chunks.
    QList<QByteArray> callListChunks(bool utf8) const;

private:
    bool isLua() const;
    HttpResponse loginSidLua(const FormFields &fields, bool remote);
    HttpResponse loginSidXml(const FormFields &fields, bool remote);
    HttpResponse loginDocument(const QByteArray &document) const;
    HttpResponse webcm(const FormFields &fields, const QString &user, bool remote);
    HttpResponse queryLua(const FormFields &fields, const QString &user) const;
    HttpResponse luaPage(const QString &path, const FormFields &fields, const QString &user, bool remote);
    HttpResponse configDef() const;
    HttpResponse boxInfo() const;
    HttpResponse callList(bool utf8) const;
    QByteArray queryTxt(const FormFields &fields) const;
    QByteArray page(const QString &title, const QString &content) const;
    QByteArray pagenamePage(const QString &pagename) const;
    QByteArray luaPagePage(const QString &path) const;
    QString lookupVariable(const QString &name) const;
    QByteArray rightsElement(const QString &user, bool remote) const;
    bool allowed(const QString &user, bool remote, QString BoxUser::*right) const;
    QString dialPort() const;
    void dial(const QString &number, Service via);

    FakeBox &m_box;

    // The last list sent and what it was made from: a big list (a benchmark's 100,000 calls) is
    // split and encoded once, not again for every download. The texts and lists are shared
    // copies of the configuration's, so comparing an unchanged one costs nothing.
    struct CallListChunks
    {
        bool utf8 = false;
        QString text;
        QList<CallListEntry> entries;
        QString language;
        int columns = 0;
        int linesPerChunk = 0;
        bool crLf = false;
        bool finalLineEnd = false;
        QList<QByteArray> chunks;

        bool operator==(const CallListChunks &other) const;
    };
    mutable std::optional<CallListChunks> m_lastCallList;
};

} // namespace quorvel::fakebox
