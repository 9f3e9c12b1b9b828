#include "InstalledBuild.h"
#include "LauncherEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

const QString kSourceFile = QStringLiteral(QUORVEL_SOURCE_DIR "/resources/quorvel.desktop");

// desktop-file-validate's verdict: "" when the file is valid, else what it printed.
QString validate(const QString &path)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(quorvel::test::hangMs))
        return QStringLiteral("desktop-file-validate did not run: ") + validator.errorString();
    const QString output = QString::fromUtf8(validator.readAll()).trimmed();
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("failed without a message") : output;
    // Hints are fine; warnings and errors are not.
    return output.contains(QLatin1String("error:")) || output.contains(QLatin1String("warning:")) ? output : QString();
}

// The keys of the main group; QSettings would take ";" for the start of a comment.
QMap<QString, QString> mainGroup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QMap<QString, QString> keys;
    bool inMain = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

} // namespace

class TestDesktopFile : public QObject
{
    Q_OBJECT

private slots:
    void validates()
    {
        const QString verdict = validate(kSourceFile);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
    }

    // The launcher badge and the window's desktop file name must point at this very file, or
    // docks show the badge on nothing and group the window under no launcher.
    void nameMatchesTheApplication()
    {
        QCOMPARE(QFileInfo(kSourceFile).fileName(), LauncherEntry::desktopEntry() + QStringLiteral(".desktop"));
        QCOMPARE(LauncherEntry::applicationUri(), QStringLiteral("application://") + QFileInfo(kSourceFile).fileName());
    }

    void handlesTheDialSchemes()
    {
        const QMap<QString, QString> entry = mainGroup(kSourceFile);
        const QStringList types = entry.value(QStringLiteral("MimeType")).split(u';');
        QVERIFY(types.contains(QStringLiteral("x-scheme-handler/callto")));
        QVERIFY(types.contains(QStringLiteral("x-scheme-handler/dial")));
        // The address reaches the program as its argument, which a running Quorvel takes over.
        QCOMPARE(entry.value(QStringLiteral("Exec")),
            QFileInfo(QStringLiteral(QUORVEL_EXECUTABLE)).fileName() + QStringLiteral(" %u"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), LauncherEntry::desktopEntry());
    }

    void installsWithItsIcon()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString installError = testing::installBuild(prefix.path(), 60000);
        QVERIFY2(installError.isEmpty(), qPrintable(installError));

        const QDir root(prefix.path());
        const QString desktop = root.filePath(QStringLiteral("share/applications/quorvel.desktop"));
        QVERIFY(QFileInfo::exists(desktop));
        const QString verdict = validate(desktop);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
        QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/quorvel.svg"))));
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("bin/quorvel"))).isExecutable());
    }
};

QTEST_GUILESS_MAIN(TestDesktopFile)
#include "tst_desktopfile.moc"
