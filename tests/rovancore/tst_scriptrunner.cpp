/*
 * Qt tests for running user shell scripts through the methods:: entry points. Each test writes a
 * small sh script with writeScript, calls a runner, and then checks the returned optional text,
 * the files the script left behind, or whether its process still exists. initTestCase points
 * XDG_DATA_HOME at a temporary directory, so the scripts folder is created there. cleanup runs
 * after every test and restores Timeouts, so a shortened limit does not carry over. Each
 * data-driven test pairs a _data function with the slot of the same name.
 */
#include "RVApplicationHelper.h"
#include "Timeouts.h"
#include "methods.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cerrno>
#include <csignal>

using namespace quorvel;

// Registered so addColumn and QFETCH can carry the runner's return type; an empty optional stands
// for "no result".
Q_DECLARE_METATYPE(std::optional<QString>)

class TestScriptRunner : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed; m_scripts is only valid after
    // initTestCase has run.
    QTemporaryDir m_data;
    QString m_scripts;

    // Writes an executable script into the user's script folder (or any path given).
    QString writeScript(const QString &fileName, const QByteArray &body, bool executable = true)
    {
        // QDir::filePath joins a relative name onto the scripts folder, so "../evil.scpt" lands
        // one level up and "sub/evil.scpt" needs the sub folder to exist first.
        const QString path = QDir(m_scripts).filePath(fileName);
        QFile file(path);
        // Returns an empty path on failure; most callers ignore the return value.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        // The shebang is prepended here, so script bodies never include it.
        file.write("#!/bin/sh\n" + body);
        file.close();
        // setPermissions replaces the mode rather than adding to it, so with executable false the
        // owner can only read and write; notExecutableGivesNoResult relies on this.
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        file.setPermissions(perms);
        return path;
    }

    QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty bytes, so the comparisons that follow fail instead of
        // erroring.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Must be set before either helper is asked for a folder; the two comparisons confirm that
        // both paths derive from it.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QCOMPARE(RVApplicationHelper::applicationSupportFolder(), m_data.path() + QStringLiteral("/Quorvel"));
        m_scripts = methods::scriptsFolder();
        QCOMPARE(m_scripts, m_data.path() + QStringLiteral("/Quorvel/Applescript"));
        QVERIFY(QDir().mkpath(m_scripts));
    }

    void cleanup() { Timeouts::restoreDefaults(); }

    void argumentsArriveInOrderAndIntact()
    {
        // Each argument is written NUL-terminated, so a line break inside one stays visible.
        writeScript(QStringLiteral("collect.scpt"),
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > args.out\n"
            "echo ok\n");
        // Quotes, command substitution, backticks, a pipe and a newline would all act if any shell
        // re-parsed the argument; touch would then create pwned files in the working folder.
        const QString hostile = QStringLiteral("O'Brien \"Bob\"; $(touch pwned) `touch pwned2` | rm -rf x\nline two");
        const QVariantList arguments { hostile, QStringLiteral("J\u00fcrgen M\u00fcller"), QString(), 42,
            QVariantList { QStringLiteral("a \"b\""), 7 }, QStringLiteral("-n") };

        const auto result = methods::executeAppleScriptWithName(QStringLiteral("collect"), arguments);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("ok")));

        // args.out was written with a relative path and is read from the scripts folder, which is
        // where the script ran. Splitting on NUL leaves one empty element after the final
        // terminator, and takeLast checks and drops it.
        QList<QByteArray> received = readFile(QDir(m_scripts).filePath(QStringLiteral("args.out"))).split('\0');
        QCOMPARE(received.takeLast(), QByteArray());
        // The script receives "do_action" ahead of the caller's arguments. The number arrives as
        // "42", the null QString as an empty argument, and the nested list as bracketed text with
        // escaped quotes; "-n" is passed through unchanged.
        const QList<QByteArray> expected { "do_action", hostile.toUtf8(),
            QStringLiteral("J\u00fcrgen M\u00fcller").toUtf8(), "", "42", "[\"a \\\"b\\\"\",7]", "-n" };
        QCOMPARE(received, expected);
        // Nothing of the caller's name was run.
        QVERIFY(!QFile::exists(QDir(m_scripts).filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QDir(m_scripts).filePath(QStringLiteral("pwned2"))));
    }

    void textArgumentsOverload()
    {
        // $3 is used because $1 is the leading word, so "two", the second caller argument, is
        // printed.
        writeScript(QStringLiteral("second.scpt"), "printf '%s' \"$3\"\n");
        QCOMPARE(methods::executeAppleScriptWithName(
                     QStringLiteral("second"), QStringList { QStringLiteral("one"), QStringLiteral("two") }),
            std::optional<QString>(QStringLiteral("two")));
    }

    void result_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("expected");
        // Only one trailing LF or CRLF is stripped: "a\nb\n\n" becomes "a\nb\n". Empty output, a
        // lone newline, a non-zero exit, death by signal and stderr-only output each yield no
        // value.
        QTest::newRow("final line break removed")
            << QByteArray("echo 'memo:7'\n") << std::optional<QString>(QStringLiteral("memo:7"));
        QTest::newRow("inner line breaks kept")
            << QByteArray("printf 'a\\nb\\n\\n'\n") << std::optional<QString>(QStringLiteral("a\nb\n"));
        QTest::newRow("no line break") << QByteArray("printf 'x'\n") << std::optional<QString>(QStringLiteral("x"));
        QTest::newRow("crlf") << QByteArray("printf 'x\\r\\n'\n") << std::optional<QString>(QStringLiteral("x"));
        QTest::newRow("utf-8") << QByteArray("printf 'Gr\\303\\274\\303\\237e\\n'\n")
                               << std::optional<QString>(QStringLiteral("Gr\u00fc\u00dfe"));
        QTest::newRow("prints nothing") << QByteArray("true\n") << std::optional<QString>();
        QTest::newRow("prints only a line break") << QByteArray("echo\n") << std::optional<QString>();
        QTest::newRow("exits non-zero") << QByteArray("echo partial; exit 3\n") << std::optional<QString>();
        QTest::newRow("killed by a signal") << QByteArray("echo partial; kill -9 $$\n") << std::optional<QString>();
        QTest::newRow("stderr is not the result") << QByteArray("echo oops >&2\n") << std::optional<QString>();
    }

    void result()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, expected);
        writeScript(QStringLiteral("result.scpt"), body);
        QCOMPARE(methods::executeAppleScriptWithName(QStringLiteral("result"), QVariantList {}), expected);
    }

    // A missing script gives a present but empty string, unlike the empty optional returned when a
    // run fails.
    void missingScriptIsEmptyText()
    {
        const auto result = methods::executeAppleScriptWithName(QStringLiteral("nosuchscript"), QVariantList { 1 });
        QVERIFY(result.has_value());
        QCOMPARE(*result, QString());
    }

    void notExecutableGivesNoResult()
    {
        writeScript(QStringLiteral("plain.scpt"), "echo hi\n", false);
        QCOMPARE(
            methods::executeAppleScriptWithName(QStringLiteral("plain"), QVariantList {}), std::optional<QString>());
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../evil");
        QTest::newRow("subfolder") << QStringLiteral("sub/evil");
        QTest::newRow("absolute") << QStringLiteral("/tmp/evil");
        QTest::newRow("hidden") << QStringLiteral(".evil");
        QTest::newRow("empty") << QString();
    }

    void refusedNames()
    {
        QFETCH(QString, name);
        // Real executables wait at the places those names would reach; none may run.
        QDir().mkpath(QDir(m_scripts).filePath(QStringLiteral("sub")));
        const QByteArray body = "touch \"" + m_data.path().toUtf8() + "/ran\"; echo ran\n";
        writeScript(QStringLiteral("../evil.scpt"), body);
        writeScript(QStringLiteral("sub/evil.scpt"), body);
        writeScript(QStringLiteral(".evil.scpt"), body);
        writeScript(QStringLiteral(".scpt"), body);

        // The resolver must reject every name, the runner must return no value, and no decoy may
        // have run.
        QVERIFY(methods::scriptPathForName(name).isEmpty());
        QCOMPARE(methods::executeAppleScriptWithName(name, QVariantList {}), std::optional<QString>());
        QVERIFY(!QFile::exists(m_data.path() + QStringLiteral("/ran")));
    }

    void timeLimitStopsAHangingScript()
    {
        // The script never ends by itself (it outlives the test's hang bound): only the limit stops it.
        Timeouts::scriptRunMs = 300;
        const QString pidFile = m_data.path() + QStringLiteral("/hang.pid");
        // exec replaces the shell with sleep under the same pid, so the recorded pid is the one
        // that must be gone. The "early" output must not become a result.
        writeScript(QStringLiteral("hang.scpt"), "echo $$ > \"" + pidFile.toUtf8() + "\"\necho early\nexec sleep 600\n");
        QCOMPARE(
            methods::executeAppleScriptWithName(QStringLiteral("hang"), QVariantList {}), std::optional<QString>());
        QFile written(pidFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const pid_t pid = written.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        // Signal 0 only probes whether the process exists; ESRCH means no such process.
        QVERIFY2(::kill(pid, 0) != 0 && errno == ESRCH, "the hanging script was not stopped");
    }

    void descriptorForArray_data()
    {
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("text, number, nested list")
            << QVariantList { QStringLiteral("a b"), 5, QVariantList { QStringLiteral("x") } }
            << QStringList { QStringLiteral("a b"), QStringLiteral("5"), QStringLiteral("[\"x\"]") };
        // 4294967297 is 2^32 + 1, so keeping only the low 32 bits gives "1".
        QTest::newRow("numbers are 32-bit decimals") << QVariantList { qlonglong(-12), qlonglong(4294967297LL),
            0 } << QStringList { QStringLiteral("-12"), QStringLiteral("1"), QStringLiteral("0") };
        // The explicit QVariant makes the outer list hold one empty-list element rather than being
        // built as a copy of the empty list.
        QTest::newRow("empty nested list") << QVariantList { QVariant(QVariantList {}) } << QStringList { QStringLiteral("[]") };
        QTest::newRow("nested in nested")
            << QVariantList { QVariant(QVariantList { QStringLiteral("a"), QVariantList { 1, QStringLiteral("b") } }) }
            << QStringList { QStringLiteral("[\"a\",[1,\"b\"]]") };
        QTest::newRow("no arguments") << QVariantList {} << QStringList {};
    }

    void descriptorForArray()
    {
        QFETCH(QVariantList, arguments);
        QFETCH(QStringList, expected);
        QCOMPARE(methods::descriptorForArray(arguments), expected);
    }

    void executeAtPathRunsWithoutArgumentsAndWaits()
    {
        const QString marker = m_data.path() + QStringLiteral("/atpath.out");
        // The name has no .scpt suffix because this runner takes a full path. The sleep means the
        // marker only exists early if the call waited, and $# records how many arguments arrived.
        const QString path
            = writeScript(QStringLiteral("export-hook"), "sleep 0.2; echo \"$#\" > \"" + marker.toUtf8() + "\"\n");
        // "0\n" shows the script received no arguments.
        QVERIFY(methods::executeAppleScriptAtPath(path));
        // It waited: the file is there as soon as the call returns.
        QCOMPARE(readFile(marker), QByteArray("0\n"));

        // A missing file and an empty path both return false.
        QVERIFY(!methods::executeAppleScriptAtPath(m_data.path() + QStringLiteral("/missing")));
        QVERIFY(!methods::executeAppleScriptAtPath(QString()));
    }

    void backgroundRunReturnsAtOnce()
    {
        const QString gate = m_data.path() + QStringLiteral("/gate");
        const QString marker = m_data.path() + QStringLiteral("/background.out");
        // The script waits for a file the test creates only after the call returned.
        const QString path = writeScript(QStringLiteral("background-hook"),
            "while [ ! -e \"" + gate.toUtf8()
                + "\" ]; do sleep 0.05; done\n"
                  "echo done > \""
                + marker.toUtf8() + "\"\n");
        // The script blocks until the gate file exists, so if the call waited for it the test
        // would hang here; the absent marker on the next line shows it returned first.
        methods::threadExecuteScriptInBackground(path);
        QVERIFY(!QFile::exists(marker));
        QFile gateFile(gate);
        QVERIFY(gateFile.open(QIODevice::WriteOnly));
        gateFile.close();
        // Polls until the script, released by the gate, has written its marker, failing after
        // quorvel::test::hangMs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && readFile(marker) == "done\n", quorvel::test::hangMs);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
