#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace quorvel {

class ShellMenuModel;

// One command a script sent, by its four-character code, with its arguments; the key "direct"
// holds the main (direct) parameter. Lives for one command.
//
// | code | does | answers |
// | 'anru' | whether the application named "direct" runs | truth value; nothing without "direct" |
// | 'arun' | the same by desktop-file id | truth value; nothing without "direct" |
// | 'bcmd' | is switched off: only logged | nothing |
// | 'dial' | opens the dial window ("name", "abid", "auli", "ouli", "dele") | nothing |
// | 'disv', 'ensv' | mutes, unmutes the sound output | nothing |
// | 'itch' | switches to the location with the profile number "direct" | nothing |
// | 'memo' | opens the memo window on the memos matching "direct" | nothing |
// | 'mems' | the current location's memos matching "direct" in column "coln" | list of records |
// | 'oumu' | whether the sound output is muted | truth value |
// Any other code is logged.
class QVDialCommand final
{
public:
    // menus: where 'itch' switches the location; without them only the menu refresh is posted.
    QVDialCommand(ShellMenuModel *menus, const QString &code, const QVariantMap &arguments);

    // The result as a bus value (see scriptingDescriptor), or nothing. Never fails: problems
    // are logged.
    std::optional<QVariant> performDefaultImplementation() const;

    // The dial window's line choice for an "auli" value: 'defa' 0, 'voip' 1, 'fixe' 2,
    // 'cbca' 3; anything else -1 (the location's choice).
    static int autolineEnumeration(const QVariant &value);

private:
    void dial() const;
    void switchLocation() const;
    QVariant searchMemos() const;
    bool hasDirect() const { return m_arguments.contains(QStringLiteral("direct")); }
    QVariant direct() const { return m_arguments.value(QStringLiteral("direct")); }

    ShellMenuModel *m_menus;
    QString m_code;
    QVariantMap m_arguments;
};

} // namespace quorvel
