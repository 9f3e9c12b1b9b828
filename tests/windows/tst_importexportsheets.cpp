// The import and export sheets: file choices, the import's answers, the CSV export and the
// web-app settings, against a real store file.
#include "CallerlistWindowFixture.h"
#include "ExportSheet.h"
#include "ExportSheetController.h"
#include "FileChoiceFilter.h"
#include "ImportSheet.h"
#include "ImportSheetController.h"
#include "LocalizedStrings.h"
#include "Screenshots.h"
#include "CallinglistTypes.h"
#include "TokenListWidget.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::testing::CallerlistWindowFixture;

namespace {

const QString P = QStringLiteral("1");

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content rather than failing here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only when the open works and every byte is written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The location the sheets work for: profile 1, current.
std::shared_ptr<QVPreferences> location()
{
    // Each controller in these tests is built over this same preferences object, so settings one
    // controller stores are seen by the next.
    return QVPreferencesManager::sharedManager().currentPreferences();
}

// The import sheet over its controller, in a window of its own.
struct ImportSheetRun
{
    // Members are built in declaration order: parent before the sheet that takes its address, the
    // controller before the sheet and the spy that use it. Reordering the fields would hand the
    // sheet an unbuilt parent or controller. Destruction runs in reverse, so the sheet goes before
    // its parent widget.
    explicit ImportSheetRun(QVCallinglist &store)
        : controller(store, location()), sheet(controller, &parent), finished(&controller, &ImportSheetController::importFinished)
    {
        // A fixed size keeps the screenshots of the sheet comparable from run to run.
        parent.resize(800, 500);
        // The sheet is opened before any startImport, as the tests call startImport on the
        // returned run directly.
        sheet.openImport();
    }
    QWidget parent;
    ImportSheetController controller;
    ImportSheet sheet;
    QSignalSpy finished;
};

} // namespace

class TestImportExportSheets : public QObject
{
    Q_OBJECT

private:
    // Folder for screenshots and the PDF; an empty value fails initTestCase.
    QString m_output;

private slots:
    void initTestCase()
    {
        // Every expected message below is English text, so the language is fixed before any test
        // runs.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = quorvel::test::screenshotFolder(QStringLiteral("tst_importexportsheets"));
        QVERIFY(!m_output.isEmpty());
    }

    // The three web-app keys are cleared before each test, so folder, script and switch start
    // unset; the "No folder chosen" and "No script chosen" checks rely on this.
    void init()
    {
        for (const char *key : { "iPhoneExportState", "iPhoneExportPath", "iPhoneExportScript" })
            UserDefaults::standard().remove(QString::fromLatin1(key));
    }

    // Only the last suffix counts, in any case: a name with no suffix is offered, ".csv.bak",
    // ".txt" and ".csvx" are not. A dot in a folder name or "csv" inside the name has no effect.
    void callListFileFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("offered");
        QTest::newRow("csv") << QStringLiteral("/home/u/calls.csv") << true;
        QTest::newRow("CSV") << QStringLiteral("/home/u/calls.CSV") << true;
        QTest::newRow("mixed case") << QStringLiteral("/home/u/calls.CsV") << true;
        QTest::newRow("no extension") << QStringLiteral("/home/u/Anrufliste") << true;
        QTest::newRow("dot in folder only") << QStringLiteral("/home/u/my.lists/calls") << true;
        QTest::newRow("two extensions") << QStringLiteral("/home/u/calls.tar.csv") << true;
        QTest::newRow("csv not last") << QStringLiteral("/home/u/calls.csv.bak") << false;
        QTest::newRow("text file") << QStringLiteral("/home/u/calls.txt") << false;
        QTest::newRow("csv in the name") << QStringLiteral("/home/u/mycsv") << true;
        QTest::newRow("csv-like extension") << QStringLiteral("/home/u/calls.csvx") << false;
    }
    void callListFileFilter()
    {
        QFETCH(QString, name);
        QFETCH(bool, offered);
        QCOMPARE(FileChoiceFilter::isCallListFile(name), offered);
    }

    // Only publish.sh gets the owner's execute bit, on top of its current permissions; the text
    // file keeps none.
    void scriptChooserOffersExecutablesOnly()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("publish.sh"));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeFile(script, "#!/bin/sh\n"));
        QVERIFY(writeFile(text, "x"));
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
        QVERIFY(FileChoiceFilter::isScriptFile(script));
        QVERIFY(!FileChoiceFilter::isScriptFile(text));
        // A folder is refused as a script even though directories normally carry an execute bit.
        QVERIFY(!FileChoiceFilter::isScriptFile(dir.path()));
    }

    // Columns: the file's bytes, whether another import already marks profile 1 as updating, the
    // expected state text, how often the list reload runs, and how many calls profile 1 then
    // holds.
    void importAnswers_data()
    {
        // What the import reads, so that the user knows why a file is refused.
        const QString notAList = QStringLiteral(
            "This file is not a call list. %1\nQuorvel imports the router's call list as saved from the router's web "
            "pages: a CSV file whose header line reads \u201cTyp;Datum;Name;Rufnummer;\u2026\u201d "
            "(\u201cType;Date;Name;Number;\u2026\u201d on an English router). Files exported from Quorvel have another "
            "form and cannot be imported.");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("storedCalls");
        // A "sep=;" line, the German header and two rows: both calls are stored and the list
        // reloads once.
        QTest::newRow("two calls")
            << QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n"
                          "1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n"
                          "3;13.12.26 18:40;;01701234;Fon 1;987654;0:10\n")
            << false << QStringLiteral("Calls imported: 2") << 1 << 2;
        // The header is right but the only row has three of seven fields, so the file is refused
        // and nothing is stored.
        QTest::newRow("no call list")
            << QByteArray("sep=;\nTyp;Datum;Name;Rufnummer;Nebenstelle;Eigene Rufnummer;Dauer\n1;14.12.26 09:12;Erika\n")
            << false << notAList << 0 << 0;
        QTest::newRow("a web page")
            << QByteArray("<!DOCTYPE html>\n<html><head><title>FRITZ!Box</title></head>\n<body>Anrufliste</body></html>\n")
            << false << notAList << 0 << 0;
        // A header without the "Typ;Datum" start is refused like a web page.
        QTest::newRow("text without a call-list header")
            << QByteArray("Name;Rufnummer\nErika;030123456\n") << false << notAList
            << 0 << 0;
        // The content is never looked at here: the busy answer comes first, so no call is stored
        // and the reload never runs.
        QTest::newRow("import running") << QByteArray("1;14.12.26 09:12;Erika;030123456;Kitchen;987654;0:03\n")
                                        << true
                                        << QStringLiteral("The calls of this location are being imported already. "
                                                          "Try again when that import has finished.")
                                        << 0 << 0;
    }
    void importAnswers()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, busy);
        QFETCH(QString, state);
        QFETCH(int, reloads);
        QFETCH(int, storedCalls);
        CallerlistWindowFixture fixture;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("calls.csv"));
        QVERIFY(writeFile(path, content));
        // Marks profile 1 as being updated before the controller starts, as a running import
        // would.
        if (busy)
            QVERIFY(fixture.store().addUpdatingProfile(P));

        ImportSheetController controller(fixture.store(), location());
        int reloadCount = 0;
        // The reload callback only counts its calls, so the test sees whether a finished import
        // asks for the list to be reloaded.
        controller.setListReload([&reloadCount] { ++reloadCount; });
        QSignalSpy finished(&controller, &ImportSheetController::importFinished);
        controller.openImport();
        // The first start is accepted even in the busy case; the refusal arrives as the finished
        // state, not as a false return.
        QVERIFY(controller.startImport(path));
        QVERIFY(controller.isImporting());
        // While an import runs, a second start is refused.
        QVERIFY(!controller.startImport(path));
        QVERIFY(finished.wait(quorvel::test::hangMs));
        QVERIFY(!controller.isImporting());
        // Only the "not a call list" text holds %1; it is filled with the file's path before
        // comparing.
        QCOMPARE(controller.importState(), state.contains(QLatin1String("%1")) ? state.arg(path) : state);
        QCOMPARE(reloadCount, reloads);
        // Counts the rows stored for profile 1, the profile P names.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), storedCalls);
        // A busy answer leaves the running import's mark alone.
        QCOMPARE(fixture.store().updatingProfiles().contains(P), busy);
    }

    // Both the missing file's name and the caller's name carry markup, to prove the state field
    // shows text as typed.
    void importSheetShowsTheOutcome()
    {
        CallerlistWindowFixture fixture;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("calls.csv"));
        QVERIFY(writeFile(path, "1;14.12.26 09:12;<b>Erika</b>;030123456;Kitchen;987654;0:03\n"));
        ImportSheetRun run(fixture.store());
        ImportSheetController &controller = run.controller;
        ImportSheet &sheet = run.sheet;
        QSignalSpy &finished = run.finished;
        // The path does not exist; the return value is not checked, only the state the finished
        // signal leaves.
        controller.startImport(dir.filePath(QStringLiteral("missing <i>list</i>.csv")));
        QVERIFY(finished.wait(quorvel::test::hangMs));
        // Plain text format keeps "<i>" in the path from being rendered as italics.
        QCOMPARE(sheet.stateField()->textFormat(), Qt::PlainText);
        QCOMPARE(sheet.stateField()->text(),
            QStringLiteral("This file cannot be read: ") + dir.filePath(QStringLiteral("missing <i>list</i>.csv")));
        // After a failure the choose button stays enabled, so another file can be picked.
        QVERIFY(sheet.chooseButton()->isEnabled());
        // saveScreenshot answers an empty string when the image was written; any other text fails
        // the comparison.
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("import-sheet-error"), 3), QString());
        // The same controller takes a second import once the first has finished; this one-row file
        // yields one stored call.
        controller.startImport(path);
        QVERIFY(finished.wait(quorvel::test::hangMs));
        QCOMPARE(sheet.stateField()->text(), QStringLiteral("Calls imported: 1"));
        // The progress bar is hidden again once the import has finished.
        QVERIFY(!sheet.progress()->isVisible());
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("import-sheet"), 3), QString());
    }

    // A list exported by Quorvel is not the router's: the import refuses it and says what it reads.
    void ownExportIsRefusedWithTheReason_data()
    {
        // Each row runs the whole refusal in one language and gives the start of the reason in
        // that language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Quorvel imports the router's call list");
        QTest::newRow("de") << QStringLiteral("de") << QStringLiteral("Quorvel importiert die Anrufliste des Routers");
    }
    void ownExportIsRefusedWithTheReason()
    {
        QFETCH(QString, language);
        QFETCH(QString, reasonStart);
        LocalizedStrings::setLanguage(language);
        // The guard puts English back when the function returns, including the early return of a
        // failed QCOMPARE, so later tests still get English texts.
        const auto restore = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        CallerlistWindowFixture fixture;
        fixture.insertCall(1, 1, CallerlistWindowFixture::local(2025, 3, 2), QStringLiteral("030555"));
        fixture.insertCaller(QStringLiteral("030555"), QStringLiteral("Erika"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        {
            ExportSheetController exporter(fixture.store(), location());
            exporter.openExport();
            QVERIFY(exporter.exportCSVFileToPath(path).ok());
        }
        ImportSheetRun run(fixture.store());
        QVERIFY(run.controller.startImport(path));
        QVERIFY(run.finished.wait(quorvel::test::hangMs));
        // The finished signal's first argument is -1 for a refused file.
        QCOMPARE(run.finished.first().first().toInt(), -1);
        // The refusal is two lines: the first ends with the file's path, the second gives the
        // reason.
        const QStringList lines = run.sheet.stateField()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(path));
        QVERIFY2(lines.at(1).startsWith(reasonStart), qPrintable(lines.at(1)));
        // Still one call: only the one inserted above, none taken from the exported file.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 1);
        QCOMPARE(quorvel::test::saveScreenshot(&run.sheet, m_output, QStringLiteral("import-sheet-own-export-") + language, 3),
            QString());
    }

    void exportListChoicesAndDefaults()
    {
        CallerlistWindowFixture fixture;
        fixture.store().insertSmartList(P, QStringLiteral("Family"), {});
        fixture.store().insertSmartList(P, QStringLiteral("Work"), {});
        ExportSheetController controller(fixture.store(), location());
        controller.openExport();
        // Fixed entries come first (All Calls, three translated lists, a "-" separator, New
        // Calls), then the smart lists in the order they were inserted.
        QCOMPARE(controller.listItems(),
            QStringList({ QStringLiteral("All Calls"), tr_(QStringLiteral("CallinPhoneList")),
                tr_(QStringLiteral("CallinfailedPhoneList")), tr_(QStringLiteral("CalloutPhoneList")),
                QStringLiteral("-"), QStringLiteral("New Calls"), QStringLiteral("Family"), QStringLiteral("Work") }));
        const QStringList defaults { QStringLiteral("Call state"), QStringLiteral("Date"), QStringLiteral("Name"),
            QStringLiteral("Number"), QStringLiteral("Extension"), QStringLiteral("Own number"),
            QStringLiteral("Duration") };
        QCOMPARE(controller.orderTokens(), defaults);
        // Eight fields are offered while seven are exported by default.
        QCOMPARE(controller.offeredTokens().size(), 8);
        QCOMPARE(controller.exportPathText(), QStringLiteral("No folder chosen"));
        QCOMPARE(controller.exportScriptText(), QStringLiteral("No script chosen"));

        // The order goes back to the defaults at the next opening; delimiter and enclosure stay.
        controller.setOrderTokens({ QStringLiteral("Number") });
        controller.setDelimiter(QStringLiteral("|"));
        controller.setEnclosure(QStringLiteral("'"));
        controller.openExport();
        QCOMPARE(controller.orderTokens(), defaults);
        QCOMPARE(controller.delimiter(), QStringLiteral("|"));
        QCOMPARE(controller.enclosure(), QStringLiteral("'"));
    }

    // The file chooser suggests the list and the day, with nothing a file name cannot hold.
    void exportSuggestsAFileName()
    {
        CallerlistWindowFixture fixture;
        fixture.store().insertSmartList(P, QStringLiteral("Work/Home: \"late\""), {});
        ExportSheetController controller(fixture.store(), location());
        controller.openExport();
        const QDate day(2026, 12, 14);
        // Index 0 is All Calls; the name is "Calls", the list name, the ISO date and ".csv".
        QCOMPARE(controller.suggestedFileName(day), QStringLiteral("Calls All Calls 2026-12-14.csv"));
        controller.setListIndex(2);
        QCOMPARE(controller.suggestedFileName(day),
            QStringLiteral("Calls %1 2026-12-14.csv").arg(tr_(QStringLiteral("CallinfailedPhoneList"))));
        // Index 4 is the "-" separator, which falls back to All Calls in the name.
        controller.setListIndex(4);
        QCOMPARE(controller.suggestedFileName(day), QStringLiteral("Calls All Calls 2026-12-14.csv"));
        // Index 6 is the smart list: "Work/Home: \"late\"" comes out as "Work Home late", with
        // slash, colon and quotes gone and single spaces.
        controller.setListIndex(6);
        QCOMPARE(controller.suggestedFileName(day), QStringLiteral("Calls Work Home late 2026-12-14.csv"));
    }

    void exportWritesTheChosenListAndFields_data()
    {
        // List index into listItems and the exact bytes of the file written.
        QTest::addColumn<int>("list");
        QTest::addColumn<QByteArray>("expected");
        // Calls oldest first; the missed call (state 2) has a quote in its name.
        QTest::newRow("missed") << 2 << QByteArray("'Number'|'Name'\n'030444'|'Ann ''the'' Bee'\n");
        // Index 4, the separator, exports all three calls; an unnamed caller gives an empty
        // enclosed value.
        QTest::newRow("separator means all calls")
            << 4 << QByteArray("'Number'|'Name'\n'030444'|'Ann ''the'' Bee'\n'030555'|''\n'030666'|''\n");
        // Index 6 is "Outgoing only"; of the three calls only 030666, stored with state 3, matches
        // it.
        QTest::newRow("first smart list") << 6 << QByteArray("'Number'|'Name'\n'030666'|''\n");
    }
    void exportWritesTheChosenListAndFields()
    {
        QFETCH(int, list);
        QFETCH(QByteArray, expected);
        CallerlistWindowFixture fixture;
        // Three calls on consecutive March days with states 2, 1 and 3; only 030444 has a caller
        // name.
        fixture.insertCall(1, 2, CallerlistWindowFixture::local(2025, 3, 1), QStringLiteral("030444"));
        fixture.insertCaller(QStringLiteral("030444"), QStringLiteral("Ann 'the' Bee"));
        fixture.insertCall(1, 1, CallerlistWindowFixture::local(2025, 3, 2), QStringLiteral("030555"));
        fixture.insertCall(1, 3, CallerlistWindowFixture::local(2025, 3, 3), QStringLiteral("030666"));
        fixture.store().insertSmartList(P, QStringLiteral("Outgoing only"),
            { SmartCondition { SmartColumnCallState, SmartCallOutgoing, QString() } });

        ExportSheetController controller(fixture.store(), location());
        controller.openExport();
        controller.setListIndex(list);
        controller.setOrderTokens({ QStringLiteral("Number"), QStringLiteral("Name") });
        controller.setDelimiter(QStringLiteral("|"));
        controller.setEnclosure(QStringLiteral("'"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        QVERIFY(controller.exportCSVFileToPath(path).ok());
        QCOMPARE(readAll(path), expected);
    }

    void exportKeepsUtf8AndReportsAFailedWrite()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCall(1, 1, CallerlistWindowFixture::local(2025, 3, 2), QStringLiteral("030555"));
        fixture.insertCaller(QStringLiteral("030555"), QStringLiteral("Jörg Müller"));
        ExportSheetController controller(fixture.store(), location());
        controller.openExport();
        controller.setOrderTokens({ QStringLiteral("Name") });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        QVERIFY(controller.exportCSVFileToPath(path).ok());
        // Without settings the fields are enclosed in double quotes, one record per line, and
        // umlauts are written as UTF-8.
        QCOMPARE(readAll(path), QStringLiteral("\"Name\"\n\"Jörg Müller\"\n").toUtf8());

        // A folder that is not there: nothing written, and the sheet says where it failed.
        const QString nowhere = dir.filePath(QStringLiteral("gone/export.csv"));
        const Result<void> failed = controller.exportCSVFileToPath(nowhere);
        QVERIFY(!failed.ok());
        // The message names the path and ends with the system's error text in parentheses.
        QCOMPARE(failed.message(),
            QStringLiteral("The export could not be written to ") + nowhere + QStringLiteral(" (No such file or directory)"));
        QVERIFY(!QFileInfo::exists(nowhere));
        // An existing file is left whole when the new text cannot be written.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Whether this write is refused depends on how the export writes and on the user's
        // privileges; the old content is therefore checked only when it was refused.
        const bool refused = !controller.exportCSVFileToPath(path).ok();
        // Write access is restored before the check, so an early return from QCOMPARE still leaves
        // a folder QTemporaryDir can remove.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (refused)
            QCOMPARE(readAll(path), QStringLiteral("\"Name\"\n\"Jörg Müller\"\n").toUtf8());
    }

    void webAppFolderChosenAndCancelled()
    {
        CallerlistWindowFixture fixture;
        fixture.insertCall(1, 1, CallerlistWindowFixture::local(2025, 3, 2), QStringLiteral("030555"));
        QTemporaryDir folder;
        // A page of the user's own stays as it is.
        const QString page = folder.filePath(QStringLiteral("index.html"));
        QVERIFY(writeFile(page, "my own page"));
        ExportSheetController controller(fixture.store(), location());
        controller.openExport();
        // Choosing a folder stores it, copies the web-app template into it and writes the data
        // file at once.
        controller.chooseExportPath(folder.path());
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("iPhoneExportPath")).toString(), folder.path());
        QCOMPARE(controller.exportPathText(), folder.path());
        QCOMPARE(readAll(page), QByteArray("my own page"));
        // Every other template item was copied, and the data file written.
        const QStringList templateItems = QDir(ExportSheetController::templateFolder()).entryList(QDir::Files);
        // An empty template folder would make the loop below prove nothing.
        QVERIFY(!templateItems.isEmpty());
        for (const QString &item : templateItems)
            QVERIFY2(QFileInfo::exists(folder.filePath(item)), qPrintable(item));
        const QByteArray data = readAll(folder.filePath(QStringLiteral("data.js")));
        // The first two bytes of data.js are skipped and the rest is read as UTF-16 code units;
        // the call's number must be in it.
        QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + 2), (data.size() - 2) / 2)
                    .contains(QStringLiteral("030555")));

        // Cancelling the next choice forgets the folder.
        controller.chooseExportPath(std::nullopt);
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("iPhoneExportPath")));
        QCOMPARE(controller.exportPathText(), QStringLiteral("No folder chosen"));
        // Reopening does not bring the folder back from anywhere.
        controller.openExport();
        QCOMPARE(controller.exportPathText(), QStringLiteral("No folder chosen"));
    }

    void webAppTemplateComesWithTheProgram()
    {
        // Run from the build tree (as scripts/run does), the resources are found in the sources.
        const QString page = ExportSheetController::templateFolder() + QStringLiteral("/index.html");
        // templateFolder() must resolve to a folder that holds index.html.
        QVERIFY(QFileInfo(page).isFile());
        const QByteArray html = readAll(page);
        // The page loads both data files by relative name from the folder it was copied to.
        QVERIFY(html.contains("src=\"data.js\""));
        QVERIFY(html.contains("src=\"currentdata.js\""));
        // Nothing comes from the network.
        QVERIFY(!html.contains("http://"));
        QVERIFY(!html.contains("https://"));
    }

    void webAppSwitchAndScriptStored()
    {
        CallerlistWindowFixture fixture;
        ExportSheetController controller(fixture.store(), location());
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportState"), 1);
        controller.openExport();
        // The switch is read from the stored value when the sheet opens.
        QVERIFY(controller.iPhoneState());
        controller.setIPhoneState(false);
        // Stored only when the sheet closes.
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("iPhoneExportState")).toInt(), 1);
        controller.closeExport();
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("iPhoneExportState")).toInt(), 0);

        controller.chooseExportScript(QStringLiteral("/home/u/bin/publish"));
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("iPhoneExportScript")).toString(),
            QStringLiteral("/home/u/bin/publish"));
        // Cancelling the script chooser keeps the script chosen before, unlike the folder.
        controller.chooseExportScript(std::nullopt);
        QCOMPARE(controller.exportScriptText(), QStringLiteral("/home/u/bin/publish"));
    }

    void exportSheetShowsTheController()
    {
        CallerlistWindowFixture fixture;
        fixture.store().insertSmartList(P, QStringLiteral("Family"), {});
        QTemporaryDir folder;
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportPath"), folder.path());
        QWidget parent;
        ExportSheetController controller(fixture.store(), location());
        ExportSheet sheet(controller, &parent);
        sheet.openExport();
        QCOMPARE(sheet.orderTokens()->tokens(), controller.orderTokens());
        // Six fixed entries (with the separator) plus the one smart list, which sits at index 6.
        QCOMPARE(sheet.listChoice()->count(), 7);
        QCOMPARE(sheet.listChoice()->itemText(6), QStringLiteral("Family"));
        QCOMPARE(sheet.pathField()->text(), folder.path());
        // A double click on an offered field appends it to the exported ones.
        emit sheet.offeredTokens()->itemDoubleClicked(sheet.offeredTokens()->item(6));
        // QTRY_COMPARE polls, as the append may reach the controller only after queued events run.
        QTRY_COMPARE(controller.orderTokens().constLast(), QStringLiteral("Label"));
        sheet.iPhoneStateBox()->setChecked(true);
        // At least 600 pixels wide, so the token lists are not squeezed in the screenshot.
        sheet.resize(sheet.sizeHint().expandedTo(QSize(600, 0)));
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("export-sheet"), 3), QString());
        sheet.closeExport();
        // Closing the sheet stores the checked box as 1.
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("iPhoneExportState")).toInt(), 1);
    }
};

QTEST_MAIN(TestImportExportSheets)
#include "tst_importexportsheets.moc"
