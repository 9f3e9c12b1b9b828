#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace quorvel {

class SoundPlayback;

// Plays one answering-machine message. A file is opened asynchronously: loadFinished tells
// whether it can be played. Whether it plays is reported through playingChanged, also when the
// message ends by itself.
class VoicemailPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void load(const QString &path) = 0;
    // Stops and forgets the file; no loadFinished follows for it.
    virtual void unload() = 0;
    virtual void play() = 0;
    // Pauses where it is, as the message's own stop does; play goes on from there.
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;

signals:
    void loadFinished(bool playable, const QString &error);
    void playingChanged(bool playing);
    // play() could not start: a text fit to show ("No sound output is available.").
    void playFailed(const QString &message);
};

// The desktop's audio output through Qt Multimedia, in the sound plugin (loaded by the first
// player). Without a sound output, or without the plugin, a readable file still loads (it can be
// saved) and play() reports why it stays silent.
class MediaVoicemailPlayer final : public VoicemailPlayer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaVoicemailPlayer)

public:
    explicit MediaVoicemailPlayer(QObject *parent = nullptr);
    ~MediaVoicemailPlayer() override;

    void load(const QString &path) override;
    void unload() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;

private:
    std::unique_ptr<SoundPlayback> m_playback;
    // Why there is no playback: the plugin could not be loaded.
    QString m_unavailable;
    bool m_loaded = false;
};

} // namespace quorvel
