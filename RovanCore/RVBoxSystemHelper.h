#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

class QVPreferences;

// Router system operations for a location (class operations only).
class RVBoxSystemHelper
{
public:
    // The login digest: characters above U+00FF become ".", the text is taken as UTF-16LE and
    // its MD5 written as 32 lower-case hexadecimal digits.
    static QString md5ResponseFromString(const QString &text);

    // The router's user list (only the names and the rights fields), or nothing.
    static std::optional<QJsonObject> boxusersForConfiguration(const std::shared_ptr<QVPreferences> &location);
    // The rights fields of the user (names compared in upper case), the full rights of the
    // compatibility mode, or an empty map.
    static QMap<QString, QString> rightsForUser(
        const QString &userName, const std::shared_ptr<QVPreferences> &location);
    static QMap<QString, QString> rightsForUserInRecord(
        const QString &userName, const std::optional<QJsonObject> &record);

    // The current location's web-interface language.
    static QString getboxLanguage();
};

} // namespace quorvel
