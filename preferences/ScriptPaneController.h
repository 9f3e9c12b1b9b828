#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace quorvel {

class QVPreferences;

// The call-event script pane without widgets: the scripts in the user's script folder, on which
// call events each runs for the edited location, the one script that takes a parameter, the
// selected script's description, and adding, deleting and editing script files.
//
// Edits go into the edited location in memory (saved with the window's Save) and mark the window
// changed through the markChanged function.
class ScriptPaneController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptPaneController)

public:
    // The one script that takes a parameter, shown in a field of its own.
    static const QString kParameterScript;
    // Opens a file in the user's text editor; true when the editor was started.
    using FileOpener = std::function<bool(const QString &path)>;

    explicit ScriptPaneController(QObject *parent = nullptr);

    void setMarkChanged(std::function<void()> markChanged) { m_markChanged = std::move(markChanged); }
    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    // Lists the script folder again for the location (or the one shown) and selects nothing.
    void refreshScriptTable(const std::shared_ptr<QVPreferences> &location);
    void refreshScriptTable();

    const QStringList &allScripts() const { return m_allScripts; }
    // The table's text of a row: the name, after "» " when the script runs on some event.
    QString displayName(int row) const;
    bool scriptHasAction(int row) const;

    // Selects a row of the table (-1: none) and shows that script's events, parameter and
    // description.
    void selectScript(int row);
    int selectedRow() const { return m_selected; }
    QString selectedScript() const { return m_allScripts.value(m_selected); }

    // The four event boxes: incoming call rings, incoming call ended, outgoing call started,
    // outgoing call ended.
    const std::array<bool, 4> &boxes() const { return m_boxes; }
    bool boxesEnabled() const { return m_selected >= 0; }
    bool deleteEnabled() const { return m_selected >= 0; }
    bool editEnabled() const { return m_selected >= 0 && selectedScript() != kParameterScript; }
    bool parameterShown() const { return m_selected >= 0 && selectedScript() == kParameterScript; }
    QString parameterText() const { return m_parameterText; }
    QString description() const { return m_description; }
    // Why the last add or edit did nothing; "" after a success or another selection.
    QString problem() const { return m_problem; }

    // One of the boxes (event 1 to 4) was switched: the location's row for the selected script
    // follows all four boxes.
    void toogleScriptStarts(int event, bool on);
    // The parameter field's text changed.
    void saveScriptParameter(const QString &text, const QString &name);
    // Opens the selected script's file in the text editor.
    bool editScriptFile();
    // Removes the selected script's file and its events (its parameter stays).
    bool deleteScriptFile();
    // Copies a chosen script file into the script folder under its own name; a file of that name
    // is never replaced.
    bool addScriptFile(const QString &path);
    // Whether the add dialog offers a path: folders (no extension) and ".scpt" in any letter case.
    static bool shouldEnableURL(const QString &path);

    // "German" when the user's first language is German, else "English".
    static QString descriptionLanguage();

signals:
    // The list of scripts changed (nothing is selected any more).
    void tableReloaded();
    // The "» " marks may have changed; the list and its selection stay.
    void marksChanged();
    // The boxes, buttons, parameter or description show something new.
    void selectionShown();
    void problemChanged();

private:
    QString selectedPath() const;
    void setProblem(const QString &problem);
    void markChanged();

    std::shared_ptr<QVPreferences> m_location;
    std::function<void()> m_markChanged;
    FileOpener m_openFile;
    QStringList m_allScripts;
    int m_selected = -1;
    std::array<bool, 4> m_boxes {};
    QString m_parameterText;
    QString m_description;
    QString m_problem;
};

} // namespace quorvel
