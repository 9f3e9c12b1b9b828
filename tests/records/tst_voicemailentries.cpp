/*
 * Tests how answering-machine index files are parsed into voicemail entries and rewritten with
 * recordings removed, which recording names are accepted, how fax entries are read from file
 * paths, how voicemail and fax items are grouped under section rows, and how storage folders are
 * found from a root listing. Most checks are data-driven: each *_data slot fills a table whose
 * rows the matching slot fetches and checks. metaRecord from the fixtures builds binary index
 * records from MetaRecordSpec values. The storage folder test passes a callback that records every
 * entry it is asked about.
 */
#include "AnsweringMachineMetaRecord.h"
#include "FaxEntry.h"
#include "QVFTPDatasource.h"
#include "VoicemailEntry.h"
#include "VoicemailFaxSectionRow.h"
#include "VoicemailFixtures.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Builds a local-time QDateTime. Leaving out the hour and minute gives midnight, which the day
// keys and fax dates below use.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// Turns UTF-8 literals into a QStringList. An empty list of literals gives an empty QStringList
// for the data rows.
QStringList names(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// A minimal item to group. The defaulted == lets QCOMPARE compare whole lists of rows.
struct Item
{
    QString label;
    QDateTime callTimestamp;
    bool operator==(const Item &) const = default;
};

} // namespace

class TestVoicemailEntries : public QObject
{
    Q_OBJECT

private slots:
    void indexRecord_data()
    {
        // Each row gives a raw record and the entry fields expected from it.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("called");
        QTest::addColumn<QString>("recording");

        // From the expected values, the fields are: big-endian, 90 seconds, caller, recording
        // name, day 13, month 12, two-digit year 26, 09:05 and the called number. 90 seconds show
        // as 1:30.
        MetaRecordSpec big{true, 90, "0301234567", "rec.0.000", 13, 12, 26, 9, 5, "987654"};
        QTest::newRow("big-endian") << metaRecord(big) << "1:30" << "13.12.2026" << "09:05" << local(2026, 12, 13, 9, 5)
                                    << "0301234567" << "987654" << "rec.0.000";
        MetaRecordSpec little = big;
        // Only the byte order changes, so every expected field stays the same.
        little.bigEndian = false;
        QTest::newRow("little-endian") << metaRecord(little) << "1:30" << "13.12.2026" << "09:05"
                                       << local(2026, 12, 13, 9, 5) << "0301234567" << "987654" << "rec.0.000";
        MetaRecordSpec longer = big;
        // 300 seconds do not fit in a single byte and show as 5:00.
        longer.duration = 300;
        QTest::newRow("longer than 255 seconds") << metaRecord(longer) << "5:00" << "13.12.2026" << "09:05"
                                                 << local(2026, 12, 13, 9, 5) << "0301234567" << "987654"
                                                 << "rec.0.000";
        longer.bigEndian = false;
        // 3725 seconds are 62 minutes and 5 seconds. Minutes are not carried into hours, so the
        // duration reads 62:05.
        longer.duration = 3725;
        QTest::newRow("over an hour, little-endian") << metaRecord(longer) << "62:05" << "13.12.2026" << "09:05"
                                                     << local(2026, 12, 13, 9, 5) << "0301234567" << "987654"
                                                     << "rec.0.000";
        QByteArray unknownOrder = metaRecord(big);
        // Overwriting byte 3 leaves the byte order unrecognised. The duration then reads 0:00
        // while the other fields still parse.
        unknownOrder[3] = 0x5d;
        QTest::newRow("unknown byte order gives no duration") << unknownOrder << "0:00" << "13.12.2026" << "09:05"
                                                             << local(2026, 12, 13, 9, 5) << "0301234567"
                                                             << "987654" << "rec.0.000";
        // Text fields filling their width have no NUL; an empty caller is a withheld number.
        MetaRecordSpec full{true, 7, "123456789012345678901234", "rec.1.123", 1, 2, 3, 23, 59,
                            "ABCDEFGHIJKLMNOPQRSTUVWX"};
        QTest::newRow("fields filled to their width")
            << metaRecord(full) << "0:07" << "01.02.2003" << "23:59" << local(2003, 2, 1, 23, 59)
            << "123456789012345678901234" << "ABCDEFGHIJKLMNOPQRSTUVWX" << "rec.1.123";
        // A leap day: year 28 with day 29 of month 2 must give a valid local date in 2028, with
        // empty caller and called numbers.
        MetaRecordSpec withheld{false, 0, "", "rec.4.001", 29, 2, 28, 0, 0, ""};
        QTest::newRow("withheld caller") << metaRecord(withheld) << "0:00" << "29.02.2028" << "00:00"
                                         << local(2028, 2, 29) << "" << "" << "rec.4.001";
    }

    void indexRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, duration);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, timestamp);
        QFETCH(QString, caller);
        QFETCH(QString, called);
        QFETCH(QString, recording);

        // A single whole record must give exactly one record.
        const auto records = AnsweringMachineMetaRecord::readIndexFile(record);
        QCOMPARE(records.size(), 1);
        // The folder is passed without a trailing slash; the entry's path is expected with one
        // added.
        const VoicemailEntry entry =
            VoicemailEntry::fromMetaRecord(records.first(), QStringLiteral("FRITZ/voicebox"), QStringLiteral("meta0"));
        QCOMPARE(entry.callDuration, duration);
        QCOMPARE(entry.callDate, date);
        QCOMPARE(entry.callTime, time);
        QCOMPARE(entry.callTimestamp, timestamp);
        QCOMPARE(entry.phoneNumber, caller);
        QCOMPARE(entry.calledLine, called);
        QCOMPARE(entry.recFile, recording);
        QCOMPARE(entry.path, QStringLiteral("FRITZ/voicebox/"));
        QCOMPARE(entry.file, QStringLiteral("meta0"));
    }

    void indexFileRecordsStartAtTheBeginning()
    {
        const QByteArray first = metaRecord({true, 1, "0301111", "rec.0.000", 1, 1, 26, 8, 0, "9"});
        const QByteArray second = metaRecord({true, 2, "0302222", "rec.0.001", 2, 1, 26, 8, 0, "9"});
        const QByteArray third = metaRecord({true, 3, "0303333", "rec.0.002", 3, 1, 26, 8, 0, "9"});
        // Records come back in reverse file order, so the last record written comes first.
        auto records = AnsweringMachineMetaRecord::readIndexFile(first + second);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).recordingName, QStringLiteral("rec.0.001"));
        QCOMPARE(records.at(1).recordingName, QStringLiteral("rec.0.000"));

        // The router is still appending a third record: its first 100 bytes are no record, and
        // the two whole ones keep their names.
        records = AnsweringMachineMetaRecord::readIndexFile(first + second + third.left(100));
        // The partial third record is dropped, and the whole records keep their order and fields.
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).recordingName, QStringLiteral("rec.0.001"));
        QCOMPARE(records.at(1).recordingName, QStringLiteral("rec.0.000"));
        const VoicemailEntry newest = VoicemailEntry::fromMetaRecord(
            records.at(0), QStringLiteral("FRITZ/voicebox"), QStringLiteral("meta0"));
        QCOMPARE(newest.phoneNumber, QStringLiteral("0302222"));
        QCOMPARE(newest.recFile, QStringLiteral("rec.0.001"));
        QCOMPARE(VoicemailEntry::fromMetaRecord(records.at(1), QStringLiteral("FRITZ/voicebox"), QStringLiteral("meta0"))
                     .phoneNumber,
            QStringLiteral("0301111"));
        // A lone record cut short gives no records at all.
        QVERIFY(AnsweringMachineMetaRecord::readIndexFile(first.left(347)).isEmpty());
    }

    void rewritingKeepsOtherRecordsByteForByte()
    {
        // The last field differs for each record, so a byte-for-byte comparison shows which
        // record's bytes survived.
        MetaRecordSpec a{true, 1, "1", "rec.0.000", 1, 1, 26, 8, 0, "9", '\x21'};
        MetaRecordSpec b{true, 2, "2", "rec.0.001", 2, 1, 26, 8, 0, "9", '\x22'};
        MetaRecordSpec c{true, 3, "3", "rec.0.002", 3, 1, 26, 8, 0, "9", '\x23'};
        const QByteArray file = metaRecord(a) + metaRecord(b) + metaRecord(c);
        // Removing the middle record leaves the first and third records exactly as they were.
        QCOMPARE(AnsweringMachineMetaRecord::removeRecordings(file, {QStringLiteral("rec.0.001")}),
                 metaRecord(a) + metaRecord(c));
        QCOMPARE(AnsweringMachineMetaRecord::removeRecordings(file, {QStringLiteral("rec.0.000"), QStringLiteral("rec.0.002")}),
                 metaRecord(b));
        // With nothing to remove, the trailing bytes that form no whole record are dropped and the
        // whole records are returned unchanged.
        QCOMPARE(AnsweringMachineMetaRecord::removeRecordings(file + "tail", {}), file);
    }

    void recordingNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("router's name") << "rec.0.000" << true;
        QTest::newRow("not a recording") << "msg.0.000" << false;
        QTest::newRow("empty") << "" << false;
        // Names with a slash or two dots in a row are refused, even when they start with "rec".
        QTest::newRow("climbs up") << "rec/../.." << false;
        QTest::newRow("two dots") << "rec..x" << false;
        QTest::newRow("subfolder") << "rec/a" << false;
    }

    void recordingNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(AnsweringMachineMetaRecord::isUsableRecordingName(name), usable);
    }

    void faxNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("hasNumber");

        const QDateTime epoch = local(1970, 1, 1);
        // The timestamp holds only the day, at local midnight, taken from the dd.mm.yy part; the
        // time lives in callTime.
        QTest::newRow("number") << "FRITZ/faxbox/13.12.26_09.05_Telefax.0301234567.12.pdf" << true << "09:05"
                                << local(2026, 12, 13) << "0301234567" << true;
        // "anonym" becomes "Anonym" and counts as no number.
        QTest::newRow("anonym") << "FRITZ/faxbox/01.02.27_23.59_Telefax.anonym.12.pdf" << true << "23:59"
                                << local(2027, 2, 1) << "Anonym" << false;
        // A name in capitals comes back with each word capitalised and counts as no number.
        QTest::newRow("name in capitals") << "faxbox/01.02.27_23.59_Fax.ACME GMBH.pdf" << true << "23:59"
                                          << local(2027, 2, 1) << "Acme Gmbh" << false;
        // Fewer than three underscore parts still give an entry, with time 00:00 and an epoch
        // timestamp.
        QTest::newRow("fewer than three parts") << "FRITZ/faxbox/report.pdf" << true << "00:00" << epoch << ""
                                                << false;
        QTest::newRow("two parts") << "FRITZ/faxbox/13.12.26_report.pdf" << true << "00:00" << epoch << "" << false;
        // A date with two pieces falls back to the epoch, but the time and number are still read.
        QTest::newRow("date with two pieces") << "faxbox/13.12_09.05_Fax.0301234567.pdf" << true << "09:05" << epoch
                                              << "0301234567" << true;
        // A sender part with no dot-separated pieces gives no entry at all.
        QTest::newRow("sender part without pieces") << "faxbox/13.12.26_09.05_Fax" << false << "" << QDateTime()
                                                    << "" << false;
        // 31 February gives an invalid timestamp while the time and number are still read.
        QTest::newRow("impossible date") << "faxbox/31.02.26_09.05_Fax.0301234567.pdf" << true << "09:05"
                                         << QDateTime() << "0301234567" << true;
    }

    void faxNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, readable);
        QFETCH(QString, time);
        QFETCH(QDateTime, timestamp);
        QFETCH(QString, number);
        QFETCH(bool, hasNumber);
        const std::optional<FaxEntry> entry = FaxEntry::fromPath(path);
        QCOMPARE(entry.has_value(), readable);
        if (!entry)
            return;
        QCOMPARE(entry->path, path);
        QCOMPARE(entry->callTime, time);
        // Validity is compared first, because an invalid timestamp is not compared by value.
        QCOMPARE(entry->callTimestamp.isValid(), timestamp.isValid());
        if (timestamp.isValid())
            QCOMPARE(entry->callTimestamp, timestamp);
        QCOMPARE(entry->phoneNumber, number);
        QCOMPARE(entry->hasNumber(), hasNumber);
        // No contact is filled in from the path alone.
        QVERIFY(entry->contact.isEmpty());
    }

    void groupsAreSortedAndCounted()
    {
        using Row = VoicemailFaxRow<Item>;
        const Item a{QStringLiteral("a"), local(2026, 12, 13, 9, 0)};
        const Item b{QStringLiteral("b"), local(2026, 12, 13, 18, 0)};
        const Item c{QStringLiteral("c"), local(2026, 12, 14, 7, 0)};
        const Item d{QStringLiteral("d"), local(2026, 12, 12, 7, 0)};
        const Item e{QStringLiteral("e"), local(2026, 12, 13, 9, 0)}; // same time as a
        // Each pair gives the group key and the item filed under it.
        const QList<std::pair<VoicemailFaxGroupKey, Item>> byDay = {
            {local(2026, 12, 13), a}, {local(2026, 12, 13), b}, {local(2026, 12, 14), c},
            {local(2026, 12, 12), d}, {local(2026, 12, 13), e},
        };
        // Days newest first, each section row carrying its item count. Within a day, later times
        // come first, and a and e, which share a time, keep their input order.
        const QList<Row> expected = {
            VoicemailFaxSectionRow{local(2026, 12, 14), 1}, c,
            VoicemailFaxSectionRow{local(2026, 12, 13), 3}, b, a, e,
            VoicemailFaxSectionRow{local(2026, 12, 12), 1}, d,
        };
        QCOMPARE(groupVoicemailFaxEntries(byDay), expected);

        // Texts in reverse order; the empty text (a line never named) is a group of its own.
        const QList<std::pair<VoicemailFaxGroupKey, Item>> byLine = {
            {QStringLiteral("030111"), a}, {QString(), b}, {QStringLiteral("030222"), c}, {QStringLiteral("030111"), d},
        };
        const QList<Row> lines = {
            VoicemailFaxSectionRow{QStringLiteral("030222"), 1}, c,
            VoicemailFaxSectionRow{QStringLiteral("030111"), 2}, a, d,
            VoicemailFaxSectionRow{QString(), 1}, b,
        };
        QCOMPARE(groupVoicemailFaxEntries(byLine), lines);
        // Empty input gives no rows, not even a section row.
        QVERIFY(groupVoicemailFaxEntries(QList<std::pair<VoicemailFaxGroupKey, Item>>{}).isEmpty());
    }

    void storageFolders_data()
    {
        QTest::addColumn<QStringList>("root");
        QTest::addColumn<QStringList>("holdingFritz");
        QTest::addColumn<QStringList>("folders");
        // A root holding FRITZ/ yields it directly.
        QTest::newRow("router folder") << names({"FRITZ/", "Other/"}) << names({}) << names({"FRITZ/"});
        // A root holding faxbox/ and voicebox/ counts as the folder itself, shown as "". A stick
        // whose entry holds FRITZ yields S/FRITZ/.
        QTest::newRow("root is the folder, and a stick") << names({"faxbox/", "voicebox/", "S/"})
                                                         << names({"S/"}) << names({"", "S/FRITZ/"});
        // A voicebox without a faxbox is not enough to count as the folder.
        QTest::newRow("only a voicebox") << names({"voicebox/"}) << names({}) << names({});
        // Entries with a quote, and a bare "/", are never probed even though the callback would
        // say yes; only USB/ is kept.
        QTest::newRow("quotes and slash skipped") << names({"a\"b/", "/", "USB/"})
                                                  << names({"a\"b/", "/", "USB/"}) << names({"USB/FRITZ/"});
        // A root listed twice still yields one "" entry.
        QTest::newRow("root listed twice") << names({"voicebox/", "faxbox/", "voicebox/"}) << names({})
                                           << names({""});
    }

    void storageFolders()
    {
        QFETCH(QStringList, root);
        QFETCH(QStringList, holdingFritz);
        QFETCH(QStringList, folders);
        QStringList asked;
        // The callback answers whether an entry holds a FRITZ folder and records each entry it was
        // asked about.
        const QStringList found = QVFTPDatasource::storageFolders(root, [&](const QString &entry) {
            asked.append(entry);
            return holdingFritz.contains(entry);
        });
        QCOMPARE(found, folders);
        // The bare "/" and any entry with a quote must never reach the callback.
        QVERIFY(!asked.contains(QStringLiteral("/")));
        for (const QString &entry : asked)
            QVERIFY(!entry.contains(QLatin1Char('"')));
    }
};

QTEST_GUILESS_MAIN(TestVoicemailEntries)
#include "tst_voicemailentries.moc"
