// CSV export read back by Python's csv module, and the web-app data files run in Node.js.
#include "CallListExport.h"
#include "CallinglistFixture.h"
#include "Clock.h"
#include "LocalizedStrings.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Every export runs for profile "1", the profile of the preferences that init makes current.
const QString P = QStringLiteral("1");
// Starts with a double quote and holds a closing script tag, so one value checks the string
// escaping and that no literal closing tag reaches a data file.
const QString hostileName = QStringLiteral("\"</script><script>alert(1)</script>");

// Titles come from the localized strings; initTestCase sets English so the expected title lines
// stay the same.
QString title(const char *key)
{
    return methods::localizedStringForKey(QString::fromLatin1(key));
}

// Rows of a CSV text as Python's csv module reads them.
QJsonArray readCsv(const QString &text, const QString &delimiter, const QString &enclosure)
{
    // Runs Python's csv reader on the text given on standard input and returns its rows as JSON
    // arrays of strings; an empty array stands for a failed run or timeout, which the callers' row
    // counts then catch.
    QProcess python;
    // Without an enclosure the reader uses QUOTE_NONE; a double quote is still passed as the quote
    // argument so the script always gets both arguments.
    const QString quoting = enclosure.isEmpty()
        ? QStringLiteral("quoting=csv.QUOTE_NONE")
        : QStringLiteral("quotechar=sys.argv[2], doublequote=True");
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, io, json, sys\n"
                           "rows = list(csv.reader(io.StringIO(sys.stdin.read(), newline=''), delimiter=sys.argv[1], %1))\n"
                           "print(json.dumps(rows))")
                .arg(quoting),
            delimiter, enclosure.isEmpty() ? QStringLiteral("\"") : enclosure });
    python.write(text.toUtf8());
    // Closing the write channel ends standard input, so sys.stdin.read() returns instead of
    // waiting until the hang limit.
    python.closeWriteChannel();
    if (!python.waitForFinished(quorvel::test::hangMs) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The variables a data file defines, as Node.js sees them after running it.
QJsonObject runInNode(const QString &path, const QString &names)
{
    // Runs the file in a fresh vm context, where top-level var declarations become properties of
    // the context object, then prints the requested names as one JSON object. The script exits
    // with 2 unless the file starts with the bytes FF FE, and slice(1) drops the byte order mark
    // after the UTF-16LE decode. A failure or timeout gives an empty object.
    QProcess node;
    node.start(QStringLiteral("node"),
        { QStringLiteral("-e"),
            QStringLiteral("const fs = require('fs'), vm = require('vm');\n"
                           "const bytes = fs.readFileSync(process.argv[1]);\n"
                           "if (bytes[0] !== 0xff || bytes[1] !== 0xfe) { console.error('no BOM'); process.exit(2); }\n"
                           "const context = {};\n"
                           "vm.runInNewContext(bytes.toString('utf16le').slice(1), context);\n"
                           "const out = {};\n"
                           "for (const name of process.argv[2].split(',')) out[name] = context[name];\n"
                           "console.log(JSON.stringify(out));"),
            path, names });
    if (!node.waitForFinished(quorvel::test::hangMs) || node.exitCode() != 0) {
        qWarning() << node.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
}

// Gives an empty text when the file cannot be opened and the text "<no BOM>" when it lacks the FF
// FE mark, so either case fails an exact comparison; otherwise it decodes the rest as UTF-16, the
// division dropping an odd last byte.
QString readUtf16File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xff\xfe"))
        return QStringLiteral("<no BOM>");
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

} // namespace

class TestCallExport : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<QVPreferences> m_location;
    // Lives for the whole test case, so init deletes the data files a previous test left in it.
    QTemporaryDir m_folder;

private slots:
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    void init()
    {
        // A fresh profile-1 location for each test; its date format is why exported dates read
        // day.month.year hours:minutes.
        m_location = QVPreferences::initWithProfileID(1);
        m_location->setDateFormatString(QStringLiteral("dd.MM.yyyy HH:mm"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_location);
        // Switches the web-app export on into the test folder and drops any after-export script,
        // which only missingFolderStillRunsTheScript sets.
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportState"), true);
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportPath"), m_folder.path());
        UserDefaults::standard().remove(QStringLiteral("iPhoneExportScript"));
        QFile::remove(m_folder.filePath(QStringLiteral("data.js")));
        QFile::remove(m_folder.filePath(QStringLiteral("currentdata.js")));
    }

    // Clears the current preferences so no test's location leaks into the next.
    void cleanup() { QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr); }

    void csvExactText()
    {
        CallinglistFixture f;
        f.insertCall(1, 1, CallinglistFixture::local(2026, 12, 14, 9, 12), QStringLiteral("0301"));
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 13, 8, 5), QStringLiteral("0302"));
        f.insertCaller(QStringLiteral("0301"), QStringLiteral("Erika"));
        // Both calls belong to profile 1; the older one, inserted second, is written first, and
        // the number without a cached name gets an empty enclosed field.
        const QString text = CallListExport::exportCallsFromListForProfile(f.store(), P, ExportAll,
            { title("title_date"), title("title_name"), title("title_number") }, QStringLiteral(";"),
            QStringLiteral("\""));
        // A line of titles first; the delimiter between fields only.
        QCOMPARE(text,
            QStringLiteral("\"%1\";\"%2\";\"%3\"\n").arg(title("title_date"), title("title_name"), title("title_number"))
                + QStringLiteral("\"13.12.2026 08:05\";\"\";\"0302\"\n\"14.12.2026 09:12\";\"Erika\";\"0301\"\n"));
        // Without a known field there is nothing to write.
        QCOMPARE(CallListExport::exportCallsFromListForProfile(
                     f.store(), P, ExportAll, { QStringLiteral("no such field") }, QStringLiteral(";"), QString()),
            QString());
    }

    void csvReadBack_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("enclosure");
        QTest::newRow("; and double quote") << ";" << "\"";
        QTest::newRow(", and single quote") << "," << "'";
        QTest::newRow("tab and double quote") << "\t" << "\"";
        // The name used without an enclosure holds no delimiter or quote, since nothing could
        // enclose it.
        QTest::newRow("; without enclosure") << ";" << "";
    }

    void csvReadBack()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, enclosure);
        CallinglistFixture f;
        // State 3 with extension, line and duration set, so every column of the export has a value
        // to check.
        f.insertCall(1, 3, CallinglistFixture::local(2026, 12, 14, 9, 12), QStringLiteral("0301"),
            QStringLiteral("Fon 1"), QStringLiteral("5551"), QStringLiteral("1:02"));
        // A name with both kinds of quote and every delimiter only where an enclosure keeps it.
        const QString name = enclosure.isEmpty() ? QStringLiteral("Hans Meyer") : QStringLiteral("Meyer; \"Big\", 'Hans'\tX");
        f.insertCaller(QStringLiteral("0301"), name, QStringLiteral("ab"), QStringLiteral("mobile"));
        // The ninth title names no field; rows are compared with the first eight only, so an
        // unknown title adds no column to the title line or the call line.
        const QStringList titles = { title("title_callstate"), title("title_name"), title("title_number"),
            title("title_extension"), title("title_line"), title("title_duration"), title("title_label"),
            title("title_date"), QStringLiteral("no such field") };
        const QString text
            = CallListExport::exportCallsFromListForProfile(f.store(), P, ExportAll, titles, delimiter, enclosure);
        // Reading back through a real CSV parser checks the quoting: enclosed delimiters, doubled
        // quotes and tabs must come back as the original name.
        const QJsonArray rows = readCsv(text, delimiter, enclosure);
        // The title line and the one call; any trailing empty line would have shown as a third
        // row.
        QCOMPARE(rows.size(), 2);
        const auto valuesOf = [](const QJsonArray &row) {
            QStringList values;
            for (const QJsonValue &v : row)
                values << v.toString();
            return values;
        };
        // The title line, in the order the titles were given.
        QCOMPARE(valuesOf(rows.first().toArray()), titles.first(8));
        // The state as its list's name; no empty field after the last.
        QCOMPARE(valuesOf(rows.at(1).toArray()),
            QStringList({ QStringLiteral("Outgoing"), name, QStringLiteral("0301"), QStringLiteral("Fon 1"),
                QStringLiteral("5551"), QStringLiteral("1:02"), QStringLiteral("mobile"),
                QStringLiteral("14.12.2026 09:12") }));
    }

    // Filters 1 to 3 pick calls by state; 4 and 7 fall back to all calls; 5 lists no call here
    // after the body calls unsetlastSavedDateForNewCalls; 6 is the one smart list the body
    // creates.
    void csvLists_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << 0 << "0301 0302 0303";
        QTest::newRow("incoming") << 1 << "0301";
        QTest::newRow("missed") << 2 << "0302";
        QTest::newRow("outgoing") << 3 << "0303";
        QTest::newRow("separator item") << 4 << "0301 0302 0303";
        QTest::newRow("new calls") << 5 << "";
        QTest::newRow("first smart list (missed)") << 6 << "0302";
        QTest::newRow("no such smart list") << 7 << "0301 0302 0303";
    }

    void csvLists()
    {
        QFETCH(int, filter);
        QFETCH(QString, expected);
        CallinglistFixture f;
        f.insertCall(1, 1, CallinglistFixture::local(2026, 12, 1), QStringLiteral("0301"));
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 2), QStringLiteral("0302"));
        f.insertCall(1, 3, CallinglistFixture::local(2026, 12, 3), QStringLiteral("0303"));
        // Profile 2's call never appears, whatever the filter.
        f.insertCall(2, 1, CallinglistFixture::local(2026, 12, 3), QStringLiteral("0399"));
        // A smart list for profile 1 whose condition picks the state-2 call, as the expected 0302
        // for filter 6 shows.
        f.store().insertSmartList(P, QStringLiteral("missed"), { SmartCondition { 6, 2, QString() } });
        f.store().unsetlastSavedDateForNewCalls();
        const QString text = CallListExport::exportCallsFromListForProfile(
            f.store(), P, filter, { title("title_number") }, QStringLiteral(";"), QString());
        // SkipEmptyParts drops the empty piece after the final line break; for filter 5 only the
        // title line is left.
        QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), title("title_number"));
        QCOMPARE(lines.join(u' '), expected);
    }

    void dataJsInNode()
    {
        CallinglistFixture f;
        // The manual clock fixes the minute that refreshData reports.
        ManualClock clock(CallinglistFixture::local(2026, 12, 15, 10, 30));
        ScopedClock scoped(&clock);
        // Three state-1 calls a day apart, then two state-2 calls: five calls over three lists.
        for (int i = 0; i < 3; ++i)
            f.insertCall(1, 1, CallinglistFixture::local(2026, 12, 1 + i), QStringLiteral("030%1").arg(i));
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 10), QStringLiteral("0310"));
        // A backslash in the extension and a line break in the line check the string escaping as
        // Node reads it back.
        f.insertCall(1, 2, CallinglistFixture::local(2026, 12, 11, 8, 15), QStringLiteral("0311"), QStringLiteral("Fon\\1"),
            QStringLiteral("line\n2"));
        f.insertCaller(QStringLiteral("0311"), hostileName);
        QVERIFY(CallListExport::exportiPhoneCallerlistForProfile(f.store(), P));

        const QString path = m_folder.filePath(QStringLiteral("data.js"));
        // Checked on the raw text: the escaping must leave no literal closing tag, while Node
        // still reads the name unchanged below.
        QVERIFY(!readUtf16File(path).contains(QStringLiteral("</script>")));
        const QJsonObject vars = runInNode(path, QStringLiteral("refreshData,calldata"));
        QCOMPARE(vars.value(QStringLiteral("refreshData")).toString(), QStringLiteral("15.12.2026 10:30"));
        const QJsonArray lists = vars.value(QStringLiteral("calldata")).toArray();
        // Four lists: state 1, state 3, state 2 and all calls, as the sizes 3, 0, 2 and 5 here and
        // the exact text of the next test show.
        QCOMPARE(lists.size(), 4);
        QCOMPARE(lists.at(0).toArray().size(), 3);
        QCOMPARE(lists.at(1).toArray().size(), 0);
        QCOMPARE(lists.at(2).toArray().size(), 2);
        QCOMPARE(lists.at(3).toArray().size(), 5);
        // Lists run newest first, so the first of all calls is the 08:15 call with the escaped
        // name and fields.
        const QJsonObject newest = lists.at(3).toArray().first().toObject();
        // Every value comes back as text, the state included.
        const QJsonObject expected = {
            { QStringLiteral("date"), QStringLiteral("11.12.2026 08:15") },
            { QStringLiteral("name"), hostileName },
            { QStringLiteral("number"), QStringLiteral("0311") },
            { QStringLiteral("extension"), QStringLiteral("Fon\\1") },
            { QStringLiteral("line"), QStringLiteral("line\n2") },
            { QStringLiteral("duration"), QStringLiteral("0:01") },
            { QStringLiteral("state"), QStringLiteral("2") },
        };
        QCOMPARE(newest, expected);
        // The same object heads the state-2 list.
        QCOMPARE(lists.at(2).toArray().first().toObject(), expected);
    }

    void dataJsExactTextAndLatestFifty()
    {
        CallinglistFixture f;
        ManualClock clock(CallinglistFixture::local(2026, 12, 15, 10, 30));
        ScopedClock scoped(&clock);
        f.insertCall(1, 3, CallinglistFixture::local(2026, 12, 1, 9, 0), QStringLiteral("0301"), QStringLiteral("Fon"),
            QStringLiteral("5551"), QStringLiteral("0:07"));
        // The exact text: one var per value, each list first set to new Object() and then to an
        // array literal, keys unquoted and values in double quotes, and no line break after the
        // last statement.
        QCOMPARE(CallListExport::callsScript(f.store(), P),
            QStringLiteral("var refreshData = \"15.12.2026 10:30\";\nvar calldata = new Array();\n"
                           "calldata[0] = new Object();\ncalldata[0] = [];\n"
                           "calldata[1] = new Object();\ncalldata[1] = [{ date:\"01.12.2026 09:00\", name:\"\", "
                           "number:\"0301\", extension:\"Fon\", line:\"5551\", duration:\"0:07\", state:\"3\"}];\n"
                           "calldata[2] = new Object();\ncalldata[2] = [];\n"
                           "calldata[3] = new Object();\ncalldata[3] = [{ date:\"01.12.2026 09:00\", name:\"\", "
                           "number:\"0301\", extension:\"Fon\", line:\"5551\", duration:\"0:07\", state:\"3\"}];"));
        // Sixty older state-4 calls a minute apart make 61 in all; the all-calls list keeps 50,
        // and the 09:00 call, newer than all sixty, stays first.
        for (int i = 0; i < 60; ++i)
            f.insertCall(1, 4, CallinglistFixture::local(2026, 11, 1).addSecs(i * 60), QStringLiteral("0302"));
        QVERIFY(CallListExport::exportiPhoneCallerlistForProfile(f.store(), P));
        const QJsonArray lists
            = runInNode(m_folder.filePath(QStringLiteral("data.js")), QStringLiteral("calldata"))
                  .value(QStringLiteral("calldata"))
                  .toArray();
        QCOMPARE(lists.at(3).toArray().size(), 50);
        QCOMPARE(lists.at(1).toArray().size(), 1); // state 4 is only among all calls
        QCOMPARE(lists.at(3).toArray().first().toObject().value(QStringLiteral("number")).toString(),
            QStringLiteral("0301"));
    }

    void currentDataJs()
    {
        const QString path = m_folder.filePath(QStringLiteral("currentdata.js"));
        // With no calls the file holds just the two statements, the list set to an empty array.
        CallListExport::exportCurrentCallsForiPhone({});
        QCOMPARE(readUtf16File(path), QStringLiteral("var currentdata = new Array();\ncurrentdata = [];"));
        // Entries are positional: the name is the third item and the line the sixth. The second
        // entry stops after its third item, and its missing extension comes out as an empty text.
        CallListExport::exportCurrentCallsForiPhone(
            { { QStringLiteral("x"), QStringLiteral("14.12.2026 09:12"), hostileName, QStringLiteral("0301"),
                  QStringLiteral("Fon 1"), QStringLiteral("5551") },
                { QStringLiteral("x"), QStringLiteral("d2"), QStringLiteral("n2") } });
        const QJsonArray calls = runInNode(path, QStringLiteral("currentdata")).value(QStringLiteral("currentdata")).toArray();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).toObject().value(QStringLiteral("name")).toString(), hostileName);
        QCOMPARE(calls.at(0).toObject().value(QStringLiteral("line")).toString(), QStringLiteral("5551"));
        QCOMPARE(calls.at(1).toObject().value(QStringLiteral("extension")).toString(), QString());

        // Switched off: nothing at all.
        QFile::remove(path);
        // Switches the web-app export off, so the next call must write nothing.
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportState"), false);
        CallListExport::exportCurrentCallsForiPhone({});
        QVERIFY(!QFile::exists(path));
    }

    void missingFolderStillRunsTheScript()
    {
        CallinglistFixture f;
        f.insertCall(1, 1, CallinglistFixture::local(2026, 12, 1), QStringLiteral("0301"));
        QTemporaryDir scripts;
        const QString marker = scripts.filePath(QStringLiteral("ran"));
        const QString script = scripts.filePath(QStringLiteral("after-export"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script only touches a marker file, so the marker proves it ran.
        file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        file.close();
        // Owner read, write and execute: the export runs the file itself, which needs the execute
        // bit.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportScript"), script);
        // The export folder does not exist, so the export returns false and writes no file.
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportPath"), m_folder.filePath(QStringLiteral("gone")));
        QVERIFY(!CallListExport::exportiPhoneCallerlistForProfile(f.store(), P));
        // Polled up to the hang limit, since the marker may appear only after the export has
        // returned.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), quorvel::test::hangMs);
        QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("gone/data.js"))));
    }

    void javaScriptStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Erika 0301" << "\"Erika 0301\"";
        // Quote and backslash are each preceded by a backslash, and the whole value is enclosed in
        // double quotes.
        QTest::newRow("quote and backslash") << "a\"b\\c" << "\"a\\\"b\\\\c\"";
        QTest::newRow("line breaks") << "a\nb\rc" << "\"a\\nb\\rc\"";
        QTest::newRow("tag") << "</script>" << "\"\\u003c/script>\"";
    }

    void javaScriptStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CallListExport::javaScriptString(text), expected);
    }
};

QTEST_MAIN(TestCallExport)
#include "tst_callexport.moc"
