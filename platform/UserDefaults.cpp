#include "UserDefaults.h"

#include "AtomicFile.h"
#include "PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcDefaults, "quorvel.defaults")

namespace quorvel {

namespace {

const QString kReal = QStringLiteral("$real");
const QString kDate = QStringLiteral("$date");
const QString kData = QStringLiteral("$data");
const QString kDict = QStringLiteral("$dict");

QJsonValue toJson(const QVariant &value);

QJsonObject mapToJson(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().isValid())
            object.insert(it.key(), toJson(it.value()));
    }
    return object;
}

QJsonValue toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{kReal, value.toDouble()}};
    case QMetaType::QDateTime:
        return QJsonObject{{kDate, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QByteArray:
        return QJsonObject{{kData, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        QJsonObject object = mapToJson(map);
        // A dictionary that looks like one of our tagged values is wrapped so it reads back as itself.
        if (object.size() == 1 && object.begin().key().startsWith(QLatin1Char('$')))
            return QJsonObject{{kDict, object}};
        return object;
    }
    default:
        if (value.canConvert<QString>())
            return value.toString();
        qCWarning(lcDefaults) << "value of kind" << value.typeName() << "cannot be stored";
        return QJsonValue();
    }
}

QVariant fromJson(const QJsonValue &json);

QVariantMap mapFromJson(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), fromJson(it.value()));
    return map;
}

QVariant fromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        // Integers are written without a tag; reals always carry one. A number from an edited
        // file that is no 64-bit integer (a fraction, or out of range) stays the real it is.
        constexpr double kTwoTo63 = 9223372036854775808.0;
        const double d = json.toDouble();
        if (!(std::trunc(d) == d && d >= -kTwoTo63 && d < kTwoTo63))
            return d;
        return QVariant::fromValue<qlonglong>(json.toInteger(static_cast<qint64>(d)));
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &element : json.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() == 1) {
            const QString tag = object.begin().key();
            const QJsonValue inner = object.begin().value();
            if (tag == kReal)
                return inner.toDouble();
            if (tag == kDate)
                return QDateTime::fromString(inner.toString(), Qt::ISODateWithMs).toLocalTime();
            if (tag == kData)
                return QByteArray::fromBase64(inner.toString().toLatin1());
            if (tag == kDict)
                return mapFromJson(inner.toObject());
        }
        return mapFromJson(object);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

std::unique_ptr<UserDefaults> &standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

QMutex &standardMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

UserDefaults::UserDefaults(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    load();
}

UserDefaults::~UserDefaults()
{
    QMutexLocker lock(&m_mutex);
    if (m_dirty)
        saveLocked();
}

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvel/defaults.json");
}

UserDefaults &UserDefaults::standard()
{
    QMutexLocker lock(&standardMutex());
    auto &instance = standardInstance();
    if (!instance)
        instance = std::make_unique<UserDefaults>(standardPath());
    return *instance;
}

void UserDefaults::resetStandard()
{
    QMutexLocker lock(&standardMutex());
    standardInstance().reset();
}

QString UserDefaults::path() const
{
    return m_path;
}

QByteArray UserDefaults::encode(const QVariantMap &values)
{
    return QJsonDocument(mapToJson(values)).toJson(QJsonDocument::Indented);
}

bool UserDefaults::decode(const QByteArray &json, QVariantMap *values)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *values = mapFromJson(document.object());
    return true;
}

void UserDefaults::load()
{
    // A write killed before its rename leaves its temporary file; nothing else will ever read it.
    AtomicFile::removeLeftovers(m_path);
    QFile file(m_path);
    if (!file.exists()) {
        m_values.clear();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefaults) << "cannot read" << m_path << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QVariantMap values;
    if (decode(bytes, &values)) {
        m_values = values;
        return;
    }
    // Never let a damaged file be overwritten by an empty one: keep it for the user to recover.
    const QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(m_path, aside)) {
        qCWarning(lcDefaults) << "defaults file" << m_path << "is damaged; kept it as" << aside << "and started empty";
        m_putAside = aside;
    } else {
        qCWarning(lcDefaults) << "defaults file" << m_path << "is damaged and could not be moved aside";
    }
    m_values.clear();
}

bool UserDefaults::saveLocked()
{
    PrivateFiles::makePrivateFolder(QFileInfo(m_path).absolutePath());
    // Written whole or not at all: on a full disk the file on disk stays as it was, and the
    // change stays pending in memory for the next write.
    const Result<void> written = AtomicFile::write(m_path, encode(m_values), AtomicFile::Access::Private);
    if (!written) {
        qCWarning(lcDefaults).noquote() << "cannot write" << m_path << written.message();
        const bool first = m_writeError.isEmpty();
        m_writeError = written.message();
        if (first)
            m_failureToTell = true;
        return false;
    }
    m_writeError.clear();
    m_dirty = false;
    return true;
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return remove(key);
    bool ok = false;
    {
        QMutexLocker lock(&m_mutex);
        // A value stored as it already is changes nothing on disk: nothing is written.
        const auto found = m_values.constFind(key);
        const bool unchanged = found != m_values.cend() && toJson(found.value()) == toJson(value);
        m_values.insert(key, value);
        if (unchanged && !m_dirty) {
            ok = true;
        } else {
            m_dirty = true;
            ok = saveLocked();
        }
    }
    tellFailure();
    emit valueChanged(key);
    return ok;
}

bool UserDefaults::remove(const QString &key)
{
    bool ok = true;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.contains(key))
            return true;
        m_values.remove(key);
        m_dirty = true;
        ok = saveLocked();
    }
    tellFailure();
    emit valueChanged(key);
    return ok;
}

bool UserDefaults::synchronize()
{
    bool ok = true;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_dirty) {
            load();
            return true;
        }
        ok = saveLocked();
    }
    tellFailure();
    return ok;
}

bool UserDefaults::resetDomain()
{
    QStringList removed;
    bool ok = false;
    {
        QMutexLocker lock(&m_mutex);
        removed = m_values.keys();
        if (removed.isEmpty() && !m_dirty)
            return true;
        m_values.clear();
        m_dirty = true;
        ok = saveLocked();
    }
    tellFailure();
    for (const QString &key : std::as_const(removed))
        emit valueChanged(key);
    return ok;
}

QString UserDefaults::writeError() const
{
    QMutexLocker lock(&m_mutex);
    return m_writeError;
}

QString UserDefaults::putAsidePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_putAside;
}

void UserDefaults::tellFailure()
{
    QString message;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_failureToTell)
            return;
        m_failureToTell = false;
        message = m_writeError;
    }
    emit writeFailed(m_path, message);
}

} // namespace quorvel
