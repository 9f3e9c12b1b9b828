/*
 * Exercises the vCard address book from parsing to disk. VCardReader is checked on 2.1, 3.0 and
 * 4.0 cards (folding, quoted-printable, labels, company flags), and VCardWriter output is read
 * back through that same reader. VCardAddressBook runs over a temporary folder for adding people
 * and numbers, search, groups, the me card, the shared instance, change signals and links. Disk
 * tests write fixture bytes with the anonymous-namespace helpers and then build a book on that
 * folder, so each starts from known contents. init clears the UserDefaults domain before every
 * test function, so the me-card and folder settings never carry over between tests.
 */
#include "AddressBook.h"
#include "UserDefaults.h"
#include "VCardAddressBook.h"
#include "VCardReader.h"
#include "VCardWriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "AddressBookLinks.h"

using namespace quorvel;

namespace {

// Creates or truncates the file. A failing QVERIFY here only returns from this helper, so the
// calling test goes on and fails on its own later checks.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns an empty array when the file cannot be opened, so a comparison against it fails instead
// of reading garbage.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Writes atomically, as contact tools do, so that the watcher sees a rename.
void replaceFile(const QString &path, const QByteArray &data)
{
    // The temporary sibling sits in the same folder, so the rename stays on one filesystem. The
    // old file is removed first because QFile::rename refuses to overwrite an existing target.
    const QString tmp = path + QStringLiteral(".tmp");
    writeFile(tmp, data);
    QFile::remove(path);
    QVERIFY(QFile::rename(tmp, path));
}

// CRLF 3.0 fixture with an escaped comma in ORG, an unknown X- property and a grouped item1
// number. That number's second line is a fold continuation, so it must read back as "0170
// 5551234", and its X-ABLabel supplies the custom label "Boat".
const QByteArray anna30 = "BEGIN:VCARD\r\n"
                          "VERSION:3.0\r\n"
                          "UID:anna-1\r\n"
                          "N:Berg;Anna;Maria;;\r\n"
                          "FN:Anna Maria Berg\r\n"
                          "ORG:Acme\\, Inc.;Sales\r\n"
                          "NICKNAME:Annie\r\n"
                          "CATEGORIES:Family,Friends\r\n"
                          "X-FOO;X-BAR=1:kept as it is\r\n"
                          "TEL;TYPE=CELL,VOICE:+49 30 1234567\r\n"
                          "TEL;TYPE=HOME:030/7654 321\r\n"
                          "item1.TEL:0170 555\r\n"
                          " 1234\r\n"
                          "item1.X-ABLabel:Boat\r\n"
                          "NOTE:line one\\nline two\r\n"
                          "END:VCARD\r\n";

// LF-only 4.0 fixture. KIND:org marks a company, TEL is a tel: URI with a quoted type list, and
// PHOTO is a data URI. addsToVersion4WithItsLineEnds relies on the LF endings to check that
// appended lines match them.
const QByteArray acme40 = "BEGIN:VCARD\n"
                          "VERSION:4.0\n"
                          "UID:urn:uuid:acme\n"
                          "KIND:org\n"
                          "FN:Acme\n"
                          "ORG:Acme\n"
                          "TEL;VALUE=uri;TYPE=\"work,voice\":tel:+49-30-999\n"
                          "PHOTO:data:image/png;base64,iVBORw0=\n"
                          "END:VCARD\n";

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies table rows to the slot of
// the same name without that suffix.
class TestVCardAddressBook : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UserDefaults::standard().resetDomain();
    }

    void readsVersion3()
    {
        // Parses bytes in memory; the path is not opened and only reappears as filePath and, when
        // a card has no UID, as the source of its id.
        const auto contents = VCardReader::readFile(anna30, QStringLiteral("/x/anna.vcf"));
        QCOMPARE(contents.people.size(), 1);
        const AddressBookPerson p = contents.people.first();
        QCOMPARE(p.uniqueId, QStringLiteral("anna-1"));
        QCOMPARE(p.firstName, QStringLiteral("Anna"));
        QCOMPARE(p.middleName, QStringLiteral("Maria"));
        QCOMPARE(p.lastName, QStringLiteral("Berg"));
        QCOMPARE(p.organization, QStringLiteral("Acme, Inc."));
        QCOMPARE(p.nickname, QStringLiteral("Annie"));
        QCOMPARE(p.groups, (QStringList{QStringLiteral("Family"), QStringLiteral("Friends")}));
        QVERIFY(!p.isCompany);
        // Two plain TEL lines plus the grouped item1 number make three phones, kept in file order.
        QCOMPARE(p.phones.size(), 3);
        QCOMPARE(p.phones[0].label, AddressBookLabel::mobile);
        QCOMPARE(p.phones[0].value, QStringLiteral("+49 30 1234567"));
        QCOMPARE(p.phones[1].label, AddressBookLabel::home);
        // The label comes from the X-ABLabel line sharing the item1 group prefix, not from the
        // TEL's own types.
        QCOMPARE(p.phones[2].label, QStringLiteral("Boat"));
        QCOMPARE(p.phones[2].value, QStringLiteral("0170 5551234")); // unfolded
        QCOMPARE(p.filePath, QStringLiteral("/x/anna.vcf"));
        // Identifiers are unique and stay the same on the next read.
        QSet<QString> ids;
        for (const auto &phone : p.phones)
            ids.insert(phone.identifier);
        QCOMPARE(ids.size(), 3);
        // Comparing whole phone lists from a second parse also compares identifiers, so
        // identifiers must depend only on the file's content and path.
        QCOMPARE(VCardReader::readFile(anna30, QStringLiteral("/x/anna.vcf")).people.first().phones, p.phones);
    }

    void readsVersion4Company()
    {
        const auto contents = VCardReader::readFile(acme40, QStringLiteral("/x/acme.vcf"));
        QCOMPARE(contents.people.size(), 1);
        const AddressBookPerson p = contents.people.first();
        QCOMPARE(p.uniqueId, QStringLiteral("urn:uuid:acme"));
        QVERIFY(p.isCompany);
        QCOMPARE(p.organization, QStringLiteral("Acme"));
        // A company card with no N property leaves both name fields empty instead of splitting FN.
        QVERIFY(p.firstName.isEmpty() && p.lastName.isEmpty());
        QCOMPARE(p.phones.size(), 1);
        // The tel: scheme prefix of a VALUE=uri number is stripped; the quoted "work,voice" type
        // list still maps to work.
        QCOMPARE(p.phones[0].value, QStringLiteral("+49-30-999"));
        QCOMPARE(p.phones[0].label, AddressBookLabel::work);
        QCOMPARE(p.imageData, QByteArray::fromBase64("iVBORw0="));
    }

    void readsOddFiles()
    {
        // Two cards without UID in one file, a 2.1 card with bare types and quoted-printable,
        // a company flag written the older way, a card with a formatted name only.
        const QByteArray data = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M=C3=BCller;J=C3=B6rg\r\n"
                                "N;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\r\n=C3=B6rg\r\n"
                                "TEL;CELL:0171 1\r\nEND:VCARD\r\n"
                                "garbage line without colon\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Only Formatted\r\nORG:Shop\r\nX-ABShowAs:COMPANY\r\n"
                                "TEL;TYPE=WORK,FAX:040 2\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Solo Name\r\nTEL:0301\r\nEND:VCARD\r\n";
        // The line without a colon between cards yields no card and does not stop parsing, so
        // three people come out.
        const auto people = VCardReader::readFile(data, QStringLiteral("/x/many.vcf")).people;
        QCOMPARE(people.size(), 3);
        // Cards without UID take the file's base name, and the second such card in the same file
        // gets the suffix "#2".
        QCOMPARE(people[0].uniqueId, QStringLiteral("many"));
        QCOMPARE(people[0].lastName, QStringLiteral("Müller"));
        QCOMPARE(people[0].firstName, QStringLiteral("Jörg"));
        QCOMPARE(people[0].phones[0].label, AddressBookLabel::mobile);
        QCOMPARE(people[1].uniqueId, QStringLiteral("many#2"));
        // X-ABShowAs:COMPANY sets the company flag even without KIND:org.
        QVERIFY(people[1].isCompany);
        // For that company card the formatted name is not copied into lastName.
        QVERIFY(people[1].lastName.isEmpty());
        QCOMPARE(people[1].phones[0].label, AddressBookLabel::workFax);
        // A person card with only FN puts the whole formatted name into lastName.
        QCOMPARE(people[2].lastName, QStringLiteral("Solo Name"));
        // A TEL with no types at all maps to other.
        QCOMPARE(people[2].phones[0].label, AddressBookLabel::other);
    }

    void unfolding_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("note");
        // A fold is CRLF plus one whitespace character, and only that one character is removed. So
        // "one\r\n  two" keeps a single space ("one two"), and "\r\n\tthree" joins with no space.
        QTest::newRow("folded") << QByteArray("NOTE:one\r\n  two\r\n\tthree") << QStringLiteral("one twothree");
        // "=3D" decodes to "=", and both "=\r\n" and a bare "=\n" are soft breaks that vanish,
        // giving "a=bcd".
        QTest::newRow("soft breaks") << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=\r\nc=\nd")
                                     << QStringLiteral("a=bcd");
        // The soft break is consumed before folding is applied, so the leading blank of the next
        // line survives as "Hello World".
        QTest::newRow("soft break before a blank")
            << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:Hello=\r\n World") << QStringLiteral("Hello World");
        // The ENCODING parameter only appears once the folded parameter list is rejoined, yet it
        // must still switch the value to quoted-printable.
        QTest::newRow("encoding named in a folded part")
            << QByteArray("NOTE;CHARSET=UTF-8;\r\n ENCODING=QUOTED-PRI\r\n NTABLE:x=\r\ny") << QStringLiteral("xy");
        // Without quoted-printable a trailing "=" is literal, and the next line stays a separate
        // TEL property.
        QTest::newRow("trailing = without the encoding") << QByteArray("NOTE:x=\r\nTEL:1") << QStringLiteral("x=");
    }

    void unfolding()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, note);
        // Each row is wrapped in a minimal 2.1 card. If several NOTE properties appeared, the loop
        // below would keep the last one.
        const auto cards = VCardReader::parseCards("BEGIN:VCARD\r\nVERSION:2.1\r\n" + line + "\r\nEND:VCARD\r\n");
        QCOMPARE(cards.size(), 1);
        QString found;
        for (const VCardProperty &p : cards[0].properties) {
            if (p.name == QStringLiteral("NOTE"))
                found = p.value;
        }
        QCOMPARE(found, note);
    }

    // A megabyte of quoted-printable soft breaks used to take most of a minute.
    void longQuotedPrintableCard()
    {
        QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Long;Card\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
        // Each chunk is 12 bytes and decodes to three characters. 100,000 chunks make about 1.2 MB
        // of input and 300,000 characters, and "end" brings the NOTE to 300,003.
        for (int i = 0; i < 100'000; ++i)
            card += "=41=42=43=\r\n";
        card += "end\r\nEND:VCARD\r\n";
        QVERIFY(card.size() > 1'000'000);
        QElapsedTimer timer;
        timer.start();
        const auto people = VCardReader::readFile(card, QStringLiteral("/x/long.vcf")).people;
        // Only a hang fails here (about 20 ms is normal); bench_longinputs keeps the speed in view.
        QVERIFY2(timer.elapsed() < 20'000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(people.size(), 1);
        QCOMPARE(people[0].lastName, QStringLiteral("Long"));
        const auto cards = VCardReader::parseCards(card);
        // NOTE is the card's last property, so last() picks it.
        QCOMPARE(cards[0].properties.last().value.size(), 300'000 + 3);
    }

    void labels_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("label");
        // The rows fix precedence among types. VOICE and PREF add nothing, and FAX alone counts as
        // home fax. IPHONE beats CELL, a custom label beats any type, and a standard label wrapped
        // in the "_$!<…>!$_" form maps back to the standard constant.
        QTest::newRow("none") << QStringList{} << QString() << AddressBookLabel::other;
        QTest::newRow("voice") << QStringList{QStringLiteral("VOICE")} << QString() << AddressBookLabel::other;
        QTest::newRow("home") << QStringList{QStringLiteral("HOME"), QStringLiteral("VOICE")} << QString() << AddressBookLabel::home;
        QTest::newRow("work") << QStringList{QStringLiteral("WORK")} << QString() << AddressBookLabel::work;
        QTest::newRow("cell") << QStringList{QStringLiteral("CELL"), QStringLiteral("PREF")} << QString() << AddressBookLabel::mobile;
        QTest::newRow("main") << QStringList{QStringLiteral("MAIN")} << QString() << AddressBookLabel::main;
        QTest::newRow("home fax") << QStringList{QStringLiteral("FAX"), QStringLiteral("HOME")} << QString() << AddressBookLabel::homeFax;
        QTest::newRow("fax") << QStringList{QStringLiteral("FAX")} << QString() << AddressBookLabel::homeFax;
        QTest::newRow("work fax") << QStringList{QStringLiteral("FAX"), QStringLiteral("WORK")} << QString() << AddressBookLabel::workFax;
        QTest::newRow("pager") << QStringList{QStringLiteral("PAGER")} << QString() << AddressBookLabel::pager;
        QTest::newRow("iphone") << QStringList{QStringLiteral("IPHONE"), QStringLiteral("CELL")} << QString() << AddressBookLabel::iPhone;
        QTest::newRow("custom wins") << QStringList{QStringLiteral("CELL")} << QStringLiteral("Boat") << QStringLiteral("Boat");
        QTest::newRow("wrapped standard") << QStringList{} << QStringLiteral("_$!<Mobile>!$_") << AddressBookLabel::mobile;
    }

    void labels()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, custom);
        QFETCH(QString, label);
        QCOMPARE(VCardReader::labelForTypes(types, custom), label);
    }

    void newCardReadsBack_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("home") << AddressBookLabel::home;
        QTest::newRow("work") << AddressBookLabel::work;
        QTest::newRow("mobile") << AddressBookLabel::mobile;
        QTest::newRow("main") << AddressBookLabel::main;
        QTest::newRow("home fax") << AddressBookLabel::homeFax;
        QTest::newRow("work fax") << AddressBookLabel::workFax;
        QTest::newRow("pager") << AddressBookLabel::pager;
        QTest::newRow("other") << AddressBookLabel::other;
        QTest::newRow("iPhone") << AddressBookLabel::iPhone;
        // A custom label containing a semicolon must survive escaping in the written parameter or
        // label line.
        QTest::newRow("custom") << QStringLiteral("Ferienhaus; am See");
    }

    void newCardReadsBack()
    {
        QFETCH(QString, label);
        NewAddressBookPerson in;
        in.firstName = QStringLiteral("Zoë");
        // Semicolon, backslash and comma are all vCard separators or escapes, so each must be
        // escaped on write and unescaped on read.
        in.lastName = QStringLiteral("O'Brien; \\ Jr.,");
        // Forty two-byte UTF-8 characters push the ORG line past the length limit, so the writer
        // has to fold it and the reader has to rejoin it exactly.
        in.organization = QStringLiteral("Straße & Söhne ") + QString(40, QChar(0x00e9));
        in.isCompany = true;
        in.phones << AddressBookPhone{{}, label, QStringLiteral("+49 (30) 123-45")};
        const QByteArray data = VCardWriter::newCard(in, QStringLiteral("UID-1"));
        // Splitting on LF leaves each CR attached, hence 76 and not 75.
        for (const QByteArray &line : data.split('\n'))
            QVERIFY2(line.size() <= 76, line.constData()); // 75 bytes and the CR
        const auto people = VCardReader::readFile(data, QStringLiteral("/x/UID-1.vcf")).people;
        QCOMPARE(people.size(), 1);
        QCOMPARE(people[0].uniqueId, QStringLiteral("UID-1"));
        QCOMPARE(people[0].firstName, in.firstName);
        QCOMPARE(people[0].lastName, in.lastName);
        QCOMPARE(people[0].organization, in.organization);
        QVERIFY(people[0].isCompany);
        QCOMPARE(people[0].phones.size(), 1);
        QCOMPARE(people[0].phones[0].label, label);
        QCOMPARE(people[0].phones[0].value, QStringLiteral("+49 (30) 123-45"));
    }

    void writtenTextCannotAddLines()
    {
        NewAddressBookPerson in;
        // Line breaks in field text must not end the card early; one person coming back shows no
        // second card was injected.
        in.lastName = QStringLiteral("Evil\r\nEND:VCARD\r\nBEGIN:VCARD\r\nUID:x");
        in.phones << AddressBookPhone{{}, AddressBookLabel::home, QStringLiteral("030\r\nTEL:999")};
        const QByteArray data = VCardWriter::newCard(in, QStringLiteral("U"));
        const auto people = VCardReader::readFile(data, QStringLiteral("/x/U.vcf")).people;
        QCOMPARE(people.size(), 1);
        // The CRLFs in the name read back as plain LF newlines within the single value.
        QCOMPARE(people[0].lastName, QStringLiteral("Evil\nEND:VCARD\nBEGIN:VCARD\nUID:x"));
        QCOMPARE(people[0].phones.size(), 1);
        // In a phone number the line breaks are dropped entirely, so the injected text stays glued
        // to the number.
        QCOMPARE(people[0].phones[0].value, QStringLiteral("030TEL:999"));
    }

    void addsPersonAndNumberWithoutTouchingOthers()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("anna.vcf")), anna30);
        writeFile(dir.filePath(QStringLiteral("acme.vcf")), acme40);
        // The constructor reads every card in the folder, giving two people here.
        VCardAddressBook book(dir.path());
        QCOMPARE(book.people().size(), 2);
        const QFileInfo acmeBefore(dir.filePath(QStringLiteral("acme.vcf")));
        // Acme's modification time is kept to prove later that adding elsewhere never rewrites
        // this file.
        const QDateTime acmeTime = acmeBefore.lastModified();

        // Fields are first name, last name, organization, company flag and phones; the returned
        // value is the new card's uniqueId.
        const Result<QString> added = book.addPerson(
            {QStringLiteral("Bernd"), QStringLiteral("Kurz"), QString(), false,
             {AddressBookPhone{{}, AddressBookLabel::work, QStringLiteral("040 111")}}});
        QVERIFY2(added.ok(), qPrintable(added.message()));
        // A new person gets its own file named after the uniqueId with ".vcf".
        QVERIFY(QFile::exists(dir.filePath(added.value() + QStringLiteral(".vcf"))));

        QVERIFY(book.addPhone(QStringLiteral("anna-1"), QStringLiteral("0711 22"), AddressBookLabel::work).ok());
        QVERIFY(book.addPhone(QStringLiteral("anna-1"), QStringLiteral("0711 33"), QStringLiteral("Garage")).ok());
        const QByteArray annaAfter = readFile(dir.filePath(QStringLiteral("anna.vcf")));
        // Everything that was there stays byte for byte; the numbers go in before END.
        const qsizetype end = anna30.indexOf("END:VCARD");
        QVERIFY(annaAfter.startsWith(anna30.left(end)));
        QVERIFY(annaAfter.endsWith("END:VCARD\r\n"));
        // The new lines go in just before END with the file's CRLF endings. A standard label
        // becomes a TYPE list, and a custom label takes the next free item group (item2, as item1
        // is taken) plus an X-ABLabel line.
        QCOMPARE(annaAfter.mid(end), QByteArray("TEL;TYPE=WORK,VOICE:0711 22\r\n"
                                                "item2.TEL;TYPE=VOICE:0711 33\r\n"
                                                "item2.X-ABLabel:Garage\r\n"
                                                "END:VCARD\r\n"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("acme.vcf"))), acme40);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("acme.vcf"))).lastModified(), acmeTime);

        // The book and a fresh reader both see the result.
        VCardAddressBook fresh(dir.path());
        // The same checks run on the book that did the writes and on one freshly read from disk,
        // so cache and files must agree.
        for (const AddressBook *b : {static_cast<const AddressBook *>(&book), static_cast<const AddressBook *>(&fresh)}) {
            const auto anna = b->personWithUniqueId(QStringLiteral("anna-1"));
            QVERIFY(anna);
            // Three original numbers plus the two added make five, appended in order.
            QCOMPARE(anna->phones.size(), 5);
            QCOMPARE(anna->phones[3].value, QStringLiteral("0711 22"));
            QCOMPARE(anna->phones[4].label, QStringLiteral("Garage"));
            const auto bernd = b->personWithUniqueId(added.value());
            QVERIFY(bernd);
            QCOMPARE(bernd->lastName, QStringLiteral("Kurz"));
            QCOMPARE(bernd->phones.first().label, AddressBookLabel::work);
        }
        QCOMPARE(book.people(), fresh.people());

        // An unknown uniqueId and a number that is only blank are both rejected.
        QVERIFY(!book.addPhone(QStringLiteral("nobody"), QStringLiteral("1"), AddressBookLabel::home).ok());
        QVERIFY(!book.addPhone(QStringLiteral("anna-1"), QStringLiteral(" "), AddressBookLabel::home).ok());
    }

    void addsToVersion4WithItsLineEnds()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("acme.vcf")), acme40);
        VCardAddressBook book(dir.path());
        QVERIFY(book.addPhone(QStringLiteral("urn:uuid:acme"), QStringLiteral("+49 40 5"), AddressBookLabel::homeFax).ok());
        // In a 4.0 file the types are written lowercase inside quotes, and the appended line ends
        // with LF like the rest of the file.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("acme.vcf"))),
                 acme40.left(acme40.indexOf("END:VCARD")) + "TEL;TYPE=\"home,fax\":+49 40 5\nEND:VCARD\n");
    }

    void newPeopleGoIntoTheCollection()
    {
        // vdirsyncer keeps one folder per collection below the contacts folder.
        QTemporaryDir dir;
        // "a-empty" sorts before "b-private" but holds no cards, while the new card must land
        // beside the existing card in "b-private".
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b-private")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a-empty")));
        writeFile(dir.filePath(QStringLiteral("b-private/anna.vcf")), anna30);
        VCardAddressBook book(dir.path());
        QCOMPARE(book.people().size(), 1);
        const auto added = book.addPerson({QStringLiteral("X"), QString(), QString(), false, {}});
        QVERIFY(added.ok());
        QCOMPARE(QFileInfo(book.filePathForUniqueId(added.value())).absolutePath(),
                 QFileInfo(dir.filePath(QStringLiteral("b-private"))).absoluteFilePath());

        // A folder that does not exist yet is made on the first new person.
        VCardAddressBook empty(dir.filePath(QStringLiteral("new/contacts")));
        QVERIFY(empty.people().isEmpty());
        QVERIFY(empty.addPerson({QStringLiteral("Y"), QString(), QString(), false, {}}).ok());
        QCOMPARE(empty.people().size(), 1);
    }

    void searchMeAndGroups()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("anna.vcf")), anna30);
        writeFile(dir.filePath(QStringLiteral("acme.vcf")), acme40);
        // The group card uses MEMBER URIs. The first one carries the "urn:uuid:" prefix twice, and
        // after one prefix is stripped it must still match the acme uniqueId.
        writeFile(dir.filePath(QStringLiteral("group.vcf")),
                  "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Suppliers\r\nUID:g1\r\n"
                  "MEMBER:urn:uuid:urn:uuid:acme\r\nMEMBER:urn:uuid:anna-1\r\nEND:VCARD\r\n");
        VCardAddressBook book(dir.path());
        QCOMPARE(book.people().size(), 2); // the group card is no person
        const auto names = [](const QList<AddressBookPerson> &people) {
            QStringList out;
            for (const auto &p : people)
                out << p.uniqueId;
            return out;
        };
        // The search finds matches in organization as well as names, so Anna's "Acme, Inc."
        // matches too.
        QCOMPARE(names(book.searchPeople(QStringLiteral("acme"))), (QStringList{QStringLiteral("urn:uuid:acme"), QStringLiteral("anna-1")}));
        // Matching is case-insensitive and works inside a word ("ERG" in "Berg").
        QCOMPARE(names(book.searchPeople(QStringLiteral("ERG"))), QStringList{QStringLiteral("anna-1")});
        QCOMPARE(names(book.searchPeople(QStringLiteral("annie"))), QStringList{}); // nickname is not searched
        QCOMPARE(names(book.searchPeople(QStringLiteral("Maria"))), QStringList{}); // nor the middle name

        // Right after init there is no me card setting, so the id is empty.
        QCOMPARE(book.meUniqueId(), QString());
        UserDefaults::standard().setValue(VCardAddressBook::meCardKey, QStringLiteral("anna-1"));
        QCOMPARE(book.meUniqueId(), QStringLiteral("anna-1"));
        UserDefaults::standard().setValue(VCardAddressBook::meCardKey, QStringLiteral("gone"));
        // A stored id that names no person in the book reads as empty.
        QCOMPARE(book.meUniqueId(), QString());

        QStringList groupNames;
        for (const auto &g : book.groups())
            groupNames << g.name;
        // Group names come from CATEGORIES values and from group cards together.
        QCOMPARE(groupNames, (QStringList{QStringLiteral("Family"), QStringLiteral("Friends"), QStringLiteral("Suppliers")}));
        QCOMPARE(book.groups().last().memberIds, (QStringList{QStringLiteral("urn:uuid:acme"), QStringLiteral("anna-1")}));
        // Membership from the group card is also added to the member's own groups list.
        QVERIFY(book.personWithUniqueId(QStringLiteral("anna-1"))->groups.contains(QStringLiteral("Suppliers")));
    }

    void sharedBookFollowsTheSetting()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("anna.vcf")), anna30);
        // Reset so the shared book is rebuilt from the current settings instead of reusing an
        // earlier instance.
        AddressBook::resetShared();
        // With no folder setting the default is the "contacts" folder under the generic data
        // location.
        QCOMPARE(VCardAddressBook::configuredFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts"));
        UserDefaults::standard().setValue(VCardAddressBook::folderKey, dir.path());
        AddressBook::resetShared();
        QCOMPARE(AddressBook::shared()->people().size(), 1);
        // Reset again so later tests do not inherit a book on this temporary folder.
        AddressBook::resetShared();
    }

    void announcesOutsideChangesOnce()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("anna.vcf")), anna30);
        VCardAddressBook book(dir.path());
        // Changes arriving within 50 ms are merged into one announcement, keeping the burst below
        // to a single signal.
        book.setCoalesceInterval(50);
        QCOMPARE(book.people().size(), 1);
        QSignalSpy changed(&book, &VCardAddressBook::databaseChangedExternally);
        QSignalSpy read(&book, &VCardAddressBook::folderRead);
        QCoreApplication::processEvents(); // the watches are set up on the event loop

        // Our own write is no outside change.
        QVERIFY(book.addPerson({QStringLiteral("Own"), QString(), QString(), false, {}}).ok());
        // The book's own write still causes a reread (folderRead) but must not count as an outside
        // change.
        QVERIFY(read.wait(quorvel::test::hangMs));
        QCOMPARE(changed.count(), 0);

        // A burst of outside changes is announced once.
        read.clear();
        writeFile(dir.filePath(QStringLiteral("acme.vcf")), acme40);
        // One plain write of a new file plus one atomic replace, in quick succession, must be
        // announced once.
        replaceFile(dir.filePath(QStringLiteral("anna.vcf")), QByteArray(anna30).replace("Anna", "Anne"));
        QVERIFY(changed.wait(quorvel::test::hangMs));
        QCOMPARE(changed.count(), 1);
        // Anna, the person added above and the new acme card make three.
        QCOMPARE(book.people().size(), 3);
        QCOMPARE(book.personWithUniqueId(QStringLiteral("anna-1"))->firstName, QStringLiteral("Anne"));

        // An edit in place (same inode) and a removal are seen too.
        changed.clear();
        QFile edit(dir.filePath(QStringLiteral("acme.vcf")));
        QVERIFY(edit.open(QIODevice::ReadWrite));
        // acme40 ends with "END:VCARD\n", exactly 10 bytes; writing from there replaces it with a
        // TEL line and a fresh END in the same file.
        edit.seek(edit.size() - 10); // before "END:VCARD\n"
        edit.write("TEL:040 77\nEND:VCARD\n");
        edit.close();
        QVERIFY(changed.wait(quorvel::test::hangMs));
        // Acme's one number plus the appended one make two.
        QCOMPARE(book.personWithUniqueId(QStringLiteral("urn:uuid:acme"))->phones.size(), 2);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("acme.vcf"))));
        QVERIFY(changed.wait(quorvel::test::hangMs));
        // After the removal Anna and the added person remain.
        QCOMPARE(book.people().size(), 2);
    }

    void linksOpenTheFile()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("anna.vcf")), anna30);
        // The link functions are exercised with this book installed as the shared one, holding
        // anna-1's file in the temporary folder.
        AddressBook::setShared(std::make_shared<VCardAddressBook>(dir.path()));
        QCOMPARE(AddressBookLinks::linkForUniqueId(QStringLiteral("anna-1")), QStringLiteral("addressbook://anna-1"));
        QCOMPARE(AddressBookLinks::uniqueIdFromLink(QStringLiteral("addressbook://ABC-1")), QStringLiteral("ABC-1"));
        // An id with a colon and a space must survive the round trip through a link.
        QCOMPARE(AddressBookLinks::uniqueIdFromLink(AddressBookLinks::linkForUniqueId(QStringLiteral("urn:uuid:a b"))),
                 QStringLiteral("urn:uuid:a b"));
        // Links of any other scheme give an empty id.
        QCOMPARE(AddressBookLinks::uniqueIdFromLink(QStringLiteral("https://x")), QString());

        // File URLs are routed to the fileOpened slot instead of a desktop application. The
        // handler is called by name, so fileOpened has to stay a slot.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "fileOpened");
        QVERIFY(AddressBookLinks::openLink(QStringLiteral("addressbook://anna-1")));
        QCOMPARE(m_opened, QUrl::fromLocalFile(dir.filePath(QStringLiteral("anna.vcf"))));
        QVERIFY(!AddressBookLinks::openLink(QStringLiteral("addressbook://unknown")));
        // A link with no id fails just like one with an unknown id.
        QVERIFY(!AddressBookLinks::openLink(QStringLiteral("addressbook://")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The URL handler and the shared book are both undone so later tests see defaults.
        AddressBook::resetShared();
    }

    void independentParserAcceptsOurCards()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("anna.vcf")), anna30);
        writeFile(dir.filePath(QStringLiteral("acme.vcf")), acme40);
        VCardAddressBook book(dir.path());
        // The organization contains a semicolon and the company flag is set, so the expected FN
        // below is that organization.
        const auto added = book.addPerson({QStringLiteral("Zoë"), QStringLiteral("O'Brien, Jr."), QStringLiteral("Straße;AG"), true,
                                           {AddressBookPhone{{}, AddressBookLabel::mobile, QStringLiteral("+49 171 1")},
                                            AddressBookPhone{{}, QStringLiteral("Holiday home"), QStringLiteral("0049 40 2")}}});
        QVERIFY(added.ok());
        QVERIFY(book.addPhone(QStringLiteral("anna-1"), QStringLiteral("0711 22"), AddressBookLabel::work).ok());
        QVERIFY(book.addPhone(QStringLiteral("anna-1"), QStringLiteral("0711 33"), QStringLiteral("Garage")).ok());
        QVERIFY(book.addPhone(QStringLiteral("urn:uuid:acme"), QStringLiteral("040 5"), AddressBookLabel::homeFax).ok());

        // vobject reads each file; the script prints "FN|number,number" per card.
        const QString script = QStringLiteral(
            "import sys, vobject\n"
            "for path in sys.argv[1:]:\n"
            "    with open(path, encoding='utf-8') as f:\n"
            "        for card in vobject.readComponents(f.read(), validate=True):\n"
            "            card.validate()\n"
            "            tels = [t.value for t in card.contents.get('tel', [])]\n"
            "            print(card.fn.value + '|' + ','.join(tels))\n");
        QProcess python;
        // The interpreter path comes from the QUORVEL_SYSTEM_PYTHON build definition. The new
        // card's file, anna and acme are passed in that order, which is the order of the expected
        // lines.
        python.start(QStringLiteral(QUORVEL_SYSTEM_PYTHON),
                     {QStringLiteral("-c"), script, book.filePathForUniqueId(added.value()),
                      dir.filePath(QStringLiteral("anna.vcf")), dir.filePath(QStringLiteral("acme.vcf"))});
        QVERIFY(python.waitForFinished(quorvel::test::hangMs));
        // On failure the script's error output becomes the failure message.
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Anna keeps her original FN and five numbers, the folded one rejoined. vobject reports
        // acme's raw tel: URI, prefix included, which this book's reader strips.
        QCOMPARE(lines, (QStringList{QStringLiteral("Straße;AG|+49 171 1,0049 40 2"),
                                     QStringLiteral("Anna Maria Berg|+49 30 1234567,030/7654 321,0170 5551234,0711 22,0711 33"),
                                     QStringLiteral("Acme|tel:+49-30-999,040 5")}));
    }

public slots:
    // Records the URL handed over by QDesktopServices so linksOpenTheFile can check which file
    // would have opened.
    void fileOpened(const QUrl &url) { m_opened = url; }

private:
    QUrl m_opened;
};

// Creates the application object needed for event loops and signal waits, then runs every private
// slot as a test.
QTEST_MAIN(TestVCardAddressBook)
#include "tst_vcardaddressbook.moc"
