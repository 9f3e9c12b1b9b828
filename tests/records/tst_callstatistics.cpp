// Call statistics for a fixed set of calls, as exact figures and texts.
#include "CallStatistics.h"
#include "CallinglistFixture.h"
#include "LocalizedStrings.h"
#include "SqliteDatabase.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// The profile id every query here asks for; rows under location 2 must count nowhere.
const QString P = QStringLiteral("1");

// 0301 (cached name Erika): 3 incoming calls in March 2026, 0:05 + 1:30 + 0:40.
// 0303: 5 outgoing calls in March 2025, 0:10 each.
// 0304: 2 incoming calls in March 2026, 10:05 and 0:00.
// 0302: 1 incoming call in May 2026, 2:00.
void fillFixture(CallinglistFixture &f)
{
    // Every call uses day 10, caller type "Fon" and location 1. State 1 is incoming and 3
    // outgoing, as the list above shows, and durations are hours:minutes, so "10:05" counts 605
    // minutes.
    const auto add = [&f](int state, int year, int month, const char *number, const char *line, const char *duration) {
        f.insertCall(1, state, CallinglistFixture::local(year, month, 10), QString::fromLatin1(number),
            QStringLiteral("Fon"), QString::fromLatin1(line), QString::fromLatin1(duration));
    };
    add(1, 2026, 3, "0301", "111", "0:05");
    add(1, 2026, 3, "0301", "111", "1:30");
    add(1, 2026, 3, "0301", "111", "0:40");
    for (int i = 0; i < 5; ++i)
        add(3, 2025, 3, "0303", "222", "0:10");
    add(1, 2026, 3, "0304", "222", "10:05");
    add(1, 2026, 3, "0304", "222", "0:00");
    add(1, 2026, 5, "0302", "111", "2:00");
    // Another location and a bookkeeping row count nowhere.
    f.insertCall(2, 1, CallinglistFixture::local(2026, 3, 10), QStringLiteral("0399"));
    f.insertCall(-1, 0, CallinglistFixture::local(2026, 3, 10), QString());
    f.insertCaller(QStringLiteral("0301"), QStringLiteral("Erika"));
}

// Builds the expected row figures from {calls, minutes} pairs, in the given order.
QList<StatisticFigures> figures(std::initializer_list<std::pair<qint64, qint64>> pairs)
{
    QList<StatisticFigures> list;
    for (const auto &[calls, minutes] : pairs)
        list.append({ calls, minutes });
    return list;
}

} // namespace

class TestCallStatistics : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the language to English so the exact texts below match.
    void initTestCase() { LocalizedStrings::setLanguage(QStringLiteral("en")); }

    // Ordered by calls: 0303 has 5 calls and 50 min, 0301 has 3 calls and 5+90+40 = 135, 0304 has
    // 2 calls and 605, 0302 has 1 call and 120; the totals are 11 calls and 910 minutes.
    void numbersByCalls()
    {
        CallinglistFixture f;
        fillFixture(f);
        const CallStatistic s
            = CallStatistics::getPhoneNumberStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("callcnt"));
        QCOMPARE(s.rows, figures({ { 5, 50 }, { 3, 135 }, { 2, 605 }, { 1, 120 } }));
        QCOMPARE(s.totals, (StatisticFigures { 11, 910 }));
        // Each row shows its rank, the figure, hours and minutes, the average per call after ∅
        // with one decimal (135/3 = 45.0, 605/2 = 302.5), then the cached name if there is one,
        // and the number.
        QCOMPARE(s.text(),
            QStringLiteral("1. 5 calls (0 h 50 min)\n    \u2205 10.0 min\n     0303\n "
                           "\n2. 3 calls (2 h 15 min)\n    \u2205 45.0 min\n     Erika\n     0301\n "
                           "\n3. 2 calls (10 h 5 min)\n    \u2205 302.5 min\n     0304\n "
                           "\n4. 1 call (2 h 0 min)\n    \u2205 120.0 min\n     0302\n "));
        // Row 2 in styles: a name plain and the number grey; row 1 without a name: number plain.
        const QList<StatisticRun> expectedFirst = {
            { QStringLiteral("1. "), StatisticStyle::Rank, 0 },
            { QStringLiteral("5 calls"), StatisticStyle::Figure, 0 },
            { QStringLiteral(" (0 h 50 min)\n "), StatisticStyle::Detail, 0 },
            { QStringLiteral(" "), StatisticStyle::Legend, 1 },
            { QStringLiteral("  \u2205 10.0 min\n "), StatisticStyle::Detail, 0 },
            { QStringLiteral(" "), StatisticStyle::Legend, 1 },
            { QStringLiteral("   0303\n "), StatisticStyle::Plain, 0 },
        };
        // Legend runs carry the row number (1 in the first row, 2 in the second); every other run
        // carries 0.
        QCOMPARE(s.report.mid(0, expectedFirst.size()), expectedFirst);
        const QList<StatisticRun> secondTail = {
            { QStringLiteral(" "), StatisticStyle::Legend, 2 },
            { QStringLiteral("   Erika\n "), StatisticStyle::Plain, 0 },
            { QStringLiteral(" "), StatisticStyle::Legend, 2 },
            { QStringLiteral("   0301\n "), StatisticStyle::Detail, 0 },
        };
        // Row 1 takes seven runs and index 7 is the "\n" between rows; row 2's rank, figure,
        // detail, legend and average take indexes 8 to 12, so its tail starts at 7 + 6.
        QCOMPARE(s.report.mid(expectedFirst.size() + 6, 4), secondTail);
        QCOMPARE(s.report.at(expectedFirst.size()), (StatisticRun { QStringLiteral("\n"), StatisticStyle::Detail, 0 }));
    }

    void numbersByTalkTime()
    {
        CallinglistFixture f;
        fillFixture(f);
        const CallStatistic s
            = CallStatistics::getPhoneNumberStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("time"));
        // Ten hours and more count whole; one call of 2:00 before five of 0:10.
        QCOMPARE(s.rows, figures({ { 2, 605 }, { 3, 135 }, { 1, 120 }, { 5, 50 } }));
        // Ordered by time, the duration is the leading figure and the call count moves into the
        // parentheses.
        QVERIFY(s.text().startsWith(QStringLiteral("1. 10 h 5 min (2 calls)\n    \u2205 302.5 min\n     0304\n ")));
    }

    // Grouped by own line: 222 has five outgoing calls of 10 min plus 0304's 605, giving 7 calls
    // and 655 min; 111 has 0301's 135 plus 0302's 120, giving 4 calls and 255 min. The averages
    // 93.57 and 63.75 show as 93.6 and 63.8, and line rows carry no name.
    void ownNumbers()
    {
        CallinglistFixture f;
        fillFixture(f);
        const CallStatistic byCalls
            = CallStatistics::getLineStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("callcnt"));
        QCOMPARE(byCalls.rows, figures({ { 7, 655 }, { 4, 255 } }));
        QCOMPARE(byCalls.text(),
            QStringLiteral("1. 7 calls (10 h 55 min)\n    \u2205 93.6 min\n    222\n "
                           "\n2. 4 calls (4 h 15 min)\n    \u2205 63.8 min\n    111\n "));
        const CallStatistic byTime
            = CallStatistics::getLineStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("time"));
        // Ordered by time the rows stay the same, since 222 leads in both calls and minutes.
        QCOMPARE(byTime.rows, figures({ { 7, 655 }, { 4, 255 } }));
    }

    // Current firmware writes an own number with the kind of its line in front.
    void ownNumberWithoutLineKind_data()
    {
        // Only a word prefix followed by a colon and at least one blank is removed; a colon with
        // no blank after it, digits before the colon or nothing before it leaves the text whole.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("number");
        QTest::newRow("Internet") << QStringLiteral("Internet: 030123456") << QStringLiteral("030123456");
        QTest::newRow("number alone") << QStringLiteral("030123456") << QStringLiteral("030123456");
        QTest::newRow("German kind, two blanks") << QStringLiteral("Festnetz:  030123456") << QStringLiteral("030123456");
        QTest::newRow("kind of two words") << QStringLiteral("Büro Nord: 0301") << QStringLiteral("0301");
        QTest::newRow("SIP address, no blank after the colon")
            << QStringLiteral("sip:5551@example.org") << QStringLiteral("sip:5551@example.org");
        QTest::newRow("digits before the colon") << QStringLiteral("030: 123") << QStringLiteral("030: 123");
        QTest::newRow("nothing before the colon") << QStringLiteral(": 0301") << QStringLiteral(": 0301");
        QTest::newRow("empty") << QString() << QString();
    }
    // The program's reading and the store's (in grouping and matching) agree.
    void ownNumberWithoutLineKind()
    {
        QFETCH(QString, line);
        QFETCH(QString, number);
        QCOMPARE(quorvel::ownNumberWithoutLineKind(line), number);
        CallinglistFixture f;
        SqliteDatabase db = f.db();
        // A null line is bound as an empty string; the expected empty result compares equal to
        // either.
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM (SELECT ? AS line)").arg(ownNumberWithoutLineKindSql(QStringLiteral("line"))),
                     { line.isNull() ? QString(QLatin1String("")) : line })
                     .toString(),
            number);
    }

    // One own number with and without "Internet: " or "Festnetz: " groups as a single line:
    // 030123456 has 10+20+30 = 60 min over 3 calls, 0307777 has two calls of 5 min, and 0309999
    // has one call of 90.
    void ownNumbersWithTheKindOfTheirLine()
    {
        CallinglistFixture f;
        const auto add = [&f](int day, const char *line, const char *duration) {
            f.insertCall(1, 1, CallinglistFixture::local(2026, 3, day), QStringLiteral("0301"), QStringLiteral("Fon"),
                QString::fromUtf8(line), QString::fromLatin1(duration));
        };
        add(1, "Internet: 030123456", "0:10");
        add(2, "030123456", "0:20");
        add(3, "Internet: 030123456", "0:30");
        add(4, "Festnetz: 0307777", "0:05");
        add(5, "0307777", "0:05");
        add(6, "Internet: 0309999", "1:30");
        const CallStatistic s
            = CallStatistics::getLineStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("callcnt"));
        QCOMPARE(s.rows, figures({ { 3, 60 }, { 2, 10 }, { 1, 90 } }));
        QCOMPARE(s.text(),
            QStringLiteral("1. 3 calls (1 h 0 min)\n    \u2205 20.0 min\n    030123456\n "
                           "\n2. 2 calls (0 h 10 min)\n    \u2205 5.0 min\n    0307777\n "
                           "\n3. 1 call (1 h 30 min)\n    \u2205 90.0 min\n    0309999\n "));
        const CallStatistic byTime
            = CallStatistics::getLineStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("time"));
        // Ordered by time, 0309999's 90 minutes leads 60 and 10.
        QCOMPARE(byTime.rows, figures({ { 1, 90 }, { 3, 60 }, { 2, 10 } }));
        // The own numbers offered in the preferences: each once.
        QCOMPARE(f.store().getLinesForProfile(P), strings({ "030123456", "0307777", "0309999" }));
    }

    void totals_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("year");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("calls");
        QTest::addColumn<qint64>("minutes");
        // All calls: 11 calls and 910 min, i.e. 15 h 10 min; 910/11 = 82.73, shown as 82.7.
        QTest::newRow("all by calls") << "" << "" << 0 << "callcnt" << "11 calls (15 h 10 min)\n\u2205 82.7 min"
                                      << qint64(11) << qint64(910);
        QTest::newRow("all by time") << "" << "" << 0 << "time" << "15 h 10 min (11 calls)\n\u2205 82.7 min"
                                     << qint64(11) << qint64(910);
        // Month "03" matches March of both years: 910 less 0302's 120 gives 790 min over 10 calls,
        // an average of 79.0.
        QTest::newRow("March of every year") << "03" << "" << 0 << "callcnt"
                                             << "10 calls (13 h 10 min)\n\u2205 79.0 min" << qint64(10) << qint64(790);
        // Year 2026 drops the five outgoing 2025 calls: 860 min over 6 calls, an average of 143.3.
        QTest::newRow("2026") << "" << "2026" << 0 << "callcnt" << "6 calls (14 h 20 min)\n\u2205 143.3 min"
                              << qint64(6) << qint64(860);
        QTest::newRow("outgoing") << "" << "" << 3 << "callcnt" << "5 calls (0 h 50 min)\n\u2205 10.0 min"
                                  << qint64(5) << qint64(50);
        // A year without calls gives zero figures and an average of 0.0.
        QTest::newRow("no calls") << "" << "1999" << 0 << "callcnt" << "0 calls (0 h 0 min)\n\u2205 0.0 min"
                                  << qint64(0) << qint64(0);
    }

    void totals()
    {
        QFETCH(QString, month);
        QFETCH(QString, year);
        QFETCH(int, state);
        QFETCH(QString, order);
        QFETCH(QString, text);
        QFETCH(qint64, calls);
        QFETCH(qint64, minutes);
        CallinglistFixture f;
        fillFixture(f);
        // The same filters go to the total report, the call counter and the time counter, and all
        // three must agree.
        const CallStatistic s = CallStatistics::getAllStatisticForProfile(f.store(), P, month, year, state, order);
        QCOMPARE(s.text(), text);
        QCOMPARE(s.totals, (StatisticFigures { calls, minutes }));
        QCOMPARE(s.report.first().style, StatisticStyle::TotalBold);
        QCOMPARE(s.report.last().style, StatisticStyle::TotalGrey);
        QCOMPARE(CallStatistics::getCallCounterStatisticForProfile(f.store(), P, month, year, state), calls);
        // The time counter returns hours then minutes, e.g. 15 and 10 for 910 min, recombined here
        // into minutes.
        const QList<qint64> time = CallStatistics::getTimeCounterStatisticForProfile(f.store(), P, month, year, state);
        QCOMPARE(time.value(0) * 60 + time.value(1), minutes);
    }

    // The average follows the user's number format; the figure itself stays the same.
    void averageInTheUsersFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("calls");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << QStringLiteral("en_GB") << qint64(15) << qint64(2) << QStringLiteral("7.5");
        QTest::newRow("German") << QStringLiteral("de_DE") << qint64(15) << qint64(2) << QStringLiteral("7,5");
        QTest::newRow("German, no calls") << QStringLiteral("de_DE") << qint64(0) << qint64(0) << QStringLiteral("0,0");
        // 24691/2 = 12345.5, written in German with a dot grouping the thousands and a decimal
        // comma.
        QTest::newRow("German, long calls") << QStringLiteral("de_DE") << qint64(24691) << qint64(2) << QStringLiteral("12.345,5");
    }

    void averageInTheUsersFormat()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, minutes);
        QFETCH(qint64, calls);
        QFETCH(QString, text);
        // The default locale belongs to the whole process; the scope guard restores it even when
        // QCOMPARE returns early.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        QCOMPARE(CallStatistics::averageText(minutes, calls), text);
    }

    // A year without calls yields no rows, no report runs and zero totals.
    void noCallsNoRows()
    {
        CallinglistFixture f;
        fillFixture(f);
        const CallStatistic s = CallStatistics::getPhoneNumberStatisticForProfile(
            f.store(), P, {}, QStringLiteral("1999"), 0, QStringLiteral("callcnt"));
        QVERIFY(s.rows.isEmpty());
        QVERIFY(s.report.isEmpty());
        QCOMPARE(s.totals, StatisticFigures {});
    }

    // Twelve numbers 0300 to 0311 with one call each on twelve different lines: the number list
    // stops at ten rows, while the own-number list returns all twelve.
    void tenOfTwelveNumbersAllOwnNumbers()
    {
        CallinglistFixture f;
        for (int i = 0; i < 12; ++i)
            f.insertCall(1, 1, CallinglistFixture::local(2026, 1, 1 + i), QStringLiteral("03%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("Fon"), QStringLiteral("L%1").arg(i));
        QCOMPARE(CallStatistics::getPhoneNumberStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("callcnt"))
                     .rows.size(),
            10);
        QCOMPARE(
            CallStatistics::getLineStatisticForProfile(f.store(), P, {}, {}, 0, QStringLiteral("callcnt")).rows.size(),
            12);
    }

    // Years are listed oldest first, once each, and only those with calls of location 1; 2012 has
    // only a location 2 call.
    void years()
    {
        CallinglistFixture f;
        f.insertCall(1, 1, CallinglistFixture::local(2013, 5, 1), QStringLiteral("0301"));
        f.insertCall(1, 1, CallinglistFixture::local(2011, 5, 1), QStringLiteral("0301"));
        f.insertCall(1, 1, CallinglistFixture::local(2013, 6, 1), QStringLiteral("0301"));
        f.insertCall(2, 1, CallinglistFixture::local(2012, 6, 1), QStringLiteral("0301"));
        QCOMPARE(CallStatistics::getYearsStatisticForProfile(f.store(), P), strings({ "2011", "2013" }));
    }

    void rowColours()
    {
        // Compares each colour component within 1e-9 and prints the actual values if they differ.
        const auto check = [](int row, double red, double green, double blue) {
            const StatisticColour c = CallStatistics::colourForRow(row);
            QVERIFY2(qAbs(c.red - red) < 1e-9 && qAbs(c.green - green) < 1e-9 && qAbs(c.blue - blue) < 1e-9,
                qPrintable(QStringLiteral("row %1: %2 %3 %4").arg(row).arg(c.red).arg(c.green).arg(c.blue)));
        };
        check(1, 1.0, 0.724, 0.07);
        check(11, 0.469, 0.683, 0.135);
        // For rows 12 and 13 the expected values are written as arithmetic on the row number plus
        // one: 13 for row 12, 14 for row 13.
        check(12, 0.5, 255.0 / 13 / 10 - 1, 0.4);
        check(13, 255.0 / 14 / 10 - 1, 0.5, 0.4);
    }
};

QTEST_MAIN(TestCallStatistics)
#include "tst_callstatistics.moc"
