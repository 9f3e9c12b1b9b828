// The caller-list window and the call monitor's name look-up while the shared store is read
// through for damage (its first opening after an unclean end): nothing that answers the user
// waits for the check, and the list and the names follow once it is done.
#include "CallerNames.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

class TestCallerlistStoreOpening : public QObject
{
    Q_OBJECT

private slots:
    void windowAndNamesDoNotWaitForTheCheck()
    {
        QVPreferencesManager::sharedManager().setCurrentPreferences(QVPreferences::initWithProfileID(1));
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3); // all calls
        // A store the last run did not leave in good order (no note beside it).
        const QString path = QVCallinglist::dbPath();
        {
            QVCallinglist schema(path);
            QVERIFY(schema.isValid());
        }
        QVERIFY(!QFile::exists(path + QStringLiteral(".whole")));
        {
            SqliteDatabase db(path);
            SqliteTransaction transaction(db);
            for (int i = 0; i < 30; ++i)
                QVERIFY(db.execute(QStringLiteral("INSERT INTO callinglist (profile, callstate, calldate, phonenumber, "
                                                  "extension, line, duration) VALUES (1, 1, ?, ?, 'Fon 1', '5551', '0:01')"),
                    { 1735689600 + i * 3600, QStringLiteral("0301%1").arg(i) }));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO caller (phonenumber, name, abid, label) VALUES (?, ?, '', '')"),
                { QStringLiteral("03017"), QStringLiteral("Anna") }));
            QVERIFY(transaction.commit());
        }

        // A writer holds the file: the check cannot end before this test lets it.
        SqliteDatabase writer(path);
        QVERIFY(writer.execute(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;")));

        std::unique_ptr<QVCallinglistDataSource> source = QVCallinglistDataSource::withSharedStore();
        QVERIFY(QVCallinglist::sharedInstanceIsOpening());
        QTRY_VERIFY(source->isStoreBeingChecked());
        QSignalSpy checked(source.get(), &QVCallinglistDataSource::storeCheckChanged);
        source->setCurrentCallsSource([] { return QList<MonitorCall>(); });

        // Everything below would wait for the check if it asked the store on this thread; the
        // check still runs after each of them.
        source->openCallinglistWindow();
        QCOMPARE(source->sideTableRowCount(), QVCallinglistDataSource::fixedSideRows);
        QVERIFY(source->isQuerying());
        QVERIFY(source->sortListBy(QStringLiteral("date"), true));
        QCOMPARE(QVCallinglist::sharedInstanceIfOpen(), nullptr);
        // A ring: the address book answers alone at once; the cached name follows.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("03017")).name, QString());
        QVERIFY(CallerNames::storeIsOpening());
        QString lateName;
        QObject context;
        CallerNames::searchNameWhenStoreOpens(QStringLiteral("03017"), &context,
            [&lateName](const ContactTriple &contact) { lateName = contact.name + QStringLiteral("!"); });
        QVERIFY(QVCallinglist::sharedInstanceIsBeingChecked());
        QCOMPARE(source->listRowCount(), 0);

        QVERIFY(writer.execute(QStringLiteral("COMMIT TRANSACTION;")));
        QTRY_VERIFY(QVCallinglist::sharedInstanceIfOpen() != nullptr);
        QTRY_COMPARE(source->page().count, 30);
        QVERIFY(!source->isQuerying());
        QVERIFY(!source->isStoreBeingChecked());
        QCOMPARE(checked.count(), 1);
        QTRY_COMPARE(lateName, QStringLiteral("Anna!"));
        // The store is open: the look-up asks its cache at once.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("03017")).name, QStringLiteral("Anna"));
        QVERIFY(!CallerNames::storeIsOpening());
        // Oldest first, as the header click asked.
        QCOMPARE(std::get<CallinglistRow>(source->page().items.at(1)).phoneNumber, QStringLiteral("03010"));
    }
};

QTEST_MAIN(TestCallerlistStoreOpening)
#include "tst_callerliststoreopening.moc"
