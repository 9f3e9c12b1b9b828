/*
 * Checks how a stored menu-and-dock setting becomes a pair of flags, one for the status item and
 * one for the dock icon. Each value is decoded directly and again after a round trip through the
 * standard defaults. A final test checks that, without a tray, the stored state is replaced.
 */
#include "MenuDockState.h"
#include "UserDefaults.h"

#include <QTest>

using namespace quorvel;

class TestMenuDockState : public QObject
{
    Q_OBJECT

private slots:
    void storedValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("statusItem");
        QTest::addColumn<bool>("dockIcon");

        // In this table only the integers 0, 1 and 2 pick a layout, and an absent value gives
        // both. Every other value, including out-of-range numbers, flags and fractions, gives
        // neither.
        QTest::newRow("0: status item only") << QVariant(0) << true << false;
        QTest::newRow("1: dock icon only") << QVariant(1) << false << true;
        QTest::newRow("2: both") << QVariant(2) << true << true;
        QTest::newRow("absent: both") << QVariant() << true << true;
        QTest::newRow("3: neither") << QVariant(3) << false << false;
        QTest::newRow("-1: neither") << QVariant(-1) << false << false;
        // 2 to the 33rd is 8589934592, which is beyond a 32-bit int. Truncated to 32 bits it would
        // be 0, meaning status item only, so the expected neither shows that the full value is
        // judged.
        QTest::newRow("large: neither") << QVariant(qint64(1) << 33) << false << false;
        // Text that holds a number is read as that number, so "1" behaves like 1.
        QTest::newRow("number as text") << QVariant(QStringLiteral("1")) << false << true;
        QTest::newRow("other text: neither") << QVariant(QStringLiteral("dock")) << false << false;
        QTest::newRow("flag: neither") << QVariant(true) << false << false;
        QTest::newRow("fraction: neither") << QVariant(1.5) << false << false;
    }

    void storedValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, statusItem);
        QFETCH(bool, dockIcon);
        QCOMPARE(MenuDockState::fromValue(stored), (MenuDockState{statusItem, dockIcon}));

        // The same through a real defaults file.
        UserDefaults::standard().setValue(QStringLiteral("MENU_DOCK_STATE"), stored);
        // Resetting the standard defaults object makes fromDefaults read the value that was just
        // written back through storage, not through the object that wrote it.
        UserDefaults::resetStandard();
        QCOMPARE(MenuDockState::fromDefaults(), (MenuDockState{statusItem, dockIcon}));
    }

    void withoutTrayDockOnly_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("status item only") << 0;
        QTest::newRow("dock icon only") << 1;
        QTest::newRow("both") << 2;
        QTest::newRow("neither") << 3;
    }

    void withoutTrayDockOnly()
    {
        QFETCH(int, stored);
        const MenuDockState state = MenuDockState::fromValue(stored);
        QCOMPARE(state.forTray(true), state);
        // With a tray, any state is kept unchanged. Without one, every stored state, neither
        // included, becomes dock icon only.
        QCOMPARE(state.forTray(false), (MenuDockState{false, true}));
    }
};

QTEST_GUILESS_MAIN(TestMenuDockState)
#include "tst_menudockstate.moc"
