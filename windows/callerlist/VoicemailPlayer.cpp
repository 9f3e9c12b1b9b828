#include "VoicemailPlayer.h"

#include "LocalizedStrings.h"
#include "Plugins.h"
#include "SoundPlugin.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace quorvel {

Q_LOGGING_CATEGORY(lcVoicemailPlayer, "quorvel.callerlist.player")

MediaVoicemailPlayer::MediaVoicemailPlayer(QObject *parent) : VoicemailPlayer(parent)
{
    SoundPlugin *plugin = Plugins::load<SoundPlugin>(QStringLiteral("sound"), &m_unavailable);
    if (!plugin)
        return;
    SoundPlayback::Reports reports;
    reports.loadFinished = [this](bool playable, const QString &error) { emit loadFinished(playable, error); };
    reports.playingChanged = [this](bool playing) { emit playingChanged(playing); };
    reports.playFailed = [this](int failure, const QString &detail) {
        if (failure == SoundPlayback::NoOutput) {
            qCInfo(lcVoicemailPlayer).noquote() << "cannot play:" << detail;
            emit playFailed(tr_(QStringLiteral("noSoundOutput")));
        } else {
            // As when a message cannot be opened: logged, and the button stays as it is.
            qCWarning(lcVoicemailPlayer).noquote() << detail;
        }
    };
    m_playback = plugin->createPlayback(std::move(reports));
}

MediaVoicemailPlayer::~MediaVoicemailPlayer()
{
    // Quietly: whoever drops the player does not want to hear from it any more.
    const QSignalBlocker block(this);
    m_playback.reset();
}

void MediaVoicemailPlayer::load(const QString &path)
{
    if (m_playback) {
        m_playback->load(path);
        return;
    }
    // Without the plugin the file can still be saved; play() says why it is not heard.
    m_loaded = QFileInfo(path).isReadable();
    emit loadFinished(m_loaded, m_loaded ? QString() : QStringLiteral("cannot read ") + path);
}

void MediaVoicemailPlayer::unload()
{
    m_loaded = false;
    if (m_playback)
        m_playback->unload();
}

void MediaVoicemailPlayer::play()
{
    if (m_playback)
        m_playback->play();
    else if (m_loaded)
        emit playFailed(m_unavailable);
}

void MediaVoicemailPlayer::pause()
{
    if (m_playback)
        m_playback->pause();
}

bool MediaVoicemailPlayer::isPlaying() const
{
    return m_playback && m_playback->isPlaying();
}

} // namespace quorvel
