// The application's picture: the icon theme's where an installed theme has one (in either folder
// layout themes use), our own where none has, and no theme index read for a name no theme holds.
#include "ThemedAppIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// A picture of one colour, to tell the theme's from the bundled one.
bool writePicture(const QString &path, QColor colour)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QColor centre(const QIcon &icon)
{
    return icon.pixmap(QSize(48, 48)).toImage().pixelColor(24, 24);
}

} // namespace

class TestThemedAppIcon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_bundled;

    QString themes() const { return m_dir.filePath(QStringLiteral("icons")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_bundled = m_dir.filePath(QStringLiteral("bundled.png"));
        QVERIFY(writePicture(m_bundled, Qt::blue));
        QVERIFY(QDir().mkpath(themes()));
        QIcon::setThemeSearchPaths({ themes() });
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("Plain"));
        QVERIFY(writeFile(themes() + QStringLiteral("/Plain/index.theme"),
            "[Icon Theme]\nName=Plain\nInherits=hicolor\nDirectories=48x48/apps,apps/48\n\n"
            "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n\n"
            "[apps/48]\nSize=48\nContext=Applications\nType=Fixed\n"));
    }

    void themedWhereInstalledBundledElsewhere_data()
    {
        QTest::addColumn<QString>("installedAt");
        QTest::addColumn<bool>("themed");
        QTest::newRow("no theme has it") << QString() << false;
        QTest::newRow("size first") << QStringLiteral("Plain/48x48/apps/quorvel-test.png") << true;
        QTest::newRow("context first") << QStringLiteral("Plain/apps/48/quorvel-test.png") << true;
        // A file of that name outside the applications' folders is no application picture.
        QTest::newRow("other context") << QStringLiteral("Plain/48x48/devices/quorvel-test.png") << false;
    }

    void themedWhereInstalledBundledElsewhere()
    {
        QFETCH(QString, installedAt);
        QFETCH(bool, themed);
        const QString path = installedAt.isEmpty() ? QString() : themes() + QLatin1Char('/') + installedAt;
        if (!path.isEmpty())
            QVERIFY(writePicture(path, Qt::red));
        QCOMPARE(iconThemesMayHold(QStringLiteral("quorvel-test")), themed);
        const QIcon icon = themedAppIcon(QStringLiteral("quorvel-test"), m_bundled);
        QVERIFY(!icon.isNull());
        QCOMPARE(centre(icon), themed ? QColor(Qt::red) : QColor(Qt::blue));
        if (!path.isEmpty())
            QVERIFY(QFile::remove(path));
    }

    void unthemedFolderCounts()
    {
        // Qt also finds pictures in its folders of unthemed icons.
        const QString folder = m_dir.filePath(QStringLiteral("pixmaps"));
        QVERIFY(writePicture(folder + QStringLiteral("/quorvel-loose.png"), Qt::green));
        QVERIFY(!iconThemesMayHold(QStringLiteral("quorvel-loose")));
        QIcon::setFallbackSearchPaths({ folder });
        QVERIFY(iconThemesMayHold(QStringLiteral("quorvel-loose")));
        QIcon::setFallbackSearchPaths({});
    }
};

QTEST_MAIN(TestThemedAppIcon)
#include "tst_themedappicon.moc"
