/*
 * Drives the preferences controller through the window's edit cycle. PreferencesFixture stores
 * locations, opens the window, records the questions and alerts the controller raises, answers
 * them through questions.respond and runs pending work with settle. Tests change fields with
 * setFieldText, ending their editing through typeInto where needed. They then compare three places
 * that must agree, or differ on purpose: the controller's fields and flags, the location object in
 * memory, and its stored entry read through PreferencesFixture::storedEntry. NotificationRecorder
 * and QSignalSpy watch what the controller posts and emits, and the box's request log shows which
 * requests reached it.
 */
#include "LocationListModel.h"
#include "PreferencesFixture.h"
#include "QVCallinglist.h"
#include "QVSessionManager.h"
#include "RVBoxConnectionHelper.h"
#include "StreamListener.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

using Field = QVPreferencesController::Field;
using Sheet = QVPreferencesController::Sheet;

// The preferences window's edit cycle, driven through its controller without widgets against a
// router simulator; passwords go to a keyring held in memory.
class TestPreferencesController : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase; init resets it before each test and cleanup calls finish after
    // each one.
    std::unique_ptr<PreferencesFixture> m_f;

    QVPreferencesController &controller() { return *m_f->controller; }
    // The shared location manager; its locations() list is compared against the controller's rows
    // and edited location throughout.
    static QVPreferencesManager &manager() { return QVPreferencesManager::sharedManager(); }

    // Two stored locations, the window open on the first (the current one).
    bool openWithTwoLocations()
    {
        m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        // Returns false rather than failing, so callers wrap it in QVERIFY; true also needs row 0,
        // the first location added, to be the one in edit.
        return m_f->open() && controller().editProfile() == 0;
    }

    // Sets the text and then ends editing of the field, as leaving it would; setFieldText alone,
    // used in some tests, leaves the field still in edit.
    void typeInto(Field field, const QString &text)
    {
        controller().setFieldText(field, text);
        controller().finishEditing(field);
    }

private slots:
    void initTestCase()
    {
        // The calling list's shared store is registered before the fixture is built;
        // deletingTheCurrentOfTwo reads the shared calling list.
        QVCallinglist::registerSharedStore();
        m_f = std::make_unique<PreferencesFixture>(31);
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        m_f->reset();
    }

    // Qt Test calls cleanup after each test function, a failed one included, so finish always
    // runs.
    void cleanup() { m_f->finish(); }

    // Columns: the answer to the save question, the row in edit afterwards, the FTP user on the
    // location in memory and in storage, and whether edits stay marked. No drops the typed text
    // and moves to row 1; Cancel keeps it only in the field; Yes saves it and stays on row 0, so
    // the switch is not carried out.
    void switchingRowsWithEditsAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowAfter");
        QTest::addColumn<QString>("userInMemory");
        QTest::addColumn<QString>("userStored");
        QTest::addColumn<bool>("changedAfter");

        QTest::newRow("no: stored values back, row switched")
            << int(QVPreferencesController::AnswerNo) << 1 << QStringLiteral("ftpuser") << QStringLiteral("ftpuser") << false;
        // What was typed stays in the window, not in the location, until it is saved.
        QTest::newRow("cancel: stays edited on the row")
            << int(QVPreferencesController::AnswerCancel) << 0 << QStringLiteral("ftpuser") << QStringLiteral("ftpuser") << true;
        QTest::newRow("yes: saves and stays on the row")
            << int(QVPreferencesController::AnswerYes) << 0 << QStringLiteral("edited") << QStringLiteral("edited") << false;
    }

    void switchingRowsWithEditsAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, rowAfter);
        QFETCH(QString, userInMemory);
        QFETCH(QString, userStored);
        QFETCH(bool, changedAfter);

        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        QSignalSpy marks(&controller(), &QVPreferencesController::settingsChangedChanged);
        controller().setFieldText(Field::FTPUser, QStringLiteral("e"));
        QCOMPARE(marks.size(), 1); // marked at the first keystroke
        controller().setFieldText(Field::FTPUser, QStringLiteral("edited"));

        // Switching rows with pending edits is refused and raises the save question instead.
        QVERIFY(!controller().selectRow(1));
        QCOMPARE(m_f->questions.asked.size(), 1);
        // The question carries the localized texts and offers three buttons, one per answer.
        const Question asked = m_f->questions.asked.constFirst();
        QCOMPARE(asked.text, tr_(QStringLiteral("SaveChanges")));
        QCOMPARE(asked.informativeText, tr_(QStringLiteral("AskWasChanged")));
        QCOMPARE(asked.buttons.size(), 3);
        QCOMPARE(controller().sheet(), Sheet::SaveQuestion);

        // One sheet at a time: another row or an add is ignored while the question is up.
        QVERIFY(!controller().selectRow(1));
        // While the question is up, Add and Save are ignored too: after settling there is still
        // one question and still two locations.
        controller().addProfile();
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QCOMPARE(m_f->questions.asked.size(), 1);
        QCOMPARE(manager().locations().size(), 2);

        // respond returns false when no question waits; settle then runs whatever the answer
        // started.
        QVERIFY(m_f->questions.respond(answer));
        QVERIFY(m_f->settle());
        QCOMPARE(controller().sheet(), Sheet::None);
        QCOMPARE(controller().editProfile(), rowAfter);
        // The typed text reaches the location only when saved, so only the Yes row finds "edited"
        // on it.
        QCOMPARE(home->FTPUsername(), userInMemory);
        QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("FTPUserName")).toString(), userStored);
        QCOMPARE(controller().settingsChanged(), changedAfter);
        if (changedAfter)
            QCOMPARE(controller().fieldText(Field::FTPUser), QStringLiteral("edited"));
        // On failure the message lists every alert body shown.
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
    }

    void closingWithEditsAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("userStored");

        QTest::newRow("yes saves and closes") << int(QVPreferencesController::AnswerYes) << true << QStringLiteral("edited");
        QTest::newRow("no closes") << int(QVPreferencesController::AnswerNo) << true << QStringLiteral("ftpuser");
        QTest::newRow("cancel stays") << int(QVPreferencesController::AnswerCancel) << false << QStringLiteral("ftpuser");
    }

    // Closing with pending edits returns false and asks. After Yes or No the close comes through
    // windowCloseRequested, and a second windowShouldClose, with nothing pending, returns true.
    void closingWithEditsAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, userStored);

        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        QSignalSpy close(&controller(), &QVPreferencesController::windowCloseRequested);
        typeInto(Field::FTPUser, QStringLiteral("edited"));
        QVERIFY(!controller().windowShouldClose());
        QVERIFY(m_f->questions.respond(answer));
        QVERIFY(m_f->settle());
        QCOMPARE(close.size(), closes ? 1 : 0);
        QVERIFY(m_f->alerts.shown.isEmpty());
        // Yes saved the edit; No and Cancel leave the stored user as it was.
        QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("FTPUserName")).toString(), userStored);
        if (closes)
            QVERIFY(controller().windowShouldClose());
    }

    // A save that no close question started never closes the window, even after one was dismissed.
    void saveButtonKeepsTheWindowOpen()
    {
        QVERIFY(openWithTwoLocations());
        QSignalSpy close(&controller(), &QVPreferencesController::windowCloseRequested);
        typeInto(Field::FTPUser, QStringLiteral("edited"));
        QVERIFY(!controller().windowShouldClose());
        // Dismissing the close question with Cancel must leave no close waiting for the next save.
        QVERIFY(m_f->questions.respond(QVPreferencesController::AnswerCancel));
        QVERIFY(m_f->settle());
        // The Save button's path: the save counts one callmonitor event, as completed saves do in
        // the other tests, and no close request follows.
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        QCOMPARE(close.size(), 0);
    }

    void closingWithoutEditsSavesGlobalSettings()
    {
        int globalSaves = 0;
        // Only the third callback of the general pane is set, counting calls; the pane is set
        // before opening. Closing without pending edits calls it once and asks nothing.
        controller().setGeneralPane({ {}, {}, [&globalSaves] { ++globalSaves; }, {} });
        QVERIFY(openWithTwoLocations());
        QVERIFY(controller().windowShouldClose());
        QCOMPARE(globalSaves, 1);
        QVERIFY(m_f->questions.asked.isEmpty());
    }

    void addingFromTheMenu()
    {
        int loads = 0;
        QList<bool> fills;
        // The telephony pane's first callback receives the location and whether it is new, the
        // second a location whose values are loaded; both are set before opening so the opening
        // calls are counted too.
        controller().setTelephonyPane({ [&fills](const std::shared_ptr<QVPreferences> &, bool isNew) { fills << isNew; },
            [&loads](const std::shared_ptr<QVPreferences> &) { ++loads; }, {} });
        QVERIFY(openWithTwoLocations());
        // Opening fills the pane once for a stored location and loads it once.
        QCOMPARE(loads, 1);
        NotificationRecorder notes({ QStringLiteral("REFRESHLOCATIONSMENU") });
        QSignalSpy selected(&controller(), &QVPreferencesController::rowSelected);

        // Add selects the new location at row 2 through rowSelected, marks it new and changed, and
        // posts one menu refresh.
        controller().addProfile();
        QCOMPARE(manager().locations().size(), 3);
        QCOMPARE(controller().editProfile(), 2);
        QCOMPARE(selected.last().at(0).toInt(), 2);
        QCOMPARE(controller().editPreferences(), manager().locations().at(2));
        QCOMPARE(controller().editProfileUID(), manager().locations().at(2)->uid());
        QVERIFY(controller().isNewProfile());
        QVERIFY(controller().settingsChanged());
        QCOMPARE(notes.count(QStringLiteral("REFRESHLOCATIONSMENU")), 1);
        // A new location reads nothing from the router before it is saved.
        QCOMPARE(fills, QList<bool>({ false, true }));
        QCOMPARE(loads, 1);
        // The new location's host field starts at kDefaultRouterHost.
        QCOMPARE(controller().fieldText(Field::Host), kDefaultRouterHost);
    }

    // Locations are listed in profile order, and a new location may take a number a deleted one
    // freed, above the others: "Add" edits the new location, found by its uid, never a stored
    // one, and what the user types reaches only it.
    void addingEditsTheNewLocationWhateverItsRow_data()
    {
        // Steps are split at ", "; "delete N" deletes row N, and newRow is where the added
        // location is expected. Example: "delete 0, add" removes Home, and the new location lands
        // at row 0, above Office.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("newRow");
        QTest::newRow("add to two") << "add" << 2;
        QTest::newRow("delete the first, add") << "delete 0, add" << 0;
        QTest::newRow("delete the last, add") << "delete 1, add" << 1;
        QTest::newRow("add, delete the first, add") << "add, delete 0, add" << 0;
        QTest::newRow("delete the first twice over") << "add, delete 0, delete 0, add" << 0;
    }

    void addingEditsTheNewLocationWhateverItsRow()
    {
        QFETCH(QString, steps);
        QFETCH(int, newRow);
        QVERIFY(openWithTwoLocations());
        QSignalSpy selected(&controller(), &QVPreferencesController::rowSelected);
        QSet<QString> known;
        QString added;
        // Before each step every uid then present is remembered, so each add must yield a uid that
        // no location had earlier in the test, deleted ones included.
        for (const QString &step : steps.split(QStringLiteral(", "))) {
            for (const auto &location : manager().locations())
                known.insert(location->uid());
            if (step == QLatin1String("add")) {
                controller().addProfile();
                added = controller().editProfileUID();
                QVERIFY(!known.contains(added));
            } else {
                // section takes the word after the first space as the row to delete.
                controller().deleteProfile(step.section(QLatin1Char(' '), 1).toInt());
            }
            QVERIFY(m_f->settle());
        }
        const auto locations = manager().locations();
        // The added location sits at newRow by uid, and the controller edits and selects that same
        // row.
        QCOMPARE(locations.at(newRow)->uid(), added);
        QCOMPARE(controller().editPreferences()->uid(), added);
        QCOMPARE(controller().editProfile(), newRow);
        QCOMPARE(selected.last().at(0).toInt(), newRow);
        QVERIFY(controller().isNewProfile());

        // Snapshot of every other location's stored entry and in-memory host, to show below that
        // typing into the new location touches neither.
        QHash<QString, QVariantMap> before;
        QHash<QString, QString> hostsBefore;
        for (const auto &location : locations) {
            if (location->uid() == added)
                continue;
            before.insert(location->uid(), PreferencesFixture::storedEntry(location->uid()));
            hostsBefore.insert(location->uid(), location->hostName());
        }
        typeInto(Field::Host, QStringLiteral("10.9.8.7"));
        QCOMPARE(controller().fieldText(Field::Host), QStringLiteral("10.9.8.7"));
        for (const auto &location : locations) {
            if (location->uid() == added)
                continue;
            QCOMPARE(location->hostName(), hostsBefore.value(location->uid()));
            QCOMPARE(PreferencesFixture::storedEntry(location->uid()), before.value(location->uid()));
        }
    }

    // The assistant's manual set-up adds the location first and opens the window afterwards: the
    // window shows it selected, so that the list's buttons act on it.
    void windowOpenedAfterAnAddShowsTheNewLocation()
    {
        // One stored location, then Add before the window is opened.
        m_f->addLocation(QStringLiteral("Home"));
        QSignalSpy selected(&controller(), &QVPreferencesController::rowSelected);
        controller().addProfile();
        const QString uid = controller().editProfileUID();
        controller().openPreferenceWindow();
        QVERIFY(m_f->settle());
        QVERIFY(!selected.isEmpty());
        // The last selection must be the row of the added location, found through its uid.
        const int row = selected.last().at(0).toInt();
        QCOMPARE(manager().locations().at(row)->uid(), uid);
        QCOMPARE(controller().editPreferences()->uid(), uid);
        QCOMPARE(controller().editProfile(), row);
        QVERIFY(controller().isNewProfile());
        QVERIFY(controller().settingsChanged());
        // Two locations exist now, so delete is allowed; deleting the new row leaves only Home.
        QVERIFY(controller().canDeleteProfile());
        controller().deleteProfile(row);
        QCOMPARE(manager().locations().size(), 1);
        QCOMPARE(manager().locations().constFirst()->locationName(), QStringLiteral("Home"));
    }

    // The window hidden for the assistant and shown again keeps the unsaved edits marked as
    // such: nothing the user typed turns into a setting that silently vanishes at the next start.
    void assistantKeepsUnsavedEditsMarked()
    {
        int assistants = 0;
        // Counts each request to show the assistant; the controller's own state is checked after
        // the window reopens.
        controller().setShowAssistant([&assistants] { ++assistants; });
        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        // setFieldText without finishEditing: the text is still in edit when the assistant is
        // shown.
        controller().setFieldText(Field::User, QStringLiteral("half typed"));
        controller().showAssistant();
        QCOMPARE(assistants, 1);
        // Reopening must not reload the row from storage: the same location, still marked, keeps
        // the typed text.
        controller().openPreferenceWindow();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().editPreferences(), home);
        QVERIFY(controller().settingsChanged());
        QCOMPARE(controller().fieldText(Field::User), QStringLiteral("half typed"));
        // Closing still asks; "No" puts the stored values back.
        QVERIFY(!controller().windowShouldClose());
        QVERIFY(m_f->questions.respond(QVPreferencesController::AnswerNo));
        QVERIFY(m_f->settle());
        QCOMPARE(home->userName(), m_f->user());
    }

    // Renaming row 1 through the list model writes the name to storage at once, updates the
    // location and the model, posts one menu refresh and leaves the window unmarked; a name of
    // blanks is refused. QAbstractItemModelTester checks that the model stays consistent during
    // the change.
    void renameWritesTheNameAtOnce()
    {
        QVERIFY(openWithTwoLocations());
        QAbstractItemModelTester tester(controller().locationModel(),
            QAbstractItemModelTester::FailureReportingMode::QtTest);
        NotificationRecorder notes({ QStringLiteral("REFRESHLOCATIONSMENU") });
        const QString uid = manager().locations().at(1)->uid();
        LocationListModel *model = controller().locationModel();
        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("Cottage")));
        QCOMPARE(PreferencesFixture::storedEntry(uid).value(QStringLiteral("Name")).toString(), QStringLiteral("Cottage"));
        QCOMPARE(manager().locations().at(1)->locationName(), QStringLiteral("Cottage"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Cottage"));
        QCOMPARE(notes.count(QStringLiteral("REFRESHLOCATIONSMENU")), 1);
        QVERIFY(!controller().settingsChanged());
        QVERIFY(!model->setData(model->index(1, 0), QStringLiteral("  ")));
    }

    // With one location, deleting is not allowed and a delete of row 0 does nothing; after an add
    // two exist, yet row -1 is still refused.
    void deleteNeedsTwoLocationsAndARow()
    {
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(m_f->open());
        QVERIFY(!controller().canDeleteProfile());
        controller().deleteProfile(0);
        QCOMPARE(manager().locations().size(), 1);

        controller().addProfile();
        QVERIFY(controller().canDeleteProfile());
        controller().deleteProfile(-1);
        QCOMPARE(manager().locations().size(), 2);
    }

    void deletingTheCurrentOfTwo()
    {
        // A loopback server the listener can connect to, so the test can see the connection
        // dropped when the current location goes.
        QTcpServer feed;
        QVERIFY(feed.listen(QHostAddress::LocalHost));
        StreamListener &listener = StreamListener::sharedInstance();
        listener.setPort(feed.serverPort());
        listener.connect(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(listener.isConnected());

        QVERIFY(openWithTwoLocations());
        const auto office = manager().locations().at(1);
        QVERIFY(manager().isUIDCurrentLocation(manager().locations().at(0)->uid()));
        NotificationRecorder notes({ QStringLiteral("ACTIVATESETTINGS"), QStringLiteral("RELOADCALLINGLIST"),
            QStringLiteral("RELOADABFAXLIST"), QStringLiteral("UPDATESIDETABLE"), QStringLiteral("RELOADCURRENTCALLS"),
            QStringLiteral("REFRESHLOCATIONSMENU") });
        QSignalSpy selected(&controller(), &QVPreferencesController::rowSelected);

        // Deleting row 0, the current location, makes Office current and disconnects the listener.
        controller().deleteProfile(0);
        QCOMPARE(manager().locations().size(), 1);
        QVERIFY(manager().isUIDCurrentLocation(office->uid()));
        QVERIFY(!listener.isConnected());
        // The shared calling list has a calls counter after the switch.
        QVERIFY(QVCallinglist::sharedInstance()->callsCounter().has_value());
        QObject *self = &controller();
        // The reload notifications carry the controller as sender, except UPDATESIDETABLE, which
        // has no sender; ACTIVATESETTINGS and UPDATESIDETABLE are posted once each.
        QCOMPARE(notes.count(QStringLiteral("ACTIVATESETTINGS")), 1);
        QCOMPARE(notes.senderOf(QStringLiteral("ACTIVATESETTINGS")), self);
        QCOMPARE(notes.senderOf(QStringLiteral("RELOADCALLINGLIST")), self);
        QCOMPARE(notes.senderOf(QStringLiteral("RELOADABFAXLIST")), self);
        QCOMPARE(notes.count(QStringLiteral("UPDATESIDETABLE")), 1);
        QCOMPARE(notes.senderOf(QStringLiteral("UPDATESIDETABLE")), nullptr);
        QCOMPARE(notes.senderOf(QStringLiteral("RELOADCURRENTCALLS")), self);
        QCOMPARE(notes.count(QStringLiteral("REFRESHLOCATIONSMENU")), 1);
        // The remaining location moves to row 0 and is edited; with one left it can no longer be
        // deleted.
        QCOMPARE(selected.last().at(0).toInt(), 0);
        QCOMPARE(controller().editProfile(), 0);
        QCOMPARE(controller().editPreferences(), office);
        QVERIFY(!controller().canDeleteProfile());
    }

    void validation_data()
    {
        // Each blank column maps to a localized key: host to hostname, country code to prefix,
        // exit code to countryPrefix, trunk code to areaPrefix, area code to areacode. A trunk
        // code of blanks counts as missing, and a host with a scheme, a path or a user part counts
        // as no host.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<QString>("exitCode");
        QTest::addColumn<QString>("trunkCode");
        QTest::addColumn<QString>("areaCode");
        QTest::addColumn<QStringList>("missing");

        // "<box>" in the host column is replaced by the fixture's own host in validation.
        const QString host = QStringLiteral("<box>");
        const QString none;
        const auto o = [](const char *text) { return QString::fromLatin1(text); };
        QTest::newRow("complete") << host << o("49") << o("00") << o("0") << o("30") << QStringList();
        QTest::newRow("no host") << none << o("49") << o("00") << o("0") << o("30") << QStringList{ o("hostname") };
        QTest::newRow("no country code") << host << none << o("00") << o("0") << o("30") << QStringList{ o("prefix") };
        QTest::newRow("no exit code") << host << o("49") << none << o("0") << o("30") << QStringList{ o("countryPrefix") };
        QTest::newRow("no trunk code") << host << o("49") << o("00") << none << o("30") << QStringList{ o("areaPrefix") };
        QTest::newRow("no area code") << host << o("49") << o("00") << o("0") << none << QStringList{ o("areacode") };
        QTest::newRow("trunk and area code") << host << o("49") << o("00") << o("  ") << none
                                             << QStringList{ o("areaPrefix"), o("areacode") };
        QTest::newRow("all five") << none << none << none << none << none
                                  << QStringList{ o("hostname"), o("prefix"), o("countryPrefix"), o("areaPrefix"), o("areacode") };
        QTest::newRow("invalid host") << o("http://fritz.box/") << o("49") << o("00") << o("0") << o("30")
                                      << QStringList{ o("hostname") };
        QTest::newRow("host with a user part") << o("admin@192.168.178.1") << o("49") << o("00") << o("0") << o("30")
                                               << QStringList{ o("hostname") };
    }

    // Missing values: one question, the warning panel naming each of them (no alert before it);
    // the save only once nothing is missing or the panel's box is ticked.
    void validation()
    {
        QFETCH(QString, host);
        QFETCH(QString, countryCode);
        QFETCH(QString, exitCode);
        QFETCH(QString, trunkCode);
        QFETCH(QString, areaCode);
        QFETCH(QStringList, missing);

        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        // typeInto ends each field's editing, as the user would before pressing Save.
        typeInto(Field::Host, host == QLatin1String("<box>") ? m_f->host() : host);
        typeInto(Field::CountryCode, countryCode);
        typeInto(Field::ExitCode, exitCode);
        typeInto(Field::TrunkCode, trunkCode);
        typeInto(Field::AreaCode, areaCode);
        QSignalSpy panel(&controller(), &QVPreferencesController::warningPanelRequested);

        // Save: no alert may come before the panel, whatever is missing.
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QCOMPARE(m_f->alerts.shown.size(), 0);
        // Nothing missing: the save runs at once, with one callmonitor event and nothing left
        // pending.
        if (missing.isEmpty()) {
            QCOMPARE(panel.size(), 0);
            QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
            QVERIFY(!controller().settingsChanged());
            return;
        }
        QCOMPARE(panel.size(), 1);
        QCOMPARE(controller().sheet(), Sheet::WarningPanel);
        // The panel's text is split into lines; each key's localized name must be a line exactly
        // when that key is missing.
        const QString text = panel.constFirst().at(0).toString();
        QVERIFY(text.startsWith(tr_(QStringLiteral("AddMissingValues"))));
        for (const QString &key : { QStringLiteral("hostname"), QStringLiteral("prefix"), QStringLiteral("countryPrefix"),
                 QStringLiteral("areaPrefix"), QStringLiteral("areacode") })
            QCOMPARE(text.split(QLatin1Char('\n')).contains(tr_(key)), missing.contains(key));
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 0);
        QVERIFY(controller().settingsChanged());
        // Accepting needs the ticked box.
        controller().acceptWarningAndSave();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().sheet(), Sheet::WarningPanel);

        if (missing.contains(QStringLiteral("hostname"))) {
            // Without a usable host nothing is saved until the user gives one: cancel here.
            controller().cancelWarning();
            QCOMPARE(controller().sheet(), Sheet::None);
            QVERIFY(controller().settingsChanged());
            if (!host.isEmpty()) // a host of the wrong form never reaches the location
                QCOMPARE(home->hostName(), m_f->host());
            return;
        }
        // Ticking the box lets the accept save despite the missing values.
        controller().toogleWarningState(true);
        controller().acceptWarningAndSave();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().sheet(), Sheet::None);
        QCOMPARE(m_f->alerts.shown.size(), 0);
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
        QVERIFY(!controller().settingsChanged());
        // The prefixes are stored as typed, empty or blank included: the country code at index 1,
        // the trunk code at index 2.
        const QStringList stored
            = PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("Prefixis")).toStringList();
        QCOMPARE(stored.value(1), countryCode);
        QCOMPARE(stored.value(2), trunkCode);
    }

    // The host row shows that surrounding blanks are trimmed when the value is saved.
    void typedLoginFieldsWaitForSave_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("user") << Field::User << QStringLiteral("another") << QStringLiteral("another");
        QTest::newRow("password") << Field::Password << QStringLiteral("another") << QStringLiteral("another");
        QTest::newRow("remote user") << Field::RemoteUser << QStringLiteral("another") << QStringLiteral("another");
        QTest::newRow("remote password") << Field::RemotePassword << QStringLiteral("another") << QStringLiteral("another");
        QTest::newRow("host") << Field::Host << QStringLiteral(" 127.0.0.2:8080 ") << QStringLiteral("127.0.0.2:8080");
        QTest::newRow("remote port") << Field::RemotePort << QStringLiteral("8443") << QStringLiteral("8443");
        QTest::newRow("area code") << Field::AreaCode << QStringLiteral("69") << QStringLiteral("69");
    }

    // What is typed stays in the window until Save, also after its editing ended: the running
    // program (its timers, an import, Quit) never uses it. Save puts it in and ends the session.
    void typedLoginFieldsWaitForSave()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        // A session and update time set here must survive the typing and be replaced by the save,
        // which ends the session.
        home->setSessionID(QStringLiteral("0123456789abcdef"));
        home->setUpdateTime(100);

        // Reads the location's current value for the field under test; the area code is index 3 of
        // prefixis.
        const auto value = [&] {
            return field == Field::User       ? home->userName()
                : field == Field::Password       ? home->passWord()
                : field == Field::RemoteUser     ? home->remoteUserName()
                : field == Field::RemotePassword ? home->remotePassWord()
                : field == Field::RemotePort     ? QString::number(home->remotesslPort())
                : field == Field::AreaCode       ? home->prefixis().value(3)
                                                 : home->hostName();
        };
        const QString before = value();
        typeInto(field, text);
        QVERIFY(controller().settingsChanged());
        // Typing, even with editing finished, changes nothing on the location.
        QCOMPARE(value(), before);
        QCOMPARE(home->sessionID(), QStringLiteral("0123456789abcdef"));
        QCOMPARE(home->updateTime(), 100.0);

        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        QCOMPARE(value(), stored);
        // After Save the location holds the trimmed value and a session id other than the one set
        // above.
        QVERIFY(home->sessionID() != QLatin1String("0123456789abcdef"));
    }

    // Preferences ▸ FRITZ!Box, "x" added to the user, not saved, then Quit: while the save
    // question waits, the running program's requests still log in as the stored user, and no
    // request anywhere carries the edited one.
    void unsavedUserReachesNoRouter()
    {
        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        const QString edited = m_f->user() + QStringLiteral("x");
        typeInto(Field::User, edited);
        typeInto(Field::Password, QStringLiteral("typed but not saved"));
        // Requests logged up to here are skipped below.
        const int earlier = m_f->box.requestLog().count();

        // Quit asks whether to save; meanwhile a background request of the location runs.
        QVERIFY(!controller().windowShouldClose());
        QCOMPARE(controller().sheet(), Sheet::SaveQuestion);
        // Clearing the session makes the background request log in anew while the question waits.
        home->setSessionID(QString());
        home->setUpdateTime(0);
        RVBoxConnectionHelper::dialWithAction(QStringLiteral("getWLANDECT"), QString(), QString(), home);
        QVERIFY(m_f->questions.respond(QVPreferencesController::AnswerNo));
        QVERIFY(m_f->settle());

        // Every later request is searched for the edited user in body and query; a request with a
        // response field is a login and must name the stored user.
        const QList<fakebox::LoggedRequest> requests = m_f->box.requestLog().all().mid(earlier);
        int logins = 0;
        for (const fakebox::LoggedRequest &request : requests) {
            QVERIFY2(!request.body.contains(edited.toUtf8()), qPrintable(request.maskedSummary()));
            QVERIFY2(!request.query.contains(edited.toUtf8()), qPrintable(request.maskedSummary()));
            if (request.fields.contains(QStringLiteral("response"))) {
                ++logins;
                QCOMPARE(request.fields.value(QStringLiteral("username")), m_f->user());
            }
        }
        // At least one login happened, so the check on logins above was not empty.
        QVERIFY(logins >= 1);
        QCOMPARE(home->userName(), m_f->user());
        QCOMPARE(home->passWord(), m_f->password());
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
    }

    // Check connection tries what the fields hold, on a trial: the location in use keeps its
    // stored login, its session and its login state, whatever the router says to the trial.
    void checkTriesTheTypedLoginAside()
    {
        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        // A session that looks fresh, which the trial must leave untouched.
        home->setSessionID(QStringLiteral("0123456789abcdef"));
        home->setUpdateTime(QVSessionManager::now());
        typeInto(Field::Password, QStringLiteral("wrong"));
        // Login requests counted before the check, to prove that the trial sent one.
        const int logins = static_cast<int>(m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size());
        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        // The host answers while the typed password is refused, yet the location keeps its
        // password, its session and its error state.
        QCOMPARE(controller().hostState(), QVPreferencesController::StateImage::Ok);
        QCOMPARE(controller().passwordState(), QVPreferencesController::StateImage::InvalidData);
        QVERIFY(m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size() > logins);
        QCOMPARE(home->passWord(), m_f->password());
        QCOMPARE(home->sessionID(), QStringLiteral("0123456789abcdef"));
        QVERIFY(!home->loginError());

        // The right password typed in: the trial logs in.
        typeInto(Field::Password, m_f->password());
        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().passwordState(), QVPreferencesController::StateImage::Ok);
    }

    void changedRemoteAddressForgetsThePin_data()
    {
        // The pin is kept when only the user changes or the host is typed again with a trailing
        // blank; a new host or port forgets it.
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("remote host changed") << Field::RemoteHost << QStringLiteral("127.0.0.9") << false;
        QTest::newRow("remote port changed") << Field::RemotePort << QStringLiteral("8443") << false;
        QTest::newRow("remote user changed") << Field::RemoteUser << QStringLiteral("other") << true;
        QTest::newRow("remote host retyped") << Field::RemoteHost << QStringLiteral("127.0.0.8 ") << true;
    }

    void changedRemoteAddressForgetsThePin()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        // The location gets a remote host and a pin and is saved before the window opens, so the
        // controller starts with the stored pin.
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        home->setRemoteHostName(QStringLiteral("127.0.0.8"));
        home->setRemoteCertSHA256(QStringLiteral("AA:BB"));
        QVERIFY(home->save());
        QVERIFY(m_f->open());
        QCOMPARE(controller().remoteCertificatePin(), QStringLiteral("AA:BB"));

        typeInto(field, text);
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        const QString stored = PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("RemoteCertSHA256")).toString();
        // After Save the stored pin and the controller's pin agree, either kept or empty.
        QCOMPARE(stored, kept ? QStringLiteral("AA:BB") : QString());
        QCOMPARE(controller().remoteCertificatePin(), stored);
    }

    void remoteFieldsOfTheWrongFormStayOut_data()
    {
        // Rows bracket the port range: 0 and 65536 are refused, as are a port that is not a number
        // and hosts with a scheme or a path.
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("remote host with scheme") << Field::RemoteHost << QStringLiteral("https://box.example");
        QTest::newRow("remote host with path") << Field::RemoteHost << QStringLiteral("box.example/x");
        QTest::newRow("port zero") << Field::RemotePort << QStringLiteral("0");
        QTest::newRow("port too big") << Field::RemotePort << QStringLiteral("65536");
        QTest::newRow("port not a number") << Field::RemotePort << QStringLiteral("44x");
    }

    void remoteFieldsOfTheWrongFormStayOut()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        const QString host = home->remoteHostName();
        const int port = home->remotesslPort();
        typeInto(field, text);
        // The field is flagged invalid, and neither the host nor the port of the location changes.
        QVERIFY(!controller().isFieldValid(field));
        QCOMPARE(home->remoteHostName(), host);
        QCOMPARE(home->remotesslPort(), port);
    }

    void failingKeyringKeepsTheEdits()
    {
        // With the keyring unavailable the save fails: one alert titled errorSaving, with a body
        // that is not empty and does not show the typed password. The edits stay marked, saving
        // has ended, and neither a callmonitor event nor ACTIVATESETTINGS follows.
        QVERIFY(openWithTwoLocations());
        NotificationRecorder notes({ QStringLiteral("ACTIVATESETTINGS") });
        typeInto(Field::Password, QStringLiteral("new secret"));
        // Made unavailable after the typing, so that only the save meets it.
        m_f->keyring.setAvailable(false);
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QCOMPARE(m_f->alerts.shown.size(), 1);
        QCOMPARE(m_f->alerts.shown.constFirst().first, tr_(QStringLiteral("errorSaving")));
        QVERIFY(!m_f->alerts.shown.constFirst().second.isEmpty());
        QVERIFY(!m_f->alerts.shown.constFirst().second.contains(QLatin1String("new secret")));
        QVERIFY(controller().settingsChanged());
        QVERIFY(!controller().isSaving());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 0);
        QCOMPARE(notes.count(QStringLiteral("ACTIVATESETTINGS")), 0);
    }
};

QTEST_MAIN(TestPreferencesController)
#include "tst_preferencescontroller.moc"
