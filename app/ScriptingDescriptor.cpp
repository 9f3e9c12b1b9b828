/*
 * Converts any value into a form the session bus can carry to scripts, recursing through records
 * and lists. recordDescriptor and listDescriptor call back into scriptingDescriptor for every
 * element, so nested values are converted at every depth. A list whose elements all become records
 * is repacked as a record list. registerScriptingTypes must have run before such a list is sent.
 */
#include "ScriptingDescriptor.h"

#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace quorvel {

namespace {

QVariantMap recordDescriptor(const QVariantMap &record)
{
    QVariantMap converted;
    // Every value of the record is converted in turn; the keys stay as they are.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        converted.insert(it.key(), scriptingDescriptor(it.value()));
    return converted;
}

QVariant listDescriptor(const QVariantList &list)
{
    QVariantList converted;
    converted.reserve(list.size());
    // An empty list never counts as a record list and stays a plain list.
    bool allRecords = !list.isEmpty();
    for (const QVariant &element : list) {
        converted.append(scriptingDescriptor(element));
        // The converted element is tested, so a hash or a bus variant holding a map also counts as
        // a record. For example, [{a:1}, {b:2}] becomes a record list, while [{a:1}, 3] stays a
        // plain list.
        allRecords = allRecords && converted.constLast().metaType() == QMetaType::fromType<QVariantMap>();
    }
    if (!allRecords)
        return converted;
    QList<QVariantMap> records;
    records.reserve(converted.size());
    for (const QVariant &record : std::as_const(converted))
        records.append(record.toMap());
    // The records are repacked as QList<QVariantMap>, the type registerScriptingTypes maps to
    // aa{sv}.
    return QVariant::fromValue(records);
}

} // namespace

QVariant scriptingDescriptor(const QVariant &value)
{
    // Invalid and null values both become an empty text.
    if (!value.isValid() || value.isNull())
        return QString(QStringLiteral(""));
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QDBusVariant>())
        return scriptingDescriptor(value.value<QDBusVariant>().variant());
    if (type == QMetaType::fromType<QList<QVariantMap>>()) {
        QList<QVariantMap> records;
        for (const QVariantMap &record : value.value<QList<QVariantMap>>())
            records.append(recordDescriptor(record));
        return QVariant::fromValue(records);
    }
    switch (type.id()) {
    case QMetaType::QVariantMap:
        return recordDescriptor(value.toMap());
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap record;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            record.insert(it.key(), it.value());
        return recordDescriptor(record);
    }
    case QMetaType::QVariantList:
        return listDescriptor(value.toList());
    case QMetaType::QStringList:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value;
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        // Smaller signed types are widened to a 64-bit signed number, smaller unsigned ones to a
        // 64-bit unsigned number, and float to double.
        return value.toLongLong();
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return value.toULongLong();
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDateTime: {
        // With its offset from UTC, so a script reads the same moment wherever it runs.
        const QDateTime moment = value.toDateTime();
        // Re-expressing the moment at its own offset keeps the same instant and makes the ISO text
        // end in that offset, such as "+02:00".
        return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate);
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODate);
    default:
        break;
    }
    // Anything else as its text, where it has one.
    return value.canConvert<QString>() ? value.toString() : QString(QStringLiteral(""));
}

QVariant scriptingRecordDescriptor(const QVariant &value)
{
    return scriptingDescriptor(value);
}

void registerScriptingTypes()
{
    // Without this registration, a record list could not be marshalled as aa{sv}.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

} // namespace quorvel
