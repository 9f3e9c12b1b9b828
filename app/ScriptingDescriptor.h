#pragma once

#include <QVariant>

namespace quorvel {

// A value as scripts receive it on the session bus. Records become a{sv} (each value converted
// in turn), a list of records aa{sv}, other lists av; text, numbers, truth values and bytes stay
// as they are; dates and times become ISO 8601 text; a missing value becomes an empty text.
// Register the record-list type with the bus first (registerScriptingTypes).
QVariant scriptingDescriptor(const QVariant &value);
// The same conversion, for a caller that holds a record.
QVariant scriptingRecordDescriptor(const QVariant &value);

// Makes a list of records (QList<QVariantMap>) known to the bus as aa{sv}.
void registerScriptingTypes();

} // namespace quorvel
