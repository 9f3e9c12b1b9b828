/*
 * Backs the script updater window: it keeps the scripts offered for update with one tick per row
 * (all ticked at first), answers the table's cells by column name, and on update installs each
 * ticked script and records its new version in the stored script actions. Ticks and rows share
 * indices, so openUpdaterWindowForScripts must run before the other calls.
 */
#include "QVUpdaterController.h"

#include "methods.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUpdater, "quorvel.scripts.updater")

namespace quorvel {

QVUpdaterController::QVUpdaterController(QObject *parent)
    : QObject(parent)
{
}

void QVUpdaterController::openUpdaterWindowForScripts(const QList<ScriptUpdateEntry> &rows)
{
    m_updateScripts = rows;
    m_check = QList<bool>(rows.size(), true);
    emit rowsChanged();
    emit windowShowRequested();
}

QVariant QVUpdaterController::objectValue(const QString &column, int row) const
{
    // Out-of-range rows and unknown columns give an empty string.
    if (row < 0 || row >= m_updateScripts.size())
        return QString();
    const ScriptUpdateEntry &entry = m_updateScripts.at(row);
    if (column == QLatin1String("name"))
        return entry.name;
    if (column == QLatin1String("old"))
        return entry.installedVersion;
    if (column == QLatin1String("new"))
        return entry.newVersion;
    if (column == QLatin1String("check"))
        return m_check.value(row);
    return QString();
}

void QVUpdaterController::toogleCheckbox(int selectedRow)
{
    if (selectedRow < 0 || selectedRow >= m_check.size())
        return;
    m_check[selectedRow] = !m_check.at(selectedRow);
    emit checkChanged(selectedRow);
}

void QVUpdaterController::updateScripts()
{
    QList<ScriptAction> installed = methods::loadOldScriptActions();
    for (qsizetype row = 0; row < m_updateScripts.size(); ++row) {
        // value() yields false for an index past the tick list, so such a row is skipped.
        if (!m_check.value(row))
            continue;
        const ScriptUpdateEntry &update = m_updateScripts.at(row);
        if (!ScriptUpdates::installShippedScript(update.name)) {
            // The list keeps telling what is really installed, so the script is offered again.
            qCWarning(lcUpdater).noquote() << "script" << update.name << "not updated";
            continue;
        }
        // Matched by name: a known action keeps its other fields and takes only the new version
        // and description; an unknown script is appended whole.
        const auto found = std::find_if(installed.begin(), installed.end(),
            [&update](const ScriptAction &own) { return own.name == update.name; });
        if (found != installed.end()) {
            found->version = update.newVersion;
            found->description = update.entry.description;
        } else {
            installed.append(update.entry);
        }
    }
    // Saved once after the loop, even when nothing was ticked or every install failed.
    methods::saveScriptActions(installed);
    emit windowCloseRequested();
}

} // namespace quorvel
