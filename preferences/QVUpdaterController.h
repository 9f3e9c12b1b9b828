#pragma once

#include "ScriptUpdates.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace quorvel {

// The script updater's logic without widgets: the offered scripts, one mark per row (every row
// starts marked), and copying the marked scripts over the user's ones. The window shows the rows
// and hands the user's clicks here.
class QVUpdaterController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVUpdaterController)

public:
    explicit QVUpdaterController(QObject *parent = nullptr);

    // Shows the rows, all marked, in the window.
    void openUpdaterWindowForScripts(const QList<ScriptUpdateEntry> &rows);

    const QList<ScriptUpdateEntry> &rows() const { return m_updateScripts; }
    const QList<bool> &check() const { return m_check; }
    int numberOfRows() const { return static_cast<int>(m_updateScripts.size()); }
    // The table's value of a column ("name", "old", "new", "check") in a row; "" for any other.
    QVariant objectValue(const QString &column, int row) const;

    // Inverts the mark of the selected row; nothing without one.
    void toogleCheckbox(int selectedRow);
    // Copies the marked scripts and records their versions in the user's list, then closes the
    // window. A script whose copy failed keeps its old list entry.
    void updateScripts();

signals:
    void rowsChanged();
    void checkChanged(int row);
    void windowShowRequested();
    void windowCloseRequested();

private:
    QList<ScriptUpdateEntry> m_updateScripts;
    QList<bool> m_check;
};

} // namespace quorvel
