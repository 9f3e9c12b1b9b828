// The phone-book sheet: the contact entry, the number choices, and both transfers against the
// router simulator's phone-book form, at home and away.
#include "ContactsFixture.h"
#include "FakeNetworkFacts.h"
#include "LocalizedStrings.h"
#include "PhonebookForm.h"
#include "PhonebookSheet.h"
#include "PhonebookSheetController.h"
#include "PhonebookTransfer.h"
#include "PhonebookXML.h"
#include "RouterFixture.h"
#include "Screenshots.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FirmwareKind;
using fakebox::PhonebookForm;

namespace {

// The router simulator for this test listens on this address; the ARP text and the name table in
// `atHome` use it too.
const QString kAddress = fakebox::FakeBox::processLoopbackAddress(33).toString();
// The router's MAC as the fake ARP table reports it and the location stores it; `sentOnlyAtHome`
// clears the stored copy in some rows.
const QString kRouterMAC = QStringLiteral("00:1c:4a:0b:01:02");
// Multipart boundary that every request to the form must carry, both in its Content-Type header
// and between the parts of its body.
const QByteArray B = QByteArrayLiteral("---------------------------9849436581144108930470211272");
// XML declaration that must come first in every uploaded book, whatever encoding the downloaded
// book had.
const QByteArray kDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// Both the download and the upload go to this path, so the request counts and logs below are
// filtered by it.
const QString kFormPath = QStringLiteral("/cgi-bin/firmwarecfg");

// The machine sits in the router's network: the router's address answers with its MAC.
void atHome(FakeNetworkFacts &facts, const std::shared_ptr<QVPreferences> &location)
{
    // One interface whose broadcast address equals the one stored on the location;
    // `sentOnlyAtHome` replaces this broadcast per row.
    facts.interfaceList = { { QStringLiteral("eth0"), QStringLiteral("127.33.0.20"), QStringLiteral("255.0.0.0"),
        QStringLiteral("127.255.255.255"), true, false } };
    facts.routeInterface = QStringLiteral("eth0");
    // Name lookup of the router's address answers with the address itself.
    facts.names.insert(kAddress, kAddress);
    // ARP table text whose only entry binds `kAddress` to `kRouterMAC` on eth0; this is how the
    // router's address answers with its MAC.
    facts.arpText = QStringLiteral("IP address       HW type     Flags       HW address            Mask     Device\n")
        + QStringLiteral("%1    0x1   0x2   %2   *   eth0\n").arg(kAddress, kRouterMAC);
    // The location stores the same broadcast address and MAC that the facts report, so a default
    // `Setup` counts as being at home.
    location->setBroadcastaddress(QStringLiteral("127.255.255.255"));
    location->setMacaddress(kRouterMAC);
}

// One admin user with the given password; the download test passes a password full of characters
// that need escaping.
fakebox::FakeBoxConfig configFor(FirmwareKind kind, const QString &password = QStringLiteral("secret"))
{
    fakebox::FakeBoxConfig config;
    config.firmware = kind;
    config.users = { fakebox::makeUser(QStringLiteral("admin"), password) };
    return config;
}

// Waits for the controller's send to end; its outcome.
bool finishSend(PhonebookSheetController &controller)
{
    // The spy is attached before anything else is checked, so the emission that ends the send is
    // recorded.
    QSignalSpy finished(&controller, &PhonebookSheetController::sendFinished);
    // No send running means the controller refused before starting, and that counts as a failed
    // send.
    if (!controller.isSending())
        return false;
    // A send that does not finish within `hangMs` counts as failed.
    if (!finished.wait(quorvel::test::hangMs))
        return false;
    // The outcome is the first argument of the first `sendFinished` emission, read as a bool.
    return finished.constFirst().constFirst().toBool();
}

// A person chosen in the sheet with its numbers as given.
PhonebookSheetController::NumberItem item(const QString &number, const QString &label)
{
    // Builds the expected number choice, e.g. ("030111", "work") gives the text "030111 (work)"
    // and the number "030111".
    return { QStringLiteral("%1 (%2)").arg(number, label), number };
}

} // namespace

class TestPhonebookSheet : public QObject
{
    Q_OBJECT

private:
    // Folder for screenshots, set in `initTestCase`; `sheetShowsThePerson` writes into it.
    QString m_output;

    // The router simulator with its phone-book form, a location at home, and an address book.
    struct Setup
    {
        // The router is built in the initialiser list; the body then attaches the form, sets the
        // prefixes and makes the location count as at home.
        explicit Setup(FirmwareKind kind = FirmwareKind::Lua, const QString &password = QStringLiteral("secret"))
            : router(kAddress, configFor(kind, password))
        {
            // The phone-book form is attached to the simulator's box, so requests to `kFormPath`
            // reach it.
            form.attachTo(router.box);
            router.location->setPrefixis(
                { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
            atHome(facts, router.location);
        }
        // Members are built in this order and destroyed in reverse, so the router goes before the
        // form it uses.
        ContactsFixture contacts;
        PhonebookForm form;
        RouterFixture router;
        FakeNetworkFacts facts;
    };

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = quorvel::test::screenshotFolder(QStringLiteral("tst_phonebooksheet"));
        QVERIFY(!m_output.isEmpty());
    }

    // Runs before every test function, so each starts without a stored export name order;
    // `nameFormatAtOpening` depends on that.
    void init() { UserDefaults::standard().remove(QStringLiteral("exportContactFormat")); }

    // Each row sets the person's numbers, the index of the main number (0 home, 1 mobile, 2 work),
    // the two codes and the important flag, then gives the expected number elements and category.
    void contactEntry_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("work");
        QTest::addColumn<int>("main");
        QTest::addColumn<QString>("quickDial");
        QTest::addColumn<QString>("vanity");
        QTest::addColumn<bool>("important");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<int>("category");
        // No home number, so the ids count only the numbers present: mobile gets id 0 and work
        // gets id 1.
        QTest::newRow("mobile and work, no home")
            << QString() << QStringLiteral("0171") << QStringLiteral("030") << 0 << QString() << QString() << false
            << QStringLiteral("<number type=\"mobile\" id=\"0\" prio=\"0\">0171</number>"
                              "<number type=\"work\" id=\"1\" prio=\"0\">030</number>")
            << 0;
        // Main index 1 is mobile. With both a quick-dial and a vanity code, that number gets prio
        // 1 and carries both attributes.
        QTest::newRow("both codes on the main number")
            << QStringLiteral("089") << QStringLiteral("0171") << QStringLiteral("030") << 1 << QStringLiteral("12")
            << QStringLiteral("MAMA") << false
            << QStringLiteral("<number type=\"home\" id=\"0\" prio=\"0\">089</number>"
                              "<number type=\"mobile\" id=\"1\" prio=\"1\" quickdial=\"12\" vanity=\"MAMA\">0171</number>"
                              "<number type=\"work\" id=\"2\" prio=\"0\">030</number>")
            << 0;
        // A quick-dial code without a vanity code puts neither attribute on the main number and
        // leaves its prio at 0.
        QTest::newRow("one code only")
            << QStringLiteral("089") << QStringLiteral("0171") << QString() << 1 << QStringLiteral("12") << QString()
            << false
            << QStringLiteral("<number type=\"home\" id=\"0\" prio=\"0\">089</number>"
                              "<number type=\"mobile\" id=\"1\" prio=\"0\">0171</number>")
            << 0;
        // The main index points at an empty mobile, so both codes are dropped and only the home
        // number remains.
        QTest::newRow("main number not chosen")
            << QStringLiteral("089") << QString() << QString() << 1 << QStringLiteral("12") << QStringLiteral("AB")
            << false << QStringLiteral("<number type=\"home\" id=\"0\" prio=\"0\">089</number>") << 0;
        // An important person goes into category 1 instead of 0.
        QTest::newRow("important person") << QStringLiteral("089") << QString() << QString() << 0 << QString()
                                          << QString() << true
                                          << QStringLiteral("<number type=\"home\" id=\"0\" prio=\"0\">089</number>")
                                          << 1;
        // Codes without any number give an empty telephony element; nid stays "2" in every row.
        QTest::newRow("no numbers") << QString() << QString() << QString() << 0 << QStringLiteral("1")
                                    << QStringLiteral("2") << false << QString() << 0;
        // Quotes, ampersands, apostrophes and angle brackets are escaped both in the attributes
        // and in the number text.
        QTest::newRow("reserved characters")
            << QStringLiteral("0<8>9") << QString() << QString() << 0 << QStringLiteral("\"1\"")
            << QStringLiteral("A&'B") << false
            << QStringLiteral("<number type=\"home\" id=\"0\" prio=\"1\" quickdial=\"&quot;1&quot;\" "
                              "vanity=\"A&amp;&apos;B\">0&lt;8&gt;9</number>")
            << 0;
    }
    void contactEntry()
    {
        QFETCH(QString, home);
        QFETCH(QString, mobile);
        QFETCH(QString, work);
        QFETCH(int, main);
        QFETCH(QString, quickDial);
        QFETCH(QString, vanity);
        QFETCH(bool, important);
        QFETCH(QString, numbers);
        QFETCH(int, category);
        PhonebookXML::Contact contact;
        // The name is escaped too: "Ann <&> Bee" must come out as "Ann &lt;&amp;&gt; Bee".
        contact.name = QStringLiteral("Ann <&> Bee");
        contact.important = important;
        contact.home = home;
        contact.mobile = mobile;
        contact.work = work;
        contact.mainNumber = main;
        contact.quickDial = quickDial;
        contact.vanity = vanity;
        QCOMPARE(PhonebookXML::contactEntry(contact),
            QStringLiteral("<contact><category>%1</category><person><realName>Ann &lt;&amp;&gt; Bee</realName>"
                           "</person><telephony nid=\"2\">")
                    .arg(category)
                + numbers + QStringLiteral("</telephony></contact>"));
    }

    void numberChoicesFollowTheLabels()
    {
        ContactsFixture contacts;
        contacts.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("Bee"),
            QString(),
            { QStringLiteral("WORK:030 111"), QStringLiteral("CELL:+49 171 222"), QStringLiteral("MAIN:089 333"),
                QStringLiteral("HOME:089 444"), QStringLiteral("PAGER:0555") });
        contacts.addCard(QStringLiteral("b.vcf"), QStringLiteral("b"), QStringLiteral("Carl"), QStringLiteral("Dee"),
            QString(), { QStringLiteral("PAGER:0666") });
        // The controller works on the current location, not a router `Setup`; this test sends
        // nothing.
        PhonebookSheetController controller(QVPreferencesManager::sharedManager().currentPreferences());
        controller.openPhonebook();
        QCOMPARE(controller.people().size(), 2);
        // The order of people is not assumed, so Ann's index is found by her display name.
        const int ann = controller.people().at(0).displayName.startsWith(QLatin1String("Ann")) ? 0 : 1;
        QVERIFY(controller.choosePerson(ann));
        QCOMPARE(controller.name(), QStringLiteral("Ann Bee"));
        const QList<PhonebookSheetController::NumberItem> items = controller.numberItems();
        // Five numbers plus the leading "-" choice make six items; the pager number is also
        // offered.
        QCOMPARE(items.size(), 6);
        // The first choice is always "-" with an empty number, meaning no number.
        QCOMPARE(items.at(0), (PhonebookSheetController::NumberItem { QStringLiteral("-"), QString() }));
        QCOMPARE(items.at(1), item(QStringLiteral("030111"), QStringLiteral("work")));
        // Spaces are removed and "+49 171 222" comes back as "0171222".
        QCOMPARE(items.at(2).number, QStringLiteral("0171222"));
        // Main and home both count as home; the later one wins.
        QCOMPARE(controller.homeIndex(), 4);
        QCOMPARE(controller.mobileIndex(), 2);
        QCOMPARE(controller.workIndex(), 1);
        QCOMPARE(controller.canSendContact(), true);

        // Without a home, mobile or work number every choice stays on "-": a contact without numbers.
        QVERIFY(controller.choosePerson(1 - ann));
        // Carl has only a pager number: "-" plus that number.
        QCOMPARE(controller.numberItems().size(), 2);
        QCOMPARE(controller.homeIndex(), 0);
        QCOMPARE(controller.mobileIndex(), 0);
        QCOMPARE(controller.workIndex(), 0);
        QVERIFY(!PhonebookXML::contactEntry(controller.contact()).contains(QLatin1String("<number")));
        // There are only two people, so index 2 is refused.
        QVERIFY(!controller.choosePerson(2));

        // The search is case-insensitive here: "carl" finds "Carl Dee".
        controller.searchPeople(QStringLiteral("carl"));
        QCOMPARE(controller.people().size(), 1);
        // An empty search leaves no people listed.
        controller.searchPeople(QString());
        QCOMPARE(controller.people().size(), 0);
    }

    // The firmware kind is carried as an int, and the test function casts it back to
    // `FirmwareKind`.
    void downloadRequestByteForByte_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("password");
        QTest::newRow("session id") << int(FirmwareKind::Lua) << QStringLiteral("secret");
        // This password exercises escaping; the test function checks its percent-encoded form in
        // the body.
        QTest::newRow("password, without sessions") << int(FirmwareKind::NoChallenge) << QStringLiteral("a&b=c d%+ö");
    }
    void downloadRequestByteForByte()
    {
        QFETCH(int, firmware);
        QFETCH(QString, password);
        Setup s(FirmwareKind(firmware), password);
        QVERIFY(s.router.started);
        // Starts as an empty string and is overwritten with the download's result.
        Result<QString> book = QString();
        // The download runs through `runOnWorker`, and the `QVERIFY` checks that helper's returned
        // result.
        QVERIFY(runOnWorker([&] { book = PhonebookTransfer::loadPhoneBook(s.router.location); }));
        QVERIFY2(book.ok(), qPrintable(book.message()));
        QCOMPARE(book.value(), PhonebookForm::sampleBook());

        // Exactly one request must reach the form for a download, as a POST with the multipart
        // boundary.
        const QList<fakebox::LoggedRequest> requests = s.router.requestsFor(kFormPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, QByteArray("POST"));
        QCOMPARE(requests.at(0).header("Content-Type"), QByteArray("multipart/form-data; boundary=") + B);
        // Without sessions, the password is sent percent-encoded. "a&b=c d%+ö" becomes
        // "a%26b%3Dc%20d%25%2B%F6", with ö as its single byte F6. Otherwise the session ID is
        // sent.
        const QByteArray login = FirmwareKind(firmware) == FirmwareKind::NoChallenge
            ? QByteArray("Content-Disposition: form-data; name=\"login:command/password\"\n\na%26b%3Dc%20d%25%2B%F6")
            : QByteArray("Content-Disposition: form-data; name=\"sid\"\n\n") + s.router.location->sessionID().toUtf8();
        // With sessions, the stored session ID must be 16 characters.
        if (FirmwareKind(firmware) != FirmwareKind::NoChallenge)
            QCOMPARE(s.router.location->sessionID().size(), 16);
        // The whole body is compared byte for byte: parts separated by `\n` lines with the
        // boundary, book ID 0, the export name, the export flag, and the closing boundary.
        QCOMPARE(requests.at(0).body,
            "--" + B + "\n" + login + "\n--" + B
                + "\nContent-Disposition: form-data; name=\"PhonebookId\"\n\n0\n--" + B
                + "\nContent-Disposition: form-data; name=\"PhonebookExportName\"\n\nTelefonbuch\n--" + B
                + "\nContent-Disposition: form-data; name=\"PhonebookExport\"\n\n1\n\n--" + B + "--\n");
    }

    void contactAddedToTheBook_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("book in ISO-8859-1") << false;
        QTest::newRow("book in UTF-8") << true;
    }
    void contactAddedToTheBook()
    {
        QFETCH(bool, utf8);
        Setup s;
        QVERIFY(s.router.started);
        const QString book = QStringLiteral("<phonebooks><phonebook name=\"Telefonbuch\"><contact><category>0</category>"
                                            "<person><realName>Jörg Weiß</realName></person></contact></phonebook>"
                                            "</phonebooks>");
        // The same book is served either as Latin-1 or as UTF-8, so the non-ASCII names must
        // survive both decodings.
        s.form.setBook(book, utf8 ? PhonebookForm::Encoding::Utf8 : PhonebookForm::Encoding::Latin1);
        s.contacts.addCard(QStringLiteral("z.vcf"), QStringLiteral("z"), QStringLiteral("Zoë"), QStringLiteral("Öz"),
            QString(), { QStringLiteral("CELL:0171 999") });
        PhonebookSheetController controller(s.router.location);
        controller.openPhonebook();
        QVERIFY(controller.choosePerson(0));
        QVERIFY(controller.exportContactToBox());
        // While a send runs, neither kind of send is offered.
        QVERIFY(!controller.canSendContact());
        QVERIFY(!controller.canSendGroup());
        // A second send started while one runs is refused.
        QVERIFY(!controller.exportGroupToBox());
        QVERIFY(finishSend(controller));
        // The success message embeds the text of the router's answer.
        QCOMPARE(controller.message(),
            tr_(QStringLiteral("phonebook_contact_sent")).arg(QStringLiteral("Das Telefonbuch wurde wiederhergestellt.")));

        const QString entry = QStringLiteral("<contact><category>0</category><person><realName>Zoë Öz</realName>"
                                             "</person><telephony nid=\"2\"><number type=\"mobile\" id=\"0\" "
                                             "prio=\"0\">0171999</number></telephony></contact>");
        QString expected = book;
        // The new contact is inserted just before the closing `</phonebook>` tag; the names and
        // digits keep their form, and the number loses its space.
        expected.replace(QStringLiteral("</phonebook>"), entry + QStringLiteral("</phonebook>"));
        QCOMPARE(s.form.uploads().size(), 1);
        // The upload carries its declaration and the book in UTF-8, once.
        QCOMPARE(s.form.uploads().constFirst(), kDeclaration + expected.toUtf8() + "\n");
        // One download and one upload, both to the form path.
        QCOMPARE(s.router.count(kFormPath), 2);
        const QByteArray uploadTail = "name=\"PhonebookImportFile\"; filename=\"Phonebook.xml\"\nContent-Type: text/xml\n\n"
            + kDeclaration + expected.toUtf8() + "\n\n--" + B + "--\n";
        // The second request's body must end with the file part, the declaration and the book in
        // UTF-8, then the closing boundary.
        QVERIFY(s.router.requestsFor(kFormPath).at(1).body.endsWith(uploadTail));
    }

    void badDownloadsAreNotUploaded_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // The form answers with the login page, also after a new login.
        QTest::newRow("login page")
            << QStringLiteral("<!DOCTYPE html>\n<html><body><form method=\"post\" action=\"/login.lua\">"
                              "<input type=\"password\" name=\"password\"></form></body></html>\n")
            << tr_(QStringLiteral("phonebook_refused"));
        QTest::newRow("no closing tag") << QStringLiteral("<phonebooks><phonebook>")
                                        << QStringLiteral("The router sent no phone book, so nothing was changed.");
        QTest::newRow("two books") << QStringLiteral("<phonebooks><phonebook></phonebook><phonebook></phonebook></phonebooks>")
                                   << QStringLiteral("The router sent no phone book, so nothing was changed.");
        QTest::newRow("no answer") << QStringLiteral("drop")
                                   << QStringLiteral("The router did not answer the phone-book request.");
    }
    void badDownloadsAreNotUploaded()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Setup s;
        QVERIFY(s.router.started);
        s.contacts.addCard(QStringLiteral("z.vcf"), QStringLiteral("z"), QStringLiteral("Zoë"), QString(), QString(),
            { QStringLiteral("HOME:089 1") });
        PhonebookSheetController controller(s.router.location);
        controller.openPhonebook();
        QVERIFY(controller.choosePerson(0));
        // "drop" is not an answer body; it selects a dropped connection on the form path.
        if (failure == QLatin1String("drop")) {
            s.router.box.failNext(fakebox::FailureMode::DropConnection, kFormPath, -1);
        } else {
            // Any other failure text is served as the form's answer to the download.
            s.form.setRawAnswer(failure.toUtf8());
        }
        QVERIFY(controller.exportContactToBox());
        // Each failure ends the send unsuccessfully, with the row's message.
        QVERIFY(!finishSend(controller));
        QCOMPARE(controller.message(), message);
        // A bad download never leads to an upload, and no logged request carries an import file.
        QVERIFY(s.form.uploads().isEmpty());
        for (const fakebox::LoggedRequest &request : s.router.requestsFor(kFormPath))
            QVERIFY(!request.body.contains("PhonebookImportFile"));
        // After the failure the contact can be sent again.
        QVERIFY(controller.canSendContact());
    }

    // "At home" as every other router request decides it: with automatic remote access by the
    // network (broadcast address and the router's MAC), otherwise by the remote-access switch.
    void sentOnlyAtHome_data()
    {
        QTest::addColumn<bool>("autoRemote");
        QTest::addColumn<bool>("remoteAccess");
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<QString>("storedMAC");
        QTest::addColumn<bool>("sent");
        // The broadcast and the stored MAC both match the network, so the book goes up.
        QTest::newRow("automatic, at home") << true << false << "127.255.255.255" << kRouterMAC << true;
        // The interface's broadcast differs from the stored one, so the machine counts as away.
        QTest::newRow("automatic, another network") << true << false << "10.0.0.255" << kRouterMAC << false;
        // Without a stored MAC, automatic detection cannot confirm home.
        QTest::newRow("automatic, router MAC never stored") << true << false << "127.255.255.255" << QString() << false;
        // With automatic detection off and remote access off, a missing MAC does not matter.
        QTest::newRow("set up by hand, no MAC stored") << false << false << "127.255.255.255" << QString() << true;
        // Remote access switched on counts as away, even when everything matches.
        QTest::newRow("remote access switched on") << false << true << "127.255.255.255" << kRouterMAC << false;
    }

    void sentOnlyAtHome()
    {
        QFETCH(bool, autoRemote);
        QFETCH(bool, remoteAccess);
        QFETCH(QString, broadcast);
        QFETCH(QString, storedMAC);
        QFETCH(bool, sent);
        Setup s;
        QVERIFY(s.router.started);
        s.router.location->setAutoRemoteAccess(autoRemote);
        s.router.location->setRemoteAccess(remoteAccess);
        s.facts.interfaceList.first().broadcast = broadcast;
        s.router.location->setMacaddress(storedMAC);
        // The log is cleared so the later count of form requests covers only this send.
        s.router.box.clearRequests();
        s.contacts.addCard(QStringLiteral("f.vcf"), QStringLiteral("f"), QStringLiteral("Fay"), QStringLiteral("Fox"),
            QString(), { QStringLiteral("HOME:089 1") });
        PhonebookSheetController controller(s.router.location);
        controller.openPhonebook();
        // The group send starts in every row; whether it is at home decides only the outcome.
        QVERIFY(controller.exportGroupToBox());
        QCOMPARE(finishSend(controller), sent);
        QCOMPARE(s.form.uploads().size(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(controller.message(), tr_(QStringLiteral("phonebook_not_at_home")));
            // When away, not even the download is sent.
            QCOMPARE(s.router.requestsFor(kFormPath).size(), 0);
        }
    }

    // A send is done only when the router's answer says it took the book.
    void uploadRefusedByTheRouter()
    {
        Setup s;
        QVERIFY(s.router.started);
        s.contacts.addCard(QStringLiteral("z.vcf"), QStringLiteral("z"), QStringLiteral("Zoë"), QString(), QString(),
            { QStringLiteral("HOME:089 1") });
        // The refusal page has markup, an entity and a script; the message must contain its text
        // without any tags.
        s.form.setUploadRefusal("<html><body><h1>Fehler</h1><p>Die Datei ist kein g&uuml;ltiges Telefonbuch.</p>"
                                "<script>alert(1)</script></body></html>\n");
        PhonebookSheetController controller(s.router.location);
        controller.openPhonebook();
        QVERIFY(controller.choosePerson(0));
        QVERIFY(controller.exportContactToBox());
        QVERIFY(!finishSend(controller));
        // The message starts with the text of "phonebook_not_taken" up to its `%1` placeholder.
        QVERIFY2(controller.message().startsWith(tr_(QStringLiteral("phonebook_not_taken")).section(QLatin1String("%1"), 0, 0)),
            qPrintable(controller.message()));
        // The heading and the paragraph text are joined by a space once the tags are removed.
        QVERIFY2(controller.message().contains(QStringLiteral("Fehler Die Datei ist kein")), qPrintable(controller.message()));
        QVERIFY(!controller.message().contains(QLatin1Char('<')));
        // A refused upload leaves the contact ready to send again.
        QVERIFY(controller.canSendContact());
    }

    void groupReplacesTheBook()
    {
        Setup s;
        QVERIFY(s.router.started);
        s.contacts.addCard(QStringLiteral("f.vcf"), QStringLiteral("f"), QStringLiteral("Fay"), QStringLiteral("Fox"),
            QString(), { QStringLiteral("HOME:089 1") }, "CATEGORIES:Family\r\n");
        s.contacts.addCard(QStringLiteral("g.vcf"), QStringLiteral("g"), QStringLiteral("Gil"), QStringLiteral("Gray"),
            QString(), { QStringLiteral("HOME:089 2") }, "CATEGORIES:Family 2\r\n");
        s.contacts.addCard(QStringLiteral("h.vcf"), QStringLiteral("h"), QStringLiteral("Hal"), QStringLiteral("Hunt"),
            QString(), { QStringLiteral("HOME:089 3") });
        PhonebookSheetController controller(s.router.location);
        controller.openPhonebook();
        // The first group choice is always "All Contacts"; the groups from the cards follow it.
        QCOMPARE(controller.groupItems().constFirst(), QStringLiteral("All Contacts"));
        // `indexOf` returns a qsizetype, cast to int for `setGroupIndex`.
        const int family = int(controller.groupItems().indexOf(QStringLiteral("Family")));
        QVERIFY(family >= 1);
        QVERIFY(controller.groupItems().contains(QStringLiteral("Family 2")));

        controller.setGroupIndex(family);
        // An unknown name part is skipped, and the known parts keep their list positions.
        controller.setOrderTokens({ QStringLiteral("Last name"), QStringLiteral("no such part"),
            QStringLiteral("First name") });
        QVERIFY(controller.exportGroupToBox());
        QVERIFY(finishSend(controller));
        QCOMPARE(s.form.uploads().size(), 1);
        const QByteArray familyBook = s.form.uploads().constFirst();
        QVERIFY(familyBook.startsWith(QByteArray(kDeclaration + "<phonebooks>")));
        // Only the group of exactly that name, and the names in the chosen order.
        QVERIFY2(familyBook.contains("<realName>Fox Fay</realName>"), familyBook.constData());
        // "Family 2" is another group, so Gil Gray is left out; Hal Hunt has no group at all.
        QVERIFY(!familyBook.contains("Gray"));
        QVERIFY(!familyBook.contains("Hunt"));
        // The order is kept, the unknown part skipped.
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("exportContactFormat")).toMap(),
            QVariantMap({ { QStringLiteral("Surname"), 0 }, { QStringLiteral("Firstname"), 2 } }));

        // Index 0, All Contacts, sends every person.
        controller.setGroupIndex(0);
        QVERIFY(controller.exportGroupToBox());
        QVERIFY(finishSend(controller));
        const QByteArray everybody = s.form.uploads().at(1);
        for (const char *name : { "Fay", "Gray", "Hunt" })
            QVERIFY2(everybody.contains(name), name);
    }

    // The group replaces every entry on the router: asked first with the number of entries; an
    // empty group never goes up; the message after the send says what the router answered.
    void replacingTheBookIsAskedFirst()
    {
        // Records each question as (entries, group) and answers with the current value of
        // `answer`.
        QList<std::pair<int, QString>> asked;
        bool answer = false;
        const auto ask = [&asked, &answer](int entries, const QString &group) {
            asked.append({ entries, group });
            return answer;
        };
        {
            // Only a person without a number: nothing goes up, and nothing is asked.
            Setup s;
            QVERIFY(s.router.started);
            // A person with no number makes the group empty, so the send is refused before asking.
            s.contacts.addCard(QStringLiteral("n.vcf"), QStringLiteral("n"), QStringLiteral("Nina"), QString(), QString(), {});
            PhonebookSheetController controller(s.router.location);
            controller.setConfirmReplace(ask);
            controller.openPhonebook();
            // `exportGroupToBox` returns false here because nothing was started.
            QVERIFY(!controller.exportGroupToBox());
            QCOMPARE(controller.message(), tr_(QStringLiteral("phonebook_group_empty")).arg(QStringLiteral("All Contacts")));
            QVERIFY(asked.isEmpty());
            QVERIFY(s.form.uploads().isEmpty());
        }
        Setup s;
        QVERIFY(s.router.started);
        s.contacts.addCard(QStringLiteral("f.vcf"), QStringLiteral("f"), QStringLiteral("Fay"), QStringLiteral("Fox"),
            QString(), { QStringLiteral("HOME:089 1") });
        s.contacts.addCard(QStringLiteral("g.vcf"), QStringLiteral("g"), QStringLiteral("Gil"), QStringLiteral("Gray"),
            QString(), { QStringLiteral("HOME:089 2") });
        PhonebookSheetController controller(s.router.location);
        controller.setConfirmReplace(ask);
        controller.openPhonebook();
        QVERIFY(!controller.exportGroupToBox());
        // Asked exactly once, with two entries for "All Contacts".
        QCOMPARE(asked, (QList<std::pair<int, QString>> { { 2, QStringLiteral("All Contacts") } }));
        // Declining keeps the router's book, sends nothing, and leaves no send running.
        QCOMPARE(controller.message(), tr_(QStringLiteral("phonebook_replace_kept")));
        QVERIFY(!controller.isSending());
        QVERIFY(s.form.uploads().isEmpty());

        // The same controller is tried again, now with a yes.
        answer = true;
        QVERIFY(controller.exportGroupToBox());
        QVERIFY(finishSend(controller));
        QCOMPARE(s.form.uploads().size(), 1);
        // The message gives the number of entries sent (2) and the router's answer text.
        QCOMPARE(controller.message(),
            tr_(QStringLiteral("phonebook_group_sent")).arg(2).arg(QStringLiteral("Das Telefonbuch wurde wiederhergestellt.")));
    }

    // A session the router ended meanwhile (idle minutes, a restart) is no failed login: the
    // send logs in again and goes through.
    void endedSessionLogsInAgain()
    {
        Setup s;
        QVERIFY(s.router.started);
        s.contacts.addCard(QStringLiteral("f.vcf"), QStringLiteral("f"), QStringLiteral("Fay"), QStringLiteral("Fox"),
            QString(), { QStringLiteral("HOME:089 1") });
        PhonebookSheetController controller(s.router.location);
        controller.openPhonebook();
        QVERIFY(controller.exportGroupToBox());
        QVERIFY(finishSend(controller));
        // The first send left a session ID on the location.
        const QString firstSession = s.router.location->sessionID();
        QVERIFY(!firstSession.isEmpty());
        // Every session on the simulator is ended while the location still holds the old ID.
        s.router.box.login().expireAll();
        QVERIFY(controller.exportGroupToBox());
        QVERIFY2(finishSend(controller), qPrintable(controller.message()));
        QCOMPARE(s.form.uploads().size(), 2);
        // The second send went through on a new session.
        QVERIFY(s.router.location->sessionID() != firstSession);
    }

    void nameFormatAtOpening()
    {
        ContactsFixture contacts;
        // A fresh location whose contact format puts Company before Surname.
        auto location = QVPreferences::initWithProfileID(1);
        location->setContactFormat({ { QStringLiteral("Company"), 0 }, { QStringLiteral("Surname"), 1 } });
        PhonebookSheetController controller(location);
        controller.openPhonebook();
        // The location's stored parts map to the tokens shown: Company stays "Company", Surname
        // becomes "Last name".
        QCOMPARE(controller.orderTokens(), QStringList({ QStringLiteral("Company"), QStringLiteral("Last name") }));
        // Seven parts are offered to choose from.
        QCOMPARE(controller.offeredTokens().size(), 7);
        // Nothing is stored by opening or sending a contact; a stored order comes first.
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("exportContactFormat")));
        // Stored in the defaults, ordered by value: Surname 0 comes before Firstname_Short 1.
        UserDefaults::standard().setValue(QStringLiteral("exportContactFormat"),
            QVariantMap({ { QStringLiteral("Firstname_Short"), 1 }, { QStringLiteral("Surname"), 0 } }));
        controller.openPhonebook();
        // Opening again reads the stored order, which now wins over the location's format.
        QCOMPARE(controller.orderTokens(), QStringList({ QStringLiteral("Last name"), QStringLiteral("First initial") }));
    }

    void sheetShowsThePerson()
    {
        ContactsFixture contacts;
        // Markup in a first name must appear as plain text in the name field.
        contacts.addCard(QStringLiteral("a.vcf"), QStringLiteral("a"), QStringLiteral("<b>Ann</b>"),
            QStringLiteral("Bee"), QString(), { QStringLiteral("WORK:030 111"), QStringLiteral("CELL:0171 222") },
            "CATEGORIES:Family\r\n");
        PhonebookSheetController controller(QVPreferencesManager::sharedManager().currentPreferences());
        QWidget parent;
        PhonebookSheet sheet(controller, &parent);
        sheet.openPhonebook();
        // The contact button stays disabled until a person is chosen.
        QVERIFY(!sheet.contactButton()->isEnabled());
        QCOMPARE(sheet.peopleTable()->count(), 1);
        // Choosing the row fills the name field and the number choices.
        sheet.peopleTable()->setCurrentRow(0);
        // The field shows the tags literally, as "<b>Ann</b> Bee".
        QCOMPARE(sheet.nameField()->text(), QStringLiteral("<b>Ann</b> Bee"));
        QCOMPARE(sheet.mobileChoice()->currentText(), QStringLiteral("0171222 (mobile)"));
        // Ann has no home number, so the home choice stays on "-".
        QCOMPARE(sheet.homeChoice()->currentText(), QStringLiteral("-"));
        QVERIFY(sheet.contactButton()->isEnabled());
        // Two group choices: "All Contacts" and "Family".
        QCOMPARE(sheet.groupChoice()->count(), 2);
        // At least 700 pixels wide, so the screenshot shows the full sheet.
        sheet.resize(sheet.sizeHint().expandedTo(QSize(700, 0)));
        // An empty string means the screenshot was saved.
        QCOMPARE(quorvel::test::saveScreenshot(&sheet, m_output, QStringLiteral("phonebook-sheet"), 10), QString());
    }
};

QTEST_MAIN(TestPhonebookSheet)
#include "tst_phonebooksheet.moc"
