#include "NetworkFacts.h"
#include "NetworkReachability.h"
#include "Timeouts.h"

#include <QNetworkInformation>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace quorvel;

namespace {

// Names answered from a table; a name listed as stalled blocks its lookup until released.
class TableFacts final : public NetworkFacts
{
public:
    TableFacts() { NetworkFacts::setCurrent(this); }
    // A lookup its caller gave up on still reads the table once released: it ends first.
    ~TableFacts() override
    {
        NetworkFacts::setCurrent(nullptr);
        release();
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_lookups == 0; });
    }
    TableFacts(const TableFacts &) = delete;
    TableFacts &operator=(const TableFacts &) = delete;

    QList<InterfaceAddress> interfaces() const override { return {}; }
    QString defaultRouteInterface() const override { return networkUp ? QStringLiteral("eth0") : QString(); }
    Result<QList<NeighbourEntry>> neighbours() const override { return QList<NeighbourEntry>(); }
    QString resolveIPv4(const QString &host) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_lookups;
        if (host == stalled)
            m_released.wait(lock, [this] { return m_open; });
        const QString address = names.value(host);
        --m_lookups;
        m_released.notify_all();
        return address;
    }

    int lookupsUnderway() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lookups;
    }
    QString reverseLookup(const QString &) const override { return {}; }
    bool probeTcp(const QString &, quint16, int) const override { return false; }
    bool anyNetworkUp() const override { return networkUp; }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

    QMap<QString, QString> names;
    QString stalled;
    bool networkUp = true;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    bool m_open = false;
    mutable int m_lookups = 0;
};

} // namespace

class TestNetworkReachability : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Timeouts::restoreDefaults(); }

    // The machine's own resolver: loopback names need no network at all.
    void systemHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("loopback address") << "127.0.0.1" << true;
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("with a port") << "127.0.0.1:49000" << true;
        QTest::newRow("reserved invalid name") << "quorvel-router.invalid" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
    }

    void systemHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, reachable);
        // A resolver that cannot be reached must not hold the test up for long; a name that
        // resolves gets a bound no busy machine reaches.
        Timeouts::resolveMs = reachable ? quorvel::test::hangMs : 3000;
        NetworkReachability reachability;
        QCOMPARE(reachability.isReachableWithoutConnection(host), reachable);
    }

    void networkMustBeUp_data()
    {
        QTest::addColumn<bool>("networkUp");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("router, network up") << true << "fritz.box" << true;
        QTest::newRow("router, network down") << false << "fritz.box" << false;
        QTest::newRow("unknown name, network up") << true << "nowhere.invalid" << false;
        QTest::newRow("loopback, network down") << false << "127.0.0.1" << true;
    }

    void networkMustBeUp()
    {
        QFETCH(bool, networkUp);
        QFETCH(QString, host);
        QFETCH(bool, reachable);
        TableFacts facts;
        facts.networkUp = networkUp;
        facts.names.insert(QStringLiteral("fritz.box"), QStringLiteral("192.168.178.1"));
        facts.names.insert(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
        NetworkReachability reachability;
        QCOMPARE(reachability.isReachableWithoutConnection(host), reachable);
    }

    // Only a known disconnection counts as no network: without a network-state service the state
    // is unknown, and errors about the router must still reach the user.
    void unknownNetworkStateCountsAsUp_data()
    {
        QTest::addColumn<QNetworkInformation::Reachability>("state");
        QTest::addColumn<bool>("up");
        using R = QNetworkInformation::Reachability;
        QTest::newRow("unknown (no service)") << R::Unknown << true;
        QTest::newRow("disconnected") << R::Disconnected << false;
        QTest::newRow("local network") << R::Local << true;
        QTest::newRow("site") << R::Site << true;
        QTest::newRow("online") << R::Online << true;
    }

    void unknownNetworkStateCountsAsUp()
    {
        QFETCH(QNetworkInformation::Reachability, state);
        QFETCH(bool, up);
        QCOMPARE(NetworkFacts::networkUpFor(state), up);
    }

    void stalledLookupGivesUpInTime()
    {
        TableFacts facts;
        facts.names.insert(QStringLiteral("fritz.box"), QStringLiteral("192.168.178.1"));
        facts.stalled = QStringLiteral("fritz.box");
        Timeouts::resolveMs = 50;
        NetworkReachability reachability;
        // Without the limit this call would wait until the lookup is released below.
        QVERIFY(!reachability.isReachableWithoutConnection(QStringLiteral("fritz.box")));
        // The abandoned lookup is still waiting (it has read the stalled name before this changes).
        QTRY_COMPARE(facts.lookupsUnderway(), 1);
        facts.stalled.clear();
        // Only a hang fails now: the lookup itself answers at once.
        Timeouts::resolveMs = quorvel::test::hangMs;
        QVERIFY(reachability.isReachableWithoutConnection(QStringLiteral("fritz.box")));
    }

    void watchKeepsItsHost()
    {
        NetworkReachability reachability;
        std::unique_ptr<HostWatch> watch = reachability.watchHost(QStringLiteral("fritz.box"));
        QCOMPARE(watch->host(), QStringLiteral("fritz.box"));
        QSignalSpy changes(watch.get(), &HostWatch::reachabilityChanged);
        // Where no backend loads (a container) starting only logs that; stopping twice is fine.
        watch->start();
        watch->start();
        watch->stop();
        watch->stop();
        QCOMPARE(changes.size(), 0);
        QCOMPARE(NetworkReachability::loadBackend(), QNetworkInformation::instance() != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestNetworkReachability)
#include "tst_networkreachability.moc"
