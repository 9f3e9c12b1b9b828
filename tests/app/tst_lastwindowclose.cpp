#include "LastWindowClose.h"
#include "RecordingQuestionPresenter.h"
#include "UserDefaults.h"

#include <QTest>

using namespace quorvel;
using Outcome = LastWindowClose::Outcome;

// The last window closing on a desktop without a tray: asked once, the answer kept, and a word
// about how to come back when the program keeps running.
class TestLastWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UserDefaults::standard().remove(QStringLiteral("quitWithLastWindow"));
        UserDefaults::standard().synchronize();
    }

    void firstClose_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QVariant>("kept");
        QTest::addColumn<int>("questions");

        QTest::newRow("tray: nothing asked") << true << 0 << int(Outcome::Nothing) << QVariant() << 0;
        QTest::newRow("keep running") << false << 0 << int(Outcome::KeepRunning) << QVariant(false) << 1;
        QTest::newRow("quit") << false << 1 << int(Outcome::Quit) << QVariant(true) << 1;
        // Closed without a choice: nothing kept, asked again next time.
        QTest::newRow("question closed") << false << -1 << int(Outcome::KeepRunning) << QVariant() << 1;
    }

    void firstClose()
    {
        QFETCH(bool, tray);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(QVariant, kept);
        QFETCH(int, questions);

        testing::RecordingQuestionPresenter presenter;
        presenter.answer = answer;
        int quits = 0;
        int notices = 0;
        LastWindowClose close(presenter, [tray] { return tray; }, [&quits] { ++quits; }, [&notices] { ++notices; });

        QCOMPARE(int(close.lastWindowClosed()), outcome);
        QCOMPARE(presenter.asked.size(), questions);
        QCOMPARE(quits, outcome == int(Outcome::Quit) ? 1 : 0);
        // The question itself says how to bring the caller list back: no notice beside it.
        QCOMPARE(notices, 0);
        const QVariant stored = UserDefaults::standard().value(QStringLiteral("quitWithLastWindow"));
        QCOMPARE(stored.isValid(), kept.isValid());
        if (kept.isValid())
            QCOMPARE(stored.toBool(), kept.toBool());
    }

    // Once answered, never asked again: later closes quit, or keep running with one notice.
    void answerHolds_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("keeps running") << false;
        QTest::newRow("quits") << true;
    }

    void answerHolds()
    {
        QFETCH(bool, quit);
        UserDefaults::standard().setValue(QStringLiteral("quitWithLastWindow"), quit);
        testing::RecordingQuestionPresenter presenter;
        int quits = 0;
        int notices = 0;
        LastWindowClose close(presenter, [] { return false; }, [&quits] { ++quits; }, [&notices] { ++notices; });

        for (int i = 0; i < 3; ++i)
            QCOMPARE(close.lastWindowClosed(), quit ? Outcome::Quit : Outcome::KeepRunning);
        QVERIFY(presenter.asked.isEmpty());
        QCOMPARE(quits, quit ? 3 : 0);
        QCOMPARE(notices, quit ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestLastWindowClose)
#include "tst_lastwindowclose.moc"
