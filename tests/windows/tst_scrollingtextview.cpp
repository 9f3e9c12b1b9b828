#include "ScrollingTextView.h"

#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;

// The marquee driven tick by tick: the timers' targets are called directly instead of waiting.
class TestScrollingTextView : public QObject
{
    Q_OBJECT

private:
    static QString wideText() { return QStringLiteral("Anna Berg-Lindqvist von Hohenberg (mobile)"); }

private slots:
    void narrowTextStandsStill()
    {
        ScrollingTextView view;
        view.resize(400, 24);
        view.setString(QStringLiteral("Anna"));
        QVERIFY(view.stringWidth() < 400);
        QVERIFY(!view.isPausing());
        QVERIFY(!view.isScrolling());
        QCOMPARE(view.drawPositions(), QList<int> {0});
    }

    void emptyTextHasNoWidth()
    {
        ScrollingTextView view;
        view.resize(10, 24);
        view.setString(QString());
        QCOMPARE(view.stringWidth(), 0.0);
        QVERIFY(!view.isPausing());
        QVERIFY(view.drawPositions().isEmpty());
    }

    void tickInterval()
    {
        ScrollingTextView view;
        QCOMPARE(view.tickIntervalMs(), 29); // 0.05 s / 1.7
        view.setScrollingSpeed(1.0);
        QCOMPARE(view.tickIntervalMs(), 50);
    }

    // A full cycle on a view that is never shown: nothing paints it, yet it must wrap and pause.
    void wideTextCyclesAndPausesAgain()
    {
        ScrollingTextView view;
        view.resize(100, 24);
        view.setString(wideText());
        const int w = qRound(view.stringWidth());
        const int W = 100;
        const int g = 80;
        QVERIFY(w > W);

        // It waits first.
        QVERIFY(view.isPausing());
        QVERIFY(!view.isScrolling());
        QCOMPARE(view.drawPositions(), QList<int> {0});

        view.startScrolling();
        QVERIFY(view.isScrolling());
        QVERIFY(!view.isPausing());
        view.scrollText();
        QCOMPARE(view.cursor().x(), -1.0);

        // Until the end of the text passes 80 % of the width, only the text itself is drawn.
        while (view.cursor().x() > -(w - g) + 1)
            view.scrollText();
        QCOMPARE(view.drawPositions().size(), 1);
        view.scrollText();
        // Now the copy enters at the right edge.
        QCOMPARE(view.drawPositions(), (QList<int> {-(w - g), W}));

        // The first copy leaves; drawing goes on from the second without a jump.
        while (view.cursor().x() > -w + 1)
            view.scrollText();
        const QList<int> before = view.drawPositions();
        QCOMPARE(before.size(), 2);
        view.scrollText();
        QCOMPARE(view.cursor().x(), double(W - g));
        QCOMPARE(view.drawPositions().first(), before.at(1) - 1);
        QVERIFY(view.isScrolling());

        // Back at the start it pauses again.
        int ticks = 0;
        while (view.cursor().x() > 0 && ticks++ < 1000)
            view.scrollText();
        QCOMPARE(view.cursor().x(), 0.0);
        QVERIFY(!view.isScrolling());
        QVERIFY(view.isPausing());
    }

    void newTextRestarts_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("pauses");
        QTest::newRow("same text again") << wideText() << true;
        QTest::newRow("other wide text") << wideText() + QStringLiteral(" 2") << true;
        QTest::newRow("narrow text") << QStringLiteral("Bo") << false;
    }

    void newTextRestarts()
    {
        QFETCH(QString, next);
        QFETCH(bool, pauses);
        ScrollingTextView view;
        view.resize(100, 24);
        view.setString(wideText());
        view.startScrolling();
        for (int i = 0; i < 25; ++i)
            view.scrollText();
        view.setString(next);
        QCOMPARE(view.cursor().x(), 0.0);
        QVERIFY(!view.isScrolling());
        QCOMPARE(view.isPausing(), pauses);
    }

    // A text set before the window is laid out is measured against the view's real width, and
    // again whenever the width changes.
    void measuredAfterLayoutAndOnResize()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new ScrollingTextView(&window);
        layout->addWidget(view);
        window.resize(420, 60);
        const QString name = QStringLiteral("Anna Berg-Lindqvist");
        view->setString(name);
        // Not laid out yet, the view has its default width and the name does not fit it.
        QVERIFY(view->width() < view->stringWidth());
        QVERIFY(view->stringWidth() < 380);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        QVERIFY(view->width() > view->stringWidth());
        QVERIFY(!view->isPausing());
        QVERIFY(!view->isScrolling());
        // A start timer that fired before the layout does not move it either.
        view->startScrolling();
        QVERIFY(!view->isScrolling());
        QCOMPARE(view->drawPositions(), QList<int> {0});

        // Narrower than the name: it waits and then scrolls.
        window.resize(qRound(view->stringWidth()) / 2, 60);
        QTRY_VERIFY(view->width() < view->stringWidth());
        QVERIFY(view->isPausing());
        view->startScrolling();
        view->scrollText();
        QCOMPARE(view->cursor().x(), -1.0);

        // Wide again: it stops at once, back at the left edge.
        window.resize(420, 60);
        QTRY_VERIFY(view->width() > view->stringWidth());
        QVERIFY(!view->isPausing());
        QVERIFY(!view->isScrolling());
        QCOMPARE(view->cursor().x(), 0.0);
    }

    void startTimerStartsTheScrolling()
    {
        ScrollingTextView view;
        view.resize(100, 24);
        view.setString(wideText());
        QTRY_VERIFY_WITH_TIMEOUT(view.isScrolling(), quorvel::test::hangMs);
        QTRY_VERIFY(view.cursor().x() < 0);
    }
};

QTEST_MAIN(TestScrollingTextView)
#include "tst_scrollingtextview.moc"
