/*
 * Maps a script name to a ".scpt" file in the resources' Scripts folder and runs one of its
 * handlers with methods::runExecutable, logging instead when the name is refused or the file is
 * absent.
 */
#include "as_controller.h"

#include "ResourcePaths.h"
#include "methods.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTemplateScripts, "quorvel.scripts.templates")

namespace quorvel {

QString as_controller::scriptPath(const QString &scriptName)
{
    // A leading dot rules out hidden files and "..", and no "/" or NUL keeps the name one file
    // inside Scripts; "../x" gives an empty path.
    if (scriptName.isEmpty() || scriptName.startsWith(QLatin1Char('.')) || scriptName.contains(QLatin1Char('/'))
        || scriptName.contains(QChar(0)))
        return QString();
    return resourceFolder() + QStringLiteral("/Scripts/") + scriptName + QStringLiteral(".scpt");
}

bool as_controller::exec_AS_handler(const QString &scriptName, const QString &handler, const QString &parameter)
{
    const QString path = scriptPath(scriptName);
    if (path.isEmpty()) {
        qCWarning(lcTemplateScripts).noquote() << "refused script name" << scriptName;
        return true;
    }
    if (!QFileInfo::exists(path)) {
        qCWarning(lcTemplateScripts).noquote() << "no script" << path << "for the handler" << handler;
        return true;
    }
    methods::runExecutable(QFileInfo(path).absoluteFilePath(), { handler, parameter });
    return true;
}

} // namespace quorvel
