/*
 * Tests SingleInstance, which uses a name on the session bus to keep one running instance. start
 * returns Primary for the first owner and Forwarded for a later launch that hands its URL, or a
 * reopen request, to the primary. It returns Alone when there is no bus. urlArgument picks a
 * callto: or dial: argument from after the program name.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace quorvel;

namespace {

// A connection of its own to the test's private bus: one more "process" asking for the name.
QDBusConnection launch(const QString &name)
{
    // Each call opens a connection under its own name, so each instance appears on the bus as a
    // separate client, as another process would.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void urlArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        // Schemes match case-insensitively and the URL is returned unchanged. Options are skipped,
        // other schemes give an empty string, and the first argument is always taken as the
        // program name.
        QTest::newRow("no arguments") << QStringList{QStringLiteral("quorvel")} << QString();
        QTest::newRow("callto") << QStringList{QStringLiteral("quorvel"), QStringLiteral("callto:0301234")}
                                << QStringLiteral("callto:0301234");
        QTest::newRow("dial") << QStringList{QStringLiteral("quorvel"), QStringLiteral("dial:+49301234")}
                              << QStringLiteral("dial:+49301234");
        QTest::newRow("scheme in capitals") << QStringList{QStringLiteral("quorvel"), QStringLiteral("CallTo://0301234")}
                                            << QStringLiteral("CallTo://0301234");
        QTest::newRow("after an option")
            << QStringList{QStringLiteral("quorvel"), QStringLiteral("--verbose"), QStringLiteral("dial:110")}
            << QStringLiteral("dial:110");
        QTest::newRow("other scheme") << QStringList{QStringLiteral("quorvel"), QStringLiteral("https://example.org")}
                                      << QString();
        QTest::newRow("program name is not an argument") << QStringList{QStringLiteral("callto:1")} << QString();
    }

    void urlArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QCOMPARE(SingleInstance::urlArgument(arguments), url);
    }

    void laterLaunchesHandTheirRequestToTheFirst()
    {
        // The first instance lives on the test thread, and the spies record what the later
        // launches deliver to it.
        SingleInstance first(launch(QStringLiteral("first")));
        QCOMPARE(first.start({QStringLiteral("quorvel")}), SingleInstance::Role::Primary);
        QSignalSpy urls(&first, &SingleInstance::urlReceived);
        QSignalSpy reopens(&first, &SingleInstance::reopenRequested);

        // The later launch blocks until the first has answered, so it needs its own thread of
        // events here: the first answers from this one.
        SingleInstance::Role role = SingleInstance::Role::Primary;
        // The primary must log this message when it receives the URL, and ignoreMessage keeps it
        // out of the output.
        QTest::ignoreMessage(QtInfoMsg, "Received URL callto:0301234");
        // start in the later instance blocks until the primary replies, and that reply needs this
        // thread's events. So the later launch runs on its own thread while QTRY_COMPARE processes
        // events here.
        std::thread second([&role] {
            SingleInstance later(launch(QStringLiteral("second")));
            role = later.start({QStringLiteral("quorvel"), QStringLiteral("callto:0301234")});
        });
        QTRY_COMPARE(urls.size(), 1);
        // join comes before role is read, so the thread's write to role is finished.
        second.join();
        QCOMPARE(role, SingleInstance::Role::Forwarded);
        QCOMPARE(urls.first().first().toString(), QStringLiteral("callto:0301234"));

        QTest::ignoreMessage(QtInfoMsg, "Reopen requested");
        std::thread third([&role] {
            SingleInstance later(launch(QStringLiteral("third")));
            // A launch without a URL asks the primary to reopen, and the URL count stays at 1.
            role = later.start({QStringLiteral("quorvel")});
        });
        QTRY_COMPARE(reopens.size(), 1);
        third.join();
        QCOMPARE(role, SingleInstance::Role::Forwarded);
        QCOMPARE(urls.size(), 1);
    }

    void nameIsFreeAgainAfterTheFirstEnds()
    {
        {
            // The inner scope destroys the first instance, which frees the name, so the next
            // instance becomes Primary as well.
            SingleInstance first(launch(QStringLiteral("gone")));
            QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        }
        SingleInstance next(launch(QStringLiteral("next")));
        QCOMPARE(next.start({}), SingleInstance::Role::Primary);
    }

    void withoutABusRunsAlone()
    {
        // A connection looked up by a name that was never opened is not connected, so start
        // returns Alone and forwards nothing.
        SingleInstance alone(QDBusConnection(QStringLiteral("not connected")));
        QCOMPARE(alone.start({QStringLiteral("quorvel"), QStringLiteral("callto:1")}), SingleInstance::Role::Alone);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
