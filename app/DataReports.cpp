/*
 * Turns settings and data-folder trouble into DataProblems reports. watch hooks the defaults'
 * write failures, and at the call it also reports a settings file that could not be read or was
 * put aside. watchDataFolder reports a data folder made read-only.
 */
#include "DataReports.h"

#include "DataProblems.h"
#include "LocalizedStrings.h"
#include "PrivateFiles.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quorvel::DataReports {

void watch(UserDefaults &defaults)
{
    // The defaults raise this once per run of failed writes: each run is told again.
    QObject::connect(&defaults, &UserDefaults::writeFailed, QCoreApplication::instance(),
        [](const QString &path, const QString &reason) {
            // The path's earlier report is cleared before the new failure is reported for it.
            DataProblems::clear(path);
            DataProblems::reportWriteFailure(path, reason);
        });
    if (const QString why = defaults.readError(); !why.isEmpty()) {
        // The text names the folder that holds the settings file, not the file itself, followed by
        // the reason.
        DataProblems::report(defaults.path(), tr_(QStringLiteral("settingsUnreadableTitle")),
            tr_(QStringLiteral("settingsUnreadableText")).arg(QFileInfo(defaults.path()).absolutePath(), why));
    }
    if (const QString aside = defaults.putAsidePath(); !aside.isEmpty()) {
        DataProblems::report(aside, tr_(QStringLiteral("settingsPutAsideTitle")),
            tr_(QStringLiteral("settingsPutAsideText")).arg(aside));
    }
}

void watchDataFolder(const QString &folder)
{
    if (PrivateFiles::isMadeReadOnly(folder)) {
        DataProblems::report(folder, tr_(QStringLiteral("fileNotWrittenTitle")),
            tr_(QStringLiteral("dataFolderReadOnly")).arg(folder));
    }
}

} // namespace quorvel::DataReports
