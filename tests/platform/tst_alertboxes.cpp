// The program's alert boxes on the offscreen platform: one at a time, never stacked, the same
// alert twice shown once, and Return or Escape close a box.
#include "MessageBoxAlertPresenter.h"
#include "MessageBoxQuestionPresenter.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

using namespace quorvel;

class AlertBoxesTest : public QObject
{
    Q_OBJECT

private:
    static QMessageBox *onlyBox(const MessageBoxAlertPresenter &alerts)
    {
        const QList<QMessageBox *> open = alerts.openBoxes();
        return open.size() == 1 ? open.constFirst() : nullptr;
    }

private slots:
    void oneBoxAtATime_data()
    {
        QTest::addColumn<int>("closeKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void oneBoxAtATime()
    {
        QFETCH(int, closeKey);
        MessageBoxAlertPresenter alerts;
        alerts.present(QStringLiteral("Error"), QStringLiteral("refused"));
        alerts.present(QStringLiteral("Error"), QStringLiteral("refused"));
        alerts.present(QStringLiteral("Error"), QStringLiteral("held back"));
        QTRY_VERIFY(onlyBox(alerts));
        QCOMPARE(onlyBox(alerts)->informativeText(), QStringLiteral("refused"));
        QVERIFY(QTest::qWaitForWindowExposed(onlyBox(alerts), quorvel::test::hangMs));
        // The repeat of the box on show is dropped, the other alert waits for it.
        QTest::keyClick(onlyBox(alerts), Qt::Key(closeKey));
        QTRY_VERIFY(onlyBox(alerts) && onlyBox(alerts)->informativeText() == QLatin1String("held back"));
        QTest::keyClick(onlyBox(alerts), Qt::Key(closeKey));
        QTRY_VERIFY(alerts.openBoxes().isEmpty());
        // Once none is open, the next shows at once.
        alerts.present(QStringLiteral("Error"), QStringLiteral("refused"));
        QTRY_VERIFY(onlyBox(alerts));
    }

    // An alert raised while a question waits for its answer ("Save the changes?" at Quit) is
    // shown after the answer, never on top of the question.
    void alertsWaitForTheOpenQuestion()
    {
        MessageBoxAlertPresenter alerts;
        MessageBoxQuestionPresenter questions;
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        int answer = -2;
        Question question;
        question.text = QStringLiteral("Save the changes?");
        question.buttons = { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel") };
        questions.askAsSheet(question, &window, [&answer](int choice) { answer = choice; });
        QVERIFY(MessageBoxQuestionPresenter::isQuestionOpen());
        auto *asked = window.findChild<QMessageBox *>();
        QVERIFY(asked);
        QTRY_VERIFY(asked->isVisible());

        alerts.present(QStringLiteral("Error"), QStringLiteral("The router refused the password."));
        QTest::qWait(100);
        QVERIFY(alerts.openBoxes().isEmpty());
        QVERIFY(asked->isVisible());

        QAbstractButton *cancel = asked->buttons().value(2);
        QVERIFY(cancel);
        cancel->click();
        QTRY_COMPARE(answer, int(question.buttons.indexOf(cancel->text())));
        QVERIFY(!MessageBoxQuestionPresenter::isQuestionOpen());
        QTRY_VERIFY(onlyBox(alerts));
        QCOMPARE(onlyBox(alerts)->informativeText(), QStringLiteral("The router refused the password."));
    }
};

QTEST_MAIN(AlertBoxesTest)
#include "tst_alertboxes.moc"
