#include <QProcess>
#include <QTest>

#include <csignal>

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    // Windows opened in a run are gone before the program's event loop is: a view left to the
    // very end met its model's end there and started timers no thread could run any more.
    void startsAndEndsCleanly_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("language");
        QTest::newRow("no window") << QString() << QStringLiteral("en");
        QTest::newRow("memos") << QStringLiteral("memos") << QStringLiteral("en");
        QTest::newRow("memos, German") << QStringLiteral("memos") << QStringLiteral("de");
        QTest::newRow("preferences") << QStringLiteral("preferences") << QStringLiteral("en");
        QTest::newRow("dial window") << QStringLiteral("new-call") << QStringLiteral("en");
        QTest::newRow("caller list") << QStringLiteral("caller-list") << QStringLiteral("de");
    }
    void startsAndEndsCleanly()
    {
        QFETCH(QString, window);
        QFETCH(QString, language);
        QProcess quorvel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.app.external.debug=true"));
        environment.insert(QStringLiteral("LANGUAGE"), language);
        quorvel.setProcessEnvironment(environment);
        quorvel.setProcessChannelMode(QProcess::SeparateChannels);
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE),
            window.isEmpty() ? QStringList() : QStringList { QStringLiteral("--") + window });
        QVERIFY(quorvel.waitForStarted());
        QByteArray log;
        const QByteArray shown = window.isEmpty() ? "Quorvel started" : "opening the window";
        QTRY_VERIFY_WITH_TIMEOUT((log += quorvel.readAllStandardError()).contains(shown), 20000);
        QCOMPARE(quorvel.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        QVERIFY(quorvel.waitForFinished(20000));
        log += quorvel.readAllStandardError();
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quorvel.exitCode() == 0, log.constData());
        QVERIFY2(!log.contains("Timer"), log.constData());
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
