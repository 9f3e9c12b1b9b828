// The desktop's light or dark look while Quorvel runs: from the desktop portal (a stand-in on the
// test's sealed bus), from GNOME's settings (a stand-in gsettings tool and dconf's change signal)
// and from GTK's settings file, and the application's palette switched with every open window.
#include "ColorSchemePalette.h"
#include "DesktopColorScheme.h"
#include "PaletteTones.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using Scheme = DesktopColorScheme::Scheme;

namespace {

// Object path where StandInPortalSettings is registered and where its SettingChanged signals come
// from; both must match the path DesktopColorScheme asks on the bus.
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's settings as far as the program reads them. Read answers as every portal version
// does, the value wrapped in one variant more than the signature says.
class StandInPortalSettings final : public QDBusVirtualObject
{
public:
    // Keeps the connection so change() sends its signal on the same bus the object is registered
    // on, the one startPortal opens.
    explicit StandInPortalSettings(QDBusConnection bus) : m_bus(bus) {}

    // Value answered by Read and sent by change(); the tests use 1 for dark, 2 for light and 0 for
    // no preference, as their expectations show.
    uint colorScheme = 0;
    // When false, every Read gets the NotFound error, as from a portal without the appearance
    // namespace.
    bool hasAppearance = true;

    // The value is stored before the signal goes out, so a Read prompted by the signal already
    // answers the new scheme.
    void change(uint value)
    {
        colorScheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        // The signal's value is wrapped in one variant only, unlike the Read reply below, which is
        // wrapped twice.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    // Only the interface name is given; calls reach handleMessage whatever the introspection says.
    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\"/>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false for any other member leaves Qt D-Bus to answer it with its own
        // unknown-method error.
        if (message.member() != QLatin1String("Read"))
            return false;
        const QList<QVariant> arguments = message.arguments();
        // value() gives an empty QVariant for a missing argument, so a Read with too few arguments
        // ends in the error reply rather than reading out of range.
        if (!hasAppearance || arguments.value(0).toString() != QLatin1String("org.freedesktop.appearance")
            || arguments.value(1).toString() != QLatin1String("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return true;
        }
        // The inner variant carries the uint; the reply wraps it once more, giving the variant
        // inside a variant that the class comment describes.
        const QDBusVariant inner(QVariant::fromValue(colorScheme));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

private:
    QDBusConnection m_bus;
};

// The path is derived anew on each call from GenericConfigLocation, so init() and writeGtkSettings
// always name the same file.
QString gtkSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gtk-3.0/settings.ini");
}

// Written as an editor does: a new file put in the old one's place.
void writeGtkSettings(const QString &text)
{
    // QSaveFile cannot open a file in a directory that does not exist, so gtk-3.0 is created first
    // when missing.
    QDir().mkpath(QFileInfo(gtkSettingsPath()).absolutePath());
    // QSaveFile writes a temporary file and renames it over the target on commit, so the file is
    // replaced rather than rewritten in place, the case gtkSettingsFileFollowedWithoutPortal
    // follows twice.
    QSaveFile file(gtkSettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    QVERIFY(file.commit());
}

// The spy exists before start(), so a ready signal emitted during start() itself is still caught.
Scheme waitForReady(DesktopColorScheme &scheme)
{
    QSignalSpy ready(&scheme, &DesktopColorScheme::ready);
    scheme.start();
    // Waits only if start() did not finish at once; the wait's result is ignored, so on a timeout
    // whatever scheme() holds is returned and compared.
    if (!scheme.isReady())
        ready.wait(test::hangMs);
    return scheme.scheme();
}

} // namespace

class TestDesktopColorScheme : public QObject
{
    Q_OBJECT

private:
    // Built with an empty name, so it is a disconnected connection until startPortal replaces it.
    QDBusConnection m_portalBus = QDBusConnection(QString());
    // Null means no portal is running; cleanup() uses that to decide whether stopPortal must
    // delete it.
    StandInPortalSettings *m_portal = nullptr;
    // One directory for the whole test case, so every standInGsettings call overwrites the same
    // two files.
    QTemporaryDir m_dir;

    void startPortal()
    {
        // A second, named connection gives the portal its own unique bus name, so the
        // DesktopColorScheme on sessionBus() reaches it across the bus as it would another
        // process.
        m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in portal"));
        m_portal = new StandInPortalSettings(m_portalBus);
        // Registration fails if the path is still taken, for example by a portal left from an
        // earlier test.
        QVERIFY(m_portalBus.registerVirtualObject(kPortalPath, m_portal));
        QVERIFY(m_portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void stopPortal()
    {
        // The reverse of startPortal: the service name goes first, then the object, then the
        // connection, so no call is delivered to the deleted object.
        m_portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_portalBus.unregisterObject(kPortalPath);
        delete m_portal;
        m_portal = nullptr;
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in portal"));
    }

    // A gsettings that prints what the test put into its file, as the real one lists a schema.
    QString standInGsettings(const QString &colorScheme, const QString &theme)
    {
        // The values file holds three lines in the schema, key, value shape that the script prints
        // back.
        QFile values(m_dir.filePath(QStringLiteral("gnome")));
        if (!values.open(QIODevice::WriteOnly))
            return QString();
        values.write(QStringLiteral("org.gnome.desktop.interface color-scheme '%1'\n"
                                    "org.gnome.desktop.interface font-name 'Cantarell 11'\n"
                                    "org.gnome.desktop.interface gtk-theme '%2'\n")
                         .arg(colorScheme, theme)
                         .toUtf8());
        values.close();
        const QString program = m_dir.filePath(QStringLiteral("gsettings"));
        QFile script(program);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        // The script answers only list-recursively org.gnome.desktop.interface and exits with 1 on
        // any other arguments.
        script.write("#!/bin/sh\n[ \"$1 $2\" = \"list-recursively org.gnome.desktop.interface\" ] || exit 1\nexec cat \""
            + values.fileName().toUtf8() + "\"\n");
        script.close();
        // Owner execute permission is needed for the path to run as a program; an empty return
        // means a file could not be opened, which the callers check.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

private slots:
    // Removing the GTK file before each test keeps one test's theme from deciding the next test's
    // scheme.
    void init() { QFile::remove(gtkSettingsPath()); }

    void cleanup()
    {
        if (m_portal)
            stopPortal();
        // Palette tests change the application-wide palette; the style's standard one is put back
        // after each test.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // The rows expect only keys in the [Settings] group to count, a theme name ending in -dark or
    // :dark to mean dark while Darkling does not, and no readable key to give NoPreference.
    void gtkSettingsFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Scheme>("expected");
        QTest::newRow("dark theme") << "[Settings]\ngtk-theme-name=Adwaita-dark\n" << Scheme::Dark;
        QTest::newRow("dark preferred") << "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n" << Scheme::Dark;
        QTest::newRow("dark preferred as true") << "[Settings]\ngtk-application-prefer-dark-theme = true\n" << Scheme::Dark;
        QTest::newRow("dark theme by its colon") << "[Settings]\ngtk-theme-name=Adwaita:dark\n" << Scheme::Dark;
        QTest::newRow("light theme") << "[Settings]\ngtk-theme-name=Breeze\ngtk-application-prefer-dark-theme=0\n" << Scheme::Light;
        QTest::newRow("a word with dark inside is no dark theme") << "[Settings]\ngtk-theme-name=Darkling\n" << Scheme::Light;
        QTest::newRow("only a font") << "[Settings]\ngtk-font-name=Cantarell 16\n" << Scheme::NoPreference;
        QTest::newRow("another group") << "[Other]\ngtk-theme-name=Adwaita-dark\n" << Scheme::NoPreference;
        QTest::newRow("commented out") << "[Settings]\n# gtk-theme-name=Adwaita-dark\n" << Scheme::NoPreference;
        QTest::newRow("empty") << "" << Scheme::NoPreference;
    }

    void gtkSettingsFile()
    {
        QFETCH(QString, text);
        QFETCH(Scheme, expected);
        QCOMPARE(DesktopColorScheme::fromGtkSettingsFile(text), expected);
    }

    // The columns are the four sources in the order combined() ranks them; the first that is not
    // NoPreference wins. In the second row the portal says nothing, so GNOME's Dark beats the
    // light GTK file and theme.
    void sourcesInTheirOrder_data()
    {
        QTest::addColumn<Scheme>("portal");
        QTest::addColumn<Scheme>("gnomeScheme");
        QTest::addColumn<Scheme>("gtkFile");
        QTest::addColumn<Scheme>("gnomeTheme");
        QTest::addColumn<Scheme>("expected");
        const Scheme none = Scheme::NoPreference;
        QTest::newRow("the portal first") << Scheme::Light << Scheme::Dark << Scheme::Dark << Scheme::Dark << Scheme::Light;
        QTest::newRow("GNOME's scheme without the portal") << none << Scheme::Dark << Scheme::Light << Scheme::Light << Scheme::Dark;
        // GNOME's theme name defaults to a light one on many desktops that never set it: the
        // file GTK reads outside GNOME says more.
        QTest::newRow("GTK's file before GNOME's theme") << none << none << Scheme::Dark << Scheme::Light << Scheme::Dark;
        QTest::newRow("GNOME's theme last") << none << none << none << Scheme::Dark << Scheme::Dark;
        QTest::newRow("nothing said") << none << none << none << none << none;
    }

    void sourcesInTheirOrder()
    {
        QFETCH(Scheme, portal);
        QFETCH(Scheme, gnomeScheme);
        QFETCH(Scheme, gtkFile);
        QFETCH(Scheme, gnomeTheme);
        QFETCH(Scheme, expected);
        QCOMPARE(DesktopColorScheme::combined(portal, gnomeScheme, gtkFile, gnomeTheme), expected);
    }

    // The portal answers 1 before the scheme is built, so the first read is dark; the light GTK
    // theme written next is what no preference falls back to later.
    void portalTellsTheSchemeAndEveryChange()
    {
        startPortal();
        m_portal->colorScheme = 1;
        writeGtkSettings(QStringLiteral("[Settings]\ngtk-theme-name=Adwaita\n"));
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), QString());
        QCOMPARE(waitForReady(scheme), Scheme::Dark);
        // Explicit because the portal named the scheme, not a theme name.
        QVERIFY(scheme.isExplicit());

        QSignalSpy changed(&scheme, &DesktopColorScheme::schemeChanged);
        m_portal->change(2);
        QVERIFY(changed.wait(test::hangMs));
        QCOMPARE(changed.constLast().value(0).value<Scheme>(), Scheme::Light);
        // No preference leaves it to the GTK theme, here a light one: no change.
        m_portal->change(0);
        // Only this change emits, so the spy now holds two signals: Light from change(2) and Dark
        // from this one.
        m_portal->change(1);
        QVERIFY(changed.wait(test::hangMs));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(scheme.scheme(), Scheme::Dark);
    }

    void portalWithoutAppearanceLeavesItToGtk()
    {
        startPortal();
        m_portal->hasAppearance = false;
        writeGtkSettings(QStringLiteral("[Settings]\ngtk-application-prefer-dark-theme=1\n"));
        // Set before construction; the test fails if this info message never appears, so it also
        // checks that the NotFound reply is logged.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("no colour scheme from the desktop portal")));
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), QString());
        QCOMPARE(waitForReady(scheme), Scheme::Dark);
        // The GTK file's prefer-dark key gives Dark, but not as an explicit choice.
        QVERIFY(!scheme.isExplicit());
    }

    void gtkSettingsFileFollowedWithoutPortal()
    {
        // No portal on the bus, no GNOME: the settings file alone, created only after the start.
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), QString());
        // No file exists yet, so the answer is NoPreference, yet the path must still be followed.
        QCOMPARE(waitForReady(scheme), Scheme::NoPreference);
        QSignalSpy changed(&scheme, &DesktopColorScheme::schemeChanged);
        writeGtkSettings(QStringLiteral("[Settings]\ngtk-theme-name=Adwaita-dark\n"));
        // QTRY_COMPARE keeps running the event loop until the new file is read or the wait runs
        // out.
        QTRY_COMPARE(scheme.scheme(), Scheme::Dark);
        // Replaced again, as an editor saves: still watched.
        writeGtkSettings(QStringLiteral("[Settings]\ngtk-theme-name=Adwaita\n"));
        QTRY_COMPARE(scheme.scheme(), Scheme::Light);
        // One signal for NoPreference to Dark and one for Dark to Light.
        QCOMPARE(changed.size(), 2);
    }

    void gnomeSettingsReadAgainWhenDconfWrites()
    {
        QVERIFY(m_dir.isValid());
        // GNOME's scheme default with the light Adwaita theme gives Light, and not explicitly.
        const QString gsettings = standInGsettings(QStringLiteral("default"), QStringLiteral("Adwaita"));
        QVERIFY(!gsettings.isEmpty());
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), gsettings);
        QCOMPARE(waitForReady(scheme), Scheme::Light);
        QVERIFY(!scheme.isExplicit());

        // Only the values file changes; the scheme must keep its old value until dconf's signal
        // arrives.
        standInGsettings(QStringLiteral("prefer-dark"), QStringLiteral("Adwaita"));
        QSignalSpy changed(&scheme, &DesktopColorScheme::schemeChanged);
        // dconf tells of writes on the bus; one elsewhere is not read.
        auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in dconf"));
        const auto notify = [&bus](const QString &prefix) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/ca/desrt/dconf/Writer/user"),
                QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"));
            // The arguments are the changed path, a list of changed keys under it and a tag, in
            // that order.
            signal << prefix << QStringList { QString() } << QStringLiteral("tag");
            bus.send(signal);
        };
        // A write under wm/preferences lies outside the interface schema and must cause no read;
        // only the second notification does, hence exactly one change.
        notify(QStringLiteral("/org/gnome/desktop/wm/preferences/theme"));
        notify(QStringLiteral("/org/gnome/desktop/interface/color-scheme"));
        QVERIFY(changed.wait(test::hangMs));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(scheme.scheme(), Scheme::Dark);
        QVERIFY(scheme.isExplicit());
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in dconf"));
    }

    void missingGsettingsToolIsNoPreference()
    {
        // A tool path that does not exist ends in NoPreference, not in a failure of start().
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), m_dir.filePath(QStringLiteral("no-such-tool")));
        QCOMPARE(waitForReady(scheme), Scheme::NoPreference);
    }

    void paletteFollowsEveryOpenWindowAndLaterOnes()
    {
        // Fusion gives a known light standard palette to start from.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
        startPortal();
        m_portal->colorScheme = 0;
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), QString());
        // Built before waitForReady so it also applies the scheme's first result to the
        // application palette.
        ColorSchemePalette palette(scheme);
        waitForReady(scheme);
        QVERIFY(!ColorSchemePalette::isDarkPalette(QApplication::palette()));

        // An open window, with a colour it derived from the palette for one of its labels.
        QWidget open;
        auto *label = new QLabel(QStringLiteral("Anna"), &open);
        // The callback derives the label's grey from the window's current palette; the later
        // checks on lightGrey show whether it runs again after each palette change.
        PaletteTones::followPalette(&open, [&open, label] {
            QPalette own = label->palette();
            own.setColor(QPalette::WindowText, PaletteTones::grey(open.palette(), 0.482, PaletteTones::Surface::Window));
            label->setPalette(own);
        });
        open.show();
        // Recorded under the light palette, then compared after the switch to dark and again after
        // the return to light.
        const QColor lightGrey = label->palette().color(QPalette::WindowText);

        m_portal->change(1);
        QTRY_VERIFY(ColorSchemePalette::isDarkPalette(QApplication::palette()));
        // The open window takes the change from its event queue.
        QTRY_VERIFY(ColorSchemePalette::isDarkPalette(open.palette()));
        // The derived grey is taken anew: light on the dark window now.
        QTRY_VERIFY(label->palette().color(QPalette::WindowText) != lightGrey);
        // On the dark window the derived grey must be lighter than the window background.
        QVERIFY(label->palette().color(QPalette::WindowText).lightness() > open.palette().color(QPalette::Window).lightness());
        // A widget made after the switch takes the dark application palette when it is
        // constructed.
        QWidget later;
        QVERIFY(ColorSchemePalette::isDarkPalette(later.palette()));

        // Back to light: the platform's own palette again.
        m_portal->change(2);
        QTRY_VERIFY(!ColorSchemePalette::isDarkPalette(QApplication::palette()));
        // Back to light must restore the style's standard palette exactly, not a derived light
        // palette.
        QCOMPARE(QApplication::palette().color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
        QTRY_COMPARE(label->palette().color(QPalette::WindowText), lightGrey);
    }

    // The rows expect paletteFor to keep the platform palette when it already matches the scheme
    // or there is no preference, and to replace it otherwise.
    void paletteForTheLook_data()
    {
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("platformKept");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light platform, no preference") << false << Scheme::NoPreference << true << false;
        QTest::newRow("light platform, light") << false << Scheme::Light << true << false;
        QTest::newRow("light platform, dark") << false << Scheme::Dark << false << true;
        QTest::newRow("dark platform, dark") << true << Scheme::Dark << true << true;
        QTest::newRow("dark platform, light") << true << Scheme::Light << false << false;
        QTest::newRow("dark platform, no preference") << true << Scheme::NoPreference << true << true;
    }

    void paletteForTheLook()
    {
        QFETCH(bool, platformDark);
        QFETCH(Scheme, scheme);
        QFETCH(bool, platformKept);
        QFETCH(bool, dark);
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette light = fusion->standardPalette();
        // A dark platform is modelled by darkPalette applied to Fusion's light palette.
        const QPalette platform = platformDark ? ColorSchemePalette::darkPalette(light) : light;
        // fusion.get() only lends the style; the unique_ptr still deletes it when the test ends.
        const QPalette chosen = ColorSchemePalette::paletteFor(scheme, platform, fusion.get());
        QCOMPARE(chosen == platform, platformKept);
        QCOMPARE(ColorSchemePalette::isDarkPalette(chosen), dark);
        // Text reads on its paper either way.
        QVERIFY(PaletteTones::contrast(chosen.color(QPalette::Text), chosen.color(QPalette::Base)) >= 4.5);
        QVERIFY(PaletteTones::contrast(chosen.color(QPalette::WindowText), chosen.color(QPalette::Window)) >= 4.5);
    }
};

// QTEST_MAIN creates the QApplication that the widgets, styles and palettes here need.
QTEST_MAIN(TestDesktopColorScheme)
#include "tst_desktopcolorscheme.moc"
