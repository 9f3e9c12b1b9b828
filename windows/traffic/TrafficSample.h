#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// One reading of the router's traffic counters, as the charts draw it. Each series lists rates
// newest first, as decimal texts in the router's unit; the two maxima are single numbers.
struct TrafficSample
{
    QStringList us_realtime;
    QStringList us_important;
    QStringList us_default;
    QStringList us_low;
    QStringList ds_internet;
    QStringList ds_tv;
    QString max_ds;
    QString max_us;

    // The series under its key ("us_low", "ds_tv", ...); empty for an unknown key.
    QStringList series(const QString &key) const;

    // The nine router variables a reading is made of, in the order they are asked for.
    static QStringList variables();
    // The reading built from the router's nine answers (more may follow and are ignored);
    // nothing when fewer came or the router marked one as unknown.
    static std::optional<TrafficSample> fromValues(const QStringList &values);

    bool operator==(const TrafficSample &) const = default;
};

// A router rate in kbit/s: v * 8 * 11 / 10000, in that order (single precision for single
// values, as the labels show them).
float kbitPerSecond(float value);
// The same for the stacked sums, in double precision.
double kbitPerSecond(double value);

} // namespace quorvel
