#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace quorvel {

// A tray icon made only when asked: alloc_status_item puts it up with the disconnected picture,
// set_status_item switches between the connected and disconnected pictures, release_status_item
// takes it down for good. After the release every operation answers false.
class status_item_controller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(status_item_controller)

public:
    explicit status_item_controller(QObject *parent = nullptr);
    ~status_item_controller() override;

    bool alloc_status_item(QMenu *menu);
    // The state "ON" shows the connected picture, any other the disconnected one. The object is
    // not looked at.
    bool set_status_item(QObject *ignored, const QString &state);
    bool release_status_item();

    // The tray icon once it is up, else nullptr.
    QSystemTrayIcon *status_item() const { return m_trayIcon.get(); }
    QMenu *theMenu() const { return m_menu; }
    // The picture chosen last ("fritzboxg", "fritzboxb"), empty before the first and after the release.
    QString picture() const { return m_picture; }

private:
    void showPicture(const QString &name);

    // Set from construction until the release: the controller can put up its icon.
    bool m_placeholder = true;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    QPointer<QMenu> m_menu;
    QString m_picture;
};

} // namespace quorvel
