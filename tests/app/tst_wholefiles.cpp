// Files the program replaces or writes for the user are never left half written. Each kind of
// write runs in a child process (this program, started with "--write <kind> <file>"), which
// stops in the middle of its first write to that file (or to a temporary file beside it) and is
// then killed with SIGKILL. Afterwards the file must be the earlier one, whole, or absent.
// Every kind also runs once to its end, to show that the child really writes that file.
#include "CallListExport.h"
#include "CallMemos.h"
#include "CallerlistWindowFixture.h"
#include "ExportSheetController.h"
#include "FtpServer.h"
#include "KWGetPDF.h"
#include "KWGetVoicemail.h"
#include "MemoPrinting.h"
#include "PropertyList.h"
#include "QVMemoDataSource.h"
#include "RVBoxConnectionHelper.h"
#include "RouterFixture.h"
#include "ScriptActions.h"
#include "ScriptPaneController.h"
#include "ScriptUpdates.h"
#include "SpeexRecording.h"
#include "UserDefaults.h"
#include "VoicemailFaxDelegate.h"
#include "methods.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::testing;

// --- The stop in the middle of a write ---
//
// This program's own definitions of the write calls take the place of the C library's for every
// library it loads (Qt's file classes, SQLite). In a child started with QUORVEL_HALT_WRITES_TO,
// the first write to a file whose path begins with that text writes half of its bytes, tells
// the parent on standard output, and waits to be killed.

namespace {

const char *haltPrefix()
{
    static const char *const prefix = std::getenv("QUORVEL_HALT_WRITES_TO");
    return prefix && *prefix ? prefix : nullptr;
}

// Whether a file without a name is the one to stop in: the first QUORVEL_HALT_SKIP of them are
// other files the writer makes in the same folder before (a download before its conversion).
bool haltsInUnnamed(int fd)
{
    static std::mutex lock;
    static std::set<ino_t> skipped;
    const std::lock_guard<std::mutex> guard(lock);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    if (skipped.count(info.st_ino))
        return false;
    const char *skip = std::getenv("QUORVEL_HALT_SKIP");
    if (skip && skipped.size() < size_t(std::atoi(skip))) {
        skipped.insert(info.st_ino);
        return false;
    }
    return true;
}

// The file itself, a temporary file named after it, or a file without a name yet in its folder
// (QSaveFile's O_TMPFILE, which the kernel shows as "<folder>/#<inode> (deleted)").
bool haltsOn(int fd)
{
    const char *prefix = haltPrefix();
    if (!prefix)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    if (std::strncmp(path, prefix, std::strlen(prefix)) == 0)
        return true;
    const char *slash = std::strrchr(prefix, '/');
    const size_t folder = slash ? size_t(slash - prefix) + 1 : 0;
    return std::strncmp(path, prefix, folder) == 0 && path[folder] == '#' && std::strstr(path, " (deleted)")
        && haltsInUnnamed(fd);
}

[[noreturn]] void halt()
{
    static const char note[] = "halted\n";
    ::syscall(SYS_write, STDOUT_FILENO, note, sizeof note - 1);
    for (;;)
        ::pause();
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t count)
{
    if (count > 0 && haltsOn(fd)) {
        ::syscall(SYS_write, fd, data, count / 2);
        halt();
    }
    return ::syscall(SYS_write, fd, data, count);
}

ssize_t pwrite64(int fd, const void *data, size_t count, off_t offset)
{
    if (count > 0 && haltsOn(fd)) {
        ::syscall(SYS_pwrite64, fd, data, count / 2, offset);
        halt();
    }
    return ::syscall(SYS_pwrite64, fd, data, count, offset);
}

ssize_t pwrite(int fd, const void *data, size_t count, off_t offset)
{
    return pwrite64(fd, data, count, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    if (count > 0 && haltsOn(fd)) {
        ::syscall(SYS_write, fd, parts[0].iov_base, parts[0].iov_len / 2);
        halt();
    }
    return ::syscall(SYS_writev, fd, parts, count);
}

// File copies inside the kernel: stopped before they start, which leaves an empty file.
ssize_t sendfile64(int out, int in, off_t *offset, size_t count)
{
    if (haltsOn(out))
        halt();
    return ::syscall(SYS_sendfile, out, in, offset, count);
}

ssize_t sendfile(int out, int in, off_t *offset, size_t count)
{
    return sendfile64(out, in, offset, count);
}

ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t count, unsigned int flags)
{
    if (haltsOn(out))
        halt();
    return ::syscall(SYS_copy_file_range, in, inOffset, out, outOffset, count, flags);
}

} // extern "C"

// --- The writers, as the child runs them ---

namespace {

const QString P = QStringLiteral("1");
constexpr int recordingFrames = 50 * 60; // a minute of speech

class Recorder final : public VoicemailFaxDelegate
{
public:
    void voicemailReceived(const QString &path) override { received << path; }
    void pdfReceived(const QString &path) override { received << path; }
    void loadingVoicemailsFaxFailed(const AlertParams &) override { ++failures; }
    QStringList received;
    int failures = 0;
};

// The router storage the parent serves, as the child finds it.
std::shared_ptr<QVPreferences> storageLocation()
{
    auto location = QVPreferences::initWithProfileID(1);
    location->setHostName(qEnvironmentVariable("QUORVEL_TEST_FTP_HOST"));
    location->setFTPUsername(qEnvironmentVariable("QUORVEL_TEST_FTP_USER"));
    location->setFTPPassWord(qEnvironmentVariable("QUORVEL_TEST_FTP_PASSWORD"));
    QVPreferencesManager::sharedManager().setCurrentPreferences(location);
    return location;
}

bool download(StorageDownload &transfer, const std::function<void()> &start)
{
    Recorder recorder;
    transfer.setDelegate(&recorder);
    start();
    if (!transfer.waitForFinished(60'000))
        return false;
    // The delegate hears of the end through the event loop.
    return QTest::qWaitFor([&] { return !recorder.received.isEmpty() || recorder.failures > 0; }, 60'000)
        && recorder.failures == 0;
}

void addCallsAndMemos(CallerlistWindowFixture &fixture)
{
    fixture.insertCalls(400);
    for (int i = 0; i < 50; ++i) {
        CallMemos::setMemoForProfile(fixture.store(), P, CallerlistWindowFixture::numberFor(i),
            CallerlistWindowFixture::local(2025, 6, 1 + i % 28, 9, i % 60), QStringLiteral("Memo %1").arg(i),
            QStringLiteral("Call back about the offer %1").arg(i));
    }
}

// Runs one kind of write to target; the exit code tells whether it succeeded.
int runWriter(const QString &kind, const QString &target)
{
    LocalizedStrings::setLanguage(QStringLiteral("en"));
    if (kind == QLatin1String("settings")) {
        UserDefaults::standard().setValue(QStringLiteral("wholeFilesProbe"), QString(100'000, u'x'));
        return UserDefaults::standard().synchronize() ? 0 : 1;
    }
    if (kind == QLatin1String("script list")) {
        QList<ScriptAction> actions;
        for (int i = 0; i < 200; ++i)
            actions << ScriptAction { QStringLiteral("Script%1").arg(i), QStringLiteral("1.%1").arg(i), {}, {} };
        return methods::saveScriptActions(actions) ? 0 : 1;
    }
    if (kind == QLatin1String("script added")) {
        const QString source = QDir::temp().filePath(QFileInfo(target).fileName());
        QFile script(source);
        if (!script.open(QIODevice::WriteOnly) || script.write(QByteArray(100'000, '#')) < 0)
            return 1;
        script.close();
        ScriptPaneController pane;
        return pane.addScriptFile(source) ? 0 : 1;
    }
    if (kind == QLatin1String("shipped script")) {
        return ScriptUpdates::installShippedScript(QFileInfo(target).completeBaseName()) ? 0 : 1;
    }
    if (kind == QLatin1String("debug.plist")) {
        RouterFixture f(fakebox::FakeBox::processLoopbackAddress(46).toString());
        if (!f.started)
            return 1;
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        // A page without the text the command expects is kept for diagnosis.
        f.box.addPage(QStringLiteral("/wlan/wlan_settings.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200, "<html>" + QByteArray(100'000, 'w') + "</html>");
        });
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("getWLAN"), QString(), QString(), f.location);
        return QFileInfo::exists(target) ? 0 : 1;
    }
    if (kind == QLatin1String("recording") || kind == QLatin1String("wav")) {
        storageLocation();
        KWGetVoicemail transfer;
        return download(transfer, [&] { transfer.downloadVoiceFilePath(QStringLiteral("FRITZ/voicebox/rec/rec.0.000")); })
            ? 0
            : 1;
    }
    if (kind == QLatin1String("fax")) {
        storageLocation();
        KWGetPDF transfer;
        return download(transfer, [&] { transfer.downloadPDFFilePath(QStringLiteral("FRITZ/faxbox/fax.pdf")); }) ? 0 : 1;
    }
    if (kind == QLatin1String("printed pdf")) {
        QString html = QStringLiteral("<h1>Memos</h1>");
        for (int i = 0; i < 300; ++i)
            html += QStringLiteral("<p>Memo %1: call back about the offer</p>").arg(i);
        return MemoPrinting::printHTMLToPdf(html, target) ? 0 : 1;
    }

    // The rest read the call store.
    CallerlistWindowFixture fixture;
    addCallsAndMemos(fixture);
    const QString folder = QFileInfo(target).absolutePath();
    if (kind == QLatin1String("csv export")) {
        ExportSheetController controller(fixture.store(), QVPreferencesManager::sharedManager().currentPreferences());
        controller.openExport();
        return controller.exportCSVFileToPath(target).ok() ? 0 : 1;
    }
    if (kind == QLatin1String("memo export")) {
        QVMemoDataSource memos(&fixture.store());
        memos.reloadMemos();
        const QStringList tokens { tr_(QStringLiteral("title_date")), tr_(QStringLiteral("title_number")) };
        return memos.exportCSVFileToPath(target, tokens, QStringLiteral(";"), QStringLiteral("\"")).ok() ? 0 : 1;
    }
    if (kind == QLatin1String("web-app calls")) {
        UserDefaults::standard().setValue(QStringLiteral("iPhoneExportPath"), folder);
        return CallListExport::exportiPhoneCallerlistForProfile(fixture.store(), P) ? 0 : 1;
    }
    if (kind == QLatin1String("web-app page")) {
        ExportSheetController controller(fixture.store(), QVPreferencesManager::sharedManager().currentPreferences());
        controller.openExport();
        controller.chooseExportPath(folder);
        return QFileInfo::exists(target) ? 0 : 1;
    }
    std::fprintf(stderr, "no writer named %s\n", qPrintable(kind));
    return 2;
}

} // namespace

// --- The table ---

class TestWholeFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<FtpServer> m_ftp;
    QString m_exports;

    // The file each kind writes.
    QString targetOf(const QString &kind) const
    {
        if (kind == QLatin1String("settings"))
            return UserDefaults::standard().path();
        if (kind == QLatin1String("script list"))
            return methods::scriptActionsPath();
        if (kind == QLatin1String("script added"))
            return methods::scriptPathForName(QStringLiteral("WholeFilesProbe"));
        if (kind == QLatin1String("shipped script"))
            return methods::scriptPathForName(QStringLiteral("CallJournal"));
        if (kind == QLatin1String("debug.plist"))
            return RVApplicationHelper::applicationSupportFolder() + QStringLiteral("/debug.plist");
        if (kind == QLatin1String("recording"))
            return KWGetVoicemail::recordingPath();
        if (kind == QLatin1String("wav"))
            return KWGetVoicemail::wavPath();
        if (kind == QLatin1String("fax"))
            return KWGetPDF::pdfPath();
        if (kind == QLatin1String("web-app calls"))
            return m_exports + QStringLiteral("/data.js");
        if (kind == QLatin1String("web-app page"))
            return m_exports + QStringLiteral("/index.html");
        if (kind == QLatin1String("printed pdf"))
            return m_exports + QStringLiteral("/Memos.pdf");
        return m_exports + QStringLiteral("/") + kind + QStringLiteral(".csv");
    }

    // Removes the file and anything beside it that begins with its name.
    static void clear(const QString &target)
    {
        const QFileInfo info(target);
        QDir folder = info.dir();
        for (const QString &name : folder.entryList({ info.fileName() + QLatin1Char('*') }, QDir::Files | QDir::Hidden))
            folder.remove(name);
    }

    QProcess *startChild(const QString &kind, const QString &target, bool halting)
    {
        auto *child = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (m_ftp) {
            environment.insert(QStringLiteral("QUORVEL_TEST_FTP_HOST"), m_ftp->host());
            environment.insert(QStringLiteral("QUORVEL_TEST_FTP_USER"), m_ftp->user());
            environment.insert(QStringLiteral("QUORVEL_TEST_FTP_PASSWORD"), m_ftp->password());
        }
        if (halting) {
            environment.insert(QStringLiteral("QUORVEL_HALT_WRITES_TO"), target);
            // The WAV is made after the download of its recording, in the same folder.
            if (kind == QLatin1String("wav"))
                environment.insert(QStringLiteral("QUORVEL_HALT_SKIP"), QStringLiteral("1"));
        }
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::SeparateChannels);
        child->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--write"), kind, target });
        return child;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SANDBOX"))
            QSKIP("runs only in the test harness's own folders");
        m_exports = QDir(qEnvironmentVariable("QUORVEL_TEST_SANDBOX")).filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(m_exports));
        m_exports = QFileInfo(m_exports).canonicalFilePath();
        m_ftp = std::make_unique<FtpServer>(false);
        QVERIFY2(m_ftp->start(), qPrintable(m_ftp->errorString()));
        m_ftp->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"),
            encodeRecording(testSignal(recordingFrames)).routerFile());
        m_ftp->writeFile(QStringLiteral("FRITZ/faxbox/fax.pdf"), "%PDF-1.4\n" + QByteArray(200'000, 'f') + "\n%%EOF\n");
    }

    void cleanupTestCase() { m_ftp.reset(); }

    void aKilledWriteLeavesTheEarlierFileOrNone_data()
    {
        QTest::addColumn<QString>("kind");
        // The earlier file, as the program itself would have written it; empty: no earlier file.
        QTest::addColumn<QByteArray>("earlier");
        const QByteArray settings = UserDefaults::encode({ { QStringLiteral("earlier"), 1 } });
        const QByteArray list = PropertyList::serialize(QVariantMap { { QStringLiteral("earlier"), 1 } });
        const struct
        {
            const char *kind;
            QByteArray earlier; // empty: the writer never replaces a file
        } kinds[] = {
            { "settings", settings },
            { "script list", list },
            { "shipped script", "#!/bin/sh\n# earlier\n" },
            { "script added", {} },
            { "debug.plist", list },
            { "recording", "earlier recording" },
            { "wav", "RIFF earlier wav" },
            { "fax", "%PDF-1.4 earlier fax" },
            { "csv export", "earlier;export\n" },
            { "memo export", "earlier;memos\n" },
            { "web-app calls", "earlier data" },
            { "web-app page", {} },
            { "printed pdf", "%PDF-1.4 earlier printout" },
        };
        for (const auto &row : kinds) {
            QTest::addRow("%s, no earlier file", row.kind) << QString::fromLatin1(row.kind) << QByteArray();
            if (!row.earlier.isEmpty())
                QTest::addRow("%s, earlier file", row.kind) << QString::fromLatin1(row.kind) << row.earlier;
        }
    }

    void aKilledWriteLeavesTheEarlierFileOrNone()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, earlier);
        const QString target = targetOf(kind);
        QVERIFY(!target.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        const auto putEarlier = [&] {
            clear(target);
            if (earlier.isEmpty())
                return true;
            QFile file(target);
            return file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size();
        };

        // To its end: the child writes the file.
        QVERIFY(putEarlier());
        std::unique_ptr<QProcess> whole(startChild(kind, target, false));
        QVERIFY(whole->waitForFinished(120'000));
        QVERIFY2(whole->exitStatus() == QProcess::NormalExit && whole->exitCode() == 0,
            whole->readAllStandardError().constData());
        // The downloaded recording is removed once its WAV is made.
        if (kind != QLatin1String("recording")) {
            QFile written(target);
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QByteArray complete = written.readAll();
            QVERIFY(!complete.isEmpty());
            QVERIFY(complete != earlier);
        }

        // Killed in the middle of the write.
        QVERIFY(putEarlier());
        std::unique_ptr<QProcess> killed(startChild(kind, target, true));
        QVERIFY(killed->waitForStarted());
        QByteArray said;
        while (!said.contains("halted") && killed->state() == QProcess::Running) {
            if (killed->waitForReadyRead(1000))
                said += killed->readAllStandardOutput();
        }
        said += killed->readAllStandardOutput();
        QVERIFY2(said.contains("halted"),
            qPrintable(QStringLiteral("the child never wrote %1: %2")
                           .arg(target, QString::fromLocal8Bit(killed->readAllStandardError()))));
        ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished(quorvel::test::hangMs));

        QFile left(target);
        if (earlier.isEmpty()) {
            QVERIFY2(!left.exists(), qPrintable(QStringLiteral("a part of %1 was left").arg(target)));
        } else {
            QVERIFY(left.open(QIODevice::ReadOnly));
            QCOMPARE(left.readAll(), earlier);
        }
        clear(target);
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        QApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestWholeFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wholefiles.moc"
