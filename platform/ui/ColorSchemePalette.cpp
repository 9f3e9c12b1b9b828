/*
 * Switches the application's palette between the platform's start-up palette and a substitute
 * light or dark one as the desktop's colour scheme changes. The constructor records the platform
 * palette once, and every later decision compares against that saved copy rather than the palette
 * currently set, so switching back restores the start-up palette. The ready signal applies a
 * scheme only when it is explicit, while schemeChanged always applies. apply() asks paletteFor()
 * for the wanted palette and sets it only when it differs from the current one.
 */
#include "ColorSchemePalette.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStyle>

Q_DECLARE_LOGGING_CATEGORY(lcColorScheme)

namespace quorvel {

ColorSchemePalette::ColorSchemePalette(DesktopColorScheme &scheme, QObject *parent)
    : QObject(parent), m_platform(QApplication::palette())
{
    connect(&scheme, &DesktopColorScheme::ready, this, [this, &scheme](DesktopColorScheme::Scheme now) {
        if (scheme.isExplicit())
            apply(now);
    });
    connect(&scheme, &DesktopColorScheme::schemeChanged, this, &ColorSchemePalette::apply);
    // This covers a scheme that was ready before this object connected, when the ready signal may
    // already have passed.
    if (scheme.isReady() && scheme.isExplicit())
        apply(scheme.scheme());
}

ColorSchemePalette::~ColorSchemePalette() = default;

bool ColorSchemePalette::isDarkPalette(const QPalette &palette)
{
    // Compares the window background with the window text, so a palette counts as dark by the
    // direction of its contrast, not by any fixed threshold.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette ColorSchemePalette::darkPalette(const QPalette &base)
{
    QPalette p = base;
    // Active and Inactive share a colour so a window looks the same focused or not; only Disabled
    // gets its own colour.
    const auto set = [&p](QPalette::ColorRole role, QRgb active, QRgb disabled) {
        p.setColor(QPalette::Active, role, QColor(active));
        p.setColor(QPalette::Inactive, role, QColor(active));
        p.setColor(QPalette::Disabled, role, QColor(disabled));
    };
    set(QPalette::Window, 0x353535, 0x353535);
    set(QPalette::WindowText, 0xeeeeec, 0x919191);
    set(QPalette::Base, 0x2d2d2d, 0x2d2d2d);
    set(QPalette::AlternateBase, 0x323232, 0x323232);
    set(QPalette::Text, 0xeeeeec, 0x919191);
    set(QPalette::Button, 0x353535, 0x353535);
    set(QPalette::ButtonText, 0xeeeeec, 0x919191);
    set(QPalette::BrightText, 0xffffff, 0xffffff);
    set(QPalette::Highlight, 0x15539e, 0x4a4a4a);
    set(QPalette::HighlightedText, 0xffffff, 0x919191);
    set(QPalette::Light, 0x4a4a4a, 0x4a4a4a);
    set(QPalette::Midlight, 0x404040, 0x404040);
    set(QPalette::Mid, 0x242424, 0x242424);
    set(QPalette::Dark, 0x1b1b1b, 0x1b1b1b);
    set(QPalette::Shadow, 0x0a0a0a, 0x0a0a0a);
    set(QPalette::ToolTipBase, 0x242424, 0x242424);
    set(QPalette::ToolTipText, 0xeeeeec, 0xeeeeec);
    set(QPalette::PlaceholderText, 0x919191, 0x6e6e6e);
    set(QPalette::Link, 0x78aeed, 0x78aeed);
    set(QPalette::LinkVisited, 0xa98ae0, 0xa98ae0);
    return p;
}

QPalette ColorSchemePalette::paletteFor(DesktopColorScheme::Scheme scheme, const QPalette &platform, const QStyle *style)
{
    // Example: a Dark request on a platform palette that is already dark returns it unchanged, and
    // NoPreference always keeps the platform's palette.
    if (scheme == DesktopColorScheme::Scheme::NoPreference
        || isDarkPalette(platform) == (scheme == DesktopColorScheme::Scheme::Dark))
        return platform;
    if (scheme == DesktopColorScheme::Scheme::Dark)
        return darkPalette(platform);
    // The style's own palette is a light one (Fusion's, the common styles').
    QPalette light = style ? style->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
    // A style whose standard palette is itself dark cannot serve as the light look, so a flat
    // light-grey palette is built instead; the same grey stands in when there is no style.
    return isDarkPalette(light) ? QPalette(QColor(0xef, 0xef, 0xef)) : light;
}

void ColorSchemePalette::apply(DesktopColorScheme::Scheme scheme)
{
    const QPalette wanted = paletteFor(scheme, m_platform, QApplication::style());
    // Both the colours and the resolve mask must match for the switch to be skipped; otherwise
    // setPalette runs and every widget redraws.
    if (wanted == QApplication::palette() && wanted.resolveMask() == QApplication::palette().resolveMask())
        return;
    qCInfo(lcColorScheme) << "palette switched for the desktop's" << scheme << "look";
    // Every widget is told (ApplicationPaletteChange) and redraws; new windows take it too.
    QApplication::setPalette(wanted);
}

} // namespace quorvel
