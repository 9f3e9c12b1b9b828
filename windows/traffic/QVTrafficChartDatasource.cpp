/*
 * Leaves the chart untouched: the preferences and the chart it is handed are both ignored.
 */
#include "QVTrafficChartDatasource.h"

namespace quorvel {

void QVTrafficChartDatasource::threadLoadTrafficDataForPreferences(
    const std::shared_ptr<QVPreferences> &, QVTrafficChart *) const
{
}

} // namespace quorvel
