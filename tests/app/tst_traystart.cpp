// The program itself beside a real XEmbed tray (trayer) on an X display of its own, with one
// location stored: the tray icon is up before the locations are loaded. Putting the icon into
// the tray asks for its tool tip, which names the current location; that must not load the
// locations (and read their passwords from the keyring) ahead of the tray icon.
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace quorvel;

class TestTrayStart : public QObject
{
    Q_OBJECT

private slots:
    void trayIconComesBeforeTheLocations()
    {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            QSKIP("trayer (an XEmbed tray) is not installed");
        QProcess tray;
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                               QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                               QStringLiteral("--height"), QStringLiteral("24")});
        QVERIFY(tray.waitForStarted());

        // A location without a password in the keyring: loading it says so in the log.
        const QString uid = QStringLiteral("TRAY-LOCATION");
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(QStringLiteral("Locations"),
            QVariantMap{{uid, QVariantMap{{QStringLiteral("Profile"), 1}, {QStringLiteral("Name"), QStringLiteral("Home")},
                                  {QStringLiteral("Host"), QStringLiteral("127.0.0.1:9")},
                                  {QStringLiteral("CallMonitor"), false}}}});
        defaults.setValue(QStringLiteral("CurrentLocation"), uid);
        defaults.setValue(QStringLiteral("showCallinglistOnStart"), 0);
        defaults.synchronize();

        QProcess quorvel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        quorvel.setProcessEnvironment(environment);
        quorvel.start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        QVERIFY(quorvel.waitForStarted());
        QByteArray log;
        const QByteArray loaded = "no password is stored in the keyring for location " + uid.toLatin1();
        QTRY_VERIFY2_WITH_TIMEOUT((log += quorvel.readAllStandardError()).contains(loaded), log.constData(), quorvel::test::hangMs);
        QVERIFY2(!log.contains("no tray on this desktop"), log.constData());
        const qsizetype started = log.indexOf("Quorvel started");
        QVERIFY2(started >= 0 && started < log.indexOf(loaded), log.constData());
        // The keyring plugin's load line (where that category is shown) comes after it too.
        const qsizetype keyring = log.indexOf("libquorvel_keyring.so");
        QVERIFY2(keyring < 0 || started < keyring, log.constData());

        ::kill(static_cast<pid_t>(quorvel.processId()), SIGTERM);
        QVERIFY(quorvel.waitForFinished(quorvel::test::hangMs));
        QCOMPARE(quorvel.exitCode(), 0);
        tray.terminate();
        QVERIFY(tray.waitForFinished(quorvel::test::hangMs));
    }
};

QTEST_GUILESS_MAIN(TestTrayStart)
#include "tst_traystart.moc"
