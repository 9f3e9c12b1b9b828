#include "UserDefaults.h"

#include "AtomicFile.h"
#include "LocalizedStrings.h"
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

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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

// An exclusive lock on the settings folder while a program reads the file to merge and writes it,
// so that two sessions never interleave their read and rename. Without one (a file system that
// does not lock) the write goes ahead as before.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        // A write holds it for milliseconds; a holder that hangs does not keep this one waiting.
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            ::usleep(5000);
        }
        qCWarning(lcDefaults).noquote() << "writing" << folder << "without its lock";
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing lets the lock go
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

// The folder or the file the user made read-only (a folder set to 0500). Root writes anyway.
bool madeReadOnly(const QString &path)
{
    return PrivateFiles::isMadeReadOnly(QFileInfo(path).absolutePath()) || PrivateFiles::isMadeReadOnly(path);
}

bool sameValue(const QVariantMap &a, const QVariantMap &b, const QString &key)
{
    const auto left = a.constFind(key);
    const auto right = b.constFind(key);
    if ((left == a.cend()) != (right == b.cend()))
        return false;
    return left == a.cend() || toJson(left.value()) == toJson(right.value());
}

bool sameValues(const QVariantMap &a, const QVariantMap &b)
{
    return a.size() == b.size() && mapToJson(a) == mapToJson(b);
}

} // namespace

UserDefaults::UserDefaults(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    if (QFileInfo(path).absoluteDir().exists() && !madeReadOnly(path)) {
        // A write killed before its rename leaves its temporary file; nothing else will ever read
        // it. Under the folder's lock, so that a write of another session is never taken for one.
        FolderLock lock(QFileInfo(path).absolutePath());
        AtomicFile::removeLeftovers(m_path);
    }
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
    m_readError.clear();
    struct stat info = {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0) {
        const int error = errno;
        m_values.clear();
        m_onDisk.clear();
        // No file yet is a first start. A folder that cannot be searched (another user's) is not:
        // settings may be there, and nothing may be written in their place.
        if (error != ENOENT && error != ENOTDIR) {
            m_readError = qt_error_string(error);
            qCWarning(lcDefaults).noquote() << "cannot read" << m_path << m_readError;
        }
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_readError = file.errorString();
        qCWarning(lcDefaults).noquote() << "cannot read" << m_path << m_readError;
        m_values.clear();
        m_onDisk.clear();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QVariantMap values;
    if (decode(bytes, &values)) {
        m_values = values;
        m_onDisk = values;
        return;
    }
    m_values.clear();
    m_onDisk.clear();
    if (madeReadOnly(m_path)) {
        qCWarning(lcDefaults) << "defaults file" << m_path << "is damaged; the folder is read-only, so it stays";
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
}

QStringList UserDefaults::mergeFromDisk(const QVariantMap &onDisk)
{
    if (m_resetAll)
        return {};
    QVariantMap merged = onDisk;
    for (const QString &key : std::as_const(m_changed)) {
        const auto mine = m_values.constFind(key);
        if (mine != m_values.cend())
            merged.insert(key, mine.value());
        else
            merged.remove(key);
    }
    QStringList adopted;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        if (!sameValue(merged, m_values, it.key()))
            adopted.append(it.key());
    }
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!merged.contains(it.key()))
            adopted.append(it.key());
    }
    m_values = merged;
    return adopted;
}

bool UserDefaults::saveLocked()
{
    // Settings that could not be read are not replaced by the few this run has; the start said so.
    if (!m_readError.isEmpty()) {
        m_writeError = m_readError;
        return false;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    // Narrows a folder open to others; one the user made read-only stays as it is.
    PrivateFiles::makePrivateFolder(folder);
    if (madeReadOnly(m_path)) {
        // The user's mode is kept: changes stay in memory, and this is said once per run of refusals.
        const bool first = m_writeError.isEmpty();
        m_writeError = tr_(QStringLiteral("settingsFolderReadOnly")).arg(folder);
        if (first)
            m_failureToTell = true;
        return false;
    }
    FolderLock lock(folder);
    // Another session may have written since this one read or wrote: its keys are kept.
    QFile current(m_path);
    if (current.open(QIODevice::ReadOnly)) {
        QVariantMap onDisk;
        if (decode(current.readAll(), &onDisk) && !sameValues(onDisk, m_onDisk))
            m_adopted += mergeFromDisk(onDisk);
        current.close();
    }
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
    m_changed.clear();
    m_resetAll = false;
    m_onDisk = m_values;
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
            m_changed.insert(key);
            ok = saveLocked();
        }
    }
    tellFailure();
    emit valueChanged(key);
    tellAdopted();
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
        m_changed.insert(key);
        ok = saveLocked();
    }
    tellFailure();
    emit valueChanged(key);
    tellAdopted();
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
    tellAdopted();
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
        m_changed.clear();
        m_resetAll = true;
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

QString UserDefaults::readError() const
{
    QMutexLocker lock(&m_mutex);
    return m_readError;
}

bool UserDefaults::isReadOnly() const
{
    return madeReadOnly(m_path);
}

void UserDefaults::tellAdopted()
{
    QStringList adopted;
    {
        QMutexLocker lock(&m_mutex);
        adopted.swap(m_adopted);
    }
    for (const QString &key : std::as_const(adopted))
        emit valueChanged(key);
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
