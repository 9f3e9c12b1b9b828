// A call-list import on current firmware whose session ran out meanwhile: the router answers
// with its script-built login page (whole, or only a head that loads the login script), the
// import logs in once more, repeats the download once and stores the calls.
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
    void importAfterExpiryStoresTheCalls_data()
    {
        QTest::addColumn<bool>("headOnly");
        QTest::addColumn<bool>("useLUA");
        QTest::newRow("login page with its password field") << false << true;
        QTest::newRow("login page that is only a head") << true << true;
        QTest::newRow("only a head, location not yet known as newer firmware") << true << false;
    }

    void importAfterExpiryStoresTheCalls()
    {
        QFETCH(bool, headOnly);
        QFETCH(bool, useLUA);
        CallinglistFixture store;
        fakebox::FakeBoxConfig config = fakebox::FakeBoxConfig::demo();
        config.firmware = fakebox::FirmwareKind::Lua;
        config.pbkdf2Login = true;
        config.withoutWebcm = true;
        config.currentLoginPage = true;
        config.loginPageHeadOnly = headOnly;
        config.callListColumns = 8;
        RouterFixture f(fakebox::FakeBox::processLoopbackAddress(29).toString(), config);
        QVERIFY2(f.started, qPrintable(f.box.errorString()));
        f.location->setUserName(config.users.first().name);
        f.location->setUseLUA(useLUA);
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
        int downloads = 0;
        for (const fakebox::LoggedRequest &request : f.box.requests()) {
            logins += request.fields.contains(QStringLiteral("response")) ? 1 : 0;
            downloads += request.path == QLatin1String("/fon_num/foncalls_list.lua")
                    && request.fields.contains(QStringLiteral("csv"))
                ? 1
                : 0;
        }
        QCOMPARE(logins, 1);
        // The refresh met the login page and was repeated once after the login; then the one
        // download of the list.
        QCOMPARE(downloads, 1);
        QCOMPARE(f.count(QStringLiteral("/fon_num/foncalls_list.lua")), 3);
        QCOMPARE(f.count(QStringLiteral("/cgi-bin/webcm")), 0);
        QVERIFY2(f.alerts.shown.isEmpty(), qPrintable(f.alerts.bodies().join(QLatin1Char('\n'))));
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestImportAfterSessionExpiry)
#include "tst_importaftersessionexpiry.moc"
