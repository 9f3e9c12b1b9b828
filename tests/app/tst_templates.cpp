// The older menu, status-item and script classes and the file-append helper, against real files,
// real menus and real scripts in a temporary resource folder.
#include "AppController.h"
#include "QVMenuItem.h"
#include "ResizeWind.h"
#include "as_controller.h"
#include "menu_item_controller.h"
#include "status_item_controller.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quorvel;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

private:
    // Exported as QUORVEL_RESOURCES in initTestCase and holds the Scripts folder with both
    // recording scripts.
    QTemporaryDir m_resources;
    QString m_scripts;

    // A script that writes its command line, one argument a line, to "<name>.args" beside it.
    void writeRecordingScript(const QString &name)
    {
        const QString path = m_scripts + QLatin1Char('/') + name + QStringLiteral(".scpt");
        // printf '%s\n' prints each argument on its own line, so arguments with spaces or shell
        // characters come back unchanged.
        QVERIFY(writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/" + name.toUtf8() + ".args\"\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QStringList argumentsOf(const QString &name)
    {
        const QString path = m_scripts + QLatin1Char('/') + name + QStringLiteral(".args");
        const QByteArray bytes = readAll(path);
        // Removed after reading, so the next check sees only the arguments of the next run.
        QFile::remove(path);
        // No file means the script did not run, which gives an empty list.
        if (bytes.isEmpty())
            return {};
        // SkipEmptyParts drops the trailing empty line; an empty argument would be dropped too.
        return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_resources.isValid());
        // exec_AS_handler finds Kestova.scpt and Library.scpt in this folder, as the script tests
        // below show.
        qputenv("QUORVEL_RESOURCES", m_resources.path().toUtf8());
        m_scripts = m_resources.path() + QStringLiteral("/Scripts");
        QVERIFY(QDir().mkpath(m_scripts));
        writeRecordingScript(QStringLiteral("Kestova"));
        writeRecordingScript(QStringLiteral("Library"));
    }

    void appendString_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("after");
        // Encodings travel through the data table as int and are cast back to
        // QStringConverter::Encoding in appendString.
        const int utf8 = QStringConverter::Utf8;
        const int latin1 = QStringConverter::Latin1;
        QTest::newRow("appended to an existing file")
            << "log.txt" << QByteArray("first\n") << "Jörg\n" << utf8 << false << true << QByteArray("first\nJ\xc3\xb6rg\n");
        QTest::newRow("a missing file is made")
            << "new.txt" << QByteArray() << "one" << utf8 << false << true << QByteArray("one");
        // The missing folder is not created, so the append fails and no file appears.
        QTest::newRow("a missing folder")
            << "gone/new.txt" << QByteArray() << "one" << utf8 << false << false << QByteArray();
        QTest::newRow("Latin-1 bytes")
            << "latin.txt" << QByteArray("a") << "äß" << latin1 << false << true << QByteArray("a\xe4\xdf");
        QTest::newRow("a read-only file is left as it is")
            << "locked.txt" << QByteArray("keep me") << "more" << utf8 << true << false << QByteArray("keep me");
    }

    void appendString()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, before);
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(bool, readOnly);
        QFETCH(bool, ok);
        QFETCH(QByteArray, after);
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        // An empty before means the file is not made at all.
        if (!before.isEmpty())
            QVERIFY(writeFile(path, before));
        bool immutable = false;
        // Runs on every exit, including QSKIP and failed checks: it lifts the immutable flag and
        // gives back owner write, so the temporary folder can be removed.
        const auto unlock = qScopeGuard([&] {
            if (immutable)
                QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path });
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        });
        if (readOnly) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            // Permissions do not stop the superuser; an immutable file does, where the file system allows it.
            if (geteuid() == 0) {
                // chattr +i returns 0 only where the file system supports the flag.
                immutable = QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), path }) == 0;
                if (!immutable)
                    QSKIP("running as root where files cannot be made immutable");
            }
        }
        // Only failing rows expect the warning containing "cannot append to".
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot append to")));
        QCOMPARE(AppController::appendString(text, path, QStringConverter::Encoding(encoding)), ok);
        QCOMPARE(readAll(path), after);
        // The file exists afterwards if the append succeeded or the file was there before; the
        // missing-folder row leaves none.
        QCOMPARE(QFileInfo::exists(path), ok || !before.isEmpty());
    }

    void separatorItem()
    {
        QMenu menu;
        menu.addAction(QStringLiteral("One"));
        // The separator is appended after the existing item and returned for the checks.
        QAction *separator = QVMenuItem::createSeparatorItem(&menu);
        QCOMPARE(menu.actions().size(), 2);
        QCOMPARE(menu.actions().last(), separator);
        QVERIFY(separator->isSeparator());
    }

    void plainMenuItemsRunTheirHandlers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("arguments");
        // Each handler gets the action name first; my_action_1 passes the item's index 2 (after
        // One and the separator) to Kestova, and my_action_2 passes the title to Library.
        QTest::newRow("my_action_1: the item's position")
            << "my_action_1" << "Kestova" << QStringList { QStringLiteral("my_action_1"), QStringLiteral("2") };
        QTest::newRow("my_action_2: the item's title")
            << "my_action_2" << "Library" << QStringList { QStringLiteral("my_action_2"), QStringLiteral("Two & more") };
        // Any other action name runs no script, so both argument files stay absent.
        QTest::newRow("any other name: nothing") << "my_action_3" << "" << QStringList();
    }

    void plainMenuItemsRunTheirHandlers()
    {
        QFETCH(QString, action);
        QFETCH(QString, script);
        QFETCH(QStringList, arguments);
        menu_item_controller controller;
        QMenu menu;
        // The empty string in the list becomes a separator.
        controller.populate_menu(&menu, { QStringLiteral("One"), QString(), QStringLiteral("Two & more") }, action);
        const QList<QAction *> items = menu.actions();
        QCOMPARE(items.size(), 3);
        QVERIFY(items.at(1)->isSeparator());
        QVERIFY(items.at(2)->isEnabled());
        // titleOfItem gives the title as it was passed in, & included.
        QCOMPARE(menu_item_controller::titleOfItem(items.at(2)), QStringLiteral("Two & more"));
        items.at(2)->trigger();
        // Both scripts are checked in every row, so running the wrong script also fails.
        QCOMPARE(argumentsOf(QStringLiteral("Kestova")), script == QLatin1String("Kestova") ? arguments : QStringList());
        QCOMPARE(argumentsOf(QStringLiteral("Library")), script == QLatin1String("Library") ? arguments : QStringList());
    }

    void twoLineItemsWithShortLists()
    {
        menu_item_controller controller;
        QMenu menu;
        // The subtitle and picture lists are shorter than the titles: only Anna gets a subtitle,
        // the first two items get pictures, and Cara gets neither a picture nor data.
        controller.populate_twoLine_menu(&menu,
            { QStringLiteral("Anna"), QStringLiteral("030 1234"), QString(), QStringLiteral("Cara") },
            { QStringLiteral("mobile") }, { QStringLiteral("in"), QStringLiteral("missed") },
            QStringLiteral("my_action_2"));
        const QList<QAction *> items = menu.actions();
        QCOMPARE(items.size(), 4);
        // With a subtitle, the text joins title and subtitle with an en dash between spaces.
        QCOMPARE(items.at(0)->text(), QStringLiteral("Anna \u2013 mobile"));
        QVERIFY(!items.at(0)->icon().isNull());
        QCOMPARE(items.at(1)->text(), QStringLiteral("030 1234"));
        QVERIFY(!items.at(1)->icon().isNull());
        QVERIFY(items.at(2)->isSeparator());
        QCOMPARE(items.at(3)->text(), QStringLiteral("Cara"));
        QVERIFY(items.at(3)->icon().isNull());
        QVERIFY(!items.at(3)->data().isValid());
        // The handler receives the item's shown text, subtitle included.
        items.at(0)->trigger();
        QCOMPARE(argumentsOf(QStringLiteral("Library")),
            (QStringList { QStringLiteral("my_action_2"), QStringLiteral("Anna \u2013 mobile") }));
    }

    void scriptArgumentsAreNeverShellText()
    {
        // Shell command substitution; if it reached a shell, a file named x would be created.
        const QString parameter = QStringLiteral("$(touch x)");
        QVERIFY(as_controller::exec_AS_handler(QStringLiteral("Kestova"), QStringLiteral("handler"), parameter));
        QCOMPARE(argumentsOf(QStringLiteral("Kestova")), (QStringList { QStringLiteral("handler"), parameter }));
        // Checked in both the script folder and the working folder.
        QVERIFY(!QFileInfo::exists(m_scripts + QStringLiteral("/x")));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("x"))));
    }

    void missingOrRefusedScriptsStillAnswerYes()
    {
        // A missing script and a name reaching outside Scripts each log a warning, yet
        // exec_AS_handler still returns true.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no script .*Absent\\.scpt")));
        QVERIFY(as_controller::exec_AS_handler(QStringLiteral("Absent"), QStringLiteral("run"), QString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused script name")));
        // The ../ name would lead back to Kestova.scpt, but it is refused, so no argument file
        // appears.
        QVERIFY(as_controller::exec_AS_handler(QStringLiteral("../Scripts/Kestova"), QStringLiteral("run"), QString()));
        QVERIFY(argumentsOf(QStringLiteral("Kestova")).isEmpty());
    }

    void statusItem()
    {
        status_item_controller controller;
        QMenu menu;
        // There is no item until alloc_status_item is called.
        QVERIFY(!controller.status_item());
        QVERIFY(controller.alloc_status_item(&menu));
        QVERIFY(controller.status_item());
        QCOMPARE(controller.status_item()->contextMenu(), &menu);
        QVERIFY(!controller.status_item()->icon().isNull());
        QCOMPARE(controller.picture(), QStringLiteral("fritzboxg"));
        // Only the exact upper-case ON switches to the first picture; OFF, lower-case on and an
        // empty state give the picture the item starts with.
        for (const auto &[state, picture] : { std::pair { "ON", "fritzboxb" }, std::pair { "OFF", "fritzboxg" },
                 std::pair { "on", "fritzboxg" }, std::pair { "ON", "fritzboxb" }, std::pair { "", "fritzboxg" } }) {
            QVERIFY(controller.set_status_item(nullptr, QString::fromLatin1(state)));
            QCOMPARE(controller.picture(), QString::fromLatin1(picture));
        }

        // After release every call fails: alloc makes no new item, and a second release returns
        // false.
        QVERIFY(controller.release_status_item());
        QVERIFY(!controller.status_item());
        QVERIFY(!controller.alloc_status_item(&menu));
        QVERIFY(!controller.set_status_item(nullptr, QStringLiteral("ON")));
        QVERIFY(!controller.release_status_item());
        QVERIFY(!controller.status_item());
    }

    void windowFrameFromBottomLeft_data()
    {
        QTest::addColumn<QVariantList>("frame");
        QTest::addColumn<QRect>("expected");
        // Frames are x1, y1, x2, y2 with y measured up from the bottom; e.g. 10,100,410,400 on
        // height 1000 gives width 400, height 300 and top 1000 − 400 = 600.
        QTest::newRow("frame") << QVariantList { 10, 100, 410, 400 } << QRect(10, 600, 400, 300);
        // Numbers given as text are accepted the same way.
        QTest::newRow("numbers as text") << QVariantList { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("50") } << QRect(0, 950, 200, 50);
        // Reversed corners or fewer than four numbers give no rect.
        QTest::newRow("x2 before x1") << QVariantList { 300, 100, 200, 400 } << QRect();
        QTest::newRow("y2 below y1") << QVariantList { 10, 400, 410, 100 } << QRect();
        QTest::newRow("three numbers") << QVariantList { 10, 100, 410 } << QRect();
    }

    void windowFrameFromBottomLeft()
    {
        QFETCH(QVariantList, frame);
        QFETCH(QRect, expected);
        // 1000 is the screen height that the y values are flipped against.
        const std::optional<QRect> rect = ResizeWind::screenRect(frame, 1000);
        QCOMPARE(rect.value_or(QRect()), expected);
    }

    void resizeAWindow()
    {
        QWidget window;
        window.setGeometry(50, 60, 200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        // resize flips against the primary screen's height: frame 20,30,320,230 gives top
        // screenHeight − 230 and a size of 300x200.
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        QVERIFY(ResizeWind::resize(&window, { 20, 30, 320, 230 }));
        QCOMPARE(window.frameGeometry(), QRect(20, screenHeight - 230, 300, 200));
        // x2 to the left of x1 is refused, and the window keeps its frame.
        QVERIFY(!ResizeWind::resize(&window, { 20, 30, 10, 230 }));
        QCOMPARE(window.frameGeometry(), QRect(20, screenHeight - 230, 300, 200));
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
