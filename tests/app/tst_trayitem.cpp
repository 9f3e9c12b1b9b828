// The tray item as a panel sees it: Quorvel's StatusNotifierItem on a sealed session bus with a
// stand-in watcher, read over D-Bus as a panel reads it (IconName, IconPixmap, the exported menu,
// Activate). The picture names must be installed as icons, or panels fall back to pixmaps.
#include "QVStatusMenu.h"
#include "StatusIcon.h"
#include "StatusItemView.h"
#include "TrayWatcher.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

using namespace quorvel;

namespace {

const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

// One node of a DBusMenu layout: its label and its children.
struct MenuNode
{
    int id = 0;
    QString label;
    QList<MenuNode> children;
};

MenuNode readNode(const QDBusArgument &argument)
{
    MenuNode node;
    QVariantMap properties;
    argument.beginStructure();
    argument >> node.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    node.label = properties.value(QStringLiteral("label")).toString();
    return node;
}

const MenuNode *findLabel(const MenuNode &node, const QString &label)
{
    if (node.label == label)
        return &node;
    for (const MenuNode &child : node.children) {
        if (const MenuNode *found = findLabel(child, label))
            return found;
    }
    return nullptr;
}

// Counts the bus connections that come up while it listens (names the bus hands out).
class ConnectionsSeen final : public QObject
{
    Q_OBJECT

public:
    int opened = 0;

public slots:
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
    {
        if (name.startsWith(QLatin1Char(':')) && oldOwner.isEmpty() && !newOwner.isEmpty())
            ++opened;
    }
};

} // namespace

class TestTrayItem : public QObject
{
    Q_OBJECT

private:
    // The panel's own connection: calls into this process are answered while QTRY spins.
    QDBusConnection m_panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
    // The watcher answers on a thread of its own, as the panel's process would: Qt asks it with
    // blocking calls.
    QThread m_panelThread;
    tools::TrayWatcher *m_watcher = new tools::TrayWatcher;

    QDBusMessage ask(const QString &service, const QString &path, const QString &interface, const QString &method,
                     const QList<QVariant> &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = m_panel.asyncCall(call, 10000);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), quorvel::test::hangMs); }();
        return pending.reply();
    }

    // Returns once what the bus sent the panel before now has been handled: the answer to a call
    // comes after the signals sent before it, and is handled after them.
    void handleBusSoFar()
    {
        bool answered = false;
        auto *watcher = new QDBusPendingCallWatcher(m_panel.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"))), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [&answered](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, quorvel::test::hangMs);
    }

    QVariant property(const QString &service, const QString &name)
    {
        const QDBusMessage reply = ask(service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { kItem, name });
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_panel.isConnected());
        m_watcher->moveToThread(&m_panelThread);
        m_panelThread.start();
        QVERIFY(m_panel.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(m_panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(StatusIcon::isStatusNotifierTray());
    }

    void cleanupTestCase()
    {
        m_panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QMetaObject::invokeMethod(m_watcher, [this] { delete m_watcher; }, Qt::BlockingQueuedConnection);
        m_panelThread.quit();
        m_panelThread.wait();
    }

    void panelReadsTheIconNameAndTheMenu()
    {
        QVStatusMenu model;
        QMenu menu;
        QAction *newCall = menu.addAction(QStringLiteral("New Call…"));
        QMenu *locations = menu.addMenu(QStringLiteral("Locations"));
        locations->addAction(QStringLiteral("Home"));
        StatusItemView view(model);
        int primary = 0;
        view.setPrimaryAction([&primary] { ++primary; });
        QVERIFY(model.alloc_status_item(&menu));
        QTRY_COMPARE_WITH_TIMEOUT(m_watcher->count(), 1, quorvel::test::hangMs);
        const QString service = m_watcher->items().constFirst().section(QLatin1Char('/'), 0, 0);

        // Not connected, connected: names a panel finds in the icon theme, with pixmaps beside them.
        QTRY_COMPARE(property(service, QStringLiteral("IconName")).toString(),
            QStringLiteral("quorvel-tray-offline-symbolic"));
        model.setStatusItemState(true);
        QTRY_COMPARE(property(service, QStringLiteral("IconName")).toString(),
            QStringLiteral("quorvel-tray-connected-symbolic"));
        // The counter is drawn only by us: no name, so the panel shows the pixmap with the badge.
        model.setStatusItemTitle(QStringLiteral("3"));
        QTRY_COMPARE(property(service, QStringLiteral("IconName")).toString(), QString());
        const QDBusArgument pixmaps = property(service, QStringLiteral("IconPixmap")).value<QDBusArgument>();
        QCOMPARE(pixmaps.currentType(), QDBusArgument::ArrayType);

        // The menu the panel shows is the status menu, submenus included, and its items act.
        const QString menuPath = property(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QCOMPARE(menuPath, QStringLiteral("/MenuBar"));
        const QDBusMessage layout = ask(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"), { 0, -1, QStringList() });
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        const MenuNode root = readNode(layout.arguments().value(1).value<QDBusArgument>());
        const MenuNode *item = findLabel(root, QStringLiteral("New Call…"));
        QVERIFY(item);
        const MenuNode *submenu = findLabel(root, QStringLiteral("Locations"));
        QVERIFY(submenu && findLabel(*submenu, QStringLiteral("Home")));
        bool chosen = false;
        connect(newCall, &QAction::triggered, this, [&chosen] { chosen = true; });
        ask(service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
            { item->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u });
        QTRY_VERIFY(chosen);

        // A click on the item (Activate) does the program's primary action and opens no menu
        // of ours: on Wayland it would be a window of its own.
        ask(service, QStringLiteral("/StatusNotifierItem"), kItem, QStringLiteral("Activate"), { 10, 10 });
        QTRY_COMPARE(primary, 1);
        QVERIFY(!menu.isVisible());
    }

    void everyThemedNameIsInstalled()
    {
        for (const QString &picture : { QVStatusMenu::pictureDisconnected, QVStatusMenu::pictureConnected }) {
            const QString name = StatusIcon::themedName(picture);
            QVERIFY(name.endsWith(QLatin1String("-symbolic")));
            QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/icons/tray/") + name
                         + QStringLiteral(".svg")),
                qPrintable(name));
        }
        QVERIFY(StatusIcon::themedName(QVStatusMenu::pictureCounter).isEmpty());
    }

    // How a click is answered, by tray kind and by whether the pointer's place is known.
    void clicksAreAnswered_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("statusNotifier");
        QTest::addColumn<bool>("pointerKnown");
        QTest::addColumn<int>("answer");
        using A = StatusItemView::Answer;
        QTest::newRow("XEmbed click") << int(QSystemTrayIcon::Trigger) << false << true << int(A::MenuAtItem);
        QTest::newRow("XEmbed right button (Qt shows the menu)") << int(QSystemTrayIcon::Context) << false << true << int(A::None);
        QTest::newRow("SNI Activate on X11") << int(QSystemTrayIcon::Trigger) << true << true << int(A::PrimaryAction);
        QTest::newRow("SNI Activate on Wayland") << int(QSystemTrayIcon::Trigger) << true << false << int(A::PrimaryAction);
        QTest::newRow("SNI ContextMenu on X11") << int(QSystemTrayIcon::Context) << true << true << int(A::MenuAtPointer);
        QTest::newRow("SNI ContextMenu on Wayland") << int(QSystemTrayIcon::Context) << true << false << int(A::PrimaryAction);
        QTest::newRow("SNI middle button") << int(QSystemTrayIcon::MiddleClick) << true << false << int(A::None);
    }

    void clicksAreAnswered()
    {
        QFETCH(int, reason);
        QFETCH(bool, statusNotifier);
        QFETCH(bool, pointerKnown);
        QFETCH(int, answer);
        QCOMPARE(int(StatusItemView::answerFor(reason, statusNotifier, pointerKnown)), answer);
    }

    // The glyph follows the panel seen behind the icon, whatever the application's palette.
    void panelDecidesTheGlyph_data()
    {
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<int>("theme");
        QTest::newRow("black bar") << QColor(Qt::black) << int(StatusIcon::Theme::Dark);
        QTest::newRow("dark grey") << QColor(0x30, 0x30, 0x30) << int(StatusIcon::Theme::Dark);
        QTest::newRow("light grey") << QColor(0xdc, 0xdc, 0xdc) << int(StatusIcon::Theme::Light);
        QTest::newRow("see-through") << QColor(0, 0, 0, 0) << -1;
    }

    void panelDecidesTheGlyph()
    {
        QFETCH(QColor, panel);
        QFETCH(int, theme);
        for (const StatusIcon::Theme drawn : { StatusIcon::Theme::Light, StatusIcon::Theme::Dark }) {
            QImage slot(22, 22, QImage::Format_ARGB32);
            slot.fill(panel);
            // Our picture on it, with a counter: the panel still shows at the free corners.
            QPainter painter(&slot);
            painter.drawImage(0, 0, StatusIcon::render(QVStatusMenu::pictureCounter, QStringLiteral("12"), drawn, 22));
            painter.end();
            const auto seen = StatusIcon::themeOfPanel(slot);
            QCOMPARE(seen ? int(*seen) : -1, theme);
        }
    }

    // Whether there is a tray is answered as Qt answers it, without the bus connection that Qt's
    // own answer opens each time (a start asks twice). Last: it takes the watcher away.
    void trayAvailableAsQtAnswersIt()
    {
        ConnectionsSeen seen;
        QVERIFY(m_panel.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), &seen,
            SLOT(nameOwnerChanged(QString, QString, QString))));
        handleBusSoFar();
        for (int i = 0; i < 3; ++i)
            QVERIFY(StatusIcon::isTrayAvailable());
        handleBusSoFar();
        QCOMPARE(seen.opened, 0);
        // Qt's own answer, for comparison: the count would have seen ours.
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        handleBusSoFar();
        QVERIFY(seen.opened > 0);

        // Without the watcher (and without an XEmbed tray on this display) there is none.
        QVERIFY(m_panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(!StatusIcon::isTrayAvailable());
        QCOMPARE(StatusIcon::isTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
        // Back, as a panel restarted.
        QVERIFY(m_panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(StatusIcon::isTrayAvailable());
    }
};

int main(int argc, char **argv)
{
    // Qt's StatusNotifierItem comes with its X11 platform theme; the test's own display is there.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestTrayItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trayitem.moc"
