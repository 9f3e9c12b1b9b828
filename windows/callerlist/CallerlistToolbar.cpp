/*
 * Builds the caller-list toolbar from the item table and keeps its look fitted to its width. The
 * constructor makes one action per item and puts the refresh action on its own tool button with a
 * drop-down menu. It wires the other actions to the data source or to printRequested, then lays
 * out the saved identifiers. Each layout measures the width with labels and with icons alone;
 * fitToWidth shows labels only where they fit, and widthsChanged tells the window. Toggling an
 * item in the context menu saves the new set and lays the toolbar out again.
 */
#include "CallerlistToolbar.h"

#include "CallerlistImages.h"
#include "LocalizedStrings.h"
#include "QVCallinglistDataSource.h"
#include "ToolbarOrder.h"
#include "UserDefaults.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

namespace quorvel {

namespace {

// Spaces carry no action: a flexible one takes the spare width, and a fixed one is 16 pixels wide.
QWidget *space(QWidget *parent, bool flexible)
{
    auto *widget = new QWidget(parent);
    if (flexible)
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        widget->setFixedWidth(16);
    return widget;
}

} // namespace

CallerlistToolbar::CallerlistToolbar(QVCallinglistDataSource &source, QWidget *parent)
    : QToolBar(parent), m_source(source), m_refresh(new QToolButton(this))
{
    // The object name doubles as the user-defaults key that the shown set is saved under.
    setObjectName(CallerlistToolbarItems::toolbarIdentifier);
    setWindowTitle(tr_(QStringLiteral("accessibleCallerlistToolbar")));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));

    for (const ToolbarItemSpec &spec : CallerlistToolbarItems::items()) {
        auto *action = new QAction(CallerlistImages::icon(spec.image), tr_(spec.labelKey), this);
        action->setToolTip(tr_(spec.toolTipKey));
        action->setData(spec.identifier);
        // Indexed by the enum's value; the array's eleven slots match the eleven items.
        m_actions[static_cast<size_t>(spec.item)] = action;
    }
    // The menu lives with the refresh button, which is kept across every relayout.
    auto *menu = new QMenu(tr_(QStringLiteral("refresh")), m_refresh);
    connect(menu->addAction(tr_(QStringLiteral("refreshList"))), &QAction::triggered, &source,
        &QVCallinglistDataSource::reloadCallinglist);
    connect(menu->addAction(tr_(QStringLiteral("refreshABFax"))), &QAction::triggered, &source,
        &QVCallinglistDataSource::reloadABFax);
    connect(menu->addAction(tr_(QStringLiteral("ContactCache"))), &QAction::triggered, &source,
        &QVCallinglistDataSource::renewContactCache);
    QAction *refresh = actionFor(ToolbarItem::GetList);
    refresh->setMenu(menu);
    m_refresh->setDefaultAction(refresh);
    // InstantPopup opens the menu on any click instead of triggering the action itself.
    m_refresh->setPopupMode(QToolButton::InstantPopup);
    m_refresh->setAutoRaise(true);
    m_refresh->setFocusPolicy(Qt::NoFocus);
    // A widget added to a toolbar does not follow its button style or icon size by itself. These
    // connections keep the button in step, and the next two lines copy the current values.
    connect(this, &QToolBar::toolButtonStyleChanged, m_refresh, &QToolButton::setToolButtonStyle);
    connect(this, &QToolBar::iconSizeChanged, m_refresh, &QToolButton::setIconSize);
    m_refresh->setToolButtonStyle(toolButtonStyle());
    m_refresh->setIconSize(iconSize());

    connect(actionFor(ToolbarItem::Call), &QAction::triggered, &source, &QVCallinglistDataSource::callNumber);
    connect(actionFor(ToolbarItem::NewMemo), &QAction::triggered, &source, &QVCallinglistDataSource::openMemo);
    connect(actionFor(ToolbarItem::Delete), &QAction::triggered, &source,
        &QVCallinglistDataSource::deleteFromCallinglist);
    connect(actionFor(ToolbarItem::Print), &QAction::triggered, this, &CallerlistToolbar::printRequested);

    m_shown = CallerlistToolbarItems::sanitizedIdentifiers(
        UserDefaults::standard().value(CallerlistToolbarItems::toolbarIdentifier).toStringList());
    layoutItems();
    validate();
}

CallerlistToolbar::~CallerlistToolbar() = default;

QMenu *CallerlistToolbar::refreshMenu() const
{
    return actionFor(ToolbarItem::GetList)->menu();
}

void CallerlistToolbar::layoutItems()
{
    // The refresh button is reused; everything else is made anew.
    m_refresh->setParent(nullptr);
    clear();
    m_refresh->setParent(this);
    for (const QString &identifier : m_shown) {
        if (const ToolbarItemSpec *spec = CallerlistToolbarItems::specForIdentifier(identifier)) {
            if (spec->item == ToolbarItem::GetList)
                addWidget(m_refresh);
            else
                addAction(actionFor(spec->item));
        } else if (identifier == CallerlistToolbarItems::separatorIdentifier) {
            addSeparator();
        } else {
            addWidget(space(this, identifier == CallerlistToolbarItems::flexibleSpaceIdentifier));
        }
    }
    measure();
}

void CallerlistToolbar::measure()
{
    // Measured in both looks, the buttons' own size hints laid end to end by the toolbar.
    m_measuring = true;
    // m_measuring keeps fitToWidth and changeEvent from reacting to the two style switches made
    // here. Invalidating the layout makes sizeHint reflect each style in turn.
    const int labelled = [this] {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        layout()->invalidate();
        return sizeHint().width();
    }();
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout()->invalidate();
    const int iconOnly = sizeHint().width();
    m_measuring = false;
    const bool changed = labelled != m_labelledWidth || iconOnly != m_iconOnlyWidth;
    m_labelledWidth = labelled;
    m_iconOnlyWidth = iconOnly;
    // Measuring left the icon-only style set; fitToWidth puts the right one back.
    fitToWidth();
    if (changed)
        emit widthsChanged();
}

void CallerlistToolbar::fitToWidth()
{
    if (m_measuring)
        return;
    // Before the toolbar is laid out it has no width of its own yet: labels until told otherwise.
    const bool labelsFit = !testAttribute(Qt::WA_Resized) && !isVisible() ? true : width() >= m_labelledWidth;
    const Qt::ToolButtonStyle wanted = labelsFit ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    if (toolButtonStyle() != wanted)
        setToolButtonStyle(wanted);
}

void CallerlistToolbar::resizeEvent(QResizeEvent *event)
{
    QToolBar::resizeEvent(event);
    fitToWidth();
}

void CallerlistToolbar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    if (!m_measuring && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        measure();
}

void CallerlistToolbar::setItemShown(ToolbarItem item, bool shown)
{
    const QString identifier = CallerlistToolbarItems::specFor(item).identifier;
    // Nothing is done when the item is already in the wanted state: no save and no relayout.
    if (shown == m_shown.contains(identifier))
        return;
    // The new order comes from ToolbarOrder::withItem, with the default set as its reference, and
    // it is saved before the relayout.
    m_shown = ToolbarOrder::withItem(m_shown, identifier, shown, CallerlistToolbarItems::defaultItemIdentifiers());
    UserDefaults::standard().setValue(CallerlistToolbarItems::toolbarIdentifier, m_shown);
    layoutItems();
}

QMenu *CallerlistToolbar::customizationMenu()
{
    // Made once, then refilled on every call, so its checks reflect the shown set of that moment.
    if (!m_customization)
        m_customization = new QMenu(this);
    m_customization->clear();
    for (const ToolbarItemSpec &spec : CallerlistToolbarItems::items()) {
        QAction *entry = m_customization->addAction(tr_(spec.paletteLabelKey));
        entry->setCheckable(true);
        entry->setChecked(m_shown.contains(spec.identifier));
        const ToolbarItem item = spec.item;
        // Toggling shows or hides the item at once and saves the set.
        connect(entry, &QAction::toggled, this, [this, item](bool checked) { setItemShown(item, checked); });
    }
    return m_customization;
}

void CallerlistToolbar::contextMenuEvent(QContextMenuEvent *event)
{
    customizationMenu()->popup(event->globalPos());
    event->accept();
}

void CallerlistToolbar::validate()
{
    // Each item asks the data source, so a change there shows only after the next validate().
    for (const ToolbarItemSpec &spec : CallerlistToolbarItems::items())
        actionFor(spec.item)->setEnabled(m_source.validateToolbarItem(spec.item));
}

} // namespace quorvel
