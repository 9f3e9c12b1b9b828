/*
 * Tests the RegexAdditions helpers for first capture, any match, all matches and replace-all, and
 * the Regex class with its validity check and time limit. The cases set the matching rules: a dot
 * stops at line ends, and a group that took no part gives no result. A bad pattern matches nothing
 * and logs a warning. A leading ".*" gives the same first match as an ordinary search while
 * staying fast on long inputs, and runaway backtracking ends with no match.
 */
#include "RegexAdditions.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

using namespace quorvel;

class TestRegex : public QObject
{
    Q_OBJECT

private slots:
    // stringByMatching returns the first group of the first match, or no value when nothing
    // matches or the group took no part; a participating empty group gives an empty string.
    void firstCapture()
    {
        const QString server = QStringLiteral("SERVER: FRITZ!Box 7590 UPnP/1.0 AVM FRITZ!Box 7590 154.07.57\r\nST: x");
        QCOMPARE(RegexAdditions::stringByMatching(server, QStringLiteral("SERVER:.*UPnP/1.0 AVM(.*)")).value(),
                 QStringLiteral(" FRITZ!Box 7590 154.07.57"));
        QVERIFY(!RegexAdditions::stringByMatching(QStringLiteral("abc"), QStringLiteral("(x)")).has_value());
        // A group that took no part is no result, unlike an empty match.
        QVERIFY(!RegexAdditions::stringByMatching(QStringLiteral("b"), QStringLiteral("(a)?b")).has_value());
        QCOMPARE(RegexAdditions::stringByMatching(QStringLiteral("b"), QStringLiteral("(a*)b")).value(), QString());
        // The third argument 2 names a group this pattern lacks, so there is no value even though
        // the text matches.
        QVERIFY(!RegexAdditions::stringByMatching(QStringLiteral("ab"), QStringLiteral("(a)b"), 2).has_value());
    }

    void dotDoesNotMatchLineEnds()
    {
        // A plain "\n" stops the dot, so "a.b" fails across it.
        QVERIFY(!RegexAdditions::isMatchedByRegex(QStringLiteral("a\nb"), QStringLiteral("a.b")));
        QVERIFY(RegexAdditions::isMatchedByRegex(QStringLiteral("a-b"), QStringLiteral("a.b")));
    }

    // Each element of arrayOfCaptureComponentsMatchedByRegex is the whole match followed by its
    // groups; the lazy ".*?" keeps each match inside one name tag. componentsMatchedByRegex
    // returns just the whole matches.
    void allMatches()
    {
        const QString text = QStringLiteral("<dir>FRITZ</dir><name>a.pdf</name><name>b.pdf</name>");
        const auto captures = RegexAdditions::arrayOfCaptureComponentsMatchedByRegex(text, QStringLiteral("<name>(.*?)</name>"));
        QCOMPARE(captures.size(), 2);
        QCOMPARE(captures.at(0), (QStringList{QStringLiteral("<name>a.pdf</name>"), QStringLiteral("a.pdf")}));
        QCOMPARE(captures.at(1).at(1), QStringLiteral("b.pdf"));
        QCOMPARE(RegexAdditions::componentsMatchedByRegex(QStringLiteral("a1b22c333"), QStringLiteral("[0-9]+")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("333")}));
    }

    void replaceAll()
    {
        // "$1" in the replacement is the first group and "%" is literal, so a doubled letter
        // collapses to "%" plus the letter: "ll" in Mueller becomes "%l", while Meier has no
        // doubled letter and stays unchanged.
        QCOMPARE(RegexAdditions::stringByReplacingOccurrencesOfRegex(QStringLiteral("Meier"), QStringLiteral("([a-zA-Z])\\1+"),
                                                                     QStringLiteral("%$1")),
                 QStringLiteral("Meier"));
        QCOMPARE(RegexAdditions::stringByReplacingOccurrencesOfRegex(QStringLiteral("Mueller"), QStringLiteral("([a-zA-Z])\\1+"),
                                                                     QStringLiteral("%$1")),
                 QStringLiteral("Mue%ler"));
        QCOMPARE(RegexAdditions::stringByReplacingOccurrencesOfRegex(QStringLiteral("no match"), QStringLiteral("x+"), QStringLiteral("y")),
                 QStringLiteral("no match"));
    }

    void badPatternMatchesNothing()
    {
        // Must be set before the constructor that logs the warning; the pattern argument matches
        // any message containing "bad pattern".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bad pattern")));
        Regex bad(QStringLiteral("(unclosed"));
        // An invalid pattern matches nothing, not even its own text, and replaceAll returns the
        // input unchanged.
        QVERIFY(!bad.isValid());
        QVERIFY(!bad.matches(QStringLiteral("(unclosed")));
        QCOMPARE(bad.replaceAll(QStringLiteral("text"), QStringLiteral("x")), QStringLiteral("text"));
    }

    // A leading ".*" is matched from line starts only: the first match must not change.
    void leadingDotStarFirstMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected"); // null: no match

        // A null expected string means no match, while an empty non-null one means an empty
        // capture, so QString() and QStringLiteral("") differ in these rows.
        const QString sid = QStringLiteral(".*<SID>(.*)</SID>.*");
        QTest::newRow("one line") << QStringLiteral("x<SID>ab</SID>y") << sid << QStringLiteral("ab");
        // The match may start on a later line; there the greedy ".*" skips to the last "<SID>" on
        // that line.
        QTest::newRow("later line") << QStringLiteral("a\nb<SID>\n<SID>cd</SID>") << sid << QStringLiteral("cd");
        QTest::newRow("last opening, last closing on the line")
            << QStringLiteral("<SID>a</SID><SID>b</SID>") << sid << QStringLiteral("b");
        QTest::newRow("greedy to the last closing") << QStringLiteral("<SID>a</SID>b</SID>") << sid
                                                    << QStringLiteral("a</SID>b");
        // "\r\n" splits the tag, and the dot stops at both characters, so there is no match.
        QTest::newRow("tag split over lines") << QStringLiteral("<SID>a\r\nb</SID>") << sid << QString();
        QTest::newRow("unclosed") << QStringLiteral("<SID>abc") << sid << QString();
        QTest::newRow("empty capture") << QStringLiteral("<SID></SID>") << sid << QStringLiteral("");
        // U+2028 also ends a line, so the match can start after it.
        QTest::newRow("line ends at U+2028") << QStringLiteral("x\u2028<SID>1</SID>") << sid << QStringLiteral("1");
        // "$" matches only at the end of the text here, giving "2" rather than "1".
        QTest::newRow("end anchor") << QStringLiteral("a1\nb2") << QStringLiteral(".*([0-9])$") << QStringLiteral("2");
        // The leading ".*" belongs only to the first alternative, so "(b)" still matches on its
        // own.
        QTest::newRow("alternatives") << QStringLiteral("xb") << QStringLiteral(".*a|(b)") << QStringLiteral("b");
        QTest::newRow("lazy") << QStringLiteral("<a>1</a><a>2</a>") << QStringLiteral(".*?<a>(.*?)</a>")
                              << QStringLiteral("1");
    }

    void leadingDotStarFirstMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // isMatchedByRegex must agree with stringByMatching on whether there is a match.
        const std::optional<QString> found = RegexAdditions::stringByMatching(text, pattern);
        QCOMPARE(found.has_value(), !expected.isNull());
        if (found)
            QCOMPARE(*found, expected);
        QCOMPARE(RegexAdditions::isMatchedByRegex(text, pattern), !expected.isNull());
    }

    // The router answer patterns on an answer whose tag never closes, and on a call list with the
    // tag on its last line: each used to take seconds.
    void routerPatternsOnLongAnswers()
    {
        // Patterns run against a 40,000-character unclosed tail, where each must fail, and against
        // a 20,000-line list with the tag on its last line, where the SID must still be found.
        const QStringList patterns = { QStringLiteral(".*<SID>(.*)</SID>.*"),
            QStringLiteral(".*<Challenge>(.*)</Challenge>.*"), QStringLiteral(".*<errorCode>(.*)</errorCode>.*"),
            QStringLiteral(".*/html/(.*)/menus/.*"), QStringLiteral(".*value=\"(.*).csv\".*") };
        const QString unclosed = QStringLiteral("<SID><Challenge><errorCode>/html/value=\"")
            + QString(40'000, QLatin1Char('a'));
        QString callList;
        for (int i = 0; i < 20'000; ++i)
            callList += QStringLiteral("1;01.01.24 10:00;Name;0301234567;Telefon;0301234;0:05\n");
        callList += QStringLiteral("<SID>0123456789abcdef</SID>\n");

        QElapsedTimer timer;
        timer.start();
        for (const QString &pattern : patterns)
            QVERIFY(!RegexAdditions::stringByMatching(unclosed, pattern).has_value());
        QCOMPARE(RegexAdditions::stringByMatching(callList, patterns.first()), QStringLiteral("0123456789abcdef"));
        // Only a hang fails here (about 20 ms is normal); bench_longinputs keeps the speed in view.
        QVERIFY2(timer.elapsed() < 20'000, qPrintable(QString::number(timer.elapsed())));
    }

    void timeLimitStopsRunawayPattern()
    {
        // Catastrophic backtracking: without a limit this runs for ages.
        Regex slow(QStringLiteral("^(a+)+$"), 1);
        // Forty "a" then "!" forces the nested quantifier to try every split of the run before
        // failing.
        const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('!');
        QVERIFY(!slow.matches(text));
        // allMatches also stops at the limit and returns an empty list.
        QVERIFY(slow.allMatches(text).isEmpty());
        // Without a limit of its own a match gets one that grows with the text.
        QTest::ignoreMessage(QtWarningMsg, "match ran out of time");
        QVERIFY(!RegexAdditions::isMatchedByRegex(text, QStringLiteral("^(a+)+$")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
