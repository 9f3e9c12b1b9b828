#pragma once

#include "Result.h"

#include <QVariant>

namespace quorvel {

// XML property lists (Apple's plist 1.0 format): dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qlonglong, real -> double, true/false -> bool,
// date -> QDateTime (UTC), data -> QByteArray.
namespace PropertyList {

Result<QVariant> parse(const QByteArray &xml);
Result<QVariant> readFile(const QString &path);

QByteArray serialize(const QVariant &root);
// Written atomically: a reader never sees half a file.
Result<void> writeFile(const QString &path, const QVariant &root);

} // namespace PropertyList
} // namespace quorvel
