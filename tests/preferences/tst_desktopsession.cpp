// The desktop's side of the general pane: the autostart entry and the applications for "callto"
// links, checked with the desktop's own tools (desktop-file-validate, xdg-mime).
#include "DesktopEntries.h"
#include "DesktopFiles.h"
#include "LoginItem.h"
#include "SchemeHandlers.h"
#include "TextEditorLauncher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Runs a tool; its standard output, or a null array when it failed.
QByteArray run(const QString &program, const QStringList &arguments, QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout, a crash or a nonzero exit status all give a null array, so callers tell failure
    // by isNull().
    if (!process.waitForFinished(quorvel::test::hangMs) || process.exitStatus() != QProcess::NormalExit)
        return QByteArray();
    const QByteArray output = process.readAllStandardOutput();
    // Standard error comes first, then standard output. It is filled before the exit code is
    // checked, so the messages are available even when the tool failed.
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError() + output);
    if (process.exitCode() != 0)
        return QByteArray();
    // A successful run with no output still returns a non-null empty array, which keeps it apart
    // from the null array that means failure.
    return output.isNull() ? QByteArray("") : output;
}

} // namespace

class DesktopSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Points the system data folders at the sandbox's /system tree, where calltoHandlers
        // writes system-wide applications. Clearing the config dirs and the desktop name keeps the
        // machine's own configuration and any desktop-specific mimeapps lists out of the lookups.
        qputenv("XDG_DATA_DIRS", QByteArray(qgetenv("QUORVEL_TEST_SANDBOX") + "/system"));
        qunsetenv("XDG_CONFIG_DIRS");
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    // Exec values follow the desktop entry quoting rules. Paths with reserved characters are
    // quoted, and a quote, dollar or backslash inside the quotes gets a backslash. The whole value
    // is then string-escaped again, which doubles each backslash. A lone % becomes %% and needs no
    // quotes. For example, a"b$c becomes "a\\"b\\$c" in the file.
    void autostartEntry_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain path") << "/usr/bin/quorvel" << "/usr/bin/quorvel";
        QTest::newRow("blank") << "/opt/My Apps/quorvel" << "\"/opt/My Apps/quorvel\"";
        QTest::newRow("quote and dollar") << "/opt/a\"b$c/quorvel" << "\"/opt/a\\\\\"b\\\\$c/quorvel\"";
        QTest::newRow("backslash") << "/opt/a\\b/quorvel" << "\"/opt/a\\\\\\\\b/quorvel\"";
        QTest::newRow("percent sign") << "/opt/100%/quorvel" << "/opt/100%%/quorvel";
    }

    void autostartEntry()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        // Each row must start with no entry. The end of the test removes its own entry so the next
        // row can start clean.
        QVERIFY(!LoginItem::willStartAtLogin());
        const Result<bool> added = LoginItem::addAppAsLoginItem(program);
        QVERIFY2(added.ok(), qPrintable(added.message()));
        const QString file = LoginItem::autostartFile();
        // The file always lands under XDG_CONFIG_HOME/autostart with the same name, whatever the
        // program path is.
        QCOMPARE(file, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/quorvel.desktop"));
        QVERIFY(LoginItem::willStartAtLogin());

        QString problems;
        const QByteArray validated = run(QStringLiteral("desktop-file-validate"), { file }, &problems);
        // problems holds both streams, so the validator must exit normally and print nothing at
        // all.
        QVERIFY2(!validated.isNull() && problems.trimmed().isEmpty(), qPrintable(problems));
        const auto entry = DesktopEntries::readGroups(file).value(QStringLiteral("Desktop Entry"));
        // The raw Exec string as stored is compared, which checks the escaping itself and not only
        // its decoded result.
        QCOMPARE(entry.value(QStringLiteral("Exec")), exec);
        // Read back as a desktop would start it: the program exactly.
        QCOMPARE(TextEditorLauncher::commandLine(entry.value(QStringLiteral("Exec")), QStringLiteral("/x")).value(0),
            program);

        QVERIFY(LoginItem::deleteAppFromLoginItem().ok());
        // Removal deletes the file instead of leaving a disabled entry behind.
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!LoginItem::willStartAtLogin());
        // Removing what is not there is no failure.
        QVERIFY(LoginItem::deleteAppFromLoginItem().ok());
    }

    void switchedOffEntryDoesNotStart()
    {
        QVERIFY(LoginItem::addAppAsLoginItem(QStringLiteral("/usr/bin/quorvel")).ok());
        // Appending Hidden=true switches the entry off while the file stays in place.
        // willStartAtLogin must read the key, not just check that the file exists.
        QVERIFY(writeFile(LoginItem::autostartFile(), readFile(LoginItem::autostartFile()) + "Hidden=true\n"));
        QVERIFY(!LoginItem::willStartAtLogin());
        // Removed so the next test starts with no autostart entry.
        QVERIFY(LoginItem::deleteAppFromLoginItem().ok());
    }

    void calltoHandlers()
    {
        // A shared head; each file below adds its own Name and MimeType lines.
        const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=true %u\n";
        QVERIFY(writeFile(sandbox() + QStringLiteral("/data/applications/softphone.desktop"),
            entry + "Name=Softphone\nName[de]=Telefon\nMimeType=text/plain;x-scheme-handler/callto;\n"));
        QVERIFY(writeFile(sandbox() + QStringLiteral("/system/applications/vendor/dialer.desktop"),
            entry + "Name=Dialer\nMimeType=x-scheme-handler/callto\n"));
        QVERIFY(writeFile(sandbox() + QStringLiteral("/system/applications/browser.desktop"),
            entry + "Name=Browser\nMimeType=x-scheme-handler/http;\n"));
        QVERIFY(writeFile(sandbox() + QStringLiteral("/system/applications/gone.desktop"),
            entry + "Name=Gone\nHidden=true\nMimeType=x-scheme-handler/callto;\n"));

        // Only the two callto applications are expected, in this order. The one in vendor/ gets
        // the id vendor-dialer.desktop because subfolders turn into a dash prefix. A MimeType line
        // without a trailing semicolon still counts. The http-only browser and the Hidden entry
        // are left out.
        QCOMPARE(SchemeHandlers::installedHandlers(QStringLiteral("callto")),
            strings({ "softphone.desktop", "vendor-dialer.desktop" }));
        QCOMPARE(SchemeHandlers::displayNameForFile(SchemeHandlers::applicationFile(QStringLiteral("vendor-dialer.desktop"))),
            QStringLiteral("Dialer"));
        // An unknown id gives an empty path. With no mimeapps.list written yet, there is no
        // default handler either.
        QCOMPARE(SchemeHandlers::applicationFile(QStringLiteral("missing.desktop")), QString());
        QCOMPARE(SchemeHandlers::defaultHandler(QStringLiteral("callto")), QString());

        // The user's list with other settings that must survive the change.
        const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
        // The comment line, the Added and Removed groups and the other default must all come
        // through the edit byte for byte.
        QVERIFY(writeFile(list,
            "# kept\n[Added Associations]\nx-scheme-handler/callto=softphone.desktop;\n\n"
            "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/callto=vendor-dialer.desktop\n\n"
            "[Removed Associations]\ntext/plain=softphone.desktop;\n"));
        QCOMPARE(SchemeHandlers::defaultHandler(QStringLiteral("callto")), QStringLiteral("vendor-dialer.desktop"));

        // Only the callto line in Default Applications changes; the same id listed in the other
        // groups is left alone.
        QVERIFY(SchemeHandlers::setDefaultHandler(QStringLiteral("callto"), QStringLiteral("softphone.desktop")).ok());
        QCOMPARE(readFile(list),
            QByteArray("# kept\n[Added Associations]\nx-scheme-handler/callto=softphone.desktop;\n\n"
                       "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/callto=softphone.desktop\n\n"
                       "[Removed Associations]\ntext/plain=softphone.desktop;\n"));
        QCOMPARE(SchemeHandlers::defaultHandler(QStringLiteral("callto")), QStringLiteral("softphone.desktop"));
        // xdg-mime reads the rewritten list and reports the same default; trimmed() drops its
        // trailing newline.
        QCOMPARE(run(QStringLiteral("xdg-mime"), strings({ "query", "default", "x-scheme-handler/callto" })).trimmed(),
            QByteArray("softphone.desktop"));
    }

    // The same edit of mimeapps.list as xdg-mime makes.
    void editOfTheList_data()
    {
        // An empty before means there is no file. A missing group is appended after a blank line.
        // A missing key is appended at the end of its group, ahead of the blank line before the
        // next group. An existing key is replaced in place, and a key in another group is left as
        // it is.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("no file") << "" << "[Default Applications]\nx-scheme-handler/callto=a.desktop\n";
        QTest::newRow("no group") << "[Added Associations]\ntext/plain=b.desktop;\n"
                                  << "[Added Associations]\ntext/plain=b.desktop;\n\n[Default Applications]\n"
                                     "x-scheme-handler/callto=a.desktop\n";
        QTest::newRow("group without the type")
            << "[Default Applications]\ntext/html=b.desktop\n\n[Other]\nk=v\n"
            << "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/callto=a.desktop\n\n[Other]\nk=v\n";
        QTest::newRow("type replaced") << "[Default Applications]\nx-scheme-handler/callto=b.desktop\ntext/html=c.desktop\n"
                                       << "[Default Applications]\nx-scheme-handler/callto=a.desktop\ntext/html=c.desktop\n";
        QTest::newRow("type only in another group")
            << "[Added Associations]\nx-scheme-handler/callto=b.desktop;\n[Default Applications]\n"
            << "[Added Associations]\nx-scheme-handler/callto=b.desktop;\n[Default Applications]\n"
               "x-scheme-handler/callto=a.desktop\n";
    }

    void editOfTheList()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The pure text edit is checked first, with no file involved.
        QCOMPARE(SchemeHandlers::withDefault(before, QStringLiteral("x-scheme-handler/callto"), QStringLiteral("a.desktop")),
            after);
        // xdg-mime, given the same file, writes the same.
        const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
        // The old list is removed so the "no file" row really starts without one; removing a
        // missing file is ignored.
        QFile::remove(list);
        if (!before.isEmpty())
            QVERIFY(writeFile(list, before.toUtf8()));
        // A non-null result means xdg-mime exited with status 0.
        QVERIFY(!run(QStringLiteral("xdg-mime"), strings({ "default", "a.desktop", "x-scheme-handler/callto" })).isNull());
        // Trimmed on both sides so a difference only in trailing newlines does not count.
        QCOMPARE(QString::fromUtf8(readFile(list)).trimmed(), after.trimmed());
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "tst_desktopsession.moc"
