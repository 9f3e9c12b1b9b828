#pragma once

#include "PanelTheme.h"

#include <QImage>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace quorvel {

class QVTrafficChart;

// The tray's traffic item: a second tray icon whose square picture shows the last minute's
// traffic and the current rates, as the label and graph settings choose; the tool tip names
// the two rates in full (and the title, when one is set). Either mouse button shows the
// traffic menu.
class TrafficStatusItemView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficStatusItemView)

public:
    static constexpr int kHeight = 22;

    // bgView and menu must outlive the view.
    TrafficStatusItemView(int length, QVTrafficChart &bgView, QMenu *menu, const QString &toolTip,
        QObject *parent = nullptr);
    ~TrafficStatusItemView() override;

    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    QVTrafficChart &bgView() const { return m_bgView; }
    // The item's width in pixels.
    int length() const { return m_length; }
    QString title() const { return m_title; }
    // A new text also sets the item's length to the text's width plus 12.
    void setTitle(const QString &title);
    bool isMenuVisible() const { return m_menuVisible; }
    // The picture as last drawn at the usual tray size (22 pixels).
    QImage image() const { return m_image; }
    // The picture at size x size pixels, as the settings and the panel's colours ask now.
    QImage picture(int size) const;
    QString toolTip() const;
    // Follows the panel's colours unless a theme is set here (tests).
    void setTheme(StatusIcon::Theme theme);

    // Draws the picture and the tool tip again.
    void updateView();

    QColor titleForegroundColor() const;

private:
    void setMenuVisible(bool visible);

    QVTrafficChart &m_bgView;
    QPointer<QMenu> m_menu;
    QSystemTrayIcon *m_statusItem = nullptr;
    int m_length = 0;
    QString m_title;
    QString m_toolTip;
    bool m_menuVisible = false;
    QImage m_image;
    PanelTheme m_panel;
};

} // namespace quorvel
