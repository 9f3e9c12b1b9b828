// The assistant's window over its controller against the router simulator, and its help
// bubble. Pictures of the five pages and the bubble go to build/test-output/tst_assistantwindow.
#include "AssistantFixture.h"
#include "AssistantWindow.h"
#include "DesktopFont.h"
#include "HelpBubble.h"
#include "KeyboardWalk.h"
#include "MemoryKeyring.h"
#include "Screenshots.h"
#include "SsdpResponder.h"
#include "ui_SetupWizard.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSet>
#include <QLabel>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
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
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs));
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
        // Next waits for a chosen router.
        QVERIFY(ui().nextButton->isVisible());
        QVERIFY(!ui().nextButton->isEnabled());
        QVERIFY(ui().searchIndicator->isVisible());
        QVERIFY(!ui().noRouterLabel->isVisible());
        QTRY_VERIFY(!ui().searchIndicator->isVisible());
        // Nobody answered: the page says so, and where to go instead.
        QVERIFY(ui().noRouterLabel->isVisible());
        QCOMPARE(ui().noRouterLabel->text(), QStringLiteral("No router found. Type its address on the other tab."));
        savePicture(m_window.get(), QStringLiteral("2-router-none"));
        // A found router with a device name from the network, shown as plain text.
        m_f->controller->datasource()->addReply("SERVER: UPnP/1.0 AVM <b>FRITZ!Box 7590</b>\r\n", m_f->host());
        emit m_f->controller->devicesChanged();
        QCOMPARE(ui().routerTable->rowCount(), 1);
        QVERIFY(!ui().noRouterLabel->isVisible());
        QCOMPARE(ui().routerTable->item(0, 1)->text(), QStringLiteral(" <b>FRITZ!Box 7590</b>"));
        savePicture(m_window.get(), QStringLiteral("2-router"));

        ui().tabView->setCurrentIndex(1);
        QVERIFY(ui().nextButton->isVisible());
        QTest::keyClicks(ui().hostField, m_f->host());
        savePicture(m_window.get(), QStringLiteral("2-router-typed"));
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().loginPage);
        // The router found is named on the login page.
        QCOMPARE(ui().foundRouterLabel->text(),
            QStringLiteral("Router found: FRITZ!Box Fon WLAN 7390 at %1").arg(m_f->host()));
        QTest::keyClicks(ui().userField, m_f->user());
        QTest::keyClicks(ui().passwordField, m_f->password());
        savePicture(m_window.get(), QStringLiteral("3-login"));
        // Return in the password field is Next.
        QTest::keyClick(ui().passwordField, Qt::Key_Return);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().successPage);
        // What the save will store is said before Save.
        QVERIFY(ui().summaryLabel->text().startsWith(QStringLiteral("Location: FRITZ!Box Fon WLAN 7390\nRouter: ")));
        QVERIFY(ui().summaryLabel->text().contains(QStringLiteral("Area code: ")));
        QVERIFY(ui().summaryLabel->text().contains(QStringLiteral("Dial port: ")));
        QVERIFY(!ui().backButton->isVisible());
        QCOMPARE(ui().nextButton->text(), QStringLiteral("Save"));
        QCOMPARE(ui().successText->text(), m_f->controller->successText());
        savePicture(m_window.get(), QStringLiteral("5-success"));

        QSignalSpy finished(m_f->controller.get(), &QVAssistantViewController::saveFinished);
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QVERIFY(finished.wait(quorvel::test::hangMs));
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(ui().saveProgress->value(), 100);
    }

    // Each page by Tab alone and by name; a window for a screen reader; the last page says how to
    // reach the program by keys.
    void everyPageByKeysAndByName()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), quorvel::test::hangMs));
        QCOMPARE(QAccessible::queryAccessibleInterface(m_window.get())->role(), QAccessible::Window);
        // Titles stand above the text in the desktop's font, whatever its size.
        QVERIFY(ui().welcomeTitle->font().pointSizeF() > ui().welcomeText->font().pointSizeF());
        const auto check = [this](const char *page) {
            const QList<QWidget *> controls = test::tabControls(m_window.get());
            if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != m_window.get())
                controls.constFirst()->setFocus(Qt::TabFocusReason);
            const QString walk = test::tabReachesEveryControl(m_window.get());
            QVERIFY2(walk.isEmpty(), qPrintable(QLatin1String(page) + QLatin1String(": ") + walk));
            const QStringList nameless = test::namelessControls(m_window.get());
            QVERIFY2(nameless.isEmpty(), qPrintable(QLatin1String(page) + QLatin1String(": ") + nameless.join(QStringLiteral("; "))));
        };
        // The keys start on the page's own choice and go through the page before the button row.
        QCOMPARE(QApplication::focusWidget(), ui().startAssistantButton);
        const test::TabWalk welcomeWalk = test::walkTabChain(m_window.get());
        QVERIFY(welcomeWalk.trap.isEmpty());
        QVERIFY(welcomeWalk.visited.size() > 2);
        QCOMPARE(welcomeWalk.visited.at(1), ui().manualButton);
        QCOMPARE(welcomeWalk.visited.at(2), ui().helpButton);
        check("welcome");
        QTest::mouseClick(ui().startAssistantButton, Qt::LeftButton);
        check("router, found");
        ui().tabView->setCurrentIndex(1);
        check("router, typed");
        QCOMPARE(QAccessible::queryAccessibleInterface(ui().hostField)->text(QAccessible::Name), ui().hostLabel->text());
        QTest::keyClicks(ui().hostField, m_f->host());
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().loginPage);
        check("login");
        QCOMPARE(QAccessible::queryAccessibleInterface(ui().passwordField)->text(QAccessible::Name), ui().passwordLabel->text());
        QTest::keyClicks(ui().userField, m_f->user());
        QTest::keyClicks(ui().passwordField, m_f->password());
        QTest::keyClick(ui().passwordField, Qt::Key_Return);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().successPage);
        check("ready");
        auto *keys = m_window->findChild<QLabel *>(QStringLiteral("keyboardLabel"));
        QVERIFY(keys && keys->isVisible());
        QVERIFY2(keys->text().contains(QStringLiteral("F10")), qPrintable(keys->text()));
        QVERIFY2(keys->text().contains(QStringLiteral("--new-call")) || keys->text().contains(QStringLiteral("Ctrl+Alt+N")),
            qPrintable(keys->text()));
        savePicture(m_window.get(), QStringLiteral("5-success-keys"));
    }

    // Each refused password says so on the login page, the second as well as the first: the
    // page names the try, so a second refusal does not look like nothing happened.
    void everyRefusedTryIsSaid()
    {
        QVERIFY(m_f->toLoginPage());
        QTRY_COMPARE(ui().pages->currentWidget(), ui().loginPage);
        auto *problem = m_window->findChild<QLabel *>(QStringLiteral("loginProblemLabel"));
        QVERIFY(problem);
        QVERIFY(!problem->isVisible());
        QTest::keyClicks(ui().userField, m_f->user());
        QTest::keyClicks(ui().passwordField, QStringLiteral("wrong"));
        const int refusedBefore = static_cast<int>(m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QTest::mouseClick(ui().nextButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!m_f->controller->isChecking(), quorvel::test::hangMs);
            QCOMPARE(ui().pages->currentWidget(), ui().loginPage);
            QVERIFY(problem->isVisible());
            QCOMPARE(problem->text(),
                QStringLiteral("Try %1: %2").arg(attempt).arg(tr_(QStringLiteral("assistantWrongPass"))));
            QCOMPARE(problem->textFormat(), Qt::PlainText);
            savePicture(m_window.get(), QStringLiteral("3-login-refused-%1").arg(attempt));
        }
        QVERIFY(m_f->box.requestLog().forPath(QStringLiteral("/login_sid.lua")).size() > refusedBefore + 2);
        // Back on the router page and on again: the login page starts without a verdict.
        QTest::mouseClick(ui().backButton, Qt::LeftButton);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().routerPage);
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ui().pages->currentWidget(), ui().loginPage, quorvel::test::hangMs);
        QVERIFY(!problem->isVisible());
        // The refused logins made the router hold logins back; the next tests log in later on.
        m_f->box.setClock([] { return QDateTime::currentMSecsSinceEpoch() + 3600 * 1000; });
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

    // The found routers' tab by keyboard against a router answering the search on loopback:
    // Down selects the first router, Next (or Return) checks it and goes on.
    void keyboardThroughTheFoundRouters_data()
    {
        QTest::addColumn<bool>("withReturn");
        QTest::newRow("Down, Next") << false;
        QTest::newRow("Down, Return") << true;
    }

    void keyboardThroughTheFoundRouters()
    {
        QFETCH(bool, withReturn);
        // Found routers are reached on the web port: a simulator of its own on port 80.
        fakebox::FakeBox box;
        QVERIFY2(box.start(fakebox::FakeBox::processLoopbackAddress(47), fakebox::FakeBoxPorts { 80, 0, 0, 0 }, false),
            qPrintable(box.errorString()));
        auto owned = std::make_unique<fakebox::SsdpResponder>();
        fakebox::SsdpResponder *responder = owned.get();
        QVERIFY2(box.addService(std::move(owned)), qPrintable(box.errorString()));
        QVAssistantDatasource::SearchOptions options;
        options.destination = box.address();
        options.port = responder->port();
        // Long enough that no busy machine closes the search before the simulator's reply is read.
        options.receiveTime = std::chrono::seconds(5);
        options.completionTime = std::chrono::milliseconds(5100);
        m_f->controller->setSearchOptions(options);

        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), quorvel::test::hangMs));
        QTest::keyClick(ui().startAssistantButton, Qt::Key_Space);
        QCOMPARE(ui().pages->currentWidget(), ui().routerPage);
        QTRY_COMPARE(ui().routerTable->rowCount(), 1);
        QVERIFY(ui().routerTable->hasFocus());
        QVERIFY(!ui().nextButton->isEnabled());
        QTest::keyClick(ui().routerTable, Qt::Key_Down);
        QCOMPARE(ui().pages->currentWidget(), ui().routerPage);
        QCOMPARE(m_f->controller->choosenHost(), box.address().toString());
        QVERIFY(ui().nextButton->isEnabled());
        savePicture(m_window.get(), QStringLiteral("2-router-keyboard"));
        if (withReturn)
            QTest::keyClick(ui().routerTable, Qt::Key_Return);
        else
            QTest::keyClick(ui().nextButton, Qt::Key_Space);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().loginPage);
        QVERIFY(ui().foundRouterLabel->text().contains(box.address().toString()));
        QVERIFY(ui().userField->hasFocus());
    }

    // Every text of the interface file is a key of the string tables.
    void interfaceTextsComeFromTheTables()
    {
        Ui::SetupWizard raw;
        QWidget form;
        raw.setupUi(&form);
        QStringList texts { form.windowTitle() };
        for (QLabel *label : form.findChildren<QLabel *>())
            texts << label->text();
        for (QAbstractButton *button : form.findChildren<QAbstractButton *>())
            texts << button->text() << button->toolTip();
        for (int i = 0; i < raw.tabView->count(); ++i)
            texts << raw.tabView->tabText(i);
        for (int column = 0; column < raw.routerTable->columnCount(); ++column)
            texts << raw.routerTable->horizontalHeaderItem(column)->text();
        // The help button's sign is no word.
        texts.removeAll(QStringLiteral("?"));
        texts.removeAll(QString());
        for (const QString &text : std::as_const(texts))
            QVERIFY2(LocalizedStrings::hasKey(text), qPrintable(text));
    }

    // A user whose language has no table of its own ("C" or French, say) reads the English
    // texts, never the keys the interface file names them by.
    void languageWithoutTableShowsEnglish_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("C locale") << "c";
        QTest::newRow("French") << "fr";
    }

    void languageWithoutTableShowsEnglish()
    {
        QFETCH(QString, language);
        LocalizedStrings::setLanguage(language);
        m_window = std::make_unique<AssistantWindow>(*m_f->controller);
        m_f->controller->openAssistant(false);
        QCOMPARE(ui().startAssistantButton->text(), QStringLiteral("Set up with the assistant"));
        for (QLabel *label : m_window->findChildren<QLabel *>())
            QVERIFY2(!label->text().startsWith(QStringLiteral("assistant_")), qPrintable(label->text()));
        for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
            QVERIFY2(!button->text().startsWith(QStringLiteral("assistant_")), qPrintable(button->text()));
        LocalizedStrings::setLanguage(QStringLiteral("en"));
    }

    // Every page at the window's smallest size, in English and German, at the usual and at large
    // desktop fonts: every control and every line of text is there, nothing cut; pictures for
    // people to look at.
    void pagesAtTheSmallestSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qreal>("points");
        QTest::newRow("en") << "en" << 0.0;
        QTest::newRow("de") << "de" << 0.0;
        QTest::newRow("en, 16 pt") << "en" << 16.0;
        QTest::newRow("de, 16 pt") << "de" << 16.0;
        QTest::newRow("de, 24 pt") << "de" << 24.0;
    }

    void pagesAtTheSmallestSize()
    {
        QFETCH(QString, language);
        QFETCH(qreal, points);
        test::DesktopFont desktopFont(points);
        LocalizedStrings::setLanguage(language);
        m_window = std::make_unique<AssistantWindow>(*m_f->controller);
        m_f->controller->openAssistant(false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs));
        m_window->resize(m_window->minimumSize());
        QVERIFY(m_window->minimumSize().isValid());
        if (points == 0)
            QCOMPARE(m_window->minimumSize(), QSize(500, 380));
        const QString prefix = points == 0 ? language : QStringLiteral("%1-%2pt").arg(language).arg(int(points));
        const auto scroll = m_window->findChild<QScrollArea *>(QStringLiteral("pagesScroll"));
        QVERIFY(scroll);
        const auto picture = [&](const QString &name) {
            QCoreApplication::processEvents();
            // Nothing is cut off: the page's needs fit the stack, every control lies inside the
            // window and every label has the room its text needs.
            QWidget *page = ui().pages->currentWidget();
            QVERIFY2(page->minimumSizeHint().height() <= page->height() && page->minimumSizeHint().width() <= page->width(),
                qPrintable(name));
            // The pages scroll only where the screen is too low for them: the window is then as
            // tall as the screen lets it be.
            const bool scrolls = scroll->verticalScrollBar()->isVisible();
            if (scrolls)
                QCOMPARE(m_window->minimumHeight(), m_window->screen()->availableGeometry().height()
                        - (m_window->frameGeometry().height() - m_window->height()));
            const QRect window = m_window->rect();
            const QRect shownPart(scroll->viewport()->mapTo(m_window.get(), QPoint(0, 0)), scroll->viewport()->size());
            for (QWidget *child : m_window->findChildren<QWidget *>()) {
                // The stack and what holds it in the scroll area are as tall as the page.
                if (!child->isVisibleTo(m_window.get()) || child->isWindow() || child->size().isEmpty()
                    || child == page || child->isAncestorOf(page))
                    continue;
                const QRect place(child->mapTo(m_window.get(), QPoint(0, 0)), child->size());
                const bool inPage = page->isAncestorOf(child);
                const QRect inPagePlace = inPage ? QRect(child->mapTo(page, QPoint(0, 0)), child->size()) : QRect();
                QVERIFY2(inPage ? (scrolls ? page->rect().contains(inPagePlace) : shownPart.contains(place))
                                : window.contains(place),
                    qPrintable(QStringLiteral("%1: %2 %3").arg(name, QLatin1String(child->metaObject()->className()), child->objectName())));
                const auto *label = qobject_cast<QLabel *>(child);
                if (!label || label->text().isEmpty())
                    continue;
                const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                QVERIFY2(label->height() >= needed && (label->wordWrap() || label->width() >= label->sizeHint().width()),
                    qPrintable(QStringLiteral("%1: %2 is %3x%4, needs %5x%6").arg(name, label->objectName())
                        .arg(label->width()).arg(label->height()).arg(label->sizeHint().width()).arg(needed)));
            }
            savePicture(m_window.get(), prefix + QLatin1Char('-') + name);
        };
        picture(QStringLiteral("1-welcome"));
        QCOMPARE(ui().startAssistantButton->text(), tr_(QStringLiteral("assistant_startAssistant")));
        QTest::mouseClick(ui().startAssistantButton, Qt::LeftButton);
        QTRY_VERIFY(!m_f->controller->isSearching());
        picture(QStringLiteral("2-router-none"));
        m_f->controller->datasource()->addReply("SERVER: UPnP/1.0 AVM FRITZ!Box 7590\r\n", m_f->host());
        emit m_f->controller->devicesChanged();
        picture(QStringLiteral("2-router"));
        ui().tabView->setCurrentIndex(1);
        QTest::keyClicks(ui().hostField, m_f->host());
        picture(QStringLiteral("2-router-typed"));
        QTest::keyClick(ui().hostField, Qt::Key_Return);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().loginPage);
        QTest::keyClicks(ui().userField, m_f->user());
        QTest::keyClicks(ui().passwordField, m_f->password());
        picture(QStringLiteral("3-login"));
        m_f->controller->setSkipRemoteAccess(false);
        m_f->box.config().variables.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("1"));
        m_f->box.config().variables.insert(QStringLiteral("remoteman:settings/username"), QStringLiteral("remote"));
        QTest::keyClick(ui().passwordField, Qt::Key_Return);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().remotePage);
        m_f->box.config().variables.insert(QStringLiteral("remoteman:settings/enabled"), QStringLiteral("0"));
        picture(QStringLiteral("4-remote"));
        QTest::mouseClick(ui().nextButton, Qt::LeftButton);
        QTRY_COMPARE(ui().pages->currentWidget(), ui().successPage);
        picture(QStringLiteral("5-success"));
        m_f->controller->cancel();
        LocalizedStrings::setLanguage(QStringLiteral("en"));
    }

    void helpBubble()
    {
        QTest::mouseClick(ui().startAssistantButton, Qt::LeftButton);
        m_window->showHelp();
        HelpBubble *bubble = m_window->helpBubble();
        QVERIFY(bubble);
        QVERIFY(QTest::qWaitForWindowExposed(bubble, quorvel::test::hangMs));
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
