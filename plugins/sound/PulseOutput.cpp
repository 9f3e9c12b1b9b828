/*
 * Answers the PulseOutput calls by opening a fresh libpulse connection on a private main loop for
 * each call and blocking until the server replies or five seconds pass. Each public function first
 * builds a Connection, then asks defaultSink for the default output's name, mute flag and
 * per-channel volume. The change calls then send a request by that name and wait for its success
 * callback through finishChange. Nothing is shared between calls, so each result reflects the
 * server at that moment, and a Connection that never became ready comes back as NoDevice with its
 * error text.
 */
#include "PulseOutput.h"

#include "DefaultAudioSink.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorvel::PulseOutput {

using DefaultAudioSink::NoDevice;
using DefaultAudioSink::RequestFailed;

namespace {

// A sound server that takes longer than this is taken as gone.
constexpr int kAnswerTimeoutMs = 5000;

QString pulseError(int code)
{
    return QString::fromUtf8(pa_strerror(code));
}

// One connection to the server on a private main loop, run until the asked-for answer came.
class Connection
{
public:
    // m_ready is set only when the context reached READY within the timeout. Any earlier failure
    // returns with m_error left as the set-up message, the connect error or the state error, and
    // NOAUTOSPAWN keeps a missing server from being started.
    Connection() : m_loop(pa_mainloop_new())
    {
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Quorvel");
        if (!m_context)
            return;
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            m_error = pulseError(pa_context_errno(m_context));
            return;
        }
        // The wait ends on READY or on any failed or terminated state, so a server that refuses
        // ends it at once instead of at the timeout.
        const bool settled = run([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (settled && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            m_ready = true;
        else
            m_error = settled ? pulseError(pa_context_errno(m_context)) : QStringLiteral("no answer from the sound server");
    }

    ~Connection()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    pa_context *context() const { return m_context; }

    // Runs the loop until the operation is done; false when the server did not finish it in time.
    bool finish(pa_operation *operation)
    {
        // A null operation means the request could not be sent; the context's errno says why.
        if (!operation) {
            m_error = pulseError(pa_context_errno(m_context));
            return false;
        }
        const bool done = run([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!done) {
            // Cancelling keeps the callback from running later against the caller's stack objects,
            // which are gone once this returns.
            pa_operation_cancel(operation);
            m_error = QStringLiteral("no answer from the sound server");
        }
        pa_operation_unref(operation);
        return done;
    }

    void setError(const QString &error) { m_error = error; }
    QString lastServerError() const { return pulseError(pa_context_errno(m_context)); }

private:
    // Each turn polls for at most 100 ms, passed in microseconds, so the deadline is checked
    // often: with 3500 ms left the poll still gets 100000 µs. Any main-loop error ends the wait as
    // a failure.
    bool run(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(kAnswerTimeoutMs);
        while (!done()) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop, int(std::min<qint64>(left, 100) * 1000)) < 0
                || pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
    // Stays as the reason when the main loop or the context could not even be made.
    QString m_error = QStringLiteral("cannot set up the sound-server client");
};

struct SinkState
{
    QByteArray name;
    bool muted = false;
    pa_cvolume volume {};
};

// The default output's name and state; NoDevice when the server has none.
Result<SinkState> defaultSink(Connection &connection)
{
    if (!connection.ready())
        return Result<SinkState>::failure(NoDevice, connection.error());
    SinkState sink;
    // Leaves name empty when the server reports no default sink, which the check below turns into
    // NoDevice.
    const auto serverInfo = [](pa_context *, const pa_server_info *info, void *userdata) {
        if (info && info->default_sink_name)
            static_cast<SinkState *>(userdata)->name = info->default_sink_name;
    };
    if (!connection.finish(pa_context_get_server_info(connection.context(), serverInfo, &sink)))
        return Result<SinkState>::failure(RequestFailed, connection.error());
    if (sink.name.isEmpty())
        return Result<SinkState>::failure(NoDevice, QStringLiteral("the sound server has no default output"));

    struct Lookup
    {
        SinkState *sink;
        bool found = false;
    } lookup {&sink};
    // libpulse ends a by-name lookup with a call whose eol is set and whose info is null. Only a
    // real entry marks the sink found, so an unknown name leaves found false.
    const auto sinkInfo = [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
        if (eol || !info)
            return;
        auto *found = static_cast<Lookup *>(userdata);
        found->found = true;
        found->sink->muted = info->mute != 0;
        found->sink->volume = info->volume;
    };
    if (!connection.finish(pa_context_get_sink_info_by_name(connection.context(), sink.name.constData(), sinkInfo, &lookup)))
        return Result<SinkState>::failure(RequestFailed, connection.error());
    if (!lookup.found)
        return Result<SinkState>::failure(NoDevice, QStringLiteral("the default output %1 is gone").arg(QString::fromUtf8(sink.name)));
    return sink;
}

struct Outcome
{
    // Starts false, so a request whose callback never reported success counts as refused.
    bool success = false;
};

void noteSuccess(pa_context *, int success, void *userdata)
{
    static_cast<Outcome *>(userdata)->success = success != 0;
}

// Waits for a change request; the error is the server's when it refused.
Result<void> finishChange(Connection &connection, pa_operation *operation, const Outcome &outcome)
{
    if (!connection.finish(operation))
        return Result<void>::failure(RequestFailed, connection.error());
    if (!outcome.success)
        return Result<void>::failure(RequestFailed, connection.lastServerError());
    return Result<void>::success();
}

} // namespace

bool hasOutput()
{
    // Any failure, including a server that does not answer, counts as no output.
    Connection connection;
    return defaultSink(connection).ok();
}

Result<bool> isMuted()
{
    Connection connection;
    const Result<SinkState> sink = defaultSink(connection);
    if (!sink)
        return sink.error();
    return sink.value().muted;
}

Result<void> setMuted(bool muted)
{
    Connection connection;
    const Result<SinkState> sink = defaultSink(connection);
    if (!sink)
        return sink.error();
    Outcome outcome;
    return finishChange(connection,
        pa_context_set_sink_mute_by_name(connection.context(), sink.value().name.constData(), muted ? 1 : 0,
            noteSuccess, &outcome),
        outcome);
}

Result<QList<float>> channelVolumes()
{
    Connection connection;
    const Result<SinkState> sink = defaultSink(connection);
    if (!sink)
        return sink.error();
    QList<float> volumes;
    const pa_cvolume &volume = sink.value().volume;
    // Scaled so that PA_VOLUME_NORM reads as 1.0: a channel at 32768 reads as 0.5.
    for (int channel = 0; channel < volume.channels; ++channel)
        volumes.append(float(double(volume.values[channel]) / double(PA_VOLUME_NORM)));
    return volumes;
}

Result<void> setVolume(float volume)
{
    Connection connection;
    const Result<SinkState> sink = defaultSink(connection);
    if (!sink)
        return sink.error();
    pa_cvolume wanted = sink.value().volume;
    // NaN and both infinities become 0, which silences the output rather than failing.
    const double asked = std::isfinite(volume) ? double(volume) : 0.0;
    const double level = std::clamp(asked, 0.0, double(PA_VOLUME_MAX) / double(PA_VOLUME_NORM));
    // Every channel gets the same value, so an existing balance between channels is replaced. The
    // +0.5 rounds to the nearest step: 0.5 becomes 0.5 × 65536 + 0.5 = 32768.5, stored as 32768.
    pa_cvolume_set(&wanted, wanted.channels, pa_volume_t(level * double(PA_VOLUME_NORM) + 0.5));
    Outcome outcome;
    return finishChange(connection,
        pa_context_set_sink_volume_by_name(connection.context(), sink.value().name.constData(), &wanted, noteSuccess,
            &outcome),
        outcome);
}

} // namespace quorvel::PulseOutput
