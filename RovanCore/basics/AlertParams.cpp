/*
 * Converts one alert's parameters to and from a string-keyed variant map, writing or reading a key
 * only for a field that is present.
 */
#include "AlertParams.h"

namespace quorvel {

// An empty field leaves its key out, so a round trip through the map keeps which fields were set.
QVariantMap AlertParams::toVariantMap() const
{
    QVariantMap map;
    if (title)
        map.insert(QStringLiteral("Title"), *title);
    if (body)
        map.insert(QStringLiteral("Body"), *body);
    if (ignoreErrorMessageShown)
        map.insert(QStringLiteral("ignoreErrorMessageShown"), *ignoreErrorMessageShown);
    return map;
}

// A missing key leaves the field empty, which is different from a key holding an empty text or
// false.
AlertParams AlertParams::fromVariantMap(const QVariantMap &map)
{
    AlertParams params;
    if (map.contains(QStringLiteral("Title")))
        params.title = map.value(QStringLiteral("Title")).toString();
    if (map.contains(QStringLiteral("Body")))
        params.body = map.value(QStringLiteral("Body")).toString();
    if (map.contains(QStringLiteral("ignoreErrorMessageShown")))
        params.ignoreErrorMessageShown = map.value(QStringLiteral("ignoreErrorMessageShown")).toBool();
    return params;
}

} // namespace quorvel
