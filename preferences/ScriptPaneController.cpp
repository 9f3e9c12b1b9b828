/*
 * Holds the state of the script pane. refreshScriptTable lists the script folder and drops the
 * selection. selectScript loads the chosen script's event boxes, parameter and description from
 * the edited location and the stored action list. The edit methods write the location's script
 * rows or parameters back and call the markChanged callback. File operations copy, delete or open
 * scripts and set a problem text. Signals tell the views whether the whole list, only the marks,
 * or the selection display changed.
 */
#include "ScriptPaneController.h"

#include "LocalizedStrings.h"
#include "QVPreferences.h"
#include "TextEditorLauncher.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcScriptPane, "quorvel.preferences.scripts")

namespace quorvel {

namespace {

// The listing matches this lower-case suffix case-sensitively, so a file ending in ".SCPT" is not
// listed.
const QString kSuffix = QStringLiteral(".scpt");

// Returns the first row with the name, or cend when there is none.
QList<ScriptTriggerRow>::const_iterator rowFor(const QList<ScriptTriggerRow> &rows, const QString &name)
{
    return std::find_if(rows.cbegin(), rows.cend(), [&name](const ScriptTriggerRow &row) { return row.scriptName == name; });
}

} // namespace

const QString ScriptPaneController::kParameterScript = QStringLiteral("iMessageForCall");

ScriptPaneController::ScriptPaneController(QObject *parent)
    : QObject(parent)
    , m_openFile(&TextEditorLauncher::openFile)
{
}

void ScriptPaneController::refreshScriptTable(const std::shared_ptr<QVPreferences> &location)
{
    m_location = location;
    refreshScriptTable();
}

void ScriptPaneController::refreshScriptTable()
{
    QStringList names;
    const QString folder = methods::scriptsFolder();
    // Without a script folder the list is simply empty.
    if (!folder.isEmpty()) {
        // Each listed name runs its own file: only the final suffix goes, so "a.scpt.scpt" is "a.scpt".
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &file : files) {
            // The size check keeps a file named just ".scpt" from becoming an empty name.
            if (file.endsWith(kSuffix) && file.size() > kSuffix.size())
                names << file.chopped(kSuffix.size());
        }
    }
    m_allScripts = names;
    // A reload always clears the selection and its derived texts, and it emits both signals so the
    // model resets and the detail widgets empty.
    m_selected = -1;
    m_boxes = {};
    m_parameterText.clear();
    m_description.clear();
    emit tableReloaded();
    emit selectionShown();
}

QString ScriptPaneController::displayName(int row) const
{
    // value gives an empty name for an out-of-range row, so an invalid row shows "".
    const QString name = m_allScripts.value(row);
    return scriptHasAction(row) ? QStringLiteral("» %1").arg(name) : name;
}

bool ScriptPaneController::scriptHasAction(int row) const
{
    if (!m_location || row < 0 || row >= m_allScripts.size())
        return false;
    // The location's rows are copied on every call, which happens once per displayed row.
    const QList<ScriptTriggerRow> rows = m_location->appleScripts();
    const auto found = rowFor(rows, m_allScripts.at(row));
    // A row with events {false, true, false, false} counts, and the name shows as "» name"; a row
    // with all four false does not.
    return found != rows.cend() && std::any_of(found->events.cbegin(), found->events.cend(), [](bool on) { return on; });
}

QString ScriptPaneController::descriptionLanguage()
{
    const QStringList languages = QLocale().uiLanguages();
    // "de-AT" gives "German" and "en-US" gives "English"; only the first listed language is looked
    // at.
    return !languages.isEmpty() && languages.constFirst().startsWith(QStringLiteral("de")) ? QStringLiteral("German")
                                                                                             : QStringLiteral("English");
}

void ScriptPaneController::selectScript(int row)
{
    // Any selection, even of the same row, clears the previous problem text.
    setProblem(QString());
    if (row < 0 || row >= m_allScripts.size()) {
        m_selected = -1;
        m_boxes = {};
        m_parameterText.clear();
        m_description.clear();
        emit selectionShown();
        return;
    }
    m_selected = row;
    const QString name = m_allScripts.at(row);
    m_boxes = {};
    if (m_location) {
        const QList<ScriptTriggerRow> rows = m_location->appleScripts();
        const auto found = rowFor(rows, name);
        if (found != rows.cend())
            m_boxes = found->events;
    }
    m_parameterText.clear();
    if (name == kParameterScript && m_location) {
        // The last stored value is shown; saveScriptParameter always stores a one-element list.
        const QStringList parameters = m_location->appleScriptsParams().value(name);
        if (!parameters.isEmpty())
            m_parameterText = parameters.constLast();
    }
    // The last entry of a name counts, as a list may carry a script twice.
    QString description;
    const QList<ScriptAction> actions = methods::loadOldScriptActions();
    // Iterating from the end makes the last matching action win.
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        if (it->name == name) {
            description = it->descriptionIn(descriptionLanguage());
            break;
        }
    }
    m_description = description.isEmpty() ? tr_(QStringLiteral("no_desc_available")) : description;
    emit selectionShown();
}

void ScriptPaneController::toogleScriptStarts(int event, bool on)
{
    // Events 1 to 4 map to box indices 0 to 3; anything else, or no selection or location, is
    // ignored.
    if (m_selected < 0 || !m_location || event < 1 || event > 4)
        return;
    m_boxes[event - 1] = on;
    const ScriptTriggerRow row { selectedScript(), m_boxes };
    QList<ScriptTriggerRow> rows = m_location->appleScripts();
    const auto found = std::find_if(rows.begin(), rows.end(), [&row](const ScriptTriggerRow &own) {
        return own.scriptName == row.scriptName;
    });
    const bool anyOn = std::any_of(m_boxes.cbegin(), m_boxes.cend(), [](bool flag) { return flag; });
    // There are four cases. Absent with a box on appends the row; present with a box on replaces
    // it; present with all off erases it; absent with all off changes nothing. So this path never
    // leaves an all-off row.
    if (found == rows.end()) {
        if (anyOn)
            rows.append(row);
    } else if (anyOn) {
        *found = row;
    } else {
        rows.erase(found);
    }
    // The whole list is written back, even when nothing in it changed.
    m_location->setAppleScripts(rows);
    markChanged();
    // marksChanged refreshes the "»" prefixes; the selection stays, so only selectionShown
    // follows.
    emit marksChanged();
    emit selectionShown();
}

void ScriptPaneController::saveScriptParameter(const QString &text, const QString &name)
{
    if (!m_location || name.isEmpty())
        return;
    QMap<QString, QStringList> parameters = m_location->appleScriptsParams();
    // insert replaces any earlier list for the name with just this text.
    parameters.insert(name, QStringList { text });
    m_location->setAppleScriptsParams(parameters);
    // The shown text follows only when the saved name is the one selected.
    if (name == selectedScript())
        m_parameterText = text;
    markChanged();
}

QString ScriptPaneController::selectedPath() const
{
    return m_selected < 0 ? QString() : methods::scriptPathForName(selectedScript());
}

bool ScriptPaneController::editScriptFile()
{
    const QString path = selectedPath();
    // The parameter script has no editable file, as editEnabled is false for it.
    if (path.isEmpty() || !editEnabled())
        return false;
    // A missing opener counts as a failed start and sets the "no editor" problem.
    const bool opened = m_openFile && m_openFile(path);
    setProblem(opened ? QString() : tr_(QStringLiteral("script_noEditor")));
    return opened;
}

void ScriptPaneController::setProblem(const QString &problem)
{
    // Setting the same text again sends no signal.
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

bool ScriptPaneController::deleteScriptFile()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return false;
    const QString name = selectedScript();
    // A failed removal is only logged: the script's event rows are still dropped and the table
    // reloaded, and the return value reports the failure.
    const bool removed = QFile::remove(path);
    if (!removed)
        qCWarning(lcScriptPane).noquote() << "script file" << path << "not removed";
    if (m_location) {
        QList<ScriptTriggerRow> rows = m_location->appleScripts();
        // Every row of the name is removed; the location is written only when there was at least
        // one.
        const auto count = rows.removeIf([&name](const ScriptTriggerRow &row) { return row.scriptName == name; });
        if (count > 0)
            m_location->setAppleScripts(rows);
    }
    // The reload drops the selection, since the deleted row is gone.
    refreshScriptTable();
    markChanged();
    return removed;
}

bool ScriptPaneController::shouldEnableURL(const QString &path)
{
    const QFileInfo info(path);
    // Folders, paths ending in "/" and extensionless paths stay enabled so the dialog can open
    // them; other files need the suffix "scpt" in any case.
    if (path.endsWith(QLatin1Char('/')) || info.isDir() || info.suffix().isEmpty())
        return true;
    return info.suffix().compare(QStringLiteral("scpt"), Qt::CaseInsensitive) == 0;
}

bool ScriptPaneController::addScriptFile(const QString &path)
{
    const QFileInfo source(path);
    // Anything that is not a regular file with that suffix in any letter case is refused before
    // any copy.
    if (!source.isFile() || source.suffix().compare(QStringLiteral("scpt"), Qt::CaseInsensitive) != 0) {
        qCWarning(lcScriptPane).noquote() << "not a script file:" << path;
        setProblem(tr_(QStringLiteral("script_notAdded")).arg(source.fileName()));
        return false;
    }
    // The listing and the runner both want the suffix in lower case.
    const QString name = source.fileName().chopped(kSuffix.size());
    const QString target = methods::scriptPathForName(name);
    bool copied = false;
    QString problem;
    // An empty target means scriptPathForName refused the name.
    if (target.isEmpty()) {
        qCWarning(lcScriptPane).noquote() << "refused script name" << name;
        problem = tr_(QStringLiteral("script_notAdded")).arg(source.fileName());
    } else if (QFileInfo::exists(target)) {
        // An existing script is never replaced: the user renames the file or deletes the old one.
        problem = tr_(QStringLiteral("script_nameTaken")).arg(name);
    } else {
        // The folders are created first so the copy has a destination.
        methods::createQuorvelFolderIfNeeded();
        QDir().mkpath(methods::scriptsFolder());
        // QFile::copy never replaces an existing file.
        copied = QFile::copy(source.absoluteFilePath(), target);
        if (copied) {
            // The copy gets owner read, write and execute, and read and execute for group and
            // others.
            QFile::setPermissions(target,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther);
        } else {
            qCWarning(lcScriptPane).noquote() << "script" << name << "not added: the copy failed";
            problem = tr_(QStringLiteral("script_notAdded")).arg(source.fileName());
        }
    }
    // The table is reloaded and the window marked changed even when nothing was copied; the
    // problem is set last.
    refreshScriptTable();
    markChanged();
    setProblem(problem);
    return copied;
}

void ScriptPaneController::markChanged()
{
    // Without a callback, changes stay in the location but the window is not told.
    if (m_markChanged)
        m_markChanged();
}

} // namespace quorvel
