#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace quorvel {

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
};

// The desktop's audio output through Qt Multimedia.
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
    void mediaStatusChanged();
    void failed(const QString &error);

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_loading = false;
};

} // namespace quorvel
