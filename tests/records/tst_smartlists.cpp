/*
 * Tests the smart lists of the call store: named lists of rules, saved per profile, that select
 * calls for a list view. Each rule is a triple of column code, operator code and value. fill
 * writes six calls and four caller names around a fixed now, which ManualClock and ScopedClock
 * inject, so the date rules give stable results. select saves the rules as a new list, loads that
 * list through getCallerlistForProfile, reads the numbers of its rows and checks them against the
 * list's own counter. Values holding quotes, % or _ must match literally, and the other tests
 * cover storing, reading, changing and deleting lists.
 */
#include "CallinglistFixture.h"
#include "Clock.h"
#include "QVCallinglist.h"
#include "SmartListConditions.h"

#include <QTest>

#include <algorithm>

using namespace quorvel;
using quorvel::testing::CallinglistFixture;
using quorvel::testing::strings;

// Lets QList<SmartCondition> serve as a column type of the data-driven test.
Q_DECLARE_METATYPE(QList<quorvel::SmartCondition>)

namespace {

// The profile whose lists are tested. Profile 2 holds a call and a list that must never show up
// here.
const QString profile = QStringLiteral("1");

// Takes the list by value and returns it sorted, so that result and expectation compare regardless
// of row order.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class TestSmartLists : public QObject
{
    Q_OBJECT

private:
    // Now is 15 June 2025, noon. Calls A to E of profile 1 (numbers 0301 to 0305), F of profile 2.
    void fill(CallinglistFixture &fixture)
    {
        using F = CallinglistFixture;
        // The second argument of insertCall is the call type. By the expectations below, 1 is
        // incoming, 2 is missed and 3 is outgoing.
        fixture.insertCall(1, 1, F::local(2025, 6, 15, 9, 0), QStringLiteral("0301"), QStringLiteral("Fon 1"),
            QStringLiteral("5551"), QStringLiteral("0:05"));
        fixture.insertCall(1, 2, F::local(2025, 6, 14, 20, 0), QStringLiteral("0302"), QStringLiteral("Küche"),
            QStringLiteral("5552"), QStringLiteral("0:00"));
        // Current firmware writes the kind of the line in front of the own number.
        fixture.insertCall(1, 3, F::local(2025, 6, 13, 10, 0), QStringLiteral("0303"), QStringLiteral("Fon 1"),
            QStringLiteral("Internet: 5551"), QStringLiteral("1:10"));
        fixture.insertCall(1, 1, F::local(2025, 5, 5, 10, 0), QStringLiteral("0304"), QStringLiteral("Büro"),
            QStringLiteral("5553"), QStringLiteral("0:02"));
        fixture.insertCall(1, 3, F::local(2024, 6, 5, 10, 0), QStringLiteral("0305"), QStringLiteral("Fon 1"),
            QStringLiteral("5551"), QStringLiteral("0:01"));
        // A profile 2 call to 0301 on the same day. "today" still returns 0301 only once, which
        // shows that each list keeps to its own profile.
        fixture.insertCall(2, 1, F::local(2025, 6, 15, 10, 0), QStringLiteral("0301"));
        // Only 0301, 0302, 0304 and 0305 get caller names, and 0303 stays unnamed. The quote and
        // the % in the names test literal matching.
        fixture.insertCaller(QStringLiteral("0301"), QStringLiteral("Anna O'Brien"));
        fixture.insertCaller(QStringLiteral("0302"), QStringLiteral("100% Meyer"));
        fixture.insertCaller(QStringLiteral("0304"), QStringLiteral("Meyer"));
        fixture.insertCaller(QStringLiteral("0305"), QStringLiteral("O'Brien"));
    }

    QStringList select(CallinglistFixture &fixture, const QList<SmartCondition> &rules)
    {
        QVCallinglist &store = fixture.store();
        // Every call adds another list, so its position is looked up among all lists of the
        // profile. The view index is CallListFirstSmartList plus that position.
        const qint64 id = store.insertSmartList(profile, QStringLiteral("Test"), rules);
        const int position = static_cast<int>(store.getAllSmartListIDsForProfile(profile).indexOf(id));
        store.getCallerlistForProfile(profile, CallListFirstSmartList + position, {}, {}, {}, {}, 0);
        QStringList numbers;
        for (const CallinglistItem &item : store.csvList()) {
            // csvList mixes day headers with call rows, and only the call rows carry a number.
            if (!isDayHeader(item))
                numbers << std::get<CallinglistRow>(item).phoneNumber;
        }
        // The count of the list agrees with its rows.
        const qint64 count = store.getSmartCallsCounterFromListForProfile(profile, id);
        if (count != numbers.size())
            qWarning() << "count" << count << "differs from the rows" << numbers;
        // On a mismatch a marker list is returned instead of the numbers, so QCOMPARE fails with a
        // readable value.
        return count == numbers.size() ? sorted(numbers) : QStringList { QStringLiteral("count mismatch") };
    }

private slots:
    void rules_data()
    {
        // Going by the rows below, columns are 0 date, 1 name, 2 number, 3 extension, 4 line, 5
        // duration and 6 call state. For the text columns, operators are 0 is, 1 is not, 2
        // contains and 3 does not contain.
        QTest::addColumn<QList<SmartCondition>>("rules");
        QTest::addColumn<QStringList>("expected");
        using L = QList<SmartCondition>;
        const QString e;
        // Date column.
        QTest::newRow("today") << L { { 0, 0, e } } << strings({ "0301" });
        // Now is June 2025, so the June 2024 call counts too, while the May call does not.
        QTest::newRow("this month, any year") << L { { 0, 1, e } } << strings({ "0301", "0302", "0303", "0305" });
        QTest::newRow("this year") << L { { 0, 2, e } } << strings({ "0301", "0302", "0303", "0304" });
        QTest::newRow("day is 05") << L { { 0, 3, QStringLiteral("05") } } << strings({ "0304", "0305" });
        // Day and month values are compared as two-digit text, so "5" matches neither 05 May nor
        // 05 June.
        QTest::newRow("day is 5 (two digits needed)") << L { { 0, 3, QStringLiteral("5") } } << strings({});
        QTest::newRow("month is 05") << L { { 0, 4, QStringLiteral("05") } } << strings({ "0304" });
        QTest::newRow("month is 5") << L { { 0, 4, QStringLiteral("5") } } << strings({});
        QTest::newRow("year is 2024") << L { { 0, 5, QStringLiteral("2024") } } << strings({ "0305" });
        QTest::newRow("day with quote") << L { { 0, 3, QStringLiteral("0'5") } } << strings({});
        // At noon on 15 June, three days reach the calls of 15, 14 and 13 June. One day still
        // reaches 14 June at 20:00.
        QTest::newRow("last 3 days") << L { { 0, 6, QStringLiteral("3") } } << strings({ "0301", "0302", "0303" });
        QTest::newRow("last 1 day") << L { { 0, 6, QStringLiteral("1") } } << strings({ "0301", "0302" });
        // A value that is not a number selects nothing and is not read as SQL.
        QTest::newRow("last days unreadable") << L { { 0, 6, QStringLiteral("x' OR 1=1 --") } } << strings({});
        QTest::newRow("0 days ago") << L { { 0, 7, QStringLiteral("0") } } << strings({ "0301" });
        QTest::newRow("1 day ago") << L { { 0, 7, QStringLiteral("1") } } << strings({ "0302" });
        QTest::newRow("2 days ago") << L { { 0, 7, QStringLiteral("2") } } << strings({ "0303" });
        // Two days-ago rules select calls that match either one. Other rules must all hold, as
        // "name and state" shows.
        QTest::newRow("1 or 2 days ago") << L { { 0, 7, QStringLiteral("1") }, { 0, 7, QStringLiteral("2") } }
                                         << strings({ "0302", "0303" });
        // Text columns.
        QTest::newRow("name is") << L { { 1, 0, QStringLiteral("Meyer") } } << strings({ "0304" });
        QTest::newRow("name is with quote") << L { { 1, 0, QStringLiteral("Anna O'Brien") } } << strings({ "0301" });
        // 0303 has no caller name, so it matches no name rule, not even "is not".
        QTest::newRow("name is not (unnamed never match)")
            << L { { 1, 1, QStringLiteral("Meyer") } } << strings({ "0301", "0302", "0305" });
        QTest::newRow("name contains") << L { { 1, 2, QStringLiteral("Meyer") } } << strings({ "0302", "0304" });
        QTest::newRow("name contains quote")
            << L { { 1, 2, QStringLiteral("O'Brien") } } << strings({ "0301", "0305" });
        QTest::newRow("name contains 100%") << L { { 1, 2, QStringLiteral("100%") } } << strings({ "0302" });
        // % and _ match as plain characters, not as LIKE wildcards. % appears only in "100%
        // Meyer", and no name holds _.
        QTest::newRow("name contains %") << L { { 1, 2, QStringLiteral("%") } } << strings({ "0302" });
        QTest::newRow("name contains _") << L { { 1, 2, QStringLiteral("_") } } << strings({});
        QTest::newRow("name does not contain")
            << L { { 1, 3, QStringLiteral("Meyer") } } << strings({ "0301", "0305" });
        QTest::newRow("number is") << L { { 2, 0, QStringLiteral("0303") } } << strings({ "0303" });
        QTest::newRow("number is injection") << L { { 2, 0, QStringLiteral("0303' OR '1'='1") } } << strings({});
        QTest::newRow("number contains") << L { { 2, 2, QStringLiteral("030") } }
                                         << strings({ "0301", "0302", "0303", "0304", "0305" });
        QTest::newRow("number does not contain")
            << L { { 2, 3, QStringLiteral("0301") } } << strings({ "0302", "0303", "0304", "0305" });
        QTest::newRow("extension is") << L { { 3, 0, QStringLiteral("Küche") } } << strings({ "0302" });
        QTest::newRow("extension is not") << L { { 3, 1, QStringLiteral("Fon 1") } } << strings({ "0302", "0304" });
        QTest::newRow("extension contains")
            << L { { 3, 2, QStringLiteral("on") } } << strings({ "0301", "0303", "0305" });
        QTest::newRow("line is") << L { { 4, 0, QStringLiteral("5553") } } << strings({ "0304" });
        // The line matches with or without the "Internet: " kind in front, both in the rule and in
        // the stored value.
        QTest::newRow("line is, with or without the kind of line")
            << L { { 4, 0, QStringLiteral("5551") } } << strings({ "0301", "0303", "0305" });
        QTest::newRow("line is, given with the kind of line")
            << L { { 4, 0, QStringLiteral("Internet: 5551") } } << strings({ "0301", "0303", "0305" });
        QTest::newRow("line is not") << L { { 4, 1, QStringLiteral("5551") } } << strings({ "0302", "0304" });
        QTest::newRow("line contains the kind of line")
            << L { { 4, 2, QStringLiteral("Internet") } } << strings({ "0303" });
        QTest::newRow("line contains") << L { { 4, 2, QStringLiteral("5551") } } << strings({ "0301", "0303", "0305" });
        QTest::newRow("line does not contain") << L { { 4, 3, QStringLiteral("5551") } } << strings({ "0302", "0304" });
        QTest::newRow("duration is") << L { { 5, 0, QStringLiteral("0:00") } } << strings({ "0302" });
        // "1:" appears only in the 1:10 duration.
        QTest::newRow("duration contains") << L { { 5, 2, QStringLiteral("1:") } } << strings({ "0303" });
        // Call state column.
        QTest::newRow("incoming") << L { { 6, 0, e } } << strings({ "0301", "0304" });
        QTest::newRow("outgoing") << L { { 6, 1, e } } << strings({ "0303", "0305" });
        QTest::newRow("missed") << L { { 6, 2, e } } << strings({ "0302" });
        // Combinations and odd lists.
        QTest::newRow("name and state") << L { { 1, 2, QStringLiteral("Meyer") }, { 6, 0, e } } << strings({ "0304" });
        // An empty rule list keeps every call of the profile.
        QTest::newRow("no rules: all calls") << L {} << strings({ "0301", "0302", "0303", "0304", "0305" });
        // Rules with an unknown column or operator are skipped, which leaves only the missed-call
        // rule.
        QTest::newRow("unknown codes are ignored")
            << L { { 9, 0, QStringLiteral("x") }, { 1, 8, QStringLiteral("x") }, { 6, 2, e } } << strings({ "0302" });
    }

    void rules()
    {
        QFETCH(QList<SmartCondition>, rules);
        QFETCH(QStringList, expected);
        // The injected clock fixes now for the store's date rules for as long as scoped lives.
        ManualClock clock(CallinglistFixture::local(2025, 6, 15, 12, 0));
        ScopedClock scoped(&clock);
        CallinglistFixture fixture;
        fill(fixture);
        QCOMPARE(select(fixture, rules), sorted(expected));
        // Selecting writes no caller rows, so the four from fill remain.
        QCOMPARE(fixture.count(QStringLiteral("SELECT count(*) FROM caller")), 4);
    }

    void todayFollowsTheInjectedClock()
    {
        // One minute before midnight the 09:00 call is still today. One minute after midnight,
        // nothing is.
        ManualClock clock(CallinglistFixture::local(2025, 6, 15, 23, 59));
        ScopedClock scoped(&clock);
        CallinglistFixture fixture;
        fill(fixture);
        QCOMPARE(select(fixture, { { 0, 0, QString() } }), strings({ "0301" }));
        clock.set(CallinglistFixture::local(2025, 6, 16, 0, 1));
        QCOMPARE(select(fixture, { { 0, 0, QString() } }), strings({}));
        // At midnight on 14 June, "today" is that day's 20:00 call, and one day ago is 13 June.
        clock.set(CallinglistFixture::local(2025, 6, 14, 0, 0));
        QCOMPARE(select(fixture, { { 0, 0, QString() } }), strings({ "0302" }));
        QCOMPARE(select(fixture, { { 0, 7, QStringLiteral("1") } }), strings({ "0303" }));
    }

    void newRuleSelectsTheNewCalls()
    {
        ManualClock clock(CallinglistFixture::local(2025, 6, 15, 12, 0));
        ScopedClock scoped(&clock);
        CallinglistFixture fixture;
        fill(fixture);
        // None of fill's calls meets this state rule. The call added at 11:00 does, and the
        // store's own new-calls list counts it too.
        QCOMPARE(select(fixture, { { 6, 3, QString() } }), strings({}));
        fixture.insertCall(1, 2, CallinglistFixture::local(2025, 6, 15, 11, 0), QStringLiteral("0306"));
        QCOMPARE(select(fixture, { { 6, 3, QString() } }), strings({ "0306" }));
        fixture.store().getCallerlistForProfile(profile, CallListNewCalls, {}, {}, {}, {}, 0);
        QCOMPARE(fixture.store().currentListCounter(), 1);
    }

    void daysAgoRulesAreAlternatives()
    {
        const SqlFragment condition
            = SmartListConditions::conditionFor({ { 0, 7, QStringLiteral("1") }, { 0, 7, QStringLiteral("2") } }, 0, 0);
        // The fragment is appended to a query. It starts with AND and wraps its alternatives in
        // brackets, so the OR stays inside them under SQL precedence.
        QVERIFY(condition.sql.startsWith(QLatin1String(" AND ( ")));
        QVERIFY(condition.sql.endsWith(QLatin1String(" ) ")));
        QCOMPARE(condition.sql.count(QLatin1String(" OR ")), 1);
        // The day counts are not written into the SQL as quoted text. They travel in values, which
        // holds eight bound values for the two rules.
        QVERIFY(!condition.sql.contains(u'\'' + QStringLiteral("1")));
        QCOMPARE(condition.values.size(), 8);
        // No rules give an empty fragment, so nothing is added to the query.
        QVERIFY(SmartListConditions::conditionFor({}, 0, 0).isEmpty());
    }

    void storedListsAndRules()
    {
        CallinglistFixture fixture;
        QVCallinglist &store = fixture.store();
        // The quote in the name and the text value "7" of the last-days rule must both round-trip
        // unchanged.
        const QList<SmartCondition> rules = { { 1, 2, QStringLiteral("O'Brien") }, { 0, 6, QStringLiteral("7") } };
        const qint64 first = store.insertSmartList(profile, QStringLiteral("Heute"), { { 0, 0, QString() } });
        const qint64 second = store.insertSmartList(profile, QStringLiteral("O'Brien's"), rules);
        // A list of profile 2 must not appear among profile 1's lists.
        store.insertSmartList(QStringLiteral("2"), QStringLiteral("Other"), {});
        // Ids grow with each insert.
        QVERIFY(first > 0 && second > first);

        QCOMPARE(store.getAllSmartListIDsForProfile(profile), (QList<qint64> { first, second }));
        QCOMPARE(store.getAllSmartListNamesForProfile(profile), strings({ "Heute", "O'Brien's" }));
        // getSmartListForProfile takes a position among the profile's lists. 1 is the second list,
        // -1 gives the first, and 2 is past the end and gives an invalid row.
        QCOMPARE(store.getSmartListForProfile(profile, 1), (SmartListRow { second, QStringLiteral("O'Brien's") }));
        QCOMPARE(store.getSmartListForProfile(profile, -1), (SmartListRow { first, QStringLiteral("Heute") }));
        QVERIFY(!store.getSmartListForProfile(profile, 2).isValid());
        QCOMPARE(store.getSmartConditionsForID(second), rules);

        const QList<SmartCondition> changed
            = { { 6, 2, QString() }, { 2, 0, QStringLiteral("0'1") }, { 3, 3, QStringLiteral("%") } };
        store.updateSmartListForProfile(profile, QStringLiteral("Changed"), changed, second);
        QCOMPARE(store.getSmartConditionsForID(second), changed);
        QCOMPARE(store.getSmartListForProfile(profile, 1).name, QStringLiteral("Changed"));

        // Deleting removes the list together with its rules and its search string.
        store.deleteSmartListForID(first, 8);
        QCOMPARE(store.getAllSmartListIDsForProfile(profile), QList<qint64> { second });
        QVERIFY(store.getSmartConditionsForID(first).isEmpty());
        QVERIFY(store.getConditionSearchStringForID(first).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSmartLists)
#include "tst_smartlists.moc"
