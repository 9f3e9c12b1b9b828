/*
 * Checks methods::cleanNumber, which strips formatting from a telephone number and rewrites its
 * leading international and country prefixes. Prefixes are either passed in directly or taken from
 * the current location. The table rows give an international prefix, a country code, an input and
 * the expected result. The last slot sets a current location on the shared preferences manager and
 * clears it again.
 */
#include "QVPreferencesManager.h"
#include "methods.h"

#include <QTest>

using namespace quorvel;

class TestCleanNumber : public QObject
{
    Q_OBJECT

private slots:
    void cleanNumber_data()
    {
        QTest::addColumn<QString>("international");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // These are the prefixes most rows use. The rows near the end blank one or both of them.
        const QString i = QStringLiteral("00");
        const QString c = QStringLiteral("49");
        // Spaces, brackets and dashes are removed, a leading plus becomes the international
        // prefix, and the own country code after it becomes a single 0. So "+49 (30) 123-456"
        // becomes "004930123456" and then "030123456".
        QTest::newRow("plus, brackets, dashes") << i << c << "+49 (30) 123-456"
                                                << "030123456";
        QTest::newRow("own country") << i << c << "0049 30 123456"
                                     << "030123456";
        // A foreign country code keeps the international prefix, so "+43" turns into "0043".
        QTest::newRow("foreign country") << i << c << "+43 1 234"
                                         << "00431234";
        // Star codes are left as typed: "**610" keeps both stars, and "*31#..." below keeps its
        // hash and digits.
        QTest::newRow("internal call") << i << c << "**610"
                                       << "**610";
        QTest::newRow("hidden number") << i << c << "*31#0301234"
                                       << "*31#0301234";
        QTest::newRow("slash and dots") << i << c << "030/12 34.56"
                                        << "030123456";
        QTest::newRow("empty") << i << c << ""
                               << "";
        QTest::newRow("only removed characters") << i << c << "(-) ./"
                                                 << "";
        // With nothing after the country code, only its replacement 0 remains.
        QTest::newRow("country code alone") << i << c << "0049"
                                            << "0";
        // Only a plus at the very start is rewritten. One further in is kept.
        QTest::newRow("plus elsewhere stays") << i << c << "030+1"
                                              << "030+1";
        // Letters are not removed. Only the space goes.
        QTest::newRow("letters stay") << i << c << "0800 FLOWERS"
                                      << "0800FLOWERS";
        // New locations have empty prefixes: the steps that need one are skipped.
        QTest::newRow("no prefixes, internal call") << ""
                                                    << ""
                                                    << "**610"
                                                    << "**610";
        // Without an international prefix the leading plus is kept and only formatting is
        // stripped.
        QTest::newRow("no prefixes, plus") << ""
                                           << ""
                                           << "+49 30 1"
                                           << "+49301";
        QTest::newRow("no prefixes, national") << ""
                                               << ""
                                               << "030 123"
                                               << "030123";
        // With only the international prefix set, a plus is rewritten to "00", but no country code
        // is turned into 0.
        QTest::newRow("no country code") << i << ""
                                         << "+49 30 1"
                                         << "0049301";
        // Without an international prefix nothing marks the country code, so the leading 49 stays.
        QTest::newRow("no international prefix") << "" << c << "49 30 1"
                                                 << "49301";
    }

    void cleanNumber()
    {
        QFETCH(QString, international);
        QFETCH(QString, country);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(methods::cleanNumber(input, international, country), expected);
    }

    void usesTheCurrentLocationsPrefixes()
    {
        // Before this slot installs a location, the one-argument call keeps the plus, as with
        // empty prefixes.
        QCOMPARE(methods::cleanNumber(QStringLiteral("+49 30 1")), QStringLiteral("+49301"));
        auto prefs = QVPreferences::initWithProfileID(1);
        // Of the four prefixes, the first two act as international prefix and country code in the
        // results below. The other two do not show in these results.
        prefs->setPrefixis({ QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30") });
        QVPreferencesManager::sharedManager().setCurrentPreferences(prefs);
        QCOMPARE(methods::cleanNumber(QStringLiteral("+49 30 1")), QStringLiteral("0301"));
        QCOMPARE(methods::cleanNumber(QStringLiteral("+1 555")), QStringLiteral("001555"));
        // Leaves the manager with no current location once the slot ends.
        QVPreferencesManager::sharedManager().setCurrentPreferences(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestCleanNumber)
#include "tst_cleannumber.moc"
