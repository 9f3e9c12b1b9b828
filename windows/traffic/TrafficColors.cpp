/*
 * Keeps one colour per key in the user defaults, as a "#AARRGGBB" text under the key's prefixed
 * name, with a built-in colour for each known key. Reading a key that has no readable stored
 * colour stores the built-in one, so later reads find it.
 */
#include "TrafficColors.h"

#include "UserDefaults.h"

namespace quorvel::TrafficColors {

QStringList keys()
{
    // The order here is the order of the colour panel's wells.
    return { QStringLiteral("ds_internet"), QStringLiteral("ds_tv"), QStringLiteral("us_realtime"),
        QStringLiteral("us_important"), QStringLiteral("us_default"), QStringLiteral("us_low"),
        QStringLiteral("Menu") };
}

QString defaultsKey(const QString &key)
{
    // For example "ds_tv" gives "trafficMonitorColords_tv"; the legend watches for this prefix.
    return QStringLiteral("trafficMonitorColor") + key;
}

std::optional<QColor> defaultColorForKey(const QString &key)
{
    struct Entry
    {
        const char *key;
        float red, green, blue, alpha;
    };
    static constexpr Entry kDefaults[] = {
        { "ds_internet", 0.938f, 0.763f, 0.511f, 0.8f },
        { "ds_tv", 0.842f, 0.675f, 0.354f, 0.8f },
        { "us_realtime", 0.233f, 0.329f, 0.543f, 0.8f },
        { "us_important", 0.489f, 0.683f, 0.889f, 0.8f },
        { "us_default", 0.644f, 0.855f, 1.0f, 0.8f },
        { "us_low", 0.356f, 0.575f, 0.809f, 0.8f },
        { "Menu", 0.0f, 0.0f, 0.0f, 0.4f },
    };
    // A linear search; components are fractions from 0 to 1.
    for (const Entry &entry : kDefaults) {
        if (key == QLatin1String(entry.key))
            return QColor::fromRgbF(entry.red, entry.green, entry.blue, entry.alpha);
    }
    return std::nullopt;
}

QColor colorForKey(UserDefaults &defaults, const QString &key)
{
    const std::optional<QColor> fallback = defaultColorForKey(key);
    // Keys outside the table get an invalid colour and leave the defaults untouched.
    if (!fallback)
        return {};
    const QVariant stored = defaults.value(defaultsKey(key));
    // Only text is read; a value of any other type counts as absent.
    if (stored.typeId() == QMetaType::QString) {
        const QColor color = QColor::fromString(stored.toString());
        if (color.isValid())
            return color;
    }
    setColorForKey(defaults, key, *fallback);
    return *fallback;
}

void setColorForKey(UserDefaults &defaults, const QString &key, const QColor &color)
{
    // HexArgb keeps the alpha, which QColor::fromString reads back in colorForKey.
    defaults.setValue(defaultsKey(key), color.name(QColor::HexArgb));
}

} // namespace quorvel::TrafficColors
