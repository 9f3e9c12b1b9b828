#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvel {

class QVPreferencesController;

// The general pane without widgets: the application-wide settings (start at login, tray or
// taskbar mode, the two hot keys, the "callto" application, list loading and purging, the badge)
// and the order of the name parts of the edited location. Registers itself as the preferences
// controller's general pane: filled when the window opens, saved with the location's edit cycle.
// The two badge boxes and the login item take effect at once.
class GlobalSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalSettings)

public:
    // A recorded hot key as the desktop names it ("Ctrl+Alt+N"), the form it is stored in.
    struct HotKey
    {
        QString text;
        bool operator==(const HotKey &) const = default;
    };
    // The "callto" pop-up's items.
    struct CalltoItem
    {
        QString identifier;
        QString title;
    };
    // The hot keys' ids.
    enum HotKeyId { NewCallHotKey = 1, ListHotKey = 2 };

    static inline const QString kDefaultNewCallKey = QStringLiteral("Ctrl+Alt+N");
    static inline const QString kDefaultListKey = QStringLiteral("Ctrl+Alt+L");
    static inline const QString kOwnCalltoIdentifier = QStringLiteral("quorvel.desktop");

    explicit GlobalSettings(QVPreferencesController &controller, QObject *parent = nullptr);
    ~GlobalSettings() override;

    // Re-registers the hot keys from the defaults; run after each save.
    void setRegisterHotKey(std::function<void()> registerHotKey) { m_registerHotKey = std::move(registerHotKey); }

    // The general-pane seam.
    void openGlobalSettings();
    void saveGlobalSettings();
    void setDefaultAppMenu();

    bool showOnStart() const { return m_showOnStart; }
    bool loadOnStart() const { return m_loadOnStart; }
    bool loadAfterCall() const { return m_loadAfterCall; }
    bool deleteList() const { return m_deleteList; }
    QString deleteListDays() const { return m_deleteListDays; }
    int menuDockState() const { return m_menuDockState; }
    HotKey newCallKey() const { return m_newCallKey; }
    HotKey listKey() const { return m_listKey; }
    bool showNewCalls() const { return m_showNewCalls; }
    bool showAbsentiaCalls() const { return m_showAbsentiaCalls; }
    bool startupItem() const { return m_startupItem; }
    // The name parts in display order, as localized tokens.
    QStringList contactTokens() const { return m_contactTokens; }
    const QList<CalltoItem> &calltoItems() const { return m_calltoItems; }
    int selectedCalltoItem() const { return m_selectedCallto; }
    // Whether a control was changed since the pane was filled or saved.
    bool hasChanges() const { return m_changed; }
    // A failure of the last login-item or "callto" change, "" after a success.
    QString errorText() const { return m_errorText; }

    // Whether hot keys can work in this session; the pane says so when they cannot.
    static bool hotKeysAvailable();
    // What the pane says about hot keys in this session: how the desktop portal takes them, or,
    // where nothing can take them, the way round; "" in an X11 session.
    static QString hotKeysNote();
    // Why a hot key is not in effect after the last registration; "" when it is.
    static QString hotKeyProblem(HotKeyId id);
    // The saved key of a hot key, or its default when none was saved.
    static HotKey savedHotKey(HotKeyId id);

    // The controls' edits.
    void setShowOnStart(bool on) { edit(m_showOnStart, on); }
    void setLoadOnStart(bool on) { edit(m_loadOnStart, on); }
    void setLoadAfterCall(bool on) { edit(m_loadAfterCall, on); }
    void toogleDeleteDays(bool on);
    void setDeleteListDays(const QString &days) { edit(m_deleteListDays, days); }
    // The mode takes effect at the next start; the pop-up's index is read at the save.
    void changeMenuDockState(int index) { edit(m_menuDockState, index); }
    void setNewCallKey(HotKey key) { edit(m_newCallKey, key); }
    void setListKey(HotKey key) { edit(m_listKey, key); }
    void toogelShowNewCalls(bool on);
    void toogelShowAbsentiaCalls(bool on);
    void toggleStartupItem(bool on);
    void setContactTokens(const QStringList &tokens) { edit(m_contactTokens, tokens); }
    void toogleDefaultPhoneApp(int index);

signals:
    // The controls show new values.
    void controlsChanged();
    // The hot keys were registered anew.
    void hotKeysRegistered();

private:
    template<typename T>
    void edit(T &value, const T &to)
    {
        if (value == to)
            return;
        value = to;
        m_changed = true;
    }
    void threadRenewContactCache();

    QVPreferencesController &m_controller;
    std::function<void()> m_registerHotKey;

    bool m_showOnStart = true;
    bool m_loadOnStart = true;
    bool m_loadAfterCall = true;
    bool m_deleteList = false;
    QString m_deleteListDays;
    int m_menuDockState = 2;
    HotKey m_newCallKey;
    HotKey m_listKey;
    bool m_showNewCalls = false;
    bool m_showAbsentiaCalls = false;
    bool m_startupItem = false;
    QStringList m_contactTokens;
    QList<CalltoItem> m_calltoItems;
    int m_selectedCallto = -1;
    QString m_errorText;
    bool m_changed = false;
};

} // namespace quorvel
