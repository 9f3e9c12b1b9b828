#include "KWGetVoicemail.h"

#include "AtomicFile.h"
#include "LocalizedStrings.h"
#include "PrivateFiles.h"
#include "RVApplicationHelper.h"
#include "SpeexToWav.h"
#include "VoicemailFaxDelegate.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QBuffer>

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
    // The sound is made in memory (a message of minutes is a few megabytes) and the WAV replaces
    // the previous one whole, so a player never opens a half-written file, and a full disk
    // leaves the previous one as it was.
    QBuffer sound;
    sound.open(QIODevice::ReadWrite);
    bool converted = false;
    bool notARecording = false;
    SpeexToWav::Result result;
    if (!input.open(QIODevice::ReadOnly)) {
        qCWarning(lcSpeex) << "cannot read the recording:" << input.errorString();
    } else if (result = SpeexToWav::convert(input, sound);
               result.ok && input.size() > 0 && !result.isRecording(input.size())) {
        // (An empty file is a message without sound: an empty wave file.)
        // Played, it would be silence or noise with no word why.
        qCWarning(lcSpeex) << "the message is no Speex recording:" << result.skippedBytes << "of" << input.size()
                           << "bytes outside packets," << result.damagedPackets << "of" << result.packets
                           << "packets damaged";
        notARecording = true;
    } else if (result.ok) {
        const Result<void> written = AtomicFile::write(wavPath(), sound.data(), AtomicFile::Access::Private);
        if (!written)
            qCWarning(lcSpeex).noquote() << "cannot write the wave file:" << written.message();
        converted = written.ok();
    }
    input.close();
    QFile::remove(recordingPath());
    if (!converted) {
        downloadFileFailed(notARecording
                ? AlertParams::make(QStringLiteral("Voicemail / Fax"), tr_(QStringLiteral("errorVoicemail_NotSpeex")))
                : failureAlert());
        return;
    }
    const QString path = wavPath();
    VoicemailFaxDelegate::deliver(delegate(), [path](VoicemailFaxDelegate &d) { d.voicemailReceived(path); });
}

} // namespace quorvel
