#pragma once

#include "CallStatistics.h"

#include <QList>

namespace quorvel {

// One slice of a statistics pie: from start to end in degrees, counter-clockwise from the
// positive x axis.
struct PieSlice
{
    float start = 0;
    float end = 0;
    StatisticColour colour;

    bool isRest = false;
};

// The slices of the statistics pies, worked out without painting, so the view only draws them.
namespace PieChart {

// The colour of slice i: the legend swatch of report row i + 1, each part kept within 0 to 1.
StatisticColour sliceColour(int slice);
// The colour of the rest slice after n rows, and of the rest line's swatch.
StatisticColour restColour(int rows);

// A slice per row whose value (column sortIndex: 0 calls, 1 minutes) is above 0, each
// value / oneDegree degrees wide, and the rest slice up to 360 when the rows end at 359 degrees
// or less. Rows of 0 or less are left out. Without rows, or with no base (oneDegree 0), the
// rest slice is the whole circle.
QList<PieSlice> slices(const QList<StatisticFigures> &rows, float oneDegree, int sortIndex);

} // namespace PieChart

} // namespace quorvel
