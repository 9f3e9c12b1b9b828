#pragma once

#include "HotKeyCodes.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <cstdint>

class QSocketNotifier;

namespace quorvel {

// System-wide hot keys as passive key grabs on the X display's root window. Each key is grabbed
// with and without Caps Lock and Num Lock, so that those locks do not switch it off. A press
// reports the key's id once, however long the key is held.
//
// On a Wayland session, or without an X display, nothing is grabbed: the keys are reported as
// unavailable. Main thread only.
class GlobalHotKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotKeys)

public:
    enum class Status {
        NotRegistered,
        Registered,
        Unavailable, // no X11 session
        Refused,     // another program holds the same key combination
        UnknownKey,  // the key code has no key on this keyboard
    };
    Q_ENUM(Status)

    static GlobalHotKeys &shared();

    // Whether keys can be grabbed at all in this session.
    static bool isAvailable();

    // A key as the desktop names it (HotKeyCodes), grabbed on the key that carries its symbol
    // in the active layout; registering an id again replaces its key.
    Status registerHotKey(int id, const HotKeyCodes::KeyCombination &combination);
    // The same for the older stored form: a key position code and hot-key modifiers.
    Status registerHotKey(int id, int keyCode, std::uint32_t hotKeyModifiers);
    void unregisterAll();
    // What became of the id's last registration.
    Status status(int id) const { return m_status.value(id, Status::NotRegistered); }
    QList<int> registeredIds() const;

signals:
    void hotKeyPressed(int id);

private:
    struct Grab
    {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    explicit GlobalHotKeys(QObject *parent = nullptr);
    ~GlobalHotKeys() override;

    bool connectEvents();
    void readEvents();
    void handleEvent(const void *event);
    std::uint16_t numLockMask();
    void ungrab(const Grab &grab);

    QSocketNotifier *m_notifier = nullptr;
    QHash<int, Grab> m_grabs;
    QHash<int, Status> m_status;
    // Keys held down now, so that the keyboard's repeat does not act again.
    QSet<std::uint8_t> m_down;
};

} // namespace quorvel
