#pragma once

#include <QRect>

class QObject;

namespace quorvel {

// The few window-system steps of start-up, behind a seam so the sequences run without a
// display in tests. Called on the main thread only.
class ShellViews
{
public:
    virtual ~ShellViews() = default;

    // The menu the status item shows (the status menu).
    virtual QObject *statusMenu() = 0;
    // Whether the desktop has a tray to put the status item in.
    virtual bool isTrayAvailable() const = 0;
    // The taskbar presence and launcher badge ("dock icon").
    virtual void setShowDockIcon(bool show) = 0;
    // Raises and activates the application's windows, minimised ones restored. False when no
    // window is open.
    virtual bool bringToFront() = 0;
    // The first-start welcome bubble at the status item's frame. A frame that tells no position
    // (the tray has not embedded the icon yet) is asked for again; when the position stays
    // unknown, the welcome comes as a notification instead.
    virtual void showWelcomeBubble(const QRect &statusFrame) = 0;
    virtual void closeWelcomeBubble() = 0;
    virtual bool isWelcomeBubbleShown() const = 0;
};

} // namespace quorvel
