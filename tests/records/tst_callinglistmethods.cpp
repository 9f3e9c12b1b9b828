/*
 * Tests the static CallinglistMethods entry points against the shared QVCallinglist store. The
 * sort tests save an ordering in UserDefaults under CallinglistMethods::sortOrderingKey and read
 * back the descriptors built for the call list and for the voicemail list. The store tests take
 * the shared instance and register it with CallinglistStore. They make a location current through
 * QVPreferencesManager, then go through the methods, which depend on that registration and that
 * location being in place first. cleanup undoes all three after every test.
 */
#include "CallinglistMethods.h"
#include "CallinglistStore.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QTest>

using namespace quorvel;

class TestCallinglistMethods : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function; all three resets are needed because the registered store, the
    // current preferences and the saved ordering are process-wide and would carry over into the
    // next test.
    void cleanup()
    {
        CallinglistStore::registerStore(nullptr);
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        UserDefaults::standard().remove(CallinglistMethods::sortOrderingKey);
    }

    // A saved ordering is either a [key, ascending] pair or a list holding such a pair. The call
    // list and the voicemail list map the same key to different names but share one direction.
    void sortDescriptors_data()
    {
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("voicemailKey");
        // With no saved value, or an empty list, both lists fall back to the call date, newest
        // first.
        QTest::newRow("nothing saved") << QVariant() << "callinglist.calldate"
                                       << "DESC"
                                       << "date";
        QTest::newRow("empty list") << QVariant(QVariantList {}) << "callinglist.calldate"
                                    << "DESC"
                                    << "date";
        QTest::newRow("name ascending") << QVariant(QVariantList { QStringLiteral("name"), true }) << "name"
                                        << "ASC"
                                        << "name";
        QTest::newRow("number descending")
            << QVariant(QVariantList { QStringLiteral("number"), false }) << "callinglist.phonenumber"
            << "DESC"
            << "number";
        // Keys the voicemail list has no column for, such as the state image and the duration,
        // become "date" there, while the call list still sorts by its own column.
        QTest::newRow("state image") << QVariant(QVariantList { QStringLiteral("callstateimg"), true })
                                     << "callinglist.callstate"
                                     << "ASC"
                                     << "date";
        QTest::newRow("duration") << QVariant(QVariantList { QStringLiteral("duration"), true })
                                  << "callinglist.duration"
                                  << "ASC"
                                  << "date";
        QTest::newRow("list of descriptors")
            << QVariant(QVariantList { QVariant(QVariantList { QStringLiteral("line"), true }) }) << "callinglist.line"
            << "ASC"
            << "line";
        // A key that is no known column falls back to the call date but keeps the saved direction,
        // here ASC.
        QTest::newRow("unknown column") << QVariant(QVariantList { QStringLiteral("rowid; DROP TABLE x"), true })
                                        << "callinglist.calldate"
                                        << "ASC"
                                        << "date";
    }

    void sortDescriptors()
    {
        QFETCH(QVariant, saved);
        QFETCH(QString, expression);
        QFETCH(QString, direction);
        QFETCH(QString, voicemailKey);
        // For the first row this saves a null QVariant, which the methods treat as no saved
        // ordering.
        UserDefaults::standard().setValue(CallinglistMethods::sortOrderingKey, saved);
        QCOMPARE(CallinglistMethods::getSortDescriptorForCallinglist(), (SortDescriptor { expression, direction }));
        QCOMPARE(CallinglistMethods::getSortDescriptorForVoicemail().expression, voicemailKey);
        QCOMPARE(CallinglistMethods::getSortDescriptorForVoicemail().direction, direction);
    }

    // Walks one location through the shared store: calls written straight into its database, smart
    // lists, list reads, the new-calls reference and the threaded counter refresh.
    void sharedStoreWorksForTheCurrentLocation()
    {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        // sharedInstance hands out the same object on every call.
        QCOMPARE(QVCallinglist::sharedInstance(), store);
        QCOMPARE(QFileInfo(store->databasePath()).fileName(), QStringLiteral("Quorvel.db"));
        QVERIFY(QFileInfo::exists(QVCallinglist::dbPath()));
        QVCallinglist::registerSharedStore();
        QCOMPARE(CallinglistStore::registeredStore(), store);

        // Profile 4 matches the profile column of the rows inserted below, so the methods, which
        // read the current location, see those rows.
        auto prefs = QVPreferences::initWithProfileID(4);
        QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);
        {
            // Scoped so the database handle is gone before the store methods run. The values are
            // profile, state, date, number and three empty texts, so the three calls get states 1
            // to 3, numbers 070 to 072 and a day each.
            SqliteDatabase db = store->openDatabase();
            for (int i = 0; i < 3; ++i)
                db.execute(QStringLiteral("INSERT INTO callinglist VALUES (4, ?, ?, ?, '', '', '')"),
                    { 1 + i, QDateTime(QDate(2025, 3, 1 + i), QTime(8, 0)), QStringLiteral("07%1").arg(i) });
        }
        store->insertSmartList(QStringLiteral("4"), QStringLiteral("First"), {});
        store->insertSmartList(QStringLiteral("4"), QStringLiteral("Second"), { { 6, 2, QString() } });
        // Names come back in insertion order. getSmartListForRow counts from zero, so row 1 is
        // "Second" and row 2, past the end, gives an invalid entry.
        QCOMPARE(CallinglistMethods::getAllSmartListNames(),
            (QStringList { QStringLiteral("First"), QStringLiteral("Second") }));
        QCOMPARE(CallinglistMethods::getSmartListForRow(1).name, QStringLiteral("Second"));
        QVERIFY(!CallinglistMethods::getSmartListForRow(2).isValid());

        UserDefaults::standard().setValue(
            CallinglistMethods::sortOrderingKey, QVariantList { QStringLiteral("number"), true });
        // Filter 0 with a limit of 2 under the saved number ordering reads the two lowest numbers.
        CallinglistMethods::getCallerlistWithCallState(0, QString(), 2);
        QCOMPARE(store->currentListCounter(), 2);
        // Sorted by number the rows stand without day headers.
        QCOMPARE(std::get<CallinglistRow>(store->csvList().at(0)).phoneNumber, QStringLiteral("070"));
        QCOMPARE(std::get<CallinglistRow>(store->csvList().at(1)).phoneNumber, QStringLiteral("071"));
        // Code 10 selects the second smart list, whose condition keeps only the one missed call,
        // so the counter drops to 1.
        CallinglistMethods::getCallerlistWithCallState(10, QString(), 50);
        QCOMPARE(store->currentListCounter(), 1);

        // Reading the new-calls count sets a nonzero reference date; unsetlastSavedDateForNewCalls
        // clears it back to 0.
        store->getNewCallsCounterFromListForProfile(QStringLiteral("4"));
        QVERIFY(store->lastSavedDateForNewCalls() != 0);
        CallinglistMethods::unsetlastSavedDateForNewCalls();
        QCOMPARE(store->lastSavedDateForNewCalls(), 0);

        // The counter thread refreshes the current location's counts.
        QVCallinglist::refreshCallsCounter();
        // QTRY_VERIFY polls because the refresh runs on a thread. Traced: one call of each state
        // gives 1, 1, 1 and 3 in all; the last two positions are the smart lists, 3 for "First"
        // with no conditions and 1 for "Second".
        QTRY_VERIFY(store->callsCounter().has_value());
        QCOMPARE(store->callsCounter()->toList(), (QList<qint64> { 1, 1, 1, 3, 0, 0, 0, 0, 3, 1 }));
    }

    // Locations added through the preferences manager take their profile number and default smart
    // list from the registered store, and removing a location clears its data from the store.
    void storedLocationsUseTheStore()
    {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        QVCallinglist::registerSharedStore();
        QVPreferencesManager &manager = QVPreferencesManager::sharedManager();

        // A new location takes the next profile number from the store and gets its default list.
        const qint64 before = store->getMaxProfileNumber();
        const QString first = manager.addNewLocation();
        const auto firstLocation = manager.locationPreferencesForUID(first);
        QVERIFY(firstLocation);
        QVERIFY(firstLocation->activeProfileInt() > before);
        const QList<qint64> lists = store->getAllSmartListIDsForProfile(firstLocation->activeProfile());
        QCOMPARE(lists.size(), 1);
        // The default list holds the single condition {0, 0, empty text}.
        QCOMPARE(store->getSmartConditionsForID(lists.first()), (QList<SmartCondition> { { 0, 0, QString() } }));

        // A stored location that is not the current one still keeps its hidden numbers out.
        const QString second = manager.addNewLocation();
        const auto location = manager.locationPreferencesForUID(second);
        QVERIFY(location);
        // addNewLocation does not make the new location current, so this checks that hidden
        // numbers hold by profile, not only for the current preferences.
        QVERIFY(manager.currentPreferences() != location);
        LineEntry hidden;
        hidden.line = QStringLiteral("777");
        hidden.hideList = true;
        location->setLines({ hidden });
        const QString profile = location->activeProfile();
        {
            SqliteDatabase db = store->openDatabase();
            for (const QString &line : { QStringLiteral("777"), QStringLiteral("778") })
                db.execute(QStringLiteral("INSERT INTO callinglist VALUES (?, 1, ?, ?, '', ?, '')"),
                    { location->activeProfileInt(), QDateTime(QDate(2025, 4, 1), QTime(9, 0)),
                        QStringLiteral("0%1").arg(line), line });
        }
        store->getCallerlistForProfile(profile, 0, QString(), QString(), QString(), QString(), 50);
        QCOMPARE(store->currentListCounter(), 1);
        QCOMPARE(std::get<CallinglistRow>(store->csvList().at(1)).line, QStringLiteral("778"));

        // Removing the location removes its calls and smart lists from the store.
        QVERIFY(manager.removeLocationForID(second));
        // QTRY_COMPARE polls, allowing the store to finish removing the location's rows after
        // removeLocationForID returns.
        QTRY_COMPARE(store->getLinesForProfile(profile), QStringList());
        QVERIFY(store->getAllSmartListIDsForProfile(profile).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCallinglistMethods)
#include "tst_callinglistmethods.moc"
