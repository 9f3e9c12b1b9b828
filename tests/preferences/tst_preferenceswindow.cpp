/*
 * Exercises the preferences window through a shared fixture that runs a fake box and owns the
 * preferences controller, with each test building a fresh window over that controller.
 * initTestCase creates the fixture and the picture directory once; init resets the fixture before
 * each test, and cleanup destroys the window before the fixture finishes its work. Most tests add
 * locations, call openWindow to show the window and wait for telephony jobs and fixture work to
 * settle, then drive widgets with simulated keys and clicks. They check both the widgets and the
 * controller's state, and several save screenshots into the output directory.
 */
#include "KeyboardWalk.h"
#include "LocationListModel.h"
#include "MissingValuesPanel.h"
#include "PreferencesFixture.h"
#include "PreferencesWindow.h"
#include "Screenshots.h"
#include "RVBoxPhoneHelper.h"
#include "TelephonySettings.h"
#include "ui_NewPreferences.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace quorvel;
using namespace quorvel::testing;

using Field = QVPreferencesController::Field;

// The preferences window on the offscreen platform: the toolbar and its panes, the controls shown
// for a location, and pictures of both router panes for people to look at
// (build/test-output/tst_preferenceswindow).
class TestPreferencesWindow : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole run and reset before each test; it owns the controller the window
    // is built over.
    std::unique_ptr<PreferencesFixture> m_f;
    // Built anew by each test and destroyed in cleanup before the fixture finishes.
    std::unique_ptr<PreferencesWindow> m_window;
    // Directory the screenshots are written to, set in initTestCase.
    QString m_output;

    // Valid only while m_f exists; the window keeps this reference for its whole life.
    QVPreferencesController &controller() { return *m_f->controller; }
    Ui::NewPreferences &ui() { return m_window->ui(); }

    // Returns false instead of failing itself, so each caller wraps it in QVERIFY. The steps run
    // in order: build and size the window, open it through the fixture, wait until it is exposed,
    // wait for the telephony jobs, reload the current profile, then settle and wait for telephony
    // again.
    bool openWindow()
    {
        m_window = std::make_unique<PreferencesWindow>(controller());
        m_window->resize(820, 520);
        // Short-circuits: when the fixture cannot open, there is no wait for exposure.
        if (!m_f->open() || !QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs))
            return false;
        // The router's telephones and numbers, merged into the location, count as an edit; shown
        // anew, they are what the location holds.
        const auto telephonySettled = [this] {
            // Polls until no telephony job runs, giving up after the shared hang timeout.
            return QTest::qWaitFor([this] { return m_window->telephony().runningJobs() == 0; }, quorvel::test::hangMs);
        };
        if (!telephonySettled())
            return false;
        // Selecting the profile that is already current makes the window show the location afresh;
        // the second telephony wait in the return covers work started by this reload.
        controller().editProfile(controller().editProfile());
        return m_f->settle() && telephonySettled();
    }

    void savePicture(QWidget *widget, const QString &name)
    {
        // The helper's QVERIFY2 returns only from this helper, so a failed picture is reported but
        // the calling test goes on.
        const QString error = test::saveScreenshot(widget, m_output, name, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        // A single fixture serves every test; the whole test case stops with the fake box's error
        // text if the box did not start.
        m_f = std::make_unique<PreferencesFixture>(34, fakebox::FakeBoxConfig::demo());
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
        // Pictures go under the build directory named by a compile-time macro; mkpath also
        // succeeds when the directory already exists.
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_preferenceswindow");
        QVERIFY(QDir().mkpath(m_output));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        // Tests that set a help URL would otherwise leak it into the next test.
        m_f->reset();
        UserDefaults::standard().remove(QStringLiteral("helpBaseURL"));
    }

    void cleanup()
    {
        // The window holds the controller by reference: it goes first.
        m_window.reset();
        // Runs only after the window is gone, because the window holds the controller by
        // reference.
        m_f->finish();
    }

    void toolbarSwitchesPanes()
    {
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openWindow());
        auto *toolbar = m_window->findChild<QToolBar *>(QStringLiteral("preferencesToolbar"));
        QVERIFY(toolbar);
        QStringList identifiers;
        // Only checkable actions are pane switches; any other toolbar action is left out of the
        // comparison.
        for (QAction *action : toolbar->actions()) {
            if (action->isCheckable())
                identifiers << action->objectName();
        }
        QCOMPARE(identifiers,
            QStringList({ QStringLiteral("global"), QStringLiteral("general"), QStringLiteral("RemoteAccess"),
                QStringLiteral("extensions"), QStringLiteral("callmon"), QStringLiteral("Call-by-Call"),
                QStringLiteral("actions") }));
        // The router pane is the active one on opening, although it is not first in the toolbar's
        // order.
        QCOMPARE(m_window->activePane(), PreferencesWindow::Router);
        // The title names the window and the pane.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quorvel Preferences – FRITZ!Box[*]"));

        // Triggering a pane action switches the pane and renames the window.
        m_window->findChild<QAction *>(QStringLiteral("RemoteAccess"))->trigger();
        QCOMPARE(m_window->activePane(), PreferencesWindow::RemoteAccess);
        QCOMPARE(m_window->windowTitle(),
            QStringLiteral("Quorvel Preferences – %1[*]").arg(tr_(QStringLiteral("RemoteAccess"))));
        // Every pane label starts with a capital, as toolbar labels do.
        for (QAction *action : toolbar->actions()) {
            if (action->isCheckable())
                QVERIFY2(action->text().at(0).isUpper(), qPrintable(action->text()));
        }
        QVERIFY(m_window->findChild<QAction *>(QStringLiteral("RemoteAccess"))->isChecked());
        QVERIFY(!m_window->findChild<QAction *>(QStringLiteral("general"))->isChecked());
        m_window->findChild<QAction *>(QStringLiteral("extensions"))->trigger();
        // isAncestorOf is used because each page sits inside a scroll area on the stack, as
        // panesAtTheSmallestSize checks, not directly on it.
        QVERIFY(ui().paneStack->currentWidget()->isAncestorOf(ui().extensionsPage));
        QVERIFY(ui().extensionsPage->findChild<QTableView *>(QStringLiteral("extensionTable")));
    }

    // The pane bar is read by a screen reader by a name in the user's language.
    void toolbarNamedInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << "Preference panes";
        QTest::newRow("de") << "de" << "Einstellungsbereiche";
    }

    void toolbarNamedInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        // The guard puts English back even when a check returns early, so later tests start in
        // English.
        auto restore = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        LocalizedStrings::setLanguage(language);
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openWindow());
        auto *toolbar = m_window->findChild<QToolBar *>(QStringLiteral("preferencesToolbar"));
        QVERIFY(toolbar);
        // The interface a screen reader would query; its Name must be the translated label.
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(toolbar);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::ToolBar);
        QCOMPARE(reader->text(QAccessible::Name), name);
    }

    void controlsShowTheLocation()
    {
        m_f->addLocation(QStringLiteral("Home"));
        const auto office = m_f->addLocation(QStringLiteral("Office"));
        // Older settings stored the reverse search as a number.
        QVariantMap locations = RVUserDefaults::userDefaults().value(QStringLiteral("Locations")).toMap();
        QVariantMap entry = locations.value(office->uid()).toMap();
        // A stored 2 must show as a checked box, and ConfirmDial false as an unchecked one.
        entry.insert(QStringLiteral("reverseSearch"), 2);
        entry.insert(QStringLiteral("ConfirmDial"), false);
        locations.insert(office->uid(), entry);
        RVUserDefaults::userDefaults().setValue(QStringLiteral("Locations"), locations);
        QVPreferencesManager::sharedManager().startUp();
        QVERIFY(openWindow());

        // Opening selects the first location; Delete is enabled because one exists.
        QVERIFY(ui().locationList->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(ui().deleteButton->isEnabled());
        // Hidden for the first location; after the help URL is set and Office is selected, it is
        // shown.
        QVERIFY(ui().updateReverseSearch->isHidden());
        // The help buttons show their texts whether or not a help server is configured.
        QVERIFY(!ui().remoteHelp1->isHidden());
        QCOMPARE(ui().remoteHelp1->toolTip(), tr_(QStringLiteral("HelpRemoteAccessDataHeader")));
        QCOMPARE(ui().localPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(ui().remotePassword->echoMode(), QLineEdit::Password);
        QCOMPARE(ui().FTPPassword->echoMode(), QLineEdit::Password);

        int updates = 0;
        // Counts calls so the button click below can be checked to reach the controller exactly
        // once.
        controller().setUpdateReverseSearchDefinitions([&updates] { ++updates; });
        UserDefaults::standard().setValue(QStringLiteral("helpBaseURL"), QStringLiteral("https://help.quorvel.example"));
        // Nothing has been edited yet, so changing the row switches the profile without a
        // question.
        ui().locationList->selectionModel()->setCurrentIndex(
            controller().locationModel()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(m_f->settle());
        QCOMPARE(controller().editProfile(), 1);
        QVERIFY(ui().reverseSearch->isChecked());
        QVERIFY(!ui().confirmDialog->isChecked());
        QCOMPARE(ui().localHostname->text(), m_f->host());
        QVERIFY(!ui().updateReverseSearch->isHidden());
        QVERIFY(!ui().remoteHelp1->isHidden());
        ui().updateReverseSearch->click();
        QCOMPARE(updates, 1);
    }

    void typingMarksTheWindowEdited()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        QVERIFY(openWindow());
        QVERIFY(!m_window->isWindowModified());
        ui().localUsername->setFocus();
        // A key press without modifiers types a lowercase x, hence the expected user text below.
        QTest::keyClick(ui().localUsername, Qt::Key_X);
        QVERIFY(m_window->isWindowModified());
        QCOMPARE(home->userName(), m_f->user());
        // Return does not commit the field to the location.
        QTest::keyClick(ui().localUsername, Qt::Key_Return);
        // What was typed stays in the window until Save.
        QCOMPARE(home->userName(), m_f->user());
        QCOMPARE(controller().fieldText(QVPreferencesController::Field::User), m_f->user() + QLatin1Char('x'));

        // A slash makes the host name invalid; the field marks it with a style sheet.
        QTest::keyClicks(ui().localHostname, QStringLiteral("/x"));
        QVERIFY(!ui().localHostname->styleSheet().isEmpty()); // shown invalid

        // Another row asks first; the list keeps its selection meanwhile.
        ui().locationList->setFocus();
        const QRect office = ui().locationList->visualRect(controller().locationModel()->index(1, 0));
        // With unsaved edits, a click on another row records a question in the fixture instead of
        // switching.
        QTest::mouseClick(ui().locationList->viewport(), Qt::LeftButton, {}, office.center());
        QCOMPARE(m_f->questions.asked.size(), 1);
        QVERIFY(ui().locationList->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(!ui().locationList->selectionModel()->isRowSelected(1, QModelIndex()));
        // Cancel keeps the first location current and the typed text in place.
        QVERIFY(m_f->questions.respond(QVPreferencesController::AnswerCancel));
        QVERIFY(m_f->settle());
        QCOMPARE(controller().editProfile(), 0);

        // Closing asks; the window stays until the answer.
        m_window->close();
        // The close is held back while the question is open.
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_f->questions.asked.size(), 2);
        // No closes without saving: the location keeps its stored user name.
        QVERIFY(m_f->questions.respond(QVPreferencesController::AnswerNo));
        QVERIFY(m_f->settle());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(home->userName(), m_f->user());
    }

    // Opening the window and each of its panes is no edit, whichever language the location was
    // stored in and whichever the window shows: the router's telephones merged at opening are
    // what was stored, though the program names the ISDN devices in the user's language.
    void openingIsNoEdit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Four rows: every stored language paired with every shown language.
        for (const char *stored : { "en", "de" }) {
            for (const char *shown : { "en", "de" })
                QTest::addRow("stored in %s, shown in %s", stored, shown) << QString::fromLatin1(stored) << QString::fromLatin1(shown);
        }
    }

    void openingIsNoEdit()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        auto language = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        LocalizedStrings::setLanguage(stored);
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        // As a save after an earlier opening left it: the router's telephones and numbers.
        home->setExtensions(RVBoxPhoneHelper::getExtensionsFromBoxAndMerge({}, home));
        home->setLines(RVBoxPhoneHelper::getLinesFromBoxAndMerge({}, home));
        // More than one extension means the box's telephones really were merged in before saving.
        QVERIFY(home->extensions().size() > 1);
        QVERIFY(home->save());

        LocalizedStrings::setLanguage(shown);
        // Built by hand instead of through openWindow, which reloads the profile; here the opening
        // alone must leave the window unedited.
        m_window = std::make_unique<PreferencesWindow>(controller());
        QVERIFY(m_f->open());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs));
        QVERIFY(QTest::qWaitFor([this] { return m_window->telephony().runningJobs() == 0; }, quorvel::test::hangMs));
        QVERIFY(m_f->settle());
        // Relies on the Pane values running without gaps from Global to Actions.
        for (int pane = PreferencesWindow::Global; pane <= PreferencesWindow::Actions; ++pane) {
            m_window->setActivePane(PreferencesWindow::Pane(pane));
            QVERIFY(m_f->settle());
            QVERIFY2(!m_window->isWindowModified(), qPrintable(m_window->windowTitle()));
            // Both the title's modified mark and the controller's own flag must stay clear on
            // every pane.
            QVERIFY(!controller().settingsChanged());
        }
        // The ISDN devices in the language shown.
        const QList<ExtensionEntry> extensions = m_window->telephony().extensions();
        // tr_ now answers in the shown language, so this checks that the entry's title was
        // translated.
        QVERIFY(std::any_of(extensions.cbegin(), extensions.cend(),
            [](const ExtensionEntry &entry) { return entry.title == tr_(QStringLiteral("ISDNDevices")); }));
    }

    // A wrong password is said in words beside the check; while the router holds logins back the
    // check waits, counting the seconds down.
    void refusedPasswordBesideTheCheck_data()
    {
        QTest::addColumn<int>("blockTime");
        QTest::newRow("refused") << 0;
        QTest::newRow("refused, then held back") << 3;
    }

    void refusedPasswordBesideTheCheck()
    {
        QFETCH(int, blockTime);
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openWindow());
        // The box's block times are saved and restored straight after the check, so later logins
        // in this test are not held back.
        const QList<int> blockTimes = m_f->box.config().blockTimes;
        // 0 refuses the password without holding logins back; 3 holds them back, which the
        // countdown below shows.
        m_f->box.config().blockTimes = { blockTime };
        ui().localPassword->setFocus();
        ui().localPassword->selectAll();
        QTest::keyClicks(ui().localPassword, QStringLiteral("wrong"));
        QTest::mouseClick(ui().checkConnection, Qt::LeftButton);
        QVERIFY(m_f->settle());
        m_f->box.config().blockTimes = blockTimes;
        QVERIFY(ui().checkMessage->isVisible());
        if (blockTime == 0) {
            QCOMPARE(ui().checkMessage->text(), QStringLiteral("The router refused the password."));
            QVERIFY(ui().checkConnection->isEnabled());
        } else {
            // Retried, because the lock count may start only after the refusal is handled.
            QTRY_VERIFY(controller().loginLockSeconds() > 0);
            QVERIFY(!ui().checkConnection->isEnabled());
            // While held back, the button shows the remaining seconds in parentheses.
            QVERIFY2(ui().checkConnection->text().startsWith(QStringLiteral("Check connection (")), qPrintable(ui().checkConnection->text()));
        }
        savePicture(m_window.get(), blockTime ? QStringLiteral("router-held-back") : QStringLiteral("router-refused"));
        // Once the router takes logins again, so does the check.
        QTRY_VERIFY_WITH_TIMEOUT(ui().checkConnection->isEnabled(), quorvel::test::hangMs);
        QCOMPARE(ui().checkConnection->text(), QStringLiteral("Check connection"));
    }

    // A first start has no location yet: the fields wait for one from the add menu.
    void withoutLocations()
    {
        // No location is added; the window is opened through the controller and not through
        // openWindow.
        m_window = std::make_unique<PreferencesWindow>(controller());
        m_window->resize(820, 520);
        controller().openPreferenceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs));
        QVERIFY(!ui().localHostname->isEnabled());
        QVERIFY(!ui().checkConnection->isEnabled());
        QVERIFY(!ui().deleteButton->isEnabled());
        QVERIFY(ui().addButton->isEnabled());
        QVERIFY(!ui().saveButton->isEnabled());
        savePicture(m_window.get(), QStringLiteral("no-locations"));

        // The add menu's first item creates a location, which becomes profile 0 with the default
        // host and counts as an unsaved edit.
        ui().addButton->menu()->actions().constFirst()->trigger();
        QCOMPARE(controller().editProfile(), 0);
        QVERIFY(ui().localHostname->isEnabled());
        QVERIFY(ui().saveButton->isEnabled());
        QCOMPARE(ui().localHostname->text(), kDefaultRouterHost);
        QVERIFY(m_window->isWindowModified());
        QVERIFY(ui().locationList->selectionModel()->isRowSelected(0, QModelIndex()));
    }

    // Every pane at the window's smallest size, in English and German: nothing is cut off at
    // the side, and what does not fit in height scrolls.
    void panesAtTheSmallestSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("de") << "de";
    }

    void panesAtTheSmallestSize()
    {
        QFETCH(QString, language);
        LocalizedStrings::setLanguage(language);
        m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        QVERIFY(openWindow());
        // The platform applies the resize later, hence the wait until the size matches.
        m_window->resize(m_window->minimumSize());
        QVERIFY(QTest::qWaitFor([this] { return m_window->size() == m_window->minimumSize(); }, quorvel::test::hangMs));
        // Indexed by pane value, so the names follow the Pane order from Global onwards, with
        // Global taken as zero.
        const char *names[] = { "general", "router", "remote", "extensions", "calls", "callbycall", "scripts" };
        for (int pane = PreferencesWindow::Global; pane <= PreferencesWindow::Actions; ++pane) {
            m_window->setActivePane(PreferencesWindow::Pane(pane));
            QApplication::processEvents();
            // Each pane on the stack is a scroll area around its page.
            auto *area = qobject_cast<QScrollArea *>(ui().paneStack->currentWidget());
            QVERIFY(area);
            QWidget *page = area->widget();
            savePicture(m_window.get(), language + QLatin1Char('-') + QLatin1String(names[pane]));
            const QString why = QStringLiteral("%1: needs %2x%3, has %4x%5")
                                    .arg(QLatin1String(names[pane]))
                                    .arg(page->minimumSizeHint().width())
                                    .arg(page->minimumSizeHint().height())
                                    .arg(area->viewport()->width())
                                    .arg(area->viewport()->height());
            // The width must fit outright; only the height may overflow, and then the vertical
            // scroll bar has to be visible.
            QVERIFY2(page->minimumSizeHint().width() <= area->viewport()->width(), qPrintable(why));
            const bool fits = page->minimumSizeHint().height() <= area->viewport()->height();
            QVERIFY2(fits || area->verticalScrollBar()->isVisible(), qPrintable(why));
            if (!fits) {
                // The pane's lower end, scrolled to.
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                savePicture(m_window.get(), language + QLatin1Char('-') + QLatin1String(names[pane]) + QStringLiteral("-end"));
                area->verticalScrollBar()->setValue(0);
            }
        }
        LocalizedStrings::setLanguage(QStringLiteral("en"));
    }

    // Every pane by Tab alone: each control reached, none keeps the focus, each named for a screen
    // reader by a name of its own.
    void everyPaneByKeysAndByName()
    {
        m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openWindow());
        // The window must be active for Tab to move the focus inside it.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), quorvel::test::hangMs));
        QCOMPARE(QAccessible::queryAccessibleInterface(m_window.get())->role(), QAccessible::Window);
        for (int pane = PreferencesWindow::Global; pane <= PreferencesWindow::Actions; ++pane) {
            m_window->setActivePane(PreferencesWindow::Pane(pane));
            QApplication::processEvents();
            const QList<QWidget *> controls = test::tabControls(m_window.get());
            QVERIFY(!controls.isEmpty());
            // When the focus lies outside the window, the walk starts at the first control.
            if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != m_window.get())
                controls.constFirst()->setFocus(Qt::TabFocusReason);
            const QString where = QStringLiteral("pane %1: ").arg(pane);
            // Each helper returns an empty result on success and a description of the faults
            // otherwise.
            const QString walk = test::tabReachesEveryControl(m_window.get());
            QVERIFY2(walk.isEmpty(), qPrintable(where + walk));
            const QStringList nameless = test::namelessControls(m_window.get());
            QVERIFY2(nameless.isEmpty(), qPrintable(where + nameless.join(QStringLiteral("; "))));
            const QStringList shared = test::sharedFieldNames(m_window.get());
            QVERIFY2(shared.isEmpty(), qPrintable(where + shared.join(QStringLiteral("; "))));
        }
    }

    void pictures()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        // Remote values are stored before opening, so the remote access pane shows filled fields
        // in its picture.
        home->setRemoteHostName(QStringLiteral("home.quorvel.example"));
        home->setRemoteUserName(QStringLiteral("remote"));
        home->setRemotePassWord(QStringLiteral("remotesecret"));
        home->setRemoteCertSHA256(QStringLiteral("3A:91:0C:7E:55:D2:18:B4:60:AF:2B:9E:C3:71:0D:E8:4F:12:96:5B:A7:3C:E0:D9:81:6F:2A:44:BC:07:9E:15"));
        home->setBroadcastaddress(QStringLiteral("192.168.178.255"));
        home->setMacaddress(QStringLiteral("00:1c:4a:0b:01:02"));
        QVERIFY(home->save());
        UserDefaults::standard().setValue(QStringLiteral("helpBaseURL"), QStringLiteral("https://help.quorvel.example"));
        QVERIFY(openWindow());
        // The login must succeed, so the picture shows the state for an accepted password.
        controller().checkLocalConnection();
        QVERIFY(m_f->settle());
        QCOMPARE(controller().passwordState(), QVPreferencesController::StateImage::Ok);
        // Set through the controller only, so the value stays unsaved.
        controller().setFieldText(Field::AreaCode, QStringLiteral("301"));
        savePicture(m_window.get(), QStringLiteral("router-login"));
        // Switches the login box to its second page for the next picture.
        ui().loginBox->setCurrentIndex(1);
        savePicture(m_window.get(), QStringLiteral("router-dialling"));
        m_window->setActivePane(PreferencesWindow::RemoteAccess);
        savePicture(m_window.get(), QStringLiteral("remote-access"));

        // The warning panel for missing values.
        controller().setFieldText(Field::AreaCode, QString());
        ui().saveButton->click();
        QTRY_VERIFY(m_window->findChild<MissingValuesPanel *>() && m_window->findChild<MissingValuesPanel *>()->isVisible());
        savePicture(m_window->findChild<MissingValuesPanel *>(), QStringLiteral("missing-values"));
        // Dismisses the panel so the test ends with no sheet open.
        controller().cancelWarning();
    }

    // One question for missing values, with buttons that work: Cancel closes it and saves nothing.
    void missingValuesPanelCancels()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openWindow());
        controller().setFieldText(Field::AreaCode, QString());
        ui().saveButton->click();
        auto *panel = m_window->findChild<MissingValuesPanel *>();
        QTRY_VERIFY(panel && panel->isVisible());
        // The question appears in the panel only; no separate alert may be shown with it.
        QVERIFY2(m_f->alerts.shown.isEmpty(), qPrintable(m_f->alerts.bodies().join(QLatin1Char('\n'))));
        QPushButton *cancel = nullptr;
        // The button is found by its reject role, not by its text, so the check works in any
        // language.
        for (QAbstractButton *button : panel->findChild<QDialogButtonBox *>()->buttons()) {
            if (panel->findChild<QDialogButtonBox *>()->buttonRole(button) == QDialogButtonBox::RejectRole)
                cancel = qobject_cast<QPushButton *>(button);
        }
        QVERIFY(cancel);
        cancel->click();
        QTRY_VERIFY(!panel->isVisible());
        // Cancel closes the sheet and leaves the edits unsaved but still marked as changes.
        QCOMPARE(controller().sheet(), QVPreferencesController::Sheet::None);
        QVERIFY(controller().settingsChanged());
        // The stored prefixes are untouched; the location's value at index 3 is the one it had
        // before.
        QCOMPARE(home->prefixis().value(3), QStringLiteral("30"));
    }

    // A location is renamed in place: by a double click on its row (also right after a click on
    // it, when the view has an edit of its own waiting), and by the list's Rename item (F2).
    void locationsAreRenamed()
    {
        const auto home = m_f->addLocation(QStringLiteral("Home"));
        QVERIFY(openWindow());
        QListView *list = ui().locationList;
        const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
        // Returns the list's line editor only while it is visible, and null otherwise.
        const auto editor = [list] {
            auto *line = list->findChild<QLineEdit *>();
            return line && line->isVisible() ? line : nullptr;
        };
        // Waits for the editor, enters the name, commits it with Return, then waits until the
        // editor is gone.
        const auto rename = [&editor](const QString &name) {
            QTRY_VERIFY(editor());
            editor()->setText(name);
            QTest::keyClick(editor(), Qt::Key_Return);
            QTRY_VERIFY(!editor());
        };

        // The single click first makes the view queue an edit of its own; the double click must
        // still open the editor.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        rename(QStringLiteral("Cottage"));
        QCOMPARE(home->locationName(), QStringLiteral("Cottage"));
        // A rename is written to the stored settings at once, unlike field edits, which wait for
        // Save.
        QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("Name")).toString(), QStringLiteral("Cottage"));

        QAction *item = nullptr;
        // The Rename item is found by its F2 shortcut.
        for (QAction *action : list->actions()) {
            if (action->shortcut() == QKeySequence(Qt::Key_F2))
                item = action;
        }
        QVERIFY(item);
        // With this policy, the list's actions form its right-click menu.
        QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
        item->trigger();
        rename(QStringLiteral("Office"));
        QCOMPARE(home->locationName(), QStringLiteral("Office"));
    }
};

// Creates the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPreferencesWindow)
#include "tst_preferenceswindow.moc"
