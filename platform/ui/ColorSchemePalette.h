#pragma once

#include "DesktopColorScheme.h"

#include <QObject>
#include <QPalette>

class QStyle;

namespace quorvel {

// Keeps the application's palette with the desktop's light or dark look while Quorvel runs. The
// palette the platform gave at start stands for the look the desktop had then; a switch to the
// other look sets that look's palette on the application, so every open window redraws in it and
// windows opened later start in it. At start only a setting made for the purpose (the portal's,
// GNOME's colour scheme) overrules the platform, never a guess from a theme's name.
class ColorSchemePalette final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSchemePalette)

public:
    // Follows scheme from now on; the application's palette now is the platform's.
    explicit ColorSchemePalette(DesktopColorScheme &scheme, QObject *parent = nullptr);
    ~ColorSchemePalette() override;

    // The palette for the look: the platform's own where it has that look, else ours.
    static QPalette paletteFor(DesktopColorScheme::Scheme scheme, const QPalette &platform, const QStyle *style);
    // A dark palette in Adwaita-dark's colours, for a desktop that turned dark after the start.
    static QPalette darkPalette(const QPalette &base);
    static bool isDarkPalette(const QPalette &palette);

private:
    void apply(DesktopColorScheme::Scheme scheme);

    QPalette m_platform;
};

} // namespace quorvel
