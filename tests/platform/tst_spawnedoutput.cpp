/*
 * Exercises SpawnedOutput::run, which starts a program and calls back with whether it ended well
 * and what it printed on standard output. The data rows cover success, arguments that must not be
 * reinterpreted, a failing exit code, being killed, output closed before the end, a missing
 * program and a program that would wait on input. A second test covers endless output. Each run
 * counts its callbacks and compares the result once one has arrived.
 */
#include "SpawnedOutput.h"

#include <QTest>

using namespace quorvel;

// A spawned program's output and end, as the desktop's settings tool is read at start.
class TestSpawnedOutput : public QObject
{
    Q_OBJECT

private slots:
    void handsOverOutputAndEnd_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("output");
        const QString shell = QStringLiteral("/bin/sh");
        // Wraps shell text as the -c argument list, so each row reads as one script.
        const auto script = [](const char *text) { return QStringList{QStringLiteral("-c"), QString::fromLatin1(text)}; };
        QTest::newRow("prints, ends well") << shell << script("printf 'a b\\nc'; echo oops >&2") << true
                                           << QByteArray("a b\nc");
        // After -c and the script, "x" becomes $0 and the next string $1; printf prints it back,
        // so any shell expansion of $HOME, the semicolon or * would change the output.
        QTest::newRow("arguments as they are") << shell << QStringList{QStringLiteral("-c"), QStringLiteral("printf %s \"$1\""),
                                                       QStringLiteral("x"), QStringLiteral("it's $HOME; *")}
                                               << true << QByteArray("it's $HOME; *");
        // A non-zero exit still hands over what was printed before it, newline included, while ok
        // is false.
        QTest::newRow("fails") << shell << script("echo partial; exit 3") << false << QByteArray("partial\n");
        QTest::newRow("killed") << shell << script("kill -9 $$") << false << QByteArray();
        // Output is closed 0.2 s before the exit, yet the row expects success, so the end of
        // output alone is not taken as the end of the program.
        QTest::newRow("ends after closing its output") << shell << script("exec >&-; sleep 0.2; exit 0") << true
                                                       << QByteArray();
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/gsettings") << QStringList() << false
                                         << QByteArray();
        // cat must end at once with empty output, which needs its standard input closed rather
        // than left open; otherwise the row runs into hangMs.
        QTest::newRow("reads no input") << shell << script("cat") << true << QByteArray();
    }

    void handsOverOutputAndEnd()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QByteArray, output);
        QObject context;
        int calls = 0;
        // Starts as the opposite of the expected result, so a callback that never sets it cannot
        // pass by accident.
        bool gotOk = !ok;
        QByteArray got;
        SpawnedOutput::run(program, arguments, &context, [&](bool success, const QByteArray &printed) {
            ++calls;
            gotOk = success;
            got = printed;
        });
        // Waits at most quorvel::test::hangMs for the first callback before the results are
        // compared.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, quorvel::test::hangMs);
        QCOMPARE(gotOk, ok);
        QCOMPARE(got, output);
    }

    // A program that prints without end is stopped once it has printed more than any answer.
    void endlessOutputIsRefused()
    {
        QObject context;
        int calls = 0;
        bool gotOk = true;
        // yes prints without end, so only a cap on the output can finish this run, and it must
        // report failure.
        SpawnedOutput::run(QStringLiteral("/usr/bin/yes"), {}, &context, [&](bool success, const QByteArray &) {
            ++calls;
            gotOk = success;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, quorvel::test::hangMs);
        QVERIFY(!gotOk);
    }
};

// No widgets or display are needed, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TestSpawnedOutput)
#include "tst_spawnedoutput.moc"
