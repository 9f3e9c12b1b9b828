// Hand-drawn colours in light and dark palettes: the light look stands on a light palette, turns
// dark on a dark one, and text chosen for a background reads on it.
#include "PaletteTones.h"
#include "../support/Palettes.h"

#include <QApplication>
#include <QTest>

using namespace quorvel;

class TestPaletteTones : public QObject
{
    Q_OBJECT

private slots:
    void contrastFollowsTheGuidelines()
    {
        QCOMPARE(qRound(PaletteTones::contrast(Qt::black, Qt::white)), 21);
        QCOMPARE(PaletteTones::contrast(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
        // #767676 on white is the guidelines' lightest grey for text: just above 4.5.
        QVERIFY(PaletteTones::contrast(QColor(0x76, 0x76, 0x76), Qt::white) > 4.5);
        QVERIFY(PaletteTones::contrast(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
    }

    void lightLookStandsOnALightPalette_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white row") << QColor(Qt::white);
        QTest::newRow("blue stripe") << QColor::fromRgbF(0.911f, 0.938f, 0.997f);
        QTest::newRow("grid grey") << QColor::fromRgbF(0.603f, 0.603f, 0.603f);
        QTest::newRow("badge blue") << QColor(0x1c, 0x5b, 0xc8);
    }

    void lightLookStandsOnALightPalette()
    {
        QFETCH(QColor, colour);
        QCOMPARE(PaletteTones::adapt(test::lightPalette(), colour), colour);
        QCOMPARE(PaletteTones::adapt(test::lightPalette(), colour, PaletteTones::Surface::Window), colour);
    }

    // On a dark palette white becomes the paper, black the ink, a light tint a dark one of the same
    // hue, and every light area keeps the palette's text readable.
    void darkPaletteMirrorsLightness()
    {
        const QPalette dark = test::darkPalette();
        QCOMPARE(PaletteTones::grey(dark, 1).lightness(), dark.color(QPalette::Base).lightness());
        QVERIFY(qAbs(PaletteTones::grey(dark, 0).lightness() - dark.color(QPalette::Text).lightness()) <= 1);
        QCOMPARE(PaletteTones::grey(dark, 1, PaletteTones::Surface::Window).lightness(),
            dark.color(QPalette::Window).lightness());
        const QColor stripe = PaletteTones::adapt(dark, QColor::fromRgbF(0.911f, 0.938f, 0.997f));
        QVERIFY(stripe.lightnessF() < 0.3);
        QVERIFY(stripe.blue() > stripe.red());
        for (const qreal level : { 1.0, 0.96, 0.9, 0.8 })
            QVERIFY(PaletteTones::contrast(PaletteTones::grey(dark, level), dark.color(QPalette::Text)) >= 4.5);
        QVERIFY(PaletteTones::isDark(dark));
        QVERIFY(!PaletteTones::isDark(test::lightPalette()));
    }

    void textChosenForABackgroundReads_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::newRow("light ink on white") << QColor(Qt::white) << QColor(0xee, 0xee, 0xec);
        QTest::newRow("dark ink on white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("white on mid grey-blue") << QColor::fromRgbF(0.527f, 0.58f, 0.642f) << QColor(Qt::white);
        QTest::newRow("grey on dark") << QColor(0x2d, 0x2d, 0x2d) << QColor(0x55, 0x55, 0x55);
        QTest::newRow("red on dark") << QColor(0x2d, 0x2d, 0x2d) << QColor(Qt::red);
    }

    void textChosenForABackgroundReads()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        const QColor text = PaletteTones::readableOn(background, preferred);
        QVERIFY(PaletteTones::contrast(text, background) >= 4.5);
        if (PaletteTones::contrast(preferred, background) >= 4.5)
            QCOMPARE(text, preferred);
        // A filled shape under fixed text is deepened just enough, and keeps its hue.
        const QColor shape = PaletteTones::separateFrom(background, preferred);
        QVERIFY2(PaletteTones::contrast(shape, preferred) >= 4.5 || shape == QColor(Qt::black) || shape == QColor(Qt::white),
            qPrintable(shape.name()));
        const QColor tinted = PaletteTones::separateFrom(preferred, background);
        QVERIFY2(PaletteTones::contrast(tinted, background) >= 4.5, qPrintable(tinted.name()));
    }

    void paperForAWindow()
    {
        QApplication::setPalette(test::darkPalette());
        QWidget sheet;
        PaletteTones::usePaper(&sheet);
        QCOMPARE(sheet.palette().color(QPalette::Window), test::darkPalette().color(QPalette::Base));
        QCOMPARE(sheet.palette().color(QPalette::WindowText), test::darkPalette().color(QPalette::Text));
        QVERIFY(sheet.autoFillBackground());
    }
};

QTEST_MAIN(TestPaletteTones)
#include "tst_palettetones.moc"
