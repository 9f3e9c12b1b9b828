/*
 * Tests the QVStatusMenu status item through its life: a placeholder before alloc_status_item, the
 * real item afterwards, and nothing after release_status_item. Most checks compare the whole
 * StatusItem snapshot with item() and count statusItemChanged emissions. The image and title
 * follow the most recent of setStatusItemState and setStatusItemTitle, and statusFrame resets the
 * item in place. The last tests check that setters called on a worker thread take effect on the
 * main thread and that sharedInstance returns one object.
 */
#include "QVStatusMenu.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace quorvel;

namespace {

StatusItem item(const QString &image, const QString &title, int length)
{
    // Builds the expected snapshot; only image, title and length vary between cases, and the other
    // three fields are the same in every expectation.
    return StatusItem { image, QStringLiteral("fritzboxw"), title, length, true, true };
}

} // namespace

// Needed so StatusItem can be a QTest column type and pass through QFETCH.
Q_DECLARE_METATYPE(StatusItem)

class TestStatusMenu : public QObject
{
    Q_OBJECT

private:
    // Passed to alloc_status_item; theMenu() is expected to hand back this same object.
    QObject m_menu;

private slots:
    void lengthForTitle()
    {
        // The expected lengths fit 30 plus 8 per character for a non-empty title (1 character
        // gives 38, 2 give 46, 4 give 62 in title_data), and 25 for no title.
        QCOMPARE(QVStatusMenu::lengthForTitle(QString()), 25);
        QCOMPARE(QVStatusMenu::lengthForTitle(QStringLiteral("12")), 46);
        QCOMPARE(QVStatusMenu::lengthForTitle(QStringLiteral("1")), 38);
    }

    void beforeAllocNothingShows()
    {
        QVStatusMenu menu;
        QSignalSpy changed(&menu, &QVStatusMenu::statusItemChanged);
        QVERIFY(menu.hasStatusItem());
        QVERIFY(!menu.isInStatusBar());

        // The placeholder takes the calls, but nothing reaches the status bar or the menu.
        QVERIFY(menu.setStatusItemState(true));
        QVERIFY(menu.setStatusItemTitle(QStringLiteral("3")));
        QVERIFY(menu.itemState());
        QCOMPARE(changed.count(), 0);
        // Although the placeholder accepted state true, the connection entry is not checked yet.
        QVERIFY(!menu.connectionEntryChecked());
        QVERIFY(!menu.isInStatusBar());

        // The real item starts afresh, whatever the placeholder was given.
        QVERIFY(menu.alloc_status_item(&m_menu));
        QCOMPARE(changed.count(), 1);
        QVERIFY(menu.isInStatusBar());
        QCOMPARE(menu.theMenu(), &m_menu);
        // The state true and title "3" given to the placeholder are not carried over: the first
        // snapshot has the disconnected image, no title and length 25.
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxg"), QString(), 25));
    }

    void title_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("title");
        QTest::addColumn<StatusItem>("expected");
        // With a counter title the same image appears whether connected or not, because title()
        // sets the title after the state.
        QTest::newRow("counter") << true << QStringLiteral("12")
                                 << item(QStringLiteral("fritzboxr"), QStringLiteral("12"), 46);
        QTest::newRow("counter while disconnected")
            << false << QStringLiteral("3") << item(QStringLiteral("fritzboxr"), QStringLiteral("3"), 38);
        QTest::newRow("long counter") << true << QStringLiteral("1234")
                                      << item(QStringLiteral("fritzboxr"), QStringLiteral("1234"), 62);
        // Each clearing row first had "77" set, so these rows show that "0", an empty and a null
        // title all remove a previous counter; the image then depends on the connection state.
        QTest::newRow("0 clears, connected")
            << true << QStringLiteral("0") << item(QStringLiteral("fritzboxb"), QString(), 25);
        QTest::newRow("0 clears, disconnected")
            << false << QStringLiteral("0") << item(QStringLiteral("fritzboxg"), QString(), 25);
        QTest::newRow("empty clears") << true << QString(QLatin1String(""))
                                      << item(QStringLiteral("fritzboxb"), QString(), 25);
        QTest::newRow("null clears") << false << QString() << item(QStringLiteral("fritzboxg"), QString(), 25);
    }

    void title()
    {
        QFETCH(bool, connected);
        QFETCH(QString, title);
        QFETCH(StatusItem, expected);
        QVStatusMenu menu;
        QVERIFY(menu.alloc_status_item(&m_menu));
        QVERIFY(menu.setStatusItemState(connected));
        QVERIFY(menu.setStatusItemTitle(QStringLiteral("77")));
        QVERIFY(menu.setStatusItemTitle(title));
        QCOMPARE(*menu.statusItem(), expected);
        QCOMPARE(menu.connectionEntryChecked(), connected);
    }

    void stateKeepsTheCounter()
    {
        QVStatusMenu menu;
        QVERIFY(menu.alloc_status_item(&m_menu));
        QSignalSpy ticked(&menu, &QVStatusMenu::connectionEntryCheckedChanged);
        QVERIFY(menu.setStatusItemState(true));
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxb"), QString(), 25));
        // Switching to connected emits connectionEntryCheckedChanged exactly once.
        QCOMPARE(ticked.count(), 1);
        QVERIFY(menu.connectionEntryChecked());

        // Order matters: title_data sets the state before the title and gets the counter image
        // even when disconnected, while here the state set after the title shows the disconnected
        // image.
        QVERIFY(menu.setStatusItemTitle(QStringLiteral("12")));
        // Disconnected: the counter text stays, the picture says not connected.
        QVERIFY(menu.setStatusItemState(false));
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxg"), QStringLiteral("12"), 46));
        QVERIFY(!menu.connectionEntryChecked());
        // Connected again: the counter picture is back.
        QVERIFY(menu.setStatusItemState(true));
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxr"), QStringLiteral("12"), 46));
        QVERIFY(menu.connectionEntryChecked());
        // Clearing the counter restores the connection picture.
        QVERIFY(menu.setStatusItemTitle(QStringLiteral("0")));
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxb"), QString(), 25));
    }

    void statusFrameResetsTheItem_data()
    {
        QTest::addColumn<bool>("withView");
        QTest::addColumn<QRect>("expected");
        // With a frame provider statusFrame returns its rectangle; without one it returns an
        // all-zero QRect.
        QTest::newRow("view knows its place") << true << QRect(1800, 0, 46, 24);
        QTest::newRow("no view") << false << QRect(0, 0, 0, 0);
    }

    void statusFrameResetsTheItem()
    {
        QFETCH(bool, withView);
        QFETCH(QRect, expected);
        QVStatusMenu menu;
        if (withView)
            menu.setFrameProvider([] { return QRect(1800, 0, 46, 24); });
        QVERIFY(menu.alloc_status_item(&m_menu));
        QVERIFY(menu.setStatusItemState(true));
        QVERIFY(menu.setStatusItemTitle(QStringLiteral("12")));
        // The item stays in the status bar throughout: one change, never a removal in between.
        QList<bool> inStatusBarAtEachChange;
        // Records isInStatusBar at every emission, so a removal and re-adding during the reset
        // would show up as extra entries or a false.
        connect(&menu, &QVStatusMenu::statusItemChanged, this,
            [&] { inStatusBarAtEachChange << menu.isInStatusBar(); });

        QCOMPARE(menu.statusFrame(), expected);
        QCOMPARE(inStatusBarAtEachChange, QList<bool> { true });
        // Even though the state was set to connected, the reset item shows the disconnected image
        // with no title and length 25.
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxg"), QString(), 25));
        QVERIFY(menu.isInStatusBar());
        QCOMPARE(menu.theMenu(), &m_menu);
    }

    void releasedItemTakesNoCalls()
    {
        QVStatusMenu menu;
        QVERIFY(menu.alloc_status_item(&m_menu));
        QSignalSpy changed(&menu, &QVStatusMenu::statusItemChanged);
        menu.release_status_item();
        // Release emits one change; afterwards both setters return false while itemState keeps the
        // last accepted value.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!menu.hasStatusItem());
        QVERIFY(!menu.isInStatusBar());
        QVERIFY(!menu.statusItem().has_value());
        QVERIFY(!menu.setStatusItemState(true));
        QVERIFY(menu.itemState()); // the state is still remembered
        QVERIFY(!menu.setStatusItemTitle(QStringLiteral("4")));
        QVERIFY(menu.alloc_status_item(&m_menu));
        // Allocating again after a release starts from the fresh snapshot.
        QCOMPARE(*menu.statusItem(), item(QStringLiteral("fritzboxg"), QString(), 25));
    }

    void callsFromAWorkerThreadAreHandedToTheMainThread()
    {
        QVStatusMenu menu;
        QVERIFY(menu.alloc_status_item(&m_menu));
        QThread *changedOn = nullptr;
        connect(
            &menu, &QVStatusMenu::statusItemChanged, this, [&changedOn] { changedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        bool accepted = false;
        std::unique_ptr<QThread> worker(QThread::create([&menu, &accepted] {
            // Both setters return true on the worker even though the change is applied later on
            // the main thread.
            accepted = menu.setStatusItemState(true) && menu.setStatusItemTitle(QStringLiteral("5"));
        }));
        worker->start();
        // Bounds the wait to 5000 ms so a blocked worker fails the test instead of hanging it.
        QVERIFY(worker->wait(5000));
        QVERIFY(accepted);
        // QTRY_COMPARE spins the main event loop until the handed-over change has arrived.
        QTRY_COMPARE(menu.statusItem()->title, QStringLiteral("5"));
        // The emission happened on the test's main thread, not on the worker.
        QCOMPARE(changedOn, QThread::currentThread());
        QCOMPARE(menu.statusItem()->image, QStringLiteral("fritzboxr"));
    }

    void sharedInstanceIsOne() { QCOMPARE(&QVStatusMenu::sharedInstance(), &QVStatusMenu::sharedInstance()); }
};

QTEST_GUILESS_MAIN(TestStatusMenu)
#include "tst_statusmenu.moc"
