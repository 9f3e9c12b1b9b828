// The caller-list toolbar's refresh menu against the router simulator.
#include "CallerlistToolbar.h"
#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVCallinglistDataSource.h"
#include "QVFTPDatasource.h"
#include "RouterFixture.h"
#include "UserDefaults.h"
#include "VoicemailFaxView.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

class TestCallerlistRefresh : public QObject
{
    Q_OBJECT

private slots:
    void refreshMenuEntriesStopTheirSpinner()
    {
        RouterFixture f(QStringLiteral("127.0.26.1"), fakebox::FakeBoxConfig::demo());
        QVERIFY(f.started);
        // The simulator keeps no storage: its HTTP port never greets an FTP client.
        Timeouts::storageMs = 1000;
        f.location->setUserName(QStringLiteral("quorvel"));
        f.location->setPrefixis(
            { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        QVCallinglist::registerSharedStore();
        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        QVFTPDatasource storage;
        QVCallinglistDataSource source(store, &storage);
        source.setCurrentCallsSource([] { return QList<MonitorCall>(); });
        int queries = 0;
        source.setListQuery([&queries, store](const CallerlistRequest &request) {
            ++queries;
            return QVCallinglistDataSource::queryStore(store, request);
        });
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        source.openCallinglistWindow();
        QVERIFY(QTest::qWaitFor([&] { return !source.isQuerying() && !storage.isCurrentlyUpdating(); }, quorvel::test::hangMs));
        QCOMPARE(source.listRowCount(), 0);
        CallerlistToolbar toolbar(source);
        const QList<QAction *> entries = toolbar.refreshMenu()->actions();
        QCOMPARE(entries.size(), 3);

        // The call list from the router.
        entries.at(0)->trigger();
        QVERIFY(source.isQuerying());
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying(), quorvel::test::hangMs);
        int calls = 0;
        for (int row = 0; row < source.listRowCount(); ++row)
            calls += source.isGroupRow(row) ? 0 : 1;
        QCOMPARE(calls, 5);
        QCOMPARE(source.badgeForRow(3), 5);

        // A fetch that brings no list is said in the status line until one brings a list again.
        QCOMPARE(source.fetchProblem(), QString());
        QSignalSpy problems(&source, &QVCallinglistDataSource::fetchProblemChanged);
        f.box.failNext(fakebox::FailureMode::Empty, QStringLiteral("foncalls"), -1);
        entries.at(0)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying() && !source.fetchProblem().isEmpty(), quorvel::test::hangMs);
        QVERIFY2(source.fetchProblem().contains(QStringLiteral("not with a call list")), qPrintable(source.fetchProblem()));
        QCOMPARE(problems.size(), 1);
        f.box.clearFailures();
        entries.at(0)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying() && source.fetchProblem().isEmpty(), quorvel::test::hangMs);
        QCOMPARE(problems.size(), 2);

        // The caller names anew: the list is queried again when they are.
        QVERIFY(QTest::qWaitFor([&] { return !storage.isCurrentlyUpdating(); }, quorvel::test::hangMs));
        const int before = queries;
        entries.at(2)->trigger();
        QVERIFY(source.isQuerying());
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying(), quorvel::test::hangMs);
        QCOMPARE(queries, before + 1);

        // Remote access to a router whose certificate changed: the status line says so, and how
        // to confirm a replaced one, instead of a router that does not answer.
        f.location->setRemoteAccess(true);
        f.location->setRemoteCertSHA256(QStringLiteral("00:11:22"));
        entries.at(0)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying() && !source.fetchProblem().isEmpty(), quorvel::test::hangMs);
        QVERIFY2(source.fetchProblem().contains(tr_(QStringLiteral("callListCertificateChanged")).arg(f.location->locationName())),
            qPrintable(source.fetchProblem()));
        f.location->setRemoteAccess(false);
        f.location->setRemoteCertSHA256(QString());

        // A refused password is said as that (the login's alert said it once), not also as an
        // answer without a call list.
        const QString password = f.location->passWord();
        f.location->setPassWord(QStringLiteral("not the password"));
        f.location->setSessionID(QString());
        f.location->setUpdateTime(0);
        entries.at(0)->trigger();
        const QString refused = tr_(QStringLiteral("callListPasswordRefused")).arg(f.location->locationName());
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying() && source.fetchProblem() == refused, quorvel::test::hangMs);
        f.location->setPassWord(password);
        // A login page that cannot be read checked no password: the line must not say "refused".
        // The refresh is one request: it asks for the login page once.
        f.box.failNext(fakebox::FailureMode::Garbled, QStringLiteral("login_sid"), -1);
        f.location->setSessionID(QString());
        f.location->setUpdateTime(0);
        f.box.clearRequests();
        entries.at(0)->trigger();
        const QString unreadable = tr_(QStringLiteral("callListLoginUnreadable")).arg(f.location->locationName());
        QTRY_VERIFY2_WITH_TIMEOUT(!source.isQuerying() && source.fetchProblem() == unreadable,
            qPrintable(source.fetchProblem()), 20'000);
        QStringList sent;
        int loginPages = 0;
        for (const fakebox::LoggedRequest &request : f.box.requests()) {
            sent.append(request.maskedSummary());
            loginPages += request.path.contains(QLatin1String("login_sid")) ? 1 : 0;
        }
        QVERIFY2(loginPages == 1, qPrintable(sent.join(QLatin1Char('\n'))));
        f.box.clearFailures();
        f.location->setSessionID(QString());
        f.location->setUpdateTime(0);
        entries.at(0)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying() && source.fetchProblem().isEmpty(), quorvel::test::hangMs);

        // The answering machine's list: this router offers no storage, so the load ends in an
        // error, which stops the spinner too.
        QVERIFY(source.chooseSideRow(6));
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying(), quorvel::test::hangMs);
        entries.at(1)->trigger();
        QVERIFY(source.isQuerying());
        QTRY_VERIFY_WITH_TIMEOUT(!source.isQuerying(), quorvel::test::hangMs);
        QVERIFY(storage.hasError());
        // The view says why, as the storage said it, not only that the lists could not be loaded.
        QVERIFY(!source.voicemailFax()->errorReason().isEmpty());
    }
};

QTEST_MAIN(TestCallerlistRefresh)
#include "tst_callerlistrefresh.moc"
