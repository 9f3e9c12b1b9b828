#include "OutsideText.h"

#include <QTest>

using namespace quorvel;

// Names and numbers from outside lose the characters that turn the direction of what follows.
class TestOutsideText : public QObject
{
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A stored "0301234" with a right-to-left override read as "0304321".
        QTest::newRow("override in a number") << QStringLiteral("030\u202E1234") << QStringLiteral("0301234");
        QTest::newRow("each control") << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef") << QStringLiteral("abcdef");
        QTest::newRow("isolates") << QStringLiteral("\u2066x\u2067y\u2068z\u2069") << QStringLiteral("xyz");
        QTest::newRow("marks") << QStringLiteral("\u200EM\u00FCller\u200F \u061C") << QStringLiteral("M\u00FCller ");
        QTest::newRow("only controls") << QStringLiteral("\u202E\u202E\u2069") << QString();
        // Right-to-left letters stay as they are: the text's own direction is not changed.
        QTest::newRow("hebrew name") << QStringLiteral("\u05D3\u05D5\u05D3 030") << QStringLiteral("\u05D3\u05D5\u05D3 030");
        QTest::newRow("arabic name") << QStringLiteral("\u0645\u062D\u0645\u062F") << QStringLiteral("\u0645\u062D\u0645\u062F");
        QTest::newRow("neighbours kept") << QStringLiteral("\u200D\u2060\u2029\u2070") << QStringLiteral("\u200D\u2060\u2029\u2070");
        QTest::newRow("plain") << QStringLiteral("Anna Schmidt") << QStringLiteral("Anna Schmidt");
        // A NUL ends a C string: the rest of a notification would be cut off at it.
        QTest::newRow("nul in a number") << QString(QStringLiteral("0301") + QChar(0) + QStringLiteral("234 Anna"))
                                         << QStringLiteral("0301234 Anna");
        QTest::newRow("other controls") << QString(QStringLiteral("a") + QChar(0x07) + QStringLiteral("b") + QChar(0x1B)
                + QStringLiteral("c") + QChar(0x7F) + QStringLiteral("d") + QChar(0x0D) + QStringLiteral("x"))
                                        << QStringLiteral("abcdx");
        QTest::newRow("line break and tab kept") << QStringLiteral("a\nb\tc") << QStringLiteral("a\nb\tc");
        QTest::newRow("empty") << QString() << QString();
    }

    void shown()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::shown(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
