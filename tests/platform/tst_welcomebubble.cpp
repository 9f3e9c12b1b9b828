/*
 * Tests where the welcome bubble is placed next to the tray icon and how it behaves as a widget.
 * The placement calls take the icon's frame, the usable screen area and the body size, and return
 * a BubblePlacement. The data-driven cases check its geometry, arrowUp, arrowX and arrowTip()
 * against fixed rectangles. When the frame is null, or the four-argument overload does not point
 * at it, the bubble is expected in a corner of the usable area, kScreenMargin in from its edges.
 * Two widget tests show a real bubble: one on the primary screen, saving a picture of it, and one
 * clicking its close button.
 */
#include "LocalizedStrings.h"
#include "WelcomeBubble.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace quorvel;

class TestWelcomeBubble : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the icon's frame, the usable area and whether the arrow is expected to point
    // up, that is, whether the bubble is expected below the icon.
    void placement_data()
    {
        QTest::addColumn<QRect>("trayFrame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("arrowUp");
        // A 28-pixel panel at the top: the usable area starts below it.
        const QRect belowTopPanel(0, 28, 1920, 1052);
        const QRect aboveBottomPanel(0, 0, 1920, 1052);
        QTest::newRow("middle of the top panel") << QRect(1000, 2, 24, 24) << belowTopPanel << true;
        // The icon covers columns 1896..1919, so a 300-wide bubble centred on it would end at
        // 2058, past the 1920 columns; the bubble must be pushed left while the tip stays inside
        // the icon's columns.
        QTest::newRow("right edge of the top panel") << QRect(1896, 2, 24, 24) << belowTopPanel << true;
        QTest::newRow("left edge of the top panel") << QRect(0, 2, 24, 24) << belowTopPanel << true;
        // The icon at row 1054 lies below the usable area, which ends at row 1051, so the bubble
        // goes above it with the arrow pointing down.
        QTest::newRow("right edge of a bottom panel") << QRect(1890, 1054, 24, 24) << aboveBottomPanel << false;
        QTest::newRow("left edge of a bottom panel") << QRect(4, 1054, 24, 24) << aboveBottomPanel << false;
        // A second screen to the right of the first: its own origin counts.
        QTest::newRow("right edge of a second screen")
            << QRect(3816, 2, 24, 24) << QRect(1920, 28, 1920, 1052) << true;
        // Below the icon's rows 300..323 only 76 rows remain (324..399), fewer than the 90-row
        // body, so the bubble is expected above the icon.
        QTest::newRow("screen too short for below: above") << QRect(500, 300, 24, 24) << QRect(0, 0, 800, 400) << false;
    }

    void placement()
    {
        QFETCH(QRect, trayFrame);
        QFETCH(QRect, available);
        QFETCH(bool, arrowUp);
        const QSize body(300, 90);
        // The three-argument overload, which takes no full screen rectangle.
        const BubblePlacement placed = WelcomeBubble::placement(trayFrame, available, body);

        // The geometry holds the body plus the arrow strip, so its height is 90 plus kArrowHeight
        // while the width stays at 300.
        QCOMPARE(placed.geometry.size(), QSize(300, 90 + WelcomeBubble::kArrowHeight));
        QVERIFY2(available.contains(placed.geometry), "the bubble leaves the usable screen area");
        QCOMPARE(placed.arrowUp, arrowUp);
        const QPoint tip = placed.arrowTip();
        // The tip points at the icon: inside its columns, kDistance off its bottom (or top) edge.
        QVERIFY2(tip.x() >= trayFrame.left() && tip.x() <= trayFrame.right(),
            qPrintable(QStringLiteral("tip x %1").arg(tip.x())));
        // QRect::bottom() is top + height - 1, hence the +1: with the arrow up the tip is
        // kDistance rows past the icon's last row; with it down, kDistance rows before its first.
        if (arrowUp)
            QCOMPARE(tip.y(), trayFrame.bottom() + 1 + WelcomeBubble::kDistance);
        else
            QCOMPARE(tip.y(), trayFrame.top() - 1 - WelcomeBubble::kDistance);
        // The arrow stays clear of the rounded corners.
        QVERIFY(placed.arrowX >= WelcomeBubble::kCornerRadius + WelcomeBubble::kArrowHalfWidth);
        QVERIFY(placed.arrowX <= placed.geometry.width() - WelcomeBubble::kCornerRadius - WelcomeBubble::kArrowHalfWidth);
    }

    void centredUnderAnIconWithRoom()
    {
        const BubblePlacement placed =
            WelcomeBubble::placement(QRect(1000, 2, 24, 24), QRect(0, 28, 1920, 1052), QSize(300, 90));
        // Tip x 1012 is the icon's middle column, 1000 + 24 / 2; tip y 31 is one past the icon's
        // last row 25, plus kDistance.
        QCOMPARE(placed.arrowTip(), QPoint(1012, 31));
        // With room on both sides the bubble is centred on the tip: 1012 minus half of 300 gives
        // 862.
        QCOMPARE(placed.geometry.left(), 1012 - 150);
    }

    void nullFrameGoesTopRight_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::newRow("single screen") << QRect(0, 0, 1920, 1080);
        QTest::newRow("below a top panel") << QRect(0, 28, 1920, 1052);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024);
    }

    void nullFrameGoesTopRight()
    {
        QFETCH(QRect, available);
        // A default-constructed QRect is null, which stands for an icon whose frame is not known.
        const BubblePlacement placed = WelcomeBubble::placement(QRect(), available, QSize(300, 90));
        QVERIFY(available.contains(placed.geometry));
        // Expected in the top right corner on every row, including below a top panel and on a
        // second screen, measured from the usable area's own edges.
        QCOMPARE(placed.geometry.right(), available.right() - WelcomeBubble::kScreenMargin);
        QCOMPARE(placed.geometry.top(), available.top() + WelcomeBubble::kScreenMargin);
    }

    // corner names where the bubble is expected to sit. pointsAtIcon says whether the tip must
    // land on the icon or whether the bubble must instead sit kScreenMargin into that corner.
    void placementAgainstTheTray_data()
    {
        QTest::addColumn<QRect>("trayFrame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QString>("corner");
        QTest::addColumn<bool>("arrowUp");
        QTest::addColumn<bool>("pointsAtIcon");
        const QRect belowTopPanel(0, 28, 1920, 1052);
        const QRect aboveBottomPanel(0, 0, 1920, 1052);
        QTest::newRow("tray at the top right") << QRect(1890, 2, 24, 24) << belowTopPanel << "top right" << true << true;
        QTest::newRow("tray at the bottom right")
            << QRect(1890, 1054, 24, 24) << aboveBottomPanel << "bottom right" << false << true;
        // With no frame, the corner follows the panel, which shows as the gap between the
        // 1920x1080 screen and the usable area: below a top panel or above a bottom one.
        QTest::newRow("no geometry, top panel") << QRect() << belowTopPanel << "top right" << true << false;
        QTest::newRow("no geometry, bottom panel") << QRect() << aboveBottomPanel << "bottom right" << false << false;
        // A 48-wide panel on the left moves the usable area's left edge to 48, and the bubble is
        // expected at the top left.
        QTest::newRow("no geometry, left panel") << QRect() << QRect(48, 0, 1872, 1080) << "top left" << true << false;
        QTest::newRow("no geometry, no panel") << QRect() << QRect(0, 0, 1920, 1080) << "top right" << true << false;
        // A small frame at the screen's origin is expected to be handled like no frame, so nothing
        // is pointed at.
        QTest::newRow("icon not embedded yet (origin)")
            << QRect(0, 0, 22, 22) << belowTopPanel << "top right" << true << false;
        // A frame lying inside the usable area, not on the panel, is not pointed at either; the
        // bubble goes to the corner beside the bottom panel.
        QTest::newRow("frame inside the usable area")
            << QRect(900, 500, 22, 22) << aboveBottomPanel << "bottom right" << false << false;
    }

    void placementAgainstTheTray()
    {
        QFETCH(QRect, trayFrame);
        QFETCH(QRect, available);
        QFETCH(QString, corner);
        QFETCH(bool, arrowUp);
        QFETCH(bool, pointsAtIcon);
        const QRect screen(0, 0, 1920, 1080);
        // The four-argument overload also gets the whole screen, so the usable area can be
        // compared against it.
        const BubblePlacement placed = WelcomeBubble::placement(trayFrame, screen, available, QSize(300, 90));
        const QRect &g = placed.geometry;
        QVERIFY2(available.contains(g), "the bubble leaves the usable screen area");
        QCOMPARE(placed.arrowUp, arrowUp);
        // The corner is read back from the geometry: the bubble counts as at the top when its gap
        // to the top edge is smaller than its gap to the bottom edge; left and right are decided
        // the same way.
        const bool top = g.top() - available.top() < available.bottom() - g.bottom();
        const bool left = g.left() - available.left() < available.right() - g.right();
        QCOMPARE(QString(QString::fromLatin1(top ? "top " : "bottom ") + QString::fromLatin1(left ? "left" : "right")),
                 corner);
        if (pointsAtIcon) {
            const QPoint tip = placed.arrowTip();
            QVERIFY(tip.x() >= trayFrame.left() && tip.x() <= trayFrame.right());
        } else {
            // With no icon to point at, both gaps on the corner's sides must equal kScreenMargin
            // exactly.
            const int margin = WelcomeBubble::kScreenMargin;
            QCOMPARE(left ? g.left() - available.left() : available.right() - g.right(), margin);
            QCOMPARE(top ? g.top() - available.top() : available.bottom() - g.bottom(), margin);
        }
    }

    void shownBubbleIsPlacedOnItsScreen()
    {
        // The text is looked up in English so that it contains the word checked below.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        WelcomeBubble bubble;
        QVERIFY(bubble.text().contains(QStringLiteral("tray")));
        // A 24x24 icon at the top right of the usable area, as on a top panel, so the bubble goes
        // below it with the arrow up.
        const QRect tray(available.right() - 30, available.top(), 24, 24);
        bubble.placeAt(tray);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble, quorvel::test::hangMs));
        // The shown window must keep the geometry placeAt chose; show() must not move it.
        QCOMPARE(bubble.geometry(), bubble.currentPlacement().geometry);
        QVERIFY(available.contains(bubble.geometry()));
        QVERIFY(bubble.windowFlags().testFlag(Qt::FramelessWindowHint));
        // The text and the close button fit inside the body, clear of the arrow.
        QVERIFY(bubble.closeButton()->geometry().top() >= WelcomeBubble::kArrowHeight);
        QVERIFY(bubble.rect().contains(bubble.closeButton()->geometry()));
        // A picture of it for a person to look at.
        const QString pictures = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_welcomebubble");
        QVERIFY(QDir().mkpath(pictures));
        const QImage picture = bubble.grab().toImage();
        QVERIFY(picture.save(pictures + QStringLiteral("/welcome-bubble.png")));
        // A fully transparent centre pixel would mean nothing was painted.
        QVERIFY2(picture.pixelColor(picture.width() / 2, picture.height() / 2).alpha() > 0, "the bubble is blank");
        LocalizedStrings::setLanguage(QString());
    }

    void closeButtonAsksToClose()
    {
        WelcomeBubble bubble;
        // A null frame, so the bubble is placed in a corner and points at nothing.
        bubble.placeAt(QRect());
        bubble.show();
        // The spy is attached after show(), so only the click below can count.
        QSignalSpy closeRequested(&bubble, &WelcomeBubble::closeRequested);
        QTest::mouseClick(bubble.closeButton(), Qt::LeftButton);
        // One click must emit closeRequested exactly once.
        QCOMPARE(closeRequested.size(), 1);
        // Closing is the shell's decision; the button only asks.
        QVERIFY(bubble.isVisible());
    }
};

QTEST_MAIN(TestWelcomeBubble)
#include "tst_welcomebubble.moc"
