// The caller-list window and the call monitor's name look-up while the shared store is read
// through for damage (its first opening after an unclean end): nothing that answers the user
// waits for the check, and the list, the window's sheets and the names follow once it is done.
#include "CallerNames.h"
#include "CallerlistRoles.h"
#include "CallerlistSheets.h"
#include "CallerlistToolbar.h"
#include "ExportSheet.h"
#include "GradientTableView.h"
#include "ImportSheet.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "PhonebookSheet.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "Screenshots.h"
#include "SideTableModel.h"
#include "SqliteDatabase.h"
#include "StatisticsSheet.h"
#include "UserDefaults.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>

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
            QVERIFY(db.execute(QStringLiteral("INSERT INTO memos (profile, phonenumber, calldate, subject, body, "
                                              "category) VALUES (1, '03017', ?, 'Call back', '', 0)"),
                { 1735689600 + 7 * 3600 }));
            QVERIFY(transaction.commit());
        }

        // What each notification of the opening tells an observer that reads the state at once,
        // on the thread that posted it.
        struct Seen
        {
            bool opening;
            bool open;
        };
        QMutex seenMutex;
        QList<Seen> seen;
        QObject watcher;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("STOREOPENINGCHANGED"), &watcher,
            [&seenMutex, &seen](QObject *) {
                const Seen now { QVCallinglist::sharedInstanceIsOpening(), QVCallinglist::sharedInstanceIfOpened() != nullptr };
                const QMutexLocker lock(&seenMutex);
                seen.append(now);
            });

        // A writer holds the file: the check cannot end before this test lets it.
        SqliteDatabase writer(path);
        QVERIFY(writer.execute(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;")));

        std::unique_ptr<QVCallinglistDataSource> source = QVCallinglistDataSource::withSharedStore();
        QVERIFY(QVCallinglist::sharedInstanceIsOpening());
        QTRY_VERIFY(source->isStoreBeingChecked());
        QSignalSpy checked(source.get(), &QVCallinglistDataSource::storeCheckChanged);
        source->setCurrentCallsSource([] { return QList<MonitorCall>(); });
        source->setVoicemailFaxCounters([] { return 0; }, [] { return 0; });

        // The window opens while the check runs: the items that open a sheet on the store wait.
        QVCallerlistWindow window(*source);
        window.resize(1000, 640);
        const ToolbarItem storeItems[]
            = { ToolbarItem::Phonebook, ToolbarItem::SaveList, ToolbarItem::ImportList, ToolbarItem::Statistic };
        QCOMPARE(window.sheets(), nullptr);
        for (ToolbarItem item : storeItems)
            QVERIFY(!window.toolbar()->actionFor(item)->isEnabled());

        // Everything below would wait for the check if it asked the store on this thread; the
        // check still runs after each of them.
        window.openCallinglistWindow();
        const QString output = quorvel::test::screenshotFolder(QStringLiteral("tst_callerliststoreopening"));
        QCOMPARE(quorvel::test::saveScreenshot(&window, output, QStringLiteral("checking"), 20), QString());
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
        // Nothing is counted yet: the store's lists show no badge rather than "0".
        const QModelIndex allCallsBadge = window.sideTable()->model()->index(3, SideTableModel::Counter);
        QCOMPARE(allCallsBadge.data(BadgeCountRole).toLongLong(), -1);
        QCOMPARE(allCallsBadge.data(Qt::AccessibleTextRole).toString(), QString());
        // Nor is the last import known: no "never".
        QLabel *lastImport = window.findChild<QLabel *>(QStringLiteral("refreshDate"));
        QVERIFY(lastImport);
        QVERIFY(!lastImport->isVisibleTo(&window));
        // As a start asks: counted on a thread of its own once the check is over.
        QVCallinglist::refreshCallsCounter();

        QVERIFY(writer.execute(QStringLiteral("COMMIT TRANSACTION;")));
        QTRY_VERIFY(QVCallinglist::sharedInstanceIfOpen() != nullptr);
        QTRY_COMPARE(source->page().count, 30);
        QTRY_COMPARE(allCallsBadge.data(BadgeCountRole).toLongLong(), 30);
        QVERIFY(lastImport->isVisibleTo(&window));
        QCOMPARE(lastImport->text(), tr_(QStringLiteral("lastLoadNever")));
        QVERIFY(!source->isQuerying());
        QVERIFY(!source->isStoreBeingChecked());
        QCOMPARE(checked.count(), 1);
        QCOMPARE(source->store(), QVCallinglist::sharedInstanceIfOpened());
        {
            // The last word of the opening finds it over and the store in place, whichever
            // thread opened it: an observer that reads the state then never keeps waiting.
            const QMutexLocker lock(&seenMutex);
            QVERIFY(!seen.isEmpty());
            QVERIFY(!seen.constLast().opening);
            QVERIFY(seen.constLast().open);
        }

        // The sheets came with the store, and each of them opens.
        QVERIFY(window.sheets());
        CallerlistToolbar *toolbar = window.toolbar();
        for (ToolbarItem item : storeItems)
            QVERIFY(toolbar->actionFor(item)->isEnabled());
        QCOMPARE(quorvel::test::saveScreenshot(&window, output, QStringLiteral("checked"), 20), QString());
        const std::pair<ToolbarItem, std::function<QDialog *()>> sheets[] = {
            { ToolbarItem::Phonebook, [&window] { return window.sheets()->phonebookSheet(); } },
            { ToolbarItem::SaveList, [&window] { return window.sheets()->exportSheet(); } },
            { ToolbarItem::ImportList, [&window] { return window.sheets()->importSheet(); } },
            { ToolbarItem::Statistic, [&window] { return window.sheets()->statisticsSheet(); } },
        };
        for (const auto &sheet : sheets) {
            toolbar->actionFor(sheet.first)->trigger();
            QDialog *opened = sheet.second();
            QVERIFY(opened->isVisible());
            if (sheet.first == ToolbarItem::Statistic)
                QCOMPARE(quorvel::test::saveScreenshot(opened, output, QStringLiteral("statistics"), 20), QString());
            opened->reject();
            QVERIFY(!opened->isVisible());
        }

        // The memo marks read the store that came late.
        int annasRow = -1;
        for (int row = 0; row < source->page().items.size(); ++row) {
            const auto *call = std::get_if<CallinglistRow>(&source->page().items.at(row));
            if (call && source->page().textOf(*call, CallinglistRow::PhoneNumber) == QStringLiteral("03017"))
                annasRow = row;
        }
        QVERIFY(annasRow >= 0);
        QTRY_VERIFY(source->memoForRow(annasRow).has_value());
        QCOMPARE(source->memoForRow(annasRow)->subject, QStringLiteral("Call back"));
        QTRY_COMPARE(lateName, QStringLiteral("Anna!"));
        // The store is open: the look-up asks its cache at once.
        QCOMPARE(CallerNames::searchNameForPhonenumber(QStringLiteral("03017")).name, QStringLiteral("Anna"));
        QVERIFY(!CallerNames::storeIsOpening());
        // Oldest first, as the header click asked.
        QCOMPARE(source->page().textOf(std::get<CallinglistRow>(source->page().items.at(1)), CallinglistRow::PhoneNumber),
            QStringLiteral("03010"));
    }
};

QTEST_MAIN(TestCallerlistStoreOpening)
#include "tst_callerliststoreopening.moc"
