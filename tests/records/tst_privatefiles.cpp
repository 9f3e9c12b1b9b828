// The program's folders and the files that hold personal data are for their owner alone, also
// under the usual umask 022: the settings, the call store and its journal, debug.plist, and the
// recordings and faxes fetched from the router.
#include "FtpServer.h"
#include "KWGetPDF.h"
#include "KWGetVoicemail.h"
#include "PrivateFiles.h"
#include "QVCallinglist.h"
#include "RVBoxConnectionHelper.h"
#include "RVUserDefaults.h"
#include "RouterFixture.h"
#include "SqliteDatabase.h"
#include "VoicemailFaxDelegate.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Permission bits of a file or folder; -1 when it does not exist.
int modeOf(const QString &path)
{
    // The mode is masked with 07777, which keeps the permission, set-id and sticky bits. The
    // result can then be compared directly with octal values such as 0600.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Delegate that records each downloaded file path and each failure alert, for the recordings and
// faxes test.
class Recorder final : public VoicemailFaxDelegate
{
public:
    void voicemailReceived(const QString &path) override { wavs.append(path); }
    void pdfReceived(const QString &path) override { pdfs.append(path); }
    void loadingVoicemailsFaxFailed(const AlertParams &alert) override { failures.append(alert); }
    QStringList wavs;
    QStringList pdfs;
    QList<AlertParams> failures;
};

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

    QString m_config;
    QString m_data;

private slots:
    void initTestCase()
    {
        // The test is skipped outside the harness, because it creates files in the XDG folders of
        // the user running it.
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SANDBOX"))
            QSKIP("runs only in the test harness's own XDG folders");
        ::umask(022);
        m_config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvel");
        m_data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorvel");
        // Both folders must be absent here, so that the later tests see them created by the
        // program.
        QCOMPARE(modeOf(m_config), -1);
        QCOMPARE(modeOf(m_data), -1);
    }

    void settings()
    {
        UserDefaults &defaults = RVUserDefaults::userDefaults();
        defaults.setValue(QStringLiteral("privateFilesProbe"), 1);
        // synchronize writes defaults.json and creates the config folder on first use.
        QVERIFY(defaults.synchronize());
        QCOMPARE(modeOf(m_config), 0700);
        QCOMPARE(modeOf(m_config + QStringLiteral("/defaults.json")), 0600);
    }

    void callStoreAndJournal()
    {
        QVCallinglist store(QVCallinglist::dbPath());
        QVERIFY(store.isValid());
        QCOMPARE(modeOf(m_data), 0700);
        QCOMPARE(modeOf(QVCallinglist::dbPath()), 0600);

        // A second connection opens a transaction and writes. The journal file exists while the
        // transaction object is alive, so its mode can be checked then.
        SqliteDatabase db(QVCallinglist::dbPath());
        QVERIFY(db.isOpen());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS probe (x INTEGER)")));
        SqliteTransaction transaction(db);
        QVERIFY(db.execute(QStringLiteral("INSERT INTO probe VALUES (?)"), { 1 }));
        // The journal lives while the transaction writes.
        const QString journal = QVCallinglist::dbPath() + QStringLiteral("-journal");
        QCOMPARE(modeOf(journal), 0600);
    }

    void anOlderStoreIsNarrowed()
    {
        const QString path = m_data + QStringLiteral("/older.db");
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.close();
        // A file made outside the program has the umask's 0644. Opening it through SqliteDatabase
        // must narrow it to 0600.
        QCOMPARE(modeOf(path), 0644);
        SqliteDatabase db(path);
        QVERIFY(db.isOpen());
        QCOMPARE(modeOf(path), 0600);
        QFile::remove(path);
    }

    void debugRecord()
    {
        RouterFixture f(fakebox::FakeBox::processLoopbackAddress(28).toString());
        QVERIFY(f.started);
        f.location->setUserName(QStringLiteral("admin"));
        f.session().currentSessionIDUsePreferences(f.location);
        // A page without the text the command expects is kept for diagnosis.
        f.box.addPage(QStringLiteral("/wlan/wlan_settings.lua"), [](const fakebox::HttpRequest &, fakebox::FakeBox &) {
            return fakebox::HttpResponse::text(200, QByteArray("<html>something else</html>"));
        });
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("getWLAN"), QString(), QString(), f.location);
        QCOMPARE(modeOf(m_data + QStringLiteral("/debug.plist")), 0600);
    }

    void recordingsAndFaxes()
    {
        FtpServer server(false);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // An empty recording and a small PDF are enough for both downloads to succeed.
        server.writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"), QByteArray());
        server.writeFile(QStringLiteral("FRITZ/faxbox/fax.pdf"), QByteArray("%PDF-1 fax"));
        auto location = std::make_shared<QVPreferences>();
        location->setHostName(server.host());
        location->setFTPUsername(server.user());
        location->setFTPPassWord(server.password());
        // The downloaders take the FTP host and login from the current preferences. These are
        // cleared at the end so that later tests start without them.
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);

        Recorder recorder;
        {
            KWGetVoicemail voicemail;
            voicemail.setDelegate(&recorder);
            voicemail.downloadVoiceFilePath(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"));
            QVERIFY(voicemail.waitForFinished(quorvel::test::hangMs));
            KWGetPDF fax;
            fax.setDelegate(&recorder);
            fax.downloadPDFFilePath(QStringLiteral("FRITZ/faxbox/fax.pdf"));
            QVERIFY(fax.waitForFinished(quorvel::test::hangMs));
        }
        QTRY_COMPARE(recorder.wavs.size() + recorder.pdfs.size(), 2);
        QVERIFY(recorder.failures.isEmpty());
        // Both files are stored at the fixed wavPath and pdfPath, and each must be readable by its
        // owner only.
        QCOMPARE(modeOf(KWGetVoicemail::wavPath()), 0600);
        QCOMPARE(modeOf(KWGetPDF::pdfPath()), 0600);
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }

    void aFolderOfOursIsNarrowed()
    {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/wide/Quorvel");
        // mkpath under umask 022 gives a 0755 folder. makePrivateFolder must also narrow a folder
        // that already exists, not only create new ones.
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(modeOf(folder), 0755);
        QVERIFY(PrivateFiles::makePrivateFolder(folder));
        QCOMPARE(modeOf(folder), 0700);
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
