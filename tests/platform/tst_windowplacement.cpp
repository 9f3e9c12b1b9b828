/*
 * Tests how windows are placed inside the usable screen area. Pure functions take a frame and the
 * usable area and are checked against fixed rectangles. frameInUserSpace only corrects the
 * vertical position, and fitFrame shrinks and shifts a frame to fit. cascadeFrame steps a frame 28
 * pixels away from other windows, and shownFrame gives the frame for a first opening or a saved
 * frame. Widget tests then call keepGeometry on real windows, which keeps their frame in
 * UserDefaults under geometryKey(name); each first resets the defaults domain so that earlier
 * tests leave nothing behind. resetToUserSpaceForWindow is checked to bring a shown window back
 * inside its screen.
 */
#include "UserDefaults.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace quorvel;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void frameInUserSpace_data()
    {
        // Each row gives a frame, the usable area and the frame expected back.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        // A panel of 28 pixels at the top: the usable area starts below it.
        const QRect belowPanel(0, 28, 1920, 1052);
        QTest::newRow("inside: left alone") << QRect(100, 100, 400, 300) << screen << QRect(100, 100, 400, 300);
        QTest::newRow("touching both edges") << QRect(0, 0, 400, 1080) << screen << QRect(0, 0, 400, 1080);
        // Only the vertical edges are enforced: a frame 50 rows above the top moves down to row 0,
        // with its x and size unchanged.
        QTest::newRow("above the top") << QRect(100, -50, 400, 300) << screen << QRect(100, 0, 400, 300);
        QTest::newRow("under the top panel") << QRect(100, 10, 400, 300) << belowPanel << QRect(100, 28, 400, 300);
        // The frame would reach row 1199 on a 1080-row screen, so it moves up until its bottom is
        // the last row: 1080 - 300 = 780.
        QTest::newRow("below the bottom") << QRect(100, 900, 400, 300) << screen << QRect(100, 780, 400, 300);
        // Too tall for the screen: the edge that was crossed first decides.
        QTest::newRow("too tall, top inside") << QRect(5, 500, 400, 2000) << screen << QRect(5, -920, 400, 2000);
        // The top is already above the screen, so the top edge decides and is set to 0, whatever
        // then lies below.
        QTest::newRow("too tall, top above") << QRect(5, -10, 400, 2000) << screen << QRect(5, 0, 400, 2000);
        // x -300 is left alone, since only the vertical position is corrected.
        QTest::newRow("only vertical") << QRect(-300, 100, 400, 300) << screen << QRect(-300, 100, 400, 300);
        // A second screen below the first: its own origin counts, not just its height.
        const QRect second(0, 1080, 1920, 1080);
        QTest::newRow("inside a lower screen") << QRect(100, 1500, 400, 300) << second << QRect(100, 1500, 400, 300);
        // This screen starts at row 1080, so a top at 1000 moves to 1080, even though 1000 is less
        // than the screen's height.
        QTest::newRow("above a lower screen's top")
            << QRect(100, 1000, 400, 300) << second << QRect(100, 1080, 400, 300);
        // The lower screen's last row is 2159, so the 300-row frame ends there with its top at
        // 2160 - 300 = 1860.
        QTest::newRow("below a lower screen") << QRect(100, 2000, 400, 300) << second << QRect(100, 1860, 400, 300);
    }

    void frameInUserSpace()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::frameInUserSpace(frame, available), expected);
    }

    void fitFrame_data()
    {
        // Each row gives a frame, the window's least size (an invalid QSize where none is set) and
        // the frame expected inside a usable area at 0,24 of 1024x576.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        // 1024x600 with a panel of 24 at the top.
        QTest::newRow("inside") << QRect(100, 100, 400, 300) << QSize() << QRect(100, 100, 400, 300);
        // The frame would end at row 619, past the last usable row 599, so it moves up to 600 -
        // 420 = 180 at the same size.
        QTest::newRow("frame ends below the bottom")
            << QRect(300, 200, 400, 420) << QSize() << QRect(300, 180, 400, 420);
        // 650 rows exceed the 576 usable ones, so the height becomes 576 and the top goes to 24,
        // below the panel, keeping the title bar on screen.
        QTest::newRow("taller than the screen: shrunk, title bar inside")
            << QRect(20, 0, 980, 650) << QSize() << QRect(20, 24, 980, 576);
        QTest::newRow("wider and taller: both shrink")
            << QRect(-50, -50, 1300, 900) << QSize() << QRect(0, 24, 1024, 576);
        // The frame would end at column 1299, so x becomes 1024 - 400 = 624.
        QTest::newRow("right of the screen") << QRect(900, 100, 400, 300) << QSize() << QRect(624, 100, 400, 300);
        QTest::newRow("left of the screen") << QRect(-120, 100, 400, 300) << QSize() << QRect(0, 100, 400, 300);
        // A least height of 640 is more than the 576 usable rows, so the height stops at 640 with
        // the top left kept at 0,24, and the frame runs past the bottom; the 980 width fits and is
        // kept.
        QTest::newRow("no smaller than its minimum, top left kept")
            << QRect(0, 24, 980, 700) << QSize(500, 640) << QRect(0, 24, 980, 640);
    }

    void fitFrame()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fitFrame(frame, QRect(0, 24, 1024, 576), minimum), expected);
    }

    void cascadeFrame_data()
    {
        QTest::addColumn<QRect>("frame");
        // others are the frames of windows already shown; minimum is the least size of the window
        // being placed.
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        // A 400x300 frame centred in the usable area: 312 = (1024 - 400) / 2 and 162 = 24 + (576 -
        // 300) / 2.
        const QRect centred(312, 162, 400, 300);
        QTest::newRow("alone") << centred << QList<QRect>() << QSize() << centred;
        QTest::newRow("far from the other") << centred << QList<QRect>{QRect(0, 24, 200, 200)} << QSize() << centred;
        // A frame on the same spot as another moves 28 pixels right and down.
        QTest::newRow("on the same spot") << centred << QList<QRect>{centred} << QSize() << centred.translated(28, 28);
        // A window 10 to the left and 12 lower still counts as on the same spot, and the step is
        // taken from this frame's own position.
        QTest::newRow("near the same spot") << centred << QList<QRect>{centred.translated(-10, 12)} << QSize()
                                            << centred.translated(28, 28);
        // The first step lands on the second window, so a second step of 28 gives 56.
        QTest::newRow("two on the way") << centred << QList<QRect>{centred, centred.translated(28, 28)} << QSize()
                                        << centred.translated(56, 56);
        // The caller list filling the height of a small screen, and a second window on its spot:
        // moved down, it gives up its lower part.
        const QRect tall(22, 24, 980, 576);
        // Moved to 50,52, the frame would pass the usable area, so it is cut to 1024 - 50 = 974
        // wide and 600 - 52 = 548 tall, which is still above the 400x300 least size.
        QTest::newRow("moved window shrinks") << tall << QList<QRect>{tall} << QSize(400, 300)
                                              << QRect(50, 52, 974, 548);
        // When the least size equals the whole frame, it cannot be cut, and the frame goes to the
        // usable area's top left corner instead.
        QTest::newRow("cannot shrink: from the top left corner")
            << tall << QList<QRect>{tall} << QSize(980, 576) << QRect(0, 24, 980, 576);
    }

    void cascadeFrame()
    {
        QFETCH(QRect, frame);
        QFETCH(QList<QRect>, others);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::cascadeFrame(frame, others, QRect(0, 24, 1024, 576), minimum), expected);
    }

    // Screens of several sizes (with a panel at the top or bottom), the window's first opening or
    // a saved frame from another screen: the frame always lies inside, its title bar shown.
    void shownFrame_data()
    {
        // Each row gives the usable area, the frame, whether this is the first opening, the least
        // size and the expected frame.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("firstOpening");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect small(0, 24, 1024, 576);
        // On a first opening, the 650-row frame is cut to 576 rows and centred across the width at
        // (1024 - 980) / 2 = 22.
        QTest::newRow("1024x600, first opening taller than the screen")
            << small << QRect(0, 0, 980, 650) << true << QSize(600, 400) << QRect(22, 24, 980, 576);
        // Even a least height of 620 gives way to the 576 usable rows; the 990 width is centred at
        // (1024 - 990) / 2 = 17.
        QTest::newRow("1024x600, first opening whose least size is more than the screen")
            << small << QRect(0, 0, 990, 640) << true << QSize(990, 620) << QRect(17, 24, 990, 576);
        // A saved 1200x800 frame larger than the small screen is cut to the whole usable area.
        QTest::newRow("1024x600, saved on a large screen") << small << QRect(300, 200, 1200, 800) << false
                                                           << QSize(600, 400) << QRect(0, 24, 1024, 576);
        // The saved top at -40 is above the usable area, so it moves down to 24, below the panel,
        // at the same size.
        QTest::newRow("1024x600, saved with its title bar above the screen")
            << small << QRect(100, -40, 800, 500) << false << QSize() << QRect(100, 24, 800, 500);
        // The saved frame ends at column 1499 and row 899, so it shifts to 1024 - 600 = 424 and
        // 600 - 400 = 200 at its own size.
        QTest::newRow("1024x600, saved off the lower right corner")
            << small << QRect(900, 500, 600, 400) << false << QSize() << QRect(424, 200, 600, 400);
        QTest::newRow("1024x600, saved and fitting") << small << QRect(40, 60, 700, 400) << false << QSize()
                                                     << QRect(40, 60, 700, 400);
        // The bottom panel leaves 690 rows, so the 700-row frame is cut to 690 at row 0 and
        // centred at (1280 - 980) / 2 = 150.
        QTest::newRow("1280x720, panel at the bottom, first opening")
            << QRect(0, 0, 1280, 690) << QRect(0, 0, 980, 700) << true << QSize(600, 400) << QRect(150, 0, 980, 690);
        // A least size larger than the screen does not stop the frame from being cut to 800x600.
        QTest::newRow("800x600 without panels, saved, least size more than the screen")
            << QRect(0, 0, 800, 600) << QRect(0, 0, 900, 700) << false << QSize(850, 650) << QRect(0, 0, 800, 600);
        // The second screen starts at column 1920, so x 200 from the first screen moves to that
        // edge while y 100 is kept.
        QTest::newRow("second screen to the right, saved on the first")
            << QRect(1920, 0, 1024, 600) << QRect(200, 100, 700, 400) << false << QSize() << QRect(1920, 100, 700, 400);
    }

    void shownFrame()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QFETCH(bool, firstOpening);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        // The same flag fills both boolean parameters; the result must also lie wholly inside the
        // usable area.
        const QRect shown = WindowPlacement::shownFrame(frame, firstOpening, firstOpening, available, minimum);
        QCOMPARE(shown, expected);
        QVERIFY(available.contains(shown));
    }

    // A window whose layout needs more than the screen (a large font on a small screen) asks for
    // no more than the screen: a window manager would otherwise push its title bar off the top.
    void leastSizeBeyondTheScreenIsLowered()
    {
        // Starts from empty defaults so that no kept frame from an earlier test applies.
        UserDefaults::standard().resetDomain();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        // A least size 100 wider and 80 taller than the usable area, as a large font could ask
        // for.
        window.setMinimumSize(available.width() + 100, available.height() + 80);
        WindowPlacement::keepGeometry(&window, QStringLiteral("large font"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(available.contains(window.frameGeometry()));
        // After keepGeometry and show, the least size must not exceed the usable area in either
        // direction.
        QVERIFY(window.minimumWidth() <= available.width());
        QVERIFY(window.minimumHeight() <= available.height());
    }

    // Placed at its first show: inside the screen, shrunk to it, away from the other window.
    void firstShowPlacesInsideAndAway()
    {
        UserDefaults::standard().resetDomain();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget first;
        // Half the usable area, so the frame fits and a cascade step has room.
        first.resize(available.width() / 2, available.height() / 2);
        WindowPlacement::keepGeometry(&first, QStringLiteral("first"));
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first, quorvel::test::hangMs));
        QVERIFY(available.contains(first.frameGeometry()));

        QWidget second;
        second.resize(first.size());
        WindowPlacement::keepGeometry(&second, QStringLiteral("second"));
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second, quorvel::test::hangMs));
        QVERIFY(available.contains(second.frameGeometry()));
        // The two top left corners must differ by at least one 28-pixel step, with x and y summed.
        QVERIFY2((second.frameGeometry().topLeft() - first.frameGeometry().topLeft()).manhattanLength() >= 28,
                 "the second window covers the first");

        QWidget huge;
        // Larger than the usable area in both directions, so the first show must shrink it.
        huge.resize(available.width() + 300, available.height() + 200);
        WindowPlacement::keepGeometry(&huge, QStringLiteral("huge"));
        huge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&huge, quorvel::test::hangMs));
        QVERIFY(available.contains(huge.frameGeometry()));
    }

    // Size and place come back after a quit and a start (the defaults read again from the file).
    void geometryKeptAcrossARestart()
    {
        UserDefaults::standard().resetDomain();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // An uncommon place and size, offset from the usable area's top left, so that getting it
        // back shows it was kept.
        const QRect chosen(available.left() + 37, available.top() + 41, 333, 222);
        {
            QWidget window;
            window.resize(500, 400);
            WindowPlacement::keepGeometry(&window, QStringLiteral("kept"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
            window.setGeometry(chosen);
            // The window system applies the geometry later, so the comparison is retried until it
            // holds.
            QTRY_COMPARE(window.geometry(), chosen);
            window.close();
        }
        // Closing must have stored the frame under the key made from the window's name.
        QVERIFY(UserDefaults::standard().contains(WindowPlacement::geometryKey(QStringLiteral("kept"))));
        // Drops the in-memory defaults so that the next read comes from the file, as after a
        // restart.
        UserDefaults::resetStandard();

        QWidget again;
        again.resize(500, 400);
        // The same name as above, so the kept frame applies to this window.
        WindowPlacement::keepGeometry(&again, QStringLiteral("kept"));
        // Another window of the program where the kept one was does not push it away.
        QWidget other;
        WindowPlacement::keepGeometry(&other, QStringLiteral("other"));
        // A window with another name is shown first, exactly on the kept spot; the restored window
        // must still come back exactly at chosen.
        other.setGeometry(chosen);
        other.show();
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again, quorvel::test::hangMs));
        QCOMPARE(again.geometry(), chosen);

        // Only the place, for a window whose size follows its contents.
        QWidget placed;
        placed.resize(200, 100);
        // PositionOnly takes the kept top left but keeps the size the window was given, 200x100.
        WindowPlacement::keepGeometry(&placed, QStringLiteral("kept"), WindowPlacement::Kept::PositionOnly);
        placed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&placed, quorvel::test::hangMs));
        QCOMPARE(placed.geometry(), QRect(chosen.topLeft(), QSize(200, 100)));
    }

    // A hidden and shown window writes nothing when nothing changed.
    void unchangedGeometryIsNotWrittenAgain()
    {
        UserDefaults::standard().resetDomain();
        QWidget window;
        window.resize(300, 200);
        WindowPlacement::keepGeometry(&window, QStringLiteral("quiet"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        window.hide();
        const QString key = WindowPlacement::geometryKey(QStringLiteral("quiet"));
        QVERIFY(UserDefaults::standard().contains(key));
        // Counts only the changes to this window's key.
        int writes = 0;
        // Connected after the first hide, so only the second show and hide can add to the count.
        connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this,
                [&writes, &key](const QString &changed) { writes += changed == key ? 1 : 0; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        window.hide();
        QCOMPARE(writes, 0);
    }

    void screenForWindow()
    {
        QWidget window;
        QVERIFY(WindowPlacement::screenForWindow(&window) != nullptr);
        // A null window yields the first screen in Qt's list.
        QCOMPARE(WindowPlacement::screenForWindow(nullptr), QGuiApplication::screens().first());
    }

    void resetMovesAWindowBackOntoItsScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();

        QWidget window;
        window.resize(200, 150);
        // 100 rows above the usable area's top, with x 30 columns inside its left edge.
        window.move(available.left() + 30, available.top() - 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        // Only the vertical position is expected to change: the top moves to the usable top, and
        // the left stays 30 columns in.
        WindowPlacement::resetToUserSpaceForWindow(&window);
        // Retried because the move reaches the frame geometry through the window system.
        QTRY_COMPARE(window.frameGeometry().top(), available.top());
        QCOMPARE(window.frameGeometry().left(), available.left() + 30);

        // Now the window starts 20 rows above the usable bottom, so most of its 150 rows lie below
        // it.
        window.move(available.left() + 30, available.bottom() - 20);
        WindowPlacement::resetToUserSpaceForWindow(&window);
        QTRY_COMPARE(window.frameGeometry().bottom(), available.bottom());

        // A window inside stays where it is.
        window.move(available.left() + 40, available.top() + 40);
        // Waits until the window system has applied the move before resetting.
        QTRY_COMPARE(window.frameGeometry().topLeft(), available.topLeft() + QPoint(40, 40));
        WindowPlacement::resetToUserSpaceForWindow(&window);
        // Checked at once, without waiting: a frame already inside must not move.
        QCOMPARE(window.frameGeometry().topLeft(), available.topLeft() + QPoint(40, 40));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
