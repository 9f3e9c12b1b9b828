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
            QCOMPARE(LocalizedStrings::language(), locale.name().section(QLatin1Char('_'), 0, 0));
            QCOMPARE(LocalizedStrings::lookup(QStringLiteral("UnkownFirmware")), expected);
        }
    }

    void everyGermanKeyHasAnEnglishText()
    {
        // A key that only one table has would show a German text to an English user by accident.
        LocalizedStrings::setLanguage(QStringLiteral("de"));
        QFile de(QStringLiteral(":/strings/de.json"));
        QFile en(QStringLiteral(":/strings/en.json"));
        QVERIFY(de.open(QIODevice::ReadOnly));
        QVERIFY(en.open(QIODevice::ReadOnly));
        const QJsonObject german = QJsonDocument::fromJson(de.readAll()).object();
        const QJsonObject english = QJsonDocument::fromJson(en.readAll()).object();
        QVERIFY(!german.isEmpty());
        QCOMPARE(german.keys(), english.keys());
    }
};

QTEST_GUILESS_MAIN(TestLocalizedStrings)
#include "tst_localizedstrings.moc"
