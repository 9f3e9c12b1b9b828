#pragma once

#include "Result.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <sys/types.h>

namespace quorvel {

// A file replaced whole or not at all. The new contents go into a temporary file beside the
// target ("<name>.quorvel-unfinished.<pid>.<random>"); every write, the flush to disk and the close are checked, and only
// when all of them succeeded does the temporary file take the target's place. On a full disk or
// any other failure the old file stays exactly as it was and errorString() says why.
//
// QSaveFile is not enough here: it reports success for a file the disk had no room for, and
// then renames the empty or cut file over the good one.
class AtomicFile
{
public:
    enum class Access {
        // The program's own files: mode 0600 whatever the umask.
        Private,
        // Files the user places (exports, copies): an existing file keeps its mode, a new one
        // gets the umask's.
        Public,
    };

    explicit AtomicFile(const QString &path, Access access = Access::Private);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // A mode of its own for the new file (an executable script), set before open().
    void setPermissions(QFileDevice::Permissions permissions);

    // Makes the temporary file. False when it could not be made.
    bool open();
    // Writes all of the bytes; false once anything failed (later writes do nothing).
    bool write(QByteArrayView bytes);
    // Flushes to disk and puts the new file in place. False when anything failed on the way;
    // the target is then untouched and the temporary file gone.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    QString path() const { return m_path; }
    // Why the last step failed ("No space left on device"), empty when nothing failed.
    QString errorString() const { return m_error; }

    // The whole write in one call.
    static Result<void> write(const QString &path, QByteArrayView bytes, Access access = Access::Private);
    // Removes the temporary files that a writer killed before its rename left beside the file:
    // only files named as this program names them, owned by the user, whose writing process is
    // gone. Any other file beside it (a copy the user keeps) stays. Answers how many were removed.
    static int removeLeftovers(const QString &path);

private:
    bool fail(int error);
    void dropTemporary();

    QString m_path;
    QString m_target;
    QString m_temporary;
    Access m_access;
    mode_t m_mode = 0;
    bool m_ownMode = false;
    int m_fd = -1;
    bool m_failed = false;
    QString m_error;
};

} // namespace quorvel
