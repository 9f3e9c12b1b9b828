#pragma once

#include "StorageDownload.h"

namespace quorvel {

// Fetches one answering-machine recording and converts it to ".output.wav" in the
// application's folder; the delegate then gets voicemailReceived with that path.
class KWGetVoicemail final : public StorageDownload
{
public:
    ~KWGetVoicemail() override;

    // The recording's remote path: the entry's "PATH" + "rec/" + "RecFile".
    void downloadVoiceFilePath(const QString &remotePath);

    static QString recordingPath(); // ".output_new.spx"
    static QString wavPath(); // ".output.wav"

protected:
    void downloadFileFinished(const QString &localPath) override;
    QMutex &transferLock() override;

private:
    void convertSpeexToWav();
};

} // namespace quorvel
