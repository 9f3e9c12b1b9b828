#include "TextEditorLauncher.h"

#include "DesktopEntries.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QUrl>

Q_LOGGING_CATEGORY(lcTextEditor, "quorvel.texteditor")

namespace quorvel {

QString TextEditorLauncher::defaultApplication(const QString &mimeType)
{
    return DesktopEntries::desktopFilePath(DesktopEntries::defaultApplicationId(mimeType));
}

QStringList TextEditorLauncher::commandLine(const QString &exec, const QString &path, const QString &desktopFile)
{
    // Split into arguments: double quotes group, and inside them a backslash escapes the next
    // character.
    QStringList words;
    QList<bool> quoted;
    QString word;
    bool inQuotes = false;
    bool wordStarted = false;
    const QString value = DesktopEntries::unescapeValue(exec);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                word += value.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            wordStarted = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (wordStarted) {
                words << word;
                word.clear();
                wordStarted = false;
            }
        } else {
            word += c;
            wordStarted = true;
        }
    }
    if (inQuotes)
        return {};
    if (wordStarted)
        words << word;

    // Field codes: the file goes where %f, %F, %u or %U stands, else at the end.
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList argv;
    bool fileGiven = false;
    for (const QString &w : words) {
        if (w == QLatin1String("%f") || w == QLatin1String("%F")) {
            argv << path;
            fileGiven = true;
            continue;
        }
        if (w == QLatin1String("%u") || w == QLatin1String("%U")) {
            argv << url;
            fileGiven = true;
            continue;
        }
        if (w == QLatin1String("%i") || w == QLatin1String("%c"))
            continue;
        if (w == QLatin1String("%k")) {
            argv << desktopFile;
            continue;
        }
        QString plain;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w.at(i) == QLatin1Char('%') && i + 1 < w.size()) {
                // "%%" is a percent sign; any other code inside a word is dropped.
                if (w.at(++i) == QLatin1Char('%'))
                    plain += QLatin1Char('%');
                continue;
            }
            plain += w.at(i);
        }
        argv << plain;
    }
    if (argv.isEmpty() || argv.constFirst().isEmpty())
        return {};
    if (!fileGiven)
        argv << path;
    return argv;
}

bool TextEditorLauncher::openFile(const QString &path)
{
    const QString desktopFile = defaultApplication();
    if (desktopFile.isEmpty()) {
        qCWarning(lcTextEditor) << "no default application for plain text";
        return false;
    }
    const QString exec = DesktopEntries::readGroups(desktopFile).value(QStringLiteral("Desktop Entry")).value(QStringLiteral("Exec"));
    QStringList argv = commandLine(exec, QFileInfo(path).absoluteFilePath(), desktopFile);
    if (argv.isEmpty()) {
        qCWarning(lcTextEditor).noquote() << "cannot read the command of" << desktopFile;
        return false;
    }
    const QString program = argv.takeFirst();
    if (!QProcess::startDetached(program, argv)) {
        qCWarning(lcTextEditor).noquote() << "could not start" << program;
        return false;
    }
    return true;
}

} // namespace quorvel
