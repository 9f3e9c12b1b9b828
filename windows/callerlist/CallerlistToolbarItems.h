#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// The items of the caller-list window's toolbar.
enum class ToolbarItem {
    GetList,
    Phonebook,
    SaveList,
    ImportList,
    Statistic,
    Call,
    AddContact,
    NewMemo,
    ReverseSearch,
    Delete,
    Print,
};

struct ToolbarItemSpec
{
    ToolbarItem item;
    QString identifier;
    QString labelKey;
    QString paletteLabelKey;
    QString toolTipKey;
    QString image;
};

namespace CallerlistToolbarItems {

// The toolbar's configuration is saved under this identifier.
inline const QString toolbarIdentifier = QStringLiteral("callerList toolbar");
inline const QString separatorIdentifier = QStringLiteral("separator item identifier");
inline const QString spaceIdentifier = QStringLiteral("space item identifier");
inline const QString flexibleSpaceIdentifier = QStringLiteral("flexible space item identifier");

// The eleven items with their texts' keys and pictures, in the order of the default set.
const QList<ToolbarItemSpec> &items();
// Nothing for an identifier of no item (a space, a separator or an unknown one).
const ToolbarItemSpec *specForIdentifier(const QString &identifier);
const ToolbarItemSpec &specFor(ToolbarItem item);
QStringList defaultItemIdentifiers();
QStringList allowedItemIdentifiers();
// The saved set without identifiers that are not allowed and without repeated items; the
// default set when nothing is saved.
QStringList sanitizedIdentifiers(const QStringList &saved);

} // namespace CallerlistToolbarItems

} // namespace quorvel
