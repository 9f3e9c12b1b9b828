/*
 * Tests RoundedRect. It checks that the radius is capped at half the shorter side, that paths
 * cover the rectangle with the corners cut, that an empty rectangle adds nothing, and where the
 * path starts.
 */
#include "RoundedRect.h"

#include <QTest>

namespace RoundedRect = quorvel::RoundedRect;

class TestRoundedRect : public QObject
{
    Q_OBJECT

private slots:
    void radiusIsCappedAtHalfTheSmallerSide()
    {
        // For a 10x4 rectangle with radius 5, half of 4 is 2, so the radius becomes 2 and the
        // short edges are fully round.
        QCOMPARE(RoundedRect::effectiveRadius(QRectF(0, 0, 10, 4), 5), 2.0);
        const QPainterPath path = RoundedRect::bezierPathWithRoundedRect(QRectF(0, 0, 10, 4), 5);
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 10, 4));
        // The corner itself is cut off by the rounding, the middle of each edge is not.
        QVERIFY(!path.contains(QPointF(0.1, 0.1)));
        QVERIFY(path.contains(QPointF(5, 0.1)));
        QVERIFY(path.contains(QPointF(0.1, 2)));
    }

    void emptyAndSquareCases()
    {
        QPainterPath path;
        RoundedRect::appendBezierPathWithRoundedRect(path, QRectF(0, 0, 0, 5), 3);
        QVERIFY(path.isEmpty());
        // A radius of 0 leaves square corners, so a point right next to the corner lies inside.
        RoundedRect::appendBezierPathWithRoundedRect(path, QRectF(0, 0, 8, 8), 0);
        QVERIFY(path.contains(QPointF(0.1, 0.1)));
    }

    void startsAtMiddleOfTopEdge()
    {
        // The first point is x = 10 + 40/2 = 30 and y = 20 + 10 = 30, the middle of the edge at
        // the rectangle's largest y.
        const QPainterPath path = RoundedRect::bezierPathWithRoundedRect(QRectF(10, 20, 40, 10), 3);
        QCOMPARE(path.elementAt(0).x, 30.0);
        QCOMPARE(path.elementAt(0).y, 30.0);
    }
};

QTEST_GUILESS_MAIN(TestRoundedRect)
#include "tst_roundedrect.moc"
