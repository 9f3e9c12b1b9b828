// Home-network test and the network facts it rests on, with the machine's facts fed by the test.
#include "FakeNetworkFacts.h"

#include "QVPreferences.h"
#include "RVBoxSystemHelper.h"
#include "RVNetworkHelper.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Header line of the kernel's ARP table text, which the parser has to skip.
const QString kArpHeader =
    QStringLiteral("IP address       HW type     Flags       HW address            Mask     Device\n");
const QString kRouterMAC = QStringLiteral("00:1c:4a:0b:01:02");

// Builds one ARP table row in the header's column order, with hardware type, mask and device
// fixed.
QString arpLine(const QString &ip, const QString &flags, const QString &mac)
{
    return QStringLiteral("%1    0x1   %2   %3   *   eth0\n").arg(ip, flags, mac);
}

// Describes an interface with a fixed netmask. It is up and not loopback unless the caller says
// otherwise.
InterfaceAddress iface(const QString &name, const QString &address, const QString &broadcast, bool up = true,
                       bool loopback = false)
{
    return {name, address, QStringLiteral("255.255.255.0"), broadcast, up, loopback};
}

// A machine in 192.168.178.0/24 whose router "fritz.box" is 192.168.178.1 with kRouterMAC.
void homeMachine(FakeNetworkFacts &facts)
{
    // Loopback comes first so the helpers have to pass over it. The wireless interface is also the
    // one the default route uses.
    facts.interfaceList = {iface(QStringLiteral("lo"), QStringLiteral("127.0.0.1"), QString(), true, true),
                           iface(QStringLiteral("wlp2s0"), QStringLiteral("192.168.178.20"), QStringLiteral("192.168.178.255"))};
    facts.routeInterface = QStringLiteral("wlp2s0");
    facts.names.insert(QStringLiteral("fritz.box"), QStringLiteral("192.168.178.1"));
    // Two neighbours, so the router's row has to be found by its address rather than by position.
    facts.arpText = kArpHeader + arpLine(QStringLiteral("192.168.178.7"), QStringLiteral("0x2"), QStringLiteral("aa:bb:cc:dd:ee:ff"))
                    + arpLine(QStringLiteral("192.168.178.1"), QStringLiteral("0x2"), kRouterMAC);
}

// A stored location whose host name, broadcast address and router MAC all match homeMachine, so
// the home test succeeds unless a slot changes one of them.
std::shared_ptr<QVPreferences> homeLocation()
{
    auto location = QVPreferences::initWithProfileID(1);
    location->setHostName(QStringLiteral("fritz.box"));
    location->setBroadcastaddress(QStringLiteral("192.168.178.255"));
    location->setMacaddress(kRouterMAC);
    return location;
}

} // namespace

class HomeNetworkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arpTableParsing()
    {
        // The rows test the filters. The uppercase MAC with flag 0x2 is kept. The row with zero
        // flags and an all-zero MAC is dropped. The row with flag 0x6 is kept. The all-ones
        // broadcast MAC is dropped, and a line without columns is skipped.
        const QString text = kArpHeader + arpLine(QStringLiteral("10.0.0.1"), QStringLiteral("0x2"), QStringLiteral("00:1C:4A:0B:01:02"))
                             + arpLine(QStringLiteral("10.0.0.2"), QStringLiteral("0x0"), QStringLiteral("00:00:00:00:00:00"))
                             + arpLine(QStringLiteral("10.0.0.3"), QStringLiteral("0x6"), QStringLiteral("11:22:33:44:55:66"))
                             + arpLine(QStringLiteral("10.0.0.255"), QStringLiteral("0x2"), QStringLiteral("ff:ff:ff:ff:ff:ff"))
                             + QStringLiteral("garbage\n");
        const QList<NeighbourEntry> entries = NetworkFacts::parseProcNetArp(text);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].ip, QStringLiteral("10.0.0.1"));
        // The parser lower-cases MAC addresses, so the uppercase input compares equal to
        // kRouterMAC.
        QCOMPARE(entries[0].mac, kRouterMAC);
        QCOMPARE(entries[1].ip, QStringLiteral("10.0.0.3"));
    }

    void defaultRouteParsing()
    {
        // docker0 has a nonzero destination. tun0 has a zero destination but different flags. That
        // leaves enp3s0 as the default route, so a zero destination alone does not qualify a row.
        const QString table = QStringLiteral(
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
            "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n"
            "enp3s0\t00000000\t01B2A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
        QCOMPARE(NetworkFacts::defaultRouteInProcNetRoute(table), QStringLiteral("enp3s0"));
        // With only the header and the docker0 row there is no default route, and the result is an
        // empty string.
        QCOMPARE(NetworkFacts::defaultRouteInProcNetRoute(table.section(u'\n', 0, 1)), QString());
    }

    void arpEntriesCarryNames()
    {
        // The helper's answers follow the facts set on this object while it lives, and each slot
        // makes its own.
        FakeNetworkFacts facts;
        homeMachine(facts);
        // Only the router gets a reverse name. The other neighbour is listed with "?".
        facts.reverseNames.insert(QStringLiteral("192.168.178.1"), QStringLiteral("fritz.box"));
        const QList<ArpEntry> entries = RVNetworkHelper::arpTableEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].hostName, QStringLiteral("?"));
        QCOMPARE(entries[1].hostName, QStringLiteral("fritz.box"));
        QCOMPARE(entries[1].hostMAC, kRouterMAC);
        // Listing the table fills in no services or ports.
        QVERIFY(entries[1].hostServices.isEmpty() && entries[1].hostPorts.isEmpty());

        // An unreadable ARP table gives an empty list.
        facts.arpUnreadable = true;
        QVERIFY(RVNetworkHelper::arpTableEntries().isEmpty());
    }

    void interfaceAddresses_data()
    {
        QTest::addColumn<QList<InterfaceAddress>>("interfaces");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("expected");

        const auto lo = iface(QStringLiteral("lo"), QStringLiteral("127.0.0.1"), QString(), true, true);
        const auto wired = iface(QStringLiteral("enp3s0"), QStringLiteral("10.1.1.5"), QStringLiteral("10.1.1.255"));
        const auto wlan = iface(QStringLiteral("wlp2s0"), QStringLiteral("192.168.1.9"), QStringLiteral("192.168.1.255"));
        const auto down = iface(QStringLiteral("eth1"), QStringLiteral("172.16.0.2"), QStringLiteral("172.16.0.255"), false);
        const auto tunnel = iface(QStringLiteral("tun0"), QStringLiteral("10.8.0.2"), QString());
        // The result is address, netmask and broadcast. The interface named by the default route
        // wins even though another usable interface comes earlier.
        QTest::newRow("default route wins") << QList<InterfaceAddress>{lo, wired, wlan} << QStringLiteral("wlp2s0")
                                            << QStringList{QStringLiteral("192.168.1.9"), QStringLiteral("255.255.255.0"),
                                                           QStringLiteral("192.168.1.255")};
        // Without a route, loopback, the down interface and the tunnel without a broadcast are
        // passed over, leaving the wired one.
        QTest::newRow("no route: first up with broadcast")
            << QList<InterfaceAddress>{lo, down, tunnel, wired} << QString()
            << QStringList{QStringLiteral("10.1.1.5"), QStringLiteral("255.255.255.0"), QStringLiteral("10.1.1.255")};
        // A routed interface is taken even without a broadcast address, and the third string is
        // then empty.
        QTest::newRow("routed interface without broadcast")
            << QList<InterfaceAddress>{lo, tunnel, wired} << QStringLiteral("tun0")
            << QStringList{QStringLiteral("10.8.0.2"), QStringLiteral("255.255.255.0"), QString()};
        // Loopback alone gives three empty strings, not an empty list.
        QTest::newRow("only loopback") << QList<InterfaceAddress>{lo} << QString() << QStringList{QString(), QString(), QString()};
    }

    void interfaceAddresses()
    {
        QFETCH(QList<InterfaceAddress>, interfaces);
        QFETCH(QString, route);
        QFETCH(QStringList, expected);
        FakeNetworkFacts facts;
        facts.interfaceList = interfaces;
        facts.routeInterface = route;
        // Only interfaces and route are set here, with no names or ARP text.
        QCOMPARE(RVNetworkHelper::getIPAddress(), expected);
    }

    void hostNameWithPortResolves()
    {
        FakeNetworkFacts facts;
        homeMachine(facts);
        // The port after the colon is cut off before the name is looked up.
        QCOMPARE(RVNetworkHelper::getIPAddressForHostname(QStringLiteral("fritz.box:8080")), QStringLiteral("192.168.178.1"));
        QCOMPARE(RVNetworkHelper::getIPAddressForHostname(QStringLiteral("elsewhere")), QString());
        // A name that does not resolve is never probed, as the zero probe count shows.
        QVERIFY(!RVNetworkHelper::probePort(QStringLiteral("elsewhere")));
        QCOMPARE(facts.probes.load(), 0);
        QVERIFY(RVNetworkHelper::probePort(QStringLiteral("fritz.box")));
        // A name given without a port is probed on port 80 at its resolved address.
        QCOMPARE(facts.lastProbe, QStringLiteral("192.168.178.1:80"));
    }

    void homeTest_data()
    {
        QTest::addColumn<QString>("arpRouterLine");
        QTest::addColumn<QString>("storedMAC");
        QTest::addColumn<QString>("storedBroadcast");
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("probed");

        // The router's row as homeMachine has it, reused by the rows that keep it.
        const QString match = arpLine(QStringLiteral("192.168.178.1"), QStringLiteral("0x2"), kRouterMAC);
        // The answer is home only when the router's ARP MAC equals the stored one. Each of the
        // next three rows spoils that with a different MAC, no row, or an incomplete row, yet
        // still probes once.
        QTest::newRow("matching MAC") << match << kRouterMAC << QStringLiteral("192.168.178.255") << true << true;
        QTest::newRow("other MAC") << arpLine(QStringLiteral("192.168.178.1"), QStringLiteral("0x2"), QStringLiteral("00:1c:4a:0b:01:03"))
                                   << kRouterMAC << QStringLiteral("192.168.178.255") << false << true;
        QTest::newRow("no entry") << QString() << kRouterMAC << QStringLiteral("192.168.178.255") << false << true;
        QTest::newRow("incomplete entry") << arpLine(QStringLiteral("192.168.178.1"), QStringLiteral("0x0"), QStringLiteral("00:00:00:00:00:00"))
                                          << kRouterMAC << QStringLiteral("192.168.178.255") << false << true;
        // An empty stored MAC, or a stored broadcast that differs from the machine's, settles the
        // answer as not home before any probe.
        QTest::newRow("stored MAC empty") << match << QString() << QStringLiteral("192.168.178.255") << false << false;
        QTest::newRow("broadcast changed") << match << kRouterMAC << QStringLiteral("192.168.0.255") << false << false;
    }

    void homeTest()
    {
        QFETCH(QString, arpRouterLine);
        QFETCH(QString, storedMAC);
        QFETCH(QString, storedBroadcast);
        QFETCH(bool, home);
        QFETCH(bool, probed);
        FakeNetworkFacts facts;
        homeMachine(facts);
        // Replaces homeMachine's ARP text so the router row is the only data row, or there is
        // none.
        facts.arpText = kArpHeader + arpRouterLine;
        auto location = homeLocation();
        location->setMacaddress(storedMAC);
        location->setBroadcastaddress(storedBroadcast);

        // Compares the machine's facts against the location's stored broadcast and router MAC.
        QCOMPARE(RVNetworkHelper::isDeviceInLocalSubnetAndRoutersMACAddressUsePreferences(location), home);
        // The probe counter shows whether the router was contacted.
        QCOMPARE(facts.probes.load(), probed ? 1 : 0);
        if (!probed) {
            // Decided before the network is asked anything.
            QCOMPARE(facts.lookups.load(), 0);
            QCOMPARE(facts.arpReads.load(), 0);
        }
    }

    void homeLocationOfHost()
    {
        FakeNetworkFacts facts;
        homeMachine(facts);
        // The result pairs the machine's broadcast address with the router's MAC from ARP.
        QCOMPARE(RVNetworkHelper::getHomeLocationForHost(QStringLiteral("fritz.box")),
                 (HomeLocation{QStringLiteral("192.168.178.255"), kRouterMAC}));
        // A host that does not resolve gives an empty pair.
        QCOMPARE(RVNetworkHelper::getHomeLocationForHost(QStringLiteral("unknown.host")), HomeLocation{});

        facts.arpText = kArpHeader;
        // With no ARP row the broadcast is still returned, and the MAC is empty.
        QCOMPARE(RVNetworkHelper::getHomeLocationForHost(QStringLiteral("fritz.box")),
                 (HomeLocation{QStringLiteral("192.168.178.255"), QString()}));

        // Only a complete pair is stored.
        auto location = QVPreferences::initWithProfileID(1);
        location->setHostName(QStringLiteral("fritz.box"));
        // The ARP table is still empty from above, so nothing is stored.
        RVNetworkHelper::assignHomeLoactionForPreferences(location);
        QCOMPARE(location->macaddress(), QString());
        // Restoring the full facts lets the second call store both values.
        homeMachine(facts);
        RVNetworkHelper::assignHomeLoactionForPreferences(location);
        QCOMPARE(location->macaddress(), kRouterMAC);
        QCOMPARE(location->broadcastaddress(), QStringLiteral("192.168.178.255"));

        facts.interfaceList.clear();
        // Without interfaces there is no broadcast, so the pair comes back empty even though the
        // host resolves.
        QCOMPARE(RVNetworkHelper::getHomeLocationForHost(QStringLiteral("fritz.box")), HomeLocation{});
    }

    void remoteAccessFollowsHomeTest_data()
    {
        QTest::addColumn<bool>("autoRemote");
        QTest::addColumn<bool>("atHome");
        QTest::addColumn<bool>("remoteBefore");
        QTest::addColumn<bool>("remoteAfter");
        // With automatic remote access, remote access ends up on exactly when away. In manual mode
        // the value set before is left as it was.
        QTest::newRow("automatic, at home") << true << true << true << false;
        QTest::newRow("automatic, away") << true << false << false << true;
        QTest::newRow("manual, away") << false << false << false << false;
        QTest::newRow("manual, at home, remote chosen") << false << true << true << true;
    }

    void remoteAccessFollowsHomeTest()
    {
        QFETCH(bool, autoRemote);
        QFETCH(bool, atHome);
        QFETCH(bool, remoteBefore);
        QFETCH(bool, remoteAfter);
        FakeNetworkFacts facts;
        homeMachine(facts);
        // Removing the router's ARP row makes the home test fail.
        if (!atHome)
            facts.arpText = kArpHeader;
        auto location = homeLocation();
        // Remote host, user and password are all given, since without a remote host and user
        // remote access is not set up.
        location->setRemoteHostName(QStringLiteral("box.example.net"));
        location->setRemoteUserName(QStringLiteral("remote"));
        location->setRemotePassWord(QStringLiteral("pw"));
        location->setAutoRemoteAccess(autoRemote);
        location->setRemoteAccess(remoteBefore);
        // Definitions already known: no router request here.
        location->setConfigDefinition({{QStringLiteral("ProduktName"), QStringLiteral("Box")}});

        // Runs the home test for the location, and the rows show remoteAccess changed only when
        // automatic remote access is on.
        RVBoxSystemHelper::checkNetworkEnvironmentForConfiguration(location);
        QCOMPARE(location->remoteAccess(), remoteAfter);
    }
};

QTEST_GUILESS_MAIN(HomeNetworkTest)
#include "tst_homenetwork.moc"
