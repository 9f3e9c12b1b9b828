#pragma once

#include "CallStatistics.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace quorvel {

class QVCallinglist;
class QVPreferences;

// The statistics sheet without its widgets: the four pop-up choices, the three reports of the
// location's calls, the rest line that completes the ten busiest numbers to the total, and the
// data of the two pies. The choices are kept from one opening to the next.
class StatisticsSheetController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatisticsSheetController)

public:
    // The store must outlive the controller.
    StatisticsSheetController(QVCallinglist &store, std::shared_ptr<QVPreferences> location, QObject *parent = nullptr);
    // The location the next opening works for (the current one may change between openings).
    void setLocation(std::shared_ptr<QVPreferences> location) { m_location = std::move(location); }

    // The values passed to the store for a pop-up's index.
    static QString yearValue(int index, const QStringList &yearItems);
    static QString monthValue(int index);
    static int callStateValue(int index);
    static QString orderValue(int sortIndex);
    // "  <calls> calls", or by duration "  <h> h <m> min", of what the listed numbers leave.
    static QString restValueText(const StatisticFigures &total, const StatisticFigures &listed, int sortIndex);

    // Rebuilds the year items (newest first, after "all"), which chooses "all", and reloads.
    void openStatistics();
    void reloadStatistics();

    // The items of the pop-ups: year items are the years only ("all" comes first in the view).
    QStringList yearItems() const { return m_years; }
    static QStringList monthItems();
    static QStringList callStateItems();
    static QStringList sortItems();

    int yearIndex() const { return m_yearIndex; }
    int monthIndex() const { return m_monthIndex; }
    int callStateIndex() const { return m_callStateIndex; }
    int sortIndex() const { return m_sortIndex; }
    // Each choice reloads the reports.
    void setYearIndex(int index);
    void setMonthIndex(int index);
    void setCallStateIndex(int index);
    void setSortIndex(int index);

    const CallStatistic &lineStatistic() const { return m_line; }
    const CallStatistic &phoneStatistic() const { return m_phone; }
    const CallStatistic &allStatistic() const { return m_all; }
    QString restText() const { return m_restText; }
    // The column the pies show (0 calls, 1 minutes) and the value of one degree.
    int pieColumn() const { return m_sortIndex == 0 ? 0 : 1; }
    float oneDegree() const { return m_oneDegree; }

signals:
    void reloaded();

private:
    QVCallinglist &m_store;
    std::shared_ptr<QVPreferences> m_location;
    QStringList m_years;
    int m_yearIndex = 0;
    int m_monthIndex = 0;
    int m_callStateIndex = 0;
    int m_sortIndex = 0;
    CallStatistic m_line;
    CallStatistic m_phone;
    CallStatistic m_all;
    QString m_restText;
    float m_oneDegree = 0;
};

} // namespace quorvel
