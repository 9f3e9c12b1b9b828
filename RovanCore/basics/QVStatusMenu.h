#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace quorvel {

// What the status item shows: its picture, the picture while highlighted, the title (the count
// of new calls) and its width in points.
struct StatusItem
{
    QString image;
    QString alternateImage;
    QString title;
    int length = 0;
    bool highlightMode = false;
    bool enabled = false;

    bool operator==(const StatusItem &) const = default;
};

// The application's status item: its picture shows whether the call monitor is connected, its
// title the number of new calls. A plain model; the tray view in the shell shows it and reports
// where it is on screen. Used on the main thread; the state and title calls hand themselves
// over to it when made elsewhere.
class QVStatusMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVStatusMenu)

public:
    static const QString pictureDisconnected; // "fritzboxg"
    static const QString pictureConnected; // "fritzboxb"
    static const QString pictureCounter; // "fritzboxr"
    static const QString pictureHighlighted; // "fritzboxw"

    static QVStatusMenu &sharedInstance();

    // Starts with a placeholder item that is not in the status bar.
    explicit QVStatusMenu(QObject *parent = nullptr);
    ~QVStatusMenu() override;

    // Puts a new item into the status bar showing menu (not owned; the shell keeps it): width
    // 25, picture "fritzboxg", no title. False only when there is no item afterwards.
    bool alloc_status_item(QObject *menu);
    // Shows the connection state; the counter picture stays while connected and a title is shown.
    bool setStatusItemState(bool connected);
    // Shows title as the counter; null, "" or "0" clears it and restores the connection picture.
    bool setStatusItemTitle(const QString &title);
    // The item's frame on screen (all zero when unknown); the item is then put into the status
    // bar afresh, which resets picture, title and width.
    QRect statusFrame();
    // Removes the item from the status bar and drops it.
    void release_status_item();

    // Any item, the placeholder included.
    bool hasStatusItem() const;
    // The item is in the status bar (alloc_status_item ran and it was not released since).
    bool isInStatusBar() const;
    // The item's values; nullopt without any item.
    std::optional<StatusItem> statusItem() const;
    QObject *theMenu() const;
    bool itemState() const;
    // Whether the menu's call-monitor connection entry is ticked.
    bool connectionEntryChecked() const;

    // Where the view shows the item on screen.
    void setFrameProvider(std::function<QRect()> provider);

    // 25 points without a title, 8 per character plus 30 with one.
    static int lengthForTitle(const QString &title);

signals:
    // The item appeared, went away or shows something else.
    void statusItemChanged();
    void connectionEntryCheckedChanged(bool checked);

private:
    void changeItem(const std::function<void(StatusItem &)> &change);
    void setConnectionEntryChecked(bool checked);

    std::optional<StatusItem> m_item;
    std::atomic<bool> m_hasItem { false };
    bool m_inStatusBar = false;
    QPointer<QObject> m_menu;
    bool m_itemState = false;
    bool m_connectionEntryChecked = false;
    std::function<QRect()> m_frameProvider;
};

} // namespace quorvel
