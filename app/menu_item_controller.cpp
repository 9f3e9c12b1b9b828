/*
 * Builds menu items from title lists and wires each one to one of two script handlers, chosen by
 * an action name. The construct methods make the actions and the populate methods move them into
 * the menu. A click then runs my_action_1 or my_action_2, which pass the item's position or its
 * unescaped title to as_controller.
 */
#include "menu_item_controller.h"

#include "ShellMenuModel.h"
#include "StatusMenuView.h"
#include "as_controller.h"

#include <QAction>
#include <QMenu>

namespace quorvel {

namespace {

// Menus take "&" as a shortcut mark; titles show it as it is.
QString menuText(QString text)
{
    // Each "&" is doubled so the menu shows it as it is: "A&B" becomes "A&&B"; titleOfItem undoes
    // this.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

menu_item_controller::menu_item_controller(QObject *parent) : QObject(parent) { }

menu_item_controller::~menu_item_controller() = default;

void menu_item_controller::populate_menu(QMenu *menu, const QStringList &titles, const QString &action)
{
    for (const QString &title : titles) {
        QAction *item = construct_menu_item(title, action);
        // The item was made as the controller's child; reparenting hands it to the menu, so it
        // goes when that menu goes.
        item->setParent(menu);
        menu->addAction(item);
    }
}

void menu_item_controller::populate_twoLine_menu(QMenu *menu, const QStringList &titles,
    const QStringList &subTitles, const QStringList &images, const QString &action)
{
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // value(i) gives an empty string past the end of the shorter lists, so the titles alone
        // set how many items are made.
        QAction *item = construct_twoLine_menu_item(titles.at(i), subTitles.value(i), images.value(i), action);
        item->setParent(menu);
        menu->addAction(item);
    }
}

QAction *menu_item_controller::construct_menu_item(const QString &title, const QString &action)
{
    auto *item = new QAction(this);
    if (title.isEmpty()) {
        item->setSeparator(true);
        return item;
    }
    item->setText(menuText(title));
    item->setEnabled(true);
    connectAction(item, action);
    return item;
}

QAction *menu_item_controller::construct_twoLine_menu_item(
    const QString &title, const QString &subTitle, const QString &image, const QString &action)
{
    const MenuEntry entry = ShellMenuModel::menuItemForTitle(title, subTitle, {}, image);
    auto *item = new QAction(this);
    if (entry.separator) {
        item->setSeparator(true);
        return item;
    }
    item->setText(menuText(StatusMenuView::textForEntry(entry)));
    item->setIcon(StatusMenuView::pictureForName(entry.image));
    connectAction(item, action);
    return item;
}

void menu_item_controller::connectAction(QAction *item, const QString &action)
{
    if (action == QLatin1String("my_action_1"))
        connect(item, &QAction::triggered, this, [this, item] { my_action_1(item); });
    else if (action == QLatin1String("my_action_2"))
        connect(item, &QAction::triggered, this, [this, item] { my_action_2(item); });
}

void menu_item_controller::my_action_1(QAction *item)
{
    // The position of the first item with this title in the item's menu, -1 when it is in none.
    qsizetype index = -1;
    for (QObject *owner : item->associatedObjects()) {
        if (const auto *menu = qobject_cast<QMenu *>(owner)) {
            const QList<QAction *> items = menu->actions();
            for (qsizetype i = 0; i < items.size(); ++i) {
                // Texts are compared escaped on both sides, so duplicate titles give the first
                // one's position: with titles A, B, A the third item reports 0.
                if (items.at(i)->text() == item->text()) {
                    index = i;
                    break;
                }
            }
            // Only the first menu that holds the item is searched.
            break;
        }
    }
    as_controller::exec_AS_handler(QStringLiteral("Kestova"), QStringLiteral("my_action_1"), QString::number(index));
}

void menu_item_controller::my_action_2(QAction *item)
{
    as_controller::exec_AS_handler(QStringLiteral("Library"), QStringLiteral("my_action_2"), titleOfItem(item));
}

QString menu_item_controller::titleOfItem(const QAction *item)
{
    // Reverses menuText: "A&&B" gives "A&B".
    return item ? item->text().replace(QStringLiteral("&&"), QStringLiteral("&")) : QString();
}

} // namespace quorvel
