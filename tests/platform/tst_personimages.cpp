/*
 * Tests PersonImages. It checks that an image is fitted into a square with its proportions kept
 * and transparent margins, and that images are cached per person id and size. It also checks the
 * built-in application images, and filling a QLabel from the shared address book, with or without
 * rounded corners. A person who is missing or unknown falls back to the NewPerson image.
 */
#include "AddressBook.h"
#include "PersonImages.h"
#include "VCardAddressBook.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {
// A solid, opaque ARGB32 image, so that margins left transparent can be read back with alphaAt.
QImage filled(int w, int h, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Encodes the image as PNG bytes, the form that imageWithData and a vCard PHOTO take.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}
} // namespace

class TestPersonImages : public QObject
{
    Q_OBJECT

private slots:
    // Scaling 100x50 by 32/100 gives 32x16, centred with (32-16)/2 = 8 empty rows, so rows 8 to 23
    // are drawn. Scaling 50x100 into 64 gives 32x64, so columns 16 to 47 are drawn.
    void fitsKeepingProportions()
    {
        // 100 by 50 into 32 by 32: drawn 32 by 16 with 8 transparent rows above and below.
        const QImage wide = PersonImages::resizedImageWithSize(filled(100, 50), QSize(32, 32));
        QCOMPARE(wide.size(), QSize(32, 32));
        QCOMPARE(alphaAt(wide, 16, 7), 0);
        QCOMPARE(alphaAt(wide, 16, 8), 255);
        QCOMPARE(alphaAt(wide, 0, 23), 255);
        QCOMPARE(alphaAt(wide, 31, 16), 255);
        QCOMPARE(alphaAt(wide, 16, 24), 0);

        const QImage tall = PersonImages::resizedImageWithSize(filled(50, 100), QSize(64, 64));
        QCOMPARE(alphaAt(tall, 15, 32), 0);
        QCOMPARE(alphaAt(tall, 16, 32), 255);
        QCOMPARE(alphaAt(tall, 47, 32), 255);
        QCOMPARE(alphaAt(tall, 48, 32), 0);

        // A side that would be thinner than one point keeps one.
        const QImage line = PersonImages::resizedImageWithSize(filled(1, 500), QSize(32, 32));
        QCOMPARE(alphaAt(line, 15, 16) + alphaAt(line, 16, 16), 255);
        // A null input gives a null result, and clearedImageWithSize gives a fully transparent
        // image.
        QVERIFY(PersonImages::resizedImageWithSize(QImage(), QSize(32, 32)).isNull());
        QCOMPARE(alphaAt(PersonImages::clearedImageWithSize(QSize(4, 4)), 2, 2), 0);
    }

    void cachesPerPersonAndSize()
    {
        // Empty data, or data that is not an image, gives a null image. The cache is keyed by
        // person and size: the second 32x32 request for "p" returns the cached red image even
        // though blue data was passed.
        QVERIFY(PersonImages::imageWithData({}, QStringLiteral("p"), QSize(32, 32)).isNull());
        const QImage red = PersonImages::imageWithData(png(filled(10, 10)), QStringLiteral("p"), QSize(32, 32));
        QCOMPARE(red.pixelColor(16, 16), QColor(Qt::red));
        // Not renewed when the person's picture changes; another size is made anew.
        QCOMPARE(PersonImages::imageWithData(png(filled(10, 10, Qt::blue)), QStringLiteral("p"), QSize(32, 32)).pixelColor(16, 16),
                 QColor(Qt::red));
        QCOMPARE(PersonImages::imageWithData(png(filled(10, 10, Qt::blue)), QStringLiteral("p"), QSize(64, 64)).pixelColor(32, 32),
                 QColor(Qt::blue));
        QVERIFY(PersonImages::imageWithData("no picture", QStringLiteral("q"), QSize(32, 32)).isNull());
    }

    void applicationImages()
    {
        // Each of these names must yield a non-null application image.
        for (const char *name : {"NewPerson", "PersonImage", "CompanyImage", "UnknownPersonImageIncoming", "UnknownPersonImageOutgoing"})
            QVERIFY2(!PersonImages::applicationImage(QString::fromLatin1(name)).isNull(), name);
    }

    void fillsImageViews()
    {
        QTemporaryDir dir;
        QFile card(dir.filePath(QStringLiteral("a.vcf")));
        QVERIFY(card.open(QIODevice::WriteOnly));
        // Writes a vCard with UID a and a green PNG photo. A VCardAddressBook over this directory
        // becomes the shared book that setImageForPersonID looks people up in.
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:A;B;;;\r\nFN:B A\r\nPHOTO;ENCODING=b;TYPE=PNG:"
                   + png(filled(20, 20, Qt::green)).toBase64() + "\r\nEND:VCARD\r\n");
        card.close();
        AddressBook::setShared(std::make_shared<VCardAddressBook>(dir.path()));
        QLabel view;
        view.setFixedSize(64, 64);

        // The third argument rounds the corners. With false the corner pixel stays green; with
        // true it becomes transparent while the centre stays green.
        PersonImages::setImageForPersonID(QStringLiteral("a"), &view, false);
        QImage shown = view.pixmap().toImage();
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::green));

        PersonImages::setImageForPersonID(QStringLiteral("a"), &view, true);
        shown = view.pixmap().toImage();
        QCOMPARE(alphaAt(shown, 0, 0), 0); // outside the rounded corner
        QCOMPARE(shown.pixelColor(32, 32), QColor(Qt::green));

        // Both an empty id and an id not in the book must show the NewPerson image resized to the
        // view's 64x64.
        const QImage stand = PersonImages::resizedImageWithSize(PersonImages::applicationImage(QStringLiteral("NewPerson")), QSize(64, 64));
        for (const QString &id : {QString(), QStringLiteral("unknown")}) {
            PersonImages::setImageForPersonID(id, &view, true);
            QCOMPARE(view.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), stand);
        }
        // Resets the shared book, which still refers to a directory that is deleted when dir goes
        // out of scope.
        AddressBook::resetShared();
    }
};

QTEST_MAIN(TestPersonImages)
#include "tst_personimages.moc"
