/*
 * Tests how links and selected text reach the dial window. execLine and actionExecLines read the
 * installed desktop entry the way a launcher splits it; Launch runs the program with only its
 * external-commands debug category on and gathers stderr while shows polls it for a line. For the
 * in-process tests, init replaces ShellRegistry's openNewCallWindowWithNumber and the Workspace
 * URL opener with recorders into m_dialled and m_desktop, so handleURLEvent and dialSelectedText
 * are checked without windows. launches installs the build into a temporary prefix and runs real
 * processes on a private session bus, where later launches hand their link or action to the first
 * process.
 */
#include "ExternalCommands.h"
#include "InstalledBuild.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "MenuFixture.h"
#include "QVNewCallController.h"
#include "RecordingQuestionPresenter.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "Workspace.h"
#include "methods.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// The "Exec" line of the installed desktop entry, as a launcher splits it.
QStringList execLine(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Returns the first Exec= line in the file, whichever section holds it.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5)).split(u' ', Qt::SkipEmptyParts);
    }
    return {};
}

// The "Exec" lines of the desktop entry's actions, by action.
QMap<QString, QStringList> actionExecLines(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QMap<QString, QStringList> lines;
    QString action;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("[Desktop Action ") && line.endsWith(']'))
            action = QString::fromUtf8(line.mid(16, line.size() - 17));
        else if (line.startsWith('['))
            action.clear();
        else if (!action.isEmpty() && line.startsWith("Exec="))
            lines.insert(action, QString::fromUtf8(line.mid(5)).split(u' ', Qt::SkipEmptyParts));
    }
    return lines;
}

// A running program whose log the test reads.
class Launch
{
public:
    Launch(const QString &program, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Turns every quorvel debug category off except the external one, so stderr holds the
        // lines the test waits for; the rules are newline-separated.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.*.debug=false\nquorvel.app.external.debug=true"));
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }

    ~Launch()
    {
        // SIGTERM first so the program can end itself; only if it has not finished within hangMs
        // is it killed.
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(quorvel::test::hangMs))
                m_process.kill();
        }
    }

    Launch(const Launch &) = delete;
    Launch &operator=(const Launch &) = delete;

    // Polls stderr in 100 ms slices until the text appears, the time is up or the process has
    // exited; m_log keeps growing, so later calls also see earlier output.
    bool shows(const QByteArray &text, int timeoutMs = quorvel::test::hangMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_log.contains(text)) {
            if (waited.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
            m_log += m_process.readAllStandardError();
        }
        return true;
    }

    const QByteArray &log() const { return m_log; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_log;
};

} // namespace

// Links handed to Quorvel and the selection to dial: the handling itself with recorded dial
// window and desktop, the dial window's own refusal of letters, and whole launches of the
// program on the test's private session bus.
class TestExternalLinks : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    RecordingQuestionPresenter m_questions;
    // Each dial as number plus contact, in call order.
    QList<std::pair<QString, ContactTriple>> m_dialled;
    QList<QUrl> m_desktop;

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Keyring::setShared(&m_keyring);
    }

    void cleanupTestCase()
    {
        Keyring::setShared(nullptr);
        Workspace::setURLOpener({});
        ShellRegistry::shared() = ShellRegistry();
    }

    void init()
    {
        m_dialled.clear();
        m_desktop.clear();
        // A fresh registry per test, so the hook set in lettersAreShownNotDialled does not leak
        // into later tests.
        ShellRegistry::shared() = ShellRegistry();
        ShellRegistry::shared().openNewCallWindowWithNumber = [this](const QString &number, const ContactTriple &contact) {
            m_dialled.append({number, contact});
        };
        // The opener records and reports success, so nothing real opens.
        Workspace::setURLOpener([this](const QUrl &url) {
            m_desktop.append(url);
            return true;
        });
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("dialled");
        QTest::addColumn<QStringList>("desktop");
        // The escaped blanks come through decoded in the number.
        QTest::newRow("two slashes, escaped blanks") << QStringLiteral("callto://030%20123%20456") << QStringList {QStringLiteral("030 123 456")} << QStringList();
        QTest::newRow("dial") << QStringLiteral("dial:+4930555") << QStringList {QStringLiteral("+4930555")} << QStringList();
        QTest::newRow("scheme in capitals") << QStringLiteral("CALLTO:0301234") << QStringList {QStringLiteral("0301234")} << QStringList();
        QTest::newRow("scheme in mixed case") << QStringLiteral("Dial://0301234") << QStringList {QStringLiteral("0301234")} << QStringList();
        QTest::newRow("letters reach the dial window") << QStringLiteral("callto:0800-FLOWERS") << QStringList {QStringLiteral("0800-FLOWERS")} << QStringList();
        QTest::newRow("no address") << QStringLiteral("0301234") << QStringList() << QStringList();
        QTest::newRow("text") << QStringLiteral("call me maybe") << QStringList() << QStringList();
        QTest::newRow("empty") << QString() << QStringList() << QStringList();
        QTest::newRow("http") << QStringLiteral("http://example.org/a?b=1") << QStringList() << QStringList {QStringLiteral("http://example.org/a?b=1")};
        // The desktop receives the scheme lowercased, as QUrl normalises it.
        QTest::newRow("https in capitals") << QStringLiteral("HTTPS://example.org/") << QStringList() << QStringList {QStringLiteral("https://example.org/")};
        QTest::newRow("file") << QStringLiteral("file:///usr/bin/xterm") << QStringList() << QStringList();
        QTest::newRow("launcher") << QStringLiteral("application://evil.desktop") << QStringList() << QStringList();
        QTest::newRow("mail") << QStringLiteral("mailto:anna@example.org") << QStringList() << QStringList();
    }

    void links()
    {
        QFETCH(QString, link);
        ExternalCommands::handleURLEvent(link);
        QStringList dialled;
        for (const auto &[number, contact] : std::as_const(m_dialled)) {
            dialled.append(number);
            // Links never carry a contact, so all three fields stay empty.
            QCOMPARE(contact.toList(), (QStringList {QString(), QString(), QString()}));
        }
        QStringList desktop;
        for (const QUrl &url : std::as_const(m_desktop))
            desktop.append(url.toString());
        QTEST(dialled, "dialled");
        QTEST(desktop, "desktop");
    }

    // A call notification's click comes back through the program's own opener.
    void ownOpener()
    {
        Workspace::setURLOpener(&ExternalCommands::openURL);
        // With the program's own opener, a dial: URL reaches the recorded dial window; StrictMode
        // keeps %2A encoded in the URL, and the number arrives decoded as "*".
        QVERIFY(Workspace::openURL(QUrl(QStringLiteral("dial:0301234%2A"), QUrl::StrictMode)));
        QCOMPARE(m_dialled.size(), 1);
        QCOMPARE(m_dialled.first().first, QStringLiteral("0301234*"));
    }

    // A number with letters is shown for correction, never dialled, even when the location
    // dials without asking.
    void lettersAreShownNotDialled()
    {
        resetDefaultsAndStore();
        addLocation(QStringLiteral("Home"), QStringLiteral("127.0.0.1:1"));
        // A location at an address nothing listens on that dials without confirmation, so only the
        // letter check can stop a dial.
        manager().currentPreferences()->setConfirmDial(false);
        QVNewCallController controller(nullptr, nullptr);
        ShellRegistry::shared().openNewCallWindowWithNumber = [&controller](const QString &number, const ContactTriple &contact) {
            controller.openNewCallWindowWithNumber(number, contact);
        };
        QSignalSpy shown(&controller, &QVNewCallController::windowShowRequested);
        ExternalCommands::handleURLEvent(QStringLiteral("callto:0800-FLOWERS"));
        QVERIFY(controller.contactNameIsWarning());
        QCOMPARE(shown.count(), 1);
        // No dial thread started and no outgoing call recorded.
        QCOMPARE(controller.dialPool().activeThreadCount(), 0);
        QVERIFY(methods::getDefaultsArrayForKey(QStringLiteral("OutgoingCalls")).isEmpty());
        manager().setCurrentPreferences(nullptr);
    }

    void selection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral(" \n ") << QString();
        // Brackets, blanks, dashes and the trailing newline are stripped; a leading plus is kept
        // in the next row.
        QTest::newRow("a number") << QStringLiteral("(030) 123 45-6\n") << QStringLiteral("030123456");
        QTest::newRow("an international number") << QStringLiteral("+49 30 1234") << QStringLiteral("+49301234");
    }

    void selection()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        // A null text clears the clipboard, while the "blanks only" row sets whitespace.
        if (text.isNull())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(text);
        const Result<void> dialled = ExternalCommands::dialSelectedText();
        if (number.isEmpty()) {
            QVERIFY(!dialled);
            QCOMPARE(dialled.message(), tr_(QStringLiteral("Error: couldn't encrypt text.")));
            QVERIFY(m_dialled.isEmpty());
        } else {
            QVERIFY(dialled);
            QCOMPARE(m_dialled.size(), 1);
            QCOMPARE(m_dialled.first().first, number);
        }
    }

    // The first launch's own address, then a later launch through the installed desktop entry
    // and a later selection dial that finds no text.
    void launches()
    {
        // The launched program registers on the session bus, so a private bus keeps it apart from
        // any other running copy.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString installError = installBuild(prefix.path(), 120000);
        QVERIFY2(installError.isEmpty(), qPrintable(installError));
        QStringList exec = execLine(prefix.filePath(QStringLiteral("share/applications/quorvel.desktop")));
        // Executable plus the %u field code, which is replaced by a link below as a launcher
        // would.
        QCOMPARE(exec.size(), 2);
        QCOMPARE(exec.at(1), QStringLiteral("%u"));

        Launch first(QStringLiteral(QUORVEL_EXECUTABLE), {QStringLiteral("callto:030%201234")});
        QVERIFY2(first.shows("dial window for 030 1234"), first.log().constData());
        // Handled once, after the launch.
        QVERIFY(first.log().indexOf("Quorvel started") < first.log().indexOf("dial window for"));

        exec[1] = QStringLiteral("dial://0301%20555");
        QProcess later;
        later.start(prefix.filePath(QStringLiteral("bin/") + exec.at(0)), exec.mid(1));
        QVERIFY(later.waitForFinished(quorvel::test::hangMs));
        // The second launch exits at once with 0 and its link shows up in the first process's log.
        QVERIFY2(later.exitCode() == 0, later.readAllStandardError().constData());
        QVERIFY2(first.shows("dial window for 0301 555"), first.log().constData());

        QProcess selection;
        selection.start(QStringLiteral(QUORVEL_EXECUTABLE), {QStringLiteral("--dial-selection")});
        QVERIFY(selection.waitForFinished(quorvel::test::hangMs));
        // Exit code 1 with the error text on stderr; the first process still logs exactly two
        // dials and keeps running.
        QCOMPARE(selection.exitCode(), 1);
        QVERIFY(selection.readAllStandardError().contains(tr_(QStringLiteral("Error: couldn't encrypt text.")).toUtf8()));
        QCOMPARE(first.log().count("dial window for"), 2);
        QCOMPARE(first.process().state(), QProcess::Running);

        // The desktop entry's actions, run as a launcher runs them, open their window in the
        // running Quorvel; the launch itself ends at once.
        const QMap<QString, QStringList> actions
            = actionExecLines(prefix.filePath(QStringLiteral("share/applications/quorvel.desktop")));
        // QMap keeps the action names sorted.
        QCOMPARE(actions.keys(), (QStringList { QStringLiteral("caller-list"), QStringLiteral("memos"),
                                     QStringLiteral("new-call"), QStringLiteral("preferences") }));
        for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
            QProcess action;
            action.start(prefix.filePath(QStringLiteral("bin/") + it.value().at(0)), it.value().mid(1));
            QVERIFY(action.waitForFinished(quorvel::test::hangMs));
            const QByteArray err = action.readAllStandardError();
            QVERIFY2(action.exitCode() == 0, err.constData());
            // A started line here would mean the action brought up a second program instead of
            // reaching the first.
            QVERIFY2(!err.contains("Quorvel started"), err.constData());
            QVERIFY2(first.shows("opening the window " + it.key().toUtf8()), first.log().constData());
        }
        QCOMPARE(first.process().state(), QProcess::Running);
    }
};

QTEST_MAIN(TestExternalLinks)
#include "tst_externallinks.moc"
