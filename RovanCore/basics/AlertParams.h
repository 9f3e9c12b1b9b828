#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvel {

// One error alert: "Title" is the headline, "Body" the informative text. With
// ignoreErrorMessageShown YES (and both texts present) the alert is shown even after another
// one and leaves the location's error-shown flag alone.
struct AlertParams
{
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<bool> ignoreErrorMessageShown;

    static AlertParams make(const QString &title, const QString &body) { return AlertParams{title, body, std::nullopt}; }

    // The dictionary form, keys "Title", "Body", "ignoreErrorMessageShown".
    QVariantMap toVariantMap() const;
    static AlertParams fromVariantMap(const QVariantMap &map);

    bool operator==(const AlertParams &) const = default;
};

} // namespace quorvel
