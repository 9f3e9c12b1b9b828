#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

class QVCallinglist;

// The styles of a statistics report; the statistics sheet maps them to fonts and colours.
enum class StatisticStyle {
    Rank,      // bold, red
    Figure,    // bold, black with a white shadow
    Detail,    // regular, grey (white level 0.431)
    Plain,     // regular, the text's default colour
    Legend,    // foreground and background in the row's colour
    TotalBold, // bold, no colour, standard size
    TotalGrey, // regular, grey, standard size
};

// One piece of a report text in one style; legend pieces name their row (from 1).
struct StatisticRun
{
    QString text;
    StatisticStyle style = StatisticStyle::Plain;
    int row = 0;

    bool operator==(const StatisticRun &) const = default;
};

// Calls and talk minutes of a set of calls.
struct StatisticFigures
{
    qint64 calls = 0;
    qint64 minutes = 0;

    bool operator==(const StatisticFigures &) const = default;
};

// An opaque colour as red, green and blue from 0 to 1.
struct StatisticColour
{
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The answer of a statistics query: the styled report, one figure pair per row, the totals.
struct CallStatistic
{
    QList<StatisticRun> report;
    QList<StatisticFigures> rows;
    StatisticFigures totals;

    // The report without its styles.
    QString text() const;
};

// Statistics of a location's calls for a year ("" for all), a month ("01".."12", "" for all), a
// call state (0 for all) and an order ("callcnt" by number of calls, anything else by talk time).
class CallStatistics
{
public:
    // The ten numbers with the most calls or the longest talk time.
    static CallStatistic getPhoneNumberStatisticForProfile(QVCallinglist &store, const QString &profile,
        const QString &month, const QString &year, int callState, const QString &orderBy);
    // One row per own number.
    static CallStatistic getLineStatisticForProfile(QVCallinglist &store, const QString &profile,
        const QString &month, const QString &year, int callState, const QString &orderBy);
    // The totals; the report has no rows and totals carries the figures.
    static CallStatistic getAllStatisticForProfile(QVCallinglist &store, const QString &profile, const QString &month,
        const QString &year, int callState, const QString &orderBy);

    static qint64 getCallCounterStatisticForProfile(
        QVCallinglist &store, const QString &profile, const QString &month, const QString &year, int callState);
    // [hours, minutes] of the selected calls.
    static QList<qint64> getTimeCounterStatisticForProfile(
        QVCallinglist &store, const QString &profile, const QString &month, const QString &year, int callState);
    // The years that have calls, ascending.
    static QStringList getYearsStatisticForProfile(QVCallinglist &store, const QString &profile);

    // The colour of report row n (from 1), the same as the pie chart's.
    static StatisticColour colourForRow(int row);
    // The average talk minutes per call with one decimal ("0.0" without calls).
    static QString averageText(qint64 minutes, qint64 calls);
};

} // namespace quorvel
