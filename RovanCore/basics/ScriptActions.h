#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quorvel {

// One entry of a call-event script list ("ScriptActions.plist"): the script's name (its file
// is "<name>.scpt"), its version and its description per language ("German", "English").
// Keys the program does not know are kept, so a list read and written again loses nothing.
struct ScriptAction
{
    QString name;
    QString version;
    QMap<QString, QString> description;
    QVariantMap otherKeys;

    // The description in "German" or "English"; "" when there is none.
    QString descriptionIn(const QString &language) const { return description.value(language); }

    QVariantMap toVariantMap() const;
    static ScriptAction fromVariantMap(const QVariantMap &map);
    bool operator==(const ScriptAction &) const = default;
};

// The list under "ScriptActions" of a script-list document; entries that are not dictionaries
// are skipped.
QList<ScriptAction> scriptActionsFromVariantList(const QVariantList &list);
QVariantList toVariantList(const QList<ScriptAction> &actions);

} // namespace quorvel
