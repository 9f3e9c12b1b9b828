/*
 * Finds the desktop entry of the default plain-text application, reads its Exec value, builds the
 * argument list for the file and starts the program detached. Each step that fails logs a warning
 * under quorvel.texteditor and returns false.
 */
#include "TextEditorLauncher.h"

#include "DesktopEntries.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcTextEditor, "quorvel.texteditor")

namespace quorvel {

QString TextEditorLauncher::defaultApplication(const QString &mimeType)
{
    return DesktopEntries::desktopFilePath(DesktopEntries::defaultApplicationId(mimeType));
}

QStringList TextEditorLauncher::commandLine(const QString &exec, const QString &path, const QString &desktopFile)
{
    return DesktopEntries::commandLine(exec, path, desktopFile);
}

bool TextEditorLauncher::openFile(const QString &path)
{
    const QString desktopFile = defaultApplication();
    if (desktopFile.isEmpty()) {
        qCWarning(lcTextEditor) << "no default application for plain text";
        return false;
    }
    const QString exec = DesktopEntries::readGroups(desktopFile).value(QStringLiteral("Desktop Entry")).value(QStringLiteral("Exec"));
    // The path is made absolute so the argument does not depend on the working directory.
    QStringList argv = commandLine(exec, QFileInfo(path).absoluteFilePath(), desktopFile);
    if (argv.isEmpty()) {
        qCWarning(lcTextEditor).noquote() << "cannot read the command of" << desktopFile;
        return false;
    }
    // The first element is the program; the rest go to it as separate arguments, with no shell in
    // between.
    const QString program = argv.takeFirst();
    if (!QProcess::startDetached(program, argv)) {
        qCWarning(lcTextEditor).noquote() << "could not start" << program;
        return false;
    }
    return true;
}

} // namespace quorvel
