/*
 * Stateless helpers: typed reads and writes of the user defaults, path and text utilities,
 * firmware-to-model lookup, phone-number cleaning and running user scripts. A script name goes
 * through scriptPathForName, which keeps it inside the scripts folder, then to runExecutable,
 * which starts the file directly under the time limit from Timeouts::scriptRunMs. The script
 * action lists are property-list files read and written under the key "ScriptActions". Every
 * defaults writer synchronizes after setting, and every reader except getDefaultsArrayForKey
 * synchronizes before reading.
 */
#include "methods.h"

#include "LateBoundServices.h"
#include "LauncherEntry.h"
#include "LocalizedStrings.h"
#include "PrivateFiles.h"
#include "PropertyList.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "RVApplicationHelper.h"
#include "RVBoxConnectionHelper.h"
#include "RVUserDefaults.h"
#include "ResourcePaths.h"
#include "Timeouts.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <thread>

Q_LOGGING_CATEGORY(lcMethods, "quorvel.methods")

namespace quorvel {

namespace {

const QString kScriptHandler = QStringLiteral("do_action");
const QString kScriptActionsFile = QStringLiteral("ScriptActions.plist");
const QString kScriptActionsKey = QStringLiteral("ScriptActions");

// Missing file and unreadable file both give an empty list; only the unreadable case is logged.
QList<ScriptAction> readScriptActions(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const Result<QVariant> root = PropertyList::readFile(path);
    if (!root) {
        qCWarning(lcMethods).noquote() << "script list" << path << "unreadable:" << root.message();
        return {};
    }
    // A root that is not a map, or lacks the key, gives an empty variant list and so no actions.
    return scriptActionsFromVariantList(root.value().toMap().value(kScriptActionsKey).toList());
}

using ScriptRun = methods::ScriptRun;

// Runs an executable directly (argv, no shell) and waits up to the script time limit.
ScriptRun runExecutable(const QString &path, const QStringList &arguments)
{
    ScriptRun run;
    // One deadline covers both starting and finishing, so a slow start shortens the time left for
    // the script to run.
    QDeadlineTimer deadline(Timeouts::scriptRunMs.load());
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    // Standard input is the null device, so a script that reads input gets end-of-file instead of
    // waiting until the time runs out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        qCWarning(lcMethods).noquote() << "script" << QFileInfo(path).fileName()
                                       << "could not be started:" << process.errorString();
        return run;
    }
    if (!process.waitForFinished(static_cast<int>(deadline.remainingTime()))) {
        qCWarning(lcMethods).noquote() << "script" << QFileInfo(path).fileName() << "ran out of time; stopped";
        // The process is killed and then reaped for up to five seconds so that no running child is
        // left behind when the QProcess is destroyed.
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // Standard error is read for the log only; at most its first 512 bytes are printed.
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

// Expands a leading "~" to the user's home folder.
QString expandTilde(const QString &path)
{
    // "~" alone becomes the home folder and "~/a" becomes home + "/a"; "~user/a" and a "~" inside
    // a path stay unchanged.
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The table is built once, on first use; the static local's initialization is thread-safe in C++.
const QHash<QString, QString> &firmwareModels()
{
    static const QHash<QString, QString> models {
        { QStringLiteral("02"), QStringLiteral("FRITZ!Box Fon WLAN 7112") },
        { QStringLiteral("06"), QStringLiteral("FRITZ!Box Fon") },
        { QStringLiteral("08"), QStringLiteral("FRITZ!Box Fon WLAN") },
        { QStringLiteral("09"), QStringLiteral("FRITZ!Box SL WLAN") },
        { QStringLiteral("10"), QStringLiteral("FRITZ!Box SL") },
        { QStringLiteral("11"), QStringLiteral("FRITZ!Box ATA") },
        { QStringLiteral("12"), QStringLiteral("FRITZ!Box Fon 5050") },
        { QStringLiteral("14"), QStringLiteral("FRITZ!Box Fon WLAN 7050") },
        { QStringLiteral("15"), QStringLiteral("Eumex 300") },
        { QStringLiteral("16"), QStringLiteral("FRITZ!Box WLAN 3050") },
        { QStringLiteral("17"), QStringLiteral("FRITZ!Box 2030") },
        { QStringLiteral("19"), QStringLiteral("FRITZ!Box WLAN 3070") },
        { QStringLiteral("20"), QStringLiteral("FRITZ!Box 2070") },
        { QStringLiteral("21"), QStringLiteral("FRITZ!Box WLAN 3030") },
        { QStringLiteral("23"), QStringLiteral("FRITZ!Box Fon 5010") },
        { QStringLiteral("24"), QStringLiteral("FRITZ!Box Fon WLAN 7170 SL") },
        { QStringLiteral("25"), QStringLiteral("FRITZ!Box Fon 5012") },
        { QStringLiteral("29"), QStringLiteral("FRITZ!Box Fon WLAN 7170") },
        { QStringLiteral("30"), QStringLiteral("FRITZ!Box Fon WLAN 7140") },
        { QStringLiteral("34"), QStringLiteral("Speedport W900V") },
        { QStringLiteral("38"), QStringLiteral("FRITZ!Fon 7150") },
        { QStringLiteral("40"), QStringLiteral("FRITZ!Box Fon WLAN 7141") },
        { QStringLiteral("43"), QStringLiteral("FRITZ!Box 5140") },
        { QStringLiteral("44"), QStringLiteral("FRITZ!Box WLAN 3130") },
        { QStringLiteral("49"), QStringLiteral("FRITZ!Box WLAN 3170") },
        { QStringLiteral("50"), QStringLiteral("FRITZ!Box WLAN 3131") },
        { QStringLiteral("51"), QStringLiteral("FRITZ!Box 2170") },
        { QStringLiteral("54"), QStringLiteral("FRITZ!Box Fon WLAN 7270") },
        { QStringLiteral("60"), QStringLiteral("FRITZ!Box Fon WLAN 7113") },
        { QStringLiteral("67"), QStringLiteral("FRITZ!Box WLAN 3270") },
        { QStringLiteral("73"), QStringLiteral("FRITZ!Box Fon WLAN 7240") },
        { QStringLiteral("74"), QStringLiteral("FRITZ!Box Fon WLAN 7270") },
        { QStringLiteral("84"), QStringLiteral("FRITZ!Box Fon WLAN 7390") },
        { QStringLiteral("85"), QStringLiteral("FRITZ!Box 6360 Cable") },
        { QStringLiteral("87"), QStringLiteral("FRITZ!Box Fon WLAN 7112") },
        { QStringLiteral("100"), QStringLiteral("FRITZ!Box Fon WLAN 7320") },
        { QStringLiteral("103"), QStringLiteral("FRITZ!Box WLAN 3370") },
        { QStringLiteral("105"), QStringLiteral("FRITZ!Box 6840 LTE") },
        { QStringLiteral("107"), QStringLiteral("FRITZ!Box Fon WLAN 7330") },
    };
    return models;
}

} // namespace

QString methods::md5(const QString &text)
{
    // The digest is hexadecimal via toHex, so for example an empty text gives 32 lower-case
    // digits.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString methods::localizedStringForKey(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

void methods::setDefaultsForNumber(int number, const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.setValue(key, number);
    defaults.synchronize();
}

void methods::setDefaultsForBool(bool flag, const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.setValue(key, flag);
    defaults.synchronize();
}

void methods::setDefaultsForString(const QVariant &object, const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.setValue(key, object);
    defaults.synchronize();
}

QVariantList methods::getDefaultsArrayForKey(const QString &key)
{
    const QVariant value = RVUserDefaults::userDefaults().value(key);
    // A stored string list is accepted too and converted into a variant list of strings.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return {};
}

QString methods::getDefaultsStringForKey(const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.synchronize();
    const QVariant value = defaults.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::Bool:
        // A stored flag comes back as "1" or "0", not as "true" or "false".
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString();
    }
}

int methods::getDefaultsNumberForKey(const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.synchronize();
    const QVariant value = defaults.value(key);
    // Only an absent key gives -1; a stored -1 looks the same to callers.
    if (!value.isValid())
        return -1;
    if (value.typeId() == QMetaType::QString)
        return static_cast<int>(value.toString().trimmed().toLongLong());
    return static_cast<int>(value.toLongLong());
}

int methods::getDefaultsBoolForKey(const QString &key)
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.synchronize();
    const QVariant value = defaults.value(key);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // "YES", "True" and any non-zero number text such as "2" give 1; "no" or "0" give 0.
        return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
                || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text.toLongLong() != 0
            ? 1
            : 0;
    }
    // An absent key is an invalid variant, which converts to false and so gives 0.
    return value.toBool() ? 1 : 0;
}

void methods::resetUserDefaults()
{
    UserDefaults &defaults = RVUserDefaults::userDefaults();
    defaults.resetDomain();
    defaults.synchronize();
}

bool methods::fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(expandTilde(path));
}

bool methods::folderExists(const QString &path)
{
    return fileExists(path);
}

bool methods::createQuorvelFolderIfNeeded()
{
    const QString folder = RVApplicationHelper::applicationSupportFolder();
    // False also when the folder already exists, so callers cannot use the result to test
    // existence.
    if (folder.isEmpty() || QFileInfo::exists(folder))
        return false;
    return PrivateFiles::makePrivateFolder(folder);
}

QDateTime methods::getModificationDateForFile(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(expandTilde(path)));
    if (!info.exists())
        return QDateTime();
    const QDateTime modified = info.lastModified();
    // Whole seconds, as the time's text form carries them.
    return QDateTime::fromSecsSinceEpoch(modified.toSecsSinceEpoch());
}

QString methods::applicationBundleName()
{
    return RVApplicationHelper::applicationBundleName();
}

QString methods::keychainAccountForKey(const QString &key)
{
    return RVApplicationHelper::keychainAccountForKey(key);
}

QString methods::urldecode(const QString &text)
{
    // "a%20b" becomes "a b"; a "+" is left as it is.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString methods::trimString(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only blanks and tabs are removed: " \tab \n" becomes "ab \n", because the trailing line
    // break stops the scan.
    while (begin < end && isBlankOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString methods::replaceStringTargetInSubString(
    const QString &target, const QString &replacement, const QString &text, int begin, int end)
{
    // A range reaching past the text is cut at its end rather than failing.
    const qsizetype start = std::clamp<qsizetype>(begin, 0, text.size());
    // end is used as a length from start, not as an end index: "abcdef" with begin 2 and end 10
    // gives start 2 and length min(10, 4) = 4, so "cdef" is searched.
    const qsizetype length = std::min<qsizetype>(std::max(end, 0), text.size() - start);
    if (target.isEmpty() || length == 0)
        return text;
    QString middle = text.mid(start, length);
    middle.replace(target, replacement);
    return text.left(start) + middle + text.mid(start + length);
}

QString methods::matchExpressionInString(const QString &text)
{
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    // "a\nb" gives "a"; text without a line break gives "" even when it is not empty.
    if (lineBreak < 0)
        return QString(QLatin1String(""));
    return text.left(lineBreak);
}

QString methods::getFirmwareVersionUsePreferences(const std::shared_ptr<QVPreferences> &preferences)
{
    return firmwareVersionFromAnswer(
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("model_firmware"), QString(), QString(), preferences));
}

QString methods::firmwareVersionFromAnswer(const QString &answer)
{
    const QStringList lines = answer.split(QLatin1Char('\n'));
    // "v\nx" and "v\nx\n" pass; one line or four and more give "".
    if (lines.size() == 2 || lines.size() == 3)
        return lines.first();
    return QString(QLatin1String(""));
}

QString methods::getModelForFirmware(const QString &version)
{
    // The part before the first dot, so "100.06.83" looks up "100"; a version without a dot is
    // looked up whole.
    const QString prefix = version.section(QLatin1Char('.'), 0, 0);
    const auto &models = firmwareModels();
    if (auto it = models.constFind(prefix); it != models.cend())
        return it.value();
    // An unknown prefix gives the localized text of this key instead of an empty string.
    return localizedStringForKey(QStringLiteral("UnkownFirmware"));
}

void methods::getWLANStatusInBackground()
{
    const auto check = LateBoundServices::wlanStatusCheck();
    // Without a registered check nothing runs and no thread is started.
    if (!check)
        return;
    // Part of the request of the user it was asked for in (a start, a location chosen): a login
    // that failed there is not tried again by this read.
    std::thread(QVSessionManager::OneUserRequest::carried(check)).detach();
}

void methods::loadPreferences()
{
    QVPreferencesManager::sharedManager().activateCurrentLocation();
    // Without a registered desktop notifier there is nothing to ask; the setting stays.
    const auto notifierRunning = LateBoundServices::notifierRunning();
    // The notifier query is a registered function; without it, the stored setting is kept as it
    // is.
    if (!notifierRunning)
        return;
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    // Switched off only when it was on and the notifier is reported not running, never switched on
    // here.
    if (current && current->useNotifier() && !notifierRunning())
        current->setUseNotifier(false);
}

void methods::updateDockIcon(const QString &text)
{
    LauncherEntry::setBadgeLabel(text);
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

QString methods::scriptActionsPath()
{
    const QString folder = scriptsFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kScriptActionsFile;
}

QString methods::shippedScriptsFolder()
{
    return resourceFolder() + QStringLiteral("/Applescript");
}

QList<ScriptAction> methods::loadOldScriptActions()
{
    return readScriptActions(scriptActionsPath());
}

QList<ScriptAction> methods::loadNewScriptActions()
{
    return readScriptActions(shippedScriptsFolder() + QLatin1Char('/') + kScriptActionsFile);
}

Result<void> methods::saveScriptActions(const QList<ScriptAction> &actions)
{
    const QString path = scriptActionsPath();
    // An empty path means the application folder is unknown; failure code 1.
    if (path.isEmpty())
        return Result<void>::failure(1, QStringLiteral("no folder for the script list"));
    // Its result is ignored because it is also false when the folder already exists; mkpath below
    // is what guarantees the script folder.
    createQuorvelFolderIfNeeded();
    if (!QDir().mkpath(scriptsFolder()))
        return Result<void>::failure(1, QStringLiteral("the script folder could not be made"));
    const Result<void> written
        = PropertyList::writeFile(path, QVariantMap { { kScriptActionsKey, toVariantList(actions) } });
    if (!written)
        qCWarning(lcMethods).noquote() << "script list not written:" << written.message();
    return written;
}

std::optional<QString> methods::executeAppleScriptWithName(const QString &name, const QVariantList &arguments)
{
    const QString path = scriptPathForName(name);
    if (path.isEmpty()) {
        qCWarning(lcMethods).noquote() << "refused script name" << name;
        return std::nullopt;
    }
    // A missing file gives "" rather than nullopt, so callers can tell "no such script" from a
    // failed run.
    if (!QFileInfo::exists(path))
        return QString();

    const ScriptRun run = runExecutable(path, QStringList { kScriptHandler } + descriptorForArray(arguments));
    if (!run.ok)
        return std::nullopt;
    QByteArray output = run.output;
    // Only one final line break, with an optional "\r" before it, is removed: "ok\r\n" gives "ok"
    // and "ok\n\n" gives "ok\n".
    if (output.endsWith('\n')) {
        output.chop(1);
        if (output.endsWith('\r'))
            output.chop(1);
    }
    // A script that succeeds but prints nothing counts as no result.
    if (output.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(output);
}

std::optional<QString> methods::executeAppleScriptWithName(const QString &name, const QStringList &arguments)
{
    // Each string becomes a string variant, so every argument is passed as text.
    return executeAppleScriptWithName(name, QVariantList(arguments.cbegin(), arguments.cend()));
}

methods::ScriptRun methods::runExecutable(const QString &path, const QStringList &arguments)
{
    // The qualified name is needed: inside this member, the unqualified name would find the member
    // itself and recurse.
    return quorvel::runExecutable(path, arguments);
}

QStringList methods::descriptorForArray(const QVariantList &arguments)
{
    QStringList argv;
    argv.reserve(arguments.size());
    for (const QVariant &argument : arguments) {
        // The JSON kinds sort the arguments into lists, numbers (flags included) and texts.
        const QJsonValue kind = QJsonValue::fromVariant(argument);
        // For example "a", 5, true and a list of 1 and "b" give "a", "5", "1" and the text
        // [1,"b"].
        if (kind.isArray())
            argv.append(QString::fromUtf8(QJsonDocument(kind.toArray()).toJson(QJsonDocument::Compact)));
        else if (kind.isDouble() || kind.isBool())
            argv.append(QString::number(static_cast<qint32>(argument.toLongLong())));
        else
            argv.append(argument.toString());
    }
    return argv;
}

bool methods::executeAppleScriptAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The path is made absolute from the current directory before the run starts in the file's own
    // folder.
    return runExecutable(QFileInfo(path).absoluteFilePath(), {}).ok;
}

void methods::threadExecuteScriptInBackground(const QString &path)
{
    // The path is captured by value so the thread keeps its own copy after the caller returns; the
    // outcome is discarded.
    std::thread([path] { executeAppleScriptAtPath(path); }).detach();
}

QString methods::cleanNumber(const QString &number)
{
    const auto prefs = QVPreferencesManager::sharedManager().currentPreferences();
    // A missing list or missing entries give empty prefixes, which skip the prefix steps in
    // cleanNumber.
    const QStringList prefixis = prefs ? prefs->prefixis() : QStringList();
    return cleanNumber(number, prefixis.value(0), prefixis.value(1));
}

QString methods::cleanNumber(const QString &number, const QString &internationalPrefix, const QString &countryCode)
{
    QString cleaned;
    cleaned.reserve(number.size());
    for (const QChar c : number) {
        // Each character of "()./- " is dropped wherever it appears, not only at the ends.
        if (!QStringView(u"()./- ").contains(c))
            cleaned += c;
    }
    // New locations start with empty prefixes; "+" and the country form then stay as typed.
    if (!internationalPrefix.isEmpty() && cleaned.startsWith(u'+'))
        cleaned.replace(0, 1, internationalPrefix);
    // The "+" is replaced first, so "+41 (44) 123-45" with "00" and "41" becomes "+414412345",
    // then "00414412345", then matches "0041" and ends as "04412345".
    const QString ownCountry = internationalPrefix + countryCode;
    if (!internationalPrefix.isEmpty() && !countryCode.isEmpty() && cleaned.startsWith(ownCountry))
        cleaned.replace(0, ownCountry.size(), QStringLiteral("0"));
    return cleaned;
}

} // namespace quorvel
