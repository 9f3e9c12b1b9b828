// The utility class's router query against the router simulator.
#include "RouterFixture.h"
#include "methods.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using fakebox::FakeBoxConfig;
using fakebox::FirmwareKind;

namespace {

// The loopback address this test's simulator listens on.
const QString kAddress = QStringLiteral("127.0.0.104");

} // namespace

class TestMethodsRouter : public QObject
{
    Q_OBJECT

private slots:
    void firmwareVersion_data()
    {
        QTest::addColumn<int>("kind");
        // Each firmware kind is run, since lua and webcm routers are queried in different ways.
        QTest::newRow("lua") << static_cast<int>(FirmwareKind::Lua);
        QTest::newRow("webcm") << static_cast<int>(FirmwareKind::Webcm);
    }

    void firmwareVersion()
    {
        QFETCH(int, kind);
        FakeBoxConfig config;
        config.firmware = static_cast<FirmwareKind>(kind);
        // The simulator is given one user with a password.
        config.users = { fakebox::makeUser(QStringLiteral("admin"), QStringLiteral("secret")) };
        RouterFixture f(kAddress, config);
        QVERIFY(f.started);

        const QString version = methods::getFirmwareVersionUsePreferences(f.location);
        // The version read must equal the simulator's logic:status/nspver variable, for both
        // firmware kinds.
        QCOMPARE(version, f.box.variable(QStringLiteral("logic:status/nspver")));
        // The simulator's version maps to the same model for both kinds, since its field before
        // the first dot selects the model.
        QCOMPARE(methods::getModelForFirmware(version), QStringLiteral("FRITZ!Box Fon WLAN 7390"));
    }
};

QTEST_GUILESS_MAIN(TestMethodsRouter)
#include "tst_methodsrouter.moc"
