// The assistant as the shell opens it: the status menu's Preferences entry while nothing is
// configured, the manual choice, and a first location saved through the shared controller.
#include "AssistantFixture.h"
#include "AssistantWindow.h"
#include "MemoryKeyring.h"
#include "RecordingQuestionPresenter.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "WindowRegistrations.h"
#include "ui_SetupWizard.h"

#include <QApplication>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

AssistantWindow *shownAssistant()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<AssistantWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class TestAssistantShell : public QObject
{
    Q_OBJECT

private:
    MemoryKeyring m_keyring;
    std::unique_ptr<AssistantFixture> m_f;
    RecordingQuestionPresenter m_questions;
    std::unique_ptr<ShellMenuModel> m_model;
    std::unique_ptr<StatusMenuView> m_view;
    std::unique_ptr<WindowRegistrations> m_windows;

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        m_f = std::make_unique<AssistantFixture>(47);
        QVERIFY(m_f->started);
        m_f->reset();
        m_f->controller.reset();
        m_model = std::make_unique<ShellMenuModel>(m_questions);
        m_view = std::make_unique<StatusMenuView>(*m_model);
        m_windows = std::make_unique<WindowRegistrations>(*m_view);
        QVERIFY(ShellRegistry::shared().openAssistant);
    }

    void cleanupTestCase()
    {
        QTRY_COMPARE_WITH_TIMEOUT(QVAssistantViewController::sharedController().savesRunning(), 0, 30000);
        m_windows.reset();
        m_view.reset();
        m_model.reset();
        m_f.reset();
        Keyring::setShared(nullptr);
    }

    void preferencesOpenTheAssistantWhileNothingIsConfigured()
    {
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
        m_model->openPreferenceWindow();
        AssistantWindow *window = shownAssistant();
        QVERIFY(window);
        QCOMPARE(window->ui().pages->currentWidget(), window->ui().welcomePage);
        // Opened from the menu, the welcome text names the program.
        QVERIFY(window->ui().welcomeText->text().contains(RVApplicationHelper::applicationBundleName()));
        window->ui().cancelButton->click();
        QVERIFY(!shownAssistant());
        QVERIFY(!QVPreferencesManager::sharedManager().isConfigured());
    }

    void theFirstStartSavesALocation()
    {
        // As the first start opens it: the layout's own texts.
        ShellRegistry::shared().openAssistant(true);
        AssistantWindow *window = shownAssistant();
        QVERIFY(window);
        auto &ui = window->ui();
        QVERIFY(!ui.welcomeText->text().contains(RVApplicationHelper::applicationBundleName()));
        QVAssistantViewController &controller = QVAssistantViewController::sharedController();
        using namespace std::chrono_literals;
        QVAssistantDatasource::SearchOptions options;
        options.destination = QHostAddress::LocalHost;
        options.port = 9;
        options.receiveTime = 50ms;
        options.completionTime = 100ms;
        controller.setSearchOptions(options);

        ui.startAssistantButton->click();
        ui.tabView->setCurrentIndex(1);
        ui.hostField->setText(m_f->host());
        ui.nextButton->click();
        QCOMPARE(ui.pages->currentWidget(), ui.loginPage);
        ui.userField->setText(m_f->user());
        ui.passwordField->setText(m_f->password());
        ui.nextButton->click();
        QCOMPARE(ui.pages->currentWidget(), ui.successPage);
        QSignalSpy finished(&controller, &QVAssistantViewController::saveFinished);
        ui.nextButton->click();
        QVERIFY(finished.wait(30000));
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!shownAssistant());

        // The next launch is a configured start, and the router's call monitor is switched on.
        QVERIFY(QVPreferencesManager::sharedManager().isConfigured());
        QVERIFY(RVUserDefaults::userDefaults().contains(QStringLiteral("Locations")));
        QCOMPARE(RVUserDefaults::userDefaults().value(QStringLiteral("CurrentLocation")).toString(), controller.savedUID());
        QCOMPARE(m_f->eventCount(QStringLiteral("callmonitor")), 1);
    }
};

QTEST_MAIN(TestAssistantShell)
#include "tst_assistantshell.moc"
