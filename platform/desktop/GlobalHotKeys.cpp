/*
 * Delivers system-wide hot keys through one of two mechanisms, chosen on each registration by
 * mechanism(). With X11 grabs, registerHotKey grabs the key on the root window in four lock
 * variants, a socket notifier calls readEvents, and handleEvent matches presses against m_grabs;
 * m_down and a release/press look-ahead keep keyboard repeat from firing again. With the portal,
 * registrations gather in m_portalKeys and one zero-delay timer binds them in a single request.
 * portalStateChanged later writes one status for every portal key and emits statusChanged.
 * m_status keeps each id's last outcome under both mechanisms.
 */
#include "GlobalHotKeys.h"

#include "HotKeyCodes.h"
#include "PortalGlobalShortcuts.h"
#include "X11Display.h"

#include <QDBusConnection>

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

Q_LOGGING_CATEGORY(lcHotKeys, "quorvel.hotkeys")

namespace quorvel {

namespace {

// Only these bits are compared: Caps Lock and Num Lock's bit are masked off a press's state, which
// is why each key is grabbed in every lock variant.
constexpr std::uint16_t kRelevantModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

// xcb hands out events and errors allocated with malloc, so they are released with free.
struct FreeEvent
{
    void operator()(void *event) const { std::free(event); }
};
using EventPointer = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

} // namespace

GlobalHotKeys &GlobalHotKeys::shared()
{
    // Created on first use; the local static makes that creation thread-safe.
    static GlobalHotKeys *keys = new GlobalHotKeys;
    return *keys;
}

GlobalHotKeys::GlobalHotKeys(QObject *parent)
    : QObject(parent)
{
}

GlobalHotKeys::~GlobalHotKeys() = default;

bool GlobalHotKeys::x11GrabsPossible()
{
    return !X11Display::isWaylandSession() && X11Display::shared().connection();
}

GlobalHotKeys::Mechanism GlobalHotKeys::mechanism()
{
    // Grabs need a non-Wayland session and an open display; asking for the portal creates it
    // through shared().
    if (x11GrabsPossible())
        return Mechanism::X11Grabs;
    // Under XWayland too: grabs there see only keys typed into X windows.
    if (X11Display::isWaylandSession() && shared().portal().isAvailable())
        return Mechanism::Portal;
    return Mechanism::None;
}

bool GlobalHotKeys::isAvailable()
{
    return mechanism() != Mechanism::None;
}

PortalGlobalShortcuts &GlobalHotKeys::portal()
{
    if (!m_portal) {
        m_portal = new PortalGlobalShortcuts(QDBusConnection::sessionBus(), this);
        // Portal ids are the decimal form of the int ids; one that does not parse or is no longer
        // a portal key, as after unregisterAll, is dropped.
        connect(m_portal, &PortalGlobalShortcuts::activated, this, [this](const QString &id) {
            bool ok = false;
            const int number = id.toInt(&ok);
            if (ok && m_portalKeys.contains(number))
                emit hotKeyPressed(number);
        });
        connect(m_portal, &PortalGlobalShortcuts::stateChanged, this, &GlobalHotKeys::portalStateChanged);
    }
    return *m_portal;
}

QString GlobalHotKeys::confirmedKey(int id) const
{
    return m_portal ? m_portal->triggerDescription(QString::number(id)) : QString();
}

GlobalHotKeys::Status GlobalHotKeys::registerWithPortal(int id, const HotKeyCodes::KeyCombination &combination)
{
    // Registering an id again overwrites its trigger; the combination travels as text in the
    // portal's trigger form.
    m_portalKeys.insert(id, PortalGlobalShortcuts::triggerForKeyText(HotKeyCodes::textForCombination(combination)));
    m_status.insert(id, Status::Pending);
    // Both keys go to the desktop in one request, so it asks the user once.
    if (!m_portalBindDue) {
        // Several registrations in the same event-loop pass share one bindPortalKeys call.
        m_portalBindDue = true;
        QTimer::singleShot(0, this, &GlobalHotKeys::bindPortalKeys);
    }
    return Status::Pending;
}

void GlobalHotKeys::bindPortalKeys()
{
    // Cleared first so that any later registration schedules a new bind.
    m_portalBindDue = false;
    if (m_portalKeys.isEmpty())
        return;
    QList<PortalGlobalShortcuts::Shortcut> shortcuts;
    QList<int> ids = m_portalKeys.keys();
    // Shortcuts go out in id order; a missing description falls back to the id's number.
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        const QString description = m_descriptions.value(id);
        shortcuts.append({ QString::number(id), description.isEmpty() ? QString::number(id) : description,
            m_portalKeys.value(id) });
    }
    portal().bind(shortcuts);
}

void GlobalHotKeys::portalStateChanged()
{
    Status status = Status::Pending;
    // Idle and Binding are not yet an answer and leave statuses alone; the answer covers the whole
    // request, so every portal key gets the same status.
    switch (portal().state()) {
    case PortalGlobalShortcuts::State::Idle:
    case PortalGlobalShortcuts::State::Binding:
        return;
    case PortalGlobalShortcuts::State::Bound:
        status = Status::Registered;
        break;
    case PortalGlobalShortcuts::State::Declined:
        status = Status::Declined;
        break;
    case PortalGlobalShortcuts::State::Failed:
        status = Status::Unavailable;
        break;
    }
    for (auto it = m_portalKeys.cbegin(); it != m_portalKeys.cend(); ++it)
        m_status.insert(it.key(), status);
    emit statusChanged();
}

bool GlobalHotKeys::connectEvents()
{
    // Creates the notifier once; false only when there is no display connection.
    if (m_notifier)
        return true;
    xcb_connection_t *connection = X11Display::shared().connection();
    if (!connection)
        return false;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKeys::readEvents);
    return true;
}

// Num Lock has no fixed bit: the modifier mapping lists keycodes for each of the eight modifiers,
// and the first modifier holding any keycode for the Num Lock symbol gives the bit 1 << index, so
// Num Lock in slot 4 gives 16. Zero entries are skipped, and the keycode list from xcb ends with a
// zero.
std::uint16_t GlobalHotKeys::numLockMask()
{
    xcb_connection_t *connection = X11Display::shared().connection();
    std::uint16_t mask = 0;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t *numLock = symbols ? xcb_key_symbols_get_keycode(symbols, kNumLockKeysym) : nullptr;
    xcb_get_modifier_mapping_reply_t *mapping
        = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (numLock && mapping) {
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(mapping);
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int i = 0; i < mapping->keycodes_per_modifier; ++i) {
                const xcb_keycode_t keycode = keycodes[modifier * mapping->keycodes_per_modifier + i];
                for (const xcb_keycode_t *n = numLock; keycode && *n; ++n) {
                    if (*n == keycode)
                        mask = static_cast<std::uint16_t>(1 << modifier);
                }
            }
        }
    }
    std::free(mapping);
    std::free(numLock);
    if (symbols)
        xcb_key_symbols_free(symbols);
    // Num Lock is the second modifier on nearly every keymap.
    return mask ? mask : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
}

GlobalHotKeys::Status GlobalHotKeys::registerHotKey(int id, int keyCode, std::uint32_t hotKeyModifiers)
{
    // The old position code is read with zero flags only to find its symbol; the modifiers come
    // from hotKeyModifiers. An unknown code gives symbol 0, which the X11 path reports as
    // UnknownKey.
    const std::optional<HotKeyCodes::KeyCombination> combination
        = HotKeyCodes::storedCombination(keyCode, static_cast<qint64>(0));
    return registerHotKey(id, { combination ? combination->keysym : 0, hotKeyModifiers });
}

GlobalHotKeys::Status GlobalHotKeys::registerHotKey(int id, const HotKeyCodes::KeyCombination &combination)
{
    // The earlier grab for this id is released first, so registering again drops the old key even
    // when the new registration fails.
    if (m_grabs.contains(id)) {
        ungrab(m_grabs.take(id));
    }
    const Mechanism way = mechanism();
    if (way == Mechanism::Portal)
        return registerWithPortal(id, combination);
    if (way == Mechanism::None) {
        // Logged once per process, however many keys are asked for.
        static bool told = false;
        if (!told) {
            qCInfo(lcHotKeys) << "this session has neither X11 key grabs nor the desktop portal's global shortcuts;"
                                 " no hot keys are registered";
            told = true;
        }
        m_status.insert(id, Status::Unavailable);
        return Status::Unavailable;
    }
    const std::optional<std::uint8_t> keycode = HotKeyCodes::xKeycodeForKeysym(combination.keysym);
    if (!keycode) {
        qCWarning(lcHotKeys) << "hot key" << id << "names a key this keyboard does not have:"
                             << HotKeyCodes::textForCombination(combination);
        m_status.insert(id, Status::UnknownKey);
        return Status::UnknownKey;
    }
    connectEvents();
    xcb_connection_t *connection = X11Display::shared().connection();
    const xcb_window_t root = X11Display::shared().screen()->root;
    const Grab grab { *keycode, HotKeyCodes::xModifiersForHotKeyModifiers(combination.modifiers) };
    // The four grabs cover no lock, Caps Lock, Num Lock and both, with the Num Lock bit read from
    // the current keymap.
    const std::uint16_t numLock = numLockMask();
    const std::uint16_t locks[] = { 0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock) };
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i) {
        // Checked requests give each grab its own error; xcb_request_check then waits on each one,
        // and any error counts as a refusal.
        cookies[i] = xcb_grab_key_checked(connection, 1, root, grab.modifiers | locks[i], grab.keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Replies may have brought events along that the socket no longer announces.
    QTimer::singleShot(0, this, &GlobalHotKeys::readEvents);
    if (refused) {
        // Our own grabs of this key that went through are given back: all or nothing.
        ungrab(grab);
        qCWarning(lcHotKeys) << "hot key" << id << "is taken by another program:"
                             << HotKeyCodes::textForCombination(combination);
        m_status.insert(id, Status::Refused);
        return Status::Refused;
    }
    m_grabs.insert(id, grab);
    m_status.insert(id, Status::Registered);
    return Status::Registered;
}

// Releases all four lock variants using the Num Lock bit of the keymap at this moment, then
// flushes because ungrab requests are only buffered; does nothing without a display.
void GlobalHotKeys::ungrab(const Grab &grab)
{
    xcb_connection_t *connection = X11Display::shared().connection();
    if (!connection)
        return;
    const std::uint16_t numLock = numLockMask();
    const std::uint16_t locks[] = { 0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock) };
    for (std::uint16_t lock : locks)
        xcb_ungrab_key(connection, grab.keycode, X11Display::shared().screen()->root, grab.modifiers | lock);
    xcb_flush(connection);
}

void GlobalHotKeys::unregisterAll()
{
    // Descriptions survive, so ids registered again keep their desktop text.
    for (const Grab &grab : std::as_const(m_grabs))
        ungrab(grab);
    m_grabs.clear();
    m_status.clear();
    m_down.clear();
    // The portal keeps its session; the keys registered next are bound to it anew.
    m_portalKeys.clear();
}

QList<int> GlobalHotKeys::registeredIds() const
{
    // Grab ids always count; portal ids only once the portal has confirmed them.
    QList<int> ids = m_grabs.keys();
    for (auto it = m_status.cbegin(); it != m_status.cend(); ++it) {
        if (it.value() == Status::Registered && m_portalKeys.contains(it.key()))
            ids.append(it.key());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void GlobalHotKeys::readEvents()
{
    xcb_connection_t *connection = X11Display::shared().connection();
    if (!connection)
        return;
    if (xcb_connection_has_error(connection)) {
        // The display went away: nothing more will come, and the socket would wake us forever.
        if (m_notifier && m_notifier->isEnabled()) {
            qCWarning(lcHotKeys) << "lost the X display; hot keys stop working";
            m_notifier->setEnabled(false);
        }
        return;
    }
    EventPointer held;
    while (true) {
        // An event read ahead while checking a release is handled first on the next pass, so none
        // is lost or reordered.
        EventPointer event(held ? held.release() : xcb_poll_for_event(connection));
        if (!event)
            break;
        // The high bit marks events sent by another client; masking it treats those the same as
        // the server's own.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event.get());
            // The keyboard's repeat sends a release and a press with the same time: the key stays down.
            held.reset(xcb_poll_for_queued_event(connection));
            if (held && (held->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(held.get());
                if (press->detail == release->detail && press->time == release->time) {
                    held.reset();
                    continue;
                }
            }
            // A real release clears the key so that its next press fires again; any held event is
            // handled on the next pass.
            m_down.remove(release->detail);
            continue;
        }
        handleEvent(event.get());
    }
    xcb_flush(connection);
}

void GlobalHotKeys::handleEvent(const void *event)
{
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    if ((generic->response_type & 0x7f) != XCB_KEY_PRESS)
        return;
    const auto *press = static_cast<const xcb_key_press_event_t *>(event);
    // Every press is recorded, matched or not, so that its release can clear it; a second press
    // before that is repeat and ignored.
    if (m_down.contains(press->detail))
        return;
    m_down.insert(press->detail);
    const std::uint16_t modifiers = press->state & kRelevantModifiers;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        // Modifiers must match exactly: with Ctrl+Alt grabbed, Ctrl+Alt+Shift fires nothing. The
        // first matching id wins.
        if (it->keycode == press->detail && it->modifiers == modifiers) {
            emit hotKeyPressed(it.key());
            return;
        }
    }
}

} // namespace quorvel
