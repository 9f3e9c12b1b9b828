#pragma once

#include "StatusIcon.h"

#include <QObject>

namespace quorvel {

// Whether the tray's panel is light or dark, followed as the application's palette changes,
// unless a theme is set (tests).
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

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StatusIcon::Theme m_theme = StatusIcon::Theme::Light;
    bool m_fixed = false;
};

} // namespace quorvel
