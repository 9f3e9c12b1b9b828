/*
 * Builds one traffic reading from the router's answers to nine variables, and converts router
 * rates to kbit/s. fromValues rejects the answer unless all nine values are valid, then splits
 * each comma-separated series and adds queues 2 and 3 into the real-time series. series() hands
 * the lists back by key for drawing.
 */
#include "TrafficSample.h"

#include "RVBoxConnectionHelper.h"

namespace quorvel {

namespace {

QStringList samples(const QString &value)
{
    // An empty value gives a list holding one empty text, not an empty list.
    return value.split(QLatin1Char(','));
}

} // namespace

QStringList TrafficSample::series(const QString &key) const
{
    // Only the six series keys are known here. The two maxima cannot be reached through this
    // method, and any other key yields an empty list.
    if (key == QLatin1String("us_realtime"))
        return us_realtime;
    if (key == QLatin1String("us_important"))
        return us_important;
    if (key == QLatin1String("us_default"))
        return us_default;
    if (key == QLatin1String("us_low"))
        return us_low;
    if (key == QLatin1String("ds_internet"))
        return ds_internet;
    if (key == QLatin1String("ds_tv"))
        return ds_tv;
    return {};
}

QStringList TrafficSample::variables()
{
    return {
        QStringLiteral("nqos:settings/queue2/current_bps"),
        QStringLiteral("nqos:settings/queue3/current_bps"),
        QStringLiteral("nqos:settings/queue4/current_bps"),
        QStringLiteral("nqos:settings/queue5/current_bps"),
        QStringLiteral("nqos:settings/queue6/current_bps"),
        QStringLiteral("nqos:settings/stat/max_ds"),
        QStringLiteral("nqos:settings/stat/max_us"),
        QStringLiteral("nqos:settings/stat/ds_current_bps"),
        QStringLiteral("nqos:settings/stat/mc_current_bps"),
    };
}

std::optional<TrafficSample> TrafficSample::fromValues(const QStringList &values)
{
    const qsizetype count = variables().size();
    if (values.size() < count)
        return std::nullopt;
    // A router without these counters answers its "unknown variable" marks instead.
    for (qsizetype i = 0; i < count; ++i) {
        if (!RVBoxConnectionHelper::validQueryResult(values.at(i)))
            return std::nullopt;
    }
    const QStringList queue2 = samples(values.at(0));
    const QStringList queue3 = samples(values.at(1));
    TrafficSample sample;
    // Real-time traffic is the router's queues 2 and 3 together; the list follows queue 2.
    sample.us_realtime.reserve(queue2.size());
    // Example: queue 2 "10,20,30" and queue 3 "1,2" give "11,22,30". Queue 3 entries beyond queue
    // 2's length are dropped, and a text that is not a number counts as 0.
    for (qsizetype i = 0; i < queue2.size(); ++i) {
        int sum = queue2.at(i).toInt();
        if (i < queue3.size())
            sum += queue3.at(i).toInt();
        sample.us_realtime << QString::number(sum);
    }
    sample.us_important = samples(values.at(2));
    sample.us_default = samples(values.at(3));
    sample.us_low = samples(values.at(4));
    sample.max_ds = values.at(5);
    sample.max_us = values.at(6);
    sample.ds_internet = samples(values.at(7));
    sample.ds_tv = samples(values.at(8));
    return sample;
}

float kbitPerSecond(float value)
{
    // Example: 1000 gives 1000 × 8 = 8000, then × 11 = 88000, then / 10000 = 8.8.
    return value * 8.0f * 11.0f / 10000.0f;
}

double kbitPerSecond(double value)
{
    return value * 8.0 * 11.0 / 10000.0;
}

} // namespace quorvel
