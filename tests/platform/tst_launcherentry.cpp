/*
 * Checks that LauncherEntry's badge reaches the dock correctly, using a test dock that listens on
 * a bus and emits updated with the entry's name and its property map. The badge test maps each
 * label to the count and count-visible it must produce. badgeOnlyWhileAllowed checks that
 * disallowing hides the count while new labels are still kept, and that allowing again shows the
 * last one. Each test closes the bus connection named "dock" at its end.
 */
#include "LauncherDock.h"
#include "LauncherEntry.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

using namespace quorvel;

class TestLauncherEntry : public QObject
{
    Q_OBJECT

private slots:
    void badge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("visible");
        QTest::newRow("count") << QStringLiteral("12") << qint64(12) << true;
        // "0" is a number and so stays visible; only an empty, null or non-numeric label hides the
        // badge, and then the count reported is 0.
        QTest::newRow("zero is shown") << QStringLiteral("0") << qint64(0) << true;
        QTest::newRow("empty hides") << QString(QLatin1String("")) << qint64(0) << false;
        QTest::newRow("null hides") << QString() << qint64(0) << false;
        QTest::newRow("not a number hides") << QStringLiteral("new") << qint64(0) << false;
    }

    void badge()
    {
        QFETCH(QString, text);
        QFETCH(qint64, count);
        QFETCH(bool, visible);
        quorvel::test::LauncherDock dock;
        QVERIFY(dock.bus.isConnected());
        QVERIFY(dock.listen());
        QSignalSpy spy(&dock, &quorvel::test::LauncherDock::updated);

        QVERIFY(LauncherEntry::setBadgeLabel(text));
        QVERIFY(spy.wait(quorvel::test::hangMs));
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("application://quorvel.desktop"));
        const QVariantMap properties = spy.first().at(1).toMap();
        QCOMPARE(properties.value(QStringLiteral("count-visible")).toBool(), visible);
        QCOMPARE(properties.value(QStringLiteral("count")).toLongLong(), count);
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    }

    void badgeOnlyWhileAllowed()
    {
        quorvel::test::LauncherDock dock;
        QVERIFY(dock.listen());
        QSignalSpy spy(&dock, &quorvel::test::LauncherDock::updated);
        // Returns the count when it is visible and -1 when hidden; takeFirst consumes the signal
        // so the next spy.wait checks a new update.
        const auto visibleCount = [&spy]() -> qint64 {
            const QVariantMap properties = spy.takeFirst().at(1).toMap();
            return properties.value(QStringLiteral("count-visible")).toBool()
                ? properties.value(QStringLiteral("count")).toLongLong() : -1;
        };

        QVERIFY(LauncherEntry::setBadgeLabel(QStringLiteral("3")));
        QVERIFY(spy.wait(quorvel::test::hangMs));
        QCOMPARE(visibleCount(), qint64(3));

        // Kept out of the dock: the shown count goes away and new counts stay hidden.
        QVERIFY(LauncherEntry::setBadgeAllowed(false));
        QVERIFY(!LauncherEntry::isBadgeAllowed());
        QVERIFY(spy.wait(quorvel::test::hangMs));
        QCOMPARE(visibleCount(), qint64(-1));
        // Set while disallowed, this label must stay hidden now and show once allowed again below.
        QVERIFY(LauncherEntry::setBadgeLabel(QStringLiteral("5")));
        QVERIFY(spy.wait(quorvel::test::hangMs));
        QCOMPARE(visibleCount(), qint64(-1));

        // Back in the dock: the last count shows again.
        QVERIFY(LauncherEntry::setBadgeAllowed(true));
        QVERIFY(spy.wait(quorvel::test::hangMs));
        QCOMPARE(visibleCount(), qint64(5));
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    }
};

QTEST_GUILESS_MAIN(TestLauncherEntry)
#include "tst_launcherentry.moc"
