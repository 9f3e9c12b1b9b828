#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace quorvel {

// Whether the desktop asks programs for a light or a dark look, and every change of it while
// Quorvel runs. Where the desktop portal runs, its appearance setting says so
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme") and tells each
// change; where it has none, or no preference, the GTK theme decides: GNOME's settings
// ("color-scheme", "gtk-theme" of org.gnome.desktop.interface, read with the gsettings tool and
// read again when dconf reports a write there) and the settings file GTK reads
// ($XDG_CONFIG_HOME/gtk-3.0/settings.ini, read again when it changes). Main thread only.
class DesktopColorScheme final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopColorScheme)

public:
    enum class Scheme { NoPreference, Dark, Light };
    Q_ENUM(Scheme)

    // The GNOME settings reader; empty leaves GNOME's settings out. Tests give their own.
    explicit DesktopColorScheme(const QDBusConnection &bus, const QString &gsettingsProgram = defaultGsettings(),
        QObject *parent = nullptr);
    ~DesktopColorScheme() override;

    // Reads every source and listens for changes; scheme() is known once ready() came.
    void start();
    Scheme scheme() const { return m_scheme; }
    // Whether a setting made for the purpose decided (the portal's, GNOME's "color-scheme"), not
    // a guess from a theme's name.
    bool isExplicit() const;
    bool isReady() const { return m_pending == 0 && m_started; }

    // The gsettings tool on the PATH, or "" without one.
    static QString defaultGsettings();

    // The portal's value: 1 dark, 2 light, anything else no preference.
    static Scheme fromPortalValue(uint value);
    // A GTK settings file's text: dark when it prefers the dark variant or names a dark theme,
    // light when it names a theme otherwise, no preference when it says neither.
    static Scheme fromGtkSettingsFile(const QString &text);
    // GNOME's "color-scheme" ('prefer-dark', 'prefer-light', 'default') and "gtk-theme" as
    // gsettings prints them (quoted), either possibly empty.
    static Scheme fromGnomeColorScheme(const QString &colorScheme);
    static Scheme fromThemeName(const QString &themeName);
    // What the desktop asks for, from what each source said (portal first, GNOME's explicit
    // scheme next, then GTK's settings file, then GNOME's theme name).
    static Scheme combined(Scheme portal, Scheme gnomeScheme, Scheme gtkFile, Scheme gnomeTheme);

signals:
    // Once every source has answered at start.
    void ready(Scheme scheme);
    void schemeChanged(Scheme scheme);

private slots:
    // Signals received by name: Qt D-Bus has no other way to receive a remote signal.
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
    void dconfNotified(const QDBusMessage &message);

private:
    void readPortal();
    void readGtkFile();
    void readGnome();
    void watchGtkFile();
    void update();
    void finishOne();

    QDBusConnection m_bus;
    QString m_gsettings;
    QString m_gtkFile;
    QFileSystemWatcher *m_fileWatcher = nullptr;
    Scheme m_portal = Scheme::NoPreference;
    Scheme m_gnomeScheme = Scheme::NoPreference;
    Scheme m_gnomeTheme = Scheme::NoPreference;
    Scheme m_gtkFileScheme = Scheme::NoPreference;
    Scheme m_scheme = Scheme::NoPreference;
    int m_pending = 0;
    bool m_started = false;
    bool m_gnomeReading = false;
    bool m_gnomeAnswered = false;
    bool m_gnomeAgain = false;
};

} // namespace quorvel
