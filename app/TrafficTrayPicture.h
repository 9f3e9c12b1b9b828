#pragma once

#include "TrafficSample.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>

namespace quorvel {

// The tray traffic item's picture. Tray icons are small squares, so the chart is not the
// window's areas squeezed: the last minute is drawn as two rows of bars, upload over download,
// each bar the stacked series of one reading, and the rates as short numbers.
namespace TrafficTrayPicture {

struct Options
{
    // What the item shows, as the label and graph settings say: rates, chart, or both.
    bool showLabels = true;
    bool showGraph = true;
    // "trafficMonitorUseMenuColor": the chart gets the "Menu" colour as its background.
    bool menuBackground = false;
    // The panel is dark: the rates in white.
    bool darkPanel = false;
};

// The colour of a series key ("us_low", "ds_tv", "Menu").
using Colours = std::function<QColor(const QString &key)>;

// Readings drawn: one every 4 seconds, a minute's worth.
constexpr int kReadings = 15;

// The picture at size x size pixels; without a sample only the two rows' baselines.
QImage render(const std::optional<TrafficSample> &sample, int size, const Options &options, const Colours &colours);

// A rate in kbit/s in at most four characters: "8.8", "350", "1.2M", "25M".
QString shortRate(double kbitPerSecond);

} // namespace TrafficTrayPicture
} // namespace quorvel
