/*
 * Tests the new-call window and its controller against a router simulator. Each test builds a
 * DialFixture, which resets user defaults and makes a fresh current location pointing at the
 * simulator, with fixed extensions, lines and prefixes. The fixture also starts a call-monitor
 * feed and a two-person vCard book, and creates the controller and then the window over them.
 * Tests open the window through the controller and act on widgets or controller methods. They then
 * call settle so the dial pool drains before reading the dial events the simulator recorded, the
 * listener's monitor calls and extensions, and the values stored under the current location.
 */
#include "CallMonitorFeed.h"
#include "CallinglistFixture.h"
#include "CallinglistMethods.h"
#include "ContactsFixture.h"
#include "DialTestData.h"
#include "KeyboardWalk.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "PhoneBook.h"
#include "PhoneEntriesController.h"
#include "QVNewCallController.h"
#include "QVNewCallWindow.h"
#include "RVUserDefaults.h"
#include "RouterFixture.h"
#include "Screenshots.h"
#include "ScrollingTextView.h"
#include "StreamListener.h"
#include "Timeouts.h"
#include "TokenSearchField.h"
#include "UserDefaults.h"
#include "methods.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::testing::line;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;
using quorvel::testing::RouterFixture;

namespace {

// The same address goes to the router fixture and to the listener's connect in
// dialThroughTheRouter, so the dial requests and the call-monitor stream reach one simulator.
const QString kAddress = FakeBox::processLoopbackAddress(23).toString();
// Every fixture location gets these through setPrefixis; the dialled strings the tests expect,
// such as "0301234567" for "+49 30 1234567", are made under them.
const QStringList kPrefixis {QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("0"), QStringLiteral("30")};

// Builds an extension of type "FON"; with show false it stays out of the extension menu, as the
// Fax entry does in extensionChoice, where only "Fon 1" and "Kitchen" are listed.
ExtensionEntry extension(const QString &intern, const QString &title, bool show = true)
{
    return {intern, title, QStringLiteral("FON"), show};
}

// A router of the current firmware whose user may dial.
fakebox::FakeBoxConfig routerConfig()
{
    // The fixture copies this user's name and the router's password into the location, so the
    // simulator accepts the dial requests.
    fakebox::FakeBoxConfig config;
    config.firmware = fakebox::FirmwareKind::Lua;
    config.users = {fakebox::makeUser(QStringLiteral("admin"), QStringLiteral("secret"))};
    return config;
}

UserDefaults &defaults()
{
    return RVUserDefaults::userDefaults();
}

// The value stored for the current location under key, as the next start reads it.
QVariant storedValue(const QString &key)
{
    // Reads Locations, then the map under the current UID, then the key. When nothing was stored,
    // the QMap lookups give an invalid QVariant, so a check against QVariant(true) fails rather
    // than passing on a default.
    const QString uid = QVPreferencesManager::sharedManager().currentUID();
    return defaults().value(QStringLiteral("Locations")).toMap().value(uid).toMap().value(key);
}

// A stored location current and pointing at the router simulator, the simulator's call-monitor
// feed read by a call-monitor client, a vCard address book, and the dial controller with its
// window over all of them.
struct DialFixture
{
    DialFixture()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        // Defaults are reset before startUp, so each fixture starts from empty stored settings and
        // storedValue sees only what this test writes.
        defaults().resetDomain();
        manager().startUp();
        uid = manager().addNewLocation();
        manager().activateCurrentLocationForID(uid);
        location = manager().currentPreferences();
        // The connection as the simulator wants it.
        location->setHostName(router.location->hostName());
        location->setUserName(QStringLiteral("admin"));
        location->setPassWord(router.location->passWord());
        location->setUseLUA(router.location->useLUA());
        location->setPrefixis(kPrefixis);
        // Both off by default; dialFailures switches notifications on per row to move the failure
        // report from the window to an alert.
        location->setUseNotifier(false);
        location->setUseNotifications(false);
        // Three extensions with "2" hidden: the menu holds only the shown ones, so "611" sits at
        // menu index 1 although it is the third entry.
        location->setExtensions({extension(QStringLiteral("1"), QStringLiteral("Fon 1")),
                                 extension(QStringLiteral("2"), QStringLiteral("Fax"), false),
                                 extension(QStringLiteral("611"), QStringLiteral("Kitchen"))});
        // Three lines with 5552 marked false: lineChoices sees only 5551 and 5553 among the items
        // after the separator, at indexes 5 and 6.
        location->setLines({line(QStringLiteral("5551"), QStringLiteral("POTS")),
                            line(QStringLiteral("5552"), QStringLiteral("POTS"), false),
                            line(QStringLiteral("5553"), QStringLiteral("SIP0"))});
        // Dial port "1" is the first shown extension, so tests that do not set a port start with
        // extension index 0.
        location->setDialPort(QStringLiteral("1"));
        // Monday 8 January 2024, 10:00.
        router.clock.set(QDateTime(QDate(2024, 1, 8), QTime(10, 0)));

        // Anna has two numbers, CELL first and HOME second; Bob has one. tokenMenu and the Tab row
        // of oneClickDialsWhatTheFieldHolds depend on this order and these numbers.
        contacts.addCard(QStringLiteral("anna.vcf"), QStringLiteral("anna"), QStringLiteral("Anna"),
                         QStringLiteral("Berg"), QString(), {u"CELL:0171 5551234"_s, u"HOME:030 1234567"_s});
        contacts.addCard(QStringLiteral("bob.vcf"), QStringLiteral("bob"), QStringLiteral("Bob"),
                         QStringLiteral("Stone"), QString(), {u"HOME:089 555"_s});
        // The index is built after the cards are added; tokenFollowsTheAddressBook calls
        // databaseDidChange on it after reloading the book.
        index = std::make_unique<PhoneBook>(contacts.book);

        auto feedService = std::make_unique<CallMonitorFeed>();
        // The raw pointer is taken before ownership moves into the box, so tests can still send
        // lines and count clients.
        feed = feedService.get();
        // started is true only if the router fixture started and the box accepted the feed;
        // dialThroughTheRouter checks it before relying on the call-monitor stream.
        started = router.started && router.box.addService(std::move(feedService));
        // Only the port is set here; the listener connects in tests that call connect, and other
        // tests use it only as the controller's record of monitor calls.
        listener.setPort(feed->port());
        controller = std::make_unique<QVNewCallController>(index.get(), &listener);
        // The lambda captures this and reads the caller store on each call; the destructor resets
        // the controller before members such as calls are destroyed.
        controller->setKnownNamesSource([this] { return calls.store().callerNamesOutsideAddressBook(); });
        window = std::make_unique<QVNewCallWindow>(*controller);
    }

    ~DialFixture()
    {
        // Pending dials get up to 20000 ms to finish before the window and controller go.
        controller->waitForDials(20000);
        // The window goes first because it was built from *controller.
        window.reset();
        controller.reset();
        // The shared manager then holds no pointer to this fixture's location when the next
        // fixture starts.
        manager().setCurrentPreferences(nullptr);
    }

    static QVPreferencesManager &manager() { return QVPreferencesManager::sharedManager(); }

    QString uniqueIDOf(const QString &unifiedNumber) const
    {
        // Returns the uniqueID of the first index entry whose unified number matches exactly, or
        // an empty string when none does.
        for (const auto &entry : index->allEntries()) {
            if (entry->unifiedPhoneNumber == unifiedNumber)
                return entry->uniqueID;
        }
        return QString();
    }

    // Waits for the router requests; they need this thread to keep the simulator answering.
    bool settle() const
    {
        // qWaitFor keeps the event loop running while it polls, which the simulator needs to
        // answer. It is true once no dial thread is active, and false after hangMs, which callers
        // put under QVERIFY.
        return QTest::qWaitFor([this] { return controller->dialPool().activeThreadCount() == 0; }, quorvel::test::hangMs);
    }
    QStringList dialled() const { return quorvel::testing::eventsOf(router, QStringLiteral("dial")); }

    ContactsFixture contacts;
    quorvel::testing::CallinglistFixture calls;
    // Members are built in declaration order, so router exists before the constructor body reads
    // router.location and router.started.
    RouterFixture router {kAddress, routerConfig()};
    CallMonitorFeed *feed = nullptr;
    bool started = false;
    QString uid;
    std::shared_ptr<QVPreferences> location;
    std::unique_ptr<PhoneBook> index;
    StreamListener listener;
    std::unique_ptr<QVNewCallController> controller;
    std::unique_ptr<QVNewCallWindow> window;
};

QStringList titlesOf(const QComboBox *popup)
{
    QStringList titles;
    for (int i = 0; i < popup->count(); ++i)
        titles << popup->itemText(i);
    return titles;
}

// False when the model is not a QStandardItemModel or the row does not exist. The separator row
// and call-by-call rules that do not apply at the clock's time come out disabled.
bool itemEnabled(const QComboBox *popup, int row)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(popup->model());
    return model && model->item(row) && model->item(row)->isEnabled();
}

} // namespace

class TestNewCallWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        // The screenshots test writes its images under this folder of the build tree.
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_newcallwindow");
        QVERIFY(QDir().mkpath(m_output));
        // Set once for the whole run so that height comparisons such as the one in
        // optionsCollapsed are not taken mid-animation.
        defaults().setValue(QStringLiteral("UseWindowAnimation"), false);
    }

    void cleanupTestCase() { Keyring::setShared(nullptr); }

    void extensionChoice_data()
    {
        QTest::addColumn<QString>("dialPort");
        QTest::addColumn<int>("selected");
        // "611" is the third extension but the second shown one, so index 1; hidden "2" and
        // unknown "99" both fall back to index 0.
        QTest::newRow("dial port shown") << QStringLiteral("611") << 1;
        QTest::newRow("dial port hidden from the menus") << QStringLiteral("2") << 0;
        QTest::newRow("unknown dial port") << QStringLiteral("99") << 0;
    }

    void extensionChoice()
    {
        QFETCH(QString, dialPort);
        QFETCH(int, selected);
        DialFixture f;
        f.location->setDialPort(dialPort);
        f.controller->openNewCallWindowVisible(true);
        QCOMPARE(titlesOf(f.window->extensionSelection()), (QStringList {QStringLiteral("Fon 1"), QStringLiteral("Kitchen")}));
        QCOMPARE(f.window->extensionSelection()->currentIndex(), selected);
    }

    void lastExtensionWithTheDialPortWins()
    {
        DialFixture f;
        // Two entries share "611"; the expected index 2 is the third entry, the later of the two.
        f.location->setExtensions({extension(QStringLiteral("611"), QStringLiteral("Kitchen")),
                                   extension(QStringLiteral("1"), QStringLiteral("Fon 1")),
                                   extension(QStringLiteral("611"), QStringLiteral("Kitchen, second entry"))});
        f.location->setDialPort(QStringLiteral("611"));
        f.controller->openNewCallWindowVisible(true);
        QCOMPARE(f.controller->extensionIndex(), 2);
    }

    void lineChoices()
    {
        DialFixture f;
        // Choice 6 selects item 6 of the line menu, "5553 (Internet)".
        f.location->setDefaultCallArt(6);
        f.controller->openNewCallWindowVisible(true);
        QComboBox *lines = f.window->lineSelection();
        // Seven items: four before the separator at 4, then the two lines shown; 5552 is not among
        // them.
        QCOMPARE(lines->count(), 7);
        QCOMPARE(lines->itemText(5), QStringLiteral("5551 (fixed network)"));
        QCOMPARE(lines->itemText(6), QStringLiteral("5553 (Internet)"));
        QVERIFY(!itemEnabled(lines, 4)); // the separator
        QCOMPARE(lines->currentIndex(), 6);
    }

    void optionsCollapsed()
    {
        DialFixture f;
        f.location->setShowCallOptions(false);
        // Call-by-call is on, yet while the options are collapsed all four controls are disabled.
        f.location->setCbcUse(true);
        f.controller->openNewCallWindowVisible(true);
        QVERIFY(!f.controller->optionsShown());
        QVERIFY(f.window->optionsArea()->isHidden());
        for (QWidget *w : {static_cast<QWidget *>(f.window->extensionSelection()),
                           static_cast<QWidget *>(f.window->lineSelection()),
                           static_cast<QWidget *>(f.window->cbcSelection()), f.window->hideOwnNumberBox()})
            QVERIFY(!w->isEnabled());
        const int collapsed = f.window->height();

        // The gear opens them, keeps the top edge and stores the choice.
        const int top = f.window->geometry().top();
        QTest::mouseClick(f.window->gearButton(), Qt::LeftButton);
        QVERIFY(f.controller->optionsShown());
        QVERIFY(!f.window->optionsArea()->isHidden());
        QVERIFY(f.window->lineSelection()->isEnabled());
        QVERIFY(f.window->cbcSelection()->isEnabled());
        QCOMPARE(storedValue(QStringLiteral("showCallOptions")), QVariant(true));
        QVERIFY(f.location->showCallOptions());
        // QTRY because the new height can arrive after the click returns; it grows by exactly
        // optionsHeight over the saved collapsed height.
        QTRY_COMPARE(f.window->height(), collapsed + QVNewCallWindow::optionsHeight);
        QCOMPARE(f.window->geometry().top(), top);

        // The box stores its own key.
        QWidget *box = f.window->hideOwnNumberBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(f.controller->hideOwnNumber());
        QCOMPARE(storedValue(QStringLiteral("hideOwnNumber")), QVariant(true));
    }

    void callByCallSwitchedOff()
    {
        DialFixture f;
        f.location->setCbcUse(false);
        // A rule that would apply at 10:00 with call-by-call off: the provider menu is disabled
        // and the dial string "*11#0301" carries no provider.
        f.location->setCbcNumbers({{0, 24, 1, 1, QStringLiteral("01013")}});
        f.location->setDefaultCallArt(3);
        f.controller->openNewCallWindowVisible(true);
        QVERIFY(f.window->lineSelection()->isEnabled());
        QVERIFY(!f.window->cbcSelection()->isEnabled());
        QCOMPARE(f.controller->dialStringForNumber(QStringLiteral("0301")), QStringLiteral("*11#0301"));
    }

    void callByCallItems()
    {
        DialFixture f;
        f.location->setCbcUse(true);
        // At Monday 10:00 the first rule's hours 18 to 24 do not apply, so item 0 is disabled; the
        // 8 to 18 and 0 to 24 rules apply. Choice 3 then takes item 1, and "0301" goes out as
        // "*11#" + "01070" + "0301".
        f.location->setCbcNumbers({{18, 24, 1, 1, QStringLiteral("01013")}, // evening only
                                   {8, 18, 2, 2, QStringLiteral("01070")},  // weekdays
                                   {0, 24, 1, 3, QStringLiteral("01088")}});
        f.location->setDefaultCallArt(3);
        f.controller->openNewCallWindowVisible(true);
        QComboBox *providers = f.window->cbcSelection();
        QCOMPARE(providers->count(), 3);
        QVERIFY(!itemEnabled(providers, 0));
        QVERIFY(itemEnabled(providers, 1));
        QVERIFY(itemEnabled(providers, 2));
        // Choice 3 starts with the first provider that applies.
        QCOMPARE(providers->currentIndex(), 1);
        QCOMPARE(f.controller->dialStringForNumber(QStringLiteral("0301")), QStringLiteral("*11#010700301"));
        // A picked provider is used.
        providers->activated(2);
        QCOMPARE(f.controller->dialStringForNumber(QStringLiteral("0301")), QStringLiteral("*11#010880301"));
        // Not under another line choice.
        f.window->lineSelection()->activated(2);
        QCOMPARE(f.controller->dialStringForNumber(QStringLiteral("0301")), QStringLiteral("*11#0301"));
        // A rule that stopped applying since the window opened is not dialled.
        f.window->lineSelection()->activated(3);
        providers->activated(1);
        f.router.clock.set(QDateTime(QDate(2024, 1, 8), QTime(18, 30)));
        QCOMPARE(f.controller->dialStringForNumber(QStringLiteral("0301")), QStringLiteral("*11#0301"));
    }

    void nameAndNumberShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("marquee");
        QTest::addColumn<QString>("greyLine");
        // A name with markup is shown as given in the marquee, escaped in its tooltip, and plain
        // in the grey line, which then shows the number. Without a name the marquee shows the
        // number and the grey line is empty.
        QTest::newRow("name with number") << QStringLiteral("Anna <b>Berg</b>") << QStringLiteral("Anna <b>Berg</b>")
                                          << QStringLiteral("0301234567");
        QTest::newRow("number alone") << QString() << QStringLiteral("0301234567") << QString();
    }

    void nameAndNumberShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, marquee);
        QFETCH(QString, greyLine);
        DialFixture f;
        f.controller->openNewCallWindowWithNumber(QStringLiteral("030 1234567"), ContactTriple {QString(), name, QString()});
        QVERIFY(f.window->isVisible());
        // Spaces are dropped: "030 1234567" becomes "0301234567".
        QCOMPARE(f.controller->phoneNumberValue(), QStringLiteral("0301234567"));
        QCOMPARE(f.window->marquee()->string(), marquee);
        QCOMPARE(f.window->contactNameText(), greyLine);
        // Texts from outside never become markup.
        QCOMPARE(f.window->marquee()->toolTip(), marquee.toHtmlEscaped());
        QCOMPARE(f.window->findChild<QLabel *>(QStringLiteral("_contactName"))->textFormat(), Qt::PlainText);
        // Focus on the call button can only be checked when the window is active, hence the
        // alternative.
        QVERIFY(f.window->callButton()->hasFocus() || !f.window->isActiveWindow());
    }

    void dialWithoutNumberDoesNothing()
    {
        DialFixture f;
        f.controller->openNewCallWindowVisible(true);
        // With an empty field the click dials nothing, keeps the window open and records no
        // monitor call.
        QTest::mouseClick(f.window->callButton(), Qt::LeftButton);
        QVERIFY(f.settle());
        QVERIFY(f.dialled().isEmpty());
        QVERIFY(f.window->isVisible());
        QVERIFY(f.listener.monitorCalls().isEmpty());
    }

    void dialThroughTheRouter()
    {
        DialFixture f;
        QVERIFY(f.started);
        f.listener.connect(kAddress);
        // Waiting for the feed's one client makes sure the CALL line sent below reaches the
        // listener.
        QTRY_COMPARE(f.feed->clientCount(), 1);
        f.location->setDialPort(QStringLiteral("611"));
        f.controller->openNewCallWindowWithNumber(QStringLiteral("030 1234567"),
                                                  ContactTriple {QStringLiteral("anna"), QStringLiteral("Anna Berg"),
                                                                 QStringLiteral("home")});
        // Line choice 2 gives the "*11#" form without a provider, and afterwards DefaultCallArt 2
        // is stored for the next start.
        f.window->lineSelection()->activated(2);
        QTest::mouseClick(f.window->callButton(), Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {QStringLiteral("*11#0301234567")});
        // Only the first two characters of the last event's port are compared with "61", for dial
        // port "611".
        QCOMPARE(f.router.box.events().last().port.left(2), QStringLiteral("61"));

        // The call monitor knows the call before the router reports it, and the router's CALL
        // line takes the record over.
        QCOMPARE(f.listener.monitorCalls().size(), 1);
        QCOMPARE(f.listener.monitorCalls().first().cmd, QStringLiteral("DIAL"));
        QCOMPARE(f.listener.monitorCalls().first().extension, QStringLiteral("611"));
        // The CALL line with connection 4 for the same number replaces the DIAL record rather than
        // adding one: the count stays 1, cmd becomes CALL and connID "4".
        f.feed->sendLine(CallMonitorFeed::callLine(CallMonitorFeed::timeText(f.router.clock.now()), 4, "11", "5551",
                                                   "0301234567", "POTS"));
        QTRY_COMPARE(f.listener.monitorCalls().first().cmd, QStringLiteral("CALL"));
        QCOMPARE(f.listener.monitorCalls().size(), 1);
        QCOMPARE(f.listener.monitorCalls().first().connID, QStringLiteral("4"));

        // The line used is preselected next time, and the number is among the recent calls.
        QCOMPARE(storedValue(QStringLiteral("DefaultCallArt")), QVariant(2));
        // The first recent call is a list whose first element is the dialled number.
        const QVariantList recent = methods::getDefaultsArrayForKey(QStringLiteral("OutgoingCalls"));
        QVERIFY(!recent.isEmpty());
        QCOMPARE(recent.first().toList().value(0).toString(), QStringLiteral("0301234567"));
    }

    void dialWithoutConfirmation()
    {
        DialFixture f;
        f.location->setConfirmDial(false);
        f.location->setDefaultCallArt(6); // the internet number SIP0
        f.location->setDialPort(QStringLiteral("611"));
        f.location->setHideOwnNumber(true);
        f.controller->openNewCallWindowWithNumber(QStringLiteral("+49 30 1234567"), ContactTriple());
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {QStringLiteral("*31#*121#0301234567")});
        QCOMPARE(f.listener.monitorCalls().size(), 1);
    }

    void internalCall()
    {
        DialFixture f;
        f.location->setConfirmDial(false);
        f.location->setDefaultCallArt(2);
        f.location->setDialPort(QStringLiteral("611"));
        // "**610" is dialled as "*11#**610". The listener then marks both 610 and the dial port
        // 611 engaged, while no monitor call or recent call is recorded.
        f.controller->openNewCallWindowWithNumber(QStringLiteral("**610"), ContactTriple {QString(), QStringLiteral("Hall"), QString()});
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {QStringLiteral("*11#**610")});
        // Both extensions are engaged; no outside call is recorded.
        QCOMPARE(f.listener.extensions().value(QStringLiteral("610")), int(ExtensionEngaged));
        QCOMPARE(f.listener.extensions().value(QStringLiteral("611")), int(ExtensionEngaged));
        QVERIFY(f.listener.monitorCalls().isEmpty());
        QVERIFY(methods::getDefaultsArrayForKey(QStringLiteral("OutgoingCalls")).isEmpty());
    }

    void lettersAreNeverDialled_data()
    {
        QTest::addColumn<bool>("confirmDial");
        QTest::newRow("confirming") << true;
        QTest::newRow("dialling at once") << false;
    }

    void lettersAreNeverDialled()
    {
        QFETCH(bool, confirmDial);
        DialFixture f;
        f.location->setConfirmDial(confirmDial);
        // The window is already shown and active, so the visibility checks below mean it stayed
        // open rather than opened.
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), quorvel::test::hangMs));
        // As a dial: link hands it over.
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0800-FLOWERS"), ContactTriple());
        if (confirmDial)
            QTest::mouseClick(f.window->callButton(), Qt::LeftButton);
        QVERIFY(f.settle());
        QVERIFY(f.dialled().isEmpty());
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.window->numberField()->text(), QStringLiteral("0800FLOWERS"));
        QCOMPARE(f.window->contactNameText(), tr_(QStringLiteral("dialNumberNotDiallable")));
        QVERIFY(f.listener.monitorCalls().isEmpty());
        QVERIFY(methods::getDefaultsArrayForKey(QStringLiteral("OutgoingCalls")).isEmpty());

        // Corrected in the field, Return dials it.
        f.window->numberField()->setFocus();
        // With the fixture's line choice the corrected number goes out bare, as "08003569377".
        f.window->numberField()->setStringValue(QStringLiteral("0800 3569377"));
        QTest::keyClick(f.window->numberField(), Qt::Key_Return);
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {QStringLiteral("08003569377")});
    }

    void oneClickDialsWhatTheFieldHolds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tabFirst");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed number") << u"030 7654321"_s << false << u"0307654321"_s;
        // "bob" finds only Bob, whose one number is 089555. With Tab the token made from "anna"
        // carries her first number, the CELL one 01715551234.
        QTest::newRow("typed name, first person") << u"bob"_s << false << u"089555"_s;
        QTest::newRow("token made with Tab") << u"anna"_s << true << u"01715551234"_s;
    }

    // The user types and clicks the button once with the mouse, as the window is laid out then:
    // the click dials, whatever the field still has to turn into a token.
    void oneClickDialsWhatTheFieldHolds()
    {
        QFETCH(QString, typed);
        QFETCH(bool, tabFirst);
        QFETCH(QString, expected);
        DialFixture f;
        f.controller->openNewCallWindowVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), quorvel::test::hangMs));
        TokenSearchField *field = f.window->numberField();
        QTest::keyClicks(field, typed);
        if (tabFirst)
            QTest::keyClick(field, Qt::Key_Tab);
        // Pressed and released where the pointer is, as a hand does: if the window changed its
        // layout between the two, the release would miss the button.
        QWidget *button = f.window->callButton();
        // The point is taken once in window coordinates and mapped into the button for each event,
        // so the press and the release aim at the same place in the window.
        const QPoint at = button->mapTo(f.window.get(), button->rect().center());
        QTest::mousePress(button, Qt::LeftButton, {}, button->mapFrom(f.window.get(), at));
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFrom(f.window.get(), at));
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {expected});
        QVERIFY(!f.window->isVisible());
    }

    void locationSwitchAfterTheClick()
    {
        DialFixture f;
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0301234567"), ContactTriple());
        // Hold the dial job back until the other location is current.
        QSemaphore gate;
        QSemaphore holding;
        // Every pool thread gets a job that blocks on gate. tryAcquire of maxThreadCount within
        // 5000 ms proves all of them run, so the dial job queued by dialAction cannot start until
        // gate is released.
        for (int i = 0; i < f.controller->dialPool().maxThreadCount(); ++i) {
            f.controller->dialPool().start([&] {
                holding.release();
                gate.acquire();
            });
        }
        QVERIFY(holding.tryAcquire(f.controller->dialPool().maxThreadCount(), 5000));
        f.controller->dialAction();
        auto elsewhere = QVPreferences::initWithProfileID(7);
        elsewhere->setHostName(QStringLiteral("127.0.0.1:1"));
        QVPreferencesManager::sharedManager().setCurrentPreferences(elsewhere);
        gate.release(f.controller->dialPool().maxThreadCount());
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {QStringLiteral("0301234567")});
    }

    void scriptingEntry_data()
    {
        QTest::addColumn<int>("autoline");
        QTest::addColumn<QString>("ownNumber");
        QTest::addColumn<int>("extension");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("extensionIndex");
        QTest::newRow("call-by-call, kitchen") << 3 << QString() << 611 << 3 << 1;
        QTest::newRow("internet") << 1 << QStringLiteral("5551") << -1 << 1 << 0;
        QTest::newRow("own number") << -1 << QStringLiteral("5553") << -1 << 6 << 0;
        QTest::newRow("offline own number") << -1 << QStringLiteral("5552") << -1 << 2 << 0;
        QTest::newRow("unknown own number") << -1 << QStringLiteral("9999") << -1 << 2 << 0;
    }

    void scriptingEntry()
    {
        QFETCH(int, autoline);
        QFETCH(QString, ownNumber);
        QFETCH(int, extension);
        QFETCH(int, line);
        QFETCH(int, extensionIndex);
        DialFixture f;
        f.location->setCbcUse(true);
        f.location->setCbcNumbers({{0, 6, 1, 1, QStringLiteral("01013")}, {0, 24, 1, 2, QStringLiteral("01070")}});
        f.location->setDefaultCallArt(2);
        // The stored values are read before the call and compared after it: the choice reaches the
        // location's defaultCallArt but not user defaults.
        const QVariant storedLine = storedValue(QStringLiteral("DefaultCallArt"));
        const QVariant storedPort = storedValue(QStringLiteral("dialport"));
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0301234567"), ContactTriple(), autoline, ownNumber,
                                                  extension);
        QCOMPARE(f.controller->lineIndex(), line);
        QCOMPARE(f.window->lineSelection()->currentIndex(), line);
        QCOMPARE(f.controller->extensionIndex(), extensionIndex);
        if (line == 3)
            QCOMPARE(f.window->cbcSelection()->currentIndex(), 1);
        // The choices live in memory only.
        QCOMPARE(f.location->defaultCallArt(), line);
        QCOMPARE(storedValue(QStringLiteral("DefaultCallArt")), storedLine);
        QCOMPARE(storedValue(QStringLiteral("dialport")), storedPort);
    }

    void tokenMenu_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("clipboard with a number") << QStringLiteral("Call +49 (40) 555")
                                                 << QStringList {u"mobile: 0171 5551234"_s, u"home: 030 1234567"_s,
                                                                 u"Clipboard: +4940555"_s};
        QTest::newRow("clipboard with words") << QStringLiteral("hello there")
                                              << QStringList {u"mobile: 0171 5551234"_s, u"home: 030 1234567"_s};
        QTest::newRow("empty clipboard") << QString() << QStringList {u"mobile: 0171 5551234"_s, u"home: 030 1234567"_s};
    }

    void tokenMenu()
    {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, titles);
        DialFixture f;
        // The clipboard is read through this function, so each row supplies its own text.
        f.controller->setClipboardText([clipboard] { return clipboard; });
        const QString home = f.uniqueIDOf(QStringLiteral("0301234567"));
        QCOMPARE(f.controller->displayStringForRepresentedObject(home), QStringLiteral("Anna Berg"));
        // The menu lists Anna's numbers as mobile and home, with home checked because the token
        // holds it. The clipboard item appears only when the text holds a number: "Call +49 (40)
        // 555" gives "+4940555", and words or an empty text give none.
        const QList<TokenMenuItem> items = f.controller->menuForRepresentedObject(home);
        QStringList shown;
        QList<bool> checked;
        for (const TokenMenuItem &item : items) {
            shown << item.title;
            checked << item.checked;
        }
        QCOMPARE(shown, titles);
        QCOMPARE(checked.mid(0, 2), (QList<bool> {false, true}));

        // Another number of the person, then the clipboard's.
        f.controller->tokenMenuItemChosen(items.at(0));
        QCOMPARE(f.controller->phoneNumberValue(), QStringLiteral("01715551234"));
        QCOMPARE(f.controller->marqueeText(), QStringLiteral("Anna Berg (mobile)"));
        // Only the clipboard-number row has a third item; choosing it sets that number and leaves
        // no person.
        if (items.size() == 3) {
            f.controller->tokenMenuItemChosen(items.at(2));
            QCOMPARE(f.controller->phoneNumberValue(), QStringLiteral("+4940555"));
            QCOMPARE(f.controller->personID(), QString());
        }
    }

    void tokenFollowsTheAddressBook()
    {
        DialFixture f;
        f.controller->openNewCallWindowVisible(true);
        TokenSearchField *field = f.window->numberField();
        QTest::keyClicks(field, QStringLiteral("bob"));
        field->selectAction();
        QCOMPARE(field->tokenDisplayString(), QStringLiteral("Bob Stone"));
        // Renamed by another program.
        f.contacts.addCard(QStringLiteral("bob.vcf"), QStringLiteral("bob"), QStringLiteral("Robert"),
                           QStringLiteral("Stone"), QString(), {u"HOME:089 555"_s});
        f.contacts.book->reload();
        f.index->databaseDidChange();
        QTRY_COMPARE(field->tokenDisplayString(), QStringLiteral("Robert Stone"));
        QCOMPARE(f.controller->marqueeText(), QStringLiteral("Robert Stone (home)"));
        // Removed: the token goes on with the number.
        QFile::remove(f.contacts.dir.filePath(QStringLiteral("bob.vcf")));
        f.contacts.book->reload();
        f.index->databaseDidChange();
        QTRY_COMPARE(field->objectValue(), QStringList {QStringLiteral("089555")});
        QCOMPARE(f.controller->phoneNumberValue(), QStringLiteral("089555"));
    }

    void returnDials_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed number") << u"030 7654321"_s << u"0307654321"_s;
        QTest::newRow("name, first person found") << u"bob"_s << u"089555"_s;
        // "pizza" is found only through the caller name inserted below. The empty row dials
        // nothing and leaves the window open, which the final check derives from expected being
        // empty.
        QTest::newRow("name the store knows") << u"pizza"_s << u"0301112233"_s;
        QTest::newRow("nothing") << QString() << QString();
    }

    // One Return dials what the field holds; it never only turns it into a token.
    void returnDials()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        DialFixture f;
        f.calls.insertCaller(QStringLiteral("0301112233"), QStringLiteral("Pizza Roma"));
        f.controller->openNewCallWindowVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), quorvel::test::hangMs));
        // The caller-list entries load after the window opens; typing before they arrive could
        // miss "Pizza Roma".
        QTRY_VERIFY(!f.controller->phoneEntriesController().storeEntries().isEmpty());
        TokenSearchField *field = f.window->numberField();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), expected.isEmpty() ? QStringList() : QStringList {expected});
        QCOMPARE(f.window->isVisible(), expected.isEmpty());
    }

    // The search finds the names of the caller list beside the address book's people: by any
    // word of the name and by the number. A number the book knows is offered with its person.
    void namesOfTheCallerList()
    {
        DialFixture f;
        f.calls.insertCaller(QStringLiteral("0301112233"), QStringLiteral("Pizza Roma"));
        f.calls.insertCaller(QStringLiteral("0304445566"), QStringLiteral("Praxis Dr. Weber"));
        // The book's number under a name the router gave it, and a book name cached before.
        f.calls.insertCaller(QStringLiteral("089555"), QStringLiteral("Bobby"));
        f.calls.insertCaller(QStringLiteral("0307777"), QStringLiteral("Anna Berg"), QStringLiteral("anna"));
        f.calls.insertCaller(QStringLiteral("0308888"), QString());
        f.controller->openNewCallWindowVisible(true);
        PhoneEntriesController &results = f.controller->phoneEntriesController();
        QTRY_COMPARE(results.storeEntries().size(), 2);
        const auto found = [&](const QString &text) {
            results.setFilterPredicate(f.controller->searchPredicateForSearchString(text));
            QStringList names;
            for (const auto &entry : results.arrangedObjects())
                names << entry->displayString();
            return names;
        };
        // "weber" matches the third word of the name and "1112" the middle of the number, so a
        // search need not start at the first word or digit.
        QCOMPARE(found(u"pr"_s), QStringList {u"Praxis Dr. Weber (0304445566)"_s});
        QCOMPARE(found(u"weber"_s), QStringList {u"Praxis Dr. Weber (0304445566)"_s});
        QCOMPARE(found(u"piz"_s), QStringList {u"Pizza Roma (0301112233)"_s});
        QCOMPARE(found(u"1112"_s), QStringList {u"Pizza Roma (0301112233)"_s});
        QCOMPARE(found(u"bob"_s), QStringList {u"Bob Stone (home)"_s});

        // Chosen, it shows its name and dials its number.
        TokenSearchField *field = f.window->numberField();
        QTest::keyClicks(field, u"praxis"_s);
        field->selectAction();
        QCOMPARE(field->tokenDisplayString(), u"Praxis Dr. Weber"_s);
        QCOMPARE(f.controller->phoneNumberValue(), u"0304445566"_s);
        // A number typed in full and sent with Return takes the name with it.
        const QString id = f.controller->uniqueIDForNumber(u"0301112233"_s);
        // A full caller-list number maps to a non-empty id whose display string is the caller's
        // name.
        QVERIFY(!id.isEmpty());
        QCOMPARE(f.controller->displayStringForRepresentedObject(id), u"Pizza Roma"_s);
        QCOMPARE(f.controller->marqueeText(), u"Pizza Roma (0301112233)"_s);
    }

    // The Dial button stays where it was while the field's text becomes a name: a click aimed
    // at it lands on it.
    void dialButtonStaysPut()
    {
        DialFixture f;
        f.controller->openNewCallWindowVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), quorvel::test::hangMs));
        QWidget *button = f.window->callButton();
        // The button's rectangle is taken in window coordinates, so a move inside the window shows
        // even if the button keeps its size.
        const QRect before(button->mapTo(f.window.get(), QPoint()), button->size());
        const int height = f.window->height();
        TokenSearchField *field = f.window->numberField();
        QTest::keyClicks(field, u"anna"_s);
        field->selectAction();
        QVERIFY(field->hasToken());
        QCoreApplication::processEvents();
        QCOMPARE(QRect(button->mapTo(f.window.get(), QPoint()), button->size()), before);
        QCOMPARE(f.window->height(), height);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCOMPARE(QRect(button->mapTo(f.window.get(), QPoint()), button->size()), before);
    }

    void dialFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<QString>("reason");
        QTest::newRow("right missing (606)") << u"606"_s << false << u"(TR-064 error 606)"_s;
        QTest::newRow("other fault") << u"402"_s << false << u"TR-064 error 402"_s;
        QTest::newRow("no answer") << u"no-answer"_s << false << u"did not answer the dial request"_s;
        QTest::newRow("one byte a second") << u"trickle"_s << false << u"did not answer the dial request"_s;
        QTest::newRow("header, then silence") << u"stall-after-header"_s << false << u"did not answer the dial request"_s;
        QTest::newRow("606, notifications chosen") << u"606"_s << true << u"(TR-064 error 606)"_s;
        QTest::newRow("no answer, notifications chosen") << u"no-answer"_s << true << u"did not answer the dial request"_s;
        QTest::newRow("password refused") << u"password"_s << false << u"The call was not placed: "_s;
    }

    // A dial the router refuses or never answers ends the call shown, with the reason, where the
    // call-monitor window shows the calls; where notifications do, an alert says it. Nothing is
    // left "Connecting".
    void dialFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, notifications);
        QFETCH(QString, reason);
        DialFixture f;
        // A trickled answer is ended by the dial's own bound (twice this), not by the
        // transport's minutes for a whole answer. The rows of an answer keep the real waits: a
        // busy machine must not turn a refusal into no answer. Where the dial request goes
        // unanswered, the login before it is made first with the real waits, so that only the
        // request that never gets its answer meets the short ones.
        const bool silent = !fault.front().isDigit() && fault != QLatin1String("password");
        if (silent) {
            QVERIFY(quorvel::testing::runOnWorker(
                [&f] { f.location->sessionManager()->currentSessionIDUsePreferences(f.location); }));
            QCOMPARE(f.location->sessionManager()->sessionResult(), int(QVSessionLoggedIn));
            Timeouts::routerCommandMs = 300;
            Timeouts::routerStallMs = 300;
        }
        f.location->setUseNotifications(notifications);
        f.location->setDialPort(QStringLiteral("611"));
        // Three kinds of fault: a wrong password, a TR-064 fault on the DialNumber action, or a
        // named failure mode for the next request to the voip control path.
        if (fault == QLatin1String("password")) {
            f.location->setPassWord(u"wrong"_s);
        } else if (fault.front().isDigit()) {
            f.router.box.setTr064Fault(QStringLiteral("X_AVM-DE_DialNumber"), fault, u"Invalid Action"_s);
        } else {
            fakebox::FailureMode mode;
            QVERIFY(fakebox::failureModeFromName(fault, &mode));
            f.router.box.failNext(mode, QStringLiteral("/upnp/control/x_voip"));
        }
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0301234567"), ContactTriple());
        f.controller->dialAction();
        // The DIAL record exists as soon as dialAction returns, before the dial job has run.
        QCOMPARE(f.listener.monitorCalls().size(), 1);
        QCOMPARE(f.listener.monitorCalls().first().cmd, QStringLiteral("DIAL"));
        QVERIFY(f.settle());
        // The record ends as DISCONNECT with the reason in dialError, stays an outgoing call, and
        // frees extension 611.
        QTRY_COMPARE(f.listener.monitorCalls().first().cmd, QStringLiteral("DISCONNECT"));
        const MonitorCall &call = f.listener.monitorCalls().first();
        QVERIFY2(call.dialError.contains(reason), qPrintable(call.dialError));
        QCOMPARE(call.calltype, int(CallStateOutgoing));
        QCOMPARE(f.listener.extensions().value(QStringLiteral("611")), int(ExtensionFree));
        if (notifications) {
            QTRY_COMPARE(f.router.alerts.shown.size(), 1);
            QVERIFY(f.router.alerts.shown.first().second.contains(reason));
        } else {
            // Said once, in the window: no alert hides behind it.
            QCoreApplication::processEvents();
            QVERIFY(f.router.alerts.shown.isEmpty());
        }
        // The router's report of the next call placed at a telephone does not take this one up.
        f.feed->sendLine(CallMonitorFeed::callLine(CallMonitorFeed::timeText(f.router.clock.now()), 4, "11", "5551",
                                                   "0309999", "POTS"));
        QCoreApplication::processEvents();
        QCOMPARE(f.listener.monitorCalls().first().cmd, QStringLiteral("DISCONNECT"));
    }

    // A dial the router takes up leaves the call to the router's report, and says nothing.
    void dialTakenUp()
    {
        DialFixture f;
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0301234567"), ContactTriple());
        f.controller->dialAction();
        QVERIFY(f.settle());
        QCoreApplication::processEvents();
        QCOMPARE(f.listener.monitorCalls().first().cmd, QStringLiteral("DIAL"));
        QVERIFY(f.listener.monitorCalls().first().dialError.isEmpty());
        QVERIFY(f.router.alerts.shown.isEmpty());
    }

    void manualCallByCall()
    {
        DialFixture f;
        f.location->setConfirmDial(true);
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0301234567"), ContactTriple());
        f.window->openCallByCallPanel();
        f.window->callByCallNumber()->setText(QStringLiteral("01013"));
        // The panel's provider is put before the number with a space, as "01013 0301234567".
        f.controller->actionCallByCallPanel(f.window->callByCallNumber()->text());
        QCOMPARE(f.controller->phoneNumberValue(), QStringLiteral("01013 0301234567"));
        // On line choice 0 the dial string carries no "*11#", and the space is dropped:
        // "010130301234567".
        f.window->lineSelection()->activated(0);
        f.controller->dialAction();
        QVERIFY(f.settle());
        QCOMPARE(f.dialled(), QStringList {QStringLiteral("010130301234567")});
    }

    // Every control by Tab alone and by name, the window a window for a screen reader.
    void keyboardAndScreenReader()
    {
        DialFixture f;
        f.location->setCbcUse(true);
        f.controller->openNewCallWindowVisible(true);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get(), quorvel::test::hangMs));
        QCOMPARE(QAccessible::queryAccessibleInterface(f.window.get())->role(), QAccessible::Window);
        // The helper returns an empty text when Tab reaches every control, or else a description
        // that the failure message shows.
        const QString walk = quorvel::test::tabReachesEveryControl(f.window.get());
        QVERIFY2(walk.isEmpty(), qPrintable(walk));
        const QStringList nameless = quorvel::test::namelessControls(f.window.get());
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("; "))));
        QVERIFY(!QAccessible::queryAccessibleInterface(f.window->numberField())->text(QAccessible::Name).isEmpty());
    }

    void screenshots()
    {
        DialFixture f;
        f.location->setCbcUse(true);
        f.location->setCbcNumbers({{0, 24, 1, 1, QStringLiteral("01013")}, {18, 24, 2, 2, QStringLiteral("01070")}});
        f.location->setDefaultCallArt(3);
        f.location->setDialPort(QStringLiteral("611"));
        f.controller->openNewCallWindowVisible(true);
        TokenSearchField *field = f.window->numberField();
        QTest::keyClicks(field, QStringLiteral("anna"));
        QTest::keyClick(field, Qt::Key_Down);
        field->selectAction();
        QVERIFY(field->hasToken());
        // saveScreenshot returns an error text, empty when the image was written; the first image
        // shows the options open with a token.
        QString error = quorvel::test::saveScreenshot(f.window.get(), m_output, QStringLiteral("options-with-token"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Collapses the options for the second image, which shows a long name with the number.
        f.controller->toogleAdvancedSettings();
        f.controller->openNewCallWindowWithNumber(QStringLiteral("0301234567"),
                                                  ContactTriple {QString(), QStringLiteral("Anna Berg-Lindqvist von Hohenberg"), QString()});
        error = quorvel::test::saveScreenshot(f.window.get(), m_output, QStringLiteral("collapsed-with-name"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private:
    // Made the shared keyring in initTestCase and cleared in cleanupTestCase, so it serves every
    // test of the run.
    MemoryKeyring m_keyring;
    QString m_output;
};

QTEST_MAIN(TestNewCallWindow)
#include "tst_newcallwindow.moc"
