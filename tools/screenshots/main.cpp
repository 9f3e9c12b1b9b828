// Takes the README's pictures of the real program: starts the router simulator with the demo
// scenario, stores one location the way the preferences store it (its password in the session's
// keyring), starts Quorvel on the X display, and grabs the caller list after the import, the
// call-monitor window of a ringing call, the dial window and the preferences.
//
// Run it through scripts/screenshots, which gives it a display of its own, a private session
// bus with a keyring and a fresh home. It needs the router's ports 80 and 1012 on loopback (root,
// or the capability to bind them).
//
//   screenshots <quorvel executable> <output folder>
#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "StreamListener.h"
#include "TrayWatcher.h"
#include "UserDefaults.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace quorvel;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;
using quorvel::fakebox::FakeBoxConfig;
using quorvel::fakebox::FakeBoxPorts;

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "screenshots: %s\n", qPrintable(text));
}

// Spins the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

void settle(int msecs)
{
    waitFor([] { return false; }, msecs);
}

using tools::TrayWatcher;

// One entry of the tray menu's layout: its id and label.
struct MenuEntry
{
    int id = 0;
    QString label;
};

void readLayout(const QDBusArgument &argument, QList<MenuEntry> *entries)
{
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    entries->append({id, properties.value(QStringLiteral("label")).toString()});
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readLayout(child.variant().value<QDBusArgument>(), entries);
    }
    argument.endArray();
    argument.endStructure();
}

// Clicks the tray menu's entry whose label starts with the text.
bool clickTrayEntry(const QString &service, const QString &labelStart)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface item(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"), bus);
    const QString menuPath = item.property("Menu").value<QDBusObjectPath>().path();
    if (menuPath.isEmpty())
        return false;
    // A tray host announces the opening first; the status menu brings its items up to date then.
    QDBusMessage opening = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                          QStringLiteral("AboutToShow"));
    opening << 0;
    bus.call(opening);
    QDBusMessage layout = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList{QStringLiteral("label")};
    const QDBusMessage answer = bus.call(layout);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() < 2)
        return false;
    QList<MenuEntry> entries;
    readLayout(answer.arguments().at(1).value<QDBusArgument>(), &entries);
    for (const MenuEntry &entry : std::as_const(entries)) {
        if (!entry.label.startsWith(labelStart))
            continue;
        QDBusMessage event = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                            QStringLiteral("Event"));
        event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        return bus.call(event).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

// The X display's top-level windows that are mapped, as the program's windows are children of
// the root when no window manager frames them.
class ScreenWindows
{
public:
    ScreenWindows() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ScreenWindows() { xcb_disconnect(m_connection); }
    ScreenWindows(const ScreenWindows &) = delete;
    ScreenWindows &operator=(const ScreenWindows &) = delete;

    bool isOpen() const { return m_root != 0; }

    QSet<xcb_window_t> mappedWindows() const
    {
        QSet<xcb_window_t> windows;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return windows;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                windows.insert(children[i]);
            std::free(attributes);
        }
        std::free(tree);
        return windows;
    }

    // A window that was not there before, once it has been mapped for a moment.
    std::optional<xcb_window_t> newWindow(const QSet<xcb_window_t> &before, int msecs) const
    {
        std::optional<xcb_window_t> found;
        waitFor(
            [&] {
                const QSet<xcb_window_t> now = mappedWindows();
                for (xcb_window_t window : now) {
                    if (!before.contains(window)) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            msecs);
        return found;
    }

    // Raises the window, gives the program time to draw it, and grabs it from the screen.
    QImage grab(xcb_window_t window) const
    {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(m_connection);
        settle(1500);
        xcb_get_geometry_reply_t *geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return {};
        const QRect rect(geometry->x, geometry->y, geometry->width, geometry->height);
        std::free(geometry);
        return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Saves the picture unless it is blank (a grab before the window drew shows one colour).
bool save(const QImage &image, const QString &folder, const QString &name)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    if (colours.size() < 20) {
        say(name + QStringLiteral(" looks blank; not saved"));
        return false;
    }
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.convertToFormat(QImage::Format_RGB32).save(file, "PNG", 9)) {
        say(QStringLiteral("could not write ") + file);
        return false;
    }
    say(QStringLiteral("wrote %1 (%2x%3)").arg(file).arg(image.width()).arg(image.height()));
    return true;
}

// One person in the address book, so that a ringing call shows a name.
bool writeAddressBook()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
    QFile card(folder + QStringLiteral("/anna-berg.vcf"));
    if (!QDir().mkpath(folder) || !card.open(QIODevice::WriteOnly))
        return false;
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\nORG:Berg & Partner\r\n"
               "TEL;TYPE=CELL:0172 5550123\r\nEND:VCARD\r\n");
    return card.flush();
}

// The location as the preferences save it, against the simulator's demo user.
bool storeLocation(const QString &address, const fakebox::BoxUser &user)
{
    QVPreferencesManager &manager = QVPreferencesManager::sharedManager();
    const QString uid = manager.addNewLocation();
    const std::shared_ptr<QVPreferences> location = manager.locationPreferencesForUID(uid);
    if (!location)
        return false;
    location->setLocationName(QStringLiteral("Home"));
    location->setHostName(address);
    location->setUserName(user.name);
    location->setPassWord(user.password);
    location->setUseLUA(true);
    location->setUseCallmonitor(true);
    location->setListAtStartup(true);
    // Calls are announced in the call-monitor window.
    location->setUseNotifications(false);
    location->setUseNotifier(false);
    if (!location->save())
        return false;
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("CurrentLocation"), uid);
    defaults.setValue(QStringLiteral("ListAtStartup"), true);
    // The caller list opens on "All Calls", as after a first start.
    defaults.setValue(QStringLiteral("SelCLGrp"), 3);
    // Pictures of windows at rest, not halfway through a fade.
    defaults.setValue(QStringLiteral("UseWindowAnimation"), false);
    return defaults.synchronize();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        say(QStringLiteral("usage: screenshots <quorvel executable> <output folder>"));
        return 2;
    }
    const QString program = arguments.at(1);
    const QString folder = QDir(arguments.at(2)).absolutePath();
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("cannot make ") + folder);
        return 1;
    }
    ScreenWindows display;
    if (!display.isOpen()) {
        say(QStringLiteral("no X display"));
        return 1;
    }

    TrayWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        say(QStringLiteral("cannot offer a tray on the session bus"));
        return 1;
    }

    FakeBox box(FakeBoxConfig::demo());
    auto feedService = std::make_unique<CallMonitorFeed>();
    CallMonitorFeed *feed = feedService.get();
    box.addService(std::move(feedService));
    FakeBoxPorts ports = FakeBoxPorts::any();
    ports.http = 80;
    ports.callMonitor = StreamListener::routerPort;
    // A fixed address keeps the pictures the same from run to run.
    const QString address = QStringLiteral("127.0.0.48");
    if (!box.start(address, ports, false)) {
        say(QStringLiteral("the router simulator needs ports 80 and 1012 on %1 (run as root): %2")
                .arg(address, box.errorString()));
        return 1;
    }

    QVCallinglist::registerSharedStore();
    if (!writeAddressBook() || !storeLocation(address, box.config().users.first())) {
        say(QStringLiteral("cannot store the location (is the keyring running?)"));
        return 1;
    }

    const QSet<xcb_window_t> before = display.mappedWindows();
    QProcess quorvel;
    quorvel.setProcessChannelMode(QProcess::ForwardedChannels);
    quorvel.start(program, {});
    if (!quorvel.waitForStarted()) {
        say(QStringLiteral("cannot start ") + program);
        return 1;
    }
    bool ok = true;
    auto finish = [&quorvel, &box] {
        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        quorvel.waitForFinished(10000);
        box.stop();
    };

    // The caller list opens at start and fills with the imported calls.
    const auto callerList = display.newWindow(before, 20000);
    const bool imported = waitFor(
        [&box] { return !box.requestLog().forPath(QStringLiteral("/fon_num/foncalls_list.lua")).isEmpty(); }, 20000);
    if (!callerList || !imported || !waitFor([feed] { return feed->clientCount() > 0; }, 20000)) {
        say(QStringLiteral("the caller list did not open with the imported calls, or the call monitor did not connect"));
        finish();
        return 1;
    }
    settle(2000);
    ok = save(display.grab(*callerList), folder, QStringLiteral("caller-list")) && ok;

    // Each picture: what opens the window, then the window that appeared.
    auto shoot = [&display, &ok, &folder](const QString &name, const std::function<bool()> &open) {
        const QSet<xcb_window_t> earlier = display.mappedWindows();
        if (!open()) {
            say(QStringLiteral("could not open the window for ") + name);
            ok = false;
            return;
        }
        const auto window = display.newWindow(earlier, 10000);
        if (!window) {
            say(QStringLiteral("no window appeared for ") + name);
            ok = false;
            return;
        }
        ok = save(display.grab(*window), folder, name) && ok;
    };

    // A call rings: the call-monitor window pops up.
    const QByteArray now = CallMonitorFeed::timeText(QDateTime::currentDateTime());
    shoot(QStringLiteral("call-monitor"), [feed, &now] {
        feed->sendLine(CallMonitorFeed::ringLine(now, 0, "01725550123", "987654", "SIP0"));
        return true;
    });
    feed->sendLine(now + ";DISCONNECT;0;0;");

    // The dial window with a contact, as a script or a "callto:" link opens it.
    shoot(QStringLiteral("dial"), [&bus] {
        QDBusMessage dial = QDBusMessage::createMethodCall(QStringLiteral("org.quorvel.Quorvel"),
            QStringLiteral("/org/quorvel/Quorvel"), QStringLiteral("org.quorvel.Quorvel.Commands"), QStringLiteral("Dial"));
        dial << QStringLiteral("0172 5550123") << QVariantMap{{QStringLiteral("name"), QStringLiteral("Anna Berg")}};
        return bus.call(dial).type() == QDBusMessage::ReplyMessage;
    });

    // The preferences, opened from the tray menu.
    const QStringList trayItems = watcher.items();
    if (trayItems.isEmpty()) {
        say(QStringLiteral("Quorvel showed no tray icon"));
        finish();
        return 1;
    }
    const QString tray = trayItems.first();
    shoot(QStringLiteral("preferences"), [&tray] { return clickTrayEntry(tray, QStringLiteral("Preferences")); });

    finish();
    return ok ? 0 : 1;
}
