/*
 * Works out the angles and colours of the statistics pie slices without any painting.
 */
#include "PieChart.h"

#include <algorithm>

namespace quorvel::PieChart {

namespace {

StatisticColour clamped(StatisticColour c)
{
    // Each channel is kept within 0 to 1, the range that QColor::fromRgbF expects.
    c.red = std::clamp(c.red, 0.0, 1.0);
    c.green = std::clamp(c.green, 0.0, 1.0);
    c.blue = std::clamp(c.blue, 0.0, 1.0);
    return c;
}

} // namespace

StatisticColour sliceColour(int slice)
{
    // Slice 0 takes the colour of report row 1, as the legend rows start at 1.
    return clamped(CallStatistics::colourForRow(slice + 1));
}

StatisticColour restColour(int rows)
{
    // Below 11 rows the rest slice takes the next slice colour; beyond that it is grey, e.g. 15
    // rows give 1/16 = 0.0625.
    if (rows < 11)
        return sliceColour(rows);
    const double grey = 1.0 / (rows + 1);
    return { grey, grey, grey };
}

QList<PieSlice> slices(const QList<StatisticFigures> &rows, float oneDegree, int sortIndex)
{
    QList<PieSlice> result;
    float end = 0;
    if (oneDegree > 0) {
        for (int i = 0; i < rows.size(); ++i) {
            const qint64 value = sortIndex == 0 ? rows.at(i).calls : rows.at(i).minutes;
            if (value <= 0)
                continue;
            const float start = end;
            // With oneDegree 2, 90 calls span 45 degrees; end is capped at 360, so later slices
            // can have zero width.
            end = std::min(360.0f, end + float(value) / oneDegree);
            result.append({ start, end, sliceColour(i), false });
        }
    }
    // A gap of under one degree gets no rest slice.
    if (end <= 359.0f)
        result.append({ end, 360.0f, restColour(int(rows.size())), true });
    return result;
}

} // namespace quorvel::PieChart
