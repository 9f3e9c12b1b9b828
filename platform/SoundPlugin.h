#pragma once

#include "Result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

// One answering-machine message on the desktop's sound output. Reports come on the thread that
// made it, from its event loop or from inside a call.
class SoundPlayback
{
public:
    enum Failure {
        // No sound server, or none with an output: nothing can be played.
        NoOutput = 1,
        // The file could not be opened or played.
        Unplayable = 2,
    };

    struct Reports
    {
        // After load(): whether the file can be played.
        std::function<void(bool playable, const QString &error)> loadFinished;
        // Whether it plays now, also when the message ends by itself.
        std::function<void(bool playing)> playingChanged;
        // play() found nothing to play on, or the player failed while playing.
        std::function<void(int failure, const QString &detail)> playFailed;
    };

    virtual ~SoundPlayback() = default;

    virtual void load(const QString &path) = 0;
    // Stops and forgets the file; no loadFinished follows for it.
    virtual void unload() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
};

// The sound plugin: playback through Qt Multimedia, and the default output's mute state and
// volume through the sound server's client library.
class SoundPlugin
{
public:
    virtual ~SoundPlugin() = default;

    virtual std::unique_ptr<SoundPlayback> createPlayback(SoundPlayback::Reports reports) = 0;

    // The default output, as DefaultAudioSink describes it.
    virtual Result<bool> isMuted() = 0;
    virtual Result<void> setMuted(bool muted) = 0;
    virtual Result<QList<float>> channelVolumes() = 0;
    virtual Result<void> setVolume(float volume) = 0;
};

} // namespace quorvel

#define QuorvelSoundPlugin_iid "org.quorvel.Quorvel.SoundPlugin/1"
Q_DECLARE_INTERFACE(quorvel::SoundPlugin, QuorvelSoundPlugin_iid)
