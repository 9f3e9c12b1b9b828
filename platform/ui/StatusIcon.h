#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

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

// The picture at size x size pixels with the badge on it (none for an empty text). A null
// image when there is no such picture.
QImage render(const QString &name, const QString &badge, Theme theme, int size);

// The tray icon at the usual tray sizes: the picture normally, the alternate one while selected.
QIcon icon(const QString &name, const QString &alternateName, const QString &badge, Theme theme);

// Keeps the tray's slots of our icons square at every scale; call after a tray icon is shown.
void keepTraySlotsSquare();

} // namespace StatusIcon
} // namespace quorvel
