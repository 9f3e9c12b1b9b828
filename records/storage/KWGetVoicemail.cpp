#include "KWGetVoicemail.h"

#include "PrivateFiles.h"
#include "RVApplicationHelper.h"
#include "SpeexToWav.h"
#include "VoicemailFaxDelegate.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_DECLARE_LOGGING_CATEGORY(lcSpeex)

namespace quorvel {

KWGetVoicemail::~KWGetVoicemail()
{
    // The transfer calls back into this object; it must end before the object does.
    waitForFinished();
}

QString KWGetVoicemail::recordingPath()
{
    return QDir(RVApplicationHelper::applicationSupportFolder()).filePath(QStringLiteral(".output_new.spx"));
}

QString KWGetVoicemail::wavPath()
{
    return QDir(RVApplicationHelper::applicationSupportFolder()).filePath(QStringLiteral(".output.wav"));
}

void KWGetVoicemail::downloadVoiceFilePath(const QString &remotePath)
{
    downloadFile(remotePath, recordingPath());
}

void KWGetVoicemail::downloadFileFinished(const QString &)
{
    convertSpeexToWav();
}

QMutex &KWGetVoicemail::transferLock()
{
    static QMutex lock;
    return lock;
}

void KWGetVoicemail::convertSpeexToWav()
{
    QFile input(recordingPath());
    // The WAV replaces the previous one whole, so a player never opens a half-written file.
    QSaveFile output(wavPath());
    bool converted = false;
    if (!input.open(QIODevice::ReadOnly)) {
        qCWarning(lcSpeex) << "cannot read the recording:" << input.errorString();
    } else if (!output.open(QIODevice::WriteOnly) || !PrivateFiles::restrictToOwner(output)) {
        qCWarning(lcSpeex) << "cannot create the wave file:" << output.errorString();
    } else {
        converted = SpeexToWav::convert(input, output).ok && output.commit();
    }
    input.close();
    QFile::remove(recordingPath());
    if (!converted) {
        downloadFileFailed(failureAlert());
        return;
    }
    const QString path = wavPath();
    VoicemailFaxDelegate::deliver(delegate(), [path](VoicemailFaxDelegate &d) { d.voicemailReceived(path); });
}

} // namespace quorvel
