/*
 * Exercises the methods utility functions and WakeOnLan inside a throwaway home. It covers stored
 * defaults of each type and their write-through to the settings file, file and folder checks with
 * "~", text helpers, firmware-to-model lookup, the WLAN check and notifier state registered
 * through LateBoundServices, and Wake-on-LAN packets over loopback. initTestCase has to run first:
 * it points the XDG folders and HOME into the temporary directory and then resets the standard
 * defaults. cleanup clears both late-bound callbacks after each test so that no registration
 * reaches the next one. Defaults written by one test stay for later ones, so each test uses its
 * own keys.
 */
#include "Keyring.h"
#include "LateBoundServices.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVApplicationHelper.h"
#include "UserDefaults.h"
#include "WakeOnLan.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <atomic>

using namespace quorvel;

class TestMethods : public QObject
{
    Q_OBJECT

private:
    // The directory lives as long as the test object, so for the whole run, and QTemporaryDir
    // removes it when destroyed.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The environment is set before resetStandard so the standard defaults are opened under
        // the temporary folders. English is fixed because some results compared below are
        // localized text, such as "Unknown model".
        qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", QDir(m_dir.path()).filePath(QStringLiteral("data")).toUtf8());
        qputenv("HOME", QDir(m_dir.path()).filePath(QStringLiteral("home")).toUtf8());
        // The home folder must exist because the file tests write into it, and QDir::homePath
        // follows HOME on Unix.
        QVERIFY(QDir().mkpath(QDir(m_dir.path()).filePath(QStringLiteral("home"))));
        UserDefaults::resetStandard();
        LocalizedStrings::setLanguage(QStringLiteral("en"));
    }

    void cleanup()
    {
        // Passing an empty function removes the registration, which is the state
        // getWLANStatusInBackground and loadPreferences see when nothing is registered.
        LateBoundServices::setWLANStatusCheck({});
        LateBoundServices::setNotifierRunning({});
    }

    void defaultsNumbers()
    {
        // An absent key reads as -1, while 0 and negative numbers read back exactly as stored.
        QCOMPARE(methods::getDefaultsNumberForKey(QStringLiteral("absentNumber")), -1);
        methods::setDefaultsForNumber(0, QStringLiteral("zero"));
        QCOMPARE(methods::getDefaultsNumberForKey(QStringLiteral("zero")), 0);
        methods::setDefaultsForNumber(-7, QStringLiteral("negative"));
        QCOMPARE(methods::getDefaultsNumberForKey(QStringLiteral("negative")), -7);
        // A number stored as text (older settings files) reads as its value.
        methods::setDefaultsForString(QStringLiteral("12"), QStringLiteral("numberText"));
        QCOMPARE(methods::getDefaultsNumberForKey(QStringLiteral("numberText")), 12);
    }

    void defaultsFlagsTextsAndLists()
    {
        // An absent flag reads as 0.
        QCOMPARE(methods::getDefaultsBoolForKey(QStringLiteral("absentFlag")), 0);
        methods::setDefaultsForBool(true, QStringLiteral("flag"));
        QCOMPARE(methods::getDefaultsBoolForKey(QStringLiteral("flag")), 1);
        methods::setDefaultsForBool(false, QStringLiteral("flag"));
        QCOMPARE(methods::getDefaultsBoolForKey(QStringLiteral("flag")), 0);

        // An absent text is null, while a stored empty text reads back empty but not null, so the
        // two cases stay apart.
        QVERIFY(methods::getDefaultsStringForKey(QStringLiteral("absentText")).isNull());
        methods::setDefaultsForString(QStringLiteral("Fritz"), QStringLiteral("text"));
        QCOMPARE(methods::getDefaultsStringForKey(QStringLiteral("text")), QStringLiteral("Fritz"));
        // Built from an empty literal, this string is empty but not null.
        methods::setDefaultsForString(QString(QLatin1String("")), QStringLiteral("emptyText"));
        const QString empty = methods::getDefaultsStringForKey(QStringLiteral("emptyText"));
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
        methods::setDefaultsForNumber(3, QStringLiteral("three"));
        // A stored number reads as its decimal text.
        QCOMPARE(methods::getDefaultsStringForKey(QStringLiteral("three")), QStringLiteral("3"));

        QVERIFY(methods::getDefaultsArrayForKey(QStringLiteral("absentList")).isEmpty());
        // A text value read as a list gives an empty list, not a one-element list.
        QVERIFY(methods::getDefaultsArrayForKey(QStringLiteral("text")).isEmpty());
        const QVariantList list { QStringLiteral("a"), 1 };
        // setDefaultsForString takes any variant, so a mixed list is stored and read back whole.
        methods::setDefaultsForString(list, QStringLiteral("list"));
        QCOMPARE(methods::getDefaultsArrayForKey(QStringLiteral("list")), list);
    }

    void defaultsAreWrittenAtOnce()
    {
        methods::setDefaultsForNumber(42, QStringLiteral("persisted"));
        // A second reader of the file sees the value without any further save.
        UserDefaults reader(UserDefaults::standardPath());
        QCOMPARE(reader.value(QStringLiteral("persisted")).toInt(), 42);

        // The reset clears both memory and file: the value reads as absent again and a fresh
        // reader finds no keys.
        methods::resetUserDefaults();
        QCOMPARE(methods::getDefaultsNumberForKey(QStringLiteral("persisted")), -1);
        UserDefaults afterReset(UserDefaults::standardPath());
        QVERIFY(afterReset.keys().isEmpty());
    }

    void files()
    {
        const QString home = QDir::homePath();
        QFile file(home + QStringLiteral("/present.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // "~" expands to the home folder, so both forms of the path find the file.
        QVERIFY(methods::fileExists(QStringLiteral("~/present.txt")));
        QVERIFY(methods::fileExists(home + QStringLiteral("/present.txt")));
        QVERIFY(!methods::fileExists(QStringLiteral("~/absent.txt")));
        QVERIFY(methods::folderExists(QStringLiteral("~")));
        QVERIFY(methods::folderExists(home));
        // An empty path is never reported as an existing file.
        QVERIFY(!methods::fileExists(QString()));

        // The return value tells whether the folder was created now, not whether it exists: true
        // the first time, false once it is there.
        QVERIFY(!QFileInfo::exists(RVApplicationHelper::applicationSupportFolder()));
        QVERIFY(methods::createQuorvelFolderIfNeeded());
        QVERIFY(QFileInfo(RVApplicationHelper::applicationSupportFolder()).isDir());
        QVERIFY(!methods::createQuorvelFolderIfNeeded());

        QCOMPARE(methods::applicationBundleName(), QStringLiteral("Quorvel"));
        // The account name does not depend on the key.
        QCOMPARE(methods::keychainAccountForKey(QStringLiteral("anything")), QStringLiteral("Fritz!Box Pass"));
    }

    void modificationDate()
    {
        const QString path = QDir::homePath() + QStringLiteral("/dated.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The time 1'700'000'000'789 ms carries 789 ms. The date read back is 1'700'000'000 s, so
        // milliseconds are dropped.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'789);
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(methods::getModificationDateForFile(QStringLiteral("~/dated.txt")),
            QDateTime::fromSecsSinceEpoch(1'700'000'000));
        // Through a symbolic link: the target's date.
        const QString link = QDir::homePath() + QStringLiteral("/link.txt");
        // A link is followed, so the date is the target's, not the link's.
        QVERIFY(QFile::link(path, link));
        QCOMPARE(methods::getModificationDateForFile(link), QDateTime::fromSecsSinceEpoch(1'700'000'000));
        // A missing file gives an invalid date.
        QVERIFY(!methods::getModificationDateForFile(QStringLiteral("~/nothing.txt")).isValid());
    }

    void trimString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Only blanks and tabs are stripped at both ends. A line break stops the stripping, so in
        // "a \n " only the final blank goes.
        QTest::newRow("blanks and tabs") << QStringLiteral(" \t a b \t ") << QStringLiteral("a b");
        QTest::newRow("inner blanks stay") << QStringLiteral("a  \t b") << QStringLiteral("a  \t b");
        QTest::newRow("line breaks stay") << QStringLiteral("\n a \r\n") << QStringLiteral("\n a \r\n");
        QTest::newRow("blank before a line break") << QStringLiteral("a \n ") << QStringLiteral("a \n");
        // A text of only blanks and tabs trims to nothing; QCOMPARE treats a null and an empty
        // QString as equal here.
        QTest::newRow("only blanks") << QStringLiteral(" \t ") << QString();
        // U+00A0 is not stripped, since only ASCII blanks and tabs count.
        QTest::newRow("no-break space stays") << QStringLiteral("\u00a0a") << QStringLiteral("\u00a0a");
    }

    void trimString()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(methods::trimString(text), expected);
    }

    void textOperations()
    {
        // Percent escapes are decoded as UTF-8, so %C3%BC becomes ü, while "+" stays a plus sign
        // and a trailing lone "%" is kept.
        QCOMPARE(methods::urldecode(QStringLiteral("%C3%BCber%20a+b%2Fc")), QStringLiteral("\u00fcber a+b/c"));
        QCOMPARE(methods::urldecode(QStringLiteral("100%")), QStringLiteral("100%"));
        // The first line is returned only when the text has a line break; a single line gives an
        // empty string.
        QCOMPARE(methods::matchExpressionInString(QStringLiteral("one line")), QString());
        QCOMPARE(methods::matchExpressionInString(QStringLiteral("first\nsecond\nthird")), QStringLiteral("first"));
        QCOMPARE(methods::matchExpressionInString(QStringLiteral("first\n")), QStringLiteral("first"));
    }

    void replaceInSubString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        // The third argument acts as a length. With 0 and 0 nothing changes, and with 2 and 2
        // positions 2 and 3 of "aXaXaX" are covered, where only the a at 2 is replaced.
        QTest::newRow("inside the range only") << QStringLiteral("aXaXaX") << 2 << 2 << QStringLiteral("aXbXaX");
        QTest::newRow("length capped at the text") << QStringLiteral("aaa") << 0 << 99 << QStringLiteral("bbb");
        QTest::newRow("range past the end is cut") << QStringLiteral("aaaa") << 2 << 4 << QStringLiteral("aabb");
        // A start past the end of the text leaves the text unchanged.
        QTest::newRow("begin past the end") << QStringLiteral("aa") << 5 << 1 << QStringLiteral("aa");
        QTest::newRow("empty range") << QStringLiteral("aa") << 0 << 0 << QStringLiteral("aa");
    }

    void replaceInSubString()
    {
        QFETCH(QString, text);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QString, expected);
        QCOMPARE(methods::replaceStringTargetInSubString(QStringLiteral("a"), QStringLiteral("b"), text, begin, end),
            expected);
        // An empty target changes nothing (instead of inserting between every character).
        QCOMPARE(methods::replaceStringTargetInSubString(QString(), QStringLiteral("b"), text, begin, end), text);
    }

    void modelForFirmware_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("model");
        // The field before the first dot selects the model, and the text after it is ignored; "84"
        // alone is enough.
        QTest::newRow("known") << QStringLiteral("29.04.67") << QStringLiteral("FRITZ!Box Fon WLAN 7170");
        QTest::newRow("three digits") << QStringLiteral("100.04.89") << QStringLiteral("FRITZ!Box Fon WLAN 7320");
        // The field is compared as written, so "6" finds no model here.
        QTest::newRow("leading zero matters") << QStringLiteral("6.04") << QStringLiteral("Unknown model");
        QTest::newRow("unknown") << QStringLiteral("99.01.01") << QStringLiteral("Unknown model");
        QTest::newRow("no dot") << QStringLiteral("84") << QStringLiteral("FRITZ!Box Fon WLAN 7390");
        QTest::newRow("empty") << QString() << QStringLiteral("Unknown model");
    }

    void modelForFirmware()
    {
        QFETCH(QString, version);
        QFETCH(QString, model);
        QCOMPARE(methods::getModelForFirmware(version), model);
    }

    void firmwareVersion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // The version is taken only from an answer of two or three lines. A one-line answer, four
        // lines or the "-2" error answer all give an empty string.
        QTest::newRow("two lines") << QStringLiteral("29.04.67\nFRITZ!Box") << QStringLiteral("29.04.67");
        QTest::newRow("three lines") << QStringLiteral("84.05.50\nx\n") << QStringLiteral("84.05.50");
        QTest::newRow("one line") << QStringLiteral("84.05.50") << QString();
        QTest::newRow("four lines") << QStringLiteral("a\nb\nc\nd") << QString();
        QTest::newRow("network error") << QStringLiteral("-2") << QString();
    }

    void firmwareVersion()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(methods::firmwareVersionFromAnswer(answer), expected);
    }

    void firmwareVersionOfARouterThatDoesNotAnswer()
    {
        // A port taken and let go again: nothing listens there, the connection is refused at once,
        // and the dispatcher's failure marker gives "".
        quint16 port = 0;
        {
            // The server is closed at the end of its block, so the port is free again and a
            // connection to it is refused instead of hanging.
            QTcpServer taken;
            QVERIFY(taken.listen(QHostAddress(QStringLiteral("127.0.0.64")), 0));
            port = taken.serverPort();
        }
        auto location = std::make_shared<QVPreferences>();
        // The host name carries the port after a colon, so the query goes to that exact port.
        location->setHostName(QStringLiteral("127.0.0.64:") + QString::number(port));
        QCOMPARE(methods::getFirmwareVersionUsePreferences(location), QString());
    }

    void wlanStatusRunsOnItsOwnThread()
    {
        // Before any registration the call must just return.
        methods::getWLANStatusInBackground(); // nothing registered: nothing happens
        // The value is atomic because it is written on the worker thread and read on the test
        // thread.
        std::atomic<QThread *> ranOn { nullptr };
        LateBoundServices::setWLANStatusCheck([&ranOn] { ranOn = QThread::currentThread(); });
        methods::getWLANStatusInBackground();
        // QTRY_VERIFY runs the event loop and polls until the check holds or its timeout passes.
        QTRY_VERIFY(ranOn.load() != nullptr);
        QVERIFY(ranOn.load() != QThread::currentThread());
    }

    void loadPreferencesSwitchesOffAStoppedNotifier_data()
    {
        QTest::addColumn<int>("notifier"); // -1 none registered, 0 stopped, 1 running
        QTest::addColumn<bool>("useNotifier");
        QTest::addColumn<bool>("expected");
        // Only a registered notifier that reports itself stopped switches useNotifier off. No
        // registration, or a running notifier, keeps the setting.
        QTest::newRow("stopped: switched off") << 0 << true << false;
        QTest::newRow("running: kept") << 1 << true << true;
        QTest::newRow("no notifier known: kept") << -1 << true << true;
        QTest::newRow("off stays off") << 1 << false << false;
    }

    void loadPreferencesSwitchesOffAStoppedNotifier()
    {
        QFETCH(int, notifier);
        QFETCH(bool, useNotifier);
        QFETCH(bool, expected);
        // A stored location, so that activation finds it as it was saved.
        MemoryKeyring keyring;
        Keyring::setShared(&keyring);
        const QString uid = QStringLiteral("notifier-location");
        auto location = std::make_shared<QVPreferences>();
        location->setUid(uid);
        location->setUseNotifier(useNotifier);
        QVERIFY(location->save());
        // CurrentLocation names the saved uid, so loadPreferences finds this location as it was
        // stored.
        UserDefaults::standard().setValue(QStringLiteral("CurrentLocation"), uid);
        QVPreferencesManager::sharedManager().setCurrentPreferences(location);
        if (notifier >= 0)
            LateBoundServices::setNotifierRunning([notifier] { return notifier == 1; });

        methods::loadPreferences();
        QCOMPARE(QVPreferencesManager::sharedManager().currentPreferences()->useNotifier(), expected);
        // Only in memory: the stored location keeps its setting.
        const QVariantMap stored
            = UserDefaults::standard().value(QStringLiteral("Locations")).toMap().value(uid).toMap();
        // The stored map under Locations and the uid still has the saved showNotifierMonitor
        // value.
        QCOMPARE(stored.value(QStringLiteral("showNotifierMonitor")).toBool(), useNotifier);
        // The current location is cleared so that later tests do not see it.
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
        Keyring::setShared(nullptr);
    }

    void wakeOnLanPacket()
    {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(QStringLiteral("127.0.0.41")), 0));
        QSignalSpy ready(&receiver, &QUdpSocket::readyRead);
        QCOMPARE(
            WakeOnLan::send(QStringLiteral("127.0.0.41"), QStringLiteral("00:1A:2b:3C:4d:FF"), receiver.localPort()),
            WakeOnLan::Sent);
        // The datagram may already be waiting before the spy sees readyRead; otherwise the test
        // waits up to hangMs.
        QVERIFY(receiver.hasPendingDatagrams() || ready.wait(quorvel::test::hangMs));
        const QByteArray packet = receiver.receiveDatagram().data();
        // 102 bytes are 6 bytes of 0xff followed by the six-byte MAC 16 times, as checked below.
        QCOMPARE(packet.size(), 102);
        QCOMPARE(packet.left(6), QByteArray(6, '\xff'));
        // Mixed-case hex digits in the MAC give these bytes.
        const QByteArray mac("\x00\x1a\x2b\x3c\x4d\xff", 6);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(packet.mid(6 + i * 6, 6), mac);
        // Any one-character separator is accepted.
        QCOMPARE(WakeOnLan::magicPacket(QStringLiteral("00-1a-2b-3c-4d-ff")), packet);
    }

    void wakeOnLanRefusesMalformedInput_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mac");
        QTest::newRow("short MAC") << QStringLiteral("127.0.0.41") << QStringLiteral("00:1a:2b");
        QTest::newRow("not hexadecimal") << QStringLiteral("127.0.0.41") << QStringLiteral("00:1a:2b:3c:4d:zz");
        // Each byte must be two hex digits, so a sign is rejected even where the value would
        // otherwise parse.
        QTest::newRow("sign in a byte") << QStringLiteral("127.0.0.41") << QStringLiteral("+1:1a:2b:3c:4d:5e");
        QTest::newRow("not an address") << QStringLiteral("router") << QStringLiteral("00:1a:2b:3c:4d:5e");
        // Only IPv4 addresses are accepted, so the IPv6 loopback is BadAddress.
        QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("00:1a:2b:3c:4d:5e");
    }

    void wakeOnLanRefusesMalformedInput()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mac);
        // Port 9 is passed, but each row fails on its input, so the result is BadAddress every
        // time.
        QCOMPARE(WakeOnLan::send(ip, mac, 9), WakeOnLan::BadAddress);
    }
};

QTEST_GUILESS_MAIN(TestMethods)
#include "tst_methods.moc"
