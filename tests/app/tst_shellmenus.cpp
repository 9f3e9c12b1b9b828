/*
 * Exercises ShellMenuModel, the status menu's model, against a real defaults file, the caller-list
 * store file and a StreamListener connected to a simulated router's call-monitor feed on loopback.
 * The FakeBox simulator with its CallMonitorFeed is started once for the whole run. init then
 * builds a fresh listener and model for each test and resets the defaults and store. It also
 * replaces the shared ShellRegistry with lambdas that record into m_windows and m_dialled, so
 * every window or dial action shows up as a string or a DialRequest. The model's WLAN switch and
 * bring-to-front hooks likewise record requests instead of acting, except in
 * wlanOffThroughTheRouter, which runs the real background switch against a second simulator.
 * cleanup destroys the model before the listener it was handed and clears the current preferences,
 * so each test starts unconfigured.
 */
#include "CallMonitorFeed.h"
#include "FakeBox.h"
#include "LocalizedStrings.h"
#include "MemoryKeyring.h"
#include "MenuFixture.h"
#include "NotificationCenter.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "RVBoxSystemHelper.h"
#include "RVUserDefaults.h"
#include "RecordingQuestionPresenter.h"
#include "RouterFixture.h"
#include "ShellMenuModel.h"
#include "ShellRegistry.h"
#include "SqliteDatabase.h"
#include "StreamListener.h"
#include "Timeouts.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::fakebox::CallMonitorFeed;
using quorvel::fakebox::FakeBox;
using namespace quorvel::testing;

namespace {

// Loopback address with index 13 for the call-monitor simulator; wlanOffThroughTheRouter starts
// its router simulator on index 14, a different address.
const QString kAddress = FakeBox::processLoopbackAddress(13).toString();

// An entry as a line: "---" for a separator, else "picture|title|subtitle".
QString describe(const MenuEntry &entry)
{
    // A separator has no picture or text, so it is written as "---" to keep expected lists short.
    if (entry.separator)
        return QStringLiteral("---");
    // An empty subtitle still leaves the trailing bar, as in "in_menu|0301111|".
    return entry.image + QLatin1Char('|') + entry.title + QLatin1Char('|') + entry.subtitle;
}

QStringList describe(const QList<MenuEntry> &entries)
{
    QStringList lines;
    for (const MenuEntry &entry : entries)
        lines.append(describe(entry));
    return lines;
}

// One call of the registry's openNewCallWindowWithNumber, kept so tests can check the number and
// contact it was opened with.
struct DialRequest
{
    QString number;
    ContactTriple contact;
};

} // namespace

// Declared so these lists can serve as QTest data columns in latestCalls_data.
Q_DECLARE_METATYPE(QList<StoreCall>)
Q_DECLARE_METATYPE(QList<StoreCaller>)

// The status menu's model against a real defaults file, the real caller-list store file in the
// test's home, and the call-monitor client connected to the simulator's feed on loopback.
class TestShellMenus : public QObject
{
    Q_OBJECT

private:
    // Installed as the shared keyring for the whole run and emptied before each test.
    MemoryKeyring m_keyring;
    // Answers each question with the button index in .answer and keeps every asked question; init
    // assigns a fresh value to this same object, so the model that was built with it sees the
    // reset recorder.
    RecordingQuestionPresenter m_questions;
    std::unique_ptr<FakeBox> m_box;
    // Not owned: the FakeBox takes ownership in initTestCase, and this pointer is kept only to
    // read the feed's port.
    CallMonitorFeed *m_feed = nullptr;
    std::unique_ptr<StreamListener> m_listener;
    std::unique_ptr<ShellMenuModel> m_model;
    QList<DialRequest> m_dialled;
    QList<WLANSwitchRequest> m_wlanRequests;
    QStringList m_windows;
    // What the bring-to-front hook reports back; false tells the model no window is open, which
    // bringAppToForegroundWithoutWindows uses to make it open one itself.
    bool m_windowsOpen = true;

    // Adds a location whose router is the loopback simulator and returns its uid.
    static QString addLocation(const QString &name)
    {
        return testing::addLocation(name, kAddress);
    }

    // The Locations entry of the defaults file is a map keyed by location uid.
    QVariantMap storedLocation(const QString &uid) const
    {
        // Read back from the file itself, not from the object that wrote it.
        UserDefaults file(defaults().path());
        return file.value(QStringLiteral("Locations")).toMap().value(uid).toMap();
    }

    // The connect is asynchronous, so QTRY_VERIFY spins the event loop until the listener reports
    // the feed open or the wait times out.
    void connectListener()
    {
        m_listener->connect(kAddress);
        QTRY_VERIFY(m_listener->isConnected());
    }

private slots:
    // The keyring is made shared before anything else, and the call-monitor retry delay is cut to
    // 20 ms so reconnect attempts during tests come quickly.
    void initTestCase()
    {
        Keyring::setShared(&m_keyring);
        Timeouts::callMonitorRetryMs = 20;
        m_box = std::make_unique<FakeBox>();
        auto feed = std::make_unique<CallMonitorFeed>();
        m_feed = feed.get();
        QVERIFY(m_box->addService(std::move(feed)));
        // Any free ports are taken; the feed's actual port is read back in each init.
        QVERIFY2(m_box->start(kAddress, fakebox::FakeBoxPorts::any()), qPrintable(m_box->errorString()));
    }

    void cleanupTestCase()
    {
        m_box->stop();
        Keyring::setShared(nullptr);
    }

    // Resets language, keyring, defaults and store first, so the model built below never sees a
    // previous test's data.
    void init()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_keyring.clear();
        resetDefaultsAndStore();

        m_listener = std::make_unique<StreamListener>();
        m_listener->setPort(m_feed->port());
        m_model = std::make_unique<ShellMenuModel>(m_questions);
        // The model watches this listener for connection and extension states.
        m_model->setStreamListener(*m_listener);
        m_model->setWLANSwitch([this](const WLANSwitchRequest &request) { m_wlanRequests.append(request); });
        m_windowsOpen = true;
        m_model->setBringToFront([this] {
            m_windows.append(QStringLiteral("front"));
            return m_windowsOpen;
        });
        // Reset in place after the model is built, since the model keeps using this object.
        m_questions = RecordingQuestionPresenter();
        m_dialled.clear();
        m_wlanRequests.clear();
        m_windows.clear();

        // The shared registry is replaced wholesale, then only the callbacks tests check are set;
        // any unset callback stays empty.
        ShellRegistry &registry = ShellRegistry::shared();
        registry = ShellRegistry();
        registry.openNewCallWindowWithNumber = [this](const QString &number, const ContactTriple &contact) {
            m_dialled.append({ number, contact });
        };
        registry.openNewCallWindow = [this](bool visible) {
            m_windows.append(visible ? QStringLiteral("newcall") : QStringLiteral("newcall hidden"));
        };
        registry.openCallinglistWindow = [this] { m_windows.append(QStringLiteral("callinglist")); };
        registry.openMemoWindow = [this] { m_windows.append(QStringLiteral("memos")); };
        registry.openPreferenceWindow = [this] { m_windows.append(QStringLiteral("preferences")); };
        registry.addProfile = [this] { m_windows.append(QStringLiteral("addProfile")); };
        registry.openAssistant = [this](bool welcome) {
            m_windows.append(welcome ? QStringLiteral("assistant welcome") : QStringLiteral("assistant"));
        };
    }

    // The model goes before the listener it was handed, and the registry loses the lambdas that
    // capture this fixture.
    void cleanup()
    {
        m_model.reset();
        m_listener.reset();
        ShellRegistry::shared() = ShellRegistry();
        // Without current preferences the next test starts with no location, which windowActions
        // relies on to reach the assistant.
        manager().setCurrentPreferences(nullptr);
    }

    // StoreCall rows start with their kind: 1 gives an "in_menu" entry and 2 a "missed_menu" one.
    // StoreCaller rows supply name, id and label for a stored number. Outgoing calls come from the
    // "OutgoingCalls" defaults and always head the menu. A "---" separator opens the incoming
    // group and the missed group, and a store row whose number was also dialled, such as 0401111
    // in the second row, is left out.
    void latestCalls_data()
    {
        QTest::addColumn<QVariantList>("outgoing");
        QTest::addColumn<QList<StoreCall>>("calls");
        QTest::addColumn<QList<StoreCaller>>("callers");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("two incoming then one missed, nothing dialled")
            << QVariantList() << QList<StoreCall> { { 1, u"0301111"_s, 5 }, { 1, u"0302222"_s, 10 }, { 2, u"0303333"_s, 1 } }
            << QList<StoreCaller>() << u"en"_s
            << QStringList { u"---"_s, u"in_menu|0301111|"_s, u"in_menu|0302222|"_s, u"---"_s, u"missed_menu|0303333|"_s };

        // Subtitles read "number (label)" when a label exists and just the number when only a name
        // does. An entry with neither shows the number as title and no subtitle; Carla's "  mobile
        // " is trimmed to "mobile".
        QTest::newRow("dialled numbers first, store rows without them, a separator at each kind")
            << QVariantList { call({ u"0401111"_s, u"Anna Alt"_s, u"AB-1"_s, u"work"_s }), call({ u"0402222"_s, u""_s, u""_s, u""_s }),
                   call({ u"0403333"_s, u"Bert Bu"_s }) }
            << QList<StoreCall> { { 1, u"0401111"_s, 1 }, { 2, u"0404444"_s, 2 }, { 1, u"0405555"_s, 3 }, { 2, u"0406666"_s, 4 } }
            << QList<StoreCaller> { { u"0404444"_s, u"Carla Cee"_s, u"AB-3"_s, u"  mobile "_s }, { u"0405555"_s, u"Dora Dee"_s, u""_s, u""_s } }
            << u"en"_s
            << QStringList { u"out_menu|Anna Alt|0401111 (work)"_s, u"out_menu|0402222|"_s, u"out_menu|Bert Bu|0403333"_s, u"---"_s,
                   u"in_menu|Dora Dee|0405555"_s, u"---"_s, u"missed_menu|Carla Cee|0404444 (mobile)"_s,
                   u"missed_menu|0406666|"_s };

        QTest::newRow("labels looked up in the user's language")
            << QVariantList { call({ u"0401111"_s, u"Anna Alt"_s, u"AB-1"_s, u"work"_s }) }
            << QList<StoreCall> { { 1, u"0404444"_s, 1 } }
            << QList<StoreCaller> { { u"0404444"_s, u"Carla Cee"_s, u"AB-3"_s, u"mobile"_s } } << u"de"_s
            << QStringList { u"out_menu|Anna Alt|0401111 (Arbeit)"_s, u"---"_s, u"in_menu|Carla Cee|0404444 (Mobil)"_s };

        // A tab inside a dialled label is removed but its leading blank stays, giving "(
        // Ferienhaus)"; a stored label is trimmed at both ends, keeping its inner blank.
        QTest::newRow("tabs dropped from dialled labels, blanks trimmed from stored ones")
            << QVariantList { call({ u"0401111"_s, u"Anna Alt"_s, u"AB-1"_s, u" Ferien\thaus"_s }) }
            << QList<StoreCall> { { 1, u"0404444"_s, 1 } }
            << QList<StoreCaller> { { u"0404444"_s, u"Carla Cee"_s, u"AB-3"_s, u" Ferien haus\t"_s } } << u"en"_s
            << QStringList { u"out_menu|Anna Alt|0401111 ( Ferienhaus)"_s, u"---"_s,
                   u"in_menu|Carla Cee|0404444 (Ferien haus)"_s };

        QTest::newRow("an unknown label is shown as it is")
            << QVariantList { call({ u"0401111"_s, u"Anna Alt"_s, u"AB-1"_s, u"Ferienhaus"_s }) } << QList<StoreCall>()
            << QList<StoreCaller>() << u"en"_s << QStringList { u"out_menu|Anna Alt|0401111 (Ferienhaus)"_s };

        // An outgoing entry with empty number and name turns into a separator, not into an empty
        // menu entry.
        QTest::newRow("a dialled entry without number and name is a separator")
            << QVariantList { call({ u""_s, u""_s, u""_s, u""_s }), call({ u"0401111"_s }) } << QList<StoreCall>()
            << QList<StoreCaller>() << u"en"_s << QStringList { u"---"_s, u"out_menu|0401111|"_s };

        QTest::newRow("nothing at all") << QVariantList() << QList<StoreCall>() << QList<StoreCaller>() << u"en"_s
                                        << QStringList();
    }

    void latestCalls()
    {
        QFETCH(QVariantList, outgoing);
        QFETCH(QList<StoreCall>, calls);
        QFETCH(QList<StoreCaller>, callers);
        QFETCH(QString, language);
        QFETCH(QStringList, expected);

        addLocation(QStringLiteral("Home"));
        // Calls of another location never show.
        writeStore(manager().currentPreferences()->activeProfileInt() + 1, { { 1, u"0309999"_s, 0 } }, {});
        writeStore(manager().currentPreferences()->activeProfileInt(), calls, callers);
        defaults().setValue(QStringLiteral("OutgoingCalls"), outgoing);
        LocalizedStrings::setLanguage(language);

        QSignalSpy changed(m_model.get(), &ShellMenuModel::latestCallsChanged);
        QVERIFY(expandLatestCalls(*m_model));
        // One expansion emits exactly one change, however many entries it builds.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(describe(m_model->latestCalls()), expected);

        // Rebuilt whole, not added to.
        QVERIFY(expandLatestCalls(*m_model));
        // Expanding again gives the same list, so old entries are replaced rather than appended
        // to.
        QCOMPARE(describe(m_model->latestCalls()), expected);
    }

    // The contact column lists id, name and label in the order ContactTriple::fromList reads them.
    void latestCallOpensTheDialWindow_data()
    {
        QTest::addColumn<QVariantList>("outgoing");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("contact");
        QTest::newRow("full entry") << QVariantList { call({ u"0401111"_s, u"Anna Alt"_s, u"AB-1"_s, u"work"_s }) } << u"0401111"_s
                                    << QStringList { u"AB-1"_s, u"Anna Alt"_s, u"work"_s };
        QTest::newRow("entry without id and label")
            << QVariantList { call({ u"0403333"_s, u"Bert Bu"_s }) } << u"0403333"_s << QStringList { u""_s, u"Bert Bu"_s, u""_s };
    }

    void latestCallOpensTheDialWindow()
    {
        QFETCH(QVariantList, outgoing);
        QFETCH(QString, number);
        QFETCH(QStringList, contact);
        addLocation(QStringLiteral("Home"));
        defaults().setValue(QStringLiteral("OutgoingCalls"), outgoing);
        QVERIFY(expandLatestCalls(*m_model));
        QCOMPARE(m_model->latestCalls().size(), 1);

        // The menu entry alone must be enough to recover both the number and the full contact.
        m_model->dialLatestNumberFromMenuItem(m_model->latestCalls().first());
        QCOMPARE(m_dialled.size(), 1);
        QCOMPARE(m_dialled.first().number, number);
        QCOMPARE(m_dialled.first().contact, ContactTriple::fromList(contact));
    }

    void storeRowOpensTheDialWindowWithItsContact()
    {
        addLocation(QStringLiteral("Home"));
        writeStore(manager().currentPreferences()->activeProfileInt(), { { 2, u"0404444"_s, 1 } },
            { { u"0404444"_s, u"Carla Cee"_s, u"AB-3"_s, u"mobile"_s } });
        QVERIFY(expandLatestCalls(*m_model));
        // Two entries: the "---" that opens the missed group, then the missed row, so the row sits
        // at index 1.
        QCOMPARE(m_model->latestCalls().size(), 2);
        m_model->dialLatestNumberFromMenuItem(m_model->latestCalls().at(1));
        QCOMPARE(m_dialled.size(), 1);
        QCOMPARE(m_dialled.first().number, QStringLiteral("0404444"));
        QCOMPARE(m_dialled.first().contact,
            (ContactTriple { u"AB-3"_s, u"Carla Cee"_s, u"mobile"_s }));
    }

    // device and state go to the listener, intern names the extension whose picture changes, and
    // image is that picture. State 1 shows available, 2 away, 3 idle, anything else none. Device
    // 11 is extension 611, and device 4 in state 2 marks the ISDN range 50 to 59 engaged, so 57
    // shows idle.
    void extensions_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("intern");
        QTest::addColumn<QString>("image");
        QTest::newRow("free") << u"1"_s << 1 << u"1"_s << u"status-available"_s;
        QTest::newRow("in a call") << u"2"_s << 2 << u"2"_s << u"status-away"_s;
        QTest::newRow("engaged") << u"3"_s << 3 << u"3"_s << u"status-idle"_s;
        QTest::newRow("other state") << u"1"_s << 7 << u"1"_s << u"status-none"_s;
        QTest::newRow("no state reported") << u""_s << 0 << u"2"_s << u"status-none"_s;
        QTest::newRow("handset, device 11 is extension 611") << u"11"_s << 2 << u"611"_s << u"status-away"_s;
        QTest::newRow("ISDN bus in use marks 50 to 59 engaged") << u"4"_s << 2 << u"57"_s << u"status-idle"_s;
    }

    void extensions()
    {
        QFETCH(QString, device);
        QFETCH(int, state);
        QFETCH(QString, intern);
        QFETCH(QString, image);

        addLocation(QStringLiteral("Home"));
        manager().currentPreferences()->setExtensions({
            { u"1"_s, u"Fon 1"_s, u"FON"_s, true },
            { u"2"_s, u"Fon 2"_s, u"FON"_s, true },
            { u"3"_s, u"Fon 3"_s, u"FON"_s, true },
            { u"611"_s, u"Kitchen"_s, u"DECT"_s, true },
            { u"57"_s, u"ISDN"_s, u"S0"_s, true },
        });
        // An empty device means no state is reported at all, so every extension keeps
        // "status-none".
        if (!device.isEmpty())
            m_listener->changeState(state, device);

        QSignalSpy changed(m_model.get(), &ShellMenuModel::extensionsChanged);
        m_model->expandExtensionMenu();
        QCOMPARE(changed.count(), 1);
        const QList<MenuEntry> &entries = m_model->extensions();
        QCOMPARE(entries.size(), 5);
        QStringList titles;
        for (const MenuEntry &entry : entries) {
            titles.append(entry.title);
            QVERIFY(entry.enabled);
            QVERIFY(!entry.checked);
            // Only the extension named by intern may change its picture; the other four stay
            // "status-none".
            if (entry.tag != intern.toLongLong())
                QCOMPARE(entry.image, QStringLiteral("status-none"));
        }
        QCOMPARE(titles, (QStringList { u"Fon 1"_s, u"Fon 2"_s, u"Fon 3"_s, u"Kitchen"_s, u"ISDN"_s }));
        const auto found = std::find_if(
            entries.cbegin(), entries.cend(), [&](const MenuEntry &entry) { return entry.tag == intern.toLongLong(); });
        QVERIFY(found != entries.cend());
        QCOMPARE(found->image, image);

        // Choosing it rings that extension internally.
        m_model->callExtension(*found);
        QCOMPARE(m_dialled.size(), 1);
        // An internal call dials "**" and the extension number, for example "**611" for the
        // kitchen handset.
        QCOMPARE(m_dialled.first().number, QStringLiteral("**") + intern);
        QCOMPARE(m_dialled.first().contact, (ContactTriple { QString(), found->title, QString() }));
    }

    // The fourth field is false for the fax, yet it is still listed in the extension menu.
    void extensionsHiddenFromDiallingAreListedToo()
    {
        addLocation(QStringLiteral("Home"));
        manager().currentPreferences()->setExtensions({
            { u"1"_s, u"Fon 1"_s, u"FON"_s, true },
            { u"2"_s, u"Fax"_s, u"FON"_s, false },
            { u"611"_s, u"Kitchen"_s, u"DECT"_s, true },
        });
        m_model->expandExtensionMenu();
        QStringList titles;
        for (const MenuEntry &entry : m_model->extensions())
            titles.append(entry.title);
        QCOMPARE(titles, (QStringList { u"Fon 1"_s, u"Fax"_s, u"Kitchen"_s }));
    }

    // Three locations added in turn get profile numbers 1, 2 and 3; only the current one, here the
    // office, is ticked.
    void locationsTickTheCurrentOne()
    {
        const QString home = addLocation(QStringLiteral("Home"));
        const QString office = addLocation(QStringLiteral("Office"));
        const QString cottage = addLocation(QStringLiteral("Cottage"));
        manager().activateCurrentLocationForID(office);

        QSignalSpy changed(m_model.get(), &ShellMenuModel::locationsChanged);
        m_model->expandLocationMenuItems();
        QCOMPARE(changed.count(), 1);
        const QList<MenuEntry> &entries = m_model->locations();
        QCOMPARE(entries.size(), 3);
        // In the order of their profile numbers.
        const QStringList uids { home, office, cottage };
        const QStringList names { u"Home"_s, u"Office"_s, u"Cottage"_s };
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i).title, names.at(i));
            // Each entry carries its location uid as payload and its profile number as tag.
            QCOMPARE(entries.at(i).payload.toString(), uids.at(i));
            QCOMPARE(entries.at(i).tag, manager().locationPreferencesForUID(uids.at(i))->activeProfileInt());
            QCOMPARE(entries.at(i).checked, uids.at(i) == office);
            QVERIFY(entries.at(i).enabled);
        }
        QCOMPARE(entries.at(0).tag, qint64(1));
        QCOMPARE(entries.at(2).tag, qint64(3));
    }

    void locationSwitchRunsItsStepsInOrder_data()
    {
        QTest::addColumn<bool>("sameLocation");
        QTest::addColumn<bool>("byNumber");
        QTest::newRow("another location, from the menu") << false << false;
        QTest::newRow("another location, by profile number") << false << true;
        QTest::newRow("the current location again") << true << false;
    }

    // Switching is checked through the activation hook, which records the state at the moment
    // activation is reached and then activates the location itself. By then the listener must be
    // disconnected and CurrentLocation updated both in memory and in the file. The status title
    // must be empty and the store's last-saved date reset to 0, with no latest-calls change yet.
    // The same steps run even when the current location is chosen again.
    void locationSwitchRunsItsStepsInOrder()
    {
        QFETCH(bool, sameLocation);
        QFETCH(bool, byNumber);
        const QString home = addLocation(QStringLiteral("Home"));
        const QString office = addLocation(QStringLiteral("Office"));
        const QString target = sameLocation ? home : office;
        QCOMPARE(manager().currentUID(), home);

        QVCallinglist *store = QVCallinglist::sharedInstance();
        QVERIFY(store);
        writeStore(1, { { 1, u"0301111"_s, 5 } }, {});
        // Gives the store a non-zero last-saved date so the reset to 0 during the switch can be
        // seen.
        store->setLastDateForNewCallsForProfile(QStringLiteral("1"));
        QVERIFY(store->lastSavedDateForNewCalls() != 0);
        // A non-empty status title, which the switch must clear before activation.
        QVStatusMenu::sharedInstance().setStatusItemTitle(QStringLiteral("4"));
        connectListener();

        QSignalSpy latest(m_model.get(), &ShellMenuModel::latestCallsChanged);
        QStringList seen;
        m_model->setActivation([&] {
            // Everything before the activation is done by then; the latest calls come after it.
            seen << QStringLiteral("activate");
            seen << (m_listener->isConnected() ? QStringLiteral("connected") : QStringLiteral("disconnected"));
            seen << defaults().value(QStringLiteral("CurrentLocation")).toString();
            seen << UserDefaults(defaults().path()).value(QStringLiteral("CurrentLocation")).toString();
            seen << QVStatusMenu::sharedInstance().statusItem()->title;
            seen << QString::number(store->lastSavedDateForNewCalls());
            seen << QString::number(latest.count());
            manager().activateCurrentLocation();
        });

        if (byNumber)
            m_model->setActiveProfile(manager().locationPreferencesForUID(target)->activeProfileInt());
        else
        {
            m_model->expandLocationMenuItems();
            const auto entries = m_model->locations();
            const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                [&](const MenuEntry &item) { return item.payload.toString() == target; });
            QVERIFY(entry != entries.cend());
            m_model->setActiveProfile(*entry);
        }
        QCOMPARE(seen, (QStringList { u"activate"_s, u"disconnected"_s, target, target, u""_s, u"0"_s, u"0"_s }));
        // The latest calls follow once the store has answered, off the main thread.
        QVERIFY(latest.count() == 1 || latest.wait(quorvel::test::hangMs));
        QCOMPARE(latest.count(), 1);
        QCOMPARE(manager().currentUID(), target);
    }

    void unknownLocationDoesNothing_data()
    {
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<bool>("byNumber");
        QTest::newRow("unknown profile number") << qint64(42) << true;
        QTest::newRow("profile number 0") << qint64(0) << true;
        QTest::newRow("entry without uid") << qint64(0) << false;
    }

    // An unknown profile number, profile 0 or an entry without a uid must leave everything alone:
    // no activation, no latest calls, the feed still open, the current location and status title
    // unchanged.
    void unknownLocationDoesNothing()
    {
        QFETCH(qint64, profile);
        QFETCH(bool, byNumber);
        const QString home = addLocation(QStringLiteral("Home"));
        QVStatusMenu::sharedInstance().setStatusItemTitle(QStringLiteral("4"));
        connectListener();
        int activations = 0;
        m_model->setActivation([&] { ++activations; });
        QSignalSpy latest(m_model.get(), &ShellMenuModel::latestCallsChanged);

        if (byNumber)
            m_model->setActiveProfile(profile);
        else
            m_model->setActiveProfile(MenuEntry());
        QCOMPARE(activations, 0);
        QCOMPARE(latest.count(), 0);
        QVERIFY(m_listener->isConnected());
        QCOMPARE(defaults().value(QStringLiteral("CurrentLocation")).toString(), home);
        QCOMPARE(QVStatusMenu::sharedInstance().statusItem()->title, QStringLiteral("4"));
    }

    void wlanOffAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Yes") << 0 << true;
        QTest::newRow("No") << 1 << false;
        QTest::newRow("Cancel") << 2 << false;
        QTest::newRow("closed without a choice") << -1 << false;
    }

    // Turning WLAN off first brings the app to the front and asks a critical question. The request
    // is sent only when the answer is index 0, "Yes"; "No", "Cancel" or closing the box with -1
    // sends nothing.
    void wlanOffAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        addLocation(QStringLiteral("Home"));
        // Enabled and ticked, so the toggle means switching off.
        m_model->setWLANItems(true, true);
        m_questions.answer = answer;

        m_model->toogleWLANState();
        QCOMPARE(m_windows, QStringList { u"front"_s });
        QCOMPARE(m_questions.asked.size(), 1);
        const Question &question = m_questions.asked.first();
        QCOMPARE(question.style, Question::Style::Critical);
        QCOMPARE(question.text, LocalizedStrings::lookup(QStringLiteral("WLANoff")));
        QCOMPARE(question.informativeText, LocalizedStrings::lookup(QStringLiteral("askWLANoff")));
        // Guards against the lookup handing back its key when no translation is found.
        QVERIFY(question.text != QLatin1String("WLANoff"));
        QCOMPARE(question.buttons, (QStringList { u"Yes"_s, u"No"_s, u"Cancel"_s }));
        QCOMPARE(m_wlanRequests.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(m_wlanRequests.first().state, QStringLiteral("WLANoff"));
            QCOMPARE(m_wlanRequests.first().prefs, manager().currentPreferences());
        }
        // The switch waits for the router's answer.
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::WLAN), (MenuSwitchState { true, true }));
    }

    // Turning WLAN on sends the "WLANon" request straight away, with no question and no window
    // brought to front.
    void wlanOnGoesAtOnce()
    {
        addLocation(QStringLiteral("Home"));
        m_model->setWLANItems(true, false);
        m_model->toogleWLANState();
        QVERIFY(m_questions.asked.isEmpty());
        QVERIFY(m_windows.isEmpty());
        QCOMPARE(m_wlanRequests.size(), 1);
        QCOMPARE(m_wlanRequests.first().state, QStringLiteral("WLANon"));
        QCOMPARE(m_wlanRequests.first().prefs, manager().currentPreferences());
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::WLAN), (MenuSwitchState { true, false }));
    }

    // The notification can arrive on the switch thread, so the observer queues setWLANStatus onto
    // the model's thread instead of calling it directly.
    void wlanOffThroughTheRouter()
    {
        // The whole way: the question, the router's switch thread against the simulator, and the
        // router's answer coming back as "WLANSTATUS" from that thread.
        RouterFixture router(FakeBox::processLoopbackAddress(14).toString());
        QVERIFY(router.started);
        router.location->setUserName(u"admin"_s);
        router.session().currentSessionIDUsePreferences(router.location);
        router.box.setVariable(u"wlan:settings/ap_enabled"_s, u"1"_s);
        router.box.setVariable(u"wlan:settings/ap_enabled_scnd"_s, u"1"_s);
        router.location->setWLANStatus(RVBoxSystemHelper::Band24On | RVBoxSystemHelper::Band5On);
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(u"WLANSTATUS"_s, &observer, [this](QObject *) {
            // As the shell does: the menus change on the main thread only.
            QMetaObject::invokeMethod(m_model.get(), [this] { m_model->setWLANStatus(); }, Qt::QueuedConnection);
        });
        // Replaces init's recording hook with the real background switch, so the request reaches
        // the simulated router.
        m_model->setWLANSwitch(&RVBoxSystemHelper::setWLANStatusInBackground);
        m_model->setWLANStatus();
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::WLAN), (MenuSwitchState { true, true }));

        m_questions.answer = 0;
        m_model->toogleWLANState();
        // Polls until the router's answer has come back and the item is unticked, up to the hang
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_model->switchState(ShellMenuModel::Switch::WLAN), (MenuSwitchState { true, false }), quorvel::test::hangMs);
        QCOMPARE(router.box.variable(u"wlan:settings/ap_enabled"_s), u"0"_s);
        QCOMPARE(m_questions.asked.size(), 1);
    }

    // Per the row names, 16 and 8 report 2.4 GHz on and off, 128 and 64 report 5 GHz on and off, 2
    // is unknown and 4 not read yet. Any band on ticks the item, even next to an unknown one,
    // while unknown alone disables it and not read yet leaves it enabled but unticked.
    void wlanStatusBits_data()
    {
        QTest::addColumn<quint64>("bits");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::newRow("2.4 GHz on, 5 GHz off (16+64)") << quint64(16 + 64) << true << true;
        QTest::newRow("unknown (2)") << quint64(2) << false << false;
        QTest::newRow("2.4 GHz off, 5 GHz off (8+64)") << quint64(8 + 64) << true << false;
        QTest::newRow("5 GHz on (128)") << quint64(128) << true << true;
        QTest::newRow("on wins over unknown (16+2)") << quint64(16 + 2) << true << true;
        QTest::newRow("not read yet (4)") << quint64(4) << true << false;
    }

    void wlanStatusBits()
    {
        QFETCH(quint64, bits);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        addLocation(QStringLiteral("Home"));
        manager().currentPreferences()->setWLANStatus(bits);
        QSignalSpy changed(m_model.get(), &ShellMenuModel::switchChanged);
        m_model->setWLANStatus();
        // One status update emits one switchChanged, whose first argument names the WLAN switch.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<ShellMenuModel::Switch>(), ShellMenuModel::Switch::WLAN);
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::WLAN), (MenuSwitchState { enabled, checked }));
    }

    // The call-monitor item is ticked only while the feed is actually connected. Switching off
    // disconnects, saves CallMonitor false in the file and leaves no reconnect pending. Switching
    // on saves true at once, but the tick waits until the connection is open and the status is
    // read again.
    void callMonitorSwitchFollowsTheConnection()
    {
        const QString uid = addLocation(QStringLiteral("Home"));
        connectListener();
        // The item may say anything; the connection decides.
        m_model->setCallmonitorStatus();
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor), (MenuSwitchState { true, true }));

        m_model->toogleCallmonitorState();
        QVERIFY(!m_listener->isConnected());
        QVERIFY(!manager().currentPreferences()->useCallmonitor());
        QCOMPARE(storedLocation(uid).value(QStringLiteral("CallMonitor")), QVariant(false));
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor), (MenuSwitchState { true, false }));
        // Switched off for good: no attempt to come back is waiting.
        QVERIFY(!m_listener->isReconnecting());

        m_model->toogleCallmonitorState();
        QVERIFY(manager().currentPreferences()->useCallmonitor());
        QCOMPARE(storedLocation(uid).value(QStringLiteral("CallMonitor")), QVariant(true));
        // Ticked only once the feed is open, not on the wish alone.
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor), (MenuSwitchState { true, false }));
        QTRY_VERIFY(m_listener->isConnected());
        m_model->setCallmonitorStatus();
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor), (MenuSwitchState { true, true }));
    }

    void callMonitorSwitchTellsTheTruth_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("no location") << QString();
        QTest::newRow("a host that does not exist") << QStringLiteral("no-such-router.invalid");
    }

    // With only a dummy location, or a host that cannot be resolved, asking for the call monitor
    // never connects, so the item stays unticked before and after a status refresh.
    void callMonitorSwitchTellsTheTruth()
    {
        QFETCH(QString, host);
        if (!host.isEmpty()) {
            addLocation(QStringLiteral("Home"));
            manager().currentPreferences()->setHostName(host);
        } else {
            manager().setCurrentPreferences(QVPreferences::initWithDummy());
        }
        m_model->toogleCallmonitorState();
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor).checked, false);
        // Whatever the feed does meanwhile, the item follows the connection.
        m_model->setCallmonitorStatus();
        QVERIFY(!m_listener->isConnected());
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor).checked, false);
    }

    // The item is refreshed while the listener is not yet connected, so a click must count as a
    // wish to switch on: it saves true and connects.
    void callMonitorSwitchWhileTheItemIsStale()
    {
        // The item still ticked from before, but the feed was lost: a click connects and saves on.
        const QString uid = addLocation(QStringLiteral("Home"));
        m_model->setCallmonitorStatus();
        m_model->setWLANItems(true, true);
        QVERIFY(!m_listener->isConnected());
        m_model->toogleCallmonitorState();
        QCOMPARE(storedLocation(uid).value(QStringLiteral("CallMonitor")), QVariant(true));
        QTRY_VERIFY(m_listener->isConnected());
        m_model->setCallmonitorStatus();
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::CallMonitor), (MenuSwitchState { true, true }));
    }

    // Remote access toggles flip the current preferences and the item in memory only; the location
    // entry and every byte of the defaults file stay as they were.
    void remoteSwitchInMemoryOnly()
    {
        const QString uid = addLocation(QStringLiteral("Home"));
        const QVariantMap before = storedLocation(uid);
        // Read before any toggle, so the final byte-for-byte comparison shows nothing was written.
        const QByteArray fileBefore = [&] {
            QFile file(defaults().path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!fileBefore.isEmpty());
        m_model->setRemoteItems(true, false);

        m_model->toogleRemoteAccess();
        QVERIFY(manager().currentPreferences()->remoteAccess());
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::Remote), (MenuSwitchState { true, true }));
        m_model->toogleRemoteAccess();
        QVERIFY(!manager().currentPreferences()->remoteAccess());
        QCOMPARE(m_model->switchState(ShellMenuModel::Switch::Remote), (MenuSwitchState { true, false }));
        m_model->toogleRemoteAccess();
        QVERIFY(manager().currentPreferences()->remoteAccess());

        QCOMPARE(storedLocation(uid), before);
        QFile file(defaults().path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileBefore);
    }

    // With no location the preferences entry opens the assistant; once one exists it opens the
    // preferences. The remaining calls add newcall, callinglist, memos, then addProfile,
    // preferences and front, in that order.
    void windowActions()
    {
        // Not configured yet: the preferences entry opens the assistant.
        m_model->openPreferenceWindow();
        addLocation(QStringLiteral("Home"));
        m_model->openPreferenceWindow();
        m_model->openNewCallWindow();
        m_model->openCallinglistWindow();
        m_model->openMemoWindow();
        m_model->addManualPreferences();
        m_model->bringAppToForeground();
        QCOMPARE(m_windows, (QStringList { u"assistant"_s, u"preferences"_s, u"newcall"_s, u"callinglist"_s, u"memos"_s, u"addProfile"_s,
                                u"preferences"_s, u"front"_s }));

        // Windows that are not built in are skipped.
        ShellRegistry::shared() = ShellRegistry();
        m_model->openPreferenceWindow();
        m_model->openNewCallWindow();
        m_model->addManualPreferences();
        QCOMPARE(m_windows.size(), 8);
    }

    void bringAppToForegroundWithoutWindows_data()
    {
        QTest::addColumn<bool>("windowsOpen");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("windows open") << true << true << QStringList { u"front"_s };
        QTest::newRow("none open") << false << true << QStringList { u"front"_s, u"callinglist"_s };
        QTest::newRow("none open, no location yet") << false << false << QStringList { u"front"_s, u"assistant"_s };
    }

    // bringAppToForeground always calls the hook first. When the hook says no window is open, it
    // opens the caller list, or the assistant when no location exists yet.
    void bringAppToForegroundWithoutWindows()
    {
        QFETCH(bool, windowsOpen);
        QFETCH(bool, configured);
        QFETCH(QStringList, opened);
        if (configured)
            addLocation(QStringLiteral("Home"));
        m_windowsOpen = windowsOpen;
        m_model->bringAppToForeground();
        QCOMPARE(m_windows, opened);
    }
};

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestShellMenus)
#include "tst_shellmenus.moc"
