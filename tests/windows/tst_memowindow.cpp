// The memo window: list, search, details, editing and deleting by memo, the toolbar, the CSV
// export read back by Python's csv module, printing to PDF, and the window itself, against a
// real store file.
#include "CallerlistWindowFixture.h"
#include "KeyboardWalk.h"
#include "LocalizedStrings.h"
#include "MemoExport.h"
#include "MemoExportSheet.h"
#include "MemoPrinting.h"
#include "MemoSheet.h"
#include "MemoTableModel.h"
#include "MemoToolbar.h"
#include "NotificationCenter.h"
#include "QVMemoDataSource.h"
#include "QVMemoWindow.h"
#include "Screenshots.h"
#include "TokenListWidget.h"
#include "UserDefaults.h"
#include "ui_NewMemo.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace quorvel;
using quorvel::testing::CallerlistWindowFixture;

namespace {

// Profile id of the location the memos are stored for.
const QString P = QStringLiteral("1");

// Rows of a CSV file as Python's csv module reads them (UTF-8, the given delimiter and quote).
QList<QStringList> pythonCsvRows(const QString &path, const QString &delimiter, const QString &quote)
{
    // sys.argv[1] is the path, [2] the delimiter, [3] the quote character; an empty quote reads
    // with QUOTE_NONE. newline='' keeps line breaks inside quoted fields part of the field. The
    // rows are printed as JSON.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
        "    if sys.argv[3]:\n"
        "        rows = list(csv.reader(f, delimiter=sys.argv[2], quotechar=sys.argv[3]))\n"
        "    else:\n"
        "        rows = list(csv.reader(f, delimiter=sys.argv[2], quoting=csv.QUOTE_NONE))\n"
        "print(json.dumps(rows))\n");
    QProcess python;
    // QUORVEL_SYSTEM_PYTHON names the interpreter; after -c and the script, the path, delimiter
    // and quote become sys.argv[1..3].
    python.start(QStringLiteral(QUORVEL_SYSTEM_PYTHON), { QStringLiteral("-c"), script, path, delimiter, quote });
    // A timeout or a failing script gives an empty list after logging stderr, so the caller's
    // row-count check fails.
    if (!python.waitForFinished(quorvel::test::hangMs) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    QList<QStringList> rows;
    // Output that is not a JSON array yields no rows.
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

// Turns keys into their translated names, as the export takes its fields by those names.
QStringList tokens(std::initializer_list<const char *> keys)
{
    QStringList list;
    for (const char *key : keys)
        list << tr_(QString::fromLatin1(key));
    return list;
}

} // namespace

class TestMemoWindow : public QObject
{
    Q_OBJECT

private:
    QString m_output;
    // Fixture and data source are built fresh for every test in init(); the source is given the
    // fixture's store.
    std::unique_ptr<CallerlistWindowFixture> m_fixture;
    std::unique_ptr<QVMemoDataSource> m_source;

    QVCallinglist &store() { return m_fixture->store(); }
    QVMemoDataSource &source() { return *m_source; }

    // Stores one memo for profile P and returns what setMemoForProfile returns.
    qint64 addMemo(const QString &number, const QDateTime &date, const QString &subject, const QString &body = {})
    {
        return CallMemos::setMemoForProfile(store(), P, number, date, subject, body);
    }

    // Subjects of the listed memos, in list order.
    QStringList shownSubjects() const
    {
        QStringList subjects;
        for (const MemoRow &memo : m_source->memos())
            subjects << memo.subject;
        return subjects;
    }

    // Anna (named, labelled, in the book), an unnamed caller, and Bob; newest first: Bob, unnamed, Anna.
    void addThree()
    {
        // Only Anna has a person id and a label; 0302222 has no caller entry, so its memo is
        // unnamed.
        m_fixture->insertCaller(QStringLiteral("0301111"), QStringLiteral("Anna Berg"), QStringLiteral("ab-1"),
            QStringLiteral("work"));
        m_fixture->insertCaller(QStringLiteral("0303333"), QStringLiteral("Bob Kurz"));
        addMemo(QStringLiteral("0301111"), CallerlistWindowFixture::local(2025, 6, 1, 9, 0), QStringLiteral("Offer"),
            QStringLiteral("Send the offer\nby Friday"));
        addMemo(QStringLiteral("0302222"), CallerlistWindowFixture::local(2025, 6, 2, 9, 0), QStringLiteral("Who?"));
        addMemo(QStringLiteral("0303333"), CallerlistWindowFixture::local(2025, 6, 3, 9, 0), QStringLiteral("Bike"));
    }

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = quorvel::test::screenshotFolder(QStringLiteral("tst_memowindow"));
        QVERIFY(!m_output.isEmpty());
    }

    void init()
    {
        // Clears the stored toolbar setting so every window starts with the same toolbar.
        UserDefaults::standard().remove(MemoToolbar::identifier);
        m_fixture = std::make_unique<CallerlistWindowFixture>();
        m_source = std::make_unique<QVMemoDataSource>(&m_fixture->store());
    }

    void cleanup()
    {
        // The source goes first, as it refers to the fixture's store.
        m_source.reset();
        m_fixture.reset();
    }

    // --- List, search and details ---

    void listAndDetails()
    {
        addThree();
        // The tester checks the model's answers during every change that follows and reports
        // failures as test failures.
        QAbstractItemModelTester tester(source().tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        source().openMemoWindow();
        QCOMPARE(shownSubjects(), (QStringList { QStringLiteral("Bike"), QStringLiteral("Who?"), QStringLiteral("Offer") }));
        const MemoTableModel &model = *source().tableModel();
        // A memo without a cached name shows its number in the list.
        QCOMPARE(model.index(1, MemoTableModel::Name).data().toString(), QStringLiteral("0302222"));
        QCOMPARE(model.index(0, MemoTableModel::Name).data().toString(), QStringLiteral("Bob Kurz"));
        QCOMPARE(model.index(2, MemoTableModel::Title).data().toString(), QStringLiteral("Offer"));

        // Details fill what the list lacks: "Unknown caller" for a missing name, the label in
        // parentheses after the number.
        const MemoDetails unnamed = source().detailsForRow(1);
        QCOMPARE(unnamed.name, QStringLiteral("Unknown caller"));
        QCOMPARE(unnamed.number, QStringLiteral("0302222"));
        const MemoDetails anna = source().detailsForRow(2);
        QCOMPARE(anna.name, QStringLiteral("Anna Berg"));
        QCOMPARE(anna.number, QStringLiteral("0301111 (work)"));
        QCOMPARE(anna.body, QStringLiteral("Send the offer\nby Friday"));
        QCOMPARE(anna.personId, QStringLiteral("ab-1"));
        // Rows past the end or below zero give empty details.
        QCOMPARE(source().detailsForRow(3), MemoDetails());
        QCOMPARE(source().detailsForRow(-1), MemoDetails());

        // A search shows the first hit's details, whatever was selected before.
        source().setSelectedRows({ 0 });
        source().updateMemoDetails(0);
        source().searchMemo(QStringLiteral("offer"));
        QCOMPARE(shownSubjects(), QStringList { QStringLiteral("Offer") });
        QCOMPARE(source().shownDetails().subject, QStringLiteral("Offer"));
        QCOMPARE(source().selectedRows(), QList<int> { 0 });
        // With no hit the list is empty and the details are cleared.
        source().searchMemo(QStringLiteral("nothing like this"));
        QVERIFY(source().memos().isEmpty());
        QCOMPARE(source().shownDetails(), MemoDetails());
    }

    void openingWithSearch_data()
    {
        // text is the search, ifEmpty is the second argument; shown and rows are read through
        // QTEST. As the rows show, ifEmpty true opens the window even with no hits, false opens it
        // only with a hit or an empty text, which lists all three.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ifEmpty");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("rows");
        QTest::newRow("call monitor, number without memos") << "0309999" << true << true << 0;
        QTest::newRow("call monitor, number with a memo") << "0302222" << true << true << 1;
        QTest::newRow("command, no hit") << "zebra" << false << false << 0;
        QTest::newRow("command, a hit") << "bike" << false << true << 1;
        QTest::newRow("command, empty text") << "" << false << true << 3;
    }

    void openingWithSearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, ifEmpty);
        addThree();
        QSignalSpy shown(&source(), &QVMemoDataSource::windowRequested);
        QSignalSpy field(&source(), &QVMemoDataSource::searchTextSet);
        source().openMemoWindowWithSearchString(text, ifEmpty);
        QTEST(shown.size() == 1, "shown");
        QTEST(int(source().memos().size()), "rows");
        // The search text is set exactly once in every row, whether or not the window opens.
        QCOMPARE(field.size(), 1);
        QCOMPARE(field.first().first().toString(), text);
    }

    void openingClearsTheSearch()
    {
        addThree();
        // An earlier search must not survive the next plain opening.
        source().searchMemo(QStringLiteral("bike"));
        QSignalSpy field(&source(), &QVMemoDataSource::searchTextSet);
        QSignalSpy shown(&source(), &QVMemoDataSource::windowRequested);
        source().openMemoWindow();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(field.size(), 1);
        // Opening without a search sends an empty text to the field and lists all three memos.
        QCOMPARE(field.first().first().toString(), QString());
        QCOMPARE(source().memos().size(), 3);
    }

    // --- Editing and deleting ---

    void editKeepsItsMemoThroughAReload()
    {
        addThree();
        source().openMemoWindow();
        source().searchMemo(QStringLiteral("who"));
        QCOMPARE(source().selectedRows(), QList<int> { 0 });
        // The row id is kept because row indexes change under the open edit sheet.
        const qint64 unnamed = source().memos().first().rowId;
        QVERIFY(source().openMemo());
        QCOMPARE(source().editSheet().subject(), QStringLiteral("Who?"));

        // Another window stores a memo meanwhile: the rows move.
        addMemo(QStringLiteral("0304444"), CallerlistWindowFixture::local(2025, 6, 4, 9, 0), QStringLiteral("Newest"));
        // The notification makes the source reload; the list now has four rows and the edited memo
        // has moved.
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADMEMOS"));
        QCOMPARE(source().memos().size(), 4);

        source().editSheet().setSubject(QStringLiteral("Caller from Spandau"));
        source().editSheet().setBody(QStringLiteral("rang twice"));
        // Closing stores by the memo being edited, so the new memo keeps its subject.
        source().closeMemo();
        QVERIFY(!source().isEditSheetOpen());
        const MemoDetailRow edited = CallMemos::getDetailMemoWithID(store(), unnamed);
        QCOMPARE(edited.subject, QStringLiteral("Caller from Spandau"));
        QCOMPARE(edited.body, QStringLiteral("rang twice"));
        // The profile's memos come newest first, so the first is still "Newest".
        QCOMPARE(CallMemos::getMemosForProfile(store(), P).first().subject, QStringLiteral("Newest"));
        // All memos show again; the search field keeps its text.
        QCOMPARE(source().memos().size(), 4);
        QCOMPARE(source().searchText(), QStringLiteral("who"));
    }

    void editOfAMemoDeletedMeanwhileStoresNothing()
    {
        addThree();
        source().openMemoWindow();
        source().setSelectedRows({ 1 });
        QVERIFY(source().openMemo());
        // The memo open in the sheet (row 1, the unnamed one) is deleted directly in the store.
        CallMemos::deleteMemoWithID(store(), source().memos().at(1).rowId);
        source().editSheet().setSubject(QStringLiteral("lost"));
        source().closeMemo();
        // Closing stored nothing: two memos remain and none is called "lost".
        QCOMPARE(source().memos().size(), 2);
        QVERIFY(!shownSubjects().contains(QStringLiteral("lost")));
    }

    void deleteHitsTheSelectedMemoThroughAReload()
    {
        addThree();
        source().openMemoWindow();
        source().searchMemo(QStringLiteral("bike"));
        source().setSelectedRows({ 0 });
        addMemo(QStringLiteral("0304444"), CallerlistWindowFixture::local(2025, 6, 4, 9, 0), QStringLiteral("Newest"));
        // After the reload the list shows all four memos, newest first, while the search text
        // stays.
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADMEMOS"));
        // Bike is row 1 now, still selected.
        QCOMPARE(source().selectedRows(), QList<int> { 1 });
        // The delete removes the memo the selection followed, not the one at the old row.
        source().deleteMemo();
        QCOMPARE(shownSubjects(),
            (QStringList { QStringLiteral("Newest"), QStringLiteral("Who?"), QStringLiteral("Offer") }));
        QCOMPARE(source().searchText(), QStringLiteral("bike"));
        // After the delete nothing is selected.
        QVERIFY(source().selectedRows().isEmpty());
    }

    void toolbarNeedsExactlyOneRow_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << QList<int> {} << false;
        QTest::newRow("one") << QList<int> { 2 } << true;
        QTest::newRow("two") << QList<int> { 0, 1 } << false;
    }

    void toolbarNeedsExactlyOneRow()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, enabled);
        addThree();
        QVMemoWindow window(source());
        source().openMemoWindow();
        QItemSelectionModel *selection = window.ui()._memoTable->selectionModel();
        // Rows are selected through the view's selection model, and the source's selected rows
        // must follow it.
        for (int row : rows)
            selection->select(source().tableModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(source().selectedRows(), rows);
        // Edit, delete, export and print are enabled only for exactly one selected row.
        for (MemoToolbarItem item : { MemoToolbarItem::Edit, MemoToolbarItem::Delete, MemoToolbarItem::Export,
                 MemoToolbarItem::Print }) {
            QCOMPARE(source().validateToolbarItem(item), enabled);
            QCOMPARE(window.toolbar()->actionFor(item)->isEnabled(), enabled);
        }
        if (!enabled)
            return;
        // Row 2 is Anna's memo, shown in the details.
        QCOMPARE(window.ui()._memoSubject->text(), QStringLiteral("Offer"));
        QCOMPARE(window.ui()._memoNumber->text(), QStringLiteral("0301111 (work)"));
        // Toolbar items act on the selection.
        window.toolbar()->actionFor(MemoToolbarItem::Edit)->trigger();
        QVERIFY(source().isEditSheetOpen());
        QVERIFY(window.editSheet()->isVisible());
        QCOMPARE(window.editSheet()->subjectField()->text(), QStringLiteral("Offer"));
        window.editSheet()->subjectField()->setText(QStringLiteral("Offer sent"));
        // Rejecting the edit sheet still stores the changed subject, as the store check below
        // shows.
        static_cast<QDialog *>(window.editSheet())->reject();
        QVERIFY(!source().isEditSheetOpen());
        // The list is newest first, so the last memo is Anna's oldest one.
        QCOMPARE(CallMemos::getMemosForProfile(store(), P).last().subject, QStringLiteral("Offer sent"));
    }

    // --- Export and printing ---

    void exportReadBack_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("enclosure");
        QTest::addColumn<QString>("note");
        // An empty expectedFirstRow sends the test to the every-field checks further down.
        QTest::addColumn<QByteArray>("expectedText"); // "" when only the read-back is checked
        QTest::addColumn<QStringList>("expectedFirstRow");
        // Every record ends with the delimiter, so the reader gives a trailing empty field.
        QTest::newRow("subject and number, quoted") << tokens({ "subject", "title_number" }) << ";" << "\""
                                                    << "plain"
                                                    << QByteArray("\"Offer\";\"0301111 (work)\";\n")
                                                    << quorvel::testing::strings({ "Offer", "0301111 (work)", "" });
        // A line break, the delimiter and the quote inside an enclosed field survive the
        // read-back.
        QTest::newRow("note with break, delimiter and quote, quoted")
            << tokens({ "note", "title_name" }) << ";" << "\"" << "line one\nsays \"hi\"; then"
            << QByteArray() << quorvel::testing::strings({ "line one\nsays \"hi\"; then", "Anna Berg", "" });
        // Without an enclosure the note's line break is written as a space.
        QTest::newRow("note with break, no enclosure")
            << tokens({ "title_name", "note" }) << "," << "" << "line one\nline two"
            << QByteArray("Anna Berg,line one line two,\n") << quorvel::testing::strings({ "Anna Berg", "line one line two", "" });
        // All five fields and an unknown token, tab-separated with ' as enclosure.
        QTest::newRow("every field, unknown caller")
            << (tokens({ "title_name", "title_number", "title_date", "subject", "note" }) << QStringLiteral("no such"))
            << "\t" << "'" << "it's" << QByteArray() << QStringList();
    }

    void exportReadBack()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, delimiter);
        QFETCH(QString, enclosure);
        QFETCH(QString, note);
        QFETCH(QByteArray, expectedText);
        QFETCH(QStringList, expectedFirstRow);
        m_fixture->insertCaller(QStringLiteral("0301111"), QStringLiteral("Anna Berg"), QStringLiteral("ab-1"),
            QStringLiteral("work"));
        addMemo(QStringLiteral("0301111"), CallerlistWindowFixture::local(2025, 6, 1, 9, 0), QStringLiteral("Offer"), note);
        // The January memo is older, so it is the second record.
        addMemo(QStringLiteral("0302222"), CallerlistWindowFixture::local(2025, 1, 10, 8, 5), QStringLiteral("Who?"),
            QStringLiteral("x"));
        source().openMemoWindow();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memos.csv"));
        QVERIFY(source().exportCSVFileToPath(path, fields, delimiter, enclosure).ok());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QList<QStringList> rows = pythonCsvRows(path, delimiter, enclosure);
        // One record per memo, in list order (the June memo first).
        QCOMPARE(rows.size(), 2);
        if (!expectedText.isEmpty())
            QCOMPARE(text.left(text.indexOf('\n') + 1), expectedText);
        if (!expectedFirstRow.isEmpty()) {
            QCOMPARE(rows.first(), expectedFirstRow);
            return;
        }
        // Every field, then the unknown token adds nothing: five values and the closing delimiter.
        QCOMPARE(rows.at(1), (QStringList { QStringLiteral("Unknown caller"), QStringLiteral("0302222"),
                                 QStringLiteral("2025-01-10 08:05:00 +0100"), QStringLiteral("Who?"), QStringLiteral("x"),
                                 QString() }));
        // The note "it's" comes back whole: the written quote doubling is undone by the reader.
        QCOMPARE(rows.at(0).at(4), QStringLiteral("it's"));
    }

    void dateTokenCarriesTheOffset_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // January gives +0100 and July +0200 for times from local().
        QTest::newRow("winter") << CallerlistWindowFixture::local(2025, 1, 15, 10, 0) << "2025-01-15 10:00:00 +0100";
        QTest::newRow("summer") << CallerlistWindowFixture::local(2025, 7, 15, 23, 59) << "2025-07-15 23:59:00 +0200";
        // 23:30 UTC on 31 December appears as 00:30 local on the next day, with +0100.
        QTest::newRow("given in UTC") << QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC)
                                      << "2026-01-01 00:30:00 +0100";
    }

    void dateTokenCarriesTheOffset()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        addMemo(QStringLiteral("0301111"), date, QStringLiteral("s"));
        source().openMemoWindow();
        // With an empty enclosure the single date field is followed by the delimiter and the
        // newline.
        QCOMPARE(source().exportCSV(tokens({ "title_date" }), QStringLiteral(";"), QString()),
            text + QStringLiteral(";\n"));
    }

    void printingShowsMarkupAsText()
    {
        // Name, subject and body all carry markup that must print as text.
        m_fixture->insertCaller(QStringLiteral("0301111"), QStringLiteral("Anna <i>Berg</i>"));
        addMemo(QStringLiteral("0301111"), CallerlistWindowFixture::local(2025, 6, 1, 9, 0), QStringLiteral("<b>"),
            QStringLiteral("first & second\n<script>x</script>"));
        addMemo(QStringLiteral("0302222"), CallerlistWindowFixture::local(2025, 6, 2, 9, 0), QStringLiteral("Second memo"));
        source().openMemoWindow();
        const QString html = source().printHTML();
        QVERIFY(html.startsWith(QStringLiteral("<html><head></head><body><table border=\"0\"><tbody><tr>")));
        QVERIFY(html.endsWith(QStringLiteral("</tbody></table></body></html>")));
        // Two memos give exactly one separator.
        QCOMPARE(html.count(QStringLiteral("<p><hr noshade size=\"1\"></p>")), 1);
        // The escaped subject sits in its own table cell.
        QVERIFY(html.contains(QStringLiteral("<td>&lt;b&gt;<td>")));
        // The "&" is escaped, the body's line break becomes <br />, and the script tag is escaped.
        QVERIFY(html.contains(QStringLiteral("first &amp; second<br />&lt;script&gt;x&lt;/script&gt;")));
        QVERIFY(html.contains(QStringLiteral("Anna &lt;i&gt;Berg&lt;/i&gt;")));

        // The PDF is kept in the screenshot folder, not in a temporary one.
        const QString pdf = m_output + QStringLiteral("/memos.pdf");
        QVERIFY(MemoPrinting::printHTMLToPdf(html, pdf));
        QProcess text;
        // The text extractor named by QUORVEL_PDFTOTEXT keeps the layout and writes to standard
        // output ("-").
        text.start(QStringLiteral(QUORVEL_PDFTOTEXT), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(text.waitForFinished(quorvel::test::hangMs));
        QCOMPARE(text.exitCode(), 0);
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // The markup shows up in the PDF as literal characters.
        QVERIFY2(printed.contains(QStringLiteral("<b>")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("<script>x</script>")));
        QVERIFY(printed.contains(QStringLiteral("Anna <i>Berg</i>")));
        QVERIFY(printed.contains(QStringLiteral("Second memo")));
    }

    // --- The window ---

    void windowScreenshots()
    {
        addThree();
        QVMemoWindow window(source());
        QSignalSpy shown(&source(), &QVMemoDataSource::windowRequested);
        source().openMemoWindow();
        // The window is built before the opening and is shown by it.
        QVERIFY(window.isVisible());
        window.ui()._memoTable->selectRow(2);
        QCOMPARE(window.ui()._memoName->text(), QStringLiteral("Anna Berg"));
        QCOMPARE(window.ui()._memoNote->toPlainText(), QStringLiteral("Send the offer\nby Friday"));
        // Plain text keeps markup in a caller's name from being rendered.
        QCOMPARE(window.ui()._memoName->textFormat(), Qt::PlainText);
        // Typing into the search field searches.
        window.ui()._memoSearch->setText(QStringLiteral("who"));
        QCOMPARE(source().memos().size(), 1);
        QCOMPARE(window.ui()._memoName->text(), QStringLiteral("Unknown caller"));
        QCOMPARE(window.ui()._memoTable->selectionModel()->selectedRows().size(), 1);
        // Clearing lists all memos again; row 2 is selected anew for the screenshot.
        window.ui()._memoSearch->clear();
        window.ui()._memoTable->selectRow(2);
        // A screen reader names every control, the tool bar included.
        const QStringList nameless = quorvel::test::namelessControls(&window);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("; "))));
        QCOMPARE(window.findChild<MemoToolbar *>()->windowTitle(), tr_(QStringLiteral("accessibleMemoToolbar")));
        QCOMPARE(quorvel::test::saveScreenshot(&window, m_output, QStringLiteral("memo-window"), 10), QString());

        source().openExport();
        QVERIFY(window.exportSheet()->isVisible());
        // The memo export offers five fields in its order.
        QCOMPARE(window.exportSheet()->orderTokens()->count(), 5);
        QCOMPARE(quorvel::test::saveScreenshot(window.exportSheet(), m_output, QStringLiteral("memo-export-sheet"), 3),
            QString());
        QTemporaryDir dir;
        window.exportSheet()->exportCSVFileToPath(dir.filePath(QStringLiteral("all.csv")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("all.csv"))));
        // A path in a missing folder writes nothing and fills the message field.
        window.exportSheet()->exportCSVFileToPath(dir.filePath(QStringLiteral("missing/folder/all.csv")));
        QVERIFY(!window.exportSheet()->messageField()->text().isEmpty());
        // Rejecting closes the export sheet before the edit sheet is opened.
        static_cast<QDialog *>(window.exportSheet())->reject();

        // The edit sheet opens on the selected row 2 and is closed again after its screenshot.
        QVERIFY(source().openMemo());
        QCOMPARE(quorvel::test::saveScreenshot(window.editSheet(), m_output, QStringLiteral("memo-edit-sheet"), 3),
            QString());
        source().closeMemo();
    }
};

QTEST_MAIN(TestMemoWindow)
#include "tst_memowindow.moc"
