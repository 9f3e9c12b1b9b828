// The yardstick of bench_startup: the least a Qt tray program does. It connects to the session
// bus and offers an object there under a name of its own (as a program that takes requests from
// later launches does), shows a tray icon drawn from an SVG picture with a context menu from
// inside the event loop and then says so on stderr. The benchmark takes it as started once the
// tray item is registered and its object answers.
#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTimer>

Q_LOGGING_CATEGORY(lcBaseline, "baseline.main")

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool onBus = bus.isConnected();
    QObject service;
    if (onBus) {
        bus.registerObject(QStringLiteral("/org/quorvel/Baseline"), &service);
        bus.registerService(QStringLiteral("org.quorvel.Baseline"));
    }
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    {
        QSvgRenderer svg(QStringLiteral(BASELINE_TRAY_PICTURE));
        QPainter painter(&picture);
        svg.render(&painter, QRectF(0, 0, 22, 22));
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setContextMenu(&menu);
    QTimer::singleShot(0, &tray, [&tray, onBus] {
        tray.show();
        qCInfo(lcBaseline) << "Baseline started" << (onBus ? "on the session bus" : "without a session bus");
    });
    return QApplication::exec();
}
