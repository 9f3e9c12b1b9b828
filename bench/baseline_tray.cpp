// The yardstick of bench_startup: the least a Qt tray program does. It connects to the session
// bus, shows a tray icon from inside the event loop and then says so on stderr, as Quorvel does.
#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QLoggingCategory>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

Q_LOGGING_CATEGORY(lcBaseline, "baseline.main")

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const bool onBus = QDBusConnection::sessionBus().isConnected();
    QPixmap picture(22, 22);
    picture.fill(Qt::darkGreen);
    QSystemTrayIcon tray{QIcon(picture)};
    QTimer::singleShot(0, &tray, [&tray, onBus] {
        tray.show();
        qCInfo(lcBaseline) << "Baseline started" << (onBus ? "on the session bus" : "without a session bus");
    });
    return QApplication::exec();
}
