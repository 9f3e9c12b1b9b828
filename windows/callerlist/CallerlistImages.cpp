/*
 * Finds the caller-list window's pictures by name, and the screen-reader texts of call pictures.
 * icon() answers from a cache first. Otherwise it tries the theme's saved-search folder for the
 * smart-list picture, then an SVG in the :/callerlist/ resources, then the desktopIcon table of
 * theme names with style fallbacks. Whatever it finds is cached, a null icon included. text() maps
 * a few picture names to localisation keys and translates only those.
 */
#include "CallerlistImages.h"

#include "LocalizedStrings.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QStyle>

namespace quorvel::CallerlistImages {

namespace {

// Pictures drawn once in a size-free form: the details pane's kind pictures are the list's.
QString pictureFileName(const QString &name)
{
    // Keys are the list's picture names and values the file names they share, so "Callin" is read
    // from ":/callerlist/CallinSmall.svg".
    static const QHash<QString, QString> same { { QStringLiteral("Callin"), QStringLiteral("CallinSmall") },
        { QStringLiteral("Callout"), QStringLiteral("CalloutSmall") },
        { QStringLiteral("Callinfailed"), QStringLiteral("CallinfailedSmall") } };
    // Any other name is its own file name.
    return same.value(name, name);
}

// Toolbar and button pictures: the desktop theme's, else the style's own.
QIcon desktopIcon(const QString &name)
{
    struct Choice
    {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    static const QHash<QString, Choice> choices {
        { QStringLiteral("refresh_pulldown"), { "view-refresh", QStyle::SP_BrowserReload } },
        { QStringLiteral("ab_toolbar"), { "x-office-address-book", QStyle::SP_FileDialogContentsView } },
        { QStringLiteral("export"), { "document-export", QStyle::SP_DialogSaveButton } },
        { QStringLiteral("import"), { "document-import", QStyle::SP_DialogOpenButton } },
        { QStringLiteral("statistic"), { "office-chart-pie", QStyle::SP_FileDialogDetailedView } },
        { QStringLiteral("calln"), { "call-start", QStyle::SP_ArrowRight } },
        { QStringLiteral("NSUser"), { "contact-new", QStyle::SP_DirHomeIcon } },
        { QStringLiteral("note"), { "document-edit", QStyle::SP_FileIcon } },
        { QStringLiteral("magnifier"), { "edit-find", QStyle::SP_FileDialogContentsView } },
        { QStringLiteral("delete"), { "edit-delete", QStyle::SP_TrashIcon } },
        { QStringLiteral("print"), { "document-print", QStyle::SP_FileDialogListView } },
        { QStringLiteral("play"), { "media-playback-start", QStyle::SP_MediaPlay } },
        { QStringLiteral("pause"), { "media-playback-pause", QStyle::SP_MediaPause } },
        { QStringLiteral("pdf"), { "application-pdf", QStyle::SP_FileIcon } },
        { QStringLiteral("help"), { "help-contents", QStyle::SP_DialogHelpButton } },
    };
    // Names not in the table get a null icon, which icon() then caches.
    const auto found = choices.constFind(name);
    if (found == choices.constEnd())
        return QIcon();
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(found->theme));
    // QApplication::style() needs a widget application; under a plain QCoreApplication the theme's
    // answer is returned as it is, null or not.
    if (icon.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(found->fallback);
    return icon;
}

} // namespace

QIcon icon(const QString &name)
{
    // Kept for the whole run and filled on the first use of each name. A name with no picture is
    // cached as null, so its lookups are not repeated.
    static QHash<QString, QIcon> cache;
    if (name.isEmpty() || name == QLatin1String("spacer"))
        return QIcon();
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return found.value();
    QIcon picture;
    if (name == QLatin1String("NSFolderSmart")) {
        // The desktop's saved-search folder where the theme has one.
        picture = QIcon::fromTheme(QStringLiteral("folder-saved-search"));
    }
    const QString path = QStringLiteral(":/callerlist/") + pictureFileName(name) + QStringLiteral(".svg");
    // Only when the theme gave nothing, so for "NSFolderSmart" the theme's folder wins over the
    // resource file.
    if (picture.isNull() && QFile::exists(path))
        picture = QIcon(path);
    if (picture.isNull())
        picture = desktopIcon(name);
    cache.insert(name, picture);
    return picture;
}

QString text(const QString &name)
{
    static const QHash<QString, QString> keys { { QStringLiteral("1"), QStringLiteral("incomingcall") },
        { QStringLiteral("2"), QStringLiteral("callabsentia") }, { QStringLiteral("3"), QStringLiteral("outgoingcall") },
        { QStringLiteral("10"), QStringLiteral("rejectedCall") }, { QStringLiteral("voicemail"), QStringLiteral("Voicemail") },
        { QStringLiteral("fax"), QStringLiteral("FaxDevice") } };
    const QString key = keys.value(name);
    // Only known names are translated; any other name gives a null string.
    return key.isEmpty() ? QString() : tr_(key);
}

} // namespace quorvel::CallerlistImages
