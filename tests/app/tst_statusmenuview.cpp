/*
 * Exercises the status menu's QMenu view against a live ShellMenuModel. It checks item order,
 * localised texts, pictures, enabled and checked states, and what triggering an item calls. Each
 * test starts in init, which builds the listener, then the model, then the view. init also routes
 * the registry's dial callback and the model's WLAN switch into m_dialled and m_wlanRequests, so
 * triggers can be checked as plain strings. fillEverything seeds two locations, calls of each
 * kind, four extensions and the switches, then asks the model to expand its submenus. The view's
 * menus then show the result, which the tests read back as texts and as pixel-compared pictures.
 */
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "MenuFixture.h"
#include "RVBoxSystemHelper.h"
#include "RecordingQuestionPresenter.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "StatusMenuView.h"
#include "StreamListener.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QMessageBox>

using namespace quorvel;
using namespace quorvel::testing;
using namespace Qt::StringLiterals;

namespace {

// Texts of a menu's items, "---" for a separator.
QStringList texts(const QMenu *menu)
{
    QStringList lines;
    // Separators have no text of their own, so the marker keeps each string at the same index as
    // its action in actions(), which the tests rely on.
    for (const QAction *action : menu->actions())
        lines.append(action->isSeparator() ? u"---"_s : action->text());
    return lines;
}

QImage pictureImage(const QIcon &icon)
{
    // Renders every icon at one fixed 16x16 size and pixel format, so two icons can be compared by
    // their pixels rather than as objects.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Shows a menu, grabs it and closes it again.
QImage grabMenu(QMenu *menu, const QPoint &at)
{
    menu->popup(at);
    // On a timeout an empty image comes back, which the caller rejects with isNull.
    if (!QTest::qWaitForWindowExposed(menu, quorvel::test::hangMs))
        return QImage();
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Hidden again so the next popup or grab starts from a closed menu.
    menu->hide();
    return image;
}

// Pixels close to a colour, for telling that a picture was drawn.
int pixelsNear(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel must lie within 39 of the target, so antialiased edges still count;
            // e.g. for target (100,100,100) a pixel (139,61,100) counts but (140,100,100) does
            // not.
            if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40
                && std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

// The status menu's QMenu view over the model, with the defaults file and store of the test's home.
class TestStatusMenuView : public QObject
{
    Q_OBJECT

private:
    // Installed as the shared keyring for the whole test case in initTestCase and cleared before
    // each test.
    MemoryKeyring m_keyring;
    // Answers the model's questions with the value in its answer field and records each question
    // in asked.
    RecordingQuestionPresenter m_questions;
    // Built in init and destroyed in cleanup; the model is given the listener and the view is
    // given the model, so the order of both steps matters.
    std::unique_ptr<StreamListener> m_listener;
    std::unique_ptr<ShellMenuModel> m_model;
    std::unique_ptr<StatusMenuView> m_view;
    // Each dial request as the number and the contact fields joined by '|', e.g. **611||Kitchen|
    // for the kitchen extension.
    QStringList m_dialled;
    // State strings of the WLAN switch requests the model sent, such as WLANoff.
    QStringList m_wlanRequests;

    // A location with calls of every kind, extensions in every state and the switches set.
    void fillEverything()
    {
        // Two locations give the locations submenu a choice; the & in the second name checks that
        // menu texts escape it.
        addLocation(u"Home"_s, u"127.0.0.1"_s);
        addLocation(u"Office & Lab"_s, u"127.0.0.1"_s);
        // The first outgoing call has all four fields and the second only a number, so both the
        // two-line and the one-line layout appear.
        defaults().setValue(u"OutgoingCalls"_s,
            QVariantList { call({ u"0401111"_s, u"Anna & Co"_s, u"AB-1"_s, u"work"_s }), call({ u"0402222"_s }) });
        // As latestCallsItemsReadTitleAndSubtitle shows, the two entries marked 1 appear as
        // incoming and the one marked 2 as missed; only two numbers get a contact.
        writeStore(1, { { 1, u"0301111"_s, 5 }, { 1, u"0302222"_s, 9 }, { 2, u"0404444"_s, 2 } },
            { { u"0301111"_s, u"Dora Dee"_s, u""_s, u"mobile"_s }, { u"0404444"_s, u"Carla Cee"_s, u""_s, u""_s } });
        // Four extensions, but the listener below sets states only for 1, 2 and 3, so 611 keeps no
        // state and shows status-none.
        manager().currentPreferences()->setExtensions({
            { u"1"_s, u"Fon 1"_s, u"FON"_s, true },
            { u"2"_s, u"Fon 2"_s, u"FON"_s, true },
            { u"3"_s, u"Fax"_s, u"FON"_s, true },
            { u"611"_s, u"Kitchen"_s, u"DECT"_s, true },
        });
        // States 1, 2 and 3 show as status-available, status-away and status-idle on Fon 1, Fon 2
        // and Fax in extensionItemsShowTheirState.
        m_listener->changeState(1, u"1"_s);
        m_listener->changeState(2, u"2"_s);
        m_listener->changeState(3, u"3"_s);
        // One band on is enough for the WLAN item to show checked and enabled in
        // switchesShowTheModel.
        manager().currentPreferences()->setWLANStatus(RVBoxSystemHelper::Band24On | RVBoxSystemHelper::Band5Off);

        // The submenus are filled only by these model calls, so they must come after the data
        // above is in place.
        QVERIFY(expandLatestCalls(*m_model));
        m_model->expandLocationMenuItems();
        m_model->expandExtensionMenu();
        m_model->setWLANStatus();
        m_model->setRemoteItems(true, false);
        m_model->setCallmonitorStatus();
    }

private slots:
    // Set once for all tests; cleanupTestCase unsets it so no pointer to this member is left
    // behind.
    void initTestCase() { Keyring::setShared(&m_keyring); }
    void cleanupTestCase() { Keyring::setShared(nullptr); }

    void init()
    {
        // English, so LocalizedStrings::lookup gives the texts that literal checks such as the
        // Quit action's text expect.
        LocalizedStrings::setLanguage(u"en"_s);
        m_keyring.clear();
        resetDefaultsAndStore();
        m_listener = std::make_unique<StreamListener>();
        m_model = std::make_unique<ShellMenuModel>(m_questions);
        m_model->setStreamListener(*m_listener);
        m_model->setWLANSwitch([this](const WLANSwitchRequest &request) { m_wlanRequests.append(request.state); });
        m_view = std::make_unique<StatusMenuView>(*m_model);
        // Reset after the model is built, so each test starts with no recorded questions.
        m_questions = RecordingQuestionPresenter();
        m_dialled.clear();
        m_wlanRequests.clear();
        // Replaced by a default-constructed registry so callbacks from an earlier test do not
        // carry over; the dial callback then records calls in m_dialled.
        ShellRegistry::shared() = ShellRegistry();
        ShellRegistry::shared().openNewCallWindowWithNumber = [this](const QString &number, const ContactTriple &contact) {
            m_dialled.append(number + u'|' + contact.toList().join(u'|'));
        };
    }

    void cleanup()
    {
        // Reverse order of init: the view goes before the model it was given, and the model before
        // its listener.
        m_view.reset();
        m_model.reset();
        m_listener.reset();
        ShellRegistry::shared() = ShellRegistry();
        // Clears the preferences that the test's locations made current, so the next test starts
        // without them.
        manager().setCurrentPreferences(nullptr);
    }

    void fixedItemsAndSharedActions()
    {
        QMenu *menu = m_view->menu();
        const QStringList expected { u"menuNewCall"_s, u"menuCallerList"_s, u"menuMemos"_s, u"---"_s,
            u"menuLatestCalls"_s, u"menuExtensions"_s, u"menuLocations"_s, u"---"_s, u"menuCallMonitor"_s, u"menuWLAN"_s,
            u"menuRemoteAccess"_s, u"---"_s, u"menuPreferences"_s, u"menuBringToFront"_s, u"menuAbout"_s, u"---"_s,
            u"menuQuit"_s };
        // Expected texts go through lookup, so only their order and the separators are fixed here,
        // not the wording.
        QStringList localised;
        for (const QString &key : expected)
            localised.append(key == u"---"_s ? key : LocalizedStrings::lookup(key));
        QCOMPARE(texts(menu), localised);
        QCOMPARE(menu->actions().last(), m_view->quitAction());
        // The only text compared literally, which holds because init sets English.
        QCOMPARE(m_view->quitAction()->text(), u"&Quit Quorvel"_s);

        // The very actions and submenus the accessors give, so another menu can show them too.
        QCOMPARE(menu->actions().at(4)->menu(), m_view->latestCallsMenu());
        QCOMPARE(menu->actions().at(5)->menu(), m_view->extensionsMenu());
        QCOMPARE(menu->actions().at(6)->menu(), m_view->locationsMenu());
        QCOMPARE(menu->actions().at(8), m_view->callMonitorAction());
        QCOMPARE(menu->actions().at(9), m_view->wlanAction());
        QCOMPARE(menu->actions().at(10), m_view->remoteAction());
        for (QAction *action : { m_view->callMonitorAction(), m_view->wlanAction(), m_view->remoteAction() })
            QVERIFY(action->isCheckable());
        // No answer from the router yet: the WLAN switch cannot be used.
        QVERIFY(!m_view->wlanAction()->isEnabled());
    }

    void windowItemsWithoutTheirWindowSaySo_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("new call") << u"menuNewCall"_s;
        QTest::newRow("caller list") << u"menuCallerList"_s;
        QTest::newRow("memos") << u"menuMemos"_s;
        QTest::newRow("preferences") << u"menuPreferences"_s;
    }

    void windowItemsWithoutTheirWindowSaySo()
    {
        QFETCH(QString, item);
        ShellRegistry &registry = ShellRegistry::shared();
        // Copy of the registry, restored at the end so the dial callback set in init survives this
        // test.
        const ShellRegistry saved = registry;
        // All five openers are cleared, the assistant included, so the preferences item has
        // neither path it could take.
        registry.openNewCallWindow = {};
        registry.openCallinglistWindow = {};
        registry.openMemoWindow = {};
        registry.openPreferenceWindow = {};
        registry.openAssistant = {};
        QAction *action = m_view->windowAction(item);
        QVERIFY(action);
        // Runs the check at once, the same check that the aboutToShow emit below triggers as the
        // menu opens.
        m_view->refreshWindowItems();
        QVERIFY(!action->isEnabled());
        QCOMPARE(action->toolTip(), u"not available yet"_s);
        QVERIFY(m_view->menu()->toolTipsVisible());

        // Once the window registers, the item works the next time the menu opens.
        int opened = 0;
        // The callback set must match the branch the view takes: the preferences item opens its
        // window only while manager().isConfigured() is true, otherwise the assistant.
        if (item == u"menuNewCall"_s)
            registry.openNewCallWindow = [&opened](bool) { ++opened; };
        else if (item == u"menuCallerList"_s)
            registry.openCallinglistWindow = [&opened] { ++opened; };
        else if (item == u"menuMemos"_s)
            registry.openMemoWindow = [&opened] { ++opened; };
        else if (manager().isConfigured())
            registry.openPreferenceWindow = [&opened] { ++opened; };
        else
            registry.openAssistant = [&opened](bool) { ++opened; };
        emit m_view->menu()->aboutToShow();
        QVERIFY(action->isEnabled());
        // Once usable, the tooltip is either cleared or equal to the item's text without its &
        // mnemonic marks.
        QVERIFY(action->toolTip().isEmpty() || action->toolTip() == action->text().remove(u'&'));
        action->trigger();
        QCOMPARE(opened, 1);
        // Restores the dial callback and the other openers saved above.
        registry = saved;
    }

    void aboutBoxShowsIconAndVersion()
    {
        QAction *about = nullptr;
        for (QAction *action : m_view->menu()->actions()) {
            if (action->text() == LocalizedStrings::lookup(u"menuAbout"_s))
                about = action;
        }
        QVERIFY(about);
        // Set before triggering, so the box's text is built with this version.
        QCoreApplication::setApplicationVersion(u"9.8.7"_s);
        about->trigger();
        QMessageBox *box = nullptr;
        // Found by object name among top-level widgets; only a visible box counts, so a closed one
        // from an earlier run is not picked.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"aboutBox"_s && window->isVisible())
                box = qobject_cast<QMessageBox *>(window);
        }
        QVERIFY(box);
        QVERIFY(box->text().contains(u"9.8.7"_s));
        QVERIFY(!box->iconPixmap().isNull());
        QVERIFY(!box->windowIcon().isNull());
        // Saved under the build folder for inspection; mkpath comes first because saving a pixmap
        // does not create folders.
        const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/test-output/tst_statusmenuview");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(box->grab().save(folder + u"/about-box.png"_s));
        box->close();
    }

    void latestCallsItemsReadTitleAndSubtitle()
    {
        fillEverything();
        QMenu *latest = m_view->latestCallsMenu();
        // & doubles so it shows literally; a call with a name shows the name, then the number with
        // its label in brackets on a second line, while a bare number shows alone; separators
        // split outgoing, incoming and missed calls.
        QCOMPARE(texts(latest),
            (QStringList { u"Anna && Co\n0401111 (work)"_s, u"0402222"_s, u"---"_s, u"Dora Dee\n0301111 (mobile)"_s,
                u"0302222"_s, u"---"_s, u"Carla Cee\n0404444"_s }));
        // Empty entries mark separators, which carry no picture and are skipped.
        const QStringList pictures { u"out_menu"_s, u"out_menu"_s, QString(), u"in_menu"_s, u"in_menu"_s, QString(),
            u"missed_menu"_s };
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            if (pictures.at(i).isEmpty())
                continue;
            QVERIFY(!latest->actions().at(i)->icon().isNull());
            QCOMPARE(pictureImage(latest->actions().at(i)->icon()), pictureImage(StatusMenuView::pictureForName(pictures.at(i))));
        }
        // Without this, equal pictures for incoming and missed calls would let a wrong kind pass
        // the comparisons above.
        QVERIFY(pictureImage(StatusMenuView::pictureForName(u"in_menu"_s)) != pictureImage(StatusMenuView::pictureForName(u"missed_menu"_s)));

        // Index 3 is the first incoming item and 0 the first outgoing one; the incoming call's
        // contact has an empty first field, hence the double bar.
        latest->actions().at(3)->trigger();
        latest->actions().at(0)->trigger();
        QCOMPARE(m_dialled, (QStringList { u"0301111||Dora Dee|mobile"_s, u"0401111|AB-1|Anna & Co|work"_s }));

        // A rebuild replaces the items.
        defaults().setValue(u"OutgoingCalls"_s, QVariantList());
        QVERIFY(expandLatestCalls(*m_model));
        // With no outgoing calls the list starts at the separator: ---, two incoming, ---, missed,
        // five actions in the same QMenu object.
        QCOMPARE(texts(latest).first(), u"---"_s);
        QCOMPARE(latest->actions().size(), 5);
    }

    // A name of thousands of characters from the router's list is cut to what a menu can show;
    // the number below it stays whole.
    void longNamesAreShortened()
    {
        addLocation(u"Home"_s, u"127.0.0.1"_s);
        // 20000 characters, far wider than any menu.
        const QString longName(20000, u'W');
        writeStore(1, { { 1, u"0301111"_s, 5 } }, { { u"0301111"_s, longName, u""_s, u""_s } });
        QVERIFY(expandLatestCalls(*m_model));
        QMenu *latest = m_view->latestCallsMenu();
        // Held to a bounded length at once, cut to the menu's width as the menu opens.
        QVERIFY(latest->actions().last()->text().size() <= 1000);
        emit latest->aboutToShow();
        // The newline separates the name from the number below it.
        const QStringList lines = latest->actions().last()->text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().size() < 200, qPrintable(QString::number(lines.first().size())));
        // The Unicode ellipsis character marks where the name was cut.
        QVERIFY(lines.first().endsWith(QChar(0x2026)));
        QCOMPARE(lines.last(), u"0301111"_s);
        // The menu's width stays bounded, so the full name is not what sizes it.
        QVERIFY(latest->sizeHint().width() < 1000);
    }

    void extensionItemsShowTheirState()
    {
        fillEverything();
        QMenu *extensions = m_view->extensionsMenu();
        QCOMPARE(texts(extensions), (QStringList { u"Fon 1"_s, u"Fon 2"_s, u"Fax"_s, u"Kitchen"_s }));
        // Fon 1, Fon 2 and Fax got listener states 1, 2 and 3 in fillEverything; Kitchen got none.
        const QStringList pictures { u"status-available"_s, u"status-away"_s, u"status-idle"_s, u"status-none"_s };
        for (qsizetype i = 0; i < pictures.size(); ++i)
            QCOMPARE(pictureImage(extensions->actions().at(i)->icon()), pictureImage(StatusMenuView::pictureForName(pictures.at(i))));
        // An extension dials ** before its id and passes its name as the middle contact field,
        // giving **611||Kitchen|.
        extensions->actions().at(3)->trigger();
        QCOMPARE(m_dialled, QStringList { u"**611||Kitchen|"_s });
    }

    void switchesShowTheModel()
    {
        fillEverything();
        QAction *wlan = m_view->wlanAction();
        QVERIFY(wlan->isEnabled());
        QVERIFY(wlan->isChecked());

        // Refused: the item keeps its tick although the click took it away.
        m_questions.answer = 2;
        // With this answer the model treats the question as refused: one question is recorded and
        // no request is sent.
        wlan->trigger();
        QCOMPARE(m_questions.asked.size(), 1);
        QVERIFY(m_wlanRequests.isEmpty());
        QVERIFY(wlan->isChecked());
        // Confirmed: the request goes, the item waits for the router's answer.
        m_questions.answer = 0;
        wlan->trigger();
        // Turning WLAN off sends WLANoff, but the tick stays because the item follows the model's
        // status, not the click.
        QCOMPARE(m_wlanRequests, QStringList { u"WLANoff"_s });
        QVERIFY(wlan->isChecked());
        // The tick goes only after the preferences report both bands off and the model reads them
        // again.
        manager().currentPreferences()->setWLANStatus(RVBoxSystemHelper::Band24Off | RVBoxSystemHelper::Band5Off);
        m_model->setWLANStatus();
        QVERIFY(!wlan->isChecked());
        QVERIFY(wlan->isEnabled());
        m_model->setWLANItems(false, false);
        QVERIFY(!wlan->isEnabled());

        QAction *remote = m_view->remoteAction();
        QVERIFY(!remote->isChecked());
        // Each trigger flips both the tick and the stored remoteAccess preference at once.
        remote->trigger();
        QVERIFY(remote->isChecked());
        QVERIFY(manager().currentPreferences()->remoteAccess());
        remote->trigger();
        QVERIFY(!remote->isChecked());
        QVERIFY(!manager().currentPreferences()->remoteAccess());
    }

    void choosingALocationRebuildsItsOwnMenu()
    {
        fillEverything();
        // The activation rebuilds the location and extension items from inside the chosen item's
        // own trigger, which is the case this test covers.
        m_model->setActivation([this] {
            manager().activateCurrentLocation();
            m_model->expandLocationMenuItems();
            m_model->expandExtensionMenu();
        });
        QMenu *locations = m_view->locationsMenu();
        QCOMPARE(texts(locations), (QStringList { u"Home"_s, u"Office && Lab"_s }));
        QVERIFY(locations->actions().at(0)->isChecked());
        QVERIFY(!locations->actions().at(1)->isChecked());

        // The chosen item's own menu is rebuilt while it is being chosen.
        QPointer<QAction> chosen = locations->actions().at(1);
        // A QPointer turns null when the action is deleted, so the check below cannot touch a
        // freed object.
        chosen->trigger();
        QCOMPARE(manager().currentPreferences()->locationName(), u"Office & Lab"_s);
        QCOMPARE(texts(locations), (QStringList { u"Home"_s, u"Office && Lab"_s }));
        QVERIFY(!locations->actions().at(0)->isChecked());
        QVERIFY(locations->actions().at(1)->isChecked());
        QVERIFY(locations->actions().at(1) != chosen);
        // QTRY_VERIFY runs the event loop until the old action is gone, which allows for a
        // deferred deletion after its trigger has returned.
        QTRY_VERIFY(chosen.isNull());
    }

    void screenshotOfTheFilledMenu()
    {
        fillEverything();
        // grabMenu pops up, grabs and hides each menu in turn, so the three images are taken one
        // at a time.
        const QImage status = grabMenu(m_view->menu(), QPoint(0, 0));
        const QImage latest = grabMenu(m_view->latestCallsMenu(), QPoint(0, 0));
        const QImage extensions = grabMenu(m_view->extensionsMenu(), QPoint(0, 0));
        for (const QImage *image : { &status, &latest, &extensions })
            QVERIFY(!image->isNull());

        // The menu with its two submenus beside it.
        const int gap = 8;
        QImage shot(status.width() + latest.width() + extensions.width() + 2 * gap,
            std::max({ status.height(), latest.height(), extensions.height() }), QImage::Format_ARGB32);
        // A transparent fill keeps the area below the shorter menus empty.
        shot.fill(Qt::transparent);
        QPainter painter(&shot);
        painter.drawImage(0, 0, status);
        painter.drawImage(status.width() + gap, 0, latest);
        painter.drawImage(status.width() + latest.width() + 2 * gap, 0, extensions);
        painter.end();
        const QString path = QDir(QStringLiteral(QUORVEL_BINARY_DIR "/tests/app")).filePath(u"status-menu.png"_s);
        QVERIFY(shot.save(path));
        qInfo("status menu screenshot: %s", qPrintable(path));

        // Not blank: text and pictures drew many colours, and the call-kind and state pictures
        // are there.
        QSet<QRgb> colours;
        for (int y = 0; y < status.height(); ++y)
            for (int x = 0; x < status.width(); ++x)
                colours.insert(status.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
        // Each of four fixed colours must show in more than four pixels, two in the calls grab and
        // two in the extensions grab.
        QVERIFY(pixelsNear(latest, QColor(0xc6, 0x28, 0x28)) > 4);
        QVERIFY(pixelsNear(latest, QColor(0x2e, 0x7d, 0x32)) > 4);
        QVERIFY(pixelsNear(extensions, QColor(0x43, 0xa0, 0x47)) > 4);
        QVERIFY(pixelsNear(extensions, QColor(0xfb, 0xc0, 0x2d)) > 4);

        // A call with a number under its name takes two lines; a bare number one.
        QMenu *latestMenu = m_view->latestCallsMenu();
        latestMenu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(latestMenu, quorvel::test::hangMs));
        // Row 0 has a name over a number and row 1 only a number.
        const int twoLines = latestMenu->actionGeometry(latestMenu->actions().at(0)).height();
        const int oneLine = latestMenu->actionGeometry(latestMenu->actions().at(1)).height();
        latestMenu->hide();
        // The two-line row must be taller by at least half a font line; e.g. with a font height of
        // 16, 40 against 22 passes because 40 >= 22 + 8.
        QVERIFY2(twoLines >= oneLine + QFontMetrics(latestMenu->font()).height() / 2,
            qPrintable(u"%1 vs %2"_s.arg(twoLines).arg(oneLine)));
    }

    void applicationMenuReachesEveryWindow()
    {
        addLocation(u"Home"_s, u"127.0.0.1"_s);
        QWidget window;
        // Parented to the given window, so the window owns the menu and deletes it with itself.
        QMenu *application = m_view->applicationMenu(&window);
        QCOMPARE(application->parent(), &window);
        QStringList expected;
        for (const char *key :
            { "menuNewCall", "menuCallerList", "menuMemos", "---", "menuPreferences", "menuAbout", "---", "menuQuit" })
            expected.append(qstrcmp(key, "---") == 0 ? u"---"_s : LocalizedStrings::lookup(QString::fromLatin1(key)));
        QCOMPARE(texts(application), expected);
        // The status menu's own items, so both always agree.
        QCOMPARE(application->actions().last(), m_view->quitAction());
        QCOMPARE(application->actions().at(4), m_view->windowAction(u"menuPreferences"_s));

        // A window registered after the status menu last opened is reachable from this menu.
        ShellRegistry::shared().openPreferenceWindow = {};
        // Clearing the preferences opener and refreshing disables the shared action, which the
        // application menu also holds.
        m_view->refreshWindowItems();
        QVERIFY(!application->actions().at(4)->isEnabled());
        int opened = 0;
        ShellRegistry::shared().openPreferenceWindow = [&opened] { ++opened; };
        // Opening the application menu on its own refreshes the items, without the status menu
        // opening.
        emit application->aboutToShow();
        QVERIFY(application->actions().at(4)->isEnabled());
        application->actions().at(4)->trigger();
        QCOMPARE(opened, 1);
    }
};

// QTEST_MAIN creates a QApplication, which the menus, grabs and message box need.
QTEST_MAIN(TestStatusMenuView)
#include "tst_statusmenuview.moc"
