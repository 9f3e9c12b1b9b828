// Hot keys in a Wayland session: through the desktop portal's global shortcuts where a portal
// offers them (a stand-in portal on the test's sealed bus answers as the desktop would once the
// user confirmed the keys), and where none does, what the preferences say instead.
#include "GlobalHotKeys.h"
#include "GlobalSettings.h"
#include "HotKeys.h"
#include "LocalizedStrings.h"
#include "PortalGlobalShortcuts.h"
#include "ShellRegistry.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDBusVirtualObject>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace quorvel;

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");


// The desktop's side: answers each request by its Response signal, as after the user's
// confirmation (or refusal) in the desktop's dialog. It reads the calls as they come, so that
// what the program sends is what is checked.
class StandInPortal final : public QDBusVirtualObject
{
public:
    // The bus is kept so that press can send signals outside of handleMessage, where no connection
    // is passed in.
    explicit StandInPortal(QDBusConnection bus) : m_bus(bus) {}

    // Set by CreateSession from the caller's session_handle_token. BindShortcuts reads the
    // shortcut list only when its first argument equals this path, and press puts it into every
    // Activated signal.
    QString session;
    // id -> preferred trigger and description of the last BindShortcuts.
    QMap<QString, QString> bound;
    // Unlike bound, this map is never cleared, so descriptions from earlier BindShortcuts calls
    // stay.
    QMap<QString, QString> descriptions;
    // Response code sent with every Response signal. It is 0 until aDeclinedKeyIsSaid sets it to
    // 1. It is atomic because the test thread writes it while the desktop thread reads it.
    std::atomic<uint> answer = 0;

    // Acts as the desktop reporting a pressed shortcut: Activated carries the session handle, the
    // shortcut id, a timestamp of 0 and empty options.
    void press(const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath,
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.GlobalShortcuts\"/>");
    }

    // Answers three calls: the "version" property (always 1), CreateSession and BindShortcuts. It
    // returns false for every other message so that the bus treats it as unhandled.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        // Properties.Get takes the interface name first, so argument 1 is the property name.
        if (member == QLatin1String("Get") && arguments.value(1).toString() == QLatin1String("version")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        if (member == QLatin1String("CreateSession")) {
            // CreateSession's only argument is its options map, which carries both handle_token
            // and session_handle_token.
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/x/")
                + options.value(QStringLiteral("session_handle_token")).toString();
            respond(message, connection, options, { { QStringLiteral("session_handle"), session } });
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            bound.clear();
            // A BindShortcuts call for an unknown session leaves bound empty but still gets a
            // reply and a Response.
            if (arguments.value(0).value<QDBusObjectPath>().path() == session) {
                // The shortcuts arrive as an array of (id, vardict) structures. They stay a
                // QDBusArgument and must be walked by hand.
                const QDBusArgument list = arguments.value(1).value<QDBusArgument>();
                list.beginArray();
                while (!list.atEnd()) {
                    QString id;
                    QVariantMap properties;
                    list.beginStructure();
                    list >> id >> properties;
                    list.endStructure();
                    bound.insert(id, properties.value(QStringLiteral("preferred_trigger")).toString());
                    descriptions.insert(id, properties.value(QStringLiteral("description")).toString());
                }
                list.endArray();
            }
            // BindShortcuts takes session, shortcuts, parent window and options, so handle_token
            // is in argument 3.
            respond(message, connection, qdbus_cast<QVariantMap>(arguments.value(3)), {});
            return true;
        }
        return false;
    }

private:
    // Builds the request path the way the portal does: the caller's unique name without its
    // leading colon, with dots replaced by underscores, then the token. For example, ":1.42" with
    // token "t3" gives ".../desktop/request/1_42/t3".
    void respond(const QDBusMessage &message, const QDBusConnection &connection, const QVariantMap &options,
                 const QVariantMap &results)
    {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // After the method's reply, as a desktop answers once the user has chosen.
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        // The response code comes first, then the results map; CreateSession's results carry
        // session_handle.
        response << uint(answer) << results;
        connection.send(response);
    }

    QDBusConnection m_bus;
};

} // namespace

class TestHotKeyPortal : public QObject
{
    Q_OBJECT

private:
    // A separate bus connection, so the portal's service name is owned by a different connection
    // from the program's, and calls reach it over the bus.
    QDBusConnection m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    // The portal answers on a thread of its own, as a separate process would: the program asks
    // it with a blocking call once.
    QThread m_desktopThread;
    // Created in thePortalBindsBothKeysAndReportsPresses and deleted on its own thread in
    // cleanupTestCase.
    StandInPortal *m_portal = nullptr;

private slots:
    void initTestCase()
    {
        // Test mode keeps the settings the test writes away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        // A Wayland session without X: no key grabs.
        qputenv("XDG_SESSION_TYPE", "wayland");
        // Without DISPLAY no X connection can be made, so the only route left is the portal.
        qunsetenv("DISPLAY");
    }

    void withoutThePortalThePreferencesShowTheWayOut()
    {
        // Before the portal's name is registered on the bus there is no mechanism at all.
        QCOMPARE(GlobalHotKeys::mechanism(), GlobalHotKeys::Mechanism::None);
        QVERIFY(!GlobalSettings::hotKeysAvailable());
        const QString note = GlobalSettings::hotKeysNote();
        QVERIFY2(note.contains(QLatin1String("quorvel --new-call")), qPrintable(note));
        // The program's own registration is refused too, with Unavailable.
        QCOMPARE(GlobalHotKeys::shared().registerHotKey(1, { 0x6e, HotKeyCodes::CmdKey | HotKeyCodes::OptionKey }),
            GlobalHotKeys::Status::Unavailable);
        // When no mechanism exists, the per-key problem stays empty; the general note says it all.
        QVERIFY(GlobalSettings::hotKeyProblem(GlobalSettings::NewCallHotKey).isEmpty());
    }

    void thePortalBindsBothKeysAndReportsPresses()
    {
        // The object moves to its thread before that thread starts, so its handlers run there
        // while the program blocks on its call.
        m_portal = new StandInPortal(m_desktop);
        m_portal->moveToThread(&m_desktopThread);
        m_desktopThread.start();
        // The path is registered before the service name, so the object exists by the time the
        // name appears.
        QVERIFY(m_desktop.registerVirtualObject(kPortalPath, m_portal));
        QVERIFY(m_desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QCOMPARE(GlobalHotKeys::mechanism(), GlobalHotKeys::Mechanism::Portal);
        QCOMPARE(GlobalSettings::hotKeysNote(), tr_(QStringLiteral("pref_hotKeysPortal")));

        int newCall = 0;
        int list = 0;
        ShellRegistry::shared().openNewCallWindow = [&newCall](bool) { ++newCall; };
        ShellRegistry::shared().openCallinglistWindow = [&list] { ++list; };
        // The keys the pane shows by default, recorded ones where stored.
        UserDefaults::standard().setValue(QStringLiteral("hotkeyCodeList"), QStringLiteral("Ctrl+Shift+F5"));
        // Both ids are bound in one request, and id 1 shows Pending until the Response arrives.
        HotKeys::registerHotKeyAtStart();
        QCOMPARE(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Pending);
        QCOMPARE(GlobalSettings::hotKeyProblem(GlobalSettings::NewCallHotKey), tr_(QStringLiteral("pref_hotKeyPending")));
        // Registered only after the Response signal is handled on the test's event loop, hence the
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Registered, quorvel::test::hangMs);
        QCOMPARE(GlobalHotKeys::shared().status(2), GlobalHotKeys::Status::Registered);
        // Id 1 is the default the pane shows; id 2 is the stored text, converted into the portal's
        // form.
        QCOMPARE(m_portal->bound.value(QStringLiteral("1")), QStringLiteral("CTRL+ALT+n"));
        QCOMPARE(m_portal->bound.value(QStringLiteral("2")), QStringLiteral("CTRL+SHIFT+F5"));
        QCOMPARE(m_portal->descriptions.value(QStringLiteral("1")), tr_(QStringLiteral("hotKeyNewCallDescription")));

        // The list key is pressed first. The list count still being 1 after the new-call press
        // shows that each id reaches only its own action.
        m_portal->press(QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(list, 1, quorvel::test::hangMs);
        m_portal->press(QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(newCall, 1, quorvel::test::hangMs);
        QCOMPARE(list, 1);
    }

    void aDeclinedKeyIsSaid()
    {
        // A non-zero response code is read as the user's refusal.
        m_portal->answer = 1;
        HotKeys::registerHotKeyAtStart();
        QTRY_COMPARE_WITH_TIMEOUT(GlobalHotKeys::shared().status(1), GlobalHotKeys::Status::Declined, quorvel::test::hangMs);
        QCOMPARE(GlobalSettings::hotKeyProblem(GlobalSettings::NewCallHotKey), tr_(QStringLiteral("pref_hotKeyDeclined")));
    }

    void cleanupTestCase()
    {
        // Unregistering comes first, so that no further message is dispatched to the object about
        // to be deleted.
        m_desktop.unregisterObject(kPortalPath);
        // The object is deleted on its own thread while that thread is still running. The call
        // blocks until the deletion is done, and only then is the thread quit.
        QMetaObject::invokeMethod(m_portal, [this] { delete m_portal; }, Qt::BlockingQueuedConnection);
        m_desktopThread.quit();
        m_desktopThread.wait();
    }

    void triggersInThePortalsForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trigger");
        // Modifiers are written in upper case and letters in lower case. Super becomes LOGO, and a
        // function key keeps its name.
        QTest::newRow("letter") << "Ctrl+Alt+N" << "CTRL+ALT+n";
        QTest::newRow("super") << "Super+Shift+L" << "LOGO+SHIFT+l";
        QTest::newRow("function key") << "Ctrl+F5" << "CTRL+F5";
        // An unknown modifier gives no trigger at all, the same as empty text.
        QTest::newRow("unknown modifier") << "Hyper+N" << "";
        QTest::newRow("empty") << "" << "";
    }

    void triggersInThePortalsForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, trigger);
        QCOMPARE(PortalGlobalShortcuts::triggerForKeyText(text), trigger);
    }
};

QTEST_GUILESS_MAIN(TestHotKeyPortal)
#include "tst_hotkeyportal.moc"
