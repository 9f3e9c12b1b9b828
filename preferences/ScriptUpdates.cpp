/*
 * Keeps the user's script folder in step with the folder the program ships. On a first start the
 * shipped folder's files are copied in, and once per program version the installed script list is
 * compared with the shipped list. Every copy goes through replaceWithCopy, which writes into an
 * AtomicFile and commits only after the whole source was read. checkScriptsForUpdate stores the
 * program version under the "Version" user default after each comparison. installShippedScript
 * copies one shipped script on demand, once methods::scriptPathForName has mapped its name to a
 * path.
 */
#include "ScriptUpdates.h"

#include "AtomicFile.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcScriptUpdates, "quorvel.scripts.update")

namespace quorvel {

namespace {

// User default holding the program version that last compared the lists; a stored value equal to
// the current version, with the action list present, skips the comparison.
const QString kVersionKey = QStringLiteral("Version");
// Version text meaning "no installed copy"; a shipped entry carrying it is never offered as a new
// script.
const QString kNotOffered = QStringLiteral("-");

// Scripts 0755, other files 0644: the runner executes scripts, and only their owner may change them.
constexpr QFile::Permissions kScriptMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions kDataMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Writes a copy of source to target through a temporary file that replaces target at the end, so
// a failed copy leaves the old file as it was.
bool replaceWithCopy(const QString &source, const QString &target, QFile::Permissions mode)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcScriptUpdates).noquote() << "cannot read" << source << in.errorString();
        return false;
    }
    AtomicFile out(target, AtomicFile::Access::Public);
    out.setPermissions(mode);
    if (!out.open()) {
        qCWarning(lcScriptUpdates).noquote() << "cannot write" << target << out.errorString();
        return false;
    }
    bool copied = true;
    // Copies in chunks of 64 KiB; an empty chunk counts as a failure only when the input reports
    // an error, since a read can also come back empty at the end.
    while (copied && !in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            copied = false;
        else
            copied = out.write(chunk);
    }
    // A read error after a non-empty chunk leaves copied true, so the input's error is checked
    // once more after the loop.
    if (!copied || in.error() != QFileDevice::NoError) {
        qCWarning(lcScriptUpdates).noquote() << "copy to" << target << "failed:" << out.errorString() << in.errorString();
        // cancel drops the temporary file, so target keeps its old content.
        out.cancel();
        return false;
    }
    // commit puts the temporary file in place of target; this is the only step that changes the
    // old file.
    if (!out.commit()) {
        qCWarning(lcScriptUpdates).noquote() << "cannot replace" << target << out.errorString();
        return false;
    }
    return true;
}

// True only when the scripts folder path is known and the folder exists or could be made; an empty
// path counts as a failure.
bool makeScriptsFolder()
{
    methods::createQuorvelFolderIfNeeded();
    const QString folder = methods::scriptsFolder();
    return !folder.isEmpty() && QDir().mkpath(folder);
}

// The first start: the shipped folder's regular files (no links, no subfolders) become the
// user's scripts and list.
void installShippedFolder()
{
    if (!makeScriptsFolder())
        return;
    const QDir shipped(methods::shippedScriptsFolder());
    // Sorted by name; QDir::Files already leaves out folders, and the check below also skips
    // links.
    const QFileInfoList files = shipped.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : files) {
        if (file.isSymLink() || !file.isFile())
            continue;
        // Only names ending in .scpt get the executable mode, all other files get kDataMode; a
        // failed copy is logged inside replaceWithCopy and the loop goes on with the next file.
        const bool isScript = file.fileName().endsWith(QStringLiteral(".scpt"));
        replaceWithCopy(file.filePath(), methods::scriptsFolder() + QLatin1Char('/') + file.fileName(),
            isScript ? kScriptMode : kDataMode);
    }
}

// A shipped list name is accepted only when scriptPathForName maps it to a path; refused names are
// logged and never offered.
bool isAcceptedName(const QString &name)
{
    if (!methods::scriptPathForName(name).isEmpty())
        return true;
    qCWarning(lcScriptUpdates).noquote() << "shipped script list names a script that cannot be a file:" << name;
    return false;
}

} // namespace

QList<ScriptUpdateEntry> ScriptUpdates::checkScriptsForUpdate(const QString &bundleVersion, const Offer &offer)
{
    const QString folder = methods::scriptsFolder();
    // The shipped folder is installed only when the path is known and no folder exists there; an
    // empty path skips it.
    if (!folder.isEmpty() && !methods::folderExists(folder))
        installShippedFolder();

    UserDefaults &defaults = UserDefaults::standard();
    const QVariant stored = defaults.value(kVersionKey);
    // The comparison is skipped only when this version already ran it and the user's action list
    // file exists; a missing list forces a new comparison even for the same version.
    if (stored.isValid() && stored.toString() == bundleVersion && methods::fileExists(methods::scriptActionsPath())) {
        defaults.setValue(kVersionKey, bundleVersion);
        defaults.synchronize();
        return {};
    }

    // installed is the user's list and is changed in place below, then saved back; shipped is the
    // program's list.
    QList<ScriptAction> installed = methods::loadOldScriptActions();
    const QList<ScriptAction> shipped = methods::loadNewScriptActions();
    QList<ScriptUpdateEntry> rows;
    // With no installed list, every accepted shipped script whose version is not "-" is offered
    // with installed version "-".
    if (installed.isEmpty()) {
        for (const ScriptAction &entry : shipped) {
            if (entry.version != kNotOffered && isAcceptedName(entry.name))
                rows.append({ entry.name, kNotOffered, entry.version, entry });
        }
    } else {
        for (const ScriptAction &entry : shipped) {
            if (!isAcceptedName(entry.name))
                continue;
            // Entries match by name only; the first installed entry with that name is used.
            const auto found = std::find_if(installed.begin(), installed.end(),
                [&entry](const ScriptAction &own) { return own.name == entry.name; });
            if (found != installed.end()) {
                // Any difference counts: the shipped script may also be an older one.
                if (found->version != entry.version)
                    rows.append({ entry.name, found->version, entry.version, entry });
                // Descriptions always follow the shipped list, whether or not the versions differ.
                found->description = entry.description;
            } else if (entry.version != kNotOffered) {
                rows.append({ entry.name, kNotOffered, entry.version, entry });
            }
        }
    }
    // The installed list is saved even when nothing is offered, so the refreshed descriptions are
    // kept.
    methods::saveScriptActions(installed);

    // offer runs only with at least one row and a callable; the version is stored afterwards
    // whatever the user chooses.
    if (!rows.isEmpty() && offer)
        offer(rows);
    defaults.setValue(kVersionKey, bundleVersion);
    defaults.synchronize();
    return rows;
}

bool ScriptUpdates::installShippedScript(const QString &name)
{
    const QString target = methods::scriptPathForName(name);
    // An empty path means the name is refused; nothing is created or copied.
    if (target.isEmpty()) {
        qCWarning(lcScriptUpdates).noquote() << "refused script name" << name;
        return false;
    }
    if (!makeScriptsFolder())
        return false;
    // The source is the shipped folder's file named after the script plus ".scpt"; the target is
    // the path scriptPathForName gave.
    return replaceWithCopy(methods::shippedScriptsFolder() + QLatin1Char('/') + name + QStringLiteral(".scpt"), target,
        kScriptMode);
}

} // namespace quorvel
