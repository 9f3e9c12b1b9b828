#pragma once

#include "HotKeyCodes.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <cstdint>

class QSocketNotifier;

namespace quorvel {

class PortalGlobalShortcuts;

// System-wide hot keys. In an X11 session: passive key grabs on the X display's root window, each
// key grabbed with and without Caps Lock and Num Lock, so that those locks do not switch it off;
// a press reports the key's id once, however long the key is held.
//
// In a Wayland session no program may grab keys: where the desktop portal offers global
// shortcuts the keys are bound through it (the desktop asks the user to confirm them, and may
// let them choose others); where it does not, the keys are reported as unavailable.
// Main thread only.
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
        Pending,     // handed to the desktop portal, which has not answered yet
        Declined,    // the user declined the keys in the desktop's dialog
    };
    Q_ENUM(Status)

    // How keys reach us in this session.
    enum class Mechanism { X11Grabs, Portal, None };
    Q_ENUM(Mechanism)

    static GlobalHotKeys &shared();

    // Whether hot keys can work at all in this session.
    static bool isAvailable();
    static Mechanism mechanism();

    // What the desktop shows for the key in its dialog and settings ("New call").
    void setDescription(int id, const QString &description) { m_descriptions.insert(id, description); }
    // The key as the desktop confirmed it through the portal ("" where it did not tell).
    QString confirmedKey(int id) const;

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
    // A registration's status changed later than the call (the portal answered).
    void statusChanged();

private:
    struct Grab
    {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    explicit GlobalHotKeys(QObject *parent = nullptr);
    ~GlobalHotKeys() override;

    static bool x11GrabsPossible();
    PortalGlobalShortcuts &portal();
    Status registerWithPortal(int id, const HotKeyCodes::KeyCombination &combination);
    void bindPortalKeys();
    void portalStateChanged();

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
    QHash<int, QString> m_descriptions;
    // The keys handed to the portal, by id, in its trigger form.
    QHash<int, QString> m_portalKeys;
    PortalGlobalShortcuts *m_portal = nullptr;
    bool m_portalBindDue = false;
};

} // namespace quorvel
