#include "PrivateFiles.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPrivateFiles, "quorvel.files")

namespace quorvel::PrivateFiles {

namespace {

constexpr mode_t kFolderMode = S_IRWXU;
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;

// Takes the access of others from a folder or file of ours; one of another user is left alone,
// and so is one its owner made read-only. Bits are only ever taken, never given.
bool narrow(const QByteArray &path, mode_t wanted)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return false;
    const mode_t mode = info.st_mode & 07777;
    const mode_t narrowed = mode & wanted;
    // A folder or file its owner made read-only keeps the modes as they were set.
    if (mode == narrowed || !(mode & S_IWUSR))
        return true;
    if (info.st_uid != ::geteuid())
        return false;
    return ::chmod(path.constData(), narrowed) == 0;
}

} // namespace

bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    if (info.isDir())
        return narrow(QFile::encodeName(clean), kFolderMode);
    const QString parent = info.absolutePath();
    if (parent != clean && !QFileInfo(parent).isDir() && !makePrivateFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), kFolderMode) != 0 && errno != EEXIST) {
        qCWarning(lcPrivateFiles).noquote() << "cannot make folder" << clean << qt_error_string(errno);
        return false;
    }
    // mkdir applies the umask, which may take away more than asked for.
    return narrow(QFile::encodeName(clean), kFolderMode);
}

bool restrictToOwner(QFileDevice &file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool preparePrivateFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
        const bool narrowed = ::fchmod(fd, kFileMode) == 0;
        ::close(fd);
        return narrowed;
    }
    if (errno != EEXIST) {
        qCWarning(lcPrivateFiles).noquote() << "cannot create" << path << qt_error_string(errno);
        return false;
    }
    return narrow(name, kFileMode);
}

bool isMadeReadOnly(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0
        && (errno == EACCES || errno == EPERM || errno == EROFS);
}

} // namespace quorvel::PrivateFiles
