/*
 * Converts script-list entries between variant maps and ScriptAction values, keeping unrecognised
 * keys so that a round trip preserves them.
 */
#include "ScriptActions.h"

namespace quorvel {

namespace {

const QString kName = QStringLiteral("Name");
const QString kVersion = QStringLiteral("Version");
const QString kDescription = QStringLiteral("Description");

} // namespace

QVariantMap ScriptAction::toVariantMap() const
{
    // Starting from the unknown keys and inserting the three known ones afterwards means a known
    // value always wins.
    QVariantMap map = otherKeys;
    map.insert(kName, name);
    map.insert(kVersion, version);
    QVariantMap texts;
    for (auto it = description.cbegin(); it != description.cend(); ++it)
        texts.insert(it.key(), it.value());
    map.insert(kDescription, texts);
    return map;
}

ScriptAction ScriptAction::fromVariantMap(const QVariantMap &map)
{
    ScriptAction action;
    action.otherKeys = map;
    // The known keys are taken out, so toVariantMap carries no stale copies of them.
    action.otherKeys.remove(kName);
    action.otherKeys.remove(kVersion);
    action.otherKeys.remove(kDescription);
    // A missing Name or Version reads as an empty string; a Description that is not a dictionary
    // gives no descriptions.
    action.name = map.value(kName).toString();
    action.version = map.value(kVersion).toString();
    const QVariantMap texts = map.value(kDescription).toMap();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        action.description.insert(it.key(), it.value().toString());
    return action;
}

QList<ScriptAction> scriptActionsFromVariantList(const QVariantList &list)
{
    QList<ScriptAction> actions;
    for (const QVariant &entry : list) {
        // Only dictionary entries count, so indices in the result can differ from those in the
        // list.
        if (entry.typeId() == QMetaType::QVariantMap)
            actions.append(ScriptAction::fromVariantMap(entry.toMap()));
    }
    return actions;
}

QVariantList toVariantList(const QList<ScriptAction> &actions)
{
    QVariantList list;
    list.reserve(actions.size());
    for (const ScriptAction &action : actions)
        list.append(action.toVariantMap());
    return list;
}

} // namespace quorvel
