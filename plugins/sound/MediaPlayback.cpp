#include "MediaPlayback.h"

#include "PulseOutput.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace quorvel {

MediaPlayback::MediaPlayback(Reports reports) : m_reports(std::move(reports)) { }

MediaPlayback::~MediaPlayback()
{
    // Quietly: whoever drops the player does not want to hear from it any more.
    m_reports = {};
    if (m_player) {
        m_player->disconnect();
        m_player->stop();
    }
}

bool MediaPlayback::outputAvailable()
{
    // The server is asked first and never started for us; Qt's own device list comes second, so
    // that its sound-server client only ever starts where a server answers.
    return PulseOutput::hasOutput() && !QMediaDevices::audioOutputs().isEmpty();
}

void MediaPlayback::makePlayer()
{
    if (m_player)
        return;
    m_output = std::make_unique<QAudioOutput>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
        [this](QMediaPlayer::PlaybackState state) {
            if (m_reports.playingChanged)
                m_reports.playingChanged(state == QMediaPlayer::PlayingState);
        });
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(), [this] { mediaStatusChanged(); });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
        [this](QMediaPlayer::Error, const QString &error) { failed(error); });
}

void MediaPlayback::setSource()
{
    makePlayer();
    m_player->setSource(QUrl::fromLocalFile(m_path));
    mediaStatusChanged();
}

void MediaPlayback::load(const QString &path)
{
    unload();
    if (!QFileInfo(path).isReadable()) {
        if (m_reports.loadFinished)
            m_reports.loadFinished(false, QStringLiteral("cannot read ") + path);
        return;
    }
    m_path = path;
    if (!m_player && !outputAvailable()) {
        // Nothing to play on now; the file can still be saved, and play() says why it stays silent.
        if (m_reports.loadFinished)
            m_reports.loadFinished(true, QString());
        return;
    }
    m_loading = true;
    setSource();
}

void MediaPlayback::unload()
{
    m_loading = false;
    m_playWhenLoaded = false;
    m_path.clear();
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

void MediaPlayback::mediaStatusChanged()
{
    if (!m_player || (!m_loading && !m_playWhenLoaded))
        return;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        failed(m_player->errorString());
        return;
    }
    if (status != QMediaPlayer::LoadedMedia)
        return;
    if (m_loading) {
        m_loading = false;
        if (m_reports.loadFinished)
            m_reports.loadFinished(true, QString());
    }
    if (m_playWhenLoaded) {
        m_playWhenLoaded = false;
        start();
    }
}

void MediaPlayback::failed(const QString &error)
{
    const QString text = error.isEmpty() ? QStringLiteral("the message cannot be played") : error;
    if (m_loading) {
        m_loading = false;
        m_path.clear();
        m_player->setSource(QUrl());
        if (m_reports.loadFinished)
            m_reports.loadFinished(false, text);
    } else if (m_playWhenLoaded) {
        m_playWhenLoaded = false;
        if (m_reports.playFailed)
            m_reports.playFailed(Unplayable, text);
    }
}

void MediaPlayback::play()
{
    if (m_path.isEmpty() || m_loading)
        return;
    if (!m_player || m_player->mediaStatus() == QMediaPlayer::NoMedia) {
        // Loaded while there was no output: the player gets the file once there is one.
        if (!outputAvailable()) {
            if (m_reports.playFailed)
                m_reports.playFailed(NoOutput, QStringLiteral("no sound server with an output"));
            return;
        }
        m_playWhenLoaded = true;
        setSource();
        return;
    }
    start();
}

void MediaPlayback::start()
{
    // The output may have gone since the file was loaded; playing on none would take the program down.
    if (!outputAvailable()) {
        if (m_reports.playFailed)
            m_reports.playFailed(NoOutput, QStringLiteral("the sound output is gone"));
        return;
    }
    m_player->play();
}

void MediaPlayback::pause()
{
    m_playWhenLoaded = false;
    if (m_player)
        m_player->pause();
}

bool MediaPlayback::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace quorvel
