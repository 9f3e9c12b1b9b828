// Files from the router opened outside Quorvel: only a file that is what it claims goes to the
// desktop's application for its kind, and never to a program chosen by the file's content.
#include "LocalizedStrings.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Creates the parent directories, requires that every byte is written, then sets the permissions.
// A QVERIFY failure returns only from this helper, so the test is marked failed but the caller
// carries on.
void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

} // namespace

// Tests Workspace::openDocument against a fake desktop built inside a temporary directory.
class TestOpenDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // The file the fake PDF viewer writes its arguments to. It exists only if the viewer actually
    // ran.
    QString m_record;

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        // A desktop whose PDF viewer records what it was started with; xdg-open is not on the path,
        // so nothing can reach it.
        const QString root = m_root.path();
        // The XDG variables point at the temporary root, so only the .desktop files and
        // mimeapps.list written below decide which application handles a type. The DIRS entries
        // point at a directory that is never created.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/none")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/none")));
        qputenv("PATH", "/nonexistent");
        m_record = root + QStringLiteral("/opened.txt");
        // The space in the viewer's path has to survive the quoted Exec line for the viewer to
        // start.
        const QString viewer = root + QStringLiteral("/bin/pdf viewer");
        // The script writes its arguments to a .part file and then renames it, so the test never
        // reads a half-written record.
        writeFile(viewer,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(m_record) + ".part\"\n/bin/mv \""
                + QFile::encodeName(m_record) + ".part\" \"" + QFile::encodeName(m_record) + "\"\n",
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // mimeapps.list maps application/pdf to this viewer, and shell scripts and HTML to the
        // runner. The runner's only effect is to create "ran".
        writeFile(root + QStringLiteral("/data/applications/viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\nMimeType=application/pdf;\nExec=\"" + QFile::encodeName(viewer)
                + "\" %f\n");
        // A handler for scripts and pages that must never be reached.
        writeFile(root + QStringLiteral("/data/applications/runner.desktop"),
            "[Desktop Entry]\nType=Application\nName=Runner\nExec=/bin/sh -c 'touch " + QFile::encodeName(root)
                + "/ran' %f\n");
        writeFile(root + QStringLiteral("/config/mimeapps.list"),
            "[Default Applications]\napplication/pdf=viewer.desktop;\napplication/x-shellscript=runner.desktop;\n"
            "text/html=runner.desktop;\n");
    }

    void onlyWhatItClaims_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("opened");
        // The columns are the fax's bytes, whether the fax is a symbolic link to a file holding
        // them, and whether opening should succeed. Only a regular file that starts with the PDF
        // header is opened. A header found further in, empty content and a link are all refused.
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n") << false << true;
        QTest::newRow("a shell script") << QByteArray("#!/bin/sh\ntouch /tmp/owned\n") << false << false;
        QTest::newRow("a web page") << QByteArray("<!DOCTYPE html><html><script>alert(1)</script>") << false << false;
        QTest::newRow("PDF further in") << QByteArray("<html>%PDF-1.4") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("a link to a PDF") << QByteArray("%PDF-1.7\n") << true << false;
    }

    void onlyWhatItClaims()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, link);
        QFETCH(bool, opened);
        QFile::remove(m_record);
        // The record and the fax are removed first, so each row starts without leftovers from the
        // previous one.
        const QString fax = m_root.filePath(QStringLiteral("data/Quorvel/.fax.pdf"));
        QFile::remove(fax);
        if (link) {
            const QString real = m_root.filePath(QStringLiteral("elsewhere.pdf"));
            writeFile(real, content);
            QVERIFY(QDir().mkpath(QFileInfo(fax).absolutePath()));
            QVERIFY(QFile::link(real, fax));
        } else {
            writeFile(fax, content);
        }
        // A refused file yields a message built from the description passed in, "The fax". In
        // every row the runner's "ran" marker must be absent.
        const Result<void> result = Workspace::openDocument(fax, Workspace::pdfDocument(), QStringLiteral("The fax"));
        QCOMPARE(result.ok(), opened);
        if (opened) {
            // The viewer runs as a separate process, so QTRY_VERIFY polls until the renamed record
            // appears. Its single line must be the fax path handed over through %f.
            QTRY_VERIFY(QFileInfo::exists(m_record));
            QFile record(m_record);
            QVERIFY(record.open(QIODevice::ReadOnly));
            QCOMPARE(record.readAll(), QFile::encodeName(fax) + '\n');
        } else {
            QCOMPARE(result.message(), QStringLiteral("The fax from the router is not a PDF document, so it was not opened."));
            QVERIFY(!QFileInfo::exists(m_record));
        }
        QVERIFY(!QFileInfo::exists(m_root.filePath(QStringLiteral("ran"))));
    }

    void withoutAViewerItSaysSo()
    {
        // Rewrites mimeapps.list so that PDF maps to a desktop file that does not exist.
        // openDocument must then fail with code 2 and a message that mentions PDF.
        writeFile(m_root.filePath(QStringLiteral("config/mimeapps.list")), "[Default Applications]\napplication/pdf=gone.desktop;\n");
        const QString fax = m_root.filePath(QStringLiteral("fax.pdf"));
        writeFile(fax, "%PDF-1.4\n");
        const Result<void> result = Workspace::openDocument(fax, Workspace::pdfDocument(), QStringLiteral("The fax"));
        QVERIFY(!result.ok());
        QCOMPARE(result.code(), 2);
        QVERIFY(result.message().contains(QStringLiteral("PDF")));
    }
};

QTEST_GUILESS_MAIN(TestOpenDocument)
#include "tst_opendocument.moc"
