#pragma once

#include "StatusIcon.h"

#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>


namespace quorvel {

// Whether the tray's panel is light or dark. The panel, not the application, decides: an XEmbed
// tray is looked at behind our icon; a StatusNotifierItem's panel draws the item by its themed
// name and recolours it, and its pictures go by the desktop (GNOME's and sway's bars are dark,
// other panels follow the desktop's scheme, which the application's palette follows too).
// A theme set here wins (tests).
class PanelTheme final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelTheme)

public:
    explicit PanelTheme(QObject *parent = nullptr);
    ~PanelTheme() override;

    StatusIcon::Theme theme() const { return m_theme; }
    // Fixes the theme; the palette is no longer followed.
    void setTheme(StatusIcon::Theme theme);
    // Looks at the panel behind the XEmbed tray slot at slot (screen coordinates); nothing
    // changes when the slot shows nothing to go by.
    bool lookAtPanel(const QRect &slot);
    // Once, after the tray icon is first shown: looks at the panel once an XEmbed tray has taken
    // the icon into its slot (slot gives the icon's place on the screen). Nothing on a panel
    // that draws the item itself.
    void lookAtTraySlot(std::function<QRect()> slot);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StatusIcon::Theme guess() const;
    void follow(StatusIcon::Theme theme);

    StatusIcon::Theme m_theme = StatusIcon::Theme::Light;
    bool m_fixed = false;
    bool m_panelSeen = false;
    std::function<QRect()> m_slot;
    QRect m_firstSlot;
    QTimer m_look;
    int m_looks = 0;
};

} // namespace quorvel
