/*
 * Builds the router's login digest and reads user rights from the router's user list.
 * rightsForUser fetches the list through the connection helper's "userrights" action and hands the
 * parsed object to rightsForUserInRecord, which picks out the named user's rights fields.
 * getboxLanguage reads the current location's stored language.
 */
#include "RVBoxSystemHelper.h"

#include "QVPreferences.h"
#include "QVPreferencesManager.h"
#include "RVBoxConnectionHelper.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

namespace {
// Only what the rights need: no passwords or e-mail addresses of the router's users.
const QString kUserListQuery
    = QStringLiteral("?users=boxusers:settings/user/list(name,box_admin_rights,nas_rights,phone_rights,dial_rights)"
                     "&compatibility_mode=boxusers:settings/compatibility_mode");

// The only fields copied into a user's rights map; other fields of a user entry are ignored.
const QString kRightsKeys[] = { QStringLiteral("box_admin_rights"), QStringLiteral("dial_rights"),
    QStringLiteral("nas_rights"), QStringLiteral("phone_rights") };
} // namespace

QString RVBoxSystemHelper::md5ResponseFromString(const QString &text)
{
    QByteArray utf16le;
    utf16le.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Characters above U+00FF cannot be sent as one Latin-1 byte and are replaced, so "€"
        // hashes as the bytes 2E 00 while "é" hashes as E9 00.
        const char16_t unit = c.unicode() > 0xFF ? u'.' : c.unicode();
        // Low byte first gives UTF-16LE.
        utf16le.append(static_cast<char>(unit & 0xFF));
        utf16le.append(static_cast<char>(unit >> 8));
    }
    return QString::fromLatin1(QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex());
}

std::optional<QJsonObject> RVBoxSystemHelper::boxusersForConfiguration(const std::shared_ptr<QVPreferences> &location)
{
    const QString answer
        = RVBoxConnectionHelper::dialWithAction(QStringLiteral("userrights"), kUserListQuery, QString(), location);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    // An empty or failed answer gives no JSON object and so nothing, the same as a malformed one.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QMap<QString, QString> RVBoxSystemHelper::rightsForUserInRecord(
    const QString &userName, const std::optional<QJsonObject> &record)
{
    QMap<QString, QString> rights;
    if (!record)
        return rights;
    // Comparing upper-cased names makes "Admin" and "ADMIN" the same user.
    const QString wanted = userName.toUpper();
    for (const QJsonValue &entry : record->value(QStringLiteral("users")).toArray()) {
        const QJsonObject user = entry.toObject();
        if (user.value(QStringLiteral("name")).toString().toUpper() != wanted)
            continue;
        for (const QString &key : kRightsKeys) {
            // Going through a variant turns a JSON number or a JSON text alike into text.
            if (user.contains(key))
                rights.insert(key, user.value(key).toVariant().toString());
        }
        // The first matching user decides, even if it lacks some of the rights fields.
        return rights;
    }
    // Only when no user matched: in compatibility mode, full rights ("5") except NAS ("0").
    if (record->value(QStringLiteral("compatibility_mode")).toVariant().toString() == QLatin1String("1")) {
        rights.insert(QStringLiteral("box_admin_rights"), QStringLiteral("5"));
        rights.insert(QStringLiteral("dial_rights"), QStringLiteral("5"));
        rights.insert(QStringLiteral("phone_rights"), QStringLiteral("5"));
        rights.insert(QStringLiteral("nas_rights"), QStringLiteral("0"));
    }
    return rights;
}

QMap<QString, QString> RVBoxSystemHelper::rightsForUser(
    const QString &userName, const std::shared_ptr<QVPreferences> &location)
{
    return rightsForUserInRecord(userName, boxusersForConfiguration(location));
}

QString RVBoxSystemHelper::getboxLanguage()
{
    const auto current = QVPreferencesManager::sharedManager().currentPreferences();
    return current ? current->boxLanguage() : QString();
}

} // namespace quorvel
