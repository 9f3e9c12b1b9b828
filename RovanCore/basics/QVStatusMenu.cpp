/*
 * Models the status item and its menu entry for the main thread. A title that is not empty and not
 * "0" shows the counter picture. Clearing the title hands over to setStatusItemState, which
 * restores the connected or disconnected picture. Calls from other threads are reposted to the
 * main thread behind a QPointer guard; until then they answer from the atomic m_hasItem.
 * statusItemChanged fires for visible changes only while the item is in the status bar, and when
 * it appears or goes. statusFrame always rebuilds the item, so any title or picture set before it
 * is lost.
 */
#include "QVStatusMenu.h"

#include "MainThread.h"

namespace quorvel {

const QString QVStatusMenu::pictureDisconnected = QStringLiteral("fritzboxg");
const QString QVStatusMenu::pictureConnected = QStringLiteral("fritzboxb");
const QString QVStatusMenu::pictureCounter = QStringLiteral("fritzboxr");
const QString QVStatusMenu::pictureHighlighted = QStringLiteral("fritzboxw");

namespace {

// Width of an item without a title, used both when allocating and when a title is cleared.
constexpr int kPlainLength = 25;

bool showsCounter(const QString &title)
{
    // An empty title and "0" both mean no new calls, so no counter is drawn.
    return !title.isEmpty() && title != QLatin1String("0");
}

} // namespace

QVStatusMenu &QVStatusMenu::sharedInstance()
{
    // Created by the main thread at start, before any other thread can ask.
    static QVStatusMenu *instance = new QVStatusMenu;
    // Heap-allocated and never deleted, so it is not destroyed during static teardown at exit.
    return *instance;
}

QVStatusMenu::QVStatusMenu(QObject *parent) : QObject(parent), m_item(StatusItem {})
{
    // The placeholder counts as an item for off-thread callers although m_inStatusBar stays false.
    m_hasItem = true;
}

QVStatusMenu::~QVStatusMenu() = default;

int QVStatusMenu::lengthForTitle(const QString &title)
{
    // Example: title "12" gives 8 * 2 + 30 = 46 points; an empty title gives 25.
    return title.isEmpty() ? kPlainLength : 8 * static_cast<int>(title.size()) + 30;
}

bool QVStatusMenu::alloc_status_item(QObject *menu)
{
    m_menu = menu;
    m_item = StatusItem { pictureDisconnected, pictureHighlighted, QString(), kPlainLength, true, true };
    m_hasItem = true;
    m_inStatusBar = true;
    emit statusItemChanged();
    // Always true here, since m_item was just assigned.
    return m_item.has_value();
}

bool QVStatusMenu::setStatusItemState(bool connected)
{
    if (!isMainThread()) {
        runOnMainThread([self = QPointer(this), connected] {
            if (self)
                self->setStatusItemState(connected);
        });
        // Reports only whether an item exists; the outcome of the reposted call is not known yet.
        return m_hasItem.load();
    }
    m_itemState = connected;
    if (!m_item)
        return false;
    // While connected, a shown counter keeps precedence and the title is applied again instead of
    // the connection picture. When disconnected, the connection picture replaces the counter
    // picture, but the title and its width stay.
    if (showsCounter(m_item->title) && connected) {
        setStatusItemTitle(m_item->title);
        setConnectionEntryChecked(true);
        return true;
    }
    changeItem([connected](StatusItem &item) {
        item.image = connected ? pictureConnected : pictureDisconnected;
        item.alternateImage = pictureHighlighted;
        item.length = lengthForTitle(item.title);
    });
    setConnectionEntryChecked(connected);
    return true;
}

bool QVStatusMenu::setStatusItemTitle(const QString &title)
{
    if (!isMainThread()) {
        runOnMainThread([self = QPointer(this), title] {
            if (self)
                self->setStatusItemTitle(title);
        });
        return m_hasItem.load();
    }
    if (!m_item)
        return false;
    if (showsCounter(title)) {
        changeItem([&title](StatusItem &item) {
            item.image = pictureCounter;
            item.alternateImage = pictureHighlighted;
            item.title = title;
            item.length = lengthForTitle(title);
        });
        return true;
    }
    changeItem([](StatusItem &item) {
        item.title.clear();
        item.length = kPlainLength;
    });
    // Restores the picture for the last known connection state; with the title now empty, that
    // call takes its changeItem path, so it never comes back here.
    return setStatusItemState(m_itemState);
}

QRect QVStatusMenu::statusFrame()
{
    QRect frame;
    if (m_item && m_inStatusBar && m_frameProvider)
        frame = m_frameProvider();
    if (!frame.isValid())
        frame = QRect();
    // Made anew in its starting state as one change: an item that left the status bar on the way
    // would be registered with the desktop's tray a second time.
    alloc_status_item(m_menu);
    return frame;
}

void QVStatusMenu::release_status_item()
{
    const bool wasShown = m_inStatusBar;
    // m_menu is kept, so a later statusFrame can attach a new item to the same menu.
    m_item.reset();
    m_hasItem = false;
    m_inStatusBar = false;
    if (wasShown)
        emit statusItemChanged();
}

bool QVStatusMenu::hasStatusItem() const
{
    return m_item.has_value();
}

bool QVStatusMenu::isInStatusBar() const
{
    return m_inStatusBar;
}

std::optional<StatusItem> QVStatusMenu::statusItem() const
{
    return m_item;
}

QObject *QVStatusMenu::theMenu() const
{
    return m_menu;
}

bool QVStatusMenu::itemState() const
{
    return m_itemState;
}

bool QVStatusMenu::connectionEntryChecked() const
{
    return m_connectionEntryChecked;
}

void QVStatusMenu::setFrameProvider(std::function<QRect()> provider)
{
    m_frameProvider = std::move(provider);
}

void QVStatusMenu::changeItem(const std::function<void(StatusItem &)> &change)
{
    // Callers must have checked m_item first; the copy lets a change that alters nothing emit
    // nothing.
    const StatusItem before = *m_item;
    change(*m_item);
    // The placeholder is not in the status bar: nothing visible changes.
    if (m_inStatusBar && *m_item != before)
        emit statusItemChanged();
}

void QVStatusMenu::setConnectionEntryChecked(bool checked)
{
    // The entry belongs to the status menu; before the item has one there is nothing to tick.
    if (!m_menu || m_connectionEntryChecked == checked)
        return;
    m_connectionEntryChecked = checked;
    emit connectionEntryCheckedChanged(checked);
}

} // namespace quorvel
