/*
 * Holds the toolbar's item table and the identifier lists derived from it. Each spec pairs an item
 * with its saved identifier, its label, palette-label and tool-tip keys, and the picture name that
 * CallerlistImages resolves. specFor reads the table by the enum's value, while specForIdentifier
 * searches it by identifier. sanitizedIdentifiers cleans a saved set against
 * allowedItemIdentifiers.
 */
#include "CallerlistToolbarItems.h"

namespace quorvel::CallerlistToolbarItems {

const QList<ToolbarItemSpec> &items()
{
    // Built once. The entries must stay in ToolbarItem's order, since specFor indexes this list by
    // the enum's value.
    static const QList<ToolbarItemSpec> all {
        { ToolbarItem::GetList, QStringLiteral("getList item identifier"), QStringLiteral("refresh"),
            QStringLiteral("refresh"), QStringLiteral("refreshList"), QStringLiteral("refresh_pulldown") },
        { ToolbarItem::Phonebook, QStringLiteral("phonebook item identifier"), QStringLiteral("phonebook"),
            QStringLiteral("phonebook"), QStringLiteral("phonebook"), QStringLiteral("ab_toolbar") },
        { ToolbarItem::SaveList, QStringLiteral("saveList item identifier"), QStringLiteral("save"),
            QStringLiteral("save"), QStringLiteral("saveList"), QStringLiteral("export") },
        { ToolbarItem::ImportList, QStringLiteral("importList item identifier"), QStringLiteral("import"),
            QStringLiteral("import"), QStringLiteral("import"), QStringLiteral("import") },
        { ToolbarItem::Statistic, QStringLiteral("statisticItem item identifier"), QStringLiteral("statistic"),
            QStringLiteral("statistic"), QStringLiteral("statistic"), QStringLiteral("statistic") },
        { ToolbarItem::Call, QStringLiteral("call item identifier"), QStringLiteral("call"), QStringLiteral("call"),
            QStringLiteral("CallNumber"), QStringLiteral("calln") },
        { ToolbarItem::AddContact, QStringLiteral("addCon item identifier"), QStringLiteral("addcontact"),
            QStringLiteral("addcontact"), QStringLiteral("addcontacttoab"), QStringLiteral("NSUser") },
        { ToolbarItem::NewMemo, QStringLiteral("newMemo item identifier"), QStringLiteral("memo"),
            QStringLiteral("memo"), QStringLiteral("newmemo"), QStringLiteral("note") },
        { ToolbarItem::ReverseSearch, QStringLiteral("reverseSearch item identifier"),
            QStringLiteral("reverseSearch"), QStringLiteral("reverseSearch"), QStringLiteral("reverseSearch"),
            QStringLiteral("magnifier") },
        { ToolbarItem::Delete, QStringLiteral("deleteItem item identifier"), QStringLiteral("delete"),
            QStringLiteral("delete"), QStringLiteral("deleteItem"), QStringLiteral("delete") },
        { ToolbarItem::Print, QStringLiteral("print item identifier"), QStringLiteral("print"),
            QStringLiteral("print"), QStringLiteral("printList"), QStringLiteral("print") },
    };
    return all;
}

const ToolbarItemSpec *specForIdentifier(const QString &identifier)
{
    for (const ToolbarItemSpec &spec : items()) {
        if (spec.identifier == identifier)
            return &spec;
    }
    return nullptr;
}

const ToolbarItemSpec &specFor(ToolbarItem item)
{
    // ToolbarItem::Call has the value 5 and so reads the sixth entry.
    return items().at(static_cast<int>(item));
}

QStringList defaultItemIdentifiers()
{
    const auto id = [](ToolbarItem item) { return specFor(item).identifier; };
    // The list items, a separator, the row actions, then a flexible space that pushes Print to the
    // far end.
    return { id(ToolbarItem::GetList), id(ToolbarItem::Phonebook), id(ToolbarItem::SaveList),
        id(ToolbarItem::ImportList), id(ToolbarItem::Statistic), separatorIdentifier, id(ToolbarItem::Call),
        id(ToolbarItem::AddContact), id(ToolbarItem::NewMemo), id(ToolbarItem::ReverseSearch),
        id(ToolbarItem::Delete), flexibleSpaceIdentifier, id(ToolbarItem::Print) };
}

QStringList allowedItemIdentifiers()
{
    QStringList allowed;
    for (const ToolbarItemSpec &spec : items())
        allowed << spec.identifier;
    // Spaces and separators are allowed, though they have no spec.
    allowed << flexibleSpaceIdentifier << spaceIdentifier << separatorIdentifier;
    return allowed;
}

QStringList sanitizedIdentifiers(const QStringList &saved)
{
    // Only an empty saved set falls back to the defaults. A set whose every identifier is dropped
    // gives an empty toolbar.
    if (saved.isEmpty())
        return defaultItemIdentifiers();
    const QStringList allowed = allowedItemIdentifiers();
    QStringList kept;
    for (const QString &identifier : saved) {
        // Any identifier outside the allowed list is dropped without notice.
        if (!allowed.contains(identifier))
            continue;
        // Spaces and separators may repeat; an item is shown once.
        if (specForIdentifier(identifier) && kept.contains(identifier))
            continue;
        // For example, [call, separator, separator, call, unknown] keeps call, separator,
        // separator.
        kept << identifier;
    }
    return kept;
}

} // namespace quorvel::CallerlistToolbarItems
