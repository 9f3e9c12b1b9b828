/*
 * Tests FreedesktopNotificationCenter against a RecordingNotificationServer on the session bus.
 * The tests cover markup escaping, per-line shortening, removal of direction controls, plain
 * bodies for servers without markup, and closing notifications before and after the server
 * answers. They also cover withdrawing an earlier run's notifications through the record file,
 * replacing notifications in place, and click handling. deliverNotification returns a handle at
 * once, while the server's id arrives later, so most checks wait with QTRY. The record file at
 * recordPath is shared by every center in the process.
 */
#include "FreedesktopNotificationCenter.h"
#include "RecordingNotificationServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using quorvel::FreedesktopNotificationCenter;
using quorvel::UserNotification;
using quorvel::test::RecordingNotificationServer;

// Runs against a recording notification service on the private session bus.
class TestUserNotifications : public QObject
{
    Q_OBJECT

private slots:
    void escapeMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("Anna Schmidt") << QStringLiteral("Anna Schmidt");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://x\">Win</a>")
                              << QStringLiteral("&lt;a href=&quot;http://x&quot;&gt;Win&lt;/a&gt;");
        // Text that is already an entity is escaped again, & becoming &amp;, so nothing a caller
        // typed is taken as markup.
        QTest::newRow("ampersand first") << QStringLiteral("A&amp;B") << QStringLiteral("A&amp;amp;B");
        QTest::newRow("apostrophe") << QStringLiteral("O'Neil") << QStringLiteral("O&apos;Neil");
        // Non-ASCII letters and newlines pass through unchanged.
        QTest::newRow("umlaut and newline") << QStringLiteral("Müller\n0301") << QStringLiteral("Müller\n0301");
    }
    void escapeMarkup()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(FreedesktopNotificationCenter::escapeMarkup(text), escaped);
    }

    // Each line of the body is shortened on its own, before escaping, so that no entity is cut.
    void longLinesAreShortened()
    {
        const qsizetype max = FreedesktopNotificationCenter::maxLineLength;
        // max - 1 '<' characters fit the limit, but each grows to four characters once escaped;
        // the expected line keeps them all, so the limit is applied before escaping.
        const QString name = QString(max - 1, QLatin1Char('<'));
        const QString exact = QString(max, QLatin1Char('a'));
        const QString longer = QString(20000, QLatin1Char('b'));
        const QString body = FreedesktopNotificationCenter::bodyFor(
            { QStringLiteral("Incoming call"), longer, name + QLatin1Char('\n') + exact, false, {} }, true);
        const QStringList lines = body.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        // 20000 b's are cut to max - 1 of them plus an ellipsis, so the line is exactly max
        // characters long.
        QCOMPARE(lines.at(0), QString(max - 1, QLatin1Char('b')) + QChar(0x2026));
        QCOMPARE(lines.at(1), QString(name).replace(QLatin1String("<"), QLatin1String("&lt;")));
        // A line of exactly max characters is kept whole, with no ellipsis.
        QCOMPARE(lines.at(2), exact);
        // A character outside the BMP is not cut in half.
        const QString emoji = QString(max - 2, QLatin1Char('c')) + QStringLiteral("\U0001F4DE\U0001F4DE");
        // Two characters of two UTF-16 units each make max + 2 units; keeping max - 1 units would
        // split the first pair, so both are dropped and only the c's stand before the ellipsis.
        QCOMPARE(FreedesktopNotificationCenter::shortened(emoji, max), QString(max - 2, QLatin1Char('c')) + QChar(0x2026));
    }

    void unavailableWithoutServer()
    {
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        // No server is registered yet, so the center starts unavailable and must notice the
        // server's arrival on its own.
        QVERIFY(!center.isAvailable());
        RecordingNotificationServer server;
        QVERIFY(server.isRegistered());
        QTRY_VERIFY(center.isAvailable());
    }

    void deliversTitleBodyAndStickiness()
    {
        RecordingNotificationServer server;
        QVERIFY(server.isRegistered());
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        QVERIFY(center.isAvailable());

        UserNotification missed{QStringLiteral("Missed call"), QStringLiteral("<b>Evil</b> & Co"),
                                QStringLiteral("030123\n10.01.24 12:00"), true, {}};
        // A non-zero handle means the notification was accepted, before the server has answered.
        QVERIFY(center.deliverNotification(missed) != 0);
        QTRY_COMPARE(server.notifications().size(), 1);
        const auto shown = server.notifications().first();
        QCOMPARE(shown.appName, QStringLiteral("Quorvel"));
        QCOMPARE(shown.summary, QStringLiteral("Missed call"));
        // The escaped second field comes first, then the further lines joined by newlines.
        QCOMPARE(shown.body, QStringLiteral("&lt;b&gt;Evil&lt;/b&gt; &amp; Co\n030123\n10.01.24 12:00"));
        // The sticky notification gets timeout 0, which under the notification spec means it never
        // expires; the other gets -1, the server's default.
        QCOMPARE(shown.expireTimeout, 0);
        QCOMPARE(shown.actions.value(0), QStringLiteral("default"));
        QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("quorvel"));
        QCOMPARE(shown.appIcon, QStringLiteral("quorvel"));

        center.deliverNotification({QStringLiteral("Incoming call"), QStringLiteral("Anna"), QString(), false, {}});
        QTRY_COMPARE(server.notifications().size(), 2);
        QCOMPARE(server.notifications().last().body, QStringLiteral("Anna"));
        QCOMPARE(server.notifications().last().expireTimeout, -1);
    }

    // A right-to-left override in a caller's name or number would turn what the service shows:
    // the stored "0301234" read as "0304321". The service gets the text without it.
    void directionControlsNeverReachTheService()
    {
        // This server lists no body-markup capability, so the text is sent unescaped.
        RecordingNotificationServer server({QStringLiteral("body"), QStringLiteral("actions")});
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        center.deliverNotification({QStringLiteral("Call from \u202EAnna"), QStringLiteral("Anna \u2067Schmidt\u2069"),
                                    QStringLiteral("030\u202E1234"), false, {}});
        QTRY_COMPARE(server.notifications().size(), 1);
        QCOMPARE(server.notifications().first().summary, QStringLiteral("Call from Anna"));
        // The override U+202E and the isolate pair U+2067 and U+2069 are all removed from the
        // summary and the body.
        QCOMPARE(server.notifications().first().body, QStringLiteral("Anna Schmidt\n0301234"));
    }

    void plainBodyForServerWithoutMarkup()
    {
        RecordingNotificationServer server({QStringLiteral("body"), QStringLiteral("actions")});
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        center.deliverNotification({QStringLiteral("Call"), QStringLiteral("A & <B>"), QString(), false, {}});
        QTRY_COMPARE(server.notifications().size(), 1);
        QCOMPARE(server.notifications().first().body, QStringLiteral("A & <B>"));
    }

    void removeClosesAlsoBeforeTheServerAnswered()
    {
        RecordingNotificationServer server;
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());

        // The capabilities query is still pending, so this notification waits in a queue and can
        // be dropped before it reaches the server.
        const quint64 early = center.deliverNotification({QStringLiteral("one"), {}, {}, false, {}});
        center.removeDeliveredNotification(early); // still waiting for capabilities: never sent
        const quint64 shown = center.deliverNotification({QStringLiteral("two"), {}, {}, false, {}});
        QTRY_COMPARE(server.notifications().size(), 1);
        QCOMPARE(server.notifications().first().summary, QStringLiteral("two"));

        // a removal racing the Notify answer closes the notification once its id is known
        const quint64 racing = center.deliverNotification({QStringLiteral("three"), {}, {}, false, {}});
        // Removed right after being sent, before Notify has answered, so the close has to wait for
        // the server's id.
        center.removeDeliveredNotification(racing);
        QTRY_COMPARE(server.closedIds().size(), 1);
        QCOMPARE(server.closedIds().first(), server.notifications().last().id);

        center.removeDeliveredNotification(shown);
        QTRY_COMPARE(server.closedIds().size(), 2);
        QCOMPARE(server.closedIds().last(), server.notifications().first().id);
    }

    // A run that ended without closing its notifications: the next run withdraws them at start,
    // but only on the server that showed them (another server's ids mean other notifications).
    void earlierRunsNotificationsAreWithdrawn()
    {
        // recordPath holds the ids this center has shown together with the server's name; deleting
        // it first keeps an older record out of the test.
        const QString record = FreedesktopNotificationCenter::recordPath();
        QVERIFY(!record.isEmpty());
        QFile::remove(record);
        const auto recordedIds = [&record] {
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly))
                return qsizetype(0);
            return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ids")).toArray().size();
        };
        RecordingNotificationServer server;
        {
            FreedesktopNotificationCenter earlier(QDBusConnection::sessionBus());
            earlier.deliverNotification({QStringLiteral("Missed call"), {}, {}, true, {}});
            earlier.deliverNotification({QStringLiteral("Incoming call"), {}, {}, false, {}});
            // Waits until both ids are recorded before the center is destroyed.
            QTRY_COMPARE(recordedIds(), 2);
        }
        // Destroying the center closes nothing, so the record file is all that remains of those
        // notifications.
        QVERIFY(server.closedIds().isEmpty());

        FreedesktopNotificationCenter later(QDBusConnection::sessionBus());
        // The new center reads the earlier record, closes the ids in it, and deletes the record.
        later.removeAllDeliveredNotifications();
        QTRY_COMPARE(server.closedIds().size(), 2);
        // The two are closed in no particular order.
        QVERIFY(server.closedIds().contains(server.notifications().at(0).id));
        QVERIFY(server.closedIds().contains(server.notifications().at(1).id));
        QVERIFY(!QFile::exists(record));

        QFile other(record);
        QVERIFY(other.open(QIODevice::WriteOnly));
        // A record that names another bus name: its ids belong to another server, so nothing more
        // may be closed.
        other.write(R"({"server":":1.9999","ids":[1,2]})");
        other.close();
        later.removeAllDeliveredNotifications();
        // A fixed wait, because what is checked is that nothing happens.
        QTest::qWait(100);
        QCOMPARE(server.closedIds().size(), 2);
    }

    // An update of a notification (the caller's name found, the call ended) takes its place on
    // screen: no second popup and no gap, whether it comes after the server showed it, while the
    // server's answer is on its way, or before anything was sent.
    void updatesReplaceInPlace()
    {
        // Reads the ids the record file lists as shown at this moment.
        const auto onScreen = [] {
            QFile file(FreedesktopNotificationCenter::recordPath());
            QList<uint> ids;
            if (file.open(QIODevice::ReadOnly)) {
                for (const QJsonValue id : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ids")).toArray())
                    ids << uint(id.toInteger());
            }
            return ids;
        };
        RecordingNotificationServer server;
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        QSignalSpy activated(&center, &FreedesktopNotificationCenter::notificationActivated);

        // shown: updated under its id, the click reaches the update
        const quint64 ring = center.deliverNotification({QStringLiteral("Incoming call"), QStringLiteral("Unknown caller"), {}, false, {}});
        QTRY_COMPARE(server.notifications().size(), 1);
        const uint ringId = server.notifications().at(0).id;
        QTRY_VERIFY(onScreen().contains(ringId));
        const QVariantMap info{{QStringLiteral("UID"), QStringLiteral("u1")}};
        const quint64 named = center.replaceDeliveredNotification(ring, {QStringLiteral("Incoming call"), QStringLiteral("Anna"), {}, false, info});
        QVERIFY(named != 0);
        QTRY_COMPARE(server.notifications().size(), 2);
        // The update reuses the server's id through replacesId, so it stays one popup.
        QCOMPARE(server.notifications().at(1).replacesId, ringId);
        QCOMPARE(server.notifications().at(1).body, QStringLiteral("Anna"));
        QTRY_VERIFY(onScreen() == QList<uint>{ringId});
        server.invokeAction(ringId);
        QVERIFY(activated.wait(quorvel::test::hangMs));
        // A click on the old id reports the update's handle and the user info.
        QCOMPARE(activated.first().at(0).toULongLong(), named);
        QCOMPARE(activated.first().at(1).toMap(), info);

        // sent, answer still on its way: the update waits for the id; twice in a row is one update
        const quint64 second = center.deliverNotification({QStringLiteral("Incoming call"), QStringLiteral("0301"), {}, false, {}});
        const quint64 waiting = center.replaceDeliveredNotification(second, {QStringLiteral("Incoming call"), QStringLiteral("Bea"), {}, false, {}});
        const quint64 ended = center.replaceDeliveredNotification(waiting, {QStringLiteral("Missed call"), QStringLiteral("Bea"), {}, true, {}});
        // Replacing a pending update returns the same handle, so two replacements in a row give
        // one update.
        QCOMPARE(ended, waiting);
        QTRY_COMPARE(server.notifications().size(), 4);
        // Only one update is sent for the second notification, carrying the last content, "Missed
        // call".
        QCOMPARE(server.notifications().at(3).replacesId, server.notifications().at(2).id);
        QCOMPARE(server.notifications().at(3).summary, QStringLiteral("Missed call"));

        // the user closed it meanwhile: the update comes anew
        const uint missedId = server.notifications().at(3).id;
        QTRY_VERIFY(onScreen().contains(missedId));
        // Reason 2 is dismissal by the user under the notification spec; afterwards the record no
        // longer lists the id.
        emit server.NotificationClosed(missedId, 2);
        QTRY_VERIFY(!onScreen().contains(missedId));
        center.replaceDeliveredNotification(ended, {QStringLiteral("Missed call"), QStringLiteral("Bea Muster"), {}, true, {}});
        QTRY_COMPARE(server.notifications().size(), 5);
        // With the old popup gone, the update is sent as a new notification with replacesId 0.
        QCOMPARE(server.notifications().at(4).replacesId, 0u);

        // an update removed before the id came takes the one it waited for along
        const quint64 third = center.deliverNotification({QStringLiteral("Incoming call"), QStringLiteral("0302"), {}, false, {}});
        // The handle returned by replace is removed at once: the original is closed as soon as its
        // id arrives, and the update is never sent.
        center.removeDeliveredNotification(center.replaceDeliveredNotification(third, {QStringLiteral("x"), {}, {}, false, {}}));
        QTRY_COMPARE(server.closedIds().size(), 1);
        QCOMPARE(server.closedIds().first(), server.notifications().at(5).id);
        // Still six, because the removed update never reached the server.
        QCOMPARE(server.notifications().size(), 6);

        // not sent yet (a new server's capabilities still asked): only the newest content goes
        FreedesktopNotificationCenter fresh(QDBusConnection::sessionBus());
        // A fresh center must first ask the server's capabilities, so this delivery is still
        // queued.
        const quint64 queued = fresh.deliverNotification({QStringLiteral("Incoming call"), QStringLiteral("0303"), {}, false, {}});
        QCOMPARE(fresh.replaceDeliveredNotification(queued, {QStringLiteral("Incoming call"), QStringLiteral("Cem"), {}, false, {}}), queued);
        QTRY_COMPARE(server.notifications().size(), 7);
        QCOMPARE(server.notifications().at(6).body, QStringLiteral("Cem"));
        // Only the newest content is sent, and as a new notification.
        QCOMPARE(server.notifications().at(6).replacesId, 0u);
    }

    void clickReportsUserInfo()
    {
        RecordingNotificationServer server;
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus());
        QSignalSpy activated(&center, &FreedesktopNotificationCenter::notificationActivated);
        const QVariantMap info{{QStringLiteral("UID"), QStringLiteral("abc")}};
        const quint64 handle = center.deliverNotification({QStringLiteral("t"), {}, {}, false, info});
        QTRY_COMPARE(server.notifications().size(), 1);
        const uint id = server.notifications().first().id;

        // An action other than default and an unknown id are both ignored; only the third call
        // activates the notification.
        server.invokeAction(id, QStringLiteral("other"));
        server.invokeAction(id + 100);
        server.invokeAction(id);
        QVERIFY(activated.wait(quorvel::test::hangMs));
        // Exactly one activation, carrying the handle and user info given at delivery.
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().at(0).toULongLong(), handle);
        QCOMPARE(activated.first().at(1).toMap(), info);
    }
};

// A QCoreApplication is enough for D-Bus without a display.
QTEST_GUILESS_MAIN(TestUserNotifications)
#include "tst_usernotifications.moc"
