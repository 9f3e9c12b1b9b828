#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace quorvel {

// Opens URLs the way the desktop does. The application installs an opener that hands its own
// schemes ("dial:", "callto:") to itself; without one the desktop's handler (xdg-open) is asked.
namespace Workspace {

using Opener = std::function<bool(const QUrl &)>;

bool openURL(const QUrl &url);
// Hands the URL to the desktop's handler (xdg-open), whatever opener is installed.
bool openWithDesktop(const QUrl &url);
// Installs an opener (an empty function returns to xdg-open).
void setURLOpener(Opener opener);

// A kind of document that comes from outside (the router) and is opened outside Quorvel.
struct DocumentType
{
    QString mimeType;
    // The bytes every such document starts with.
    QByteArray signature;
    // How the user names the kind ("PDF").
    QString name;
};
DocumentType pdfDocument();

// Whether the file is a regular file that starts as the kind's documents do.
bool isDocumentOf(const QString &path, const DocumentType &type);
// Opens a document from outside in the desktop's default application for its kind, and only
// when the file is what it claims to be. Never through xdg-open, which picks a program by the
// file's content (a script would go to a script runner, a page to the browser). The failure's
// text names the document as what: "The fax".
Result<void> openDocument(const QString &path, const DocumentType &type, const QString &what);

} // namespace Workspace

} // namespace quorvel
