// The sound plugin: message playback and the default output's controls, loaded on first use.
#include "MediaPlayback.h"
#include "PulseOutput.h"
#include "SoundPlugin.h"

#include <QFileInfo>
#include <QLibraryInfo>

namespace quorvel {

class SoundPluginRoot final : public QObject, public SoundPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvelSoundPlugin_iid)
    Q_INTERFACES(quorvel::SoundPlugin)

public:
    SoundPluginRoot()
    {
        // Qt 6.4 takes GStreamer by default, whose player crashes or hangs where GStreamer's own
        // plugins are missing; Qt's FFmpeg backend (its default from 6.5 on) needs nothing more.
        // A backend the user chose stays.
        const QString ffmpeg = QLibraryInfo::path(QLibraryInfo::PluginsPath)
            + QStringLiteral("/multimedia/libffmpegmediaplugin.so");
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && QFileInfo::exists(ffmpeg))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }

    std::unique_ptr<SoundPlayback> createPlayback(SoundPlayback::Reports reports) override
    {
        return std::make_unique<MediaPlayback>(std::move(reports));
    }

    Result<bool> isMuted() override { return PulseOutput::isMuted(); }
    Result<void> setMuted(bool muted) override { return PulseOutput::setMuted(muted); }
    Result<QList<float>> channelVolumes() override { return PulseOutput::channelVolumes(); }
    Result<void> setVolume(float volume) override { return PulseOutput::setVolume(volume); }
};

} // namespace quorvel

#include "SoundPluginRoot.moc"
