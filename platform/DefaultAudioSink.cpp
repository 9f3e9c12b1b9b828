/*
 * Forwards each sound question to the sound plugin, which is asked for by name on every call. When
 * the plugin cannot be had, each function returns an Error with RequestFailed and the loader's
 * message instead of an answer.
 */
#include "DefaultAudioSink.h"

#include "Plugins.h"
#include "SoundPlugin.h"

namespace quorvel::DefaultAudioSink {

namespace {

// The sound plugin does the work; without it every question fails with its reason.
SoundPlugin *sound(Error &missing)
{
    QString error;
    SoundPlugin *plugin = Plugins::load<SoundPlugin>(QStringLiteral("sound"), &error);
    if (!plugin)
        missing = Error{RequestFailed, error};
    return plugin;
}

} // namespace

Result<bool> isMuted()
{
    Error missing;
    SoundPlugin *plugin = sound(missing);
    return plugin ? plugin->isMuted() : Result<bool>(missing);
}

Result<void> setMuted(bool muted)
{
    Error missing;
    SoundPlugin *plugin = sound(missing);
    return plugin ? plugin->setMuted(muted) : Result<void>(missing);
}

Result<QList<float>> channelVolumes()
{
    Error missing;
    SoundPlugin *plugin = sound(missing);
    return plugin ? plugin->channelVolumes() : Result<QList<float>>(missing);
}

Result<void> setVolume(float volume)
{
    Error missing;
    SoundPlugin *plugin = sound(missing);
    return plugin ? plugin->setVolume(volume) : Result<void>(missing);
}

} // namespace quorvel::DefaultAudioSink
