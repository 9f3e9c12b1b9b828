/*
 * Data-driven Qt Test checks of the static text helpers in SearchingAdditions: phone number
 * normalising, substring search, character-set replacement and entity unescaping. Each _data slot
 * fills an input/expected table, and its paired slot fetches one row at a time and compares the
 * helper's result; containsString and the set replacement are checked inline without a table.
 */
#include "SearchingAdditions.h"

#include <QTest>

using namespace quorvel;

class TestSearchingAdditions : public QObject
{
    Q_OBJECT

private slots:
    void unifiedPhoneNumber_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("brackets and dashes") << "+49 (30) 1234-5" << "+493012345";
        // Letters map to keypad digits: C, A, L, L become 2, 2, 5, 5, so CALL turns into 2255 and
        // the dashes vanish.
        QTest::newRow("vanity number") << "1-800-CALL" << "18002255";
        QTest::newRow("letters before first digit dropped") << "abc123" << "123";
        // A leading "int" is kept in lowercase even when written "Int." with a dot; the dot and
        // space are dropped and FLOWERS maps to 3569377.
        QTest::newRow("int prefix kept") << "Int. 0800-FLOWERS" << "int08003569377";
        QTest::newRow("only int") << "int" << "int";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("star and hash") << "**610 #" << "**610#";
        QTest::newRow("every keypad letter")
            << "0abcdefghijklmnopqrstuvwxyz" << "022233344455566677778889999";
        QTest::newRow("letters beyond a-z dropped") << "0äß1" << "01";
        // Only a leading "int" is special: here i, n and t map to 4, 6 and 8 behind the 0.
        QTest::newRow("int not at start is plain letters") << "0int" << "0468";
    }

    void unifiedPhoneNumber()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(SearchingAdditions::unifiedPhoneNumber(input), expected);
    }

    void containsString()
    {
        // A null needle never matches, not even inside a null haystack; the optional third
        // argument turns on case-insensitive matching.
        QVERIFY(!SearchingAdditions::containsString(QStringLiteral("abc"), QString()));
        QVERIFY(!SearchingAdditions::containsString(QString(), QString()));
        QVERIFY(SearchingAdditions::containsString(QStringLiteral("Hello"), QStringLiteral("ell")));
        QVERIFY(!SearchingAdditions::containsString(QStringLiteral("Hello"), QStringLiteral("ELL")));
        QVERIFY(SearchingAdditions::containsString(QStringLiteral("Hello"), QStringLiteral("ELL"), true));
    }

    void replacingCharactersInSet()
    {
        const QString text = QStringLiteral(" a\u20ac b");
        QCOMPARE(SearchingAdditions::stringByReplacingCharactersInSet(text, CharacterSet::aboveLatin1(), QStringLiteral(".")),
                 QStringLiteral(" a. b"));
        // Inverting the digit set and replacing with an empty string strips everything except the
        // digits.
        QCOMPARE(SearchingAdditions::stringByReplacingCharactersInSet(QStringLiteral("+49 (30) 12-3"),
                                                                      CharacterSet::decimalDigits().inverted(), QString()),
                 QStringLiteral("4930123"));
        // The replacement may be longer than one character: each '-' becomes "--".
        QCOMPARE(SearchingAdditions::stringByReplacingCharactersInSet(QStringLiteral("a-b"), CharacterSet::fromCharacters(QStringLiteral("-")),
                                                                      QStringLiteral("--")),
                 QStringLiteral("a--b"));
    }

    void unescapingEntities_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << "M&uuml;ller &amp; S&ouml;hne &lt;GmbH&gt;" << "Müller & Söhne <GmbH>";
        // Decimal &#77; gives 'M' and hexadecimal &#x61; gives 'a'.
        QTest::newRow("numeric") << "&#77;&#x61;x" << "Max";
        QTest::newRow("unknown stays") << "a &bogus; b" << "a &bogus; b";
        QTest::newRow("lone ampersand") << "Tom & Jerry" << "Tom & Jerry";
        // A numeric reference to a surrogate code point is left as written instead of being
        // decoded.
        QTest::newRow("surrogate code rejected") << "&#xD800;" << "&#xD800;";
    }

    void unescapingEntities()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // uuml and ouml come only from this extra table; amp, lt and gt are resolved without it.
        const QHash<QString, QString> extra{{QStringLiteral("uuml"), QStringLiteral("ü")},
                                            {QStringLiteral("ouml"), QStringLiteral("ö")}};
        QCOMPARE(SearchingAdditions::stringByUnescapingEntities(input, extra), expected);
    }
};

// Runs the slots under a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSearchingAdditions)
#include "tst_searchingadditions.moc"
