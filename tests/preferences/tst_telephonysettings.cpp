/*
 * Tests TelephonySettings without widgets: extensions, own numbers, call-by-call rules and the
 * call-monitor switch, against the router simulator of a PreferencesFixture. Each init resets the
 * simulator, clears its two own-number variables and disconnects the shared StreamListener. It
 * then builds fresh settings with a QAbstractItemModelTester on each of the four table models.
 * Tests store locations, open the controller on the first one and usually reload it, so later
 * settingsChanged() checks see only their own edits. The router answers asynchronously and
 * settle() waits until controller and settings have no jobs left. The call-monitor feed added in
 * initTestCase serves every test, and the shared listener's port points at it.
 */
#include "CallMonitorFeed.h"
#include "PreferencesFixture.h"
#include "QVCallinglist.h"
#include "StreamListener.h"
#include "TelephonySettings.h"
#include "TelephonyTableModels.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

using Draft = TelephonySettings::CallByCallDraft;

Q_DECLARE_METATYPE(QList<CallByCallRow>)

namespace {

// The two router variables setRouterNumbers fills: the first fixed number and the SIP account's
// display name.
const QString kMSN0 = QStringLiteral("telcfg:settings/MSN/MSN0");
const QString kSIP0 = QStringLiteral("sip:settings/sip0/displayname");

// Builds a LineEntry in the order number, title, online, hidden from the call monitor, hidden from
// the lists. An empty title (first character is the terminator) makes the title the number itself.
LineEntry line(const char *number, bool online = true, bool hideMonitor = false, bool hideList = false,
    const char *title = "")
{
    const QString text = QString::fromUtf8(number);
    return { text, *title ? QString::fromUtf8(title) : text, online, hideMonitor, hideList };
}

QStringList numbersOf(const QList<LineEntry> &lines)
{
    QStringList numbers;
    for (const LineEntry &entry : lines)
        numbers << entry.line;
    return numbers;
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Reads a cell as a string, the display role by default.
QString cell(const QAbstractItemModel *model, int row, int column, int role = Qt::DisplayRole)
{
    return model->index(row, column).data(role).toString();
}

// True only when the cell's check-state role equals Qt::Checked.
bool checked(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

} // namespace

// The extension, own-number, call-by-call and call-monitor settings driven without widgets
// against a router simulator; the store of calls is a real SQLite file in the test's sandbox.
class TestTelephonySettings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferencesFixture> m_f;
    std::unique_ptr<TelephonySettings> m_settings;
    // Owned by the simulator once added in initTestCase; kept to read its port and client count.
    fakebox::CallMonitorFeed *m_feed = nullptr;

    QVPreferencesController &controller() { return *m_f->controller; }
    TelephonySettings &settings() { return *m_settings; }
    static QVPreferencesManager &manager() { return QVPreferencesManager::sharedManager(); }

    // Polls, for at most hangMs, until neither controller nor settings has a running job.
    bool settle()
    {
        return QTest::qWaitFor(
            [this] { return controller().runningJobs() == 0 && m_settings->runningJobs() == 0; }, quorvel::test::hangMs);
    }

    // Opens the window's controller on the first location and waits for the router.
    bool openFirst()
    {
        // The window's controller is opened, and it must then edit a location whose router loaders
        // finish in time.
        controller().openPreferenceWindow();
        return controller().editPreferences() && settle();
    }

    // Brings the edited location back to unchanged, as after choosing it anew.
    void reloadEdited()
    {
        // Choosing the edited location again reloads it from the store, so the merges from the
        // router no longer count as changes.
        controller().editProfile(controller().editProfile());
        QVERIFY(settle());
        QVERIFY(!controller().settingsChanged());
    }

    // Adds one row to the shared calling list for this location's profile, with ownNumber as the
    // call's line. The merge in linesMerge finds own numbers there.
    void storeCall(const std::shared_ptr<QVPreferences> &location, const QString &ownNumber)
    {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        QVERIFY(store->openDatabase().execute(
            QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, extension, line, "
                           "duration) VALUES (?, 1, 0, '0301234', 'Fon 1', ?, '0:01')"),
            { location->activeProfileInt(), ownNumber }));
    }

    // The value of the latest simulator event of this kind, or an empty string when there was
    // none, since each match overwrites the previous one.
    QString lastEvent(const QString &kind) const
    {
        QString value;
        for (const auto &event : m_f->box.events()) {
            if (event.kind == kind)
                value = event.value;
        }
        return value;
    }

    void setRouterNumbers(const QString &msn, const QString &sip)
    {
        m_f->box.setVariable(kMSN0, msn);
        m_f->box.setVariable(kSIP0, sip);
    }

private slots:
    void initTestCase()
    {
        // The shared calling-list store is registered before the fixture exists, so
        // QVCallinglist::sharedInstance() returns it in storeCall.
        QVCallinglist::registerSharedStore();
        m_f = std::make_unique<PreferencesFixture>(51);
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
        auto feed = std::make_unique<fakebox::CallMonitorFeed>();
        m_feed = feed.get();
        QVERIFY(m_f->box.addService(std::move(feed)));
        // Only the port is set here; tests connect the listener themselves or through the
        // call-monitor switch.
        StreamListener::sharedInstance().setPort(m_feed->port());
    }

    void cleanupTestCase()
    {
        StreamListener::sharedInstance().disconnect();
        m_f.reset();
    }

    void init()
    {
        m_f->reset();
        StreamListener::sharedInstance().disconnect();
        // Each test starts with no own numbers on the router and no feed client.
        setRouterNumbers(QString(), QString());
        m_settings = std::make_unique<TelephonySettings>(controller());
        // The testers are children of m_settings, so they go with it in cleanup. Until then they
        // check each model's consistency on every change.
        new QAbstractItemModelTester(settings().extensionTable(), m_settings.get());
        new QAbstractItemModelTester(settings().hideCallsTable(), m_settings.get());
        new QAbstractItemModelTester(settings().filterTable(), m_settings.get());
        new QAbstractItemModelTester(settings().callByCallTable(), m_settings.get());
    }

    void cleanup()
    {
        m_settings.reset();
        m_f->finish();
    }

    // Extensions -------------------------------------------------------------------------------

    void defaultExtension_data()
    {
        QTest::addColumn<QString>("intern");
        QTest::addColumn<bool>("shownBefore");
        // Extension 2 is stored hidden, 1 is not stored at all, and the handset 610 comes only
        // from the router. The last two are expected shown after the merge.
        QTest::newRow("hidden extension becomes shown") << "2" << false;
        QTest::newRow("shown extension stays shown") << "1" << true;
        QTest::newRow("handset") << "610" << true;
    }

    void defaultExtension()
    {
        QFETCH(QString, intern);
        QFETCH(bool, shownBefore);
        m_f->box.setVariable(QStringLiteral("telcfg:settings/MSN/Port0/Name"), QStringLiteral("Kitchen"));
        m_f->box.setVariable(QStringLiteral("telcfg:settings/MSN/Port1/Name"), QStringLiteral("Office"));
        m_f->box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User1/Name"), QStringLiteral("Handset"));
        m_f->box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User1/Intern"), QStringLiteral("610"));
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setExtensions({ { QStringLiteral("2"), QStringLiteral("Office"), QStringLiteral("FON"), false } });
        location->setDialPort(QStringLiteral("1"));
        QVERIFY(location->save());
        QVERIFY(openFirst());

        const auto *table = settings().extensionTable();
        QStringList interns;
        for (int row = 0; row < table->rowCount(); ++row)
            interns << cell(table, row, ExtensionTableModel::NumberExtension);
        // The router yields internal numbers 1, 2, 50 and 610, in this order.
        QCOMPARE(interns, texts({ "1", "2", "50", "610" }));
        // The router's list differed from the stored one.
        QVERIFY(controller().settingsChanged());
        reloadEdited();

        // The row index of this test row's extension in the merged list.
        const int row = static_cast<int>(interns.indexOf(intern));
        const ExtensionEntry before = settings().extensions().at(row);
        QCOMPARE(before.show, shownBefore);
        // The stored dial port "1" makes row 0 the default before the change.
        QVERIFY(checked(table, 0, ExtensionTableModel::DefaultExtension));

        QVERIFY(settings().extensionTable()->setData(
            table->index(row, ExtensionTableModel::DefaultExtension), Qt::Checked, Qt::CheckStateRole));

        // Choosing a default sets the dial port both as text and as a number, and shows it as the
        // standard extension.
        QCOMPARE(location->dialPort(), intern);
        QCOMPARE(location->dialPortInt(), intern.toInt());
        QCOMPARE(settings().standardExtension(), intern);
        const ExtensionEntry after = settings().extensions().at(row);
        // The new default is shown even when it was hidden before; intern, title and kind stay as
        // they were.
        QCOMPARE(after, (ExtensionEntry { before.intern, before.title, before.typ, true }));
        QCOMPARE(location->extensions(), settings().extensions());
        for (int r = 0; r < table->rowCount(); ++r)
            QCOMPARE(checked(table, r, ExtensionTableModel::DefaultExtension), r == row);
        QVERIFY(controller().settingsChanged());
    }

    void showToggleKeepsTheEntry()
    {
        m_f->box.setVariable(QStringLiteral("telcfg:settings/MSN/Port0/Name"), QStringLiteral("Kitchen"));
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openFirst());
        reloadEdited();
        const ExtensionEntry before = settings().extensions().at(0);
        QVERIFY(before.show);

        // A toggle flips only show. Toggling twice gives back the entry exactly as it was, also in
        // the location.
        settings().toogleExtension(0);
        QCOMPARE(settings().extensions().at(0), (ExtensionEntry { before.intern, before.title, before.typ, false }));
        QCOMPARE(location->extensions().at(0).show, false);
        QVERIFY(!checked(settings().extensionTable(), 0, ExtensionTableModel::EnabledExtension));
        QVERIFY(controller().settingsChanged());
        settings().toogleExtension(0);
        QCOMPARE(location->extensions().at(0), before);
    }

    // Own numbers ------------------------------------------------------------------------------

    void linesMerge_data()
    {
        QTest::addColumn<QList<LineEntry>>("stored");
        QTest::addColumn<QList<LineEntry>>("expected");
        // The store knows 5551 and 030999 for the location; the router reports 5551 and sip-a.
        QTest::newRow("stored, store-known and router numbers")
            << QList<LineEntry> { line("5551", false, false, true), line("777") }
            << QList<LineEntry> { line("5551", true, false, true), line("777"), line("030999", false),
                   line("sip-a", true, false, false, "SIP0") };
        // An empty stored list takes the router's numbers but not those from the calling list.
        QTest::newRow("empty stored list takes only the router's")
            << QList<LineEntry>() << QList<LineEntry> { line("5551"), line("sip-a", true, false, false, "SIP0") };
    }

    void linesMerge()
    {
        QFETCH(QList<LineEntry>, stored);
        QFETCH(QList<LineEntry>, expected);
        setRouterNumbers(QStringLiteral("5551"), QStringLiteral("sip-a"));
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setLines(stored);
        QVERIFY(location->save());
        storeCall(location, QStringLiteral("5551"));
        // Stored as "030-999" but expected as "030999", so the dash is dropped when calling-list
        // numbers are merged in.
        storeCall(location, QStringLiteral("030-999"));

        QVERIFY(openFirst());
        QCOMPARE(settings().lines(), expected);
        // The merged list is written into the location too, and since it differs from the stored
        // one, the settings count as changed.
        QCOMPARE(location->lines(), expected);
        QVERIFY(controller().settingsChanged());

        // Only online numbers can be ignored by the call monitor; the kind follows the title.
        const auto *hide = settings().hideCallsTable();
        QStringList shown;
        for (int row = 0; row < hide->rowCount(); ++row)
            shown << cell(hide, row, HideCallsTableModel::HideNumber);
        QStringList online;
        for (const LineEntry &entry : expected) {
            if (entry.online)
                online << entry.line + QLatin1Char(' ')
                        + tr_(entry.title.contains(QLatin1String("SIP")) ? QStringLiteral("inet") : QStringLiteral("fixed"));
        }
        QCOMPARE(shown, online);
        // The filter table has a row for every number, online or not.
        QCOMPARE(settings().filterTable()->rowCount(), expected.size());
    }

    void newLocationUsesItsOwnLists()
    {
        setRouterNumbers(QStringLiteral("5551"), QString());
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openFirst());
        reloadEdited();
        // Number of requests to the router's query page so far, to check that adding a location
        // sends none.
        const qsizetype queries = m_f->box.requestLog().forPath(QStringLiteral("/query.lua")).size();

        controller().addProfile();
        // A new location gets its own empty lists; it neither reads the router nor copies the
        // previous location's lists.
        QVERIFY(controller().isNewProfile());
        QVERIFY(settle());
        QCOMPARE(m_f->box.requestLog().forPath(QStringLiteral("/query.lua")).size(), queries);
        const auto added = controller().editPreferences();
        QCOMPARE(settings().extensions(), added->extensions());
        QCOMPARE(settings().lines(), added->lines());
        QVERIFY(settings().lines().isEmpty());
        QCOMPARE(settings().hideCallsTable()->rowCount(), 0);

        // Its save reads the router's lists, and the tables show them.
        using Field = QVPreferencesController::Field;
        // Host, user and password come from the fixture; the dialling codes are filled in too so
        // the new location can be saved.
        const QList<QPair<Field, QString>> fields = { { Field::Host, m_f->host() }, { Field::User, m_f->user() },
            { Field::Password, m_f->password() }, { Field::ExitCode, QStringLiteral("00") },
            { Field::CountryCode, QStringLiteral("49") }, { Field::TrunkCode, QStringLiteral("0") },
            { Field::AreaCode, QStringLiteral("30") } };
        for (const auto &[field, text] : fields) {
            controller().setFieldText(field, text);
            controller().finishEditing(field);
        }
        // Saving the new location reads the router's lists; afterwards it counts as stored, no
        // longer new.
        controller().validateSettings();
        QVERIFY(settle());
        QVERIFY(!controller().isNewProfile());
        QCOMPARE(numbersOf(settings().lines()), texts({ "5551" }));
        QCOMPARE(settings().hideCallsTable()->rowCount(), 1);
        QVERIFY(settings().extensionTable()->rowCount() > 0);
        QCOMPARE(settings().extensions(), controller().editPreferences()->extensions());
    }

    void faxLinesMergeIntoTheLocation()
    {
        m_f->box.setVariable(QStringLiteral("telcfg:settings/FaxMSN0"), QStringLiteral("555"));
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setFaxLines({ { QStringLiteral("777"), QStringLiteral("777"), true } });
        QVERIFY(location->save());
        QVERIFY(openFirst());
        // The stored fax number comes first and the router's FaxMSN0 follows, with its number as
        // the title and the flag set.
        QCOMPARE(location->faxLines(),
            (QList<FaxLineEntry> { { QStringLiteral("777"), QStringLiteral("777"), true },
                { QStringLiteral("555"), QStringLiteral("555"), true } }));
    }

    void hideAndFilterToggles()
    {
        setRouterNumbers(QStringLiteral("5551"), QStringLiteral("sip-a"));
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openFirst());
        reloadEdited();
        QCOMPARE(numbersOf(settings().linesOnline()), texts({ "5551", "sip-a" }));

        // Hiding 5551 from the call monitor keeps it online and leaves its list mark off.
        settings().toogleHideLine(0);
        QCOMPARE(location->lines().at(0), line("5551", true, true, false));
        QVERIFY(checked(settings().hideCallsTable(), 0, HideCallsTableModel::HideEnabled));
        QVERIFY(controller().settingsChanged());

        // Leaving 5551 out of the caller lists takes it offline; the hide-calls table keeps its
        // rows until they are worked out again.
        QVERIFY(settings().filterTable()->setData(
            settings().filterTable()->index(0, LineFilterTableModel::Check), Qt::Checked, Qt::CheckStateRole));
        // The filter check sets the list mark and takes the line offline, while its call-monitor
        // mark stays.
        QCOMPARE(location->lines().at(0), line("5551", false, true, true));
        QVERIFY(checked(settings().filterTable(), 0, LineFilterTableModel::Check));
        QCOMPARE(settings().hideCallsTable()->rowCount(), 2);

        // Index 1 is sip-a. This toggle works the hide table out again, which now has only sip-a
        // online and so shows one row.
        settings().toogleHideLine(1);
        QCOMPARE(location->lines().at(1), line("sip-a", true, true, false, "SIP0"));
        QCOMPARE(numbersOf(settings().linesOnline()), texts({ "sip-a" }));
        QCOMPARE(settings().hideCallsTable()->rowCount(), 1);

        // The next merge from the router brings the number back online with its marks.
        settings().load(location);
        // The load merges the router's numbers again: 5551 comes back online with both marks kept,
        // and the hide table has two rows again.
        QVERIFY(settle());
        QCOMPARE(location->lines().at(0), line("5551", true, true, true));
        QCOMPARE(settings().hideCallsTable()->rowCount(), 2);
    }

    void loaderRacingALocationSwitch()
    {
        setRouterNumbers(QStringLiteral("333"), QString());
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        const auto office = m_f->addLocation(QStringLiteral("Office"));
        home->setLines({ line("111") });
        office->setLines({ line("222") });
        QVERIFY(home->save());
        QVERIFY(office->save());

        // The router cannot answer Home's loaders before Office is chosen: the box answers only
        // while this thread waits.
        controller().openPreferenceWindow();
        // Right after opening, Home's loaders are still waiting for the router.
        QCOMPARE(controller().editPreferences(), home);
        QVERIFY(settings().runningJobs() > 0);
        // Office is chosen while Home's loaders are still pending.
        QVERIFY(controller().selectRow(1));
        QCOMPARE(controller().editPreferences(), office);
        QVERIFY(settle());

        // Office ends with its own number plus the router's. Home keeps only its stored number, so
        // the answer asked for Home went into neither location.
        QCOMPARE(numbersOf(office->lines()), texts({ "222", "333" }));
        QCOMPARE(numbersOf(settings().lines()), texts({ "222", "333" }));
        QCOMPARE(numbersOf(home->lines()), texts({ "111" }));
    }

    void editsWaitForTheRouter()
    {
        setRouterNumbers(QStringLiteral("5551"), QString());
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setLines({ line("5551") });
        location->setExtensions({ { QStringLiteral("1"), QStringLiteral("Hall"), QStringLiteral("FON"), true } });
        QVERIFY(location->save());
        controller().openPreferenceWindow();
        // Right after opening, before any wait, the lines are still loading.
        QVERIFY(settings().isLoadingLines());
        // A click now would be undone by the answer: the tables take none meanwhile.
        QVERIFY(!(settings().filterTable()->flags(settings().filterTable()->index(0, 0)) & Qt::ItemIsEnabled));
        // Both toggles come while the router has not answered, and the test expects them to be
        // dropped. Once settled, the list mark is still off and the filter cells take clicks
        // again.
        settings().toogleFilter(0);
        settings().toogleExtension(0);
        QVERIFY(settle());
        QCOMPARE(location->lines().at(0).hideList, false);
        QVERIFY(settings().filterTable()->flags(settings().filterTable()->index(0, 0)) & Qt::ItemIsEnabled);
    }

    // Call by call -----------------------------------------------------------------------------

    void ruleTexts_data()
    {
        // Day kinds 1 to 3 and zones 1 to 4 have texts. Day kinds outside these give an empty
        // text, and unknown zones show the bare number.
        QTest::addColumn<int>("dayKind");
        QTest::addColumn<int>("zone");
        QTest::addColumn<QString>("dayText");
        QTest::addColumn<QString>("zoneText");
        QTest::newRow("daily local") << 1 << 1 << "daily" << "local";
        QTest::newRow("weekdays long distance") << 2 << 2 << "Mon–Fri" << "long distance";
        QTest::newRow("weekend mobile") << 3 << 3 << "Sat–Sun" << "mobile";
        QTest::newRow("abroad") << 1 << 4 << "daily" << "abroad";
        QTest::newRow("unknown day, zone 0") << 0 << 0 << "" << "0";
        QTest::newRow("unknown day kind 4, zone 7") << 4 << 7 << "" << "7";
    }

    void ruleTexts()
    {
        QFETCH(int, dayKind);
        QFETCH(int, zone);
        QFETCH(QString, dayText);
        QFETCH(QString, zoneText);
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setCbcNumbers({ { 8, 18, dayKind, zone, QStringLiteral("01013") } });
        QVERIFY(location->save());
        QVERIFY(openFirst());
        const auto *table = settings().callByCallTable();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(cell(table, 0, CallByCallTableModel::CbcFrom), QStringLiteral("8"));
        QCOMPARE(cell(table, 0, CallByCallTableModel::CbcTo), QStringLiteral("18"));
        QCOMPARE(cell(table, 0, CallByCallTableModel::CbcDay), dayText);
        QCOMPARE(cell(table, 0, CallByCallTableModel::CbcTyp), zoneText);
        QCOMPARE(cell(table, 0, CallByCallTableModel::CbcNumber), QStringLiteral("01013"));
    }

    void newRuleOpensTheSheet()
    {
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setCbcNumbers({ { 8, 18, 2, 2, QStringLiteral("010") } });
        QVERIFY(location->save());
        QVERIFY(openFirst());
        reloadEdited();

        // Adding appends {0, 12, 1, 1, ""} after the one stored rule, selects it at index 1, opens
        // the sheet and marks the settings changed.
        settings().addCallByCall();
        QVERIFY(controller().settingsChanged());
        QCOMPARE(settings().selectedCallByCall(), 1);
        QVERIFY(settings().isCallByCallSheetOpen());
        const Draft draft = settings().callByCallDraft();
        QCOMPARE(draft.from, QStringLiteral("0"));
        QCOMPARE(draft.to, QStringLiteral("12"));
        // The sheet's item indexes are one below the stored kinds, so day kind 1 and zone 1 show
        // as item 0.
        QCOMPARE(draft.dayItem, 0);
        QCOMPARE(draft.zoneItem, 0);
        QCOMPARE(draft.prefix, QString());
        const auto *table = settings().callByCallTable();
        QCOMPARE(cell(table, 1, CallByCallTableModel::CbcDay), QStringLiteral("daily"));
        QCOMPARE(cell(table, 1, CallByCallTableModel::CbcTyp), QStringLiteral("local"));

        // Cancelled, the new rule stays as it was added.
        settings().cancelCallByCall();
        QVERIFY(!settings().isCallByCallSheetOpen());
        // Cancel closes the sheet but keeps the rule that adding put in.
        QCOMPARE(location->cbcNumbers().at(1), (CallByCallRow { 0, 12, 1, 1, QString() }));
    }

    void sheetRoundTrip_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("saved");
        QTest::newRow("digits") << "01013" << true;
        QTest::newRow("dial alphabet") << "*31#+0" << true;
        QTest::newRow("empty") << "" << true;
        // A letter or a blank inside the prefix makes saving fail. The sheet stays open, the rule
        // stays as it was and nothing counts as changed.
        QTest::newRow("letters refused") << "010a3" << false;
        QTest::newRow("blank inside refused") << "010 13" << false;
    }

    void sheetRoundTrip()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, saved);
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        const CallByCallRow original { 8, 18, 2, 2, QStringLiteral("010") };
        location->setCbcNumbers({ { 0, 24, 1, 1, QStringLiteral("099") }, original });
        QVERIFY(location->save());
        QVERIFY(openFirst());
        reloadEdited();

        // The second rule, {8, 18, 2, 2, "010"}, is opened in the sheet. Its day kind 2 and zone 2
        // show as items 1 and 1.
        settings().selectCallByCall(1);
        settings().editCallByCall();
        QVERIFY(settings().isCallByCallSheetOpen());
        QCOMPARE(settings().callByCallDraft().dayItem, 1);
        QCOMPARE(settings().callByCallDraft().zoneItem, 1);

        // Hours go in as typed, without a range test.
        QCOMPARE(settings().saveCallByCall({ QStringLiteral(" 25"), QStringLiteral("7"), 2, 3, prefix }), saved);
        // " 25" becomes 25 and "7" becomes 7, so an end hour below the start is kept. Items 2 and
        // 3 are stored as day kind 3 and zone 4.
        QCOMPARE(settings().isCallByCallSheetOpen(), !saved);
        QCOMPARE(controller().settingsChanged(), saved);
        const CallByCallRow edited { 25, 7, 3, 4, prefix };
        QCOMPARE(location->cbcNumbers().at(1), saved ? edited : original);
        QCOMPARE(location->cbcNumbers().at(0), (CallByCallRow { 0, 24, 1, 1, QStringLiteral("099") }));
    }

    void changesMarkTheWindow_data()
    {
        QTest::addColumn<QString>("operation");
        // Each operation must mark the settings changed. Switching call-by-call on is the only one
        // that leaves the rules as they were.
        for (const char *name : { "add", "edit and save", "delete", "call by call on" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void changesMarkTheWindow()
    {
        QFETCH(QString, operation);
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setCbcNumbers({ { 8, 18, 2, 2, QStringLiteral("010") }, { 0, 24, 1, 1, QStringLiteral("099") } });
        QVERIFY(location->save());
        QVERIFY(openFirst());
        reloadEdited();

        QList<CallByCallRow> expected = location->cbcNumbers();
        if (operation == QLatin1String("add")) {
            settings().addCallByCall();
            expected.append({ 0, 12, 1, 1, QString() });
        } else if (operation == QLatin1String("edit and save")) {
            settings().selectCallByCall(0);
            settings().editCallByCall();
            Draft draft = settings().callByCallDraft();
            draft.prefix = QStringLiteral("01070");
            QVERIFY(settings().saveCallByCall(draft));
            expected[0].prefix = QStringLiteral("01070");
        } else if (operation == QLatin1String("delete")) {
            settings().selectCallByCall(0);
            settings().deleteCallByCall();
            expected.removeFirst();
            // Deleting leaves no rule selected.
            QCOMPARE(settings().selectedCallByCall(), -1);
        } else {
            settings().toogleUseCallByCall(true);
        }
        QVERIFY(controller().settingsChanged());
        QCOMPARE(location->cbcNumbers(), expected);
        QCOMPARE(settings().callByCallTable()->rowCount(), expected.size());
    }

    void callByCallSwitchIsStoredBySave()
    {
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openFirst());
        QVERIFY(!settings().cbcUse());
        // The switch changes only the edited location; validateSettings then saves it, and the
        // stored entry must carry cbcUse.
        settings().toogleUseCallByCall(true);
        controller().validateSettings();
        QVERIFY(settle());
        QVERIFY(location->cbcUse());
        QVERIFY(PreferencesFixture::storedEntry(location->uid()).value(QStringLiteral("cbcUse")).toBool());
    }

    // Call monitor -----------------------------------------------------------------------------

    // The save switches the call monitor on: both switches show it on afterwards.
    void saveShowsTheCallMonitorOn()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setUseCallmonitor(false);
        QVERIFY(home->save());
        QVERIFY(openFirst());
        QVERIFY(!settings().useCallmonitor());
        // The spy is set up before the save, so it catches the controls being shown anew by the
        // save.
        QSignalSpy shown(&settings(), &TelephonySettings::controlsChanged);
        controller().validateSettings();
        QVERIFY(settle());
        QVERIFY(!controller().isBusy());
        QVERIFY(home->useCallmonitor());
        QVERIFY(settings().useCallmonitor());
        QVERIFY(settings().hideCallsEnabled());
        QVERIFY(!shown.isEmpty());
        // The save also switched the call monitor on at the router, whose last call-monitor event
        // carries "1".
        QCOMPARE(lastEvent(QStringLiteral("callmonitor")), QStringLiteral("1"));
    }

    void useCallmonitorEnablesTheHideTable_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void useCallmonitorEnablesTheHideTable()
    {
        QFETCH(bool, on);
        setRouterNumbers(QStringLiteral("5551"), QString());
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setUseCallmonitor(!on);
        QVERIFY(location->save());
        QVERIFY(openFirst());
        reloadEdited();
        const auto *hide = settings().hideCallsTable();
        const QModelIndex check = hide->index(0, HideCallsTableModel::HideEnabled);
        // The hide table's check cells take input only while the call monitor is on.
        QCOMPARE(bool(hide->flags(check) & Qt::ItemIsEnabled), !on);

        // The switch enables or disables the hide table's cells and sets the location's flag,
        // which marks the settings changed.
        settings().toogleUseCallmonitor(on);
        QCOMPARE(settings().hideCallsEnabled(), on);
        QCOMPARE(bool(hide->flags(check) & Qt::ItemIsEnabled), on);
        QCOMPARE(location->useCallmonitor(), on);
        QVERIFY(controller().settingsChanged());
        // A disabled table takes no clicks.
        QCOMPARE(settings().hideCallsTable()->setData(check, Qt::Checked, Qt::CheckStateRole), on);
    }

    void callmonitorSwitchOnTheCurrentLocation()
    {
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(manager().isUIDCurrentLocation(location->uid()));
        QVERIFY(openFirst());
        m_f->box.clearEvents();

        // On the current location, switching on sends one call-monitor event with "1" to the
        // router and connects the shared listener, which becomes the feed's one client.
        settings().toogleCallmonitor(true);
        QVERIFY(settle());
        QTRY_VERIFY(StreamListener::sharedInstance().isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 1);
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        QCOMPARE(lastEvent(QStringLiteral("callmonitor")), QStringLiteral("1"));
        QVERIFY(location->useCallmonitor());
        QVERIFY(controller().settingsChanged());

        // Switching off disconnects the listener at once but sends no second event: the count
        // stays at one.
        settings().toogleCallmonitor(false);
        QVERIFY(!StreamListener::sharedInstance().isConnected());
        QTRY_COMPARE(m_feed->clientCount(), 0);
        QVERIFY(!location->useCallmonitor());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
    }

    void callmonitorSwitchOnAnotherLocation_data()
    {
        QTest::addColumn<bool>("feedOpen");
        QTest::addColumn<bool>("on");
        QTest::newRow("open feed, switched off") << true << false;
        QTest::newRow("closed feed, switched on") << false << true;
    }

    void callmonitorSwitchOnAnotherLocation()
    {
        QFETCH(bool, feedOpen);
        QFETCH(bool, on);
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        const auto office = m_f->addLocation(QStringLiteral("Office"));
        home->setUseCallmonitor(true);
        // Home's flag is set in memory only, and the edits are then reloaded before Office is
        // chosen.
        QVERIFY(openFirst());
        reloadEdited();
        QVERIFY(controller().selectRow(1));
        QVERIFY(settle());
        // Office is not the current location, so its switch may only change its own flag.
        QVERIFY(!manager().isUIDCurrentLocation(office->uid()));
        if (feedOpen) {
            StreamListener::sharedInstance().connect(m_f->address());
            QTRY_COMPARE(m_feed->clientCount(), 1);
        }
        m_f->box.clearEvents();

        // The switch sends no event to the router and leaves the listener connected or
        // disconnected as it was.
        settings().toogleCallmonitor(on);
        QVERIFY(settle());
        QCOMPARE(office->useCallmonitor(), on);
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 0);
        QCOMPARE(StreamListener::sharedInstance().isConnected(), feedOpen);
        QCOMPARE(m_feed->clientCount(), feedOpen ? 1 : 0);
    }

    void testExtension_data()
    {
        QTest::addColumn<QString>("dialPort");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rung");
        // A dial port on the location wins over the field: the telephone rung is "**" plus the
        // dial port. Without one, the field's number is used, giving "**612".
        QTest::newRow("the location's dial port") << "2" << "612" << "**2";
        QTest::newRow("the field without a dial port") << "" << "612" << "**612";
    }

    void testExtension()
    {
        QFETCH(QString, dialPort);
        QFETCH(QString, field);
        QFETCH(QString, rung);
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openFirst());
        // The dial port is changed after opening, directly on the location, and the field is set
        // through the settings.
        location->setDialPort(dialPort);
        settings().setStandardExtension(field);
        m_f->box.clearEvents();

        // The test dials the extension, then asks one critical question with a single Ok button.
        // Hanging up waits for that answer.
        settings().testExtension();
        QVERIFY(settings().isTestingExtension());
        QVERIFY(settle());
        QCOMPARE(m_f->eventCount(QStringLiteral("dial")), 1);
        QCOMPARE(lastEvent(QStringLiteral("dial")), rung);
        QCOMPARE(m_f->questions.asked.size(), 1);
        const Question asked = m_f->questions.asked.first();
        QCOMPARE(asked.style, Question::Style::Critical);
        QCOMPARE(asked.text, tr_(QStringLiteral("attention")));
        QCOMPARE(asked.informativeText, tr_(QStringLiteral("testExtension")));
        QCOMPARE(asked.buttons, QStringList { tr_(QStringLiteral("Ok")) });
        QCOMPARE(m_f->eventCount(QStringLiteral("hangup")), 0);
        // A second press while the telephone rings asks nothing more.
        settings().testExtension();
        // While the test call is running, a second press asks nothing more.
        QCOMPARE(m_f->questions.asked.size(), 1);

        // Answering the question hangs up once and ends the test call.
        QVERIFY(m_f->questions.respond(0));
        QVERIFY(settle());
        QCOMPARE(m_f->eventCount(QStringLiteral("hangup")), 1);
        QVERIFY(!settings().isTestingExtension());
    }

    void testAlertEvenWhenTheRouterRefuses()
    {
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openFirst());
        location->setDialPort(QStringLiteral("1"));
        m_f->box.clearEvents();
        // The simulator drops the connection on the next request, so the dial never reaches the
        // router.
        m_f->box.failNext(fakebox::FailureMode::DropConnection, QString(), -1);
        settings().testExtension();
        QVERIFY(settle());
        m_f->box.clearFailures();
        QCOMPARE(m_f->eventCount(QStringLiteral("dial")), 0);
        // The question is still asked when the dial failed, and answering it ends the test call.
        QCOMPARE(m_f->questions.asked.size(), 1);
        QVERIFY(m_f->questions.respond(0));
        QVERIFY(settle());
        QVERIFY(!settings().isTestingExtension());
    }
};

QTEST_MAIN(TestTelephonySettings)
#include "tst_telephonysettings.moc"
