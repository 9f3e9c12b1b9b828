# The traffic monitor: the poll and its decisions, the chart, its window and colour panel.
target_sources(windows PRIVATE
    traffic/QVTrafficChart.cpp traffic/QVTrafficChart.h
    traffic/QVTrafficChartDatasource.cpp traffic/QVTrafficChartDatasource.h
    traffic/TrafficChartPlan.cpp traffic/TrafficChartPlan.h
    traffic/TrafficColorPanel.cpp traffic/TrafficColorPanel.h
    traffic/TrafficColors.cpp traffic/TrafficColors.h
    traffic/TrafficLegend.cpp traffic/TrafficLegend.h
    traffic/TrafficMonitor.cpp traffic/TrafficMonitor.h
    traffic/TrafficSample.cpp traffic/TrafficSample.h
    traffic/TrafficWindow.cpp traffic/TrafficWindow.h
)
target_include_directories(windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/traffic)
