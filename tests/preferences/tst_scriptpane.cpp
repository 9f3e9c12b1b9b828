/*
 * Exercises ScriptPaneController, the call-event script pane, against a script folder that is set
 * up anew for every test. It also tests the desktop text-editor launcher and the pane as it sits
 * inside PreferencesWindow. init fills the user folder with listed and unlisted files, gives the
 * pane a fresh location shared through m_location, and counts every markChanged callback in
 * m_changes. Tests select a script by its row in allScripts and call the pane. They then read back
 * the location's trigger rows and parameters, the files on disk, and the pane's enabled flags and
 * problem text. The last test repeats selection, ticking and parameter editing through the real
 * widgets and saves screenshots.
 */
#include "LocalizedStrings.h"
#include "PreferencesWindow.h"
#include "QVPreferences.h"
#include "QVPreferencesController.h"
#include "SavedEnvironment.h"
#include "ScriptFolders.h"
#include "ScriptPaneController.h"
#include "Screenshots.h"
#include "TextEditorLauncher.h"
#include "ui_NewPreferences.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Builds a trigger row with the four event flags in stored order; event number n in
// toogleScriptStarts maps to flag n-1, as the rows of boxesFollowTheLocationRows show.
ScriptTriggerRow trigger(const QString &name, bool e1, bool e2, bool e3, bool e4)
{
    return ScriptTriggerRow { name, { e1, e2, e3, e4 } };
}

} // namespace

// Registers the list type with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<ScriptTriggerRow>)

namespace QTest {
// Lets QCOMPARE print trigger lists on failure as bracketed groups of a name and its four flags;
// QTest frees the qstrdup copy it gets back.
template<>
inline char *toString(const QList<ScriptTriggerRow> &rows)
{
    QStringList texts;
    for (const ScriptTriggerRow &row : rows)
        texts << QStringLiteral("[%1 %2%3%4%5]").arg(row.scriptName).arg(row.events[0]).arg(row.events[1]).arg(row.events[2]).arg(row.events[3]);
    return qstrdup(qPrintable(texts.join(u' ')));
}
} // namespace QTest

// The call-event script pane: which scripts are listed, the events ticked per location, the one
// script with a parameter, descriptions, and adding, deleting and editing script files.
class TestScriptPane : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary script folders; cleanup releases it after the pane.
    std::unique_ptr<ScriptFolders> m_folders;
    // Shared with the pane through refreshScriptTable, so changes made by the pane can be read
    // here directly.
    std::shared_ptr<QVPreferences> m_location;
    std::unique_ptr<ScriptPaneController> m_pane;
    // The number of markChanged calls since init; tests expect 1 after a single edit and 0 when
    // nothing changed.
    int m_changes = 0;

    static QString userFile(const QString &fileName) { return ScriptFolders::user() + QLatin1Char('/') + fileName; }
    // Writes an executable file into the user folder; the default body is only a shell header.
    static bool addUserFile(const QString &fileName, const QByteArray &content = "#!/bin/sh\n")
    {
        return ScriptFolders::writeFile(userFile(fileName), content, ScriptFolders::kExecutable);
    }
    // The row index among the listed names, or -1 when the name is not listed.
    int rowOf(const QString &name) const { return static_cast<int>(m_pane->allScripts().indexOf(name)); }
    // Selects a script by its listed name and checks that the pane reports the same name.
    void select(const QString &name)
    {
        m_pane->selectScript(rowOf(name));
        QCOMPARE(m_pane->selectedScript(), name);
    }

private slots:
    // English texts, so the problem messages in the addCopiesIntoTheFolder rows can be compared
    // literally.
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void init()
    {
        m_folders = std::make_unique<ScriptFolders>(false);
        QVERIFY(m_folders->isValid());
        // Six files and one directory are created, but only Alpha, a.scpt and the parameter script
        // are listed. The .txt file, the upper-case .SCPT suffix, the hidden name and the
        // directory named like a script are all skipped.
        for (const char *name : { "Alpha.scpt", "a.scpt.scpt", "iMessageForCall.scpt", "notes.txt", "Upper.SCPT", ".hidden.scpt" })
            QVERIFY(addUserFile(QString::fromLatin1(name)));
        QVERIFY(QDir().mkpath(userFile(QStringLiteral("folder.scpt"))));
        m_location = std::make_shared<QVPreferences>();
        m_pane = std::make_unique<ScriptPaneController>();
        m_changes = 0;
        // Each markChanged call adds one to the counter.
        m_pane->setMarkChanged([this] { ++m_changes; });
        // Binds the fresh location; later calls without an argument reread the folder.
        m_pane->refreshScriptTable(m_location);
    }

    void cleanup()
    {
        // The pane is released before the folders it lists, and the locale goes back to C after
        // the description rows.
        m_pane.reset();
        m_folders.reset();
        QLocale::setDefault(QLocale::c());
    }

    void listsTheScriptFiles()
    {
        // Only the final suffix goes, so each listed name runs its own file.
        QCOMPARE(m_pane->allScripts(), QStringList({ QStringLiteral("Alpha"), QStringLiteral("a.scpt"), QStringLiteral("iMessageForCall") }));
        // Worked example: the file a.scpt.scpt is listed as a.scpt, and that name maps back to
        // a.scpt.scpt, not to a file named a.scpt.
        QCOMPARE(methods::scriptPathForName(QStringLiteral("a.scpt")), userFile(QStringLiteral("a.scpt.scpt")));
        // Nothing is selected after a refresh, so the boxes, Delete, Edit and the parameter field
        // are all off.
        QCOMPARE(m_pane->selectedRow(), -1);
        QVERIFY(!m_pane->boxesEnabled());
        QVERIFY(!m_pane->deleteEnabled());
        QVERIFY(!m_pane->editEnabled());
        QVERIFY(!m_pane->parameterShown());

        // No folder at all: an empty list.
        QVERIFY(QDir(ScriptFolders::user()).removeRecursively());
        m_pane->refreshScriptTable();
        QVERIFY(m_pane->allScripts().isEmpty());
    }

    // Columns: the stored rows before the edit, the event number ticked or unticked, the new
    // state, the rows after, and Alpha's listed text. A marked name starts with a guillemet and a
    // blank. Unticking the last set flag removes the script's row and its mark. Rows of other
    // scripts keep their place around the edited one.
    void boxesFollowTheLocationRows_data()
    {
        QTest::addColumn<QList<ScriptTriggerRow>>("before");
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QList<ScriptTriggerRow>>("after");
        QTest::addColumn<QString>("shown");

        const QString a = QStringLiteral("Alpha");
        const auto other = trigger(QStringLiteral("Other"), false, true, false, false);
        QTest::newRow("first tick adds a row") << QList<ScriptTriggerRow>() << 1 << true
                                               << QList<ScriptTriggerRow>({ trigger(a, true, false, false, false) })
                                               << QStringLiteral("» Alpha");
        QTest::newRow("another tick replaces the row in place")
            << QList<ScriptTriggerRow>({ other, trigger(a, false, true, false, false), other }) << 4 << true
            << QList<ScriptTriggerRow>({ other, trigger(a, false, true, false, true), other }) << QStringLiteral("» Alpha");
        QTest::newRow("untick keeps the others") << QList<ScriptTriggerRow>({ trigger(a, true, false, true, false) }) << 3 << false
                                                 << QList<ScriptTriggerRow>({ trigger(a, true, false, false, false) })
                                                 << QStringLiteral("» Alpha");
        QTest::newRow("last untick removes the row") << QList<ScriptTriggerRow>({ other, trigger(a, false, false, true, false) })
                                                     << 3 << false << QList<ScriptTriggerRow>({ other }) << QStringLiteral("Alpha");
        QTest::newRow("a row without flags shows no mark")
            << QList<ScriptTriggerRow>({ trigger(a, false, false, false, false) }) << 2 << true
            << QList<ScriptTriggerRow>({ trigger(a, false, true, false, false) }) << QStringLiteral("» Alpha");
    }

    void boxesFollowTheLocationRows()
    {
        QFETCH(QList<ScriptTriggerRow>, before);
        QFETCH(int, event);
        QFETCH(bool, on);
        QFETCH(QList<ScriptTriggerRow>, after);
        QFETCH(QString, shown);

        m_location->setAppleScripts(before);
        select(QStringLiteral("Alpha"));
        QVERIFY(m_pane->boxesEnabled());
        const auto it = std::find_if(before.cbegin(), before.cend(), [](const auto &row) { return row.scriptName == QLatin1String("Alpha"); });
        // The boxes shown on selection are Alpha's stored flags, or all off when Alpha has no row.
        const std::array<bool, 4> shownBoxes = it == before.cend() ? std::array<bool, 4> {} : it->events;
        QCOMPARE(m_pane->boxes(), shownBoxes);

        // Worked example for the second row: flags off, on, off, off with event 4 ticked become
        // off, on, off, on, and the row stays between the two Other rows.
        m_pane->toogleScriptStarts(event, on);
        QCOMPARE(m_location->appleScripts(), after);
        QCOMPARE(m_pane->displayName(rowOf(QStringLiteral("Alpha"))), shown);
        QCOMPARE(m_changes, 1);
        // Other scripts and the selection stay as they were.
        QCOMPARE(m_pane->displayName(rowOf(QStringLiteral("a.scpt"))), QStringLiteral("a.scpt"));
        QCOMPARE(m_pane->selectedScript(), QStringLiteral("Alpha"));
    }

    void togglingWithoutSelectionDoesNothing()
    {
        // With no selection the call is ignored: no row is added and no change is marked.
        m_pane->toogleScriptStarts(1, true);
        QVERIFY(m_location->appleScripts().isEmpty());
        QCOMPARE(m_changes, 0);
    }

    void parameterScript()
    {
        const QString name = QStringLiteral("iMessageForCall");
        // The parameter script's list has two entries, and the field shows the last one.
        m_location->setAppleScriptsParams({ { name, { QStringLiteral("first"), QStringLiteral("me@example.org") } },
            { QStringLiteral("Alpha"), { QStringLiteral("x") } } });
        select(name);
        QVERIFY(m_pane->parameterShown());
        QCOMPARE(m_pane->parameterText(), QStringLiteral("me@example.org"));
        // This script can be deleted but not edited, and editScriptFile refuses it.
        QVERIFY(!m_pane->editEnabled());
        QVERIFY(m_pane->deleteEnabled());
        QVERIFY(!m_pane->editScriptFile());

        // Saving replaces the whole list with the one text and leaves Alpha's parameters alone.
        m_pane->saveScriptParameter(QStringLiteral("you@example.org"), name);
        QCOMPARE(m_location->appleScriptsParams().value(name), QStringList({ QStringLiteral("you@example.org") }));
        QCOMPARE(m_location->appleScriptsParams().value(QStringLiteral("Alpha")), QStringList({ QStringLiteral("x") }));
        QCOMPARE(m_changes, 1);

        select(QStringLiteral("Alpha"));
        QVERIFY(!m_pane->parameterShown());
        QVERIFY(m_pane->editEnabled());

        // A location without parameters starts its own dictionary; the field shows nothing.
        auto fresh = std::make_shared<QVPreferences>();
        m_pane->refreshScriptTable(fresh);
        select(name);
        QCOMPARE(m_pane->parameterText(), QString());
        m_pane->saveScriptParameter(QStringLiteral("x"), name);
        QCOMPARE(fresh->appleScriptsParams(), (QMap<QString, QStringList> { { name, { QStringLiteral("x") } } }));
    }

    void descriptionInTheUsersLanguage_data()
    {
        // de_DE and de_CH read the German text, and the other locales tested read the English one.
        // A script with no entry, or with empty text in the chosen language, shows the translated
        // no_desc_available. The empty-text row shows there is no fallback: the parameter script
        // has English text, but de_DE still gets the placeholder.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("Alpha") << QStringLiteral("deutsch 2");
        QTest::newRow("Swiss German") << QStringLiteral("de_CH") << QStringLiteral("Alpha") << QStringLiteral("deutsch 2");
        QTest::newRow("English") << QStringLiteral("en_GB") << QStringLiteral("Alpha") << QStringLiteral("<b>english</b> 2");
        QTest::newRow("French reads English") << QStringLiteral("fr_FR") << QStringLiteral("Alpha") << QStringLiteral("<b>english</b> 2");
        QTest::newRow("no entry") << QStringLiteral("de_DE") << QStringLiteral("a.scpt") << QStringLiteral("no_desc_available");
        QTest::newRow("empty text") << QStringLiteral("de_DE") << QStringLiteral("iMessageForCall") << QStringLiteral("no_desc_available");
    }

    void descriptionInTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        // The last entry of a name counts.
        QVERIFY(methods::saveScriptActions({ scriptAction(QStringLiteral("Alpha"), QStringLiteral("1"), QStringLiteral("english 1"), QStringLiteral("deutsch 1")),
            scriptAction(QStringLiteral("iMessageForCall"), QStringLiteral("1"), QStringLiteral("english"), QString()),
            scriptAction(QStringLiteral("Alpha"), QStringLiteral("1"), QStringLiteral("<b>english</b> 2"), QStringLiteral("deutsch 2")) }).ok());
        QLocale::setDefault(QLocale(locale));
        select(script);
        // HTML in a description comes back as stored text, tags and all.
        QCOMPARE(m_pane->description(), expected == QLatin1String("no_desc_available") ? tr_(expected) : expected);
        // Guards the placeholder rows: the key must translate to something else, or comparing
        // against tr_ would prove nothing.
        QVERIFY(tr_(QStringLiteral("no_desc_available")) != QStringLiteral("no_desc_available"));
    }

    void deleteKeepsTheParameter()
    {
        const QString name = QStringLiteral("iMessageForCall");
        m_location->setAppleScripts({ trigger(QStringLiteral("Alpha"), true, false, false, false), trigger(name, true, true, false, false) });
        m_location->setAppleScriptsParams({ { name, { QStringLiteral("me@example.org") } } });
        select(name);
        // Deleting removes the file and the script's trigger rows but keeps its stored parameter.
        // It also drops the script from the list, clears the selection and marks one change.
        QVERIFY(m_pane->deleteScriptFile());
        QVERIFY(!QFileInfo::exists(userFile(QStringLiteral("iMessageForCall.scpt"))));
        QCOMPARE(m_location->appleScripts(), QList<ScriptTriggerRow>({ trigger(QStringLiteral("Alpha"), true, false, false, false) }));
        QCOMPARE(m_location->appleScriptsParams().value(name), QStringList({ QStringLiteral("me@example.org") }));
        QCOMPARE(m_pane->allScripts(), QStringList({ QStringLiteral("Alpha"), QStringLiteral("a.scpt") }));
        QCOMPARE(m_pane->selectedRow(), -1);
        QCOMPARE(m_changes, 1);

        // The listed file goes, not the one its name would give without the final suffix.
        QVERIFY(addUserFile(QStringLiteral("a.scpt")));
        m_pane->refreshScriptTable();
        select(QStringLiteral("a.scpt"));
        QVERIFY(m_pane->deleteScriptFile());
        QVERIFY(!QFileInfo::exists(userFile(QStringLiteral("a.scpt.scpt"))));
        // Worked example: a.scpt.scpt is deleted and the plain file a.scpt stays.
        QVERIFY(QFileInfo::exists(userFile(QStringLiteral("a.scpt"))));
    }

    // Copies get a lower-case .scpt suffix, e.g. Shout.SCPT becomes Shout.scpt. A name that is
    // already listed is refused even when only the case of the suffix differs. A file that is not
    // a script, or has a hidden name, is refused too.
    void addCopiesIntoTheFolder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("problem"); // why nothing was added, as the pane says it
        QTest::newRow("new script") << QStringLiteral("Beta.scpt") << QStringLiteral("Beta.scpt") << true << QString();
        QTest::newRow("suffix in capitals") << QStringLiteral("Shout.SCPT") << QStringLiteral("Shout.scpt") << true << QString();
        QTest::newRow("mixed suffix") << QStringLiteral("Mixed.sCpt") << QStringLiteral("Mixed.scpt") << true << QString();
        QTest::newRow("name taken") << QStringLiteral("Alpha.scpt") << QStringLiteral("Alpha.scpt") << false
                                    << QStringLiteral("A script named “Alpha” exists already. Rename the file, or delete the old script first.");
        QTest::newRow("name taken after lower-casing") << QStringLiteral("Alpha.SCPT") << QStringLiteral("Alpha.scpt") << false
                                    << QStringLiteral("A script named “Alpha” exists already. Rename the file, or delete the old script first.");
        QTest::newRow("not a script") << QStringLiteral("notes.md") << QStringLiteral("notes.md") << false
                                      << QStringLiteral("“notes.md” could not be added to the scripts.");
        QTest::newRow("hidden name") << QStringLiteral(".sneaky.scpt") << QStringLiteral(".sneaky.scpt") << false
                                     << QStringLiteral("“.sneaky.scpt” could not be added to the scripts.");
    }

    void addCopiesIntoTheFolder()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, added);
        QFETCH(QString, problem);
        // The source lives outside the user folder and is written without execute permission.
        const QString from = m_folders->root() + QStringLiteral("/elsewhere/") + source;
        QVERIFY(ScriptFolders::writeFile(from, "#!/bin/sh\necho new\n", QFile::ReadOwner | QFile::WriteOwner));
        // Read before the add so that a refused add can be shown to leave the target as it was.
        const QByteArray before = ScriptFolders::readFile(userFile(target));

        QCOMPARE(m_pane->addScriptFile(from), added);
        if (added) {
            QCOMPARE(ScriptFolders::readFile(userFile(target)), QByteArray("#!/bin/sh\necho new\n"));
            // The copy gains owner execute permission and lacks write permission for others,
            // whatever the source had.
            QVERIFY(QFileInfo(userFile(target)).permissions().testFlag(QFile::ExeOwner));
            QVERIFY(!QFileInfo(userFile(target)).permissions().testFlag(QFile::WriteOther));
            // chopped(5) strips the five characters of .scpt to get the listed name.
            QVERIFY(m_pane->allScripts().contains(target.chopped(5)));
            // The runner finds and runs the copy under its listed name.
            QCOMPARE(methods::executeAppleScriptWithName(target.chopped(5), QStringList()), std::optional<QString>(QStringLiteral("new")));
        } else {
            QCOMPARE(ScriptFolders::readFile(userFile(target)), before);
        }
        // A copy whose suffix was lower-cased leaves no file under the source's spelling.
        if (source != target)
            QVERIFY(!QFileInfo::exists(userFile(source)));
        // Adding clears the selection; problem is empty on success and holds the English message
        // otherwise.
        QCOMPARE(m_pane->selectedRow(), -1);
        QCOMPARE(m_pane->problem(), problem);
    }

    // Folders, given with a trailing slash or as a name without extension, stay enabled, as do
    // .scpt files in any case. Other extensions are disabled, including x.scpt.txt, because only
    // the last suffix counts.
    void addDialogOffers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("folder with slash") << QStringLiteral("/home/user/scripts/") << true;
        QTest::newRow("name without extension") << QStringLiteral("/home/user/Documents") << true;
        QTest::newRow("script") << QStringLiteral("/tmp/x.scpt") << true;
        QTest::newRow("script in capitals") << QStringLiteral("/tmp/x.SCPT") << true;
        QTest::newRow("text") << QStringLiteral("/tmp/x.txt") << false;
        QTest::newRow("script name, other extension") << QStringLiteral("/tmp/x.scpt.txt") << false;
    }

    void addDialogOffers()
    {
        QFETCH(QString, path);
        QFETCH(bool, enabled);
        QCOMPARE(ScriptPaneController::shouldEnableURL(path), enabled);
    }

    void editOpensTheTextHandler()
    {
        // A desktop whose default text application records what it was started with.
        const QString root = m_folders->root();
        const SavedEnvironment desktop { "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS" };
        // Config lookups go to root/config, and the system config and data lists point at
        // root/none.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/none")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/none")));
        const QString record = root + QStringLiteral("/started.txt");
        // The recorder's path contains a blank, so the quoted program in the Exec line must stay
        // one argument.
        const QString recorder = root + QStringLiteral("/bin/record editor");
        // The recorder writes its arguments one per line to a .part file and then renames it, so
        // the test never reads a half-written record.
        QVERIFY(ScriptFolders::writeFile(recorder,
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(record) + ".part\"\nmv \""
                + QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"\n",
            ScriptFolders::kExecutable));
        QVERIFY(ScriptFolders::writeFile(root + QStringLiteral("/data/applications/recorder.desktop"),
            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + QFile::encodeName(recorder) + "\" --new-window %F\n",
            QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(ScriptFolders::writeFile(root + QStringLiteral("/data/applications/terminal.desktop"),
            "[Desktop Entry]\nType=Application\nName=Vi\nTerminal=true\nExec=vi %f\n", QFile::ReadOwner | QFile::WriteOwner));
        // The default list names a missing entry and a terminal-only entry before the recorder,
        // and the added association names the terminal entry as well. The lookup must skip both
        // and pick recorder.desktop.
        QVERIFY(ScriptFolders::writeFile(root + QStringLiteral("/config/mimeapps.list"),
            "[Added Associations]\ntext/plain=terminal.desktop;\n\n[Default Applications]\ntext/plain=missing.desktop;terminal.desktop;recorder.desktop;\n",
            QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(TextEditorLauncher::defaultApplication(), root + QStringLiteral("/data/applications/recorder.desktop"));

        select(QStringLiteral("a.scpt"));
        // %F in the Exec line is replaced by the listed file, after --new-window; QTRY polls until
        // the record appears or hangMs runs out.
        QVERIFY(m_pane->editScriptFile());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), quorvel::test::hangMs);
        // Worked example: the record holds --new-window and the path of a.scpt.scpt, one per line.
        QCOMPARE(ScriptFolders::readFile(record), "--new-window\n" + QFile::encodeName(userFile(QStringLiteral("a.scpt.scpt"))) + '\n');
    }

    // Without an editor for plain text, Edit says so instead of doing nothing.
    void editWithoutAnEditorSaysWhy()
    {
        // An opener that always fails makes Edit fail, so the pane must report a problem.
        m_pane->setFileOpener([](const QString &) { return false; });
        select(QStringLiteral("a.scpt"));
        QVERIFY(!m_pane->editScriptFile());
        QCOMPARE(m_pane->problem(), tr_(QStringLiteral("script_noEditor")));
        // Another selection clears it.
        m_pane->selectScript(-1);
        QCOMPARE(m_pane->problem(), QString());
    }

    // Rows follow desktop-entry Exec rules as applied here. %U gives a file URL with the blank
    // percent-encoded, and a line without a field code gets the path appended. Quotes group words,
    // %i and %c vanish, and %% becomes a literal percent sign. Shell syntax stays one plain
    // argument. An unclosed quote or an empty line gives no command.
    void execValues_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("argv");
        const QString f = QStringLiteral("/s/a b.scpt");
        QTest::newRow("file code") << QStringLiteral("gedit %U") << QStringList({ QStringLiteral("gedit"), QStringLiteral("file:///s/a%20b.scpt") });
        QTest::newRow("no code appends the file") << QStringLiteral("mousepad") << QStringList({ QStringLiteral("mousepad"), f });
        // The C++ literal yields the quoted Exec text say \\"hi\\", which parses to say "hi".
        QTest::newRow("quoted program and escapes")
            << QStringLiteral("\"/opt/my editor/bin\" --title \"say \\\\\"hi\\\\\"\" %f")
            << QStringList({ QStringLiteral("/opt/my editor/bin"), QStringLiteral("--title"), QStringLiteral("say \"hi\""), f });
        QTest::newRow("other codes dropped, percent kept")
            << QStringLiteral("kate %i %c -x 100%% %f") << QStringList({ QStringLiteral("kate"), QStringLiteral("-x"), QStringLiteral("100%"), f });
        QTest::newRow("shell text stays one argument") << QStringLiteral("editor \"$(touch x); rm\" %f")
                                                       << QStringList({ QStringLiteral("editor"), QStringLiteral("$(touch x); rm"), f });
        QTest::newRow("open quote") << QStringLiteral("editor \"open %f") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
    }

    void execValues()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, argv);
        // The path contains a blank, which shows both quoting and URL encoding.
        QCOMPARE(TextEditorLauncher::commandLine(exec, QStringLiteral("/s/a b.scpt")), argv);
    }

    void paneInTheWindow()
    {
        // The description box shows this HTML as plain text, tags and all.
        QVERIFY(methods::saveScriptActions({ scriptAction(QStringLiteral("Alpha"), QStringLiteral("1"),
            QStringLiteral("Pauses the <b>media players</b> while a call rings and resumes them afterwards."), QStringLiteral("deutsch")) }).ok());
        // a.scpt has a stored trigger, so its row is marked.
        m_location->setAppleScripts({ trigger(QStringLiteral("a.scpt"), true, false, false, false) });
        m_location->setAppleScriptsParams({ { QStringLiteral("iMessageForCall"), { QStringLiteral("me@example.org") } } });
        // Declared before the window, so the window, which takes the controller, is destroyed
        // first.
        QVPreferencesController controller;
        PreferencesWindow window(controller);
        window.resize(820, 520);
        // Opens on the actions pane so that the script widgets are shown.
        window.setActivePane(PreferencesWindow::Actions);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        auto *table = window.findChild<QListView *>(QStringLiteral("scriptTable"));
        auto *pane = window.findChild<ScriptPaneController *>();
        QVERIFY(table && pane);
        // The pane controller is a child of the window; here it is bound to this test's location.
        pane->refreshScriptTable(m_location);
        // The tester checks the list model's consistency for the rest of the test and reports
        // through QtTest.
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("» a.scpt"));

        auto *rings = window.findChild<QCheckBox *>(QStringLiteral("inCallStarts"));
        auto *parameter = window.findChild<QLineEdit *>(QStringLiteral("scriptParameter"));
        auto *description = window.findChild<QPlainTextEdit *>(QStringLiteral("scriptDescription"));
        QVERIFY(rings && parameter && description);
        // With no row selected, the event box is disabled and the parameter field is hidden.
        QVERIFY(!rings->isEnabled());
        QVERIFY(!parameter->isVisible());

        // Picking a row and ticking a box, as a person would.
        table->setCurrentIndex(table->model()->index(0, 0));
        QCOMPARE(pane->selectedScript(), QStringLiteral("Alpha"));
        QVERIFY(rings->isEnabled());
        QCOMPARE(description->toPlainText(), QStringLiteral("Pauses the <b>media players</b> while a call rings and resumes them afterwards."));
        // Clicked 8 pixels in from the left at mid-height, inside the check box.
        QTest::mouseClick(rings, Qt::LeftButton, {}, QPoint(8, rings->height() / 2));
        QVERIFY(rings->isChecked());
        // Alpha's new trigger row is appended after a.scpt's row.
        QCOMPARE(m_location->appleScripts().constLast(), trigger(QStringLiteral("Alpha"), true, false, false, false));
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("» Alpha"));
        QVERIFY(table->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(window.isWindowModified());

        // Screenshots go under the build directory; saveScreenshot returns an error text, which is
        // empty on success.
        const QString folder = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_scriptpane");
        QVERIFY(QDir().mkpath(folder));
        QString error = test::saveScreenshot(&window, folder, QStringLiteral("actions"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The parameter script shows its field; typing stores the text.
        table->setCurrentIndex(table->model()->index(2, 0));
        QVERIFY(parameter->isVisible());
        QCOMPARE(parameter->text(), QStringLiteral("me@example.org"));
        // The Edit button is off for the parameter script, matching editEnabled in
        // parameterScript.
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("editScript"))->isEnabled());
        // Typing replaces the selected text, and the stored list ends up as the single new text.
        parameter->selectAll();
        QTest::keyClicks(parameter, QStringLiteral("you@example.org"));
        QCOMPARE(m_location->appleScriptsParams().value(QStringLiteral("iMessageForCall")), QStringList({ QStringLiteral("you@example.org") }));
        error = test::saveScreenshot(&window, folder, QStringLiteral("actions-parameter"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

// Generates main() for this test object.
QTEST_MAIN(TestScriptPane)
#include "tst_scriptpane.moc"
