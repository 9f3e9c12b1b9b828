/*
 * Checks that a StartupRegistrations object installs the call-list import, memo and reverse-search
 * services in CallMonitorServices, plus the background reverse-search updater in ShellRegistry,
 * for exactly its own lifetime. The other two tests first write into the shared QVCallinglist
 * store and then read that data back through the registered services: a memo by its id, and a
 * caller by its number.
 */
#include "CallMemos.h"
#include "CallMonitorServices.h"
#include "QVCallinglist.h"
#include "ShellRegistry.h"
#include "StartupRegistrations.h"

#include <QDateTime>
#include <QTest>

using namespace quorvel;

// The services the program registers at start-up, against the shared store in the test's own
// data folder.
class TestStartupRegistrations : public QObject
{
    Q_OBJECT

private slots:
    void registeredForTheirLifetime()
    {
        {
            // Kept in an inner scope so that its destructor has run before the checks that follow
            // the block.
            StartupRegistrations registrations;
            QVERIFY(CallMonitorServices::callListImport());
            QVERIFY(CallMonitorServices::memos());
            QVERIFY(CallMonitorServices::reverseSearch());
            QVERIFY(ShellRegistry::shared().updateReverseSearchInBackground);
        }
        QVERIFY(!CallMonitorServices::callListImport());
        QVERIFY(!CallMonitorServices::memos());
        QVERIFY(!CallMonitorServices::reverseSearch());
        QVERIFY(!ShellRegistry::shared().updateReverseSearchInBackground);
    }

    void memosComeFromTheStore()
    {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        // The memo is stored before the registrations exist, so the memo service must read
        // whatever the store already holds; an id above zero counts as a successful write.
        const qint64 id = CallMemos::setMemoForProfile(*store, QStringLiteral("1"), QStringLiteral("0301234"),
                                                      QDateTime(QDate(2024, 1, 10), QTime(12, 0)),
                                                      QStringLiteral("Call back"), QStringLiteral("about the offer"));
        QVERIFY(id > 0);
        StartupRegistrations registrations;
        const QStringList memo = CallMonitorServices::memos()->getDetailMemoWithID(id);
        QVERIFY(memo.size() >= 2);
        // Only the first three entries are compared (title, text, number), so entries after them
        // may change without breaking this test.
        QCOMPARE(memo.mid(0, 3), (QStringList{QStringLiteral("Call back"), QStringLiteral("about the offer"),
                                              QStringLiteral("0301234")}));
        // No memo was written under this id, so the service gives an empty list rather than
        // failing.
        QCOMPARE(CallMonitorServices::memos()->getDetailMemoWithID(id + 1000), QStringList());
    }

    void voicemailCallersFromTheNameChain()
    {
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        QVERIFY(store->insertCallerWithName(QStringLiteral("Anna"), QStringLiteral("0301234"), QStringLiteral("ab-1"),
                                            QString()));
        const ContactTriple caller = StartupRegistrations::callerForNumber(QStringLiteral("0301234"));
        QCOMPARE(caller.name, QStringLiteral("Anna"));
        QCOMPARE(caller.abid, QStringLiteral("ab-1"));
        // An unknown number yields an empty name rather than an error.
        QVERIFY(StartupRegistrations::callerForNumber(QStringLiteral("0409999")).name.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartupRegistrations)
#include "tst_startupregistrations.moc"
