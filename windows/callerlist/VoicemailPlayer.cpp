#include "VoicemailPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace quorvel {

MediaVoicemailPlayer::MediaVoicemailPlayer(QObject *parent)
    : VoicemailPlayer(parent), m_output(std::make_unique<QAudioOutput>()),
      m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, &MediaVoicemailPlayer::mediaStatusChanged);
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString &error) { failed(error); });
}

MediaVoicemailPlayer::~MediaVoicemailPlayer()
{
    // Quietly: whoever drops the player does not want to hear from it any more.
    const QSignalBlocker block(this);
    m_player->stop();
}

void MediaVoicemailPlayer::load(const QString &path)
{
    unload();
    if (!QFileInfo(path).isReadable()) {
        emit loadFinished(false, QStringLiteral("cannot read ") + path);
        return;
    }
    m_loading = true;
    m_player->setSource(QUrl::fromLocalFile(path));
    mediaStatusChanged();
}

void MediaVoicemailPlayer::unload()
{
    m_loading = false;
    m_player->stop();
    m_player->setSource(QUrl());
}

void MediaVoicemailPlayer::mediaStatusChanged()
{
    if (!m_loading)
        return;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::LoadedMedia) {
        m_loading = false;
        emit loadFinished(true, QString());
    } else if (status == QMediaPlayer::InvalidMedia) {
        failed(m_player->errorString());
    }
}

void MediaVoicemailPlayer::failed(const QString &error)
{
    if (!m_loading)
        return;
    m_loading = false;
    m_player->setSource(QUrl());
    emit loadFinished(false, error.isEmpty() ? QStringLiteral("the message cannot be played") : error);
}

void MediaVoicemailPlayer::play()
{
    m_player->play();
}

void MediaVoicemailPlayer::pause()
{
    m_player->pause();
}

bool MediaVoicemailPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace quorvel
