/*
 * Builds the memo window's toolbar from a fixed table of four items and a saved list of
 * identifiers. The constructor makes one action per item, reads and cleans the saved list, lays
 * out the bar and sets each action's enabled state. The context menu toggles items through
 * setItemShown, which saves the new list and lays out the bar again. Whether an item is enabled is
 * decided per item by the data source, through validate().
 */
#include "MemoToolbar.h"

#include "CallerlistImages.h"
#include "LocalizedStrings.h"
#include "ToolbarOrder.h"
#include "UserDefaults.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

namespace quorvel {

namespace {

struct ItemSpec
{
    MemoToolbarItem item;
    QString identifier;
    QString labelKey;
    QString toolTipKey;
    QString image;
};

const std::array<ItemSpec, 4> &items()
{
    // The order matches MemoToolbarItem. actionFor, setItemShown and m_actions all index by the
    // enum's value, so reordering this array alone makes them pick the wrong item.
    static const std::array<ItemSpec, 4> all { {
        { MemoToolbarItem::Edit, QStringLiteral("newMemo item identifier"), QStringLiteral("edit"),
            QStringLiteral("editMemo"), QStringLiteral("note") },
        { MemoToolbarItem::Delete, QStringLiteral("deleteItem item identifier"), QStringLiteral("delete"),
            QStringLiteral("deleteMemo"), QStringLiteral("delete") },
        { MemoToolbarItem::Export, QStringLiteral("exportList item identifier"), QStringLiteral("save"),
            QStringLiteral("saveList"), QStringLiteral("export") },
        { MemoToolbarItem::Print, QStringLiteral("print item identifier"), QStringLiteral("print"),
            QStringLiteral("printList"), QStringLiteral("print") },
    } };
    return all;
}

// Filler identifiers are not actions: they are laid out as widgets or a separator, and may appear
// more than once.
const QString flexibleSpace = QStringLiteral("flexible space item identifier");
const QString space = QStringLiteral("space item identifier");
const QString separator = QStringLiteral("separator item identifier");

const ItemSpec *specFor(const QString &identifier)
{
    for (const ItemSpec &spec : items()) {
        if (spec.identifier == identifier)
            return &spec;
    }
    return nullptr;
}

// The saved set without unknown or repeated items; the default set when nothing is saved.
QStringList sanitized(const QStringList &saved)
{
    if (saved.isEmpty())
        return MemoToolbar::defaultItemIdentifiers();
    QStringList kept;
    for (const QString &identifier : saved) {
        const bool filler = identifier == flexibleSpace || identifier == space || identifier == separator;
        // Each known item is kept once, fillers are kept every time, and unknown identifiers are
        // dropped. Example: [Edit, space, Edit, unknown, space] gives [Edit, space, space]. A
        // non-empty saved list of only unknown identifiers gives an empty list, not the default.
        if ((specFor(identifier) && !kept.contains(identifier)) || filler)
            kept << identifier;
    }
    return kept;
}

} // namespace

MemoToolbar::MemoToolbar(QVMemoDataSource &source, QWidget *parent)
    : QToolBar(parent)
    , m_source(source)
{
    setObjectName(identifier);
    setWindowTitle(tr_(QStringLiteral("accessibleMemoToolbar")));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    for (const ItemSpec &spec : items()) {
        auto *action = new QAction(CallerlistImages::icon(spec.image), tr_(spec.labelKey), this);
        action->setToolTip(tr_(spec.toolTipKey));
        action->setObjectName(spec.identifier);
        m_actions[static_cast<size_t>(spec.item)] = action;
    }
    // m_shown is read before layoutItems, which draws only what m_shown names.
    m_shown = sanitized(UserDefaults::standard().value(identifier).toStringList());
    layoutItems();
    validate();
}

QStringList MemoToolbar::defaultItemIdentifiers()
{
    // Edit, delete and export sit at the left; the flexible space pushes print to the right.
    return { items()[0].identifier, items()[1].identifier, items()[2].identifier, flexibleSpace,
        items()[3].identifier };
}

void MemoToolbar::layoutItems()
{
    // The bar is rebuilt from nothing each time, so m_shown alone records which items are shown
    // and in what order.
    clear();
    for (const QString &id : m_shown) {
        if (const ItemSpec *spec = specFor(id)) {
            addAction(actionFor(spec->item));
        } else if (id == separator) {
            addSeparator();
        } else {
            auto *filler = new QWidget(this);
            if (id == flexibleSpace)
                filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                filler->setFixedWidth(16);
            addWidget(filler);
        }
    }
}

void MemoToolbar::setItemShown(MemoToolbarItem item, bool shown)
{
    const QString id = items()[static_cast<size_t>(item)].identifier;
    // Nothing changes when the item is already in the requested state, so the list is not saved
    // and the bar is not laid out again.
    if (shown == m_shown.contains(id))
        return;
    m_shown = ToolbarOrder::withItem(m_shown, id, shown, defaultItemIdentifiers());
    // Saved under the same key the constructor reads.
    UserDefaults::standard().setValue(identifier, m_shown);
    layoutItems();
}

QMenu *MemoToolbar::customizationMenu()
{
    if (!m_customization)
        m_customization = new QMenu(this);
    // The entries are rebuilt on every request so that their checks follow m_shown; clear()
    // removes the old entries together with their connections.
    m_customization->clear();
    for (const ItemSpec &spec : items()) {
        QAction *entry = m_customization->addAction(tr_(spec.labelKey));
        entry->setCheckable(true);
        entry->setChecked(m_shown.contains(spec.identifier));
        const MemoToolbarItem item = spec.item;
        // Connected after setChecked, so setting the initial check does not toggle the item.
        connect(entry, &QAction::toggled, this, [this, item](bool checked) { setItemShown(item, checked); });
    }
    return m_customization;
}

void MemoToolbar::contextMenuEvent(QContextMenuEvent *event)
{
    customizationMenu()->popup(event->globalPos());
    event->accept();
}

void MemoToolbar::validate()
{
    // The toolbar only asks; the data source decides from the selection.
    for (const ItemSpec &spec : items())
        actionFor(spec.item)->setEnabled(m_source.validateToolbarItem(spec.item));
}

} // namespace quorvel
