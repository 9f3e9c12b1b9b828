#include "ApplicationQuit.h"
#include "MessageBoxQuestionPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace quorvel;

namespace {

// A window with unsaved edits, as the preferences window behaves: closing it asks whether to
// save; Yes saves (or fails to) and closes, No drops the edits and closes, Cancel keeps it open.
class EditedWindow final : public QWidget
{
public:
    bool edited = true;
    bool saveFails = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!edited) {
            event->accept();
            return;
        }
        event->ignore();
        Question question;
        question.style = Question::Style::Critical;
        question.text = QStringLiteral("Save the changes?");
        question.buttons = { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel") };
        m_questions.askAsSheet(question, this, [this](int choice) {
            if (choice == 0 && saveFails)
                return;
            if (choice == 0 || choice == 1) {
                edited = false;
                close();
            }
        });
    }

private:
    MessageBoxQuestionPresenter m_questions;
};

QMessageBox *openQuestion()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

void answer(QMessageBox *box, const QString &button)
{
    for (QAbstractButton *candidate : box->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            return;
        }
    }
    QFAIL("no such button");
}

} // namespace

// Quit from the menus with windows open, one of them holding unsaved edits, on the offscreen
// platform with real message boxes.
class TestApplicationQuit : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
    }

    void withoutWindowsEndsAtOnce()
    {
        int exits = 0;
        ApplicationQuit quit([&exits] { ++exits; });
        quit.request();
        QCOMPARE(exits, 1);
    }

    void closesEveryWindowFirst()
    {
        QWidget list;
        QWidget memos;
        list.show();
        memos.show();
        int exits = 0;
        ApplicationQuit quit([&exits] { ++exits; });
        quit.request();
        QCOMPARE(exits, 1);
        QVERIFY(!list.isVisible());
        QVERIFY(!memos.isVisible());
    }

    void editedWindowAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("quits");
        QTest::newRow("yes: saved") << QStringLiteral("Yes") << false << true;
        QTest::newRow("no: dropped") << QStringLiteral("No") << false << true;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false << false;
        QTest::newRow("yes, but the save fails") << QStringLiteral("Yes") << true << false;
    }

    void editedWindowAsks()
    {
        QFETCH(QString, button);
        QFETCH(bool, saveFails);
        QFETCH(bool, quits);
        EditedWindow preferences;
        preferences.saveFails = saveFails;
        QWidget list;
        // Like a tray icon on an XEmbed tray: not a window to close.
        QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        preferences.show();
        list.show();
        trayIcon.show();
        int exits = 0;
        ApplicationQuit quit([&exits] { ++exits; });
        QSignalSpy cancelled(&quit, &ApplicationQuit::cancelled);

        quit.request();
        QCOMPARE(exits, 0);
        QVERIFY(quit.isWaiting());
        QMessageBox *question = openQuestion();
        QVERIFY(question);
        // A question for a choice shows the question icon, not the error icon.
        QCOMPARE(question->icon(), QMessageBox::Question);
        // Quit chosen again while the question is open asks nothing more.
        quit.request();
        QCOMPARE(openQuestion(), question);

        answer(question, button);
        QCOMPARE(exits, quits ? 1 : 0);
        QCOMPARE(cancelled.count(), quits ? 0 : 1);
        QCOMPARE(preferences.isVisible(), !quits);
        QVERIFY(!quit.isWaiting());
        QVERIFY(trayIcon.isVisible());
        if (!quits) {
            // Quit again once the edits are dealt with.
            preferences.edited = false;
            quit.request();
            QCOMPARE(exits, 1);
        }
    }
};

QTEST_MAIN(TestApplicationQuit)
#include "tst_applicationquit.moc"
