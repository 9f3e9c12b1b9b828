/*
 * Checks two steps of reading the router's call-monitor feed: CallMonitorLine::parse splits one
 * line on semicolons and accepts or rejects it, and CallMonitorLineBuffer cuts a stream of reads
 * into whole lines. Each slot is paired with a _data table, so every row runs the same checks. The
 * buffer rows feed their reads in order into one buffer, then compare the lines it returned and
 * the bytes it still holds.
 */
#include "CallMonitorLine.h"
#include "CallMonitorLineBuffer.h"

#include <QTest>

using quorvel::CallMonitorLine;
using quorvel::CallMonitorLineBuffer;

class TestCallMonitorLine : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the raw feed bytes, whether parse returns a value, and for accepted lines the
    // command and the last field expected.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("lastField");

        // A trailing separator yields one more, empty field, which is why lastField is empty here
        // but SIP0 in the next row.
        QTest::newRow("ring") << QByteArray("10.01.24 12:00:00;RING;0;0301234;5551;SIP0;") << true
                              << QStringLiteral("RING") << QString();
        QTest::newRow("ring without trailing separator") << QByteArray("t;RING;0;0301234;5551;SIP0") << true
                                                         << QStringLiteral("RING") << QStringLiteral("SIP0");
        // The rows set a minimum field count per command: RING needs six, so five are rejected,
        // CALL needs seven and CONNECT four.
        QTest::newRow("ring short") << QByteArray("t;RING;0;0301234;5551") << false << QString() << QString();
        QTest::newRow("call") << QByteArray("t;CALL;1;12;5551;0301234;SIP0;") << true << QStringLiteral("CALL") << QString();
        QTest::newRow("call short") << QByteArray("t;CALL;1;12;5551;0301234") << false << QString() << QString();
        QTest::newRow("connect") << QByteArray("t;CONNECT;1;12") << true << QStringLiteral("CONNECT") << QStringLiteral("12");
        QTest::newRow("connect short") << QByteArray("t;CONNECT;1") << false << QString() << QString();
        QTest::newRow("disconnect") << QByteArray("t;DISCONNECT;1;3725;") << true << QStringLiteral("DISCONNECT") << QString();
        // The connection id field is empty, so the line is rejected although it has as many fields
        // as the accepted DISCONNECT row.
        QTest::newRow("no connection id") << QByteArray("t;DISCONNECT;;0;") << false << QString() << QString();
        // A command parse does not know is still accepted with two fields; the command is the
        // second field, so here it is also the last.
        QTest::newRow("unknown command") << QByteArray("t;HELLO") << true << QStringLiteral("HELLO") << QStringLiteral("HELLO");
        QTest::newRow("one field") << QByteArray("RING") << false << QString() << QString();
        QTest::newRow("empty") << QByteArray() << false << QString() << QString();
        // Bytes outside ASCII anywhere in the line make parse reject the whole line.
        QTest::newRow("not ascii") << QByteArray("t;RING;0;030\xc3\xa4;5551;SIP0;") << false << QString() << QString();
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, command);
        QFETCH(QString, lastField);
        const auto line = CallMonitorLine::parse(bytes);
        QCOMPARE(line.has_value(), accepted);
        if (accepted) {
            QCOMPARE(line->command(), command);
            // Only reached for accepted rows, since line holds no value otherwise.
            QCOMPARE(line->fields.last(), lastField);
        }
    }

    void buffer_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<qsizetype>("pending");

        const QByteArray a("t;RING;0;1;2;3;");
        const QByteArray b("t;DISCONNECT;0;0;");
        QTest::newRow("one line") << QList<QByteArray>{a + "\r\n"} << QList<QByteArray>{a} << qsizetype(0);
        QTest::newRow("two lines in one read") << QList<QByteArray>{a + "\r\n" + b + "\r\n"} << QList<QByteArray>{a, b}
                                               << qsizetype(0);
        // Splitting a after five bytes checks that the start of the first read is kept until the
        // rest and its terminator arrive.
        QTest::newRow("line over two reads") << QList<QByteArray>{a.left(5), a.mid(5) + "\r\n"} << QList<QByteArray>{a}
                                             << qsizetype(0);
        // A CR ending one read and the LF starting the next still give one line, with no empty
        // line between them.
        QTest::newRow("CR and LF in different reads") << QList<QByteArray>{a + "\r", QByteArray("\n")}
                                                      << QList<QByteArray>{a} << qsizetype(0);
        QTest::newRow("bare LF") << QList<QByteArray>{a + "\n" + b + "\n"} << QList<QByteArray>{a, b} << qsizetype(0);
        // b.left(4) is four bytes with no terminator, so they stay pending and nothing is returned
        // for them.
        QTest::newRow("partial line waits") << QList<QByteArray>{a + "\r\n" + b.left(4)} << QList<QByteArray>{a}
                                            << qsizetype(4);
        QTest::newRow("empty lines skipped") << QList<QByteArray>{QByteArray("\r\n\r\n") + a + "\r\n"}
                                             << QList<QByteArray>{a} << qsizetype(0);
        // One byte over the limit; its first 600 bytes come with no terminator, and the rest comes
        // with a good line, which must still come out alone while the whole long line is
        // discarded.
        const QByteArray longLine(CallMonitorLineBuffer::maxLineLength + 1, 'x');
        QTest::newRow("overlong line dropped whole")
            << QList<QByteArray>{longLine.left(600), longLine.mid(600) + "\r\n" + a + "\r\n"} << QList<QByteArray>{a}
            << qsizetype(0);
    }
    void buffer()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(qsizetype, pending);
        CallMonitorLineBuffer buffer;
        QList<QByteArray> got;
        // Lines from every read are joined in order, so a line may be returned by a later read
        // than the one that began it.
        for (const QByteArray &read : reads)
            got += buffer.append(read);
        QCOMPARE(got, lines);
        QCOMPARE(buffer.pendingSize(), pending);
    }
};

QTEST_GUILESS_MAIN(TestCallMonitorLine)
#include "tst_callmonitorline.moc"
