#pragma once

#include "Result.h"

#include <QList>

namespace quorvel {

// The sound server's default output (PulseAudio, or PipeWire's PulseAudio service) through
// libpulse. Every call connects, asks and disconnects again, and waits for the answer: nothing is
// kept between calls. A server that is not running is never started for us. Errors carry the
// codes of DefaultAudioSink.
namespace PulseOutput {

// A server answers and has a default output.
bool hasOutput();
Result<bool> isMuted();
Result<void> setMuted(bool muted);
Result<QList<float>> channelVolumes();
Result<void> setVolume(float volume);

} // namespace PulseOutput

} // namespace quorvel
