#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAtomicFile, "quorvel.files.atomic")

namespace quorvel {

namespace {

constexpr int kSuffixLength = 6;
constexpr char kSuffixCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters and digits, the first a capital: the form of the temporary names Qt's writers
// used before, so that one rule finds the leftovers of both.
QString randomSuffix()
{
    QRandomGenerator &random = *QRandomGenerator::global();
    QString suffix(QLatin1Char(char('A' + random.bounded(26))));
    while (suffix.size() < kSuffixLength)
        suffix += QLatin1Char(kSuffixCharacters[random.bounded(int(sizeof kSuffixCharacters) - 1)]);
    return suffix;
}

// A temporary name's suffix: six letters and digits with a capital among them. Names a person
// gives a copy ("defaults.json.backup") are left alone.
bool isTemporarySuffix(QStringView suffix)
{
    const auto letterOrDigit = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    return suffix.size() == kSuffixLength && std::all_of(suffix.begin(), suffix.end(), letterOrDigit)
        && std::any_of(suffix.begin(), suffix.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

// The file a link points to is the one replaced; the link itself stays.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

AtomicFile::AtomicFile(const QString &path, Access access) : m_path(path), m_access(access) { }

AtomicFile::~AtomicFile()
{
    dropTemporary();
}

void AtomicFile::setPermissions(QFileDevice::Permissions permissions)
{
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        { QFileDevice::ReadOwner, S_IRUSR }, { QFileDevice::WriteOwner, S_IWUSR }, { QFileDevice::ExeOwner, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP }, { QFileDevice::WriteGroup, S_IWGRP }, { QFileDevice::ExeGroup, S_IXGRP },
        { QFileDevice::ReadOther, S_IROTH }, { QFileDevice::WriteOther, S_IWOTH }, { QFileDevice::ExeOther, S_IXOTH },
    };
    m_mode = 0;
    for (const auto &[permission, bit] : bits) {
        if (permissions.testFlag(permission))
            m_mode |= bit;
    }
    m_ownMode = true;
}

bool AtomicFile::fail(int error)
{
    // The caller logs and tells it, with what the file was for.
    if (!m_failed) {
        m_failed = true;
        m_error = error ? qt_error_string(error) : QStringLiteral("unknown error");
    }
    dropTemporary();
    return false;
}

void AtomicFile::dropTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}

bool AtomicFile::open()
{
    dropTemporary();
    m_failed = false;
    m_error.clear();
    m_target = resolvedTarget(m_path);
    mode_t mode = 0600;
    bool keepExactMode = true;
    if (m_ownMode) {
        mode = m_mode;
    } else if (m_access == Access::Public) {
        struct stat existing = {};
        if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            mode = existing.st_mode & 07777;
        } else {
            mode = 0666;
            keepExactMode = false; // the umask decides
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = m_target + QLatin1Char('.') + randomSuffix();
        const int fd = ::open(QFile::encodeName(candidate).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, keepExactMode ? 0600 : mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        m_fd = fd;
        m_temporary = candidate;
        // open() applies the umask; the mode asked for is set exactly.
        if (keepExactMode && ::fchmod(fd, mode) != 0)
            return fail(errno);
        return true;
    }
    return fail(EEXIST);
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(EBADF);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (written == 0)
            return fail(ENOSPC);
        data += written;
        left -= written;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(EBADF);
    // A full disk or a lost server may show only when the data reaches the disk or on close.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    // The rename itself reaches the disk with the folder.
    const int folder
        = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFile::cancel()
{
    dropTemporary();
}

Result<void> AtomicFile::write(const QString &path, QByteArrayView bytes, Access access)
{
    AtomicFile file(path, access);
    if (!file.open() || !file.write(bytes) || !file.commit())
        return Result<void>::failure(1, file.errorString());
    return Result<void>::success();
}

int AtomicFile::removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QDir folder = info.absoluteDir();
    int removed = 0;
    // Matched by hand rather than by a name filter: a filter is a regular expression compiled per
    // call, and this runs at every start.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive) || !isTemporarySuffix(QStringView(name).sliced(prefix.size())))
            continue;
        const QByteArray leftover = QFile::encodeName(folder.filePath(name));
        struct stat found = {};
        if (::lstat(leftover.constData(), &found) != 0 || !S_ISREG(found.st_mode) || found.st_uid != ::geteuid())
            continue;
        if (::unlink(leftover.constData()) == 0) {
            ++removed;
            qCInfo(lcAtomicFile).noquote() << "removed" << folder.filePath(name) << "left by an interrupted write";
        }
    }
    return removed;
}

} // namespace quorvel
