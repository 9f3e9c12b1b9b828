/*
 * Tests the script updater end to end against the folders that a ScriptFolders object sets up.
 * init creates a new ScriptFolders before each test and clears the stored "Version", and cleanup
 * releases it. Each test writes a shipped list and, if needed, an installed list. It then calls
 * ScriptUpdates::checkScriptsForUpdate, which compares the two lists, refreshes the installed list
 * and records the version. The rows it returns are handed to QVUpdaterController, which copies the
 * checked scripts when updateScripts runs. Both the check and the copy read and write the same
 * installed list and defaults, so each test runs the check before opening the updater.
 */
#include "QVUpdaterController.h"
#include "ScriptFolders.h"
#include "ScriptUpdates.h"
#include "Screenshots.h"
#include "UpdaterTableModel.h"
#include "UpdaterWindow.h"
#include "UserDefaults.h"
#include "LocalizedStrings.h"
#include "ui_NewUpdater.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::testing;

namespace QTest {
// Lets QCOMPARE print a differing ScriptAction as its name, version and description pairs. The
// string is built with qstrdup because QTest frees the returned text with delete[].
template<>
inline char *toString(const ScriptAction &action)
{
    QStringList texts;
    // Joins each description entry as key=value, in the map's iteration order, into one
    // brace-enclosed group.
    for (auto it = action.description.cbegin(); it != action.description.cend(); ++it)
        texts << it.key() + QLatin1Char('=') + it.value();
    return qstrdup(qPrintable(QStringLiteral("%1 %2 {%3}").arg(action.name, action.version, texts.join(u", "))));
}
template<>
inline char *toString(const ScriptUpdateEntry &row)
{
    // Prints a row as [name, installed version, new version], so a mismatch in the stored action
    // itself will not show in the message.
    return qstrdup(qPrintable(QStringLiteral("[%1, %2, %3]").arg(row.name, row.installedVersion, row.newVersion)));
}
} // namespace QTest

// The user's and the shipped script lists, the check at start-up that offers new and changed
// scripts, and the updater that copies the chosen ones.
class TestScriptUpdater : public QObject
{
    Q_OBJECT

private:
    // Created again in init for every test and released in cleanup, so no test sees files left by
    // another.
    std::unique_ptr<ScriptFolders> m_folders;

    // Reads the version that checkScriptsForUpdate records; it is an empty string while nothing is
    // stored.
    static QString version() { return UserDefaults::standard().value(QStringLiteral("Version")).toString(); }
    static QFile::Permissions modeOf(const QString &path)
    {
        // Drops the ReadUser, WriteUser and ExeUser bits, which depend on who runs the test, so
        // only the owner, group and other bits are compared.
        return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }
    // Builds the installed copy's path by adding the .scpt suffix to the name inside the user
    // script folder.
    static QString userScript(const QString &name) { return ScriptFolders::user() + QLatin1Char('/') + name + QStringLiteral(".scpt"); }

private slots:
    // Runs once before all tests; the window test compares texts through tr_, so they follow this
    // language.
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void init()
    {
        // The fixture must report itself valid before any test touches the folders.
        m_folders = std::make_unique<ScriptFolders>();
        QVERIFY(m_folders->isValid());
        // Without a stored version, every test starts as a first launch unless it sets one itself.
        UserDefaults::standard().remove(QStringLiteral("Version"));
    }

    void cleanup() { m_folders.reset(); }

    // Round trip of the installed list: a missing file, saving, the on-disk keys and a damaged
    // file.
    void listsReadAndWritten()
    {
        // Nothing there yet: both lists are empty, and saving makes the folder and the file.
        QVERIFY(methods::loadOldScriptActions().isEmpty());
        QVERIFY(methods::loadNewScriptActions().isEmpty());
        // The user folder itself does not exist yet, so loading must cope with both a missing
        // folder and a missing file.
        QVERIFY(!QFileInfo::exists(ScriptFolders::user()));

        ScriptAction withExtra = scriptAction(QStringLiteral("B"), QStringLiteral("-"), QStringLiteral("only English"));
        // An extra key outside the known fields must survive the save and load unchanged.
        withExtra.otherKeys.insert(QStringLiteral("Author"), QStringLiteral("someone"));
        const QList<ScriptAction> actions { scriptAction(QStringLiteral("A"), QStringLiteral("1.0"),
                                                QStringLiteral("Pauses <b>music</b>"), QStringLiteral("H\u00e4lt Musik an")),
            withExtra };
        QVERIFY(methods::saveScriptActions(actions).ok());
        QVERIFY(QFileInfo::exists(methods::scriptActionsPath()));
        // Equality here covers version "-", the German description and the extra "Author" key.
        QCOMPARE(methods::loadOldScriptActions(), actions);

        // The file is a property list under "ScriptActions" with the keys other programs read.
        const QVariantMap first = PropertyList::readFile(methods::scriptActionsPath())
                                      .value()
                                      .toMap()
                                      .value(QStringLiteral("ScriptActions"))
                                      .toList()
                                      .value(0)
                                      .toMap();
        QCOMPARE(first.value(QStringLiteral("Name")).toString(), QStringLiteral("A"));
        QCOMPARE(first.value(QStringLiteral("Version")).toString(), QStringLiteral("1.0"));
        QCOMPARE(first.value(QStringLiteral("Description")).toMap().value(QStringLiteral("German")).toString(),
            QStringLiteral("H\u00e4lt Musik an"));

        // A damaged list reads as empty rather than failing.
        QVERIFY(ScriptFolders::writeFile(methods::scriptActionsPath(), "<plist><dict><key>", QFile::ReadOwner | QFile::WriteOwner));
        // The file is cut off inside a dict, and loading still yields an empty list rather than an
        // error.
        QVERIFY(methods::loadOldScriptActions().isEmpty());
    }

    // With no installed list at all, the check copies the whole shipped folder instead of offering
    // rows.
    void firstStartInstallsTheShippedFolder()
    {
        const QList<ScriptAction> shipped { scriptAction(QStringLiteral("A"), QStringLiteral("1.0"), QStringLiteral("a")),
            scriptAction(QStringLiteral("Hidden"), QStringLiteral("-"), QStringLiteral("h")) };
        QVERIFY(m_folders->writeShipped(shipped));
        // The shipped file is owner-read only, yet the copy is expected as owner read-write plus
        // group and other read.
        QVERIFY(ScriptFolders::writeFile(ScriptFolders::shipped() + QStringLiteral("/readme.txt"), "text", QFile::ReadOwner));
        // A link in the resources could point anywhere: it is not copied.
        QVERIFY(QFile::link(m_folders->root() + QStringLiteral("/elsewhere"), ScriptFolders::shipped() + QStringLiteral("/link.scpt")));
        // A directory whose name ends in .scpt is not a script file and must not be copied either.
        QVERIFY(QDir().mkpath(ScriptFolders::shipped() + QStringLiteral("/sub.scpt")));

        int offers = 0;
        // The callback counts how often rows are offered; a first start must offer nothing.
        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"), [&offers](const auto &) { ++offers; });
        QVERIFY(rows.isEmpty());
        QCOMPARE(offers, 0);
        QCOMPARE(methods::loadOldScriptActions(), shipped);
        QCOMPARE(ScriptFolders::readFile(userScript(QStringLiteral("A"))), ScriptFolders::scriptText(QStringLiteral("A"), QStringLiteral("1.0")));
        QCOMPARE(modeOf(userScript(QStringLiteral("A"))), ScriptFolders::kExecutable);
        // A script with version "-" is still installed and made executable on first start; "-"
        // only affects later offers.
        QCOMPARE(modeOf(userScript(QStringLiteral("Hidden"))), ScriptFolders::kExecutable);
        QCOMPARE(modeOf(ScriptFolders::user() + QStringLiteral("/readme.txt")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // Neither the link nor the directory shows up in the user folder.
        QVERIFY(!QFileInfo::exists(userScript(QStringLiteral("link"))));
        QVERIFY(!QFileInfo::exists(userScript(QStringLiteral("sub"))));
        QCOMPARE(version(), QStringLiteral("2.0"));
    }

    // Columns are the stored version, whether the installed list exists, and whether the check is
    // expected to compare and return rows.
    void sameVersionOnlyNotesTheVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listExists");
        QTest::addColumn<bool>("compared");
        // Only this case skips the comparison, because the version matches and the list is
        // present.
        QTest::newRow("same version, list there") << QStringLiteral("2.0") << true << false;
        QTest::newRow("same version, list gone") << QStringLiteral("2.0") << false << true;
        QTest::newRow("other version") << QStringLiteral("1.9") << true << true;
        QTest::newRow("no version stored") << QString() << true << true;
    }

    void sameVersionOnlyNotesTheVersion()
    {
        QFETCH(QString, stored);
        QFETCH(bool, listExists);
        QFETCH(bool, compared);
        QVERIFY(m_folders->writeShipped({ scriptAction(QStringLiteral("A"), QStringLiteral("1.1"), QStringLiteral("new text")) }));
        QVERIFY(m_folders->writeInstalled({ scriptAction(QStringLiteral("A"), QStringLiteral("1.0"), QStringLiteral("old text")) }));
        // Deleting the list forces a comparison even when the stored version matches.
        if (!listExists)
            QVERIFY(QFile::remove(methods::scriptActionsPath()));
        // Snapshot used to prove that a skipped check leaves the list byte for byte untouched.
        const QByteArray before = ScriptFolders::readFile(methods::scriptActionsPath());
        if (!stored.isNull())
            UserDefaults::standard().setValue(QStringLiteral("Version"), stored);

        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"));
        // Shipped A is 1.1 and installed A is 1.0, so any comparison that runs yields at least one
        // row.
        QCOMPARE(!rows.isEmpty(), compared);
        if (!compared)
            QCOMPARE(ScriptFolders::readFile(methods::scriptActionsPath()), before);
        // The version is recorded as 2.0 in all four cases, whether or not the comparison ran.
        QCOMPARE(version(), QStringLiteral("2.0"));
    }

    // Rows follow the shipped order. Newer (1.0 to 1.1) and Older (1.0 to 0.9) show that any
    // version difference is offered, not just a higher one. Added is shipped only, so its
    // installed version is "-". Same has an equal version, Never is "-" and not installed, and Own
    // is installed only; none of these three gets a row.
    void offersNewAndChangedScripts()
    {
        const ScriptAction newer = scriptAction(QStringLiteral("Newer"), QStringLiteral("1.1"), QStringLiteral("n1"), QStringLiteral("n2"));
        const ScriptAction older = scriptAction(QStringLiteral("Older"), QStringLiteral("0.9"), QStringLiteral("o"));
        const ScriptAction same = scriptAction(QStringLiteral("Same"), QStringLiteral("1.0"), QStringLiteral("fresh text"), QStringLiteral("neu"));
        const ScriptAction added = scriptAction(QStringLiteral("Added"), QStringLiteral("1.0"), QStringLiteral("a"));
        const ScriptAction never = scriptAction(QStringLiteral("Never"), QStringLiteral("-"), QStringLiteral("x"));
        QVERIFY(m_folders->writeShipped({ newer, older, same, added, never }));
        ScriptAction ownSame = scriptAction(QStringLiteral("Same"), QStringLiteral("1.0"), QStringLiteral("stale text"));
        ownSame.otherKeys.insert(QStringLiteral("Note"), QStringLiteral("mine"));
        const ScriptAction own = scriptAction(QStringLiteral("Own"), QStringLiteral("7"), QStringLiteral("own"));
        QVERIFY(m_folders->writeInstalled({ scriptAction(QStringLiteral("Newer"), QStringLiteral("1.0"), QStringLiteral("n0")),
            scriptAction(QStringLiteral("Older"), QStringLiteral("1.0"), QStringLiteral("o0")), ownSame, own }));
        UserDefaults::standard().setValue(QStringLiteral("Version"), QStringLiteral("1.0"));

        QList<ScriptUpdateEntry> offered;
        int offers = 0;
        // Captures the offered rows to check that the callback gets the same list the function
        // returns, and that it is called once.
        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"), [&](const auto &r) {
            ++offers;
            offered = r;
        });
        const QList<ScriptUpdateEntry> expected { { QStringLiteral("Newer"), QStringLiteral("1.0"), QStringLiteral("1.1"), newer },
            { QStringLiteral("Older"), QStringLiteral("1.0"), QStringLiteral("0.9"), older },
            { QStringLiteral("Added"), QStringLiteral("-"), QStringLiteral("1.0"), added } };
        QCOMPARE(rows, expected);
        QCOMPARE(offers, 1);
        QCOMPARE(offered, expected);

        // The installed entries take the shipped descriptions but keep their versions; nothing
        // is added or dropped before the user chooses.
        const QList<ScriptAction> installed = methods::loadOldScriptActions();
        QCOMPARE(installed.size(), 4);
        QCOMPARE(installed.at(0).version, QStringLiteral("1.0"));
        QCOMPARE(installed.at(0).description, newer.description);
        QCOMPARE(installed.at(2).description, same.description);
        // Taking the shipped description does not drop the installed entry's extra "Note" key.
        QCOMPARE(installed.at(2).otherKeys.value(QStringLiteral("Note")).toString(), QStringLiteral("mine"));
        QCOMPARE(installed.at(3), own);
        QCOMPARE(version(), QStringLiteral("2.0"));
    }

    // An installed list that exists but is empty is compared rather than treated as a first start.
    void emptyInstalledListOffersEveryShippedScript()
    {
        QVERIFY(m_folders->writeShipped({ scriptAction(QStringLiteral("A"), QStringLiteral("1.0")),
            scriptAction(QStringLiteral("B"), QStringLiteral("-")), scriptAction(QStringLiteral("C"), QStringLiteral("2")) }));
        QVERIFY(m_folders->writeInstalled({}));
        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"));
        // B is shipped with version "-" and is not offered, so only A and C remain, each with
        // installed version "-".
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).name, QStringLiteral("A"));
        QCOMPARE(rows.at(0).installedVersion, QStringLiteral("-"));
        QCOMPARE(rows.at(1).name, QStringLiteral("C"));
    }

    void namesOutsideTheFolderAreRefused()
    {
        // A shipped list naming paths: no row, and no file written outside the script folder.
        QVERIFY(m_folders->writeShipped({ scriptAction(QStringLiteral("Fine"), QStringLiteral("1.0")) }));
        // Rewrites the shipped folder with names holding a path, a leading dot, or nothing at all,
        // followed by a valid Fine.
        QVERIFY(ScriptFolders::writeFolder(ScriptFolders::shipped(),
            { scriptAction(QStringLiteral("../../escape"), QStringLiteral("1.0")), scriptAction(QStringLiteral(".hidden"), QStringLiteral("1.0")),
                scriptAction(QString(), QStringLiteral("1.0")), scriptAction(QStringLiteral("Fine"), QStringLiteral("1.0")) },
            false));
        QVERIFY(m_folders->writeInstalled({ scriptAction(QStringLiteral("Other"), QStringLiteral("1.0")) }));
        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"));
        // Only Fine survives, because the refused names yield no row.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).name, QStringLiteral("Fine"));

        QVUpdaterController updater;
        // A hand-made row with an escaping name goes straight to the controller, bypassing the
        // check, and the copy must still refuse it.
        updater.openUpdaterWindowForScripts({ { QStringLiteral("../../escape"), QStringLiteral("-"), QStringLiteral("1.0"),
                                                  scriptAction(QStringLiteral("../../escape"), QStringLiteral("1.0")) },
            rows.at(0) });
        updater.updateScripts();
        QVERIFY(!QFileInfo::exists(m_folders->root() + QStringLiteral("/escape.scpt")));
        QVERIFY(QFileInfo::exists(userScript(QStringLiteral("Fine"))));
        const QList<ScriptAction> installed = methods::loadOldScriptActions();
        // Other stays first and Fine is appended; the refused row adds no entry.
        QCOMPARE(installed.size(), 2);
        QCOMPARE(installed.at(1).name, QStringLiteral("Fine"));
    }

    void updateCopiesTheMarkedScripts()
    {
        const ScriptAction newer = scriptAction(QStringLiteral("Newer"), QStringLiteral("1.1"), QStringLiteral("n1"));
        const ScriptAction kept = scriptAction(QStringLiteral("Kept"), QStringLiteral("2.0"), QStringLiteral("k2"));
        const ScriptAction added = scriptAction(QStringLiteral("Added"), QStringLiteral("1.0"), QStringLiteral("a"));
        QVERIFY(m_folders->writeShipped({ newer, kept, added }));
        QVERIFY(m_folders->writeInstalled({ scriptAction(QStringLiteral("Newer"), QStringLiteral("1.0"), QStringLiteral("n0")),
            scriptAction(QStringLiteral("Kept"), QStringLiteral("1.0"), QStringLiteral("k1")) }));
        // The user's copy was narrowed; the update makes it runnable again.
        QVERIFY(QFile::setPermissions(userScript(QStringLiteral("Newer")), QFile::ReadOwner | QFile::WriteOwner));
        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"));
        QCOMPARE(rows.size(), 3);

        QVUpdaterController updater;
        QSignalSpy closed(&updater, &QVUpdaterController::windowCloseRequested);
        updater.openUpdaterWindowForScripts(rows);
        // All rows start checked.
        QCOMPARE(updater.check(), QList<bool>({ true, true, true }));
        // An index out of range is ignored and leaves the checks as they were.
        updater.toogleCheckbox(-1);
        QCOMPARE(updater.check(), QList<bool>({ true, true, true }));
        // Unchecking Kept, which is row 1 in shipped order, keeps it out of the copy.
        updater.toogleCheckbox(1);
        QCOMPARE(updater.check(), QList<bool>({ true, false, true }));
        updater.updateScripts();
        // One update asks exactly once for the window to close.
        QCOMPARE(closed.count(), 1);

        QCOMPARE(ScriptFolders::readFile(userScript(QStringLiteral("Newer"))), ScriptFolders::scriptText(QStringLiteral("Newer"), QStringLiteral("1.1")));
        QCOMPARE(modeOf(userScript(QStringLiteral("Newer"))), ScriptFolders::kExecutable);
        // The unchecked script's file is left at its old 1.0 text.
        QCOMPARE(ScriptFolders::readFile(userScript(QStringLiteral("Kept"))), ScriptFolders::scriptText(QStringLiteral("Kept"), QStringLiteral("1.0")));
        QCOMPARE(modeOf(userScript(QStringLiteral("Added"))), ScriptFolders::kExecutable);
        // Kept keeps version 1.0 but already carries the shipped description k2 from the check;
        // Added is appended after the existing entries.
        QCOMPARE(methods::loadOldScriptActions(),
            QList<ScriptAction>({ newer, scriptAction(QStringLiteral("Kept"), QStringLiteral("1.0"), QStringLiteral("k2")), added }));

        // The next start of the same version offers nothing; a new version offers the unmarked one.
        QVERIFY(ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0")).isEmpty());
        // Under 2.1 the lists are compared again. Newer and Added now match, and only Kept (1.0
        // against 2.0) is offered.
        const auto again = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.1"));
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.at(0).name, QStringLiteral("Kept"));
    }

    void failedCopyKeepsTheEntry()
    {
        QVERIFY(m_folders->writeShipped({ scriptAction(QStringLiteral("Gone"), QStringLiteral("2.0")),
            scriptAction(QStringLiteral("Fine"), QStringLiteral("2.0")) }));
        QVERIFY(m_folders->writeInstalled({ scriptAction(QStringLiteral("Gone"), QStringLiteral("1.0")),
            scriptAction(QStringLiteral("Fine"), QStringLiteral("1.0")) }));
        const auto rows = ScriptUpdates::checkScriptsForUpdate(QStringLiteral("2.0"));
        QCOMPARE(rows.size(), 2);
        // The shipped file disappears after the rows are built, so copying Gone fails during
        // updateScripts.
        QVERIFY(QFile::remove(ScriptFolders::shipped() + QStringLiteral("/Gone.scpt")));

        QVUpdaterController updater;
        updater.openUpdaterWindowForScripts(rows);
        updater.updateScripts();
        // The failed copy leaves the user's file at its 1.0 text, and the entry keeps version 1.0
        // while Fine moves to 2.0.
        QCOMPARE(ScriptFolders::readFile(userScript(QStringLiteral("Gone"))), ScriptFolders::scriptText(QStringLiteral("Gone"), QStringLiteral("1.0")));
        const QList<ScriptAction> installed = methods::loadOldScriptActions();
        QCOMPARE(installed.at(0).version, QStringLiteral("1.0"));
        QCOMPARE(installed.at(1).version, QStringLiteral("2.0"));
    }

    void windowShowsTheRows()
    {
        // Rows carry empty actions because the window test only displays them; the second name
        // holds markup to show that it is passed through as plain data.
        const QList<ScriptUpdateEntry> rows { { QStringLiteral("PauseMediaPlayers"), QStringLiteral("1.0"), QStringLiteral("1.1"), {} },
            { QStringLiteral("CallJournal <b>x</b>"), QStringLiteral("-"), QStringLiteral("1.0"), {} } };
        QVUpdaterController updater;
        UpdaterWindow window(updater);
        auto *model = qobject_cast<UpdaterTableModel *>(window.ui().updaterTable->model());
        QVERIFY(model);
        // Reports any breach of the item model rules by the model as a QtTest failure during the
        // rest of the test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Opening the rows through the controller is what shows the window, with no direct call to
        // show.
        updater.openUpdaterWindowForScripts(rows);
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(window.windowTitle(), tr_(QStringLiteral("updater_title")));
        QCOMPARE(window.ui().updateButton->text(), tr_(QStringLiteral("updater_update")));
        // The label must no longer hold its raw key, meaning a translation was applied.
        QVERIFY(window.ui().updaterText->text() != QStringLiteral("updater_text"));
        QCOMPARE(updater.objectValue(QStringLiteral("name"), 1), QVariant(QStringLiteral("CallJournal <b>x</b>")));
        QCOMPARE(updater.objectValue(QStringLiteral("old"), 1), QVariant(QStringLiteral("-")));
        // An unknown column key yields an empty string rather than an invalid value.
        QCOMPARE(updater.objectValue(QStringLiteral("other"), 0), QVariant(QString()));
        // The model's Check column mirrors the controller's default of checked.
        QCOMPARE(model->index(0, UpdaterTableModel::Check).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // A click on a check box toggles the selected row.
        QTableView *table = window.ui().updaterTable;
        table->selectRow(1);
        // Unchecking through the model reaches the controller's check list for the same row.
        QVERIFY(model->setData(model->index(1, UpdaterTableModel::Check), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(updater.check(), QList<bool>({ true, false }));
        QCOMPARE(model->index(1, UpdaterTableModel::Check).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        const QString folder = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_scriptupdater");
        QVERIFY(QDir().mkpath(folder));
        // Saves a screenshot under the build tree; an empty return means success.
        const QString error = test::saveScreenshot(&window, folder, QStringLiteral("updater"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // "Later" hides the window without copying anything.
        window.ui().laterButton->click();
        QVERIFY(!window.isVisible());
    }
};

// QTEST_MAIN supplies main and the application object the window needs; the moc include is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestScriptUpdater)
#include "tst_scriptupdater.moc"
