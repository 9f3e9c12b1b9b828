#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <csignal>

using quorvel::UserDefaults;

namespace {

// Child mode: keeps rewriting the defaults with ever larger values until killed.
int runWriter(const QString &path)
{
    UserDefaults defaults(path);
    for (int round = 0;; ++round) {
        QVariantList big;
        for (int i = 0; i < 2000; ++i)
            big.append(QStringLiteral("entry %1 of round %2").arg(i).arg(round));
        defaults.setValue(QStringLiteral("list"), big);
        defaults.setValue(QStringLiteral("round"), round);
    }
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void keepsKindsApartAcrossReload()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1'735'516'800, Qt::UTC);
        {
            UserDefaults defaults(path);
            defaults.setValue(QStringLiteral("flag"), true);
            defaults.setValue(QStringLiteral("one"), 1);
            defaults.setValue(QStringLiteral("real"), 1.0);
            defaults.setValue(QStringLiteral("text"), QStringLiteral("1"));
            defaults.setValue(QStringLiteral("date"), when);
            defaults.setValue(QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
            defaults.setValue(QStringLiteral("list"), QVariantList{1, true, QStringLiteral("x")});
            defaults.setValue(QStringLiteral("dict"), QVariantMap{{QStringLiteral("$real"), QStringLiteral("not a tag")}});
        }
        UserDefaults reread(path);
        const QVariant flag = reread.value(QStringLiteral("flag"));
        const QVariant one = reread.value(QStringLiteral("one"));
        QCOMPARE(flag.typeId(), QMetaType::Bool);
        QCOMPARE(flag.toBool(), true);
        QCOMPARE(one.typeId(), QMetaType::LongLong);
        QCOMPARE(one.toInt(), 1);
        QCOMPARE(reread.value(QStringLiteral("real")).typeId(), QMetaType::Double);
        QCOMPARE(reread.value(QStringLiteral("text")).typeId(), QMetaType::QString);
        QCOMPARE(reread.value(QStringLiteral("date")).toDateTime(), when);
        QCOMPARE(reread.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\xff", 2));
        const QVariantList list = reread.value(QStringLiteral("list")).toList();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(1).typeId(), QMetaType::Bool);
        QCOMPARE(reread.value(QStringLiteral("dict")).toMap(),
                 (QVariantMap{{QStringLiteral("$real"), QStringLiteral("not a tag")}}));
        QVERIFY(!reread.contains(QStringLiteral("absent")));
        QVERIFY(!reread.value(QStringLiteral("absent")).isValid());
    }

    // Numbers from a hand-edited file: what fits a 64-bit integer is one, anything else a real.
    void untaggedNumbers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("integer") << QByteArray("42") << QVariant(qlonglong(42));
        QTest::newRow("beyond 2^53, exact") << QByteArray("9007199254740993") << QVariant(qlonglong(9007199254740993));
        QTest::newRow("lowest") << QByteArray("-9223372036854775808") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("1e19") << QByteArray("1e19") << QVariant(1e19);
        QTest::newRow("-1e19") << QByteArray("-1e19") << QVariant(-1e19);
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << QVariant(9223372036854775808.0);
        QTest::newRow("fraction") << QByteArray("2.5") << QVariant(2.5);
        QTest::newRow("integral real") << QByteArray("3.0") << QVariant(qlonglong(3));
        QTest::newRow("huge exponent") << QByteArray("1e400") << QVariant();
    }

    void untaggedNumbers()
    {
        QFETCH(QByteArray, number);
        QFETCH(QVariant, value);
        QVariantMap values;
        const bool decoded = UserDefaults::decode("{\"n\": " + number + "}", &values);
        if (!value.isValid()) {
            // Refused, or kept as a real: never cast.
            QVERIFY(!decoded || values.value(QStringLiteral("n")).typeId() == QMetaType::Double);
            return;
        }
        QVERIFY(decoded);
        const QVariant read = values.value(QStringLiteral("n"));
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
    }

    void removeAndResetDomain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(path);
        QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
        defaults.setValue(QStringLiteral("a"), 1);
        defaults.setValue(QStringLiteral("b"), 2);
        defaults.remove(QStringLiteral("a"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(UserDefaults(path).keys(), QStringList{QStringLiteral("b")});
        defaults.resetDomain();
        QVERIFY(UserDefaults(path).keys().isEmpty());
    }

    void damagedFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"Locations\": {\"abc\": ");
        file.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged; kept it as")));
        UserDefaults defaults(path);
        QVERIFY(defaults.keys().isEmpty());
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("defaults.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"Locations\": {\"abc\": "));
    }

    void survivesKillDuringWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), path});
            QVERIFY(writer.waitForStarted());
            // Let it get through a few rounds, then kill it without warning.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) && QFileInfo(path).size() > 1000, quorvel::test::hangMs);
            QTest::qWait(20 + attempt * 15);
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());

            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVariantMap values;
            QVERIFY2(UserDefaults::decode(file.readAll(), &values), "the file must always be a whole document");
            QCOMPARE(values.value(QStringLiteral("list")).toList().size(), 2000);
        }
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--writer")
        return runWriter(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestUserDefaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdefaults.moc"
