/*
 * Tests how the program reacts when a desktop piece it relies on is missing: a stored keyring
 * password, the Secret Service, the notification service or the tray. initTestCase starts a fake
 * router box on a loopback address, points RouterPorts::tr064 at it, and swaps the shared keyring
 * and alert presenter for in-memory recorders that cleanupTestCase removes again. Each
 * missingPieces row routes all Qt messages into g_log through keepLog, then either attempts a
 * login or calls DesktopPieces::report, and restores the previous handler before checking the log.
 * probedWithoutWaiting drives the asynchronous probe over the real session bus.
 */
#include "DesktopPieces.h"
#include "ShellDoubles.h"
#include "FakeBox.h"
#include "Keyring.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "QVSessionManager.h"
#include "RVApplicationHelper.h"
#include "RecordingPresenter.h"
#include "RouterPorts.h"
#include "RouterTypes.h"
#include "UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <optional>

using namespace quorvel;
using namespace quorvel::testing;
using quorvel::fakebox::FakeBox;

namespace {

// Keeps the notifications instead of showing them.
class RecordingNotifications final : public UserNotificationCenter
{
public:
    // What isAvailable reports; the tests set it to match Facts.notifications so the center and
    // the facts agree.
    bool available = true;
    QList<UserNotification> delivered;

    bool isAvailable() const override { return available; }
    quint64 deliverNotification(const UserNotification &notification) override
    {
        delivered.append(notification);
        // The id is the 1-based position in delivered, so the first notification gets 1 and the
        // second 2.
        return quint64(delivered.size());
    }
    // Removal is ignored, so delivered keeps every notification ever sent.
    void removeDeliveredNotification(quint64) override {}
    void removeAllDeliveredNotifications() override {}
};

// Global because a Qt message handler is a plain function with no object to hold state; each row
// clears it first.
QStringList g_log;

void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

// Substring match, so a password buried inside a longer message still counts as present.
bool logHas(const QString &text)
{
    for (const QString &line : std::as_const(g_log)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

} // namespace

// What the program says when a piece of the desktop it leans on is missing: each with its log
// line and what the user is told, and never a login with an empty password.
class TestDesktopPieces : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    RecordingPresenter m_alerts;
    std::unique_ptr<FakeBox> m_box;

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Keyring::setShared(&m_keyring);
        RVApplicationHelper::setAlertPresenter(&m_alerts);
        fakebox::FakeBoxConfig config;
        // A password no log line could hold by chance.
        config.users = {fakebox::makeUser(QStringLiteral("admin"), QStringLiteral("pw-7f3a9c"))};
        m_box = std::make_unique<FakeBox>(config);
        QVERIFY2(m_box->start(FakeBox::processLoopbackAddress(15)), qPrintable(m_box->errorString()));
        // The login code reaches TR-064 through RouterPorts, so this must point at the fake box
        // before any row runs; restoreDefaults undoes it.
        RouterPorts::tr064 = m_box->ports().tr064;
    }

    void cleanupTestCase()
    {
        m_box->stop();
        RouterPorts::restoreDefaults();
        RVApplicationHelper::setAlertPresenter(nullptr);
        Keyring::setShared(nullptr);
    }

    void missingPieces_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("no keyring item") << "keyring item" << "no password is stored in the keyring"
                                         << tr_(QStringLiteral("errorNoStoredPassword"));
        QTest::newRow("no Secret Service") << "secret service" << "the keyring is not available"
                                           << tr_(QStringLiteral("errorKeyringUnavailable"));
        // An empty message means nothing may be delivered for this row, which the notification
        // count check below relies on.
        QTest::newRow("no notification service") << "notifications" << "no notification service" << QString();
        QTest::newRow("no tray") << "tray" << "no tray on this desktop" << tr_(QStringLiteral("noTrayTitle"));
    }

    void missingPieces()
    {
        QFETCH(QString, piece);
        QFETCH(QString, logLine);
        QFETCH(QString, message);
        // Members outlive each data row, so logs, alerts, recorded requests and keyring contents
        // are reset here.
        g_log.clear();
        m_alerts.shown.clear();
        m_box->clearRequests();
        m_keyring.clear();
        m_keyring.setAvailable(true);
        const auto previous = qInstallMessageHandler(keepLog);

        if (piece == QLatin1String("keyring item") || piece == QLatin1String("secret service")) {
            // A stored location whose password the keyring no longer gives.
            auto stored = QVPreferences::initWithProfileID(1);
            stored->setUid(QStringLiteral("PIECES"));
            stored->setHostName(m_box->address().toString() + QLatin1Char(':') + QString::number(m_box->ports().http));
            stored->setUserName(m_box->config().users.first().name);
            stored->setPassWord(m_box->config().users.first().password);
            stored->setUseLUA(true);
            QVERIFY(stored->save());
            // Emptying the keyring after save leaves the reloaded location without a password,
            // which the isEmpty check below confirms.
            m_keyring.clear();
            // Only the "keyring item" row keeps the keyring reachable, so that row covers a
            // missing item and "secret service" an unreachable keyring.
            m_keyring.setAvailable(piece == QLatin1String("keyring item"));

            const auto location = QVPreferences::initWithLocationUID(QStringLiteral("PIECES"));
            QVPreferencesManager::sharedManager().setCurrentPreferences(location);
            QVERIFY(location->passWord().isEmpty());
            location->sessionManager()->currentSessionIDUsePreferences(location);

            // Exactly one alert, carrying this row's text.
            QCOMPARE(m_alerts.bodies(), QStringList{message});
            QVERIFY(location->sessionManager()->sessionResult() != QVSessionLoggedIn);
            // The router was asked for its challenge, never answered with an empty password.
            for (const auto &request : m_box->requests())
                QVERIFY2(!request.body.contains("response="), request.body.constData());
            QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        } else {
            RecordingNotifications notifications;
            DesktopPieces::Facts facts;
            // Only the piece named by the row is absent; secretService keeps its default.
            facts.tray = piece != QLatin1String("tray");
            facts.notifications = piece != QLatin1String("notifications");
            notifications.available = facts.notifications;
            const auto missing = DesktopPieces::report(facts, notifications);
            QCOMPARE(missing.size(), 1);
            QCOMPARE(notifications.delivered.size(), message.isEmpty() ? 0 : 1);
            if (!message.isEmpty()) {
                QCOMPARE(notifications.delivered.first().title, message);
                QVERIFY(!notifications.delivered.first().informativeText.isEmpty());
            }
        }
        // Restored before the log checks, so a failing check prints the captured lines through the
        // normal handler.
        qInstallMessageHandler(previous);
        QVERIFY2(logHas(logLine), qPrintable(g_log.join(QLatin1Char('\n'))));
        // The password never reaches the log.
        QVERIFY(!logHas(m_box->config().users.first().password));
    }

    void nothingMissingSaysNothing()
    {
        RecordingNotifications notifications;
        // Default Facts count as nothing missing: no entries and no notification.
        QVERIFY(DesktopPieces::report(DesktopPieces::Facts{}, notifications).isEmpty());
        QVERIFY(notifications.delivered.isEmpty());
        // Without a notification service a missing tray is only logged.
        notifications.available = false;
        // Aggregate order of the three flags; all absent gives three missing entries.
        DesktopPieces::Facts bare{false, false, false};
        QCOMPARE(DesktopPieces::report(bare, notifications).size(), 3);
        QVERIFY(notifications.delivered.isEmpty());
    }
    // The start asks the bus without waiting; the answer comes through the event loop, and not
    // at all once the asker is gone.
    void probedWithoutWaiting()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        Journal journal;
        RecordingViews views(journal);
        views.trayAvailable = false;
        RecordingNotifications notifications;
        // The callback writes into the optional passed by reference, so an empty optional means no
        // answer yet.
        const auto ask = [&](QObject *context, std::optional<DesktopPieces::Facts> &facts) {
            DesktopPieces::probeLater(views, notifications, bus, context,
                [&facts](const DesktopPieces::Facts &answer) { facts = answer; });
        };
        QObject context;
        std::optional<DesktopPieces::Facts> facts;
        ask(&context, facts);
        QVERIFY(!facts);
        QTRY_VERIFY(facts);
        // tray follows views.trayAvailable, notifications follows the recorder's default, and
        // secretService is false while nobody owns the name on this bus.
        QVERIFY(!facts->tray);
        QVERIFY(facts->notifications);
        QVERIFY(!facts->secretService);

        // A keyring that runs now.
        QDBusConnection keyring = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("keyring"));
        QVERIFY(keyring.registerService(QStringLiteral("org.freedesktop.secrets")));
        facts.reset();
        ask(&context, facts);
        QTRY_VERIFY(facts);
        QVERIFY(facts->secretService);

        std::optional<DesktopPieces::Facts> late;
        {
            // gone dies before the event loop runs, so the answer for it must be dropped.
            QObject gone;
            ask(&gone, late);
        }
        // Waiting for a later probe on the live context gives any dropped answer time to arrive
        // before late is checked.
        facts.reset();
        ask(&context, facts);
        QTRY_VERIFY(facts);
        QVERIFY(!late);
        keyring.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring"));
    }
};

QTEST_MAIN(TestDesktopPieces)
#include "tst_desktoppieces.moc"
