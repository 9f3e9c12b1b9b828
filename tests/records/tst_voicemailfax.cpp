/*
 * Drives the voicemail and fax code end to end against a local FTP server holding a fixed router
 * storage tree. initTestCase() starts the server once and installs a contact lookup that knows a
 * single number. init() rewrites the tree and installs fresh preferences for profile 3 before
 * every test, so each test starts from the same files. A Recorder delegate counts finished loads
 * and collects failures and delivered paths. The tests check the grouped rows of QVFTPDatasource,
 * how deletes rewrite or keep index files, and what KWGetVoicemail and KWGetPDF hand on or refuse.
 */
#include "FtpServer.h"
#include "TestStorageLocation.h"
#include "KWGetPDF.h"
#include "KWGetVoicemail.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVFTPDatasource.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SpeexRecording.h"
#include "SpeexToWav.h"
#include "VoicemailFaxDelegate.h"
#include "VoicemailFixtures.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Delegate that records every callback instead of acting on it. One instance can serve as both
// voicemail and fax delegate, so finished counts are kept per kind, while failures from both kinds
// land in one list.
class Recorder final : public VoicemailFaxDelegate
{
public:
    void loadingVoicemailsFinished() override { ++voicemailsFinished; }
    void loadingFaxFinished() override { ++faxFinished; }
    void loadingVoicemailsFaxFailed(const AlertParams &alert) override { failures.append(alert); }
    void voicemailReceived(const QString &path) override { wavs.append(path); }
    void pdfReceived(const QString &path) override { pdfs.append(path); }

    int voicemailsFinished = 0;
    int faxFinished = 0;
    QList<AlertParams> failures;
    QStringList wavs;
    QStringList pdfs;
};

// Builds a local-time timestamp, midnight unless hour and minute are given. Day sections carry
// such a timestamp, e.g. local(2026, 12, 14) for every message of 14 December 2026.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// Each row of a list is a variant holding either an entry or a section header; this keeps only the
// entries, in list order.
template<typename Entry>
QList<Entry> entriesOf(const QList<VoicemailFaxRow<Entry>> &rows)
{
    QList<Entry> entries;
    for (const auto &row : rows) {
        if (const Entry *entry = std::get_if<Entry>(&row))
            entries.append(*entry);
    }
    return entries;
}

// Counterpart of entriesOf that keeps only the section headers, so grouping and entries can be
// compared separately.
template<typename Entry>
QList<VoicemailFaxSectionRow> sectionsOf(const QList<VoicemailFaxRow<Entry>> &rows)
{
    QList<VoicemailFaxSectionRow> sections;
    for (const auto &row : rows) {
        if (const auto *section = std::get_if<VoicemailFaxSectionRow>(&row))
            sections.append(*section);
    }
    return sections;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// expected content.
QByteArray readLocal(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest runs the private slots in declaration order, calling init() before each one.
class TestVoicemailFax : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FtpServer> m_server;
    std::shared_ptr<QVPreferences> m_location;
    // Encoded once in initTestCase. Its router file is written as two recordings, and its packets
    // are decoded independently to check the produced WAV.
    SpeexRecording m_recording;
    // The exact bytes of the main voicemail index, kept so the delete tests can compare the
    // rewritten file against them.
    QByteArray m_meta0;

    // Three records go into FRITZ/voicebox/meta0: a message from a known number, one with an empty
    // number, and one whose recording name is a relative path; the loaders leave that last one
    // out. meta10 is not read as an index. The faxbox holds two dated faxes, one PDF without a
    // date in its name and a text file. The second storage folder, Stick, holds one more index and
    // an empty faxbox.
    void writeTree()
    {
        // The second field is the duration in seconds as later shown: 90 becomes 1:30, 300 becomes
        // 5:00, and meta1's 12 becomes 0:12. Day, month and two-digit year follow, so 13, 12, 26
        // reads 13.12.2026, and 9, 5 reads 09:05.
        m_meta0 = metaRecord({true, 90, "0301234567", "rec.0.000", 13, 12, 26, 9, 5, "987654", '\x31'})
                  + metaRecord({true, 300, "", "rec.0.001", 14, 12, 26, 18, 30, "987654", '\x32'})
                  + metaRecord({true, 5, "0401111", "../../x", 14, 12, 26, 19, 0, "987654", '\x33'});
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"), m_meta0);
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta1"),
                            metaRecord({false, 12, "0171555", "rec.1.000", 12, 12, 26, 7, 15, "123123"}));
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta10"),
                            metaRecord({false, 12, "0999", "rec.9.000", 12, 12, 26, 7, 15, "1"}));
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"), m_recording.routerFile());
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.001"), m_recording.routerFile());
        // A zero-byte recording, used to check that it still yields a WAV with only a header.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.1.000"), QByteArray());
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/13.12.26_09.05_Telefax.0301234567.12.pdf"), "%PDF-1 first");
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/12.12.26_08.00_Telefax.anonym.12.pdf"), "%PDF-1 second");
        // No date in its name: this fax lands in the 1970-01-01 section, last when ordered by day.
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/report.pdf"), "%PDF-1 third");
        // Not a .pdf, so it never appears in the fax list, which counts three.
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/notes.txt"), "not a fax");
        // Its one record, dated 11.12.2026, becomes the oldest message.
        m_server->writeFile(QStringLiteral("Stick/FRITZ/voicebox/meta0"),
                            metaRecord({false, 61, "0402222", "rec.0.000", 11, 12, 26, 12, 0, "555"}));
        m_server->makeDir(QStringLiteral("Stick/FRITZ/faxbox"));
        // An empty folder beside the two storage folders; it is not reported among them.
        m_server->makeDir(QStringLiteral("Empty"));
    }

    // Starts a reload and pumps events until the source stops updating. False means it was still
    // running after quorvel::test::hangMs. Delegate callbacks can arrive later, so callers wait
    // for them with QTRY_COMPARE.
    bool load(QVFTPDatasource &source)
    {
        source.reloadVoicemails();
        return QTest::qWaitFor([&] { return !source.isCurrentlyUpdating(); }, quorvel::test::hangMs);
    }

private slots:
    // English is set first so the tr_() texts compared below match what the code emits. The
    // contact lookup is global: only 0301234567 resolves to a contact, and every other number
    // yields an empty triple, which the groupings show as unknown.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_recording = encodeRecording(testSignal(100));
        // Registered before any load, so QVCallinglist::sharedInstance() has a store for the load
        // times checked later.
        QVCallinglist::registerSharedStore();
        m_server = std::make_unique<FtpServer>(true);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        QVFTPDatasource::setContactLookup([](const QString &number) {
            return number == QLatin1String("0301234567")
                       ? ContactTriple{QStringLiteral("ab-1"), QStringLiteral("Erika Muster"), QStringLiteral("work")}
                       : ContactTriple();
        });
    }

    // The tree is rewritten so deletes and overwrites from an earlier test do not leak. A new
    // preferences object under profile 3 replaces the current one, since tests change its host,
    // password, remote access and load flags.
    void init()
    {
        writeTree();
        m_location = std::make_shared<QVPreferences>();
        m_location->setActiveProfile(QStringLiteral("3"));
        useTestStorage(*m_location, *m_server);
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_location);
    }

    // The global lookup and the current preferences are cleared before the server is destroyed.
    void cleanupTestCase()
    {
        QVFTPDatasource::setContactLookup({});
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        m_server.reset();
    }

    void loadsBothListsFromEveryStorageFolder_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("at home") << false;
        QTest::newRow("away, explicit TLS") << true;
    }

    void loadsBothListsFromEveryStorageFolder()
    {
        QFETCH(bool, remote);
        // Both rows load the same tree; they differ only in whether the location uses remote
        // access.
        m_location->setRemoteAccess(remote);
        Recorder recorder;
        QVFTPDatasource source;
        source.setDelegateVoicemail(&recorder);
        source.setDelegateFax(&recorder);
        QVERIFY(load(source));
        QTRY_COMPARE(recorder.voicemailsFinished, 1);
        QTRY_COMPARE(recorder.faxFinished, 1);
        QVERIFY(recorder.failures.isEmpty());
        QVERIFY(!source.hasError());
        // Only folders holding the FRITZ tree count, so Empty is skipped; the main folder comes
        // before the stick's.
        QCOMPARE(source.fritzDirectories().value(), (QStringList{QStringLiteral("FRITZ/"), QStringLiteral("Stick/FRITZ/")}));

        // Messages by day, newest first; the record with a path in its name is left out, and
        // meta10 is no index file.
        const VoicemailList voicemails = source.allVoicemailsEntriesList();
        // One section per day, newest first, each with one message: 14.12 holds rec.0.001, 13.12
        // the known caller, 12.12 meta1's message and 11.12 the stick's.
        const QList<VoicemailFaxSectionRow> sections = {
            {local(2026, 12, 14), 1}, {local(2026, 12, 13), 1}, {local(2026, 12, 12), 1}, {local(2026, 12, 11), 1}};
        QCOMPARE(sectionsOf(voicemails), sections);
        const QList<VoicemailEntry> messages = entriesOf(voicemails);
        QCOMPARE(messages.size(), 4);
        QCOMPARE(source.voicemailCounter(), 4);
        // Every loaded message counts as new here, so both counters agree at 4.
        QCOMPARE(source.newVoicemailsCounter(), 4);
        QCOMPARE(messages.at(0).recFile, QStringLiteral("rec.0.001"));
        QCOMPARE(messages.at(0).callDuration, QStringLiteral("5:00"));
        // The record with an empty number gets no contact.
        QVERIFY(messages.at(0).contact.isEmpty());
        const VoicemailEntry &known = messages.at(1);
        QCOMPARE(known.callDuration, QStringLiteral("1:30"));
        QCOMPARE(known.phoneNumber, QStringLiteral("0301234567"));
        QCOMPARE(known.contact.name, QStringLiteral("Erika Muster"));
        QCOMPARE(known.callDate, QStringLiteral("13.12.2026"));
        QCOMPARE(known.callTime, QStringLiteral("09:05"));
        QCOMPARE(known.calledLine, QStringLiteral("987654"));
        QCOMPARE(known.path, QStringLiteral("FRITZ/voicebox/"));
        QCOMPARE(known.file, QStringLiteral("meta0"));
        QCOMPARE(messages.at(2).file, QStringLiteral("meta1"));
        QCOMPARE(messages.at(2).callDuration, QStringLiteral("0:12"));
        QCOMPARE(messages.at(3).path, QStringLiteral("Stick/FRITZ/voicebox/"));

        const FaxList faxes = source.allFaxEntriesList();
        // Faxes are grouped by the date in their file name; report.pdf has none and falls into the
        // 1970-01-01 section.
        const QList<VoicemailFaxSectionRow> faxSections = {
            {local(2026, 12, 13), 1}, {local(2026, 12, 12), 1}, {local(1970, 1, 1), 1}};
        QCOMPARE(sectionsOf(faxes), faxSections);
        const QList<FaxEntry> faxEntries = entriesOf(faxes);
        QCOMPARE(source.faxCounter(), 3);
        QCOMPARE(faxEntries.at(0).contact.name, QStringLiteral("Erika Muster"));
        // The anonym part of the file name is reported as Anonym.
        QCOMPARE(faxEntries.at(1).phoneNumber, QStringLiteral("Anonym"));
        // Fax paths are full file paths, while voicemail entries split the folder and the index
        // file name.
        QCOMPARE(faxEntries.at(2).path, QStringLiteral("FRITZ/faxbox/report.pdf"));

        // The store keeps when the lists were last read.
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        // Profile 3 is the one set in init(); a positive value means a load time was stored.
        QVERIFY(store->getLastDateForVoicemailForProfile(QStringLiteral("3")) > 0);
        QVERIFY(store->getLastDateForFaxForProfile(QStringLiteral("3")) > 0);

        // A second load of a preloaded kind answers at once from memory.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"), QByteArray());
        // meta0 was just emptied, yet the load still gives four messages and calls the delegate
        // again, so nothing was read anew.
        QVERIFY(load(source));
        QTRY_COMPARE(recorder.voicemailsFinished, 2);
        QCOMPARE(entriesOf(source.allVoicemailsEntriesList()).size(), 4);

        // Forgetting the lists reads them again from the known folders.
        source.resetVoicemailsClean(false);
        // Clearing drops the entries and the counter but keeps the known storage folders.
        QCOMPARE(source.voicemailCounter(), 0);
        QVERIFY(source.allVoicemailsEntriesList().isEmpty());
        QCOMPARE(source.fritzDirectories().value().size(), 2);
        QVERIFY(load(source));
        QTRY_COMPARE(recorder.voicemailsFinished, 3);
        // meta0 is now empty, so only meta1's message and the stick's remain: 2.
        QCOMPARE(source.voicemailCounter(), 2);
    }

    // In each row the section labels come out in descending text order, e.g. unknown, 0402222,
    // 0301234567, 0171555, and unknown before Anonym. Entries without a number or a contact share
    // the unknown label. The fax list has no line to group by and keeps its day sections, and an
    // unrecognised key yields no sections at all.
    void groupings_data()
    {
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QList<VoicemailFaxSectionRow>>("messageGroups");
        QTest::addColumn<QList<VoicemailFaxSectionRow>>("faxGroups");
        const QString unknown = tr_(QStringLiteral("unknown"));
        QTest::newRow("number") << "number"
                                << QList<VoicemailFaxSectionRow>{{unknown, 1}, {QStringLiteral("0402222"), 1},
                                                                 {QStringLiteral("0301234567"), 1},
                                                                 {QStringLiteral("0171555"), 1}}
                                << QList<VoicemailFaxSectionRow>{{unknown, 1}, {QStringLiteral("Anonym"), 1},
                                                                 {QStringLiteral("0301234567"), 1}};
        // By name, the three messages without a known contact share one unknown section of 3, and
        // the two faxes likewise one of 2.
        QTest::newRow("name") << "name"
                              << QList<VoicemailFaxSectionRow>{{unknown, 3}, {QStringLiteral("Erika Muster"), 1}}
                              << QList<VoicemailFaxSectionRow>{{unknown, 2}, {QStringLiteral("Erika Muster"), 1}};
        // 987654 gathers both meta0 messages, so its count is 2.
        QTest::newRow("line") << "line"
                              << QList<VoicemailFaxSectionRow>{{QStringLiteral("987654"), 2}, {QStringLiteral("555"), 1},
                                                               {QStringLiteral("123123"), 1}}
                              << QList<VoicemailFaxSectionRow>{{local(2026, 12, 13), 1}, {local(2026, 12, 12), 1},
                                                               {local(1970, 1, 1), 1}};
        QTest::newRow("unknown grouping") << "colour" << QList<VoicemailFaxSectionRow>{}
                                          << QList<VoicemailFaxSectionRow>{};
    }

    // Same load as above with only the grouping key changed; only the section headers are
    // compared.
    void groupings()
    {
        QFETCH(QString, sortBy);
        QFETCH(QList<VoicemailFaxSectionRow>, messageGroups);
        QFETCH(QList<VoicemailFaxSectionRow>, faxGroups);
        Recorder recorder;
        QVFTPDatasource source;
        source.setDelegateVoicemail(&recorder);
        source.setDelegateFax(&recorder);
        source.setSortBy(sortBy);
        QVERIFY(load(source));
        QCOMPARE(sectionsOf(source.allVoicemailsEntriesList()), messageGroups);
        QCOMPARE(sectionsOf(source.allFaxEntriesList()), faxGroups);
    }

    void answeringMachinesCanBeLeftOut()
    {
        // Turning off the second flag leaves meta1 out, so three of the four messages remain.
        m_location->setLoadVoicemails({true, false, true, true, true});
        QVFTPDatasource source;
        QVERIFY(load(source));
        QStringList files;
        for (const VoicemailEntry &entry : entriesOf(source.allVoicemailsEntriesList()))
            files.append(entry.path + entry.file);
        QCOMPARE(files.size(), 3);
        QVERIFY(!files.contains(QStringLiteral("FRITZ/voicebox/meta1")));
    }

    void failedLoadsEndAndSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::newRow("no host name") << "nohost" << tr_(QStringLiteral("errorFTP_NO_HOST"));
        QTest::newRow("password refused") << "password" << tr_(QStringLiteral("errorFTP_Login_Denied_Home"));
        QTest::newRow("no storage folder") << "nofolder" << tr_(QStringLiteral("errorFTP_NO_DIR_FOUND"));
    }

    // Each row breaks the setup differently: no host name, a wrong password, or no storage folder,
    // since FRITZ and Stick are removed and only Empty is left. Each delegate must get exactly one
    // failure with the shared title and the row's body. Neither may be told a list finished.
    void failedLoadsEndAndSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        if (kind == QLatin1String("nohost")) {
            m_location->setHostName(QString());
        } else if (kind == QLatin1String("password")) {
            m_location->setFTPPassWord(QStringLiteral("wrong-Secret-3"));
        } else {
            // Nothing but an empty folder on the storage.
            for (const QString &dir : {QStringLiteral("FRITZ"), QStringLiteral("Stick")})
                QDir(m_server->root() + QLatin1Char('/') + dir).removeRecursively();
        }
        Recorder voicemails;
        Recorder faxes;
        QVFTPDatasource source;
        source.setDelegateVoicemail(&voicemails);
        source.setDelegateFax(&faxes);
        QVERIFY(load(source));
        QVERIFY(source.hasError());
        QTRY_COMPARE(voicemails.failures.size(), 1);
        QTRY_COMPARE(faxes.failures.size(), 1);
        QCOMPARE(voicemails.failures.first().title.value_or(QString()), QStringLiteral("Voicemail / Fax"));
        QCOMPARE(voicemails.failures.first().body.value_or(QString()), body);
        QCOMPARE(voicemails.voicemailsFinished + faxes.faxFinished, 0);
    }

    // Both extra calls during a running load are ignored. The second reload and the reset with
    // true neither restart nor clear it, so each list finishes once and all four messages are
    // there.
    void aSecondReloadWhileLoadingDoesNothing()
    {
        Recorder recorder;
        QVFTPDatasource source;
        source.setDelegateVoicemail(&recorder);
        source.setDelegateFax(&recorder);
        source.reloadVoicemails();
        source.reloadVoicemails();
        source.resetVoicemailsClean(true);
        QVERIFY(QTest::qWaitFor([&] { return !source.isCurrentlyUpdating(); }, quorvel::test::hangMs));
        QTRY_COMPARE(recorder.voicemailsFinished, 1);
        QCOMPARE(recorder.faxFinished, 1);
        QCOMPARE(source.voicemailCounter(), 4);
    }

    void deletingAMessageRewritesItsIndex()
    {
        QVFTPDatasource source;
        QVERIFY(load(source));
        const QList<VoicemailEntry> messages = entriesOf(source.allVoicemailsEntriesList());
        // The 13.12 message, whose record is the first in FRITZ/voicebox/meta0. One record is 348
        // bytes, as the stick's one-record index shows, so after the delete the index must equal
        // m_meta0.mid(348), the two remaining records.
        const VoicemailEntry target = messages.at(1);
        QCOMPARE(target.recFile, QStringLiteral("rec.0.000"));
        QVERIFY(source.deleteVoicemailEntries({target}));
        // The other records stay byte for byte, the one with the bad name included.
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta0")), m_meta0.mid(348));
        QVERIFY(!m_server->exists(QStringLiteral("FRITZ/voicebox/rec/rec.0.000")));
        QVERIFY(m_server->exists(QStringLiteral("FRITZ/voicebox/rec/rec.0.001")));
        // The stick's recording of the same name lives in another folder and stays.
        QVERIFY(m_server->readFile(QStringLiteral("Stick/FRITZ/voicebox/meta0")).size() == 348);
    }

    void anIndexThatCannotBeReadIsNeverReplaced_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("present");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("shorter than a record") << QByteArray(100, 'i') << true;
        QTest::newRow("missing") << QByteArray() << false;
    }

    // Each row leaves meta0 unusable for a rewrite: empty, 100 bytes (shorter than one 348-byte
    // record), or deleted. The delete must fail with the generic reason, leave the index exactly
    // as it was, and keep the recording. For the missing row, readFile is compared with an empty
    // array.
    void anIndexThatCannotBeReadIsNeverReplaced()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, present);
        QVFTPDatasource source;
        QVERIFY(load(source));
        const VoicemailEntry target = entriesOf(source.allVoicemailsEntriesList()).at(1);
        if (present)
            m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"), index);
        else
            QFile::remove(m_server->root() + QStringLiteral("/FRITZ/voicebox/meta0"));
        QString reason;
        QVERIFY(!source.deleteVoicemailEntries({target}, &reason));
        QCOMPARE(m_server->exists(QStringLiteral("FRITZ/voicebox/meta0")), present);
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta0")), index);
        QVERIFY(m_server->exists(QStringLiteral("FRITZ/voicebox/rec/rec.0.000")));
        QCOMPARE(reason, tr_(QStringLiteral("errorFTP_Delete_Failed")));
    }

    // A delete that fails says why, for the window to show.
    void aFailedDeleteSaysWhy()
    {
        QVFTPDatasource source;
        QVERIFY(load(source));
        const QList<FaxEntry> faxes = entriesOf(source.allFaxEntriesList());
        QString reason;
        // A successful delete leaves the reason empty.
        QVERIFY(source.deleteFaxEntries({faxes.at(0)}, &reason));
        QVERIFY(reason.isEmpty());
        // Gone already: the server's answer names the file.
        QVERIFY(!source.deleteFaxEntries({faxes.at(0)}, &reason));
        // Only the template text before %1 is checked, so this holds whatever replaces the
        // placeholder; the next check finds the file name itself.
        QVERIFY2(reason.startsWith(tr_(QStringLiteral("errorFTP_Delete_FaxFailed")).section(QStringLiteral("%1"), 0, 0)),
            qPrintable(reason));
        QVERIFY2(reason.contains(faxes.at(0).path.section(QLatin1Char('/'), -1)), qPrintable(reason));

        // Without an address for the storage nothing is tried.
        const QString host = m_location->hostName();
        // With the host cleared, the delete fails with the no-host reason, and the file is still
        // there after the host is restored.
        m_location->setHostName(QString());
        QVERIFY(!source.deleteFaxEntries({faxes.at(1)}, &reason));
        m_location->setHostName(host);
        QCOMPARE(reason, tr_(QStringLiteral("errorFTP_NO_HOST")));
        QVERIFY(m_server->exists(faxes.at(1).path));
    }

    // Deletes the first and third fax in one call: the 13.12 fax and report.pdf go, and the anonym
    // fax stays. Deleting an already removed fax again returns false.
    void deletingFaxes()
    {
        QVFTPDatasource source;
        QVERIFY(load(source));
        const QList<FaxEntry> faxes = entriesOf(source.allFaxEntriesList());
        QVERIFY(source.deleteFaxEntries({faxes.at(0), faxes.at(2)}));
        QVERIFY(!m_server->exists(QStringLiteral("FRITZ/faxbox/13.12.26_09.05_Telefax.0301234567.12.pdf")));
        QVERIFY(!m_server->exists(QStringLiteral("FRITZ/faxbox/report.pdf")));
        QVERIFY(m_server->exists(QStringLiteral("FRITZ/faxbox/12.12.26_08.00_Telefax.anonym.12.pdf")));
        QVERIFY(!source.deleteFaxEntries({faxes.at(0)}));
    }

    void fetchingAMessageGivesItsWav_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("at home") << false;
        QTest::newRow("away, explicit TLS") << true;
    }

    // Both access modes must give the same WAV: a 44-byte header for the sample byte count,
    // followed by exactly the samples a reference decoder gets from the packets, so n sample bytes
    // make a file of 44 + n. The downloaded recording file is removed afterwards, leaving only the
    // WAV.
    void fetchingAMessageGivesItsWav()
    {
        QFETCH(bool, remote);
        m_location->setRemoteAccess(remote);
        Recorder recorder;
        KWGetVoicemail download;
        download.setDelegate(&recorder);
        download.setCurrentConnID(QStringLiteral("load-x"));
        download.downloadVoiceFilePath(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"));
        QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        QTRY_COMPARE(recorder.wavs.size(), 1);
        QVERIFY(recorder.failures.isEmpty());
        QCOMPARE(recorder.wavs.first(), KWGetVoicemail::wavPath());
        const QByteArray wav = readLocal(KWGetVoicemail::wavPath());
        const QByteArray samples = referenceDecode(m_recording.packets);
        QCOMPARE(wav.size(), 44 + samples.size());
        QCOMPARE(wav.left(44), SpeexToWav::wavHeader(static_cast<quint32>(samples.size())));
        QVERIFY(wav.mid(44) == samples);
        QVERIFY(!QFile::exists(KWGetVoicemail::recordingPath()));
    }

    // A zero-byte recording still gives a WAV, consisting only of the header for zero samples.
    void anEmptyRecordingGivesAnEmptyWav()
    {
        Recorder recorder;
        KWGetVoicemail download;
        download.setDelegate(&recorder);
        download.downloadVoiceFilePath(QStringLiteral("FRITZ/voicebox/rec/rec.1.000"));
        QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        QTRY_COMPARE(recorder.wavs.size(), 1);
        QCOMPARE(readLocal(KWGetVoicemail::wavPath()), SpeexToWav::wavHeader(0));
    }

    // The PDF is handed on at KWGetPDF::pdfPath(), byte for byte.
    void fetchingAFax()
    {
        Recorder recorder;
        KWGetPDF download;
        download.setDelegate(&recorder);
        download.downloadPDFFilePath(QStringLiteral("FRITZ/faxbox/report.pdf"));
        QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        QTRY_COMPARE(recorder.pdfs.size(), 1);
        QCOMPARE(recorder.pdfs.first(), KWGetPDF::pdfPath());
        QCOMPARE(readLocal(KWGetPDF::pdfPath()), QByteArray("%PDF-1 third"));
    }

    // A "fax" on the router that is no PDF (a script, a web page) is not kept to be opened: the
    // receiver is told what it is not, and nothing is left at the fax's local path.
    void aFaxThatIsNoPDFIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("shell script") << QByteArray("#!/bin/sh\nrm -rf ~/important\n");
        QTest::newRow("web page") << QByteArray("<!DOCTYPE html><script>location='http://x'</script>");
        QTest::newRow("empty") << QByteArray();
    }

    void aFaxThatIsNoPDFIsRefused()
    {
        QFETCH(QByteArray, content);
        // The file has a valid fax name, so only its content decides the refusal; the empty row
        // shows that no content at all is refused as well.
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/14.12.26_10.00_Telefax.0301234567.1.pdf"), content);
        Recorder recorder;
        KWGetPDF download;
        download.setDelegate(&recorder);
        download.downloadPDFFilePath(QStringLiteral("FRITZ/faxbox/14.12.26_10.00_Telefax.0301234567.1.pdf"));
        QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        QTRY_COMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures.first().body.value_or(QString()),
            QStringLiteral("The fax from the router is not a PDF document, so it was not opened."));
        QVERIFY(recorder.pdfs.isEmpty());
        QVERIFY(!QFile::exists(KWGetPDF::pdfPath()));
    }

    // What cannot be fetched is reported, never handed on as an empty file.
    void failedFetchesAreReported_data()
    {
        QTest::addColumn<bool>("fax");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        const QString failed = tr_(QStringLiteral("errorFTP_Download_Failed"));
        QTest::newRow("missing recording") << false << "missing" << failed;
        QTest::newRow("missing fax") << true << "missing" << failed;
        QTest::newRow("recording, password refused") << false << "password" << tr_(QStringLiteral("errorFTP_Login_Denied_Home"));
        QTest::newRow("fax, password refused") << true << "password" << tr_(QStringLiteral("errorFTP_Login_Denied_Home"));
    }

    // Rows cover a file that is not on the server, for either kind, and a refused password. Each
    // must give exactly one failure with the row's reason and deliver no path.
    void failedFetchesAreReported()
    {
        QFETCH(bool, fax);
        QFETCH(QString, kind);
        QFETCH(QString, body);
        if (kind == QLatin1String("password"))
            m_location->setFTPPassWord(QStringLiteral("wrong-Secret-4"));
        Recorder recorder;
        if (fax) {
            KWGetPDF download;
            download.setDelegate(&recorder);
            download.downloadPDFFilePath(QStringLiteral("FRITZ/faxbox/gone.pdf"));
            QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        } else {
            KWGetVoicemail download;
            download.setDelegate(&recorder);
            download.downloadVoiceFilePath(QStringLiteral("FRITZ/voicebox/rec/rec.0.999"));
            QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        }
        QTRY_COMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures.first().body.value_or(QString()), body);
        QVERIFY(recorder.wavs.isEmpty());
        QVERIFY(recorder.pdfs.isEmpty());
    }

    void aDelegateGoneMeanwhileHearsNothing()
    {
        // No value is compared; the test passes as long as the queued callback can be processed
        // after the recorder is destroyed.
        auto recorder = std::make_unique<Recorder>();
        KWGetPDF download;
        download.setDelegate(recorder.get());
        download.downloadPDFFilePath(QStringLiteral("FRITZ/faxbox/report.pdf"));
        QVERIFY(download.waitForFinished(quorvel::test::hangMs));
        // The callback is queued for the main thread; the window closes before it runs.
        recorder.reset();
        // qWait(0) and processEvents give the queued callback its chance to run.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVoicemailFax)
#include "tst_voicemailfax.moc"
