#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

class UserDefaults;

// The chart's colours, one user default per series ("trafficMonitorColor" + series key, or
// + "Menu" for the tray chart's background), each a "#AARRGGBB" text.
namespace TrafficColors {

// The keys that have a colour: the six series and "Menu".
QStringList keys();
QString defaultsKey(const QString &key);
// The colour a key has before the user picks one; nothing for a key without a colour.
std::optional<QColor> defaultColorForKey(const QString &key);
// The stored colour. An absent (or unreadable) one is replaced by the default colour, which is
// stored. An invalid colour for a key without a colour.
QColor colorForKey(UserDefaults &defaults, const QString &key);
void setColorForKey(UserDefaults &defaults, const QString &key, const QColor &color);

} // namespace TrafficColors
} // namespace quorvel
