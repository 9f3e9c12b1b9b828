// The first-start welcome bubble beside a real XEmbed tray (trayer) on an X display of its own:
// the tray embeds the icon a moment after it appears, and the bubble must point at the icon's
// real place, not at where the icon reported itself before.
#include "DesktopShellViews.h"
#include "LocalizedStrings.h"
#include "QVStatusMenu.h"
#include "StatusItemView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

using namespace quorvel;

class TestWelcomeBubbleTray : public QObject
{
    Q_OBJECT

private slots:
    void bubblePointsAtTheEmbeddedIcon()
    {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            QSKIP("trayer (an XEmbed tray) is not installed");
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        QProcess tray;
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tray.start(trayer, { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                               QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                               QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--transparent"),
                               QStringLiteral("false") });
        QVERIFY(tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), quorvel::test::hangMs);

        QVStatusMenu model;
        QMenu menu;
        StatusItemView view(model);
        QVERIFY(model.alloc_status_item(&menu));
        DesktopShellViews views(&menu);
        views.setTrayFrame([&view] { return view.trayIcon()->geometry(); });

        // As at a first start: the frame is asked for right after the item went into the tray.
        views.showWelcomeBubble(model.statusFrame());
        QTRY_VERIFY_WITH_TIMEOUT(views.welcomeBubble(), quorvel::test::hangMs);
        const QRect icon = view.trayIcon()->geometry();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(icon.center().x() > screen.center().x() && icon.top() < 30,
            qPrintable(QStringLiteral("icon at %1,%2").arg(icon.x()).arg(icon.y())));
        const BubblePlacement placed = views.welcomeBubble()->currentPlacement();
        QVERIFY2(placed.arrowUp, "the tray is at the top: the arrow points up to it");
        QVERIFY2(placed.arrowTip().x() >= icon.left() && placed.arrowTip().x() <= icon.right(),
            qPrintable(QStringLiteral("tip %1, icon %2..%3").arg(placed.arrowTip().x()).arg(icon.left()).arg(icon.right())));
        QVERIFY(placed.arrowTip().y() > icon.bottom());
        QVERIFY(placed.arrowTip().y() < icon.bottom() + 3 * WelcomeBubble::kDistance);

        QTest::qWait(200);
        const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/test-output/tst_welcomebubbletray");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/bubble-on-tray.png")));

        views.closeWelcomeBubble();
        tray.terminate();
        QVERIFY(tray.waitForFinished(quorvel::test::hangMs));
    }
};

int main(int argc, char **argv)
{
    // The harness chooses the offscreen platform; this test needs the X display and its tray.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWelcomeBubbleTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_welcomebubbletray.moc"
