/*
 * Answers the desktop questions scripts ask: whether an application runs, and the mute state and
 * volume of the default sound output. Each call is passed on to RunningApplications or
 * DefaultAudioSink and asks anew; nothing is cached. The sink's Result is turned into a plain
 * value, and failures are logged. A missing output device is always told apart from other failures
 * and gets its own warning.
 */
#include "KSSystemEventsHelper.h"

#include "DefaultAudioSink.h"
#include "RunningApplications.h"

#include <QLoggingCategory>

#include <numeric>

Q_LOGGING_CATEGORY(lcSystemEvents, "quorvel.app.systemevents")

namespace quorvel {

namespace {

// The single warning for a missing output device, shared by every sound method below.
void logNoDevice()
{
    qCWarning(lcSystemEvents) << "audio-volume error get device";
}

} // namespace

bool KSSystemEventsHelper::isAppRunningWithName(const QString &name)
{
    return RunningApplications::isAppRunningWithName(name);
}

bool KSSystemEventsHelper::isAppRunningWithBundleIdentifier(const QString &identifier)
{
    // The bundle identifier a script sends is looked up as a desktop-file id.
    return RunningApplications::isAppRunningWithDesktopId(identifier);
}

void KSSystemEventsHelper::muteSystem(bool mute)
{
    const Result<void> done = DefaultAudioSink::setMuted(mute);
    // NoDevice is tested before general failure, so a missing device logs only its own warning.
    // For other failures the verb follows the request: mute true gives "error while muting", false
    // gives "error while unmuting".
    if (done.code() == DefaultAudioSink::NoDevice)
        logNoDevice();
    else if (!done)
        qCWarning(lcSystemEvents).noquote()
            << QStringLiteral("error while %1muting: %2").arg(mute ? QString() : QStringLiteral("un"), done.message());
}

bool KSSystemEventsHelper::systemMuted()
{
    const Result<bool> muted = DefaultAudioSink::isMuted();
    if (muted.code() == DefaultAudioSink::NoDevice)
        logNoDevice();
    else if (!muted)
        qCWarning(lcSystemEvents).noquote() << QStringLiteral("error while getting mute status: %1").arg(muted.message());
    // A failed read answers false, the same as "not muted".
    return muted.valueOr(false);
}

float KSSystemEventsHelper::volume()
{
    const Result<QList<float>> channels = DefaultAudioSink::channelVolumes();
    if (channels.code() == DefaultAudioSink::NoDevice) {
        logNoDevice();
        return 0;
    }
    // An empty channel list is refused here as well, so the mean below never divides by zero.
    if (!channels || channels.value().isEmpty()) {
        qCWarning(lcSystemEvents) << "error getting channel-numbers";
        return 0;
    }
    const QList<float> &volumes = channels.value();
    // The plain mean of the channels, summed as float from 0.0F; for example, channels [0.5, 1.0]
    // give 1.5 / 2 = 0.75.
    return std::accumulate(volumes.cbegin(), volumes.cend(), 0.0F) / float(volumes.size());
}

void KSSystemEventsHelper::setVolume(float volume)
{
    // The channels are read first only to catch a missing device before writing, and to count
    // channels for the warnings.
    const Result<QList<float>> channels = DefaultAudioSink::channelVolumes();
    if (channels.code() == DefaultAudioSink::NoDevice) {
        logNoDevice();
        return;
    }
    const Result<void> done = DefaultAudioSink::setVolume(volume);
    if (done.code() == DefaultAudioSink::NoDevice) {
        logNoDevice();
    } else if (!done) {
        // The output takes one volume for all its channels: each of them refused it.
        const qsizetype count = channels ? channels.value().size() : 0;
        // One warning per channel, numbered from 1; two channels log "channel 1" and "channel 2".
        // If the earlier read failed for another reason, the count is 0 and the failure logs
        // nothing.
        for (qsizetype channel = 1; channel <= count; ++channel)
            qCWarning(lcSystemEvents).noquote() << QStringLiteral("error setting volume of channel %1").arg(channel);
    }
}

} // namespace quorvel
