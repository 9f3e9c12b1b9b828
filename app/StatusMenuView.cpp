#include "StatusMenuView.h"

#include "LocalizedStrings.h"
#include "QVPreferencesManager.h"
#include "ShellRegistry.h"
#include "ThemedAppIcon.h"
#include "TwoLineMenuStyle.h"
#include "WindowKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIconEngine>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSpacerItem>
#include <QSvgRenderer>

#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

// Menu texts treat "&" as a shortcut mark; names and numbers show it as it is.
QString menuText(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Each line cut to a width a menu can show: a name of thousands of characters from the router's
// list would otherwise stretch the menu across the screen. Done when the menu is about to show
// (measuring needs the fonts, which a start that shows no menu and no window never loads).
QString shownLines(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    const int widest = metrics.averageCharWidth() * 60;
    // A line that fits even in the font's widest character is left as it is without laying it
    // out: that loads the text-shaping library, which a start that opens no window needs nowhere else.
    const qsizetype fitsUnshaped = widest / std::max(1, metrics.maxWidth());
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.size() > fitsUnshaped)
            line = metrics.elidedText(line, Qt::ElideRight, widest);
    }
    return lines.join(QLatin1Char('\n'));
}

// Until its menu shows, a line is only held to a length no menu line reaches, without measuring.
constexpr qsizetype kLongestUnmeasuredLine = 500;

QString unmeasuredLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.size() > kLongestUnmeasuredLine)
            line = line.left(kLongestUnmeasuredLine - 1) + QChar(0x2026);
    }
    return lines.join(QLatin1Char('\n'));
}

// The text of an item whose lines are cut to the menu's width once it shows.
const char *const kUncutText = "quorvelUncutText";
const char *const kCutsWhenShown = "quorvelCutsWhenShown";

// The program's picture from the icon theme, or our own where the theme has none. Which one is
// looked up when it is first drawn: a start that shows no window has no use for it.
class ApplicationIconEngine final : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().availableSizes(mode, state);
    }
    QString iconName() override { return resolved().name(); }
    bool isNull() override { return resolved().isNull(); }
    QString key() const override { return QStringLiteral("QuorvelApplicationIcon"); }
    QIconEngine *clone() const override { return new ApplicationIconEngine; }

private:
    const QIcon &resolved()
    {
        if (!m_icon)
            m_icon = themedAppIcon(QStringLiteral("quorvel"), QStringLiteral(":/icons/quorvel.svg"));
        return *m_icon;
    }

    std::optional<QIcon> m_icon;
};

} // namespace

StatusMenuView::StatusMenuView(ShellMenuModel &model, QObject *parent)
    : QObject(parent), m_model(model), m_menu(std::make_unique<QMenu>())
{
    QMenu *menu = m_menu.get();
    // Items whose windows are not built into this program show why they do nothing.
    menu->setToolTipsVisible(true);
    const auto windowItem = [this, menu](const char *key, void (ShellMenuModel::*open)(), WindowCheck check) {
        QAction *action = menu->addAction(tr_(QString::fromLatin1(key)));
        QObject::connect(action, &QAction::triggered, &m_model, open);
        m_windowItems.append({action, std::move(check)});
    };
    windowItem("menuNewCall", &ShellMenuModel::openNewCallWindow,
        [] { return bool(ShellRegistry::shared().openNewCallWindow); });
    windowItem("menuCallerList", &ShellMenuModel::openCallinglistWindow,
        [] { return bool(ShellRegistry::shared().openCallinglistWindow); });
    windowItem("menuMemos", &ShellMenuModel::openMemoWindow,
        [] { return bool(ShellRegistry::shared().openMemoWindow); });
    menu->addSeparator();

    m_latestCalls = new QMenu(tr_(QStringLiteral("menuLatestCalls")), menu);
    // A call shows the name over a smaller grey number.
    auto *twoLines = new TwoLineMenuStyle();
    twoLines->setParent(m_latestCalls);
    m_latestCalls->setStyle(twoLines);
    m_extensions = new QMenu(tr_(QStringLiteral("menuExtensions")), menu);
    m_locations = new QMenu(tr_(QStringLiteral("menuLocations")), menu);
    menu->addMenu(m_latestCalls);
    menu->addMenu(m_extensions);
    menu->addMenu(m_locations);
    menu->addSeparator();

    m_callMonitor = addSwitch(
        QStringLiteral("menuCallMonitor"), ShellMenuModel::Switch::CallMonitor, &ShellMenuModel::toogleCallmonitorState);
    m_wlan = addSwitch(QStringLiteral("menuWLAN"), ShellMenuModel::Switch::WLAN, &ShellMenuModel::toogleWLANState);
    m_remote = addSwitch(
        QStringLiteral("menuRemoteAccess"), ShellMenuModel::Switch::Remote, &ShellMenuModel::toogleRemoteAccess);
    menu->addSeparator();

    windowItem("menuPreferences", &ShellMenuModel::openPreferenceWindow,
        [] {
            // Before any location the item leads to the set-up assistant.
            const ShellRegistry &registry = ShellRegistry::shared();
            return QVPreferencesManager::isConfigured() ? bool(registry.openPreferenceWindow)
                                                                         : bool(registry.openAssistant);
        });
    QObject::connect(menu->addAction(tr_(QStringLiteral("menuBringToFront"))), &QAction::triggered, &m_model,
        &ShellMenuModel::bringAppToForeground);
    m_about = menu->addAction(tr_(QStringLiteral("menuAbout")));
    QObject::connect(m_about, &QAction::triggered, this, &StatusMenuView::showAboutPanel);
    menu->addSeparator();
    // What Quit does is the program's (it asks the windows first); the item is only shown here.
    m_quit = menu->addAction(tr_(QStringLiteral("menuQuit")));

    // Each submenu is filled now from what the model holds, and again whenever it changes.
    const auto follow = [this](QMenu *submenu, void (ShellMenuModel::*changed)(),
                            const QList<MenuEntry> &(ShellMenuModel::*entries)() const, Choose choose) {
        const auto refill = [this, submenu, entries, choose] { fill(submenu, (m_model.*entries)(), choose); };
        QObject::connect(&m_model, changed, this, refill);
        refill();
    };
    follow(m_latestCalls, &ShellMenuModel::latestCallsChanged, &ShellMenuModel::latestCalls,
        [this](const MenuEntry &entry) { m_model.dialLatestNumberFromMenuItem(entry); });
    follow(m_locations, &ShellMenuModel::locationsChanged, &ShellMenuModel::locations,
        [this](const MenuEntry &entry) { m_model.setActiveProfile(entry); });
    follow(m_extensions, &ShellMenuModel::extensionsChanged, &ShellMenuModel::extensions,
        [this](const MenuEntry &entry) { m_model.callExtension(entry); });
    QObject::connect(&m_model, &ShellMenuModel::switchChanged, this, &StatusMenuView::applySwitch);
    // The windows register after the menu is made; look each time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, this, &StatusMenuView::refreshWindowItems);
    refreshWindowItems();
}

void StatusMenuView::refreshWindowItems()
{
    for (const WindowItem &item : std::as_const(m_windowItems)) {
        const bool available = item.check();
        item.action->setEnabled(available);
        item.action->setToolTip(available ? QString() : tr_(QStringLiteral("menuNotAvailableYet")));
    }
}

QMenu *StatusMenuView::applicationMenu(QWidget *parent)
{
    auto *menu = new QMenu(tr_(QStringLiteral("menuFile")), parent);
    menu->setToolTipsVisible(true);
    for (const char *key : { "menuNewCall", "menuCallerList", "menuMemos" })
        menu->addAction(windowAction(QString::fromLatin1(key)));
    menu->addSeparator();
    menu->addAction(windowAction(QStringLiteral("menuPreferences")));
    menu->addAction(m_about);
    menu->addSeparator();
    menu->addAction(m_quit);
    // The same items as the status menu's; they may have been registered since it last opened.
    QObject::connect(menu, &QMenu::aboutToShow, this, &StatusMenuView::refreshWindowItems);
    return menu;
}

QAction *StatusMenuView::windowAction(const QString &key) const
{
    const QString text = tr_(key);
    for (const WindowItem &item : m_windowItems) {
        if (item.action->text() == text)
            return item.action;
    }
    return nullptr;
}

StatusMenuView::~StatusMenuView() = default;

QAction *StatusMenuView::addSwitch(const QString &key, ShellMenuModel::Switch which, void (ShellMenuModel::*toggle)())
{
    QAction *action = m_menu->addAction(tr_(key));
    action->setCheckable(true);
    QObject::connect(action, &QAction::triggered, this, [this, which, toggle] {
        (m_model.*toggle)();
        // A click ticks or unticks the item by itself; what it shows is the model's state.
        applySwitch(which);
    });
    const MenuSwitchState state = m_model.switchState(which);
    action->setEnabled(state.enabled);
    action->setChecked(state.checked);
    return action;
}

QAction *StatusMenuView::actionFor(ShellMenuModel::Switch which) const
{
    switch (which) {
    case ShellMenuModel::Switch::WLAN:
        return m_wlan;
    case ShellMenuModel::Switch::CallMonitor:
        return m_callMonitor;
    case ShellMenuModel::Switch::Remote:
        break;
    }
    return m_remote;
}

void StatusMenuView::applySwitch(ShellMenuModel::Switch which)
{
    QAction *action = actionFor(which);
    if (!action)
        return;
    const MenuSwitchState state = m_model.switchState(which);
    action->setEnabled(state.enabled);
    action->setChecked(state.checked);
}

QIcon StatusMenuView::pictureForName(const QString &name)
{
    const QString path = QStringLiteral(":/menu/") + name + QStringLiteral(".svg");
    if (name.isEmpty() || !QFile::exists(path))
        return QIcon();
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return QIcon();
    QIcon icon;
    for (const int size : { 16, 22, 32, 48 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString StatusMenuView::textForEntry(const MenuEntry &entry)
{
    if (entry.subtitle.isEmpty())
        return entry.title;
    return entry.title + QStringLiteral(" \u2013 ") + entry.subtitle;
}

QString StatusMenuView::twoLineText(const MenuEntry &entry)
{
    if (entry.subtitle.isEmpty())
        return entry.title;
    return entry.title + QLatin1Char('\n') + entry.subtitle;
}

void StatusMenuView::cutLinesWhenShown(QMenu *menu)
{
    if (menu->property(kCutsWhenShown).toBool())
        return;
    menu->setProperty(kCutsWhenShown, true);
    QObject::connect(menu, &QMenu::aboutToShow, this, [menu] {
        for (QAction *action : menu->actions()) {
            const QVariant uncut = action->property(kUncutText);
            if (!uncut.isValid())
                continue;
            action->setProperty(kUncutText, QVariant());
            action->setText(menuText(shownLines(uncut.toString(), menu->font())));
        }
    });
}

void StatusMenuView::fill(QMenu *menu, const QList<MenuEntry> &entries, const Choose &choose)
{
    cutLinesWhenShown(menu);
    // Rebuilt whole. The old items go later, not now: the rebuild may run from one of them
    // being chosen (a location switch rebuilds the locations).
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        if (QMenu *submenu = old->menu(); submenu && submenu->parent() == menu)
            submenu->deleteLater();
        else if (old->parent() == menu)
            old->deleteLater();
    }
    for (const MenuEntry &entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        const QString text = unmeasuredLines(twoLineText(entry));
        if (!entry.submenu.isEmpty()) {
            auto *submenu = new QMenu(menuText(text), menu);
            fill(submenu, entry.submenu, choose);
            action = menu->addMenu(submenu);
        } else {
            action = menu->addAction(menuText(text));
            QObject::connect(action, &QAction::triggered, this, [choose, entry] { choose(entry); });
        }
        action->setProperty(kUncutText, text);
        action->setIcon(pictureForName(entry.image));
        action->setEnabled(entry.enabled);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

void StatusMenuView::showAboutPanel()
{
    m_model.bringAppToForeground();
    auto *box = new QMessageBox(QMessageBox::NoIcon, WindowKeys::withoutMnemonic(tr_(QStringLiteral("menuAbout"))),
        QStringLiteral("Quorvel %1").arg(QCoreApplication::applicationVersion()), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(tr_(QStringLiteral("aboutText")));
    // The picture at the screen's own pixel density, so it is as sharp at 1.5 and 2 as at 1.
    box->setIconPixmap(applicationIcon().pixmap(QSize(64, 64), box->devicePixelRatioF()));
    // A message box wraps its text at a narrow width of its own; the About text reads as a
    // paragraph with room to the sides.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const QFontMetrics metrics = box->fontMetrics();
        // The text on one line where it is short, beside the picture.
        const int width = std::min(metrics.horizontalAdvance(box->informativeText()), metrics.averageCharWidth() * 72)
            + 64 + grid->horizontalSpacing() + 2 * metrics.averageCharWidth();
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
            grid->columnCount());
    }
    box->setWindowIcon(applicationIcon());
    // Opened without a loop of its own, so the program can still be ended while it shows.
    box->open();
}

QIcon StatusMenuView::applicationIcon()
{
    return QIcon(new ApplicationIconEngine);
}

} // namespace quorvel
