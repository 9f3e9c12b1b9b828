// A call-list import on current firmware whose session ran out meanwhile: the router answers
// with its script-built login page, the import logs in once more and stores the calls.
#include "CallListImport.h"
#include "CallinglistFixture.h"
#include "QVPreferencesManager.h"
#include "RouterFixture.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

class TestImportAfterSessionExpiry : public QObject
{
    Q_OBJECT

private slots:
    void importAfterExpiryStoresTheCalls()
    {
        CallinglistFixture store;
        fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig::demo();
        config.firmware = fakebox::FirmwareKind::Lua;
        config.pbkdf2Login = true;
        config.withoutWebcm = true;
        config.currentLoginPage = true;
        RouterFixture f(fakebox::FakeBox::processLoopbackAddress(29).toString(), config);
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(config.users.first().name);
        f.location->setPrefixis(
            { QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        f.session().currentSessionIDUsePreferences(f.location);
        QCOMPARE(f.session().sessionResult(), int(QVSessionLoggedIn));

        f.box.expireSessions();
        f.box.clearRequests();
        const int expected = static_cast<int>(config.callList.size());
        QCOMPARE(CallListImport::getCSVListFromHost(store.store(), QString(), QStringLiteral("1")), expected);
        QCOMPARE(store.count(QStringLiteral("SELECT count(*) FROM callinglist WHERE profile = 1")), expected);

        int logins = 0;
        for (const fakebox::LoggedRequest &request : f.box.requests())
            logins += request.fields.contains(QStringLiteral("response")) ? 1 : 0;
        QCOMPARE(logins, 1);
        QVERIFY(f.alerts.shown.isEmpty());
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestImportAfterSessionExpiry)
#include "tst_importaftersessionexpiry.moc"
