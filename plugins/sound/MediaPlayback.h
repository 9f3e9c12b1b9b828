#pragma once

#include "SoundPlugin.h"

class QAudioOutput;
class QMediaPlayer;

namespace quorvel {

// A message through Qt Multimedia. The media player is made only while a sound output exists:
// without one, Qt's media backends crash or hang, so play() reports NoOutput instead.
class MediaPlayback final : public SoundPlayback
{
public:
    explicit MediaPlayback(Reports reports);
    ~MediaPlayback() override;
    MediaPlayback(const MediaPlayback &) = delete;
    MediaPlayback &operator=(const MediaPlayback &) = delete;

    void load(const QString &path) override;
    void unload() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;

    // A sound server with a default output that Qt Multimedia sees too.
    static bool outputAvailable();

private:
    void makePlayer();
    void setSource();
    void mediaStatusChanged();
    void failed(const QString &error);
    void start();

    Reports m_reports;
    QString m_path;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    // loadFinished is still owed for m_path.
    bool m_loading = false;
    // play() came before the player had the file.
    bool m_playWhenLoaded = false;
};

} // namespace quorvel
