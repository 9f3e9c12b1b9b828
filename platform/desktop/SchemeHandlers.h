#pragma once

#include "Result.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// The applications that open links of a URL scheme ("callto"): desktop entries listing
// x-scheme-handler/<scheme>, the default among them read from and written to mimeapps.list as
// xdg-mime does. Applications are named by their desktop file ids ("quorvel.desktop").
namespace SchemeHandlers {

// Every installed handler of the scheme, sorted by id.
QStringList installedHandlers(const QString &scheme);
// The scheme's default handler; "" when none is set or installed.
QString defaultHandler(const QString &scheme);
// Makes the application the scheme's default in the user's mimeapps.list; every other line of
// the file stays.
Result<bool> setDefaultHandler(const QString &scheme, const QString &id);
// The desktop file of an application; "" when it is not installed.
QString applicationFile(const QString &id);
// The name an application's desktop file gives it, in the user's language.
QString displayNameForFile(const QString &file);
// The mimeapps.list text with the default of the type set to id, the rest kept as it was.
QString withDefault(const QString &text, const QString &mimeType, const QString &id);

} // namespace SchemeHandlers

} // namespace quorvel
