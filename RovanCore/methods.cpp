/*
 * Runs the user's script files as plain executables and turns their argument lists into command
 * lines; it also holds the MD5 and localization helpers. Every script run goes through
 * runExecutable, which starts the file without a shell, with no input and inside its own folder,
 * and waits within one time limit. The named-script call first checks the name through
 * scriptPathForName, then adds the handler name in front of the arguments that descriptorForArray
 * converted.
 */
#include "methods.h"

#include "LocalizedStrings.h"
#include "RVApplicationHelper.h"
#include "Timeouts.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>

#include <thread>

Q_LOGGING_CATEGORY(lcMethods, "quorvel.methods")

namespace quorvel {

namespace {

const QString kScriptHandler = QStringLiteral("do_action");

struct ScriptRun
{
    bool ok = false;
    QByteArray output;
};

// Runs an executable directly (argv, no shell) and waits up to the script time limit.
ScriptRun runExecutable(const QString &path, const QStringList &arguments)
{
    ScriptRun run;
    // One deadline covers both starting and finishing, so the whole run never waits much longer
    // than Timeouts::scriptRunMs.
    QDeadlineTimer deadline(Timeouts::scriptRunMs.load());
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    // The script runs in its own folder, so relative paths inside it resolve next to the script
    // file.
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    // With no input attached, a script that reads standard input gets end-of-file at once instead
    // of waiting until the time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        qCWarning(lcMethods).noquote() << "script" << QFileInfo(path).fileName()
                                       << "could not be started:" << process.errorString();
        return run;
    }
    if (!process.waitForFinished(static_cast<int>(deadline.remainingTime()))) {
        qCWarning(lcMethods).noquote() << "script" << QFileInfo(path).fileName() << "ran out of time; stopped";
        // After a timeout the process is killed and given up to five more seconds to end, so the
        // QProcess is not destroyed while the program is still running.
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // Only the first 512 bytes of the error output go into the log.
    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcMethods).noquote() << "script" << QFileInfo(path).fileName() << "failed with exit code"
                                       << process.exitCode() << QString::fromUtf8(errors.left(512));
        return run;
    }
    run.ok = true;
    run.output = process.readAllStandardOutput();
    return run;
}

} // namespace

QString methods::md5(const QString &text)
{
    // For example, "abc" gives "900150983cd24fb0d6963f7d28e17f72".
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString methods::localizedStringForKey(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

QString methods::scriptsFolder()
{
    const QString folder = RVApplicationHelper::applicationSupportFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/Applescript");
}

QString methods::scriptPathForName(const QString &name)
{
    // Names come from settings and downloaded script lists: keep them inside the folder.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return QString();
    const QString folder = scriptsFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + name + QStringLiteral(".scpt");
}

std::optional<QString> methods::executeAppleScriptWithName(const QString &name, const QVariantList &arguments)
{
    const QString path = scriptPathForName(name);
    if (path.isEmpty()) {
        qCWarning(lcMethods).noquote() << "refused script name" << name;
        return std::nullopt;
    }
    // A missing file yields "" rather than nullopt, so callers can tell "no such script" apart
    // from a failed run.
    if (!QFileInfo::exists(path))
        return QString();

    const ScriptRun run = runExecutable(path, QStringList { kScriptHandler } + descriptorForArray(arguments));
    if (!run.ok)
        return std::nullopt;
    QByteArray output = run.output;
    // Only one final line break is removed, "\n" or "\r\n"; any earlier line breaks stay in the
    // result.
    if (output.endsWith('\n')) {
        output.chop(1);
        if (output.endsWith('\r'))
            output.chop(1);
    }
    if (output.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(output);
}

std::optional<QString> methods::executeAppleScriptWithName(const QString &name, const QStringList &arguments)
{
    return executeAppleScriptWithName(name, QVariantList(arguments.cbegin(), arguments.cend()));
}

QStringList methods::descriptorForArray(const QVariantList &arguments)
{
    QStringList argv;
    argv.reserve(arguments.size());
    for (const QVariant &argument : arguments) {
        switch (argument.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            // Booleans and every numeric type pass through a 64-bit integer and are then cut to 32
            // bits, so true becomes "1".
            argv.append(QString::number(static_cast<qint32>(argument.toLongLong())));
            break;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            // A nested list becomes one argument holding a compact JSON array, for example
            // ["a",1].
            argv.append(QString::fromUtf8(
                QJsonDocument(QJsonArray::fromVariantList(argument.toList())).toJson(QJsonDocument::Compact)));
            break;
        default:
            argv.append(argument.toString());
            break;
        }
    }
    return argv;
}

bool methods::executeAppleScriptAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The path is made absolute because the working directory changes to the script's folder.
    return runExecutable(QFileInfo(path).absoluteFilePath(), {}).ok;
}

void methods::threadExecuteScriptInBackground(const QString &path)
{
    // The path is captured by value for the detached thread, and the result of the run is dropped.
    std::thread([path] { executeAppleScriptAtPath(path); }).detach();
}

} // namespace quorvel
