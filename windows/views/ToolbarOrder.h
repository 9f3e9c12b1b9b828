#pragma once

#include <QStringList>

namespace quorvel::ToolbarOrder {

// The identifiers a toolbar shows, with one item shown or taken away. An item shown again goes
// back to its place in the default order: after the shown items that come before it there.
inline QStringList withItem(QStringList shown, const QString &identifier, bool show, const QStringList &defaults)
{
    if (!show) {
        shown.removeAll(identifier);
        return shown;
    }
    if (shown.contains(identifier))
        return shown;
    const qsizetype rank = defaults.indexOf(identifier);
    qsizetype at = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const qsizetype other = defaults.indexOf(shown.at(i));
        if (other >= 0 && other < rank)
            at = i + 1;
    }
    shown.insert(at, identifier);
    return shown;
}

} // namespace quorvel::ToolbarOrder
