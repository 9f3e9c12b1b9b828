#pragma once

#include "Result.h"

#include <QList>

namespace quorvel {

// The sound server's default output (PulseAudio, or PipeWire's PulseAudio service) through
// libpulse, in the sound plugin. Every call connects, asks and disconnects again, and waits for the
// answer: nothing is kept between calls. A server that is not running is never started for us.
// Without the plugin every call fails with RequestFailed and the plugin's reason.
namespace DefaultAudioSink {

enum ErrorCode {
    // No server, or no default output on it.
    NoDevice = 1,
    // The server refused or did not answer the request.
    RequestFailed = 2,
};

Result<bool> isMuted();
Result<void> setMuted(bool muted);
// The volume of each channel, 1.0 being the server's normal (100 %) level.
Result<QList<float>> channelVolumes();
// Every channel to the same volume, 1.0 being the normal level.
Result<void> setVolume(float volume);

} // namespace DefaultAudioSink

} // namespace quorvel
