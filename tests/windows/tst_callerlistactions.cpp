// The caller-list window's toolbar, details pane and actions, and its voicemail and fax rows
// against a real FTP server.
#include "CallListColumns.h"
#include "CallListImport.h"
#include "CallListModel.h"
#include "CallerlistDetailsPane.h"
#include "CallerlistPrinting.h"
#include "CallerlistToolbar.h"
#include "CallerlistWindowFixture.h"
#include "CallinglistStore.h"
#include "FtpServer.h"
#include "TestStorageLocation.h"
#include "GradientTableView.h"
#include "IPhoneTableView.h"
#include "KWGetPDF.h"
#include "KWGetVoicemail.h"
#include "LocalizedStrings.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglistDataSource.h"
#include "QVErrorView.h"
#include "QVFTPDatasource.h"
#include "Screenshots.h"
#include "SpeexRecording.h"
#include "UserDefaults.h"
#include "VoicemailFaxView.h"
#include "VoicemailFixtures.h"
#include "VoicemailPlayer.h"
#include "Workspace.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Plays nothing aloud: it accepts a file only when it is a WAV file and reports play and
// pause as a player does; finish() is a message that ends by itself.
class WavCheckingPlayer final : public VoicemailPlayer
{
public:
    // Reads the whole file even when it is not a WAV, so that a test can compare the exact bytes
    // handed over. Playable means more than 44 bytes, "RIFF" at the start and "WAVE" at offset 8.
    // A bare 44-byte header or an empty recording is rejected.
    void load(const QString &path) override
    {
        QFile file(path);
        // A file that cannot be opened still adds an empty entry to loaded. The size of loaded
        // therefore counts every load attempt, including failed ones.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        loaded << bytes;
        const bool playable = bytes.size() > 44 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
        // m_ready is the only gate for play(). A rejected file leaves it false, so toggling
        // playback after a failed load never starts anything.
        m_ready = playable;
        // The result is queued instead of emitted directly, so loadFinished arrives only after
        // load() has returned and the event loop runs. A test must spin the loop (QTRY_*, qWait)
        // before it can see the outcome.
        QMetaObject::invokeMethod(
            this, [this, playable] { emit loadFinished(playable, playable ? QString() : QStringLiteral("no WAV")); },
            Qt::QueuedConnection);
    }
    // Unloading also stops playback. Because setPlaying emits only on a change, unloading a player
    // that was not playing emits nothing.
    void unload() override
    {
        m_ready = false;
        setPlaying(false);
    }
    // Before a file is accepted this does nothing. That is why the first toggle in
    // selectedMessagePlaysOnceItArrived leaves isPlaying() false.
    void play() override
    {
        if (m_ready)
            setPlaying(true);
    }
    void pause() override { setPlaying(false); }
    bool isPlaying() const override { return m_playing; }
    // Plays the part of a recording reaching its end. It emits playingChanged(false) exactly as a
    // pause does, so the view cannot tell the two apart.
    void finish() { setPlaying(false); }

    // Every byte array passed to load(), in call order. Tests use its size to tell how many
    // downloads actually reached the player, and its entries to check the WAV length.
    QList<QByteArray> loaded;

private:
    // Emits playingChanged only when the state really changes. Repeated play() or pause() calls
    // are silent, so signal spies count transitions, not calls.
    void setPlaying(bool playing)
    {
        if (playing == m_playing)
            return;
        m_playing = playing;
        emit playingChanged(playing);
    }
    bool m_ready = false;
    bool m_playing = false;
};

// Collects the label keys in the order of CallerlistToolbarItems::items(), not in selection order.
// An expected list must follow that order, for example refresh, call, delete, print in
// itemsOfLaterWindowsStayDisabled.
QStringList enabledItems(const QVCallinglistDataSource &source)
{
    QStringList enabled;
    for (const ToolbarItemSpec &spec : CallerlistToolbarItems::items()) {
        if (source.validateToolbarItem(spec.item))
            enabled << spec.labelKey;
    }
    return enabled;
}

// Returns every toolbar label key except the given ones, in items() order. allItemsBut({}) is the
// full set, and unknown keys in left are simply ignored.
QStringList allItemsBut(const QStringList &left)
{
    QStringList items;
    for (const ToolbarItemSpec &spec : CallerlistToolbarItems::items()) {
        if (!left.contains(spec.labelKey))
            items << spec.labelKey;
    }
    return items;
}

// Returns an empty array when the file cannot be opened. A missing file and an empty file
// therefore compare equal here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test slot runs between init() and cleanup(), which rebuild the fixture, storage, data
// source and player. Only the FTP server, the recordings and the hooks set in initTestCase live
// for the whole run.
class TestCallerlistActions : public QObject
{
    Q_OBJECT

private:
    // Folder for screenshots, printed PDFs and saved copies. It is created once and files in it
    // are removed before each write, so stale output cannot satisfy a check.
    QString m_output;
    // Started once and shared by all tests. writeTree() rewrites the voicebox and faxbox files in
    // every init(), so deletions made by one test do not leak into the next.
    std::unique_ptr<FtpServer> m_server;
    // Encoded once from testSignal(100). It serves as both rec.0.000 and rec.0.001, the 1:30 and
    // 5:00 entries.
    SpeexRecording m_long;
    // Encoded from testSignal(30) and stored as rec.0.002. Tests recognise its download by a WAV
    // size of 44 plus its reference-decoded length.
    SpeexRecording m_short;
    std::unique_ptr<CallerlistWindowFixture> m_fixture;
    // Profile 1, pointed at the test server by useTestStorage. Tests change its password, active
    // profile and remote access to provoke failures and reloads.
    std::shared_ptr<QVPreferences> m_location;
    std::unique_ptr<QVFTPDatasource> m_storage;
    // Holds the raw pointers to the fixture's store and to m_storage. cleanup() therefore destroys
    // it before either of them.
    std::unique_ptr<QVCallinglistDataSource> m_source;
    // Not owned: the player is moved into the voicemail/fax view in init(). The pointer is valid
    // only while m_source lives.
    WavCheckingPlayer *m_player = nullptr;
    // Filled both by the Workspace URL opener and by the contact-link hook. Help pages, contact
    // cards and opened PDFs all show up here in order.
    QList<QUrl> m_opened;
    // One entry per call-back request: the number and the contact handed to the dial hook. The
    // hook itself never dials.
    QList<std::pair<QString, ContactTriple>> m_dialled;
    // Returned by the current-calls hook on every query. After changing it, a test must call
    // updateCurrentCalls() for the window to see the new calls.
    QList<MonitorCall> m_monitorCalls;

    // Three metadata records go into one meta0 index. Each record takes 348 bytes, which is why
    // deletion tests compare the file size against 3 * 348, 2 * 348 and 348. The shown durations
    // follow from the seconds given: 90 becomes 1:30, 300 becomes 5:00 and 20 becomes 0:20.
    void writeTree()
    {
        // 14 December: one message without a number; 13 December: two of a known caller.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/meta0"),
            metaRecord({ true, 90, "0301234567", "rec.0.000", 13, 12, 26, 9, 5, "987654" })
                + metaRecord({ true, 300, "", "rec.0.001", 14, 12, 26, 18, 30, "987654" })
                + metaRecord({ true, 20, "0301234567", "rec.0.002", 13, 12, 26, 10, 0, "987654" }));
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.000"), m_long.routerFile());
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.001"), m_long.routerFile());
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.002"), m_short.routerFile());
        // The fax row takes its time 09:05 and its number 0301234567 from this file name. The
        // content is a short fake PDF that tests compare byte for byte.
        m_server->writeFile(QStringLiteral("FRITZ/faxbox/13.12.26_09.05_Telefax.0301234567.12.pdf"), "%PDF-1 the fax");
    }

    QVCallinglistDataSource &source() { return *m_source; }

    // Shows a side row and waits for its list.
    bool show(int row)
    {
        // chooseSideRow fails for a row that cannot be chosen, and then nothing is awaited.
        if (!source().chooseSideRow(row))
            return false;
        // Waits until both the list query and the storage's own update are idle. The result is the
        // wait's result, so a hang fails QVERIFY(show(...)) instead of going on with a half-loaded
        // list.
        return QTest::qWaitFor([this] { return !source().isQuerying() && !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs);
    }

    // Sets the selection on the data source directly, bypassing any table view. Day rows and rows
    // beyond the end can be passed to test how actions skip them.
    void select(const QList<int> &rows) { source().setSelectedListRows(rows); }

private slots:
    // English is set first because many expectations compare literal English texts and tr_
    // lookups.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_callerlistactions");
        QVERIFY(QDir().mkpath(m_output));
        m_long = encodeRecording(testSignal(100));
        m_short = encodeRecording(testSignal(30));
        m_server = std::make_unique<FtpServer>(true);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        // Only 0301234567 resolves to a contact, with abid ab-1 and label work. Every other number
        // gets an empty triple, which is why the message without a number shows no name.
        QVFTPDatasource::setContactLookup([](const QString &number) {
            return number == QLatin1String("0301234567")
                ? ContactTriple { QStringLiteral("ab-1"), QStringLiteral("Erika Muster"), QStringLiteral("work") }
                : ContactTriple();
        });
        // Records URLs instead of opening them and reports success, so help, PDF and contact
        // actions can be checked through m_opened.
        Workspace::setURLOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    // The hooks capture this, so they are cleared before the object goes away. The server is
    // stopped last.
    void cleanupTestCase()
    {
        Workspace::setURLOpener({});
        QVFTPDatasource::setContactLookup({});
        m_server.reset();
    }

    // The order matters: the server tree and the defaults are reset before the source is built,
    // because the source starts loading as soon as it exists.
    void init()
    {
        writeTree();
        // Removes any saved toolbar set, so every test starts with defaultItemIdentifiers().
        UserDefaults::standard().remove(CallerlistToolbarItems::toolbarIdentifier);
        // With no base URL, helpURL() is empty and showHelpTooltip opens nothing.
        // helpOpensTheVoicemailPage relies on that.
        UserDefaults::standard().remove(QStringLiteral("helpBaseURL"));
        m_fixture = std::make_unique<CallerlistWindowFixture>();
        // Registered before the preferences and the source are created, so that they find this
        // fixture's store and not the previous test's.
        CallinglistStore::registerStore(&m_fixture->store());
        m_location = QVPreferences::initWithProfileID(1);
        useTestStorage(*m_location, *m_server);
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_location);

        m_opened.clear();
        m_dialled.clear();
        m_monitorCalls.clear();
        // The storage is created before the source, which borrows it as a raw pointer.
        m_storage = std::make_unique<QVFTPDatasource>();
        m_source = std::make_unique<QVCallinglistDataSource>(&m_fixture->store(), m_storage.get());
        auto player = std::make_unique<WavCheckingPlayer>();
        m_player = player.get();
        // Ownership moves into the view; m_player keeps only a non-owning pointer for inspection.
        source().voicemailFax()->setPlayer(std::move(player));
        // The current calls shown under side row 4 come only from m_monitorCalls.
        source().setCurrentCallsSource([this] { return m_monitorCalls; });
        source().setOpenNewCallWindowWithNumber(
            [this](const QString &number, const ContactTriple &contact) { m_dialled.append({ number, contact }); });
        // Contact links are recorded as URLs in m_opened, next to the Workspace opener's URLs.
        source().setOpenContactLink([this](const QString &link) {
            m_opened << QUrl(link);
            return true;
        });
        // The load the controller starts at once.
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs));
    }

    // The teardown runs in reverse of the dependencies. The source goes first because it points at
    // the storage and the store, and the store is unregistered before the fixture that owns it is
    // destroyed.
    void cleanup()
    {
        m_source.reset();
        m_storage.reset();
        CallinglistStore::registerStore(nullptr);
        m_fixture.reset();
        m_location.reset();
    }

    // --- Toolbar ---

    void toolbarSetAndCustomisation()
    {
        using namespace CallerlistToolbarItems;
        // The default set has 13 entries in toolbar order, including one separator and one
        // flexible space.
        QCOMPARE(defaultItemIdentifiers(),
            strings({ "getList item identifier", "phonebook item identifier", "saveList item identifier",
                "importList item identifier", "statisticItem item identifier", "separator item identifier",
                "call item identifier", "addCon item identifier", "newMemo item identifier",
                "reverseSearch item identifier", "deleteItem item identifier", "flexible space item identifier",
                "print item identifier" }));
        // Sorted before comparing, since only the membership of the allowed set is checked. It
        // holds the plain space, which the default set lacks.
        QStringList allowed = allowedItemIdentifiers();
        allowed.sort();
        QCOMPARE(allowed,
            strings({ "addCon item identifier", "call item identifier", "deleteItem item identifier",
                "flexible space item identifier", "getList item identifier", "importList item identifier",
                "newMemo item identifier", "phonebook item identifier", "print item identifier",
                "reverseSearch item identifier", "saveList item identifier", "separator item identifier",
                "space item identifier", "statisticItem item identifier" }));
        // A saved set keeps only allowed identifiers, each item once.
        QCOMPARE(sanitizedIdentifiers(strings({ "call item identifier", "nonsense", "call item identifier",
                     "space item identifier", "space item identifier" })),
            strings({ "call item identifier", "space item identifier", "space item identifier" }));

        {
            // Scoped so that this toolbar is destroyed before the second one reads the saved set
            // back at "again".
            CallerlistToolbar toolbar(source());
            QCOMPARE(toolbar.shownIdentifiers(), defaultItemIdentifiers());
            QStringList refresh;
            // Mnemonic markers are stripped, so the comparison does not depend on where the
            // accelerator ampersand sits.
            for (QAction *action : toolbar.refreshMenu()->actions())
                refresh << WindowKeys::withoutMnemonic(action->text());
            QCOMPARE(refresh, strings({ "Refresh Call List", "Refresh Answering Machine and Fax", "Renew Caller Names" }));
            QCOMPARE(toolbar.refreshMenu()->title(), QStringLiteral("Refresh"));
            // Text only: the refresh entries stay reachable under "Refresh".
            toolbar.setToolButtonStyle(Qt::ToolButtonTextOnly);
            QCOMPARE(toolbar.refreshButton()->toolButtonStyle(), Qt::ToolButtonTextOnly);
            QCOMPARE(toolbar.refreshButton()->text(), QStringLiteral("Refresh"));
            QCOMPARE(toolbar.refreshButton()->defaultAction()->menu(), toolbar.refreshMenu());
            QCOMPARE(toolbar.refreshButton()->popupMode(), QToolButton::InstantPopup);
            // Hidden through the customisation menu, and saved.
            QMenu *menu = toolbar.customizationMenu();
            // The menu has 11 entries, indexed by ToolbarItem value, so the enum order must match
            // the menu order. The menu is fetched again before the second toggle.
            QCOMPARE(menu->actions().size(), 11);
            menu->actions().at(static_cast<int>(ToolbarItem::Statistic))->toggle();
            menu = toolbar.customizationMenu();
            menu->actions().at(static_cast<int>(ToolbarItem::Call))->toggle();
        }
        // What the toolbar should show after both items were hidden: the default order minus the
        // statistic and call entries.
        QStringList expected = defaultItemIdentifiers();
        expected.removeAll(QStringLiteral("statisticItem item identifier"));
        expected.removeAll(QStringLiteral("call item identifier"));
        CallerlistToolbar again(source());
        QCOMPARE(again.shownIdentifiers(), expected);
        // Shown again, an item goes back to its place.
        again.setItemShown(ToolbarItem::Call, true);
        // The call item is put back just before addCon, its neighbour in the default order. The
        // comparison is against the stored value, so re-showing an item is persisted too.
        expected.insert(expected.indexOf(QStringLiteral("addCon item identifier")), QStringLiteral("call item identifier"));
        QCOMPARE(UserDefaults::standard().value(toolbarIdentifier).toStringList(), expected);
    }

    // The side rows used here are 3 for calls, 4 for current calls, 6 for messages and 7 for
    // faxes. The list rows depend on the data inserted in toolbarValidation and written by
    // writeTree.
    void toolbarValidation_data()
    {
        QTest::addColumn<int>("sideRow");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QStringList>("enabled");
        // These three items follow the selection: one selected call with a number enables them,
        // and two selected rows disable all three.
        const QStringList oneCall = strings({ "call", "addcontact", "memo" });
        // Calls: row 0 the day, 1 a call with a number, 2 a suppressed one.
        QTest::newRow("calls, nothing selected") << 3 << QList<int> {} << allItemsBut(strings({ "call", "addcontact", "memo", "delete" }));
        QTest::newRow("calls, a call with a number") << 3 << QList<int> { 1 } << allItemsBut({});
        QTest::newRow("calls, a suppressed number") << 3 << QList<int> { 2 } << allItemsBut(strings({ "call" }));
        QTest::newRow("calls, two") << 3 << QList<int> { 1, 2 } << allItemsBut(oneCall);
        // Row 40 is past the end of the list, but only call is disabled; delete, memo and the rest
        // stay enabled.
        QTest::newRow("calls, a row that is gone") << 3 << QList<int> { 40 } << allItemsBut(strings({ "call" }));
        QTest::newRow("current calls, one") << 4 << QList<int> { 0 } << allItemsBut(strings({ "delete" }));
        QTest::newRow("current calls, none") << 4 << QList<int> {} << allItemsBut(strings({ "call", "addcontact", "memo", "delete" }));
        // Messages: 0 a day, 1 without a number, 2 a day, 3 and 4 with a number.
        QTest::newRow("voicemail, with a number") << 6 << QList<int> { 3 } << allItemsBut(strings({ "addcontact", "memo" }));
        QTest::newRow("voicemail, without a number") << 6 << QList<int> { 1 } << allItemsBut(oneCall);
        QTest::newRow("voicemail, two") << 6 << QList<int> { 3, 4 } << allItemsBut(oneCall);
        // A day row alone, or a row past the end, enables nothing at all on the message side, not
        // even refresh.
        QTest::newRow("voicemail, a day row") << 6 << QList<int> { 0 } << QStringList();
        QTest::newRow("voicemail, no entry there") << 6 << QList<int> { 9 } << QStringList();
        QTest::newRow("fax, one") << 7 << QList<int> { 1 } << allItemsBut(strings({ "addcontact", "memo" }));
    }

    // Every item is first made available, so the enabled set depends only on validateToolbarItem
    // for the chosen row and selection.
    void toolbarValidation()
    {
        QFETCH(int, sideRow);
        QFETCH(QList<int>, selection);
        QFETCH(QStringList, enabled);
        // An incoming call from 0301 at 10:00 and a suppressed call at 9:00 give rows 1 and 2
        // under the day row 0.
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301"));
        m_fixture->insertCall(1, 2, CallinglistFixture::local(2025, 6, 3, 9, 0), QString());
        m_fixture->store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        MonitorCall current;
        current.number = QStringLiteral("0170");
        current.showCall = true;
        // One visible current call, so side row 4 has a row 0 to select.
        m_monitorCalls = { current };
        for (const ToolbarItemSpec &spec : CallerlistToolbarItems::items())
            source().setToolbarItemAvailable(spec.item, true);
        // The window opens on side row 3, so show() is needed only for the other rows.
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        if (sideRow != 3)
            QVERIFY(show(sideRow));
        QVERIFY(source().listRowCount() > 0);
        select(selection);
        // Compares in items() order, as enabledItems builds the list.
        QCOMPARE(enabledItems(source()), enabled);
    }

    // No item is marked available here, so only refresh, call, delete and print are ever enabled.
    void itemsOfLaterWindowsStayDisabled()
    {
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301"));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        select({ 1 });
        QCOMPARE(enabledItems(source()), strings({ "refresh", "call", "delete", "print" }));
        // Without the dial window there is no calling back.
        source().setOpenNewCallWindowWithNumber({});
        QCOMPARE(enabledItems(source()), strings({ "refresh", "delete", "print" }));
    }

    // --- Details pane ---

    void detailsOfCalls_data()
    {
        // moreMenu holds five flags for items 1 to 5 in order, '1' for enabled. For example
        // "10110" means items 1, 3 and 4 are enabled.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("abid");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("callLabel");
        QTest::addColumn<QString>("shownNumber");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("moreMenu");
        // The label "  work " is shown trimmed as "(work)" after the number.
        QTest::newRow("incoming, named, label with blanks") << 1 << "0301" << "Anna" << "ab-7" << "  work "
            << "Incoming call: Anna" << "0301 (work)" << "Callin" << "11110";
        QTest::newRow("missed, unknown caller") << 2 << "0302" << "" << "" << ""
            << "Missed call" << "0302" << "Callinfailed" << "10110";
        QTest::newRow("outgoing, suppressed number") << 3 << "" << "" << "" << ""
            << "Outgoing call" << "" << "Callout" << "00100";
    }

    // Every call is inserted with line "Fon 1", extension "5551" and duration "1:05". The caller
    // is known only when a name is given.
    void detailsOfCalls()
    {
        QFETCH(int, state);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, abid);
        QFETCH(QString, label);
        m_fixture->insertCall(1, state, CallinglistFixture::local(2025, 6, 3, 10, 0), number,
            QStringLiteral("Fon 1"), QStringLiteral("5551"), QStringLiteral("1:05"));
        if (!name.isEmpty())
            m_fixture->insertCaller(number, name, abid, label);
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        // A do-nothing memo hook is installed before the more-menu flags are read.
        source().setOpenMemo([](const QString &) { });

        // The day row has no details, and asking for them does not open the pane.
        QVERIFY(!source().detailsForRow(0)); // the day
        QVERIFY(!source().isDetailsViewShown());
        QVERIFY(source().chooseListRow(1));
        QVERIFY(source().isDetailsViewShown());
        const CallerlistDetails &details = source().shownDetails();
        QTEST(details.callLabel, "callLabel");
        QTEST(details.phoneNumber, "shownNumber");
        QTEST(details.stateImage, "image");
        QCOMPARE(details.date, QStringLiteral("03.06.2025 10:00"));
        QCOMPARE(details.duration, QStringLiteral("1:05"));
        QCOMPARE(details.personId, abid);
        QVERIFY(!details.playVisible && !details.pdfVisible);
        QString flags;
        // Builds the flag string from items 1 to 5, in the format of the moreMenu column.
        for (int item = 1; item <= 5; ++item)
            flags += source().isMoreMenuItemEnabled(item) ? QLatin1Char('1') : QLatin1Char('0');
        QTEST(flags, "moreMenu");

        // Deselecting hides the pane.
        QSignalSpy deselected(&source(), &QVCallinglistDataSource::listDeselected);
        // -1 stands for no row: the pane hides and listDeselected is emitted exactly once.
        source().toogleDetailsView(-1);
        QVERIFY(!source().isDetailsViewShown());
        QCOMPARE(deselected.size(), 1);
    }

    // Asks for the pane from a worker thread. The direct connection makes the slot run on
    // whichever thread emits detailsViewChanged.
    void detailsPaneFromAnotherThreadRunsOnTheMainThread()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QThread *seen = nullptr;
        connect(&source(), &QVCallinglistDataSource::detailsViewChanged, this,
            [&seen] { seen = QThread::currentThread(); }, Qt::DirectConnection);
        // The worker finishes only after the pane request has been handled. qWaitFor spins the
        // main event loop meanwhile, which is what lets a main-thread handler run.
        std::unique_ptr<QThread> worker(QThread::create([this] { source().toogleDetailsView(0); }));
        worker->start();
        QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, quorvel::test::hangMs));
        // It waited: the pane was shown by the time the thread went on.
        QCOMPARE(seen, QThread::currentThread());
        QVERIFY(source().isDetailsViewShown());
    }

    // --- Actions on calls ---

    void deleteCallsLeavesDayRowsAlone()
    {
        // Integer division puts i = 0 and 1 on 3 June and i = 2 and 3 on 2 June, at 10, 9, 8 and 7
        // o'clock. The numbers run 0300 to 0303.
        for (int i = 0; i < 4; ++i)
            m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3 - i / 2, 10 - i, 0),
                QStringLiteral("030%1").arg(i));
        m_fixture->store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        int queries = 0;
        QVCallinglist *store = &m_fixture->store();
        // Counts store queries and forwards them unchanged, so the test can check how many reloads
        // a delete causes.
        source().setListQuery([&queries, store](const CallerlistRequest &request) {
            ++queries;
            return QVCallinglistDataSource::queryStore(store, request);
        });
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        // Rows: day, 0300, 0301, day, 0302, 0303.
        QCOMPARE(source().listRowCount(), 6);
        // Row 3 is the calls row in the side table; its badge counts all four calls of the
        // profile.
        QCOMPARE(source().badgeForRow(3), 4);
        // Reset after the opening load, so that only queries caused by the delete are counted.
        queries = 0;
        // Rows 3 and 0 are day rows and are skipped. Only 0300 (row 1) and 0302 (row 4) are
        // deleted, leaving 0301 and 0303.
        select({ 3, 0, 4, 1 });
        source().deleteFromCallinglist();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        // One query for the whole deletion, not one per row.
        QCOMPARE(queries, 1);
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 2);
        QCOMPARE(m_fixture->count(QStringLiteral(
                     "SELECT count(*) FROM callinglist WHERE phonenumber IN ('0301', '0303')")), 2);
        // Counted again on a worker: the badge follows.
        QTRY_COMPARE(source().badgeForRow(3), 2);
        QCOMPARE(source().listRowCount(), 4);
        // Remembered, so that no import brings them back; Undo puts them back.
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 4")), 2);
        QVERIFY(source().canUndoDelete());
        QCOMPARE(source().undoText(), tr_(QStringLiteral("callsDeleted")).arg(2));
        // Undo restores both calls, removes their marker rows and disables undo again.
        source().undoDelete();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(!source().canUndoDelete());
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 4);
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = -1 AND callstate = 4")), 0);
        QTRY_COMPARE(source().badgeForRow(3), 4);
        QCOMPARE(source().listRowCount(), 6);

        // Several calls are deleted only when the question is answered yes; one goes at once.
        QList<int> asked;
        bool answer = false;
        // The hook receives the number of calls to delete and returns the user's answer. Here it
        // starts with no.
        source().setConfirmDelete([&asked, &answer](int calls) {
            asked.append(calls);
            return answer;
        });
        // Two calls with the answer no: the question is asked with 2 and all four calls stay.
        select({ 1, 2 });
        source().deleteFromCallinglist();
        QCOMPARE(asked, QList<int> { 2 });
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 4);
        // After the undo, row 4 is 0302 again. A single call is deleted without asking, so asked
        // keeps its one entry.
        select({ 4 });
        source().deleteFromCallinglist();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(asked, QList<int> { 2 });
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 3);
        QCOMPARE(source().undoText(), tr_(QStringLiteral("callDeleted")));
        // The confirmation hook is cleared, so later deletes in this test are not asked.
        source().setConfirmDelete(nullptr);

        // Current calls are never deleted.
        MonitorCall current;
        // This number also exists in the call list; the count checks that the delete on side row 4
        // removes neither.
        current.number = QStringLiteral("0301");
        current.showCall = true;
        m_monitorCalls = { current };
        source().updateCurrentCalls();
        QVERIFY(source().chooseSideRow(4));
        select({ 0 });
        source().deleteFromCallinglist();
        QCOMPARE(m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), 3);
    }

    // Jumping to all calls of a number must not count the new calls as seen.
    void showAllCallsFromNewCallsKeepsThemUnseen()
    {
        // Seen up to the call of 1 June; two came since.
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 1, 10, 0), QStringLiteral("0309"));
        // Marks everything up to the 1 June call as seen, so only the two calls inserted after it
        // count as new.
        m_fixture->store().setLastDateForNewCallsForProfile(CallerlistWindowFixture::profile);
        m_fixture->insertCall(1, 2, CallinglistFixture::local(2025, 6, 2, 10, 0), QStringLiteral("0309"));
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 2, 11, 0), QStringLiteral("0308"));
        m_fixture->store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(show(5));
        // Side row 5 lists the new calls; its badge is 2.
        const qint64 newCalls = source().badgeForRow(5);
        QCOMPARE(newCalls, 2);
        // The row is found by number, since its position depends on the list's sorting.
        int row = 0;
        while (row < source().listRowCount() && source().listText(row, CallListColumns::Number) != QLatin1String("0309"))
            ++row;
        QVERIFY(row < source().listRowCount());
        // The spies record the search text and the side row the jump switches to.
        QSignalSpy searched(&source(), &QVCallinglistDataSource::searchTextSet);
        QSignalSpy sideRow(&source(), &QVCallinglistDataSource::sideRowSelected);
        QVERIFY(source().chooseListRow(row));
        select({ row });
        source().showAllCallsOfNumber();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(searched.value(0).value(0).toString(), QStringLiteral("0309"));
        // The jump switches to side row 3 (all calls) and saves that choice in SelCLGrp. It also
        // closes the details pane.
        QCOMPARE(sideRow.value(0).value(0).toInt(), 3);
        QCOMPARE(source().selCLGrp(), 3);
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("SelCLGrp")).toInt(), 3);
        QCOMPARE(source().searchString(), QStringLiteral("0309"));
        QVERIFY(!source().isDetailsViewShown());
        // Both calls of the number, under their days.
        QStringList numbers;
        // Day rows are skipped; only call rows' numbers are collected.
        for (int r = 0; r < source().listRowCount(); ++r) {
            if (!source().isGroupRow(r))
                numbers << source().listText(r, CallListColumns::Number);
        }
        QCOMPARE(numbers, strings({ "0309", "0309" }));
        // Still new.
        m_fixture->store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        QCOMPARE(source().badgeForRow(5), newCalls);
        // The source remembers side row 5 as the row it came from.
        QCOMPARE(source().previousCallState(), 5);
    }

    // Side row 4 shows the monitor calls, not the call list behind it. Row 1 is 0170222, although
    // row 1 of the call list is 0301.
    void currentCallActionsUseTheMonitorCall()
    {
        // The call list behind has other numbers at the same rows.
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301"));
        m_fixture->insertCaller(QStringLiteral("0301"), QStringLiteral("Anna"), QStringLiteral("ab-anna"));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        MonitorCall first;
        first.number = QStringLiteral("0170111");
        first.contact = { QStringLiteral("ab-9"), QStringLiteral("Bert"), QStringLiteral("mobile") };
        first.showCall = true;
        MonitorCall second = first;
        second.number = QStringLiteral("0170222");
        second.contact = { QStringLiteral("ab-10"), QStringLiteral("Carl"), QString() };
        m_monitorCalls = { first, second };
        source().updateCurrentCalls();
        QVERIFY(source().chooseSideRow(4));
        // A current-call row has no details pane.
        QVERIFY(!source().detailsForRow(1));
        select({ 1 });
        source().callNumber();
        source().openContact();
        QCOMPARE(m_dialled.size(), 1);
        QCOMPARE(m_dialled.first().first, QStringLiteral("0170222"));
        QCOMPARE(m_dialled.first().second.name, QStringLiteral("Carl"));
        QCOMPARE(m_opened, QList<QUrl> { QUrl(QStringLiteral("addressbook://ab-10")) });
    }

    // Calling back hands the number together with the full contact triple (abid, name, label) to
    // the dial hook.
    void callBackAndCardOnACall()
    {
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301"));
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 9, 0), QStringLiteral("0302"));
        m_fixture->insertCaller(QStringLiteral("0301"), QStringLiteral("Anna"), QStringLiteral("ab-anna"),
            QStringLiteral("work"));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        select({ 1 });
        source().callNumber();
        source().openContact();
        QCOMPARE(m_dialled.size(), 1);
        QCOMPARE(m_dialled.first().first, QStringLiteral("0301"));
        QCOMPARE(m_dialled.first().second.abid, QStringLiteral("ab-anna"));
        QCOMPARE(m_dialled.first().second.label, QStringLiteral("work"));
        QCOMPARE(m_opened, QList<QUrl> { QUrl(QStringLiteral("addressbook://ab-anna")) });
        // Nobody in the address book: nothing opens. Two rows selected: nobody is called.
        select({ 2 });
        source().openContact();
        QCOMPARE(m_opened.size(), 1);
        select({ 1, 2 });
        source().callNumber();
        QCOMPARE(m_dialled.size(), 1);
    }

    // Dates, numbers and lines are printed whole on their line; only the name may wrap.
    void printedListKeepsNumbersWhole()
    {
        // A 13-digit number, and a line whose text holds a second 13-digit number. The duration is
        // "10:00", so that string appears on the row twice.
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301234567890"),
            QStringLiteral("Anrufbeantworter 1"), QStringLiteral("Internet: 0309876543210"), QStringLiteral("10:00"));
        m_fixture->insertCaller(QStringLiteral("0301234567890"),
            QStringLiteral("Bäckerei Schulz und Söhne, Filiale am Alexanderplatz, Eingang Hof links, zweiter Stock"));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        const QString pdf = m_output + QStringLiteral("/printed-whole-numbers.pdf");
        QFile::remove(pdf);
        QString error;
        QVERIFY2(CallerlistPrinting::printCallinglistToPdf(source(), pdf, &error), qPrintable(error));
        QProcess words;
        // pdftotext -bbox writes each word of the PDF with its bounding box. A number broken
        // across lines would show up only as fragments.
        words.start(QStringLiteral(QUORVEL_PDFTOTEXT), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
        QVERIFY(words.waitForFinished(quorvel::test::hangMs));
        // Captures each word's yMin and its text. tops maps every whole word to its y positions in
        // page order.
        static const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        QHash<QString, QList<double>> tops;
        for (auto it = word.globalMatch(QString::fromUtf8(words.readAllStandardOutput())); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            tops[match.captured(2)].append(match.captured(1).toDouble());
        }
        // The row's date (the day header has it too: the last one is the call's), time, number
        // and duration share one line; the line's number is printed whole.
        QVERIFY(tops.contains(QStringLiteral("0309876543210")));
        // The parts that must be printed whole, each as one word. The line's number is checked
        // separately above.
        const QStringList parts { QStringLiteral("10:00"), QStringLiteral("0301234567890"), QStringLiteral("03.06.2025"),
            QStringLiteral("Internet:") };
        for (const QString &part : parts)
            QVERIFY2(tops.contains(part), qPrintable(part + QStringLiteral(" not printed whole: ") + tops.keys().join(u' ')));
        // Every column is on the page: the duration too (the time's second appearance).
        QCOMPARE(tops.value(QStringLiteral("10:00")).size(), 2);
        // The last occurrence is used because the date also appears in the day header, which comes
        // first. Each part's last y must lie within 2 points of the number's y, that is, on the
        // same line.
        const double row = tops.value(QStringLiteral("0301234567890")).constLast();
        for (const QString &part : parts)
            QVERIFY2(std::abs(tops.value(part).constLast() - row) < 2, qPrintable(part));
    }

    // A caller name containing markup must be escaped in the HTML and come back unchanged as plain
    // text.
    void printedListShowsNamesAsText()
    {
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301"));
        m_fixture->insertCaller(QStringLiteral("0301"), QStringLiteral("<b>x</b> & co"));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        const QString html = CallerlistPrinting::listHtml(source());
        // The name is escaped: < > and & are written as entities, and no raw tag is left.
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; co")));
        QVERIFY(!html.contains(QStringLiteral("<b>x</b>")));
        QTextDocument document;
        document.setHtml(html);
        QVERIFY(document.toPlainText().contains(QStringLiteral("<b>x</b> & co")));

        // Through the print plugin, as the window prints.
        const QString pdf = m_output + QStringLiteral("/printed-list.pdf");
        QFile::remove(pdf);
        QString error;
        QVERIFY2(CallerlistPrinting::printCallinglistToPdf(source(), pdf, &error), qPrintable(error));
        QVERIFY(readFile(pdf).startsWith("%PDF"));
        // The table begins at the 50-point margins (plus its cells' padding of 3).
        QProcess words;
        words.start(QStringLiteral(QUORVEL_PDFTOTEXT), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(words.waitForFinished(quorvel::test::hangMs));
        // Matches every word's xMin and yMin. Starting from 1e9, the minima end at the top-left
        // corner of the printed text.
        static const QRegularExpression corner(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
        qreal left = 1e9;
        qreal top = 1e9;
        for (auto it = corner.globalMatch(QString::fromUtf8(words.readAllStandardOutput())); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            left = qMin(left, match.captured(1).toDouble());
            top = qMin(top, match.captured(2).toDouble());
        }
        // With 50-point margins and 3 points of cell padding, the first word lies at 53 or a
        // little further. The range 50 to 58 allows for glyph bearings.
        QVERIFY2(left >= 50 && left < 58, qPrintable(QString::number(left)));
        QVERIFY2(top >= 50 && top < 58, qPrintable(QString::number(top)));
    }

    // Without helpBaseURL the help URL is empty and nothing opens. With it, the fixed page path is
    // appended to the base.
    void helpOpensTheVoicemailPage()
    {
        QVERIFY(QVCallinglistDataSource::helpURL().isEmpty());
        source().showHelpTooltip();
        QVERIFY(m_opened.isEmpty());
        UserDefaults::standard().setValue(QStringLiteral("helpBaseURL"), QStringLiteral("https://help.example/"));
        source().showHelpTooltip();
        QCOMPARE(m_opened, QList<QUrl> { QUrl(QStringLiteral("https://help.example/kestova/help/voicemail.php")) });
    }

    // --- Voicemail and fax ---

    void voicemailAndFaxRows()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(show(6));
        const CallListModel *model = source().callListModel();
        // Two day rows plus three messages.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(source().badgeForRow(6), 3);
        QCOMPARE(source().badgeForRow(7), 1);
        using namespace CallListColumns;
        // Newest day first, and within a day the later time first. The message without a number
        // shows no name and no number, and its 300 seconds are shown as 5:00.
        const QList<QStringList> rows {
            strings({ "spacer", "14.12.2026", "1 message", "", "", "" }),
            strings({ "voicemail", "18:30", "", "", "987654", "5:00" }),
            strings({ "spacer", "13.12.2026", "2 messages", "", "", "" }),
            strings({ "voicemail", "10:00", "Erika Muster", "0301234567", "987654", "0:20" }),
            strings({ "voicemail", "09:05", "Erika Muster", "0301234567", "987654", "1:30" }),
        };
        for (int row = 0; row < rows.size(); ++row) {
            const QStringList shown { source().listImage(row), source().listText(row, Date),
                source().listText(row, Name), source().listText(row, Number), source().listText(row, Line),
                source().listText(row, Duration) };
            QCOMPARE(shown, rows.at(row));
            // Day rows are not selectable in the model, and chooseListRow refuses them.
            const bool group = row == 0 || row == 2;
            QCOMPARE(bool(model->flags(model->index(row, Name)) & Qt::ItemIsSelectable), !group);
            QCOMPARE(source().chooseListRow(row), !group);
        }
        // The refresh fields: the last load, or the start of 1970 for a location never loaded.
        QVERIFY(source().refreshDate() > QDateTime::currentDateTime().addSecs(-120));
        // Profile 2 was never loaded, so refreshDate() is invalid. The load that the switch
        // triggers is awaited before switching back.
        m_location->setActiveProfile(QStringLiteral("2"));
        QVERIFY(source().chooseSideRow(7));
        QVERIFY(!source().refreshDate().isValid());
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        m_location->setActiveProfile(QStringLiteral("1"));

        QVERIFY(show(7));
        QCOMPARE(source().listRowCount(), 2);
        // The fax side has one day row, labelled "1 fax", and the fax itself in row 1.
        QCOMPARE(source().listText(0, Name), QStringLiteral("1 fax"));
        QCOMPARE(source().listImage(1), QStringLiteral("fax"));
        QCOMPARE(source().listText(1, Number), QStringLiteral("0301234567"));
        QVERIFY(!source().chooseListRow(0));
    }

    // SelCLGrp 6 opens the window directly on the messages, so the load is awaited by the row
    // count instead of show().
    void detailsOfMessageAndFax()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 6);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && source().listRowCount() == 5; }, quorvel::test::hangMs));
        source().setOpenMemo([](const QString &) { });
        // Row 4 is the 09:05 message of 0301234567, whose 90 seconds read 1:30. The contact's
        // label "work" is added to the number.
        CallerlistDetails message = *source().detailsForRow(4);
        QCOMPARE(message.callLabel, QStringLiteral("Answering machine: Erika Muster"));
        QCOMPARE(message.phoneNumber, QStringLiteral("0301234567 (work)"));
        QCOMPARE(message.date, QStringLiteral("13.12.2026 09:05"));
        QCOMPARE(message.duration, QStringLiteral("1:30"));
        QCOMPARE(message.stateImage, QStringLiteral("voicemail"));
        QCOMPARE(message.personId, QStringLiteral("ab-1"));
        QVERIFY(message.playVisible && !message.pdfVisible);
        // Every item except item 3 is enabled for a message with a known caller. The message
        // without a number enables only item 5.
        QCOMPARE(message.moreMenu, (std::array<bool, 5> { true, true, false, true, true }));
        const CallerlistDetails unknown = *source().detailsForRow(1);
        QCOMPARE(unknown.callLabel, QStringLiteral("Answering machine"));
        QCOMPARE(unknown.moreMenu, (std::array<bool, 5> { false, false, false, false, true }));

        QVERIFY(show(7));
        // The fax shows only the time from its file name, no duration, and offers the PDF instead
        // of playback.
        const CallerlistDetails fax = *source().detailsForRow(1);
        QCOMPARE(fax.callLabel, QStringLiteral("Fax: Erika Muster"));
        QCOMPARE(fax.stateImage, QStringLiteral("fax"));
        QCOMPARE(fax.date, QStringLiteral("09:05"));
        QCOMPARE(fax.duration, QString());
        QVERIFY(!fax.playVisible && fax.pdfVisible);
    }

    // Row 4 is rec.0.000. The play button and more-menu item 5 stay disabled until the converted
    // WAV is downloaded and accepted by the player.
    void selectedMessagePlaysOnceItArrived()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(6));
        VoicemailFaxView *view = source().voicemailFax();
        QSignalSpy button(view, &VoicemailFaxView::playButtonChanged);
        QVERIFY(source().chooseListRow(4));
        QVERIFY(source().isDetailsViewShown());
        // Not before the WAV file is there and opened.
        QVERIFY(!view->isPlayEnabled());
        QVERIFY(!source().isMoreMenuItemEnabled(5));
        // Toggling before the load finished does not play, since the player is not ready yet.
        view->toogleVoicemail();
        QVERIFY(!view->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(view->isPlayEnabled(), quorvel::test::hangMs);
        QCOMPARE(m_player->loaded.size(), 1);
        // The player receives exactly the file at wavPath().
        QCOMPARE(m_player->loaded.first(), readFile(KWGetVoicemail::wavPath()));
        QVERIFY(source().isMoreMenuItemEnabled(5));

        // Play, pause, play, then the recording ends. After finish() the view must report not
        // playing.
        view->toogleVoicemail();
        QVERIFY(view->isPlaying());
        view->toogleVoicemail();
        QVERIFY(!view->isPlaying());
        view->toogleVoicemail();
        m_player->finish();
        QVERIFY(!view->isPlaying());

        // A copy, replacing what is there.
        const QString target = m_output + QStringLiteral("/copy.wav");
        QFile::remove(target);
        // Creates the target first, so the save has to replace an existing file.
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        QVERIFY(view->saveVoicemailFax(target));
        QCOMPARE(readFile(target), readFile(KWGetVoicemail::wavPath()));
        // A folder that does not exist makes the save fail.
        QVERIFY(!view->saveVoicemailFax(m_output + QStringLiteral("/no/such/folder/copy.wav")));

        // A copy that fails leaves the file it was to replace whole, and nothing beside it.
        const QByteArray before = "the user's own recording";
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write(before);
        }
        const QByteArray fetched = readFile(KWGetVoicemail::wavPath());
        // Removing the downloaded WAV makes the next save fail partway. The checks below then
        // confirm the old target is untouched and no partial file named copy.wav* is left beside
        // it.
        QVERIFY(QFile::remove(KWGetVoicemail::wavPath()));
        QVERIFY(!view->saveVoicemailFax(target));
        QCOMPARE(readFile(target), before);
        QCOMPARE(QDir(m_output).entryList({ QStringLiteral("copy.wav*") }, QDir::Files), QStringList { QStringLiteral("copy.wav") });
        {
            // Writes the download back, so the state matches the real download again.
            QFile again(KWGetVoicemail::wavPath());
            QVERIFY(again.open(QIODevice::WriteOnly));
            again.write(fetched);
        }

        // A recording that is no message leaves the button disabled.
        m_server->writeFile(QStringLiteral("FRITZ/voicebox/rec/rec.0.002"), QByteArray());
        QVERIFY(source().chooseListRow(3));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->loaded.size(), 2, quorvel::test::hangMs);
        // Lets the queued loadFinished of the second load arrive before the button is checked.
        QTest::qWait(0);
        QVERIFY(!view->isPlayEnabled());
        QVERIFY(!view->saveVoicemailFax(target));
    }

    // The second selection comes while the first is still downloading. Only the short message may
    // reach the player.
    void twoQuickSelectionsPlayOnlyTheLaterMessage()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(6));
        VoicemailFaxView *view = source().voicemailFax();
        QVERIFY(source().chooseListRow(4)); // the long message
        QVERIFY(source().chooseListRow(3)); // the short one, while the first still downloads
        QTRY_VERIFY_WITH_TIMEOUT(view->isPlayEnabled(), quorvel::test::hangMs);
        // Give a late report of the first download every chance to arrive.
        QTest::qWait(300);
        QCOMPARE(m_player->loaded.size(), 1);
        const QByteArray wav = m_player->loaded.first();
        // 44 WAV header bytes plus the decoded short recording: the only load is the short
        // message's.
        QCOMPARE(wav.size(), 44 + referenceDecode(m_short.packets).size());
        QCOMPARE(view->shownEntryRow(), 3);
    }

    // The storage is slow to answer the first selection: the next one does not wait for it,
    // the first transfer is given up and never fetches its file.
    void aNewSelectionCancelsTheRunningDownload()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(6));
        VoicemailFaxView *view = source().voicemailFax();
        // Counts the RETR commands for one file in the server log. It is used to prove that a file
        // was never fetched.
        const auto fetchesOf = [this](const QString &file) {
            return m_server->log().count(QStringLiteral("\"RETR ") + file + QLatin1Char('"'));
        };
        const int longFetches = fetchesOf(QStringLiteral("rec.0.000"));
        const int shortFetches = fetchesOf(QStringLiteral("rec.0.002"));
        // The server holds its answers; the guard releases it even if a check fails.
        m_server->hold();
        auto release = qScopeGuard([this] { m_server->release(); });
        QVERIFY(source().chooseListRow(4)); // the long message: its session is not even greeted
        QTest::qWait(200);
        QVERIFY(source().chooseListRow(3)); // the short one
        QTest::qWait(200);
        m_server->release();
        QTRY_VERIFY_WITH_TIMEOUT(view->isPlayEnabled(), quorvel::test::hangMs);
        QTest::qWait(300);
        QCOMPARE(m_player->loaded.size(), 1);
        QCOMPARE(m_player->loaded.first().size(), 44 + referenceDecode(m_short.packets).size());
        QCOMPARE(fetchesOf(QStringLiteral("rec.0.002")), shortFetches + 1);
        // rec.0.000 was never fetched, while rec.0.002 was fetched exactly once more.
        QCOMPARE(fetchesOf(QStringLiteral("rec.0.000")), longFetches);
    }

    // The PDF button stays disabled until the fax is downloaded. Opening goes through the URL
    // opener as a local file URL.
    void faxOpensOnceThePDFArrived()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(7));
        VoicemailFaxView *view = source().voicemailFax();
        QVERIFY(source().chooseListRow(1));
        QVERIFY(!view->isPDFEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(view->isPDFEnabled(), quorvel::test::hangMs);
        QCOMPARE(readFile(KWGetPDF::pdfPath()), QByteArray("%PDF-1 the fax"));
        view->showPDF();
        QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(KWGetPDF::pdfPath()) });
        const QString target = m_output + QStringLiteral("/copy.pdf");
        QFile::remove(target);
        QVERIFY(view->saveVoicemailFax(target));
        QCOMPARE(readFile(target), QByteArray("%PDF-1 the fax"));
    }

    void deletingTwoMessagesAtOnce()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(6));
        // Row 2 is a day row and is skipped. Rows 3 and 4 are the two messages of the known
        // caller, so only the 5:00 message is left.
        select({ 4, 2, 3 });
        source().deleteFromCallinglist();
        // Only the message without a number is left, on the server and in the list (the deletion
        // runs on the storage's thread: wait for its result, not for a moment of quiet).
        QTRY_COMPARE_WITH_TIMEOUT(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta0")).size(), 348, 60'000);
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, 60'000));
        // The list ends as one day row plus the remaining message.
        QTRY_COMPARE_WITH_TIMEOUT(source().listRowCount(), 2, 60'000);
        QCOMPARE(source().listText(1, CallListColumns::Duration), QStringLiteral("5:00"));
    }

    // The storage takes its time: the window goes on meanwhile, with the spinner turning and
    // the delete item off, and the entry is gone once the storage has answered.
    void deleteRunsWhileTheWindowGoesOn()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(6));
        VoicemailFaxView *view = source().voicemailFax();
        // Must stay empty: the delete is slow here but succeeds.
        QSignalSpy failures(&source(), &QVCallinglistDataSource::deleteFailed);
        select({ 4 });
        // Holding the server keeps the delete running, so the busy state can be checked.
        m_server->hold();
        auto release = qScopeGuard([this] { m_server->release(); });
        // It returns at once: the delete still runs while the server holds its answer.
        source().deleteFromCallinglist();
        QVERIFY(view->isDeleting());
        QVERIFY(source().isQuerying());
        // Delete is disabled while a delete runs.
        QVERIFY(!source().validateToolbarItem(ToolbarItem::Delete));
        // A second click while it runs starts nothing more.
        source().deleteFromCallinglist();
        // A 10 ms timer must fire at least ten times, which shows the event loop keeps running
        // while the delete waits.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(10);
        QTRY_VERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(view->isDeleting());
        // Nothing is deleted yet: all three records are still in the index.
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta0")).size(), 3 * 348);

        m_server->release();
        QVERIFY(QTest::qWaitFor([&] { return !view->isDeleting(); }, quorvel::test::hangMs));
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(failures.size(), 0);
        // After the release, one record is gone. Row 4's recording rec.0.000 is removed and
        // rec.0.002 stays; the list drops from 5 rows to 4.
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta0")).size(), 2 * 348);
        QVERIFY(!m_server->exists(QStringLiteral("FRITZ/voicebox/rec/rec.0.000")));
        QVERIFY(m_server->exists(QStringLiteral("FRITZ/voicebox/rec/rec.0.002")));
        QCOMPARE(source().listRowCount(), 4);
        select({ 3 });
        // With the delete finished, the item is enabled again for a selected message.
        QVERIFY(source().validateToolbarItem(ToolbarItem::Delete));
    }

    // The storage refuses: the window says why, and the entries come back with the next load.
    void aFailedDeleteIsShownWithItsReason()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        QVCallerlistWindow window(source());
        window.resize(900, 560);
        window.openCallinglistWindow();
        QVERIFY(show(6));
        // A read-only index inside a folder without write permission makes the server refuse to
        // rewrite it. The guard restores both afterwards.
        const QString index = m_server->root() + QStringLiteral("/FRITZ/voicebox/meta0");
        QVERIFY(QFile::setPermissions(index, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QString folder = m_server->root() + QStringLiteral("/FRITZ/voicebox");
        const QFileDevice::Permissions folderPermissions = QFile::permissions(folder);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::ExeOther));
        auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder, folderPermissions);
            QFile::setPermissions(index, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        });
        QSignalSpy failures(&source(), &QVCallinglistDataSource::deleteFailed);
        select({ 3, 4 });
        source().deleteFromCallinglist();
        QVERIFY(failures.wait(quorvel::test::hangMs));
        const QString reason = failures.first().first().toString();
        // Only the text before "%1" in the localized message is compared. The server's reply is
        // expected after it.
        const QString expected = tr_(QStringLiteral("errorFTP_Delete_IndexNotWritten")).section(QStringLiteral("%1"), 0, 0);
        QVERIFY2(reason.startsWith(expected), qPrintable(reason));
        QVERIFY2(reason.size() > expected.size() + 4, qPrintable(reason)); // the server's own words
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        // Neither the index nor the recordings changed, and the list shows all five rows again.
        QCOMPARE(m_server->readFile(QStringLiteral("FRITZ/voicebox/meta0")).size(), 3 * 348);
        QVERIFY(m_server->exists(QStringLiteral("FRITZ/voicebox/rec/rec.0.000")));
        QCOMPARE(source().listRowCount(), 5);

        // The window shows the failure in a message box named "deleteFailure". It uses plain text,
        // so the server's words are never read as markup.
        auto *box = window.findChild<QMessageBox *>(QStringLiteral("deleteFailure"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QVERIFY(box->text().endsWith(reason));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QString error = quorvel::test::saveScreenshot(box, m_output, QStringLiteral("delete-failed-message"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        box->accept();
    }

    // Day rows stay in the filtered list when they have matches. In "caller" only the 13 December
    // header and its two messages remain.
    void searchOnTheMessageAndFaxRows_data()
    {
        QTest::addColumn<int>("sideRow");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("match");
        // Messages: one without a number on 14 December, two of Erika on 13 December.
        const QStringList erika { QStringLiteral("2 messages"), QStringLiteral("Erika Muster"), QStringLiteral("Erika Muster") };
        QTest::newRow("caller") << 6 << QStringLiteral("erika") << erika << QStringLiteral("2 matches");
        // A number typed with a space still matches 0301234567.
        QTest::newRow("number as typed") << 6 << QStringLiteral("030 1234") << erika << QStringLiteral("2 matches");
        QTest::newRow("nothing found") << 6 << QStringLiteral("Bob") << QStringList() << QStringLiteral("0 matches");
        QTest::newRow("one fax") << 7 << QStringLiteral("Erika")
                                 << QStringList { QStringLiteral("1 fax"), QStringLiteral("Erika Muster") }
                                 << QStringLiteral("1 match");
    }

    // The search filters the shown messages or faxes by caller and number, counts what it found,
    // and asks the store for no call list.
    void searchOnTheMessageAndFaxRows()
    {
        QFETCH(int, sideRow);
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        QFETCH(QString, match);
        int storeQueries = 0;
        QVCallinglist *store = &m_fixture->store();
        // Counts store queries, to prove the search and a call-list reload ask nothing of the
        // store on these rows.
        source().setListQuery([&storeQueries, store](const CallerlistRequest &request) {
            ++storeQueries;
            return QVCallinglistDataSource::queryStore(store, request);
        });
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(show(sideRow));
        const int queriesBefore = storeQueries;
        QVERIFY(source().isSearchEnabled());
        source().startListSearch(search);
        QStringList shown;
        for (int row = 0; row < source().listRowCount(); ++row)
            shown << source().listText(row, CallListColumns::Name);
        QCOMPARE(shown, names);
        QCOMPARE(source().matchText(), match);
        // A load while the search stands keeps it.
        source().updateABFaxList();
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(source().listRowCount(), names.size());
        // An import's "RELOADCALLINGLIST" meanwhile asks for no list either.
        source().updateCallinglist();
        // Gives a queued store query the chance to run, so the comparison is meaningful.
        QTest::qWait(50);
        QCOMPARE(storeQueries, queriesBefore);

        // Another row: the search is gone, the messages all there again.
        QVERIFY(show(3));
        QVERIFY(show(sideRow));
        QVERIFY(source().matchText().isEmpty());
        // Returning to the row shows the full list again: 5 rows for messages, 2 for faxes.
        QCOMPARE(source().listRowCount(), sideRow == 6 ? 5 : 2);
    }

    void voicemailSearchScreenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
    }

    // The guard switches back to English, since later tests compare English texts.
    void voicemailSearchScreenshots()
    {
        QFETCH(QString, language);
        LocalizedStrings::setLanguage(language);
        auto english = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 6);
        QVCallerlistWindow window(source());
        window.resize(1000, 560);
        window.openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        QCOMPARE(source().listRowCount(), 5);
        // Typed key by key into the window's field, as a user would, so the filter is driven by
        // the field's own signals.
        QTest::keyClicks(window.searchField(), QStringLiteral("Erika"));
        QTRY_COMPARE(source().listRowCount(), 3);
        // The match count uses the language's plural form for 2.
        QCOMPARE(window.matchField()->text(), LocalizedStrings::plural(QStringLiteral("matchCount"), 2));
        const QString error = quorvel::test::saveScreenshot(&window, m_output, QStringLiteral("voicemail-search-") + language, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A second voicebox folder on the server is found only when a reload searches again. Turning
    // on remote access makes the reload do so.
    void reloadSearchesFoldersAgainOnlyAfterAccessChanged()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(show(6));
        QCOMPARE(source().listRowCount(), 5);
        // A storage folder appears (a USB stick).
        m_server->writeFile(QStringLiteral("Stick/FRITZ/voicebox/meta0"),
            metaRecord({ false, 61, "0402222", "rec.0.000", 11, 12, 26, 12, 0, "555" }));
        source().reloadABFax();
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(source().listRowCount(), 5); // the known folders only
        m_location->setRemoteAccess(true);
        source().reloadABFax();
        QVERIFY(source().voicemailFax()->lastUpdateWasRemote());
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        // Seven rows: the known five plus a day row for 11 December and its message.
        QCOMPARE(source().listRowCount(), 7); // searched again, over TLS
        // writeTree does not touch this path, so it is emptied here to keep later tests at five
        // messages.
        m_server->writeFile(QStringLiteral("Stick/FRITZ/voicebox/meta0"), QByteArray());
    }

    void errorViewAfterAFailedLoad()
    {
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source().openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        VoicemailFaxView *view = source().voicemailFax();
        // A failure report while the loader has no error shows nothing.
        QVERIFY(show(6));
        // A failure report while the storage has no error of its own leaves the error view hidden.
        view->loadingVoicemailsFaxFailed(AlertParams::make(QStringLiteral("t"), QStringLiteral("b")));
        QVERIFY(!view->isErrorShown());

        // A wrong password makes the next clean load fail. The error shows only once that load has
        // ended.
        m_location->setFTPPassWord(QStringLiteral("wrong"));
        source().refreshCleanABFaxList();
        QVERIFY(!view->isErrorShown());
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs));
        QTRY_VERIFY(view->isErrorShown());
        QVERIFY(m_storage->hasError());
        QTRY_VERIFY(!source().isQuerying());
        // It stays while the row stays, and goes with another row or a reload.
        source().updateSideTable();
        QVERIFY(view->isErrorShown());
        m_location->setFTPPassWord(m_server->password());
        // With the right password back, choosing another side row hides the error and loads the
        // two fax rows.
        QVERIFY(source().chooseSideRow(7));
        QVERIFY(!view->isErrorShown());
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating() && !source().isQuerying(); }, quorvel::test::hangMs));
        QVERIFY(!view->isErrorShown());
        QCOMPARE(source().listRowCount(), 2);
        m_location->setFTPPassWord(QStringLiteral("wrong"));
        source().refreshCleanABFaxList();
        QTRY_VERIFY_WITH_TIMEOUT(view->isErrorShown(), quorvel::test::hangMs);
        // A reload hides the error at once, before the load finishes. Its end is awaited, so the
        // storage is idle at cleanup.
        source().reloadABFax();
        QVERIFY(!view->isErrorShown());
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs));
    }

    // --- The window ---

    // One call goes at once and the bar over the list offers its Undo; several are asked first.
    void windowDeleteAsksOrUndoes()
    {
        // Three calls at 10, 9 and 8 o'clock on one day give list rows 1 to 3 under the day row.
        for (int i = 0; i < 3; ++i)
            m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10 - i, 0), QStringLiteral("030%1").arg(i));
        m_fixture->store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        QVCallerlistWindow window(source());
        window.resize(1000, 640);
        window.show();
        window.openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        const auto calls = [this] {
            return m_fixture->count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1"));
        };
        QVERIFY(!window.undoBar()->isVisible());
        // Selects through the real table view, so the view's selection reaches the source.
        window.listTable()->selectRow(1);
        window.toolbar()->actionFor(ToolbarItem::Delete)->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(calls(), 2);
        QVERIFY(window.undoBar()->isVisible());
        QCOMPARE(window.undoField()->text(), tr_(QStringLiteral("callDeleted")));
        // The undo action uses the standard Undo key sequence.
        QCOMPARE(window.undoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
        QString error = test::saveScreenshot(&window, m_output, QStringLiteral("deleted-with-undo"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        window.undoAction()->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        QCOMPARE(calls(), 3);
        QVERIFY(!window.undoBar()->isVisible());

        // Two rows: the question, answered with Cancel, then with Delete.
        for (const bool remove : { false, true }) {
            window.listTable()->selectionModel()->clearSelection();
            window.listTable()->selectionModel()->select(
                window.listTable()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            window.listTable()->selectionModel()->select(
                window.listTable()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QString asked;
            // Runs once the modal question's event loop is spinning. It finds the box as the
            // active modal widget and clicks the button with the wanted role.
            QTimer::singleShot(0, this, [&asked, remove, this] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                QCOMPARE(box->objectName(), QStringLiteral("deleteQuestion"));
                asked = box->text();
                if (remove)
                    QVERIFY(test::saveScreenshot(box, m_output, QStringLiteral("delete-question"), 8).isEmpty());
                for (QAbstractButton *button : box->buttons()) {
                    if (box->buttonRole(button) == (remove ? QMessageBox::DestructiveRole : QMessageBox::RejectRole))
                        button->click();
                }
            });
            window.toolbar()->actionFor(ToolbarItem::Delete)->trigger();
            QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
            // The question names the number of calls, here 2.
            QCOMPARE(asked, tr_(QStringLiteral("deleteCallsQuestion")).arg(2));
            QCOMPARE(calls(), remove ? 1 : 3);
        }
        // After deleting two, the undo bar shows the plural text.
        QCOMPARE(window.undoField()->text(), tr_(QStringLiteral("callsDeleted")).arg(2));
    }

    // The caller's name contains markup on purpose: the pane must show it literally.
    void windowWithPaneAndErrorView()
    {
        m_fixture->insertCall(1, 1, CallinglistFixture::local(2025, 6, 3, 10, 0), QStringLiteral("0301"),
            QStringLiteral("Fon 1"), QStringLiteral("5551"), QStringLiteral("2:15"));
        m_fixture->insertCall(1, 2, CallinglistFixture::local(2025, 6, 3, 9, 0), QStringLiteral("0302"));
        m_fixture->insertCaller(QStringLiteral("0301"), QStringLiteral("Anna <i>Adler</i>"), QString(),
            QStringLiteral("work"));
        m_fixture->store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        QVCallerlistWindow window(source());
        window.resize(1000, 640);
        window.openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying(); }, quorvel::test::hangMs));
        CallerlistDetailsPane *pane = window.detailsPane();
        QVERIFY(!pane->isVisible());
        const int fullHeight = window.listTable()->height();

        window.listTable()->selectRow(1);
        QVERIFY(pane->isVisible());
        // The list shrinks by the pane's height plus 4 points of spacing. QTRY waits for the
        // layout to settle.
        QTRY_COMPARE(window.listTable()->height(), fullHeight - pane->height() - 4);
        QCOMPARE(pane->height(), 110);
        // The markup is shown as typed, because the label uses plain text.
        QCOMPARE(pane->callLabel()->text(), QStringLiteral("Incoming call: Anna <i>Adler</i>"));
        QCOMPARE(pane->callLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!pane->playButton()->isVisible() && !pane->pdfButton()->isVisible());
        QVERIFY(!pane->helpButton()->isVisible());
        QVERIFY(window.toolbar()->actionFor(ToolbarItem::Call)->isEnabled());
        QVERIFY(window.toolbar()->actionFor(ToolbarItem::Delete)->isEnabled());
        QVERIFY(window.toolbar()->actionFor(ToolbarItem::Statistic)->isEnabled());
        QVERIFY(window.toolbar()->actionFor(ToolbarItem::ReverseSearch)->isEnabled());
        QString error = test::saveScreenshot(&window, m_output, QStringLiteral("pane-call"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Deselecting hides the pane and disables delete.
        window.listTable()->clearSelection();
        QVERIFY(!pane->isVisible());
        QVERIFY(!window.toolbar()->actionFor(ToolbarItem::Delete)->isEnabled());

        // A message: play, once it arrived.
        window.sideTable()->selectRow(6);
        QVERIFY(QTest::qWaitFor([this] { return !source().isQuerying() && source().listRowCount() == 5; }, quorvel::test::hangMs));
        window.listTable()->selectRow(4);
        // The play button appears at once but stays disabled until the WAV is downloaded.
        QVERIFY(pane->playButton()->isVisible() && !pane->playButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(pane->playButton()->isEnabled(), quorvel::test::hangMs);
        QVERIFY(!pane->pdfButton()->isVisible());
        QCOMPARE(pane->date()->text(), QStringLiteral("13.12.2026 09:05"));
        pane->playButton()->click();
        QVERIFY(source().voicemailFax()->isPlaying());
        QVERIFY(pane->moreMenuItem(5)->isEnabled());
        // A copy is offered as a WAV file.
        QString offered;
        const QString copy = m_output + QStringLiteral("/pane-copy.wav");
        QFile::remove(copy);
        // Returns the prepared path instead of opening a dialog, and records the filter offered:
        // "*.wav" for a message.
        pane->setSaveFileChooser([&](const QString &filter) {
            offered = filter;
            return copy;
        });
        pane->moreMenuItem(5)->trigger();
        QCOMPARE(offered, QStringLiteral("*.wav"));
        QVERIFY(readFile(copy).startsWith("RIFF"));
        error = test::saveScreenshot(&window, m_output, QStringLiteral("pane-voicemail"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Ends playback, so the player is idle when the error part starts.
        m_player->finish();

        // A failed load: the grey panel over the list.
        m_location->setFTPPassWord(QStringLiteral("wrong"));
        source().refreshCleanABFaxList();
        QTRY_VERIFY_WITH_TIMEOUT(window.errorView()->isVisible(), quorvel::test::hangMs);
        // The error panel covers exactly the list table's area.
        QCOMPARE(window.errorView()->geometry(), window.listTable()->rect());
        error = test::saveScreenshot(&window, m_output, QStringLiteral("voicemail-error"), 5);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Leaving the message row hides the panel. The storage update is awaited before teardown.
        window.sideTable()->selectRow(3);
        QTRY_VERIFY(!window.errorView()->isVisible());
        QVERIFY(QTest::qWaitFor([this] { return !m_storage->isCurrentlyUpdating(); }, quorvel::test::hangMs));
    }
};

QTEST_MAIN(TestCallerlistActions)
#include "tst_callerlistactions.moc"
