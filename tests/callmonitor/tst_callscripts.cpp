/*
 * Runs the user's call scripts from StreamListener's feed through QVScriptManager and checks, from
 * a log each script writes, which runs happened, in what order and with which arguments. init
 * installs fresh dummy preferences, empties the scripts folder and gives each test its own log
 * file; cleanup waits for the manager to go idle so no script of one test writes into the next.
 * The tests also check the per-call memory the manager keeps from script output: key:value output
 * is stored under the call's uid and dropped when the call ends.
 */
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "QVScriptManager.h"
#include "ScriptLog.h"
#include "StreamListener.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

using test::logScriptBody;
using test::readLog;
using test::writeScript;

class TestCallScripts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // m_prefs is kept so each test can change its scripts after the preferences are installed
        // as current.
        m_prefs = QVPreferences::initWithDummy();
        m_prefs->setUseNotifications(true); // keeps the call-monitor window step out of the way
        QVPreferencesManager::sharedManager().setCurrentPreferences(m_prefs);
        QDir(methods::scriptsFolder()).removeRecursively();
        // m_round counts tests, so the logs are log-1, log-2 and so on in one temporary folder.
        m_log = QDir(m_dir.path()).filePath(QStringLiteral("log-%1").arg(++m_round));
    }
    void cleanup()
    {
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
    }

    void argumentsInOrderWithValueHandedOn()
    {
        // answers "remember:7" at the ring, so the end of the call gets 7 first
        writeScript(QStringLiteral("remember"), logScriptBody(m_log, QStringLiteral("echo remember:7")));
        // As the tests show, the first flag runs a script at the ring and the second at the end of
        // an incoming call; this script runs at both.
        m_prefs->setAppleScripts({ScriptTriggerRow{QStringLiteral("remember"), {true, true, false, false}}});
        m_prefs->setAppleScriptsParams({{QStringLiteral("remember"), {QStringLiteral("own text")}}});
        // a caller name as the store's name cache hands it over
        const QString name = QStringLiteral("Anna \"A\" O'Neil; $(touch pwned) `id`");
        QVERIFY(QVCallinglist::sharedInstance());
        QVERIFY(QVCallinglist::sharedInstance()->insertCallerWithName(name, QStringLiteral("0301234"),
                                                                      QStringLiteral("ab-9"), QStringLiteral("mobile")));

        StreamListener listener;
        listener.handleMessage("10.01.24 12:00:00;RING;2;0301234;5551;SIP0;");
        listener.handleMessage("10.01.24 12:00:05;DISCONNECT;2;0;");
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));

        // The arguments after do_action and any remembered value: number, name, contact id, line
        // and label, then connection id, bundle id, two empty ones and the user's own text.
        const QStringList base{QStringLiteral("0301234"), name, QStringLiteral("ab-9"),
                               QStringLiteral("5551"), QStringLiteral("mobile")};
        const QList<QStringList> runs = readLog(m_log);
        QCOMPARE(runs.size(), 2);
        const QString bundle = QStringLiteral("org.quorvel.Quorvel");
        const QStringList ring = QStringList{QStringLiteral("do_action")} + base
                                 + QStringList{QStringLiteral("2"), bundle, QString(), QString(), QStringLiteral("own text")};
        // At the end the 7 remembered from the ring's output comes right after do_action, and the
        // connection id is -1.
        const QStringList end = QStringList{QStringLiteral("do_action"), QStringLiteral("7")} + base
                                + QStringList{QStringLiteral("-1"), bundle, QString(), QString(), QStringLiteral("own text")};
        QCOMPARE(runs.at(0), ring);
        QCOMPARE(runs.at(1), end);
        QVERIFY(!QFile::exists(QDir(methods::scriptsFolder()).filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
        // the call's memory is gone once it ended
        QVERIFY(!QVScriptManager::sharedManager().execMemory().contains(listener.monitorCalls().first().uid));
    }

    void eventsOfOneCallRunInOrder()
    {
        // the ring's script is slow; the end of the call must still come after it
        writeScript(QStringLiteral("slow"), QStringLiteral("[ \"$2\" = 0301234 ] && [ \"$7\" != -1 ] && sleep 0.4\n")
                                               + logScriptBody(m_log));
        m_prefs->setAppleScripts({ScriptTriggerRow{QStringLiteral("slow"), {true, true, false, false}}});
        StreamListener listener;
        listener.handleMessage("t;RING;1;0301234;5551;SIP0;");
        listener.handleMessage("t;DISCONNECT;1;0;");
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        const QList<QStringList> runs = readLog(m_log);
        QCOMPARE(runs.size(), 2);
        // Index 6 is the connection id at the ring and -1 at the end.
        QCOMPARE(runs.at(0).value(6), QStringLiteral("1"));
        QCOMPARE(runs.at(1).value(6), QStringLiteral("-1"));
    }

    void dialledCallRunsStatesThreeAndFour()
    {
        writeScript(QStringLiteral("out"), logScriptBody(m_log));
        m_prefs->setAppleScripts({ScriptTriggerRow{QStringLiteral("out"), {true, true, true, true}}});
        StreamListener listener;
        // Registers the dialled number before the feed's CALL line for connection 5.
        listener.addNewCall(QStringLiteral("0307777"), QStringLiteral("1"), {});
        listener.handleMessage("t;CALL;5;1;5551;0307777;SIP0;");
        listener.handleMessage("t;CONNECT;5;1;0307777;");
        listener.handleMessage("t;DISCONNECT;5;42;");
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        const QList<QStringList> runs = readLog(m_log);
        QCOMPARE(runs.size(), 2); // no event for the dial itself nor for CONNECT
        // The dialled number is the first argument after do_action.
        QCOMPARE(runs.at(0).value(1), QStringLiteral("0307777"));
        QCOMPARE(runs.at(0).value(6), QStringLiteral("5"));
        QCOMPARE(runs.at(1).value(6), QStringLiteral("-1"));
    }

    void twoScriptsOwnTextsAndResultMemory()
    {
        const QString logB = m_log + QStringLiteral("-b");
        writeScript(QStringLiteral("a"), logScriptBody(m_log, QStringLiteral("echo key:value:cut")));
        writeScript(QStringLiteral("b"), logScriptBody(logB, QStringLiteral("echo no colon here")));
        // The script named missing is configured but never written; a and b still run.
        m_prefs->setAppleScripts({ScriptTriggerRow{QStringLiteral("a"), {true, false, false, false}},
                                  ScriptTriggerRow{QStringLiteral("b"), {true, false, false, false}},
                                  ScriptTriggerRow{QStringLiteral("missing"), {true, false, false, false}}});
        m_prefs->setAppleScriptsParams({{QStringLiteral("a"), {QStringLiteral("for a")}},
                                        {QStringLiteral("b"), {QStringLiteral("for b")}}});
        StreamListener listener;
        listener.handleMessage("t;RING;7;0301234;5551;SIP0;");
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        // With no remembered value, index 10 is the own text, and each script gets only the text
        // set for it.
        QCOMPARE(readLog(m_log).value(0).mid(10), QStringList{QStringLiteral("for a")});
        QCOMPARE(readLog(logB).value(0).mid(10), QStringList{QStringLiteral("for b")});
        const auto memory = QVScriptManager::sharedManager().execMemory().value(listener.monitorCalls().first().uid);
        // From key:value:cut only key and value are kept, and b's output without a colon adds
        // nothing.
        QCOMPARE(memory, (QHash<QString, QString>{{QStringLiteral("key"), QStringLiteral("value")}}));
    }

    void noScriptEnabledDropsMemoryAtTheEnd()
    {
        writeScript(QStringLiteral("ring"), QStringLiteral("echo ring:x\n"));
        m_prefs->setAppleScripts({ScriptTriggerRow{QStringLiteral("ring"), {true, false, false, false}}});
        StreamListener listener;
        listener.handleMessage("t;RING;8;0301234;5551;SIP0;");
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        const QString uid = listener.monitorCalls().first().uid;
        // The ring's output ring:x was remembered under the call's uid.
        QVERIFY(QVScriptManager::sharedManager().execMemory().contains(uid));
        listener.handleMessage("t;DISCONNECT;8;0;");
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        // No script runs for the end of this call, yet its memory is still dropped.
        QVERIFY(!QVScriptManager::sharedManager().execMemory().contains(uid));
    }

private:
    QTemporaryDir m_dir;
    int m_round = 0;
    QString m_log;
    std::shared_ptr<QVPreferences> m_prefs;
};

QTEST_GUILESS_MAIN(TestCallScripts)
#include "tst_callscripts.moc"
