// The caller-list window's row sheets: filing a number in the address book (a real vCard
// folder, read back by the contacts layer and by Python's vobject), the reverse search against a
// search service on loopback, and new memos from calls, messages, faxes and current calls (a real
// FTP server holds the router's storage).
#include "AddContactSheet.h"
#include "AddressBookLinks.h"
#include "CallerlistRowSheets.h"
#include "CallerlistSheets.h"
#include "CallListColumns.h"
#include "CallListModel.h"
#include "CallMemoMarks.h"
#include "CallDateFormatter.h"
#include "CallerlistWindowFixture.h"
#include "CallmonitorFixture.h"
#include "CallinglistStore.h"
#include "ContactSearch.h"
#include "ContactsFixture.h"
#include "FtpServer.h"
#include "FullDisk.h"
#include "TestStorageLocation.h"
#include "LocalizedStrings.h"
#include "MemoSheet.h"
#include "NotificationCenter.h"
#include "PhoneBook.h"
#include "PhoneBookEntry.h"
#include "PropertyList.h"
#include "QVCallinglistDataSource.h"
#include "QVFTPDatasource.h"
#include "RVReverseSearch.h"
#include "ReverseSearchSheet.h"
#include "Screenshots.h"
#include "SearchService.h"
#include "SideTableRows.h"
#include "UserDefaults.h"
#include "VoicemailFaxView.h"
#include "VoicemailFixtures.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>

using namespace quorvel;
using namespace quorvel::testing;
using quorvel::test::SearchService;

namespace {

// Profile key passed to CallMemos::getMemosForProfile; it matches the profile created with
// initWithProfileID(1) in init(), so the memos read back are the ones the sheets stored for that
// profile.
const QString P = QStringLiteral("1");

// The card of a person as Python's vobject reads it: "FN|N|ORG|TEL types=value, ..." per card.
QStringList vobjectCards(const QStringList &paths)
{
    // Each card is parsed with validate=True and validated again, so a malformed vCard raises,
    // exits non-zero and yields an empty list. One repr line is printed per card: the FN value,
    // given name, family name, the first ORG value (a list) or an empty list, the number of FN
    // properties, and each TEL as its lower-cased TYPE params joined by commas, then "=" and the
    // number.
    const QString script = QStringLiteral(
        "import sys, vobject\n"
        "for path in sys.argv[1:]:\n"
        "    with open(path, encoding='utf-8') as f:\n"
        "        for card in vobject.readComponents(f.read(), validate=True):\n"
        "            card.validate()\n"
        "            n = card.n.value\n"
        "            org = card.contents.get('org', [])\n"
        "            tels = ['%s=%s' % (','.join(t.params.get('TYPE', [])).lower(), t.value)\n"
        "                    for t in card.contents.get('tel', [])]\n"
        "            print(repr([card.fn.value, n.given, n.family, org[0].value if org else [],\n"
        "                        len(card.contents.get('fn', [])), tels]))\n");
    QProcess python;
    // The interpreter path comes from the build as a string macro. The card paths follow the
    // script, so the script sees them in sys.argv[1:].
    python.start(QStringLiteral(QUORVEL_SYSTEM_PYTHON), QStringList { QStringLiteral("-c"), script } + paths);
    // On a timeout or an error exit, stderr is logged and an empty list is returned. The caller's
    // size check then fails with 0 cards instead of hanging or reading partial output.
    if (!python.waitForFinished(quorvel::test::hangMs) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    // SkipEmptyParts drops the empty piece after the final newline, so the list holds exactly one
    // entry per card printed.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Drives CallerlistRowSheets over a fresh caller-list store and data source for each test. The
// address book, FTP server and search service are built once in initTestCase and shared by all
// tests, so numbers differ from test to test to keep the cards apart.
class TestCallerlistSheets : public QObject
{
    Q_OBJECT

private:
    // Folder for screenshots; initTestCase fails if it comes back empty.
    QString m_output;
    std::unique_ptr<ContactsFixture> m_contacts;
    std::unique_ptr<FtpServer> m_server;
    std::unique_ptr<SearchService> m_service;
    std::unique_ptr<CallerlistWindowFixture> m_fixture;
    // The location profile that init() points at the test FTP storage and makes current; reset in
    // cleanup.
    std::shared_ptr<QVPreferences> m_location;
    std::unique_ptr<QVFTPDatasource> m_storage;
    std::unique_ptr<QVCallinglistDataSource> m_source;
    std::unique_ptr<CallerlistRowSheets> m_sheets;
    // Current calls handed to the data source through setCurrentCallsSource; tests fill it before
    // calling updateCurrentCalls.
    QList<MonitorCall> m_monitorCalls;
    // Address-book links the sheets asked to open, recorded instead of opened.
    QStringList m_opened;
    // Contacts that the sheets handed over for current calls, with the call's uid, as received by
    // the setContactForUID hook.
    QList<std::pair<ContactTriple, QString>> m_liveContacts;
    // Shared so the query callback installed by countQueries keeps its own copy of the pointer.
    // Atomic, so the count is read with load() and reset with store().
    std::shared_ptr<std::atomic<int>> m_queries = std::make_shared<std::atomic<int>>(0);

    QVCallinglistDataSource &source() { return *m_source; }
    CallerlistRowSheets &sheets() { return *m_sheets; }

    // Switches the side table to row and waits until the list query and the storage update have
    // both ended. Returns false if the row is refused or the wait runs past hangMs.
    bool show(int row)
    {
        if (!source().chooseSideRow(row))
            return false;
        // Both flags must be clear: voicemail and fax rows load from storage, call rows from a
        // query.
        return QTest::qWaitFor([this] { return !source().isQuerying() && !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs);
    }

    // From now on list queries are counted and answer the page shown now.
    void countQueries()
    {
        // Snapshots the page shown now. Later queries return this same page, so a count can be
        // taken without the rows changing under the test.
        const CallerlistPage page = source().page();
        // Copies the shared pointer so the lambda does not capture this.
        auto counter = m_queries;
        counter->store(0);
        source().setListQuery([counter, page](const CallerlistRequest &) {
            ++*counter;
            return page;
        });
    }

    int queries() const { return m_queries->load(); }

    // Shows all calls with one call of 3 June 2025 10:00 at row 1 (row 0 is its day).
    void showOneCall(const QString &number, const QString &name = QString())
    {
        // Row 0 of the list is the day header, so this call lands at row 1.
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), number);
        if (!name.isEmpty())
            m_fixture->insertCaller(number, name);
        // Setting SelCLGrp before openCallinglistWindow makes the window open on the all-calls
        // side row.
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), SideTableRows::AllCalls);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        // Selects the call itself, not its day header, so the sheets act on this number.
        source().setSelectedListRows({ 1 });
    }

    QVCallinglist &sharedStore() { return *QVCallinglist::sharedInstance(); }

private slots:
    // Runs once. English is set so tr_ strings and the literal sheet titles compared later match.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
        m_output = quorvel::test::screenshotFolder(QStringLiteral("tst_callerlistsheets"));
        QVERIFY(!m_output.isEmpty());
        m_contacts = std::make_unique<ContactsFixture>();
        QVERIFY(m_contacts->dir.isValid());
        // The FTP server plays the router's storage, and its files are written once for all tests.
        // The memo data table relies on the voicemail and fax listed here.
        m_server = std::make_unique<FtpServer>(true);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        // 13 December 2026 09:05: a message and a fax of a known caller.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"),
            metaRecord({ true, 90, "0301234567", "rec.0.000", 13, 12, 26, 9, 5, "987654" }));
        // Recording file named by the meta record above, so the voicemail list has a file to point
        // at.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"), QByteArray(200, 'x'));
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/14.12.26_10.15_Telefax.0307654321.12.pdf"), "%PDF-1 fax");
        m_service = std::make_unique<SearchService>();
        // A non-zero port shows the search service is listening on loopback.
        QVERIFY(m_service->port() != 0);
        // Makes sure the shared store exists before tests that read sharedStore().
        QVERIFY(QVCallinglist::sharedInstance());
    }

    void cleanupTestCase()
    {
        m_service.reset();
        m_server.reset();
        m_contacts.reset();
    }

    // Runs before each test: a new fixture store, registered as the global store, a fresh profile
    // whose storage is the test FTP server, and a data source and sheets built on them.
    void init()
    {
        m_fixture = std::make_unique<CallerlistWindowFixture>();
        CallinglistStore::registerStore(&m_fixture->store());
        m_location = QVPreferences::initWithProfileID(1);
        m_location->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        useTestStorage(*m_location, *m_server);
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_location);
        // Removed so each test starts from the default side row unless it sets one.
        UserDefaults::standard().remove(QStringLiteral("SelCLGrp"));

        m_storage = std::make_unique<QVFTPDatasource>();
        m_source = std::make_unique<QVCallinglistDataSource>(&m_fixture->store(), m_storage.get());
        source().setCurrentCallsSource([this] { return m_monitorCalls; });
        // The storage may begin updating as soon as it is built. Waiting lets the sheets be
        // created over a settled source.
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs));
        m_sheets = std::make_unique<CallerlistRowSheets>(source());
        m_opened.clear();
        m_liveContacts.clear();
        m_monitorCalls.clear();
        // Returns true so the sheets treat the link as opened; the link is only recorded.
        sheets().setOpenContactLink([this](const QString &link) {
            m_opened << link;
            return true;
        });
        sheets().setContactForUID(
            [this](const ContactTriple &contact, const QString &uid) { m_liveContacts.append({ contact, uid }); });

        // Clears the requests logged by earlier tests, so requests().size() counts this test only.
        // The default answer matches the definition below and yields "Erika Muster".
        m_service->clear();
        m_service->answerWith("<b>Erika Muster</b>");
        // One reverse-search definition under "0049": the number is posted to the loopback
        // service's /de path as nr=<number>. The first <b>...</b> in the answer is the name, and
        // "0" is the prefix. Written to the downloaded-definitions path so RVReverseSearch uses
        // the loopback service.
        const QVariantMap definitions { { QStringLiteral("ReverseSearch"),
            QVariantMap { { QStringLiteral("0049"),
                QVariantMap { { QStringLiteral("url"), QString(m_service->base() + QStringLiteral("/de")) },
                    { QStringLiteral("data"), QStringLiteral("nr=##NUMBER##") },
                    { QStringLiteral("match"), QStringLiteral("<b>(.*?)</b>") },
                    { QStringLiteral("prefix"), QStringLiteral("0") } } } } } };
        QVERIFY(PropertyList::writeFile(RVReverseSearch::downloadedDefinitionsPath(), definitions).ok());
    }

    // Waits for searches still running before teardown so none finish against freed objects. The
    // order matters: the sheets use the source, and the source uses the storage and the store. The
    // store is unregistered before the fixture that owns it is destroyed.
    void cleanup()
    {
        QVERIFY(sheets().waitForSearches(30000));
        QVERIFY(RVReverseSearch::waitForIdle(30000));
        m_sheets.reset();
        m_source.reset();
        m_storage.reset();
        CallinglistStore::registerStore(nullptr);
        m_fixture.reset();
        m_location.reset();
    }

    // --- Add to address book ---

    void newPersonIsCachedUnderItsName_data()
    {
        // Each row adds the same call's contact under a different mix of first name, last name and
        // company. The expected cached name follows the rows: "Erika" plus "Muster AG" gives
        // "Erika - Muster AG", "Erika Muster" plus company gives "Erika Muster - Muster AG", and
        // company alone gives just "Muster AG".
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("cached");
        QTest::addColumn<QString>("number");
        // Each row uses its own number because the address book survives between tests.
        QTest::newRow("first and company") << "Erika" << "" << "Muster AG" << "Erika - Muster AG" << "0304000001";
        QTest::newRow("last and company") << "" << "Muster" << "Muster AG" << "Muster - Muster AG" << "0304000002";
        QTest::newRow("company only") << "" << "" << "Muster AG" << "Muster AG" << "0304000003";
        QTest::newRow("first and last") << "Erika" << "Muster" << "" << "Erika Muster" << "0304000004";
        QTest::newRow("all three") << "Erika" << "Muster" << "Muster AG" << "Erika Muster - Muster AG" << "0304000005";
    }

    void newPersonIsCachedUnderItsName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, company);
        QFETCH(QString, number);
        // The caller name "Caller" is stored first, so the sheet opens with it as the last name,
        // as checked below.
        showOneCall(number, QStringLiteral("Caller"));
        QVERIFY(sheets().addContact());
        AddContactSheetController &sheet = sheets().contactSheet();
        QCOMPARE(sheet.phoneNumber(), number);
        QCOMPARE(sheet.lastName(), QStringLiteral("Caller"));
        sheet.setFirstName(first);
        sheet.setLastName(last);
        sheet.setCompany(company);
        // Counting starts here, so the one query expected below is the list refresh caused by
        // adding the contact.
        countQueries();
        sheets().addContactToAddressbook();
        QVERIFY(!sheets().isContactSheetOpen());
        // Adding the contact caches the number under the combined name, with the new card's unique
        // id as abid.
        const auto cached = m_fixture->store().searchCallerNameForPhoneNumber(number);
        QVERIFY(cached);
        QTEST(cached->name, "cached");
        QVERIFY(!cached->abid.isEmpty());
        // Exactly one link is opened, the address-book link for the new card.
        QCOMPARE(m_opened, QStringList { AddressBookLinks::linkForUniqueId(cached->abid) });
        // The refresh may come later than the add, so the count is polled.
        QTRY_COMPARE(queries(), 1);
    }

    // The address book cannot be written: the sheet closes and the window says why.
    void aContactThatCannotBeWrittenIsShown()
    {
        // A regular file, not a folder: a vCard book pointed at it cannot write a card there.
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        AddressBook::setShared(std::make_shared<VCardAddressBook>(notAFolder.fileName()));
        // Puts the shared book back even when a QVERIFY below returns early.
        auto restore = qScopeGuard([this] { AddressBook::setShared(m_contacts->book); });
        showOneCall(QStringLiteral("0301234009"), QStringLiteral("Caller"));
        QWidget window;
        window.resize(600, 420);
        window.show();
        // Parented to the window, which deletes it. CallerlistSheets shows its message boxes over
        // the window.
        auto *windowSheets = new CallerlistSheets(source(), &window);
        CallerlistRowSheets &rows = windowSheets->rowSheets();
        QVERIFY(rows.addContact());
        rows.contactSheet().setFirstName(QStringLiteral("Erika"));
        rows.addContactToAddressbook();
        QVERIFY(!rows.isContactSheetOpen());
        // The box is found by object name, and its text must name the path that could not be
        // written.
        auto *box = window.findChild<QMessageBox *>(QStringLiteral("contactNotSaved"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QVERIFY2(box->text().contains(notAFolder.fileName()), qPrintable(box->text()));
        // Plain text, so the path is shown as it is and never read as markup.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // An empty string from saveScreenshot means the picture was written.
        QCOMPARE(quorvel::test::saveScreenshot(box, m_output, QStringLiteral("contact-not-saved"), 3), QString());
        box->accept();
    }

    void companySwitchMovesTheUneditedName_data()
    {
        // "unedited" keeps the name the sheet filled in from the caller, "Muster GmbH"; checking
        // the box moves it to the company field. "edited" changes the name first, so it stays in
        // the last-name field and the company stays empty.
        QTest::addColumn<QString>("lastName"); // the field's text when the box is checked
        QTest::addColumn<QString>("lastAfterOn");
        QTest::addColumn<QString>("companyAfterOn");
        QTest::newRow("unedited") << "Muster GmbH" << "" << "Muster GmbH";
        QTest::newRow("edited") << "Muster" << "Muster" << "";
    }

    void companySwitchMovesTheUneditedName()
    {
        QFETCH(QString, lastName);
        showOneCall(QStringLiteral("0301234567"), QStringLiteral("Muster GmbH"));
        QVERIFY(sheets().addContact());
        // The widget reads the controller's state in load(); without it the fields would be empty.
        AddContactSheet widget(sheets().contactSheet());
        widget.load();
        widget.lastNameField()->setText(lastName);
        widget.companyBox()->setChecked(true);
        QTEST(widget.lastNameField()->text(), "lastAfterOn");
        QTEST(widget.companyField()->text(), "companyAfterOn");
        // Unchecking restores the last name that was there before and empties the company, in both
        // rows.
        widget.companyBox()->setChecked(false);
        QCOMPARE(widget.lastNameField()->text(), lastName);
        QCOMPARE(widget.companyField()->text(), QString());
        // Cancels so the open sheet does not leak into cleanup.
        sheets().cancelAddContact();
    }

    void existingPersonWithoutChoiceKeepsTheSheet()
    {
        // A card with no phone numbers, written straight into the contacts folder. reload() makes
        // the book see it.
        m_contacts->addCard(QStringLiteral("nophone.vcf"), QStringLiteral("np-1"), QStringLiteral("Nora"),
            QStringLiteral("Ohnenummer"), QString(), {});
        m_contacts->book->reload();
        showOneCall(QStringLiteral("0301112222"));
        QVERIFY(sheets().addContact());
        AddContactSheetController &sheet = sheets().contactSheet();
        // False means attaching the number to an existing person instead of creating one.
        sheet.setNewContact(false);
        // People without a number are offered here.
        sheet.search(QStringLiteral("Nora"));
        QCOMPARE(sheet.results().size(), 1);
        countQueries();
        // No person is chosen yet. Adding keeps the sheet open and caches nothing, and it triggers
        // no query and opens no link.
        sheets().addContactToAddressbook();
        QVERIFY(sheets().isContactSheetOpen());
        QVERIFY(!m_fixture->store().searchCallerNameForPhoneNumber(QStringLiteral("0301112222")));
        QCOMPARE(queries(), 0);
        QVERIFY(m_opened.isEmpty());

        // Chosen, the number goes to her card.
        sheet.setSelectedRow(0);
        // Label index 2 is the mobile label in the order of labelChoices_data.
        sheet.setLabelIndex(2);
        sheets().addContactToAddressbook();
        QVERIFY(!sheets().isContactSheetOpen());
        m_contacts->book->reload();
        const auto nora = m_contacts->book->personWithUniqueId(QStringLiteral("np-1"));
        QVERIFY(nora);
        QCOMPARE(nora->phones.size(), 1);
        QCOMPARE(nora->phones.first().value, QStringLiteral("0301112222"));
        QCOMPARE(nora->phones.first().label, AddressBookLabel::mobile);
        // The number is cached with Nora's unique id and the chosen label, not with a new card.
        const auto cached = m_fixture->store().searchCallerNameForPhoneNumber(QStringLiteral("0301112222"));
        QVERIFY(cached);
        QCOMPARE(cached->abid, QStringLiteral("np-1"));
        QCOMPARE(cached->label, AddressBookLabel::mobile);
    }

    void labelChoices_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        // The order here is the order of the sheet's label indexes; row names are the indexes.
        const QStringList labels { AddressBookLabel::home, AddressBookLabel::work, AddressBookLabel::mobile,
            AddressBookLabel::main, AddressBookLabel::homeFax, AddressBookLabel::workFax, AddressBookLabel::pager,
            AddressBookLabel::other };
        for (int i = 0; i < labels.size(); ++i)
            QTest::addRow("%d", i) << i << labels.at(i);
    }

    void labelChoices()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        // A distinct number per index, so the cached entry and the card found belong to this row
        // only.
        const QString number = QStringLiteral("03055500%1").arg(index);
        showOneCall(number);
        QVERIFY(sheets().addContact());
        AddContactSheetController &sheet = sheets().contactSheet();
        sheet.setFirstName(QStringLiteral("Label"));
        sheet.setLastName(QString::number(index));
        sheet.setLabelIndex(index);
        sheets().addContactToAddressbook();
        const auto cached = m_fixture->store().searchCallerNameForPhoneNumber(number);
        QVERIFY(cached);
        QCOMPARE(cached->label, label);
        // Reload so the card is read back from its file and not from memory.
        m_contacts->book->reload();
        const auto person = m_contacts->book->personWithUniqueId(cached->abid);
        QVERIFY(person);
        QCOMPARE(person->phones.size(), 1);
        QCOMPARE(person->phones.first().label, label);
    }

    // The names hold semicolons, commas and a newline, which vCard must escape. They are read back
    // by the contacts layer and by vobject, and both must see them unchanged.
    void cardsReadBackAndFoundByTheDialWindow()
    {
        showOneCall(QStringLiteral("0309876543"));
        QVERIFY(sheets().addContact());
        AddContactSheetController &sheet = sheets().contactSheet();
        sheet.setFirstName(QStringLiteral("Jo;hn, Jr."));
        sheet.setLastName(QStringLiteral("Smith\nJones"));
        sheet.setCompany(QStringLiteral("A;B, C"));
        sheet.setIsCompany(true);
        // Index 1 is the work label, so vobject must see a TEL with TYPE work.
        sheet.setLabelIndex(1);
        sheets().addContactToAddressbook();
        const auto cached = m_fixture->store().searchCallerNameForPhoneNumber(QStringLiteral("0309876543"));
        QVERIFY(cached);

        m_contacts->book->reload();
        const auto person = m_contacts->book->personWithUniqueId(cached->abid);
        QVERIFY(person);
        QCOMPARE(person->firstName, QStringLiteral("Jo;hn, Jr."));
        QCOMPARE(person->lastName, QStringLiteral("Smith\nJones"));
        QCOMPARE(person->organization, QStringLiteral("A;B, C"));
        QVERIFY(person->isCompany);

        const QStringList cards = vobjectCards({ m_contacts->book->filePathForUniqueId(cached->abid) });
        QCOMPARE(cards.size(), 1);
        // Given and family names, the organisation and the number each come back whole.
        QVERIFY2(cards.first().contains(QStringLiteral("'Jo;hn, Jr.', 'Smith\\nJones', ['A;B, C'], 1, ['work")),
            qPrintable(cards.first()));
        QVERIFY(cards.first().contains(QStringLiteral("=0309876543']")));

        // The dial window's search finds the new person right away.
        const ContactSearchPredicate predicate
            = ContactSearchPredicate::forSearchString(QStringLiteral("smith"), m_location->prefixis());
        const auto found = [&predicate] {
            return PhoneBook::sharedInstance().filteredEntriesUsingPredicate(
                [&predicate](const PhoneBookEntry &entry) { return predicate.matches(entry); });
        };
        // Polled, since the phone book may pick up the new card after the add returns.
        QTRY_COMPARE(found().size(), 1);
        QCOMPARE(found().first()->ABRecordID, cached->abid);
    }

    void currentCallGetsItsContact()
    {
        // A live call shown by the monitor. Its uid ties the new contact back to this call.
        MonitorCall call;
        call.number = QStringLiteral("0301239999");
        call.uid = QStringLiteral("uid-7");
        call.dateStart = CallinglistFixture::local(2025, 6, 15, 11, 58);
        call.showCall = true;
        m_monitorCalls = { call };
        showOneCall(QStringLiteral("0301000000"));
        QVERIFY(show(SideTableRows::CurrentCalls));
        // Pulls m_monitorCalls into the current-calls list. Row 0 is that call: this side has no
        // day header.
        source().updateCurrentCalls();
        source().setSelectedListRows({ 0 });
        QVERIFY(sheets().addContact());
        sheets().contactSheet().setFirstName(QStringLiteral("Live"));
        sheets().addContactToAddressbook();
        // For a current call, the contact goes to the setContactForUID hook with the call's uid.
        QCOMPARE(m_liveContacts.size(), 1);
        QCOMPARE(m_liveContacts.first().second, QStringLiteral("uid-7"));
        QCOMPARE(m_liveContacts.first().first.name, QStringLiteral("Live"));
    }

    // --- Reverse search ---

    void reverseSearchSheet_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("listQueries");
        // "one character": no search starts and the service sees no request. "no match": the
        // service is asked, the result stays empty and the status says so. "found": the name comes
        // back and is cached, which refreshes the list once.
        QTest::newRow("one character") << "5" << QByteArray("<b>Never</b>") << false << "" << 0;
        QTest::newRow("no match") << "0301234000" << QByteArray("nothing here") << true << "noReverseMatch" << 0;
        QTest::newRow("found") << "0301234001" << QByteArray("<b>Erika Muster</b>") << true << "Erika Muster" << 1;
    }

    void reverseSearchSheet()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, answer);
        QFETCH(bool, started);
        QFETCH(QString, result);
        QFETCH(int, listQueries);
        // The result field holds names only; no match is said beside it.
        const QString status = result == QLatin1String("noReverseMatch") ? tr_(result) : QString();
        if (!status.isEmpty())
            result.clear();
        m_service->answerWith(answer);
        showOneCall(QStringLiteral("0301000000"));
        countQueries();
        sheets().openReverseSearch();
        QVERIFY(sheets().isReverseSearchOpen());
        // The sheet opens with the selected call's number filled in.
        QCOMPARE(sheets().searchPhoneNumber(), QStringLiteral("0301000000"));
        sheets().setSearchPhoneNumber(number);
        QCOMPARE(sheets().startReverseSearch(), started);
        QVERIFY(sheets().waitForSearches(30000));
        QTRY_VERIFY(!sheets().isSearching());
        QCOMPARE(sheets().reverseSearchResult(), result);
        QCOMPARE(sheets().reverseSearchStatus(), status);
        // The service is asked only when a search started.
        QCOMPARE(m_service->requests().size(), started ? 1 : 0);
        QTRY_COMPARE(queries(), listQueries);
        // A list query would have begun with the result.
        QVERIFY(listQueries > 0 || !source().isQuerying());
        // The found name is cached in the shared store under the searched number.
        if (listQueries)
            QCOMPARE(sharedStore().searchCallerNameForPhoneNumber(number)->name, result);
        sheets().closeReverseSearch();
        QVERIFY(!sheets().isReverseSearchOpen());
    }

    void contextMenuSearch()
    {
        showOneCall(QStringLiteral("0301234002"));
        countQueries();
        // Connects the sheets to the source's list actions, so menu actions reach the sheets.
        sheets().attachHooks();
        const CallerlistMenuItems menu = source().contextMenuForRow(1);
        const auto entry = std::find_if(menu.begin(), menu.end(),
            [](const CallerlistMenuItem &item) { return item.action == CallerlistAction::ReverseSearch; });
        QVERIFY(entry != menu.end() && entry->enabled);
        // Triggered from the list, the search runs without opening the sheet. The name is cached
        // and the list is queried once.
        source().triggerListAction(CallerlistAction::ReverseSearch, 1);
        QVERIFY(sheets().waitForSearches(30000));
        QTRY_COMPARE(queries(), 1);
        QCOMPARE(sharedStore().searchCallerNameForPhoneNumber(QStringLiteral("0301234002"))->name,
            QStringLiteral("Erika Muster"));
        QVERIFY(!sheets().isReverseSearchOpen());
    }

    // --- Memo ---

    void memoKeepsTheRowItOpenedWith_data()
    {
        // On list sides, row 1 is the item under the day header; on current calls, row 0 is the
        // first call. The date is the call date the memo must be filed under.
        QTest::addColumn<int>("sideRow");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("call") << int(SideTableRows::AllCalls) << 1 << "0301000000"
                              << CallinglistFixture::local(2025, 6, 3, 10, 0);
        QTest::newRow("voicemail") << int(SideTableRows::Voicemail) << 1 << "0301234567"
                                   << CallinglistFixture::local(2026, 12, 13, 9, 5);
        QTest::newRow("fax") << int(SideTableRows::Fax) << 1 << "0307654321"
                             << CallinglistFixture::local(2026, 12, 14, 0, 0);
        QTest::newRow("current call") << int(SideTableRows::CurrentCalls) << 0 << "0301239999"
                                      << CallinglistFixture::local(2025, 6, 15, 11, 58);
    }

    void memoKeepsTheRowItOpenedWith()
    {
        QFETCH(int, sideRow);
        QFETCH(int, row);
        QFETCH(QString, number);
        QFETCH(QDateTime, date);
        MonitorCall call;
        call.number = QStringLiteral("0301239999");
        call.uid = QStringLiteral("uid-8");
        call.dateStart = CallinglistFixture::local(2025, 6, 15, 11, 58);
        call.showCall = true;
        // Two current calls, so a row+1 exists on that side too.
        m_monitorCalls = { call, call };
        m_monitorCalls[1].number = QStringLiteral("0305555555");
        showOneCall(QStringLiteral("0301000000"));
        // A second call on the same day, so the calls list also has a row+1 to move the selection
        // to.
        m_fixture->insertCall(1, 2, CallinglistFixture::local(2025, 6, 3, 9, 0), QStringLiteral("0302000000"));
        QVERIFY(show(sideRow));
        if (sideRow == SideTableRows::CurrentCalls)
            source().updateCurrentCalls();
        sheets().attachHooks();
        // Counts RELOADMEMOS posts; closing the memo must post exactly one.
        PostCounter reloads(QStringLiteral("RELOADMEMOS"));

        // Opened from the context menu of the row.
        source().setSelectedListRows({ row });
        source().triggerListAction(CallerlistAction::NewMemo, row);
        QVERIFY(sheets().isMemoSheetOpen());
        // The selection moves while the sheet is open.
        source().setSelectedListRows({ row + 1 });
        sheets().memoSheet().setSubject(QStringLiteral("Call back"));
        sheets().memoSheet().setBody(QStringLiteral("after lunch"));
        sheets().closeMemo();
        QVERIFY(!sheets().isMemoSheetOpen());
        QCOMPARE(reloads.count, 1);
        const QList<MemoRow> memos = CallMemos::getMemosForProfile(m_fixture->store(), P);
        QCOMPARE(memos.size(), 1);
        QCOMPARE(memos.first().phoneNumber, number);
        QCOMPARE(memos.first().callDate, date);
        QCOMPARE(memos.first().subject, QStringLiteral("Call back"));
    }

    void memoForASuppressedNumber_data()
    {
        QTest::addColumn<bool>("fromContextMenu");
        QTest::newRow("toolbar") << false;
        QTest::newRow("context menu") << true;
    }

    // The call has no number: its memo is kept under the empty number and the call's date.
    void memoForASuppressedNumber()
    {
        QFETCH(bool, fromContextMenu);
        // A call with no number. Both the toolbar and the context menu must still file its memo
        // under the call's date.
        showOneCall(QString());
        sheets().attachHooks();
        if (fromContextMenu)
            source().triggerListAction(CallerlistAction::NewMemo, 1);
        else
            source().openMemo();
        QVERIFY(sheets().isMemoSheetOpen());
        sheets().memoSheet().setSubject(QStringLiteral("Who was it?"));
        sheets().closeMemo();
        const QList<MemoRow> memos = CallMemos::getMemosForProfile(m_fixture->store(), P);
        QCOMPARE(memos.size(), 1);
        QCOMPARE(memos.first().phoneNumber, QString());
        QCOMPARE(memos.first().callDate, CallinglistFixture::local(2025, 6, 3, 10, 0));
        QCOMPARE(memos.first().subject, QStringLiteral("Who was it?"));
    }

    void memoMarkMatching_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QTime>("memoTime");
        QTest::addColumn<bool>("marked");
        // The call: 0301000000 at 10:00, listed with "0:05".
        QTest::newRow("written in the list, its date") << "0301000000" << QTime(10, 0) << true;
        QTest::newRow("written in the list for the next minute's call") << "0301000000" << QTime(10, 1) << false;
        QTest::newRow("written in the monitor while it rang") << "0301000000" << QTime(10, 0, 37) << true;
        QTest::newRow("dialled here, before the router placed it") << "0301000000" << QTime(9, 58, 30) << true;
        QTest::newRow("answered late in the call") << "0301000000" << QTime(10, 5, 40) << true;
        QTest::newRow("long after the call") << "0301000000" << QTime(10, 8, 30) << false;
        QTest::newRow("another number") << "0301000001" << QTime(10, 0) << false;
    }

    void memoMarkMatching()
    {
        QFETCH(QString, number);
        QFETCH(QTime, memoTime);
        QFETCH(bool, marked);
        // No store is needed: setMemos supplies the only memo to match against.
        CallMemoMarks marks(nullptr);
        const QDate day(2025, 6, 3);
        marks.setMemos({ MemoRow { QStringLiteral("s"), number, QDateTime(day, memoTime), QString(), 7 } });
        const std::optional<MemoRow> memo = marks.memoForCall(
            QStringLiteral("0301000000"), QDateTime(day, QTime(10, 0)), CallMemoMarks::durationSeconds(QStringLiteral("0:05")));
        QCOMPARE(memo.has_value(), marked);
        // Two fields are hours and minutes: "1:02" is 3720 s. Three are hours, minutes and
        // seconds: "00:01:05" is 65 s. "-" counts as 0.
        QCOMPARE(CallMemoMarks::durationSeconds(QStringLiteral("1:02")), 3720);
        QCOMPARE(CallMemoMarks::durationSeconds(QStringLiteral("00:01:05")), 65);
        QCOMPARE(CallMemoMarks::durationSeconds(QStringLiteral("-")), 0);
    }

    // A call with a memo carries its mark in the list and in the details, and its memo item opens
    // that memo, saying which call it is for; a call without one gets a new memo.
    void memoOfTheCall()
    {
        // The same number a minute later. The list shows it at row 1 above the 10:00 call at row
        // 2, hence the names name11 and name10.
        m_fixture->insertCall(1, 2, CallinglistFixture::local(2025, 6, 3, 10, 1), QStringLiteral("0301000000"));
        showOneCall(QStringLiteral("0301000000"), QStringLiteral("Pizza"));
        sheets().attachHooks();
        CallListModel &model = *source().callListModel();
        const QModelIndex name10 = model.index(2, CallListColumns::Name);
        const QModelIndex name11 = model.index(1, CallListColumns::Name);
        QVERIFY(!source().memoForRow(2));
        QVERIFY(model.data(name10, Qt::DecorationRole).isNull());

        source().setSelectedListRows({ 2 });
        source().openMemo();
        QVERIFY(sheets().isMemoSheetOpen());
        QCOMPARE(sheets().memoSheet().subject(), QString());
        // No memo matches the 10:00 call yet, so a new one is opened.
        QVERIFY(!sheets().memoSheet().editsStoredMemo());
        // The title names the caller, the number and the call's formatted date.
        QCOMPARE(sheets().memoSheet().callTitle(),
            QStringLiteral("Memo for the call with Pizza (0301000000), %1")
                .arg(CallDateFormatter::formatCallDate(CallinglistFixture::local(2025, 6, 3, 10, 0))));
        sheets().memoSheet().setSubject(QStringLiteral("Order"));
        sheets().closeMemo();

        // The mark: on the 10:00 call only, not on the same number's call a minute later.
        QTRY_VERIFY(source().memoForRow(2));
        QVERIFY(!source().memoForRow(1));
        QVERIFY(!model.data(name10, Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(model.data(name11, Qt::DecorationRole).isNull());
        const QString toolTip = model.data(name10, Qt::ToolTipRole).toString();
        QVERIFY2(toolTip.contains(QStringLiteral("Memo:")) && toolTip.contains(QStringLiteral("Order")), qPrintable(toolTip));
        QVERIFY(source().chooseListRow(2));
        QCOMPARE(source().shownDetails().memo, QStringLiteral("Memo: Order"));
        QVERIFY(source().chooseListRow(1));
        QCOMPARE(source().shownDetails().memo, QString());

        // Opened again, it is that memo, to be edited: no second memo.
        source().setSelectedListRows({ 2 });
        source().openMemo();
        // Opening again on the marked row loads the stored memo for editing, so saving replaces it
        // and adds no second memo.
        QCOMPARE(sheets().memoSheet().subject(), QStringLiteral("Order"));
        QVERIFY(sheets().memoSheet().editsStoredMemo());
        sheets().memoSheet().setSubject(QStringLiteral("Order, paid"));
        sheets().closeMemo();
        const QList<MemoRow> memos = CallMemos::getMemosForProfile(m_fixture->store(), P);
        QCOMPARE(memos.size(), 1);
        QCOMPARE(memos.first().subject, QStringLiteral("Order, paid"));
        QTRY_COMPARE(source().memoForRow(2)->subject, QStringLiteral("Order, paid"));
    }

    // A memo that the store cannot take (a full disk) stays in its sheet with its text, and the
    // sheet says why; Done again, with room, stores it.
    void memoOnAFullDiskStaysInItsSheet()
    {
        showOneCall(QStringLiteral("0301234003"), QStringLiteral("Muster GmbH"));
        QWidget window;
        window.resize(600, 480);
        window.show();
        // The widget's Done signal is wired to closeMemo, as the window does, so a click goes
        // through the store.
        MemoSheet memo(sheets().memoSheet(), &window);
        connect(&memo, &MemoSheet::finishedEditing, &sheets(), &CallerlistRowSheets::closeMemo);
        QVERIFY(sheets().openMemo(1));
        memo.load();
        memo.show();
        memo.subjectField()->setText(QStringLiteral("Offer"));
        memo.noteView()->setPlainText(QStringLiteral("Send it by Friday"));
        // The first button of the box is clicked as Done.
        QAbstractButton *done = memo.findChild<QDialogButtonBox *>()->buttons().constFirst();
        {
            // The full disk lasts only for this block; the click inside it cannot store the memo.
            quorvel::test::FullDisk full(512);
            QVERIFY(full.isActive());
            done->click();
        }
        QVERIFY(sheets().isMemoSheetOpen());
        QVERIFY(memo.isVisible());
        QVERIFY(memo.failureLabel()->isVisible());
        // The label shows the controller's save error, and the typed subject and note stay in
        // their fields.
        QCOMPARE(memo.failureLabel()->text(), sheets().memoSheet().saveError());
        QCOMPARE(memo.subjectField()->text(), QStringLiteral("Offer"));
        QCOMPARE(memo.noteView()->toPlainText(), QStringLiteral("Send it by Friday"));
        QVERIFY(CallMemos::getMemosForProfile(m_fixture->store(), P).isEmpty());
        QCOMPARE(quorvel::test::saveScreenshot(&memo, m_output, QStringLiteral("memo-sheet-full-disk"), 3), QString());
        // Escape or the window's close button end it the same way: still not stored, still open.
        {
            quorvel::test::FullDisk full(512);
            // Rejecting while the disk is full also tries to store and also leaves the sheet open.
            static_cast<QDialog &>(memo).reject();
        }
        QVERIFY(sheets().isMemoSheetOpen());
        // The disk has room again, so the same Done stores the memo, closes the sheet and hides
        // the failure label.
        done->click();
        QVERIFY(!sheets().isMemoSheetOpen());
        QVERIFY(!memo.failureLabel()->isVisible());
        const QList<MemoRow> memos = CallMemos::getMemosForProfile(m_fixture->store(), P);
        QCOMPARE(memos.size(), 1);
        QCOMPARE(memos.first().subject, QStringLiteral("Offer"));
    }

    // --- The sheets on screen ---

    void sheetScreenshots()
    {
        showOneCall(QStringLiteral("0301234003"), QStringLiteral("Muster GmbH"));
        QWidget window;
        window.resize(600, 480);
        window.show();

        QVERIFY(sheets().addContact());
        AddContactSheet contact(sheets().contactSheet(), &window);
        contact.load();
        contact.show();
        // The search field stays disabled while the sheet adds a new person.
        QVERIFY(!contact.searchField()->isEnabled());
        QCOMPARE(quorvel::test::saveScreenshot(&contact, m_output, QStringLiteral("add-contact-sheet"), 3), QString());
        sheets().cancelAddContact();

        ReverseSearchSheet search(sheets(), &window);
        sheets().openReverseSearch();
        search.load();
        search.show();
        QCOMPARE(search.numberField()->text(), QStringLiteral("0301234003"));
        // The click runs the loopback search; the default answer fills in "Erika Muster".
        search.searchButton()->click();
        QTRY_COMPARE(search.resultField()->text(), QStringLiteral("Erika Muster"));
        QCOMPARE(quorvel::test::saveScreenshot(&search, m_output, QStringLiteral("reverse-search-sheet"), 3), QString());
        // Rejecting the widget closes the reverse-search sheet in the controller too.
        static_cast<QDialog &>(search).reject();
        QVERIFY(!sheets().isReverseSearchOpen());

        MemoSheet memo(sheets().memoSheet(), &window);
        QVERIFY(sheets().openMemo(1));
        memo.load();
        memo.show();
        // Markup in the subject is stored as typed, as the last comparison shows.
        memo.subjectField()->setText(QStringLiteral("<b>Offer</b>"));
        memo.noteView()->setPlainText(QStringLiteral("Send it\nby Friday"));
        QCOMPARE(quorvel::test::saveScreenshot(&memo, m_output, QStringLiteral("memo-sheet"), 3), QString());
        sheets().closeMemo();
        QCOMPARE(CallMemos::getMemosForProfile(m_fixture->store(), P).first().subject, QStringLiteral("<b>Offer</b>"));
    }
};

// Q_OBJECT in a .cpp file needs this moc include so the slots are registered.
QTEST_MAIN(TestCallerlistSheets)
#include "tst_callerlistsheets.moc"
