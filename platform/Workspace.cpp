#include "Workspace.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>

namespace quorvel::Workspace {

namespace {
Q_LOGGING_CATEGORY(lcWorkspace, "quorvel.workspace")

QMutex s_mutex;
Opener s_opener;
} // namespace

bool openURL(const QUrl &url)
{
    Opener opener;
    {
        QMutexLocker lock(&s_mutex);
        opener = s_opener;
    }
    if (opener)
        return opener(url);
    return openWithDesktop(url);
}

bool openWithDesktop(const QUrl &url)
{
    // One argv entry, never a shell line.
    const bool started = QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    if (!started)
        qCWarning(lcWorkspace) << "could not start xdg-open for" << url.scheme() << "URL";
    return started;
}

void setURLOpener(Opener opener)
{
    QMutexLocker lock(&s_mutex);
    s_opener = std::move(opener);
}

} // namespace quorvel::Workspace
