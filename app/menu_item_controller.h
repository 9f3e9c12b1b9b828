#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;

namespace quorvel {

// Menus whose items run a handler of a shipped script: "my_action_1" runs the handler of that
// name of the script "Kestova" with the item's position in its menu, "my_action_2" the handler of
// that name of the script "Library" with the item's title. Any other action name makes items that
// do nothing.
class menu_item_controller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(menu_item_controller)

public:
    explicit menu_item_controller(QObject *parent = nullptr);
    ~menu_item_controller() override;

    void populate_menu(QMenu *menu, const QStringList &titles, const QString &action);
    // Walks the lists in step as long as titles remain; a shorter list of subtitles or image
    // kinds gives empty ones for the rest.
    void populate_twoLine_menu(QMenu *menu, const QStringList &titles, const QStringList &subTitles,
        const QStringList &images, const QString &action);

    // An empty title gives a separator. The item belongs to the caller (added to a menu, to it).
    QAction *construct_menu_item(const QString &title, const QString &action);
    // The item of the status menu's latest calls: "title – subtitle" with the picture of the kind
    // ("in", "out", "missed").
    QAction *construct_twoLine_menu_item(
        const QString &title, const QString &subTitle, const QString &image, const QString &action);

    void my_action_1(QAction *item);
    void my_action_2(QAction *item);

    // The item's title as given, without the escaping of "&" that menus need.
    static QString titleOfItem(const QAction *item);

private:
    void connectAction(QAction *item, const QString &action);
};

} // namespace quorvel
