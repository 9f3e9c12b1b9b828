#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAtomicFile, "quorvel.files.atomic")

namespace quorvel {

namespace {

// A temporary file is "<name>.quorvel-unfinished.<pid>.<eight letters and digits>": a name no
// person gives a copy, with the writer's process so that a start never takes the file of a write
// still going on in another session.
const QLatin1String kTemporaryMark(".quorvel-unfinished.");
constexpr int kRandomLength = 8;
constexpr char kRandomCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

QString temporaryName(const QString &target)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    QString suffix;
    while (suffix.size() < kRandomLength)
        suffix += QLatin1Char(kRandomCharacters[random.bounded(int(sizeof kRandomCharacters) - 1)]);
    return target + kTemporaryMark + QString::number(::getpid()) + QLatin1Char('.') + suffix;
}

// The writer's process of a temporary name's tail ("<pid>.<random>"); 0 when the tail is not one
// this program makes.
pid_t writerOf(QStringView tail)
{
    const qsizetype dot = tail.indexOf(u'.');
    if (dot <= 0 || tail.size() - dot - 1 != kRandomLength)
        return 0;
    const QStringView random = tail.sliced(dot + 1);
    const bool ours = std::all_of(random.begin(), random.end(),
        [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
    bool isNumber = false;
    const qlonglong pid = tail.first(dot).toLongLong(&isNumber);
    return ours && isNumber && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid_t(pid) : 0;
}

bool isRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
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
        const QString candidate = temporaryName(m_target);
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
    const QString prefix = info.fileName() + kTemporaryMark;
    const QDir folder = info.absoluteDir();
    int removed = 0;
    // Matched by hand rather than by a name filter: a filter is a regular expression compiled per
    // call, and this runs at every start.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Only a file of this program's own naming, whose writer is gone: a copy the user keeps
        // beside the file ("defaults.json.Backup") never matches.
        if (!name.startsWith(prefix))
            continue;
        const pid_t writer = writerOf(QStringView(name).sliced(prefix.size()));
        if (writer == 0 || isRunning(writer))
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
