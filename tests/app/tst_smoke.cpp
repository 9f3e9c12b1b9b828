#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    // Before the first location there are no calls to show: a first start does not open (and so
    // does not make) the call store; the first location set up does that.
    void firstStartMakesNoCallStore()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess quorvel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        quorvel.setProcessEnvironment(environment);
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        QVERIFY(quorvel.waitForStarted());
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += quorvel.readAllStandardError()).contains("Quorvel started"), quorvel::test::hangMs);
        // The first start's settings are written in the same step that asks for the latest calls.
        const auto firstStartWritten = [&home] {
            QFile settings(home.filePath(QStringLiteral("config/Quorvel/defaults.json")));
            return settings.open(QIODevice::ReadOnly) && settings.readAll().contains("monitorAlwaysOnTop");
        };
        QTRY_VERIFY_WITH_TIMEOUT(firstStartWritten(), quorvel::test::hangMs);
        QTest::qWait(1000);
        QCOMPARE(quorvel.state(), QProcess::Running);
        const QDir data(home.filePath(QStringLiteral("data/Quorvel")));
        QVERIFY2(!data.exists(QStringLiteral("Quorvel.db")), qPrintable(data.entryList().join(u' ')));

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        QVERIFY(quorvel.waitForFinished(quorvel::test::hangMs));
        QCOMPARE(quorvel.exitCode(), 0);
    }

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
        QTRY_VERIFY_WITH_TIMEOUT((log += quorvel.readAllStandardError()).contains(shown), quorvel::test::hangMs);
        QCOMPARE(quorvel.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        QVERIFY(quorvel.waitForFinished(quorvel::test::hangMs));
        log += quorvel.readAllStandardError();
        QCOMPARE(quorvel.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quorvel.exitCode() == 0, log.constData());
        QVERIFY2(!log.contains("Timer"), log.constData());
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
