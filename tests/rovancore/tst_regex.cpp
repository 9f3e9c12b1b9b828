#include "RegexAdditions.h"

#include <QTest>

using namespace quorvel;

class TestRegex : public QObject
{
    Q_OBJECT

private slots:
    void firstCapture()
    {
        const QString server = QStringLiteral("SERVER: FRITZ!Box 7590 UPnP/1.0 AVM FRITZ!Box 7590 154.07.57\r\nST: x");
        QCOMPARE(RegexAdditions::stringByMatching(server, QStringLiteral("SERVER:.*UPnP/1.0 AVM(.*)")).value(),
                 QStringLiteral(" FRITZ!Box 7590 154.07.57"));
        QVERIFY(!RegexAdditions::stringByMatching(QStringLiteral("abc"), QStringLiteral("(x)")).has_value());
        // A group that took no part is no result, unlike an empty match.
        QVERIFY(!RegexAdditions::stringByMatching(QStringLiteral("b"), QStringLiteral("(a)?b")).has_value());
        QCOMPARE(RegexAdditions::stringByMatching(QStringLiteral("b"), QStringLiteral("(a*)b")).value(), QString());
        QVERIFY(!RegexAdditions::stringByMatching(QStringLiteral("ab"), QStringLiteral("(a)b"), 2).has_value());
    }

    void dotDoesNotMatchLineEnds()
    {
        QVERIFY(!RegexAdditions::isMatchedByRegex(QStringLiteral("a\nb"), QStringLiteral("a.b")));
        QVERIFY(RegexAdditions::isMatchedByRegex(QStringLiteral("a-b"), QStringLiteral("a.b")));
    }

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
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bad pattern")));
        Regex bad(QStringLiteral("(unclosed"));
        QVERIFY(!bad.isValid());
        QVERIFY(!bad.matches(QStringLiteral("(unclosed")));
        QCOMPARE(bad.replaceAll(QStringLiteral("text"), QStringLiteral("x")), QStringLiteral("text"));
    }

    void timeLimitStopsRunawayPattern()
    {
        // Catastrophic backtracking: without a limit this runs for ages.
        Regex slow(QStringLiteral("^(a+)+$"), 1);
        const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('!');
        QVERIFY(!slow.matches(text));
        QVERIFY(slow.allMatches(text).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
