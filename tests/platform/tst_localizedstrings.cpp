/*
 * Tests LocalizedStrings: lookups in the chosen language's table with English as the fallback, an
 * unknown key coming back as itself, plural forms, and the default locale deciding when no
 * language is chosen. Two tests read the source JSON files through table() and compare them with
 * the built-in tables, checking key parity and exact text. cleanup() clears the chosen language
 * and restores the C locale after every test, so no row inherits another's setting.
 */
#include "LocalizedStrings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

namespace LocalizedStrings = quorvel::LocalizedStrings;

class TestLocalizedStrings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // An empty language means none is chosen, so the default locale decides, as
        // withoutAChosenLanguageTheDefaultLocaleDecidesEachTime relies on.
        LocalizedStrings::setLanguage(QString());
        QLocale::setDefault(QLocale::c());
    }

    void lookupOrder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("german table") << "de" << "UnkownFirmware" << "Unbekanntes Modell";
        QTest::newRow("english table") << "en" << "UnkownFirmware" << "Unknown model";
        QTest::newRow("no table falls back to english") << "fr" << "UnkownFirmware" << "Unknown model";
        QTest::newRow("unknown key is itself") << "de" << "noSuchKey" << "noSuchKey";
    }

    void lookupOrder()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LocalizedStrings::setLanguage(language);
        QCOMPARE(LocalizedStrings::lookup(key), expected);
    }

    void pluralForms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en 0") << "en" << qint64(0) << "0 matches";
        QTest::newRow("en 1") << "en" << qint64(1) << "1 match";
        QTest::newRow("en 2") << "en" << qint64(2) << "2 matches";
        QTest::newRow("de 1") << "de" << qint64(1) << "1 Treffer";
        // 21 gives the same form as 1 in German, while English uses the plural for 0 and 2.
        QTest::newRow("de 21") << "de" << qint64(21) << "21 Treffer";
        QTest::newRow("no table falls back to english") << "fr" << qint64(1) << "1 match";
    }

    void pluralForms()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        LocalizedStrings::setLanguage(language);
        QCOMPARE(LocalizedStrings::plural(QStringLiteral("matchCount"), count), expected);
    }

    void withoutAChosenLanguageTheDefaultLocaleDecidesEachTime()
    {
        const QList<std::pair<QLocale, QString>> steps {
            { QLocale(QLocale::German, QLocale::Austria), QStringLiteral("Unbekanntes Modell") },
            { QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("Unknown model") },
            { QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Unbekanntes Modell") },
            { QLocale(QLocale::French, QLocale::France), QStringLiteral("Unknown model") },
        };
        for (const auto &[locale, expected] : steps) {
            QLocale::setDefault(locale);
            // language() must equal the language part of the locale name: de_AT gives "de" and
            // en_GB gives "en".
            QCOMPARE(LocalizedStrings::language(), locale.name().section(QLatin1Char('_'), 0, 0));
            QCOMPARE(LocalizedStrings::lookup(QStringLiteral("UnkownFirmware")), expected);
        }
    }

    void everyGermanKeyHasAnEnglishText()
    {
        // A key that only one table has would show a German text to an English user by accident.
        const QJsonObject german = table(QStringLiteral("de"));
        const QJsonObject english = table(QStringLiteral("en"));
        QVERIFY(!german.isEmpty());
        // keys() returns sorted lists, so equal lists mean both tables have exactly the same set
        // of keys.
        QCOMPARE(german.keys(), english.keys());
    }

    void everyTextComesOutAsWritten_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("de") << "de";
    }

    void everyTextComesOutAsWritten()
    {
        // The tables are built into the program from the JSON files; each key must give its text
        // exactly (umlauts, quotes, line breaks and all), and be found in its own table.
        QFETCH(QString, language);
        LocalizedStrings::setLanguage(language);
        const QJsonObject written = table(language);
        QVERIFY(!written.isEmpty());
        for (auto e = written.begin(); e != written.end(); ++e) {
            QVERIFY2(LocalizedStrings::hasKey(e.key()), qPrintable(e.key()));
            const QString text = LocalizedStrings::lookup(e.key());
            QCOMPARE(text, e.value().toString());
            // Ends in a NUL like any other string, for code that hands the characters on as they are.
            QCOMPARE(text.constData()[text.size()], QChar());
        }
        QVERIFY(!LocalizedStrings::hasKey(QStringLiteral("noSuchKey")));
        // A null key is never found.
        QVERIFY(!LocalizedStrings::hasKey(QString()));
    }

private:
    static QJsonObject table(const QString &language)
    {
        // A file that cannot be opened gives an empty object, which the callers' isEmpty checks
        // turn into a failure.
        QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/strings/") + language + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

QTEST_GUILESS_MAIN(TestLocalizedStrings)
#include "tst_localizedstrings.moc"
