/*
 * Gathers four opinions on light or dark: the portal setting, GNOME's color-scheme and gtk-theme
 * (read through a gsettings child process) and GTK's settings.ini. combined() ranks them in a
 * fixed order. start() launches the reads and counts them in m_pending; finishOne() counts each
 * first answer down and emits ready with the combined value. After that, update() recomputes on
 * every change and emits schemeChanged only when the result differs. Changes arrive through the
 * portal's SettingChanged signal, dconf Notify signals and a file watcher on settings.ini and its
 * two parent folders.
 */
#include "DesktopColorScheme.h"

#include "DesktopPortal.h"
#include "SpawnedOutput.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcColorScheme, "quorvel.colorscheme")

namespace quorvel {

namespace {

const QString kPortalService = desktopPortalService();
const QString kPortalPath = desktopPortalPath();
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeInterfacePath = QStringLiteral("/org/gnome/desktop/interface/");

// A variant, unwrapped from the variants around it (the portal's Read wraps its value twice).
QVariant unwrapped(QVariant value)
{
    // At most four layers are peeled, so anything wrapped deeper comes back still wrapped; a Read
    // reply of variant(variant(uint 1)) becomes uint 1 after two passes.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

// A gsettings value as it prints it: 'text' with its quotes.
QString unquoted(QString value)
{
    value = value.trimmed();
    // Only a matching pair of single quotes is stripped: 'Adwaita' gives Adwaita, while a lone '
    // of size 1 stays as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(const QDBusConnection &bus, const QString &gsettingsProgram, QObject *parent)
    : QObject(parent), m_bus(bus), m_gsettings(gsettingsProgram),
      m_gtkFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
          + QStringLiteral("/gtk-3.0/settings.ini"))
{
}

DesktopColorScheme::~DesktopColorScheme() = default;

QString DesktopColorScheme::defaultGsettings()
{
    return QStandardPaths::findExecutable(QStringLiteral("gsettings"));
}

bool DesktopColorScheme::isExplicit() const
{
    return m_portal != Scheme::NoPreference || m_gnomeScheme != Scheme::NoPreference;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromPortalValue(uint value)
{
    return value == 1 ? Scheme::Dark : value == 2 ? Scheme::Light : Scheme::NoPreference;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromThemeName(const QString &themeName)
{
    const QString name = unquoted(themeName);
    if (name.isEmpty())
        return Scheme::NoPreference;
    // "Adwaita-dark", "Breeze-Dark", "Yaru-dark", "Arc-Dark-solid", "Adwaita:dark".
    static const QRegularExpression dark(QStringLiteral("(^|[-_:. ])dark($|[-_:. ])"),
        QRegularExpression::CaseInsensitiveOption);
    // "dark" must stand alone between the ends or one of - _ : . and space, so Adwaita-dark and
    // Arc-Dark-solid match but Darkly does not; any other non-empty name counts as Light.
    return dark.match(name).hasMatch() ? Scheme::Dark : Scheme::Light;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromGnomeColorScheme(const QString &colorScheme)
{
    const QString value = unquoted(colorScheme);
    if (value == QLatin1String("prefer-dark"))
        return Scheme::Dark;
    if (value == QLatin1String("prefer-light"))
        return Scheme::Light;
    return Scheme::NoPreference;
}

DesktopColorScheme::Scheme DesktopColorScheme::fromGtkSettingsFile(const QString &text)
{
    bool inSettings = false;
    QString theme;
    bool preferDark = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A header switches reading on only for [Settings]; keys under any other header are
            // ignored until [Settings] comes again.
            inSettings = line == QLatin1String("[Settings]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The # and ; tests apply only to lines that contain '=', since lines without one are
        // skipped anyway.
        if (!inSettings || equals < 0 || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // A later line of the same key replaces an earlier one, so the last gtk-theme-name or
        // prefer-dark line counts.
        if (key == QLatin1String("gtk-theme-name"))
            theme = value;
        else if (key == QLatin1String("gtk-application-prefer-dark-theme"))
            preferDark = value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    // The prefer-dark flag outranks the theme name: gtk-theme-name=Adwaita with
    // gtk-application-prefer-dark-theme=1 gives Dark.
    if (preferDark)
        return Scheme::Dark;
    return fromThemeName(theme);
}

DesktopColorScheme::Scheme DesktopColorScheme::combined(Scheme portal, Scheme gnomeScheme, Scheme gtkFile,
    Scheme gnomeTheme)
{
    // The first source with an opinion wins: portal NoPreference, GNOME scheme Light and settings
    // file Dark give Light.
    for (const Scheme scheme : { portal, gnomeScheme, gtkFile, gnomeTheme }) {
        if (scheme != Scheme::NoPreference)
            return scheme;
    }
    return Scheme::NoPreference;
}

void DesktopColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    // Held until every source has been asked, so that one answering at once does not end it.
    m_pending = 1;
    // Told of every change, whether or not the portal runs yet (it may start later).
    if (m_bus.isConnected()) {
        // The slot's argument types are looked up by name: known before the first connection.
        qRegisterMetaType<QDBusVariant>();
        if (!m_bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant))))
            qCWarning(lcColorScheme) << "cannot listen to the desktop portal's setting changes";
        // The dconf signal is taken from any sender and path, and dconfNotified filters by prefix;
        // it is subscribed only when gsettings exists, since readGnome() is the only way to read
        // the value.
        if (!m_gsettings.isEmpty())
            m_bus.connect(QString(), QString(), QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"), this,
                SLOT(dconfNotified(QDBusMessage)));
        // Counted before the asynchronous read is sent, because its reply calls finishOne().
        ++m_pending;
        readPortal();
    }
    if (!m_gsettings.isEmpty()) {
        ++m_pending;
        readGnome();
    }
    // The watcher must exist before readGtkFile(), which calls watchGtkFile() and uses
    // m_fileWatcher.
    m_fileWatcher = new QFileSystemWatcher(this);
    connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &DesktopColorScheme::readGtkFile);
    connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, this, &DesktopColorScheme::readGtkFile);
    readGtkFile();
    // With no bus connection and no gsettings, this call takes the count to zero and ready is
    // emitted inside start().
    finishOne();
}

void DesktopColorScheme::finishOne()
{
    // The m_pending > 0 test keeps the count from dropping below zero, so ready is emitted once.
    if (m_pending > 0 && --m_pending == 0) {
        m_scheme = combined(m_portal, m_gnomeScheme, m_gtkFileScheme, m_gnomeTheme);
        qCInfo(lcColorScheme) << "desktop colour scheme at start:" << m_scheme;
        emit ready(m_scheme);
    }
}

void DesktopColorScheme::update()
{
    // Before ready, changes only update the per-source fields, and ready then carries their
    // combination, so no schemeChanged comes before ready.
    if (m_pending > 0)
        return;
    const Scheme now = combined(m_portal, m_gnomeScheme, m_gtkFileScheme, m_gnomeTheme);
    // A source changing without changing the outcome emits nothing: for example, the portal
    // turning Dark while GNOME's scheme was already Dark.
    if (now == m_scheme)
        return;
    m_scheme = now;
    qCInfo(lcColorScheme) << "desktop colour scheme now:" << now;
    emit schemeChanged(now);
}

void DesktopColorScheme::readPortal()
{
    // Read, not ReadOne: every portal version has it (it wraps the value in one more variant).
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
        QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        // deleteLater, because this runs inside the watcher's own finished signal.
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // A value that is not a number converts to 0, which fromPortalValue maps to
            // NoPreference.
            m_portal = fromPortalValue(unwrapped(reply.arguments().constFirst()).toUInt());
        } else {
            // No portal, or one without the appearance setting: the GTK theme decides.
            // Common (a desktop without a portal): told, not as a failure.
            qCInfo(lcColorScheme) << "no colour scheme from the desktop portal; the GTK theme decides";
            qCDebug(lcColorScheme).noquote() << "the portal answered" << reply.errorName();
            m_portal = Scheme::NoPreference;
        }
        finishOne();
        // Once finishOne() has emitted ready, m_scheme already equals the combination, so update()
        // returns without a signal.
        update();
    });
}

void DesktopColorScheme::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal reports every setting it has; only appearance's color-scheme matters here.
    if (group != kAppearance || key != kColorScheme)
        return;
    m_portal = fromPortalValue(unwrapped(value.variant()).toUInt());
    update();
}

void DesktopColorScheme::dconfNotified(const QDBusMessage &message)
{
    // Notify(prefix, changes, tag): a write under the prefix (or a reset of a folder above it).
    const QString prefix = message.arguments().value(0).toString();
    // Both directions match: a write to /org/gnome/desktop/interface/color-scheme starts with the
    // path, and a reset of /org/gnome/desktop/ is a prefix of it, while /org/gnome/shell/ triggers
    // nothing.
    if (prefix.startsWith(kGnomeInterfacePath) || kGnomeInterfacePath.startsWith(prefix))
        readGnome();
}

void DesktopColorScheme::readGnome()
{
    // One reader at a time; a write seen meanwhile is read after it.
    if (m_gnomeReading) {
        // However many notifications arrive while a read runs, they lead to just one more read
        // after it.
        m_gnomeAgain = true;
        return;
    }
    m_gnomeReading = true;
    SpawnedOutput::run(m_gsettings, {QStringLiteral("list-recursively"), kGnomeInterface}, this,
        [this](bool ok, const QByteArray &printed) {
            Scheme scheme = Scheme::NoPreference;
            Scheme theme = Scheme::NoPreference;
            if (ok) {
                // Lines of "org.gnome.desktop.interface key 'value'".
                const QString output = QString::fromUtf8(printed);
                for (const QString &line : output.split(QLatin1Char('\n'))) {
                    const QStringList parts = line.split(QLatin1Char(' '));
                    if (parts.size() < 3 || parts.at(0) != kGnomeInterface)
                        continue;
                    // The value is rejoined from the third word on, so
                    // "org.gnome.desktop.interface gtk-theme 'Yaru dark'" gives 'Yaru dark', which
                    // fromThemeName finds dark.
                    const QString value = parts.mid(2).join(QLatin1Char(' '));
                    if (parts.at(1) == kColorScheme)
                        scheme = fromGnomeColorScheme(value);
                    else if (parts.at(1) == QLatin1String("gtk-theme"))
                        theme = fromThemeName(value);
                }
            }
            // Both fields start from NoPreference in every run, so a failed run or a missing key
            // clears GNOME's earlier opinion.
            m_gnomeScheme = scheme;
            m_gnomeTheme = theme;
            m_gnomeReading = false;
            // Only the first answer counts down m_pending; reads after dconf writes do not.
            if (!m_gnomeAnswered) {
                m_gnomeAnswered = true;
                finishOne();
            }
            update();
            if (m_gnomeAgain) {
                m_gnomeAgain = false;
                readGnome();
            }
        });
}

void DesktopColorScheme::readGtkFile()
{
    QFile file(m_gtkFile);
    // A missing or unreadable file counts as NoPreference.
    m_gtkFileScheme = file.open(QIODevice::ReadOnly) ? fromGtkSettingsFile(QString::fromUtf8(file.readAll()))
                                                      : Scheme::NoPreference;
    watchGtkFile();
    update();
}

void DesktopColorScheme::watchGtkFile()
{
    // The file, its folder and the folder above: an editor replaces the file, and the folder may
    // come later. Watched anew after every change, as a replaced file drops out of the watch.
    const QFileInfo file(m_gtkFile);
    QStringList paths;
    // The three paths are the file, the gtk-3.0 folder and the folder above it. Paths that do not
    // exist yet are left out and added on a later pass, once a change in an existing parent calls
    // readGtkFile() again.
    for (const QString &path : { file.absoluteFilePath(), file.absolutePath(), QFileInfo(file.absolutePath()).absolutePath() }) {
        if (QFileInfo::exists(path))
            paths << path;
    }
    // Checked against what is already watched, so no path is added twice.
    const QStringList watched = m_fileWatcher->files() + m_fileWatcher->directories();
    for (const QString &path : paths) {
        if (!watched.contains(path))
            m_fileWatcher->addPath(path);
    }
}

} // namespace quorvel
