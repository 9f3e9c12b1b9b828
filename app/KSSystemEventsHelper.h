#pragma once

#include <QString>

namespace quorvel {

// The desktop facts scripts ask about: whether an application runs, and the mute state and
// volume of the default sound output. Problems are logged, never shown; nothing is kept.
class KSSystemEventsHelper final
{
public:
    KSSystemEventsHelper() = delete;

    // By the name its desktop entry gives it.
    static bool isAppRunningWithName(const QString &name);
    // By its desktop-file id ("org.example.App"), Quorvel's counterpart of a bundle identifier.
    static bool isAppRunningWithBundleIdentifier(const QString &identifier);

    static void muteSystem(bool mute);
    // False also when the state cannot be read.
    static bool systemMuted();
    // The mean of the output's channels, 1.0 the normal level; 0 without an output.
    static float volume();
    static void setVolume(float volume);
};

} // namespace quorvel
