/*
 * Table-driven checks of small text helpers: Base64 encoding and decoding, duration formatting,
 * URL encoding, literal string replacement, MD5 hex digests and bundle lookup by name. Base64 rows
 * are round-tripped: each encoded text is decoded into a fixed buffer and compared with the
 * original bytes.
 */
#include "Base64.h"
#include "DateTimeDisplayAdditions.h"
#include "RVStringHelper.h"
#include "TableInBundle.h"
#include "methods.h"

#include <QTest>

#include <cstring>

using namespace quorvel;

class TestTextUtilities : public QObject
{
    Q_OBJECT

private slots:
    void base64Encode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray("");
        QTest::newRow("one") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("two") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("three") << QByteArray("foo") << QByteArray("Zm9v");
        // Built with an explicit length of 3 because the data contains a NUL byte.
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\x00", 3) << QByteArray("//4A");
    }

    void base64Encode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        const std::string text =
            Base64::encode(reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        QCOMPARE(QByteArray::fromStdString(text), expected);
        // The decoder gives the bytes back.
        unsigned char out[16] = {};
        // decode returns the number of bytes written, so it must equal the input length.
        QCOMPARE(Base64::decode(text.c_str(), out), static_cast<long>(bytes.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), bytes.size()), bytes);
    }

    void base64Decode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<long>("written");
        // Decoding stops at '!' and reports the 3 bytes of the first group; malformed groups give
        // -1 and empty text gives 0.
        QTest::newRow("stops at foreign character") << QByteArray("Zm9v!Zm9v") << 3L;
        QTest::newRow("short group") << QByteArray("Zm9") << -1L;
        QTest::newRow("letter after padding") << QByteArray("Zm=v") << -1L;
        QTest::newRow("three paddings") << QByteArray("Z===") << -1L;
        QTest::newRow("empty") << QByteArray("") << 0L;
    }

    void base64Decode()
    {
        QFETCH(QByteArray, text);
        QFETCH(long, written);
        unsigned char out[16] = {};
        QCOMPARE(Base64::decode(text.constData(), out), written);
    }

    // The QString overload turns the text into bytes before encoding; here that gives one padded
    // group.
    void base64OfText() { QCOMPARE(Base64::base64Encoding(QStringLiteral("ä")), QStringLiteral("w6Q=")); }

    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // The fraction is cut off, not rounded: 3725 s is 1 h, 2 min and 5 s.
        QTest::newRow("fraction cut off") << 3725.9 << "01:02:05";
        // Hours are not wrapped at 24 and grow beyond two digits: 360000 s is 100 h.
        QTest::newRow("hundred hours") << 360000.0 << "100:00:00";
        QTest::newRow("zero") << 0.0 << "00:00:00";
    }

    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(DateTimeDisplayAdditions::durationAsHoursMinutesSeconds(seconds), expected);
    }

    void urlencode()
    {
        QCOMPARE(RVStringHelper::urlencode(QStringLiteral("a+b&c=d?")), QStringLiteral("a%2Bb%26c%3Dd%3F"));
        // ISO 8859-1 bytes, not UTF-8, for characters the router's old forms expect.
        QCOMPARE(RVStringHelper::urlencode(QStringLiteral("ü x")), QStringLiteral("%FC%20x"));
    }

    void replaceStringTarget()
    {
        // Arguments are target, replacement, source; every space is replaced, leading and inner
        // ones alike, and an empty target leaves the source unchanged.
        QCOMPARE(RVStringHelper::replaceStringTarget(QStringLiteral(" "), QStringLiteral("0"), QStringLiteral(" a: 1")),
                 QStringLiteral("0a:01"));
        QCOMPARE(RVStringHelper::replaceStringTarget(QString(), QStringLiteral("x"), QStringLiteral("abc")), QStringLiteral("abc"));
        // Compared literally: no pattern characters.
        QCOMPARE(RVStringHelper::replaceStringTarget(QStringLiteral("."), QStringLiteral("-"), QStringLiteral("a.b")), QStringLiteral("a-b"));
    }

    void md5()
    {
        // Digests are lowercase hex, and a null QString hashes as empty input.
        QCOMPARE(methods::md5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(methods::md5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    void bundleWithName()
    {
        QVERIFY(!TableInBundle::bundleWithName(QStringLiteral("strings")).isEmpty());
        QVERIFY(TableInBundle::bundleWithName(QStringLiteral("no-such-bundle")).isEmpty());
        // A name with a relative path component finds nothing, just like an unknown name.
        QVERIFY(TableInBundle::bundleWithName(QStringLiteral("../CMakeLists.txt")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTextUtilities)
#include "tst_textutilities.moc"
