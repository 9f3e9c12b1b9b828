/*
 * Holds the export dialog's state apart from its widgets and carries out both exports. openExport
 * rebuilds the field lists, the list choice and the web-app settings read from UserDefaults,
 * keeping delimiter and enclosure, and then emits changed so the dialog can repaint. The CSV
 * export turns the chosen list into text through CallListExport and writes it with AtomicFile.
 * Choosing a web-app folder stores it, copies the template there and runs the web-app export. Each
 * settings write is followed by synchronize.
 */
#include "ExportSheetController.h"

#include "AtomicFile.h"
#include "CallListExport.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "ResourcePaths.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace quorvel {

Q_LOGGING_CATEGORY(lcExportSheet, "quorvel.export")

namespace {

// UserDefaults keys of the web-app settings, shared by openExport, the two choosers and
// closeExport.
const QString stateKey = QStringLiteral("iPhoneExportState");
const QString pathKey = QStringLiteral("iPhoneExportPath");
const QString scriptKey = QStringLiteral("iPhoneExportScript");

// Translates each key in order, so the titles shown follow the user's language.
QStringList titlesOf(std::initializer_list<const char *> keys)
{
    QStringList titles;
    for (const char *key : keys)
        titles << tr_(QString::fromLatin1(key));
    return titles;
}

} // namespace

ExportSheetController::ExportSheetController(
    QVCallinglist &store, std::shared_ptr<QVPreferences> location, QObject *parent)
    : QObject(parent), m_store(store), m_location(std::move(location))
{
}

QStringList ExportSheetController::offeredFieldTitles()
{
    return titlesOf({ "title_number", "title_name", "title_date", "title_extension", "title_line", "title_duration",
        "title_label", "title_callstate" });
}

// Seven of the eight offered titles, in export order; the label is left out.
QStringList ExportSheetController::defaultFieldTitles()
{
    return titlesOf({ "title_callstate", "title_date", "title_name", "title_number", "title_extension", "title_line",
        "title_duration" });
}

QString ExportSheetController::templateFolder()
{
    return resourceFolder() + QStringLiteral("/WebApp");
}

// Recursive and additive: an existing target, file or folder, is skipped whole, so nothing already
// in the folder is overwritten. A subfolder that cannot be created is skipped without a warning,
// and a file that cannot be copied is logged.
void ExportSheetController::copyTemplate(const QString &from, const QString &to)
{
    const QDir source(from);
    const QFileInfoList items = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &item : items) {
        const QString target = QDir(to).filePath(item.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (item.isDir()) {
            if (QDir().mkpath(target))
                copyTemplate(item.filePath(), target);
        } else if (!QFile::copy(item.filePath(), target)) {
            qCWarning(lcExportSheet).noquote() << "Cannot copy" << item.filePath() << "to" << target;
        }
    }
}

// Without a location the profile is an empty string.
QString ExportSheetController::profile() const
{
    return m_location ? m_location->activeProfile() : QString();
}

void ExportSheetController::openExport()
{
    m_offered = offeredFieldTitles();
    m_order = defaultFieldTitles();
    // The items are four named lists, a "-" separator, new calls and then the profile's smart
    // lists, so their indices run 0 to 3, then 4, then 5, then 6 onward.
    m_listItems = titlesOf({ "AllCallsPhoneList", "CallinPhoneList", "CallinfailedPhoneList", "CalloutPhoneList" });
    m_listItems << QStringLiteral("-") << tr_(QStringLiteral("NewCalls"));
    m_listItems << m_store.getAllSmartListNamesForProfile(profile());
    // The order and the list choice go back to their defaults on each opening, while delimiter and
    // enclosure keep the last typed values.
    m_listIndex = 0;
    const UserDefaults &defaults = UserDefaults::standard();
    m_pathText = defaults.contains(pathKey) ? defaults.value(pathKey).toString()
                                            : tr_(QStringLiteral("no_exportpath_selected"));
    // closeExport stores the switch as 1 or 0; a missing key reads as 0, which means off.
    m_iPhoneState = defaults.value(stateKey).toInt() != 0;
    m_scriptText = defaults.contains(scriptKey) ? defaults.value(scriptKey).toString()
                                                : tr_(QStringLiteral("no_scipt_selected"));
    emit changed();
}

Result<void> ExportSheetController::exportCSVFileToPath(const QString &path)
{
    // The list index is passed as the list code, together with the field order and the two
    // separators.
    const QString text = CallListExport::exportCallsFromListForProfile(
        m_store, profile(), m_listIndex, m_order, m_delimiter, m_enclosure);
    if (const Result<void> written = AtomicFile::write(path, text.toUtf8(), AtomicFile::Access::Public); !written) {
        qCWarning(lcExportSheet).noquote() << "Cannot write" << path << written.message();
        // The reason (a full disk) goes with the sentence the sheet always showed.
        return Error { 1, QStringLiteral("%1 %2 (%3)").arg(tr_(QStringLiteral("export_error")), path, written.message()) };
    }
    return {};
}

void ExportSheetController::chooseExportPath(const std::optional<QString> &folder)
{
    UserDefaults &defaults = UserDefaults::standard();
    // A cancelled choice removes the stored folder and brings back the placeholder text.
    if (!folder) {
        defaults.remove(pathKey);
        defaults.synchronize();
        m_pathText = tr_(QStringLiteral("no_exportpath_selected"));
        emit changed();
        return;
    }
    m_pathText = *folder;
    defaults.setValue(pathKey, *folder);
    defaults.synchronize();
    // The template copy and the web-app export run only when the path is an existing folder; the
    // path is stored either way.
    if (QFileInfo(*folder).isDir()) {
        copyTemplate(templateFolder(), *folder);
        CallListExport::exportiPhoneCallerlistForProfile(m_store, profile());
    }
    emit changed();
}

void ExportSheetController::chooseExportScript(const std::optional<QString> &script)
{
    // A cancelled choice returns before any change and emits nothing.
    if (!script)
        return;
    m_scriptText = *script;
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(scriptKey, *script);
    defaults.synchronize();
    emit changed();
}

void ExportSheetController::closeExport()
{
    UserDefaults &defaults = UserDefaults::standard();
    // Stored as 1 or 0, which openExport reads back with toInt.
    defaults.setValue(stateKey, m_iPhoneState ? 1 : 0);
    defaults.synchronize();
}

QString ExportSheetController::suggestedFileName(const QDate &today) const
{
    // value gives an empty string for an index outside the list. When the separator is chosen, the
    // first list's name is used instead.
    QString list = m_listItems.value(m_listIndex);
    if (list == QLatin1String("-"))
        list = m_listItems.value(0);
    // Each run of path separators, characters that file names cannot hold and control characters
    // becomes one space, and simplified then trims and collapses the spaces: "In/Out" becomes "In
    // Out".
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]+"));
    list = list.replace(unsafe, QStringLiteral(" ")).simplified();
    // The localized pattern takes the list name and the date in ISO form, yyyy-MM-dd.
    return tr_(QStringLiteral("export_file_name")).arg(list, today.toString(Qt::ISODate));
}

} // namespace quorvel
