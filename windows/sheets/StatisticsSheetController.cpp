/*
 * Turns the sheet's four pop-up indexes into query values and fetches the line, phone-number and
 * overall statistics for the location's active profile. From those it derives the rest line and
 * the pies' value per degree. Every index setter and openStatistics ends in reloadStatistics,
 * which emits reloaded so the view can redraw.
 */
#include "StatisticsSheetController.h"

#include "LocalizedStrings.h"
#include "QVCallinglist.h"
#include "QVPreferences.h"

#include <QLocale>

#include <algorithm>

namespace quorvel {

StatisticsSheetController::StatisticsSheetController(
    QVCallinglist &store, std::shared_ptr<QVPreferences> location, QObject *parent)
    : QObject(parent), m_store(store), m_location(std::move(location))
{
}

QString StatisticsSheetController::yearValue(int index, const QStringList &yearItems)
{
    // Index 0 means all years and gives an empty string. Index 1 maps to yearItems[0], and an
    // index past the list also gives an empty string through value().
    return index >= 1 ? yearItems.value(index - 1) : QString();
}

QString StatisticsSheetController::monthValue(int index)
{
    // The month is zero-padded to two digits, so index 3 gives "03"; 0 or anything above 12 gives
    // an empty string for all months.
    return index >= 1 && index <= 12 ? QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0')) : QString();
}

int StatisticsSheetController::callStateValue(int index)
{
    // Pop-up 1 maps to state 1 and pop-up 2 to state 3; any other index, including the "all calls"
    // item, passes 0.
    switch (index) {
    case 1:
        return 1; // incoming
    case 2:
        return 3; // outgoing
    default:
        return 0;
    }
}

QString StatisticsSheetController::orderValue(int sortIndex)
{
    return sortIndex == 0 ? QStringLiteral("callcnt") : QStringLiteral("callduration");
}

QString StatisticsSheetController::restValueText(
    const StatisticFigures &total, const StatisticFigures &listed, int sortIndex)
{
    if (sortIndex != 0) {
        // For example, 500 total minutes with 375 listed leave 125, shown as 2 hours and 5
        // minutes.
        const qint64 minutes = total.minutes - listed.minutes;
        return QStringLiteral("  %1 %2 %3 %4")
            .arg(QString::number(minutes / 60), tr_(QStringLiteral("stat_hours")), QString::number(minutes % 60),
                tr_(QStringLiteral("stat_minutes")));
    }
    return QStringLiteral("  ") + LocalizedStrings::plural(QStringLiteral("callCount"), total.calls - listed.calls);
}

QStringList StatisticsSheetController::monthItems()
{
    QStringList items { tr_(QStringLiteral("stat_all_months")) };
    const QLocale locale;
    for (int m = 1; m <= 12; ++m)
        items << locale.standaloneMonthName(m);
    return items;
}

QStringList StatisticsSheetController::callStateItems()
{
    return { tr_(QStringLiteral("stat_all_calls")), tr_(QStringLiteral("stat_incoming")),
        tr_(QStringLiteral("stat_outgoing")) };
}

QStringList StatisticsSheetController::sortItems()
{
    return { tr_(QStringLiteral("stat_by_calls")), tr_(QStringLiteral("stat_by_duration")) };
}

void StatisticsSheetController::openStatistics()
{
    // Without a location the profile is empty, and the store is queried with that empty profile.
    const QString profile = m_location ? m_location->activeProfile() : QString();
    m_years = CallStatistics::getYearsStatisticForProfile(m_store, profile);
    std::reverse(m_years.begin(), m_years.end());
    // The rebuilt list may hold other years, so the choice returns to "all"; the month, call state
    // and sort choices are kept.
    m_yearIndex = 0;
    reloadStatistics();
}

void StatisticsSheetController::reloadStatistics()
{
    const QString profile = m_location ? m_location->activeProfile() : QString();
    const QString year = yearValue(m_yearIndex, m_years);
    const QString month = monthValue(m_monthIndex);
    const int state = callStateValue(m_callStateIndex);
    const QString order = orderValue(m_sortIndex);
    m_line = CallStatistics::getLineStatisticForProfile(m_store, profile, month, year, state, order);
    m_phone = CallStatistics::getPhoneNumberStatisticForProfile(m_store, profile, month, year, state, order);
    m_all = CallStatistics::getAllStatisticForProfile(m_store, profile, month, year, state, order);
    m_restText = restValueText(m_all.totals, m_phone.totals, m_sortIndex);
    // The pies split 360 degrees over the overall total: 720 calls give 2.0 calls per degree, and
    // a zero total gives 0.
    const qint64 base = m_sortIndex == 0 ? m_all.totals.calls : m_all.totals.minutes;
    m_oneDegree = float(base) / 360.0f;
    emit reloaded();
}

void StatisticsSheetController::setYearIndex(int index)
{
    m_yearIndex = index;
    reloadStatistics();
}

void StatisticsSheetController::setMonthIndex(int index)
{
    m_monthIndex = index;
    reloadStatistics();
}

void StatisticsSheetController::setCallStateIndex(int index)
{
    m_callStateIndex = index;
    reloadStatistics();
}

void StatisticsSheetController::setSortIndex(int index)
{
    m_sortIndex = index;
    reloadStatistics();
}

} // namespace quorvel
