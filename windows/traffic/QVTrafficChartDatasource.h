#pragma once

#include <memory>

namespace quorvel {

class QVPreferences;
class QVTrafficChart;

// Kept for the traffic poll's older entry point; it loads nothing.
class QVTrafficChartDatasource final
{
public:
    void threadLoadTrafficDataForPreferences(
        const std::shared_ptr<QVPreferences> &preferences, QVTrafficChart *trafficChart) const;
};

} // namespace quorvel
