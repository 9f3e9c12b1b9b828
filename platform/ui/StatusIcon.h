#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

class QPalette;

namespace quorvel {

// Draws the status item's pictures ("fritzboxg", "fritzboxb", "fritzboxr", "fritzboxw") for the
// tray. A tray shows no text, so a title (the count of new calls) is drawn onto the picture as a
// badge in its upper right corner.
namespace StatusIcon {

// Which set of pictures suits the panel: dark pictures on a light panel and the other way round.
enum class Theme { Light, Dark };

Theme themeForPalette(const QPalette &palette);

// The resource path of a picture in a theme's set.
QString picturePath(const QString &name, Theme theme);

// The picture at size x size pixels with the badge on it (none for an empty text), with halo
// outlined in the other set's colour. A null image when there is no such picture.
QImage render(const QString &name, const QString &badge, Theme theme, int size, bool halo = false);

// The icon-theme name under which a picture is installed for panels that draw tray items by name
// ("" for a picture that has none: the new-calls picture carries its counter, which only our
// own drawing shows). Symbolic: the panel recolours it for its background.
QString themedName(const QString &name);

// The tray icon at the usual tray sizes: the picture normally, the alternate one while selected,
// each size drawn when it is first asked for. Without a badge it also carries the picture's
// themed name, which a StatusNotifierItem sends as its IconName beside the drawn pictures.
QIcon icon(const QString &name, const QString &alternateName, const QString &badge, Theme theme);

// Whether the tray is a StatusNotifierItem host (the panel draws the item and its menu) rather
// than an XEmbed tray that shows our own window: always on Wayland, on X11 when a watcher runs.
bool isStatusNotifierTray();

// Whether the desktop has a tray for our icon now, as QSystemTrayIcon::isSystemTrayAvailable()
// answers it, without its bus connection per question where the tray is a StatusNotifierItem host.
bool isTrayAvailable();

// The panel's theme seen in a grab of the tray slot our icon sits in: the corners that the
// picture leaves empty show the panel. None when the grab shows nothing to go by.
std::optional<Theme> themeOfPanel(const QImage &slot);

// Keeps the tray's slots of our icons square at every scale; call after a tray icon is shown.
void keepTraySlotsSquare();

} // namespace StatusIcon
} // namespace quorvel
