#include "AppController.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStringEncoder>

Q_LOGGING_CATEGORY(lcAppendString, "quorvel.app.files")

namespace quorvel {

bool AppController::appendString(const QString &text, const QString &path, QStringConverter::Encoding encoding)
{
    // Opening for appending creates a missing file; a file that exists but cannot be opened is
    // left alone rather than made anew (which would empty it).
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcAppendString).noquote() << "cannot append to" << path << ':' << file.errorString();
        return false;
    }
    QStringEncoder encoder(encoding);
    const QByteArray bytes = encoder.encode(text);
    const qint64 before = file.size();
    const bool written = file.write(bytes) == bytes.size();
    const bool flushed = file.flush();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        // A piece of the text on a full disk would cut the file's last line in two: the file
        // goes back to what it held before.
        file.unsetError();
        if (!file.resize(before))
            qCWarning(lcAppendString).noquote() << "cannot take back a partial write to" << path;
        file.close();
        qCWarning(lcAppendString).noquote() << "writing to" << path << "failed:" << why;
        return false;
    }
    file.close();
    return true;
}

} // namespace quorvel
