// The assistant's window over its controller against the router simulator, and its help
// bubble. Pictures of the five pages and the bubble go to build/test-output/tst_assistantwindow.
#include "AssistantFixture.h"
#include "AssistantWindow.h"
#include "HelpBubble.h"
#include "MemoryKeyring.h"
#include "Screenshots.h"
#include "ui_SetupWizard.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSet>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::testing;

class TestAssistantWindow : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    std::unique_ptr<AssistantFixture> m_f;
    std::unique_ptr<AssistantWindow> m_window;
    QString m_output;

    void savePicture(QWidget *widget, const QString &name)
    {
        const QString error = test::saveScreenshot(widget, m_output, name, 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    Ui::SetupWizard &ui() { return m_window->ui(); }

private slots:
    void initTestCase()
    {
        // A bundled font, so that text heights do not depend on the machine's default font.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QVERIFY(id >= 0);
        QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).first()));
        Keyring::setShared(&m_keyring);
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_assistantwindow");
        QDir().mkpath(m_output);
        m_f = std::make_unique<AssistantFixture>(46);
        QVERIFY(m_f->started);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_f.reset();
        Keyring::setShared(nullptr);
    }

    void init()
    {
        m_window.reset();
        m_f->reset();
        m_window = std::make_unique<AssistantWindow>(*m_f->controller);
        m_f->controller->openAssistant(false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void thePagesOneByOne()
    {
        QVERIFY(m_window->windowTitle().contains(RVApplicationHelper::applicationBundleName()));
        QCOMPARE(ui().pages->currentWidget(), ui().welcomePage);
        QVERIFY(!ui().backButton->isVisible());
        QVERIFY(!ui().nextButton->isVisible());
        QCOMPARE(ui().welcomeText->text(), m_f->controller->welcomeText());
        savePicture(m_window.get(), QStringLiteral("1-welcome"));

        QTest::mouseClick(ui().startAssistantButton, Qt::LeftButton);
        QCOMPARE(ui().pages->currentWidget(), ui().routerPage);
        QVERIFY(ui().backButton->isVisible());
        QVERIFY(!ui().nextButton->isVisible());
        QVERIFY(ui().searchIndicator->isVisible());
        QTRY_VERIFY(!ui().searchIndicator->isVisible());
        // A found router with a device name from the network, shown as plain text.
        m_f->controller->datasource()->addReply("SERVER: UPnP/1.0 AVM <b>FRITZ!Box 7590</b>\r\n", m_f->host());
        emit m_f->controller->devicesChanged();
        QCOMPARE(ui().routerTable->rowCount(), 1);
        QCOMPARE(ui().routerTable->item(0, 1)->text(), QStringLiteral(" <b>FRITZ!Box 7590</b>"));
        savePicture(m_window.get(), QStringLiteral("2-router"));

        ui().tabView->setCurrentIndex(1);
        QVERIFY(ui().nextButton->isVisible());
        QTest::keyClicks(ui().hostField, m_f->host());
        savePicture(m_window.get(), QStringLiteral("2-router-typed"));
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QCOMPARE(ui().pages->currentWidget(), ui().loginPage);
        QTest::keyClicks(ui().userField, m_f->user());
        QTest::keyClicks(ui().passwordField, m_f->password());
        savePicture(m_window.get(), QStringLiteral("3-login"));
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QCOMPARE(ui().pages->currentWidget(), ui().successPage);
        QVERIFY(!ui().backButton->isVisible());
        QCOMPARE(ui().nextButton->text(), QStringLiteral("Save"));
        QCOMPARE(ui().successText->text(), m_f->controller->successText());
        savePicture(m_window.get(), QStringLiteral("5-success"));

        QSignalSpy finished(m_f->controller.get(), &QVAssistantViewController::saveFinished);
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QVERIFY(finished.wait(30000));
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(ui().saveProgress->value(), 100);
    }

    void theRemotePage()
    {
        m_f->box.config().variables.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("1"));
        m_f->box.config().variables.insert(QStringLiteral("remoteman:settings/username"), QStringLiteral("remote"));
        QVERIFY(m_f->pastLogin());
        m_f->box.config().variables.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("0"));
        QCOMPARE(ui().pages->currentWidget(), ui().remotePage);
        QCOMPARE(ui().remotePassTitle->text(), tr_(QStringLiteral("remotePassTitle")));
        savePicture(m_window.get(), QStringLiteral("4-remote"));
        m_f->controller->cancel();
        QVERIFY(!m_window->isVisible());
    }

    void helpBubble()
    {
        QTest::mouseClick(ui().startAssistantButton, Qt::LeftButton);
        m_window->showHelp();
        HelpBubble *bubble = m_window->helpBubble();
        QVERIFY(bubble);
        QVERIFY(QTest::qWaitForWindowExposed(bubble));
        QCOMPARE(bubble->text(), tr_(QStringLiteral("assistantHelp1")));
        QVERIFY(bubble->contentHeight() > HelpBubble::kExtraHeight + 2 * QFontMetricsF(HelpBubble::textFont()).height());
        // Above the help button.
        const QPoint anchor = ui().helpButton->mapToGlobal(QPoint(ui().helpButton->width() / 2, 0));
        QVERIFY(bubble->geometry().bottom() < anchor.y());
        savePicture(bubble, QStringLiteral("6-help-bubble"));
        // It hides when it loses activation.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(bubble, &deactivate);
        QVERIFY(!bubble->isVisible());
    }

    void bubbleHeights()
    {
        const qreal line = QFontMetricsF(HelpBubble::textFont()).height();
        QCOMPARE(HelpBubble::heightForText(QStringLiteral("One line.")), int(std::ceil(line)) + HelpBubble::kExtraHeight);
        QCOMPARE(HelpBubble::heightForText(QString()), HelpBubble::kExtraHeight);
        QVERIFY(HelpBubble::heightForText(QString(400, u'w')) > int(std::ceil(line)) * 3 + HelpBubble::kExtraHeight - 1);
        // Beyond the last page the text is empty.
        HelpBubble bubble;
        bubble.setText(QString());
        QCOMPARE(bubble.contentHeight(), HelpBubble::kExtraHeight);
    }
};

QTEST_MAIN(TestAssistantWindow)
#include "tst_assistantwindow.moc"
