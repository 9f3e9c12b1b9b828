/*
 * Keeps track of whether the tray panel is light or dark and emits changed when that changes. The
 * first value is a guess from the desktop name and the application palette. For an XEmbed tray it
 * is refined by grabbing the screen behind the icon's slot. setTheme fixes it for good. Until the
 * panel has been seen or the theme fixed, each application palette change triggers a new guess.
 * Once per object, lookAtTraySlot polls the slot every 250 ms, at most 40 times, roughly ten
 * seconds.
 */
#include "PanelTheme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

namespace quorvel {

PanelTheme::PanelTheme(QObject *parent)
    : QObject(parent), m_theme(guess())
{
    // The filter is placed on the application object, so its palette-change events reach
    // eventFilter.
    qApp->installEventFilter(this);
}

PanelTheme::~PanelTheme() = default;

void PanelTheme::setTheme(StatusIcon::Theme theme)
{
    m_fixed = true;
    m_theme = theme;
    // Unlike follow, this emits even when the theme stays the same.
    emit changed();
}

bool PanelTheme::lookAtPanel(const QRect &slot)
{
    // With a fixed theme this reports success without looking, which also stops the polling timer.
    if (m_fixed)
        return true;
    if (!slot.isValid())
        return false;
    QScreen *screen = QGuiApplication::screenAt(slot.center());
    if (!screen)
        return false;
    // grabWindow takes coordinates relative to the screen; a slot at (1950, 5) on a screen
    // starting at (1920, 0) is grabbed at (30, 5).
    const QRect local = slot.translated(-screen->geometry().topLeft());
    const auto seen = StatusIcon::themeOfPanel(screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage());
    if (!seen)
        return false;
    // Once a real panel has been seen, palette changes are no longer followed.
    m_panelSeen = true;
    follow(*seen);
    return true;
}

void PanelTheme::lookAtTraySlot(std::function<QRect()> slot)
{
    // Runs only once: a second call, a fixed theme or a StatusNotifierItem tray returns at once.
    if (m_slot || m_fixed || StatusIcon::isStatusNotifierTray())
        return;
    m_slot = std::move(slot);
    // The icon's window starts off the tray (at the screen's corner) and moves into its slot
    // when the tray takes it in; only there does it show the panel.
    m_firstSlot = m_slot();
    m_look.setInterval(250);
    connect(&m_look, &QTimer::timeout, this, [this] {
        const QRect slot = m_slot();
        // The icon counts as in the tray only once its slot has moved away from where it first
        // was.
        const bool inTray = slot.isValid() && slot.topLeft() != m_firstSlot.topLeft();
        // The panel is grabbed only while in the tray. Polling stops on success or on the 40th
        // tick, 40 × 250 ms = 10 s.
        if ((inTray && lookAtPanel(slot)) || ++m_looks >= 40)
            m_look.stop();
    });
    m_look.start();
}

StatusIcon::Theme PanelTheme::guess() const
{
    if (StatusIcon::isStatusNotifierTray()) {
        const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
        // The desktop name is lowered first, so a value such as "ubuntu:GNOME" matches "gnome".
        if (desktop.contains(QLatin1String("gnome")) || desktop.contains(QLatin1String("sway")))
            return StatusIcon::Theme::Dark;
    }
    return StatusIcon::themeForPalette(QApplication::palette());
}

void PanelTheme::follow(StatusIcon::Theme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit changed();
}

bool PanelTheme::eventFilter(QObject *watched, QEvent *event)
{
    // The palette is re-guessed only when the theme is neither fixed nor already taken from the
    // panel. The event is always passed on.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_fixed && !m_panelSeen)
        follow(guess());
    return QObject::eventFilter(watched, event);
}

} // namespace quorvel
