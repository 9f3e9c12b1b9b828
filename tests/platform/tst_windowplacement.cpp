#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace quorvel;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void frameInUserSpace_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        // A panel of 28 pixels at the top: the usable area starts below it.
        const QRect belowPanel(0, 28, 1920, 1052);
        QTest::newRow("inside: left alone") << QRect(100, 100, 400, 300) << screen << QRect(100, 100, 400, 300);
        QTest::newRow("touching both edges") << QRect(0, 0, 400, 1080) << screen << QRect(0, 0, 400, 1080);
        QTest::newRow("above the top") << QRect(100, -50, 400, 300) << screen << QRect(100, 0, 400, 300);
        QTest::newRow("under the top panel") << QRect(100, 10, 400, 300) << belowPanel << QRect(100, 28, 400, 300);
        QTest::newRow("below the bottom") << QRect(100, 900, 400, 300) << screen << QRect(100, 780, 400, 300);
        // Too tall for the screen: the edge that was crossed first decides.
        QTest::newRow("too tall, top inside") << QRect(5, 500, 400, 2000) << screen << QRect(5, -920, 400, 2000);
        QTest::newRow("too tall, top above") << QRect(5, -10, 400, 2000) << screen << QRect(5, 0, 400, 2000);
        QTest::newRow("only vertical") << QRect(-300, 100, 400, 300) << screen << QRect(-300, 100, 400, 300);
        // A second screen below the first: its own origin counts, not just its height.
        const QRect second(0, 1080, 1920, 1080);
        QTest::newRow("inside a lower screen") << QRect(100, 1500, 400, 300) << second << QRect(100, 1500, 400, 300);
        QTest::newRow("above a lower screen's top")
            << QRect(100, 1000, 400, 300) << second << QRect(100, 1080, 400, 300);
        QTest::newRow("below a lower screen") << QRect(100, 2000, 400, 300) << second << QRect(100, 1860, 400, 300);
    }

    void frameInUserSpace()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::frameInUserSpace(frame, available), expected);
    }

    void screenForWindow()
    {
        QWidget window;
        QVERIFY(WindowPlacement::screenForWindow(&window) != nullptr);
        QCOMPARE(WindowPlacement::screenForWindow(nullptr), QGuiApplication::screens().first());
    }

    void resetMovesAWindowBackOntoItsScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();

        QWidget window;
        window.resize(200, 150);
        window.move(available.left() + 30, available.top() - 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowPlacement::resetToUserSpaceForWindow(&window);
        QTRY_COMPARE(window.frameGeometry().top(), available.top());
        QCOMPARE(window.frameGeometry().left(), available.left() + 30);

        window.move(available.left() + 30, available.bottom() - 20);
        WindowPlacement::resetToUserSpaceForWindow(&window);
        QTRY_COMPARE(window.frameGeometry().bottom(), available.bottom());

        // A window inside stays where it is.
        window.move(available.left() + 40, available.top() + 40);
        QTRY_COMPARE(window.frameGeometry().topLeft(), available.topLeft() + QPoint(40, 40));
        WindowPlacement::resetToUserSpaceForWindow(&window);
        QCOMPARE(window.frameGeometry().topLeft(), available.topLeft() + QPoint(40, 40));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
