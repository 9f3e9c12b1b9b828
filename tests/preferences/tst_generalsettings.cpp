// The general pane's settings without widgets: what it shows for the stored defaults, what it
// stores and in which order, the name order of the edited location, the "callto" application
// pop-up over desktop files of temporary XDG folders, and its part in the window's edit cycle.
#include "DesktopFiles.h"
#include "GlobalSettings.h"
#include "LocalizedStrings.h"
#include "PreferencesFixture.h"
#include "SchemeHandlers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

using HotKey = GlobalSettings::HotKey;

// Reads a stored default by its Latin-1 key straight from UserDefaults::standard(), so checks see
// what was written rather than what the pane holds; the tests take an invalid result to mean the
// key was never written.
QVariant stored(const char *key)
{
    return UserDefaults::standard().value(QString::fromLatin1(key));
}

// Builds the text of a desktop entry whose Name and Exec are both the given name, Exec taking the
// %u argument, with the callto scheme as MimeType unless other types are passed. The text ends
// with a newline so callers can append keys. Example: handlerEntry("Editor", "text/plain;") yields
// an application that handles no callto links.
QByteArray handlerEntry(const char *name, const char *types = "x-scheme-handler/callto;")
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + name + " %u\nMimeType=" + types
        + "\n";
}

} // namespace

// Every slot runs against one fixture built in initTestCase; init resets it and builds a fresh
// GlobalSettings, so no pane state carries over from one test to the next.
class GlobalSettingsTest : public QObject
{
    Q_OBJECT

private:
    // Created once for the run; its started flag is checked in initTestCase, and its reset in init
    // clears what the previous test stored.
    std::unique_ptr<PreferencesFixture> m_f;
    // Built from the fixture's controller in init and released before the fixture, both in init
    // and in cleanupTestCase, so it never outlives the controller it was built with.
    std::unique_ptr<GlobalSettings> m_settings;
    // Each registration of the hot keys, and every default written, in order.
    QStringList m_journal;
    // Holds the connection made by journalWrites; cleanup cuts it, so only a test that asks for
    // the journal of writes gets one.
    QMetaObject::Connection m_writes;

    // Valid only after initTestCase has built the fixture.
    QVPreferencesController &controller() { return *m_f->controller; }
    GlobalSettings &settings() { return *m_settings; }

    // Returns false instead of failing, so callers wrap it in QVERIFY; true also needs the window
    // to be editing row 0, the first location added.
    bool openWithTwoLocations()
    {
        m_f->addLocation(QStringLiteral("Home"));
        m_f->addLocation(QStringLiteral("Office"));
        return m_f->open() && controller().editProfile() == 0;
    }

    // Appends each key UserDefaults reports as changed; together with the hot key hook set in
    // init, the journal then shows the order of writes and registrations. Writes made before the
    // call are not recorded, so call it just before the step under test.
    void journalWrites()
    {
        m_writes = connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this,
            [this](const QString &key) { m_journal << key; });
    }

private slots:
    // XDG_DATA_DIRS then names only the sandbox's system folder, so the callto menu lists no
    // application installed on the machine running the tests.
    void initTestCase()
    {
        m_f = std::make_unique<PreferencesFixture>(36);
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
        // The handlers' folders: the user's own, and one system folder of the test.
        qputenv("XDG_DATA_DIRS", QByteArray(qgetenv("QUORVEL_TEST_SANDBOX") + "/system"));
    }

    // Releases the settings before the fixture, for the same reason as in init.
    void cleanupTestCase()
    {
        m_settings.reset();
        m_f.reset();
    }

    // The order matters: the old settings go before the fixture resets, and the new ones are built
    // on the reset controller. The hot key hook only journals, so no real hot key is registered.
    // Removing both applications folders and mimeapps.list leaves no callto handler and no
    // default, which noCalltoApplicationListsOursAlone relies on.
    void init()
    {
        m_settings.reset();
        m_f->reset();
        m_journal.clear();
        m_settings = std::make_unique<GlobalSettings>(controller());
        m_settings->setRegisterHotKey([this] { m_journal << QStringLiteral("registerHotKey"); });
        const QString sandbox = qEnvironmentVariable("QUORVEL_TEST_SANDBOX");
        for (const QString &folder : { QStringLiteral("/data/applications"), QStringLiteral("/system/applications") })
            QDir(sandbox + folder).removeRecursively();
        QFile::remove(sandbox + QStringLiteral("/config/mimeapps.list"));
    }

    void cleanup()
    {
        // Waiting for the global thread pool lets work queued by the last test end before init
        // resets the fixture under it.
        disconnect(m_writes);
        QThreadPool::globalInstance()->waitForDone();
    }

    // With nothing stored, opening the window is expected to fill the pane with these defaults,
    // and saving them is expected to store exactly what was shown.
    void defaultsShownAndSavedAsShown()
    {
        QVERIFY(openWithTwoLocations());
        QVERIFY(settings().showOnStart());
        QVERIFY(settings().loadOnStart());
        QVERIFY(settings().loadAfterCall());
        QVERIFY(!settings().deleteList());
        QCOMPARE(settings().deleteListDays(), QString());
        QCOMPARE(settings().menuDockState(), 2);
        QCOMPARE(settings().newCallKey(), (HotKey { QStringLiteral("Ctrl+Alt+N") }));
        QCOMPARE(settings().listKey(), (HotKey { QStringLiteral("Ctrl+Alt+L") }));
        QVERIFY(!settings().showNewCalls());
        QVERIFY(!settings().showAbsentiaCalls());
        QVERIFY(!settings().startupItem());

        // Started after the window opened, so the journal holds only what the save writes.
        journalWrites();
        settings().saveGlobalSettings();
        // Seven defaults in a fixed order, then the hot key registration last, after both key
        // names have been written.
        const QStringList order = strings({ "showCallinglistOnStart", "ListAtStartup", "ListAferCall",
            "ListDeleteInterval", "MENU_DOCK_STATE", "hotkeyCodeNewCall", "hotkeyCodeList", "registerHotKey" });
        QCOMPARE(m_journal, order);
        for (const char *key : { "showCallinglistOnStart", "ListAtStartup", "ListAferCall" })
            QCOMPARE(stored(key).toBool(), true);
        QCOMPARE(stored("ListDeleteInterval").toInt(), 0);
        QCOMPARE(stored("MENU_DOCK_STATE").toInt(), 2);
        // Stored as the desktop names the keys.
        QCOMPARE(stored("hotkeyCodeNewCall").toString(), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(stored("hotkeyCodeList").toString(), QStringLiteral("Ctrl+Alt+L"));
        // Only the key names are stored; no modifier mask is written beside them.
        QVERIFY(!stored("modifierFlagsNewCall").isValid());
        QVERIFY(!stored("modifierFlagsList").isValid());
        // The badge keys are the boxes' own: not written at the save.
        QVERIFY(!stored("badgeNewCalls").isValid());
    }

    void storedValuesShown()
    {
        // Writes every pane default first, then opens the pane, so each getter must show the
        // stored value rather than the default.
        const QList<QPair<const char *, QVariant>> values = { { "showCallinglistOnStart", false },
            { "ListAtStartup", false }, { "ListAferCall", true }, { "ListDeleteInterval", 30 }, { "MENU_DOCK_STATE", 0 },
            { "hotkeyCodeNewCall", 0x7A }, { "modifierFlagsNewCall", 0x40000 }, { "hotkeyCodeList", 0x30 },
            { "badgeNewCalls", true }, { "badgeNewAbsentiaCalls", false } };
        for (const auto &[key, value] : values)
            UserDefaults::standard().setValue(QString::fromLatin1(key), value);
        // Reads the values just written; until then the pane holds what init built.
        settings().openGlobalSettings();
        QVERIFY(!settings().showOnStart());
        QVERIFY(!settings().loadOnStart());
        QVERIFY(settings().loadAfterCall());
        // A stored interval of 30 ticks the box and fills the field with its text.
        QVERIFY(settings().deleteList());
        QCOMPARE(settings().deleteListDays(), QStringLiteral("30"));
        QCOMPARE(settings().menuDockState(), 0);
        // The older stored form, a key code with a modifier mask, is read and named.
        QCOMPARE(settings().newCallKey(), (HotKey { QStringLiteral("Super+F1") }));
        // A key code without stored flags shows the usual modifiers.
        QCOMPARE(settings().listKey(), (HotKey { QStringLiteral("Ctrl+Alt+Tab") }));
        QVERIFY(settings().showNewCalls());
        QVERIFY(!settings().showAbsentiaCalls());

        // Stored as shown, edits included.
        settings().setNewCallKey({ QStringLiteral("Ctrl+Shift+Space") });
        settings().changeMenuDockState(1);
        settings().saveGlobalSettings();
        QCOMPARE(stored("showCallinglistOnStart").toBool(), false);
        QCOMPARE(stored("ListDeleteInterval").toInt(), 30);
        QCOMPARE(stored("MENU_DOCK_STATE").toInt(), 1);
        QCOMPARE(stored("hotkeyCodeNewCall").toString(), QStringLiteral("Ctrl+Shift+Space"));
        // The save writes the name alone, and the mask stored above is no longer found.
        QVERIFY(!stored("modifierFlagsNewCall").isValid());
        QCOMPARE(stored("hotkeyCodeList").toString(), QStringLiteral("Ctrl+Alt+Tab"));
        // Reopening reads the named form back, so the save and the read agree.
        settings().openGlobalSettings();
        QCOMPARE(settings().newCallKey(), (HotKey { QStringLiteral("Ctrl+Shift+Space") }));
    }

    void deleteInterval_data()
    {
        // Columns: the interval stored before opening, the wanted state of the box, the text
        // typed, and the number expected in storage. Text that is empty or not a number saves 0,
        // as does a box switched off over a stored 20.
        QTest::addColumn<int>("storedBefore"); // -1: none
        QTest::addColumn<bool>("box");
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("saved");
        QTest::newRow("days with the box on") << -1 << true << "14" << 14;
        QTest::newRow("zero with the box on") << -1 << true << "0" << 0;
        QTest::newRow("empty with the box on") << -1 << true << "" << 0;
        QTest::newRow("not a number") << -1 << true << "x" << 0;
        QTest::newRow("box off") << 20 << false << "" << 0;
        QTest::newRow("stored value kept") << 20 << true << "20" << 20;
    }

    // Trace of "box off": 20 is stored, so opening ticks the box; the wanted false differs,
    // toogleDeleteDays(false) clears the field, nothing is typed and the save stores 0. In "stored
    // value kept" the box already matches, so only "20" is typed and 20 is stored.
    void deleteInterval()
    {
        QFETCH(int, storedBefore);
        QFETCH(bool, box);
        QFETCH(QString, days);
        QFETCH(int, saved);
        if (storedBefore >= 0)
            UserDefaults::standard().setValue(QStringLiteral("ListDeleteInterval"), storedBefore);
        settings().openGlobalSettings();
        // Toggles only when the opened state differs, since the stored value alone decides whether
        // the box opens ticked.
        if (box != settings().deleteList()) {
            settings().toogleDeleteDays(box);
            // Switching the box clears the field.
            QCOMPARE(settings().deleteListDays(), QString());
        }
        // Types only with the box on; with it off the field stays as the toggle left it.
        if (box)
            settings().setDeleteListDays(days);
        settings().saveGlobalSettings();
        QCOMPARE(stored("ListDeleteInterval").toInt(), saved);
    }

    // The badge boxes write their keys at the toggle, with no saveGlobalSettings; switching one
    // leaves the other's key as it was set.
    void badgeBoxesWriteAtOnce()
    {
        settings().openGlobalSettings();
        settings().toogelShowNewCalls(true);
        QCOMPARE(stored("badgeNewCalls").toBool(), true);
        settings().toogelShowAbsentiaCalls(true);
        settings().toogelShowNewCalls(false);
        QCOMPARE(stored("badgeNewCalls").toBool(), false);
        QCOMPARE(stored("badgeNewAbsentiaCalls").toBool(), true);
    }

    void contactTokens_data()
    {
        // The three int columns are the positions expected after the save, the bool whether a
        // calling list reload is posted. Only a reordering of the three known names changes
        // anything: an empty, repeated or unknown token keeps the order set in the test, Firstname
        // 0, Surname 1, Company 2. Example: "company first" stores Company 0, Surname 1, Firstname
        // 2.
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("surname");
        QTest::addColumn<int>("firstname");
        QTest::addColumn<int>("company");
        QTest::newRow("surname first") << strings({ "Surname", "Firstname", "Company" }) << true << 0 << 1 << 2;
        QTest::newRow("company first") << strings({ "Company", "Surname", "Firstname" }) << true << 1 << 2 << 0;
        QTest::newRow("unchanged") << strings({ "Firstname", "Surname", "Company" }) << false << 1 << 0 << 2;
        QTest::newRow("a part missing") << strings({ "Surname", "", "Company" }) << false << 1 << 0 << 2;
        QTest::newRow("a part twice") << strings({ "Surname", "Surname", "Company" }) << false << 1 << 0 << 2;
        QTest::newRow("another token") << strings({ "Surname", "Nickname", "Firstname" }) << false << 1 << 0 << 2;
    }

    void contactTokens()
    {
        QFETCH(QStringList, tokens);
        QFETCH(bool, changed);
        QFETCH(int, surname);
        QFETCH(int, firstname);
        QFETCH(int, company);
        QVERIFY(openWithTwoLocations());
        // Gives the edited location a known order and saves it before opening the pane, so each
        // row starts from the same stored format.
        const auto location = controller().editPreferences();
        location->setContactFormat(
            { { QStringLiteral("Firstname"), 0 }, { QStringLiteral("Surname"), 1 }, { QStringLiteral("Company"), 2 } });
        QVERIFY(location->save().ok());
        settings().openGlobalSettings();
        // The pane lists the localized names in stored position order.
        QCOMPARE(settings().contactTokens(),
            (QStringList { tr_(QStringLiteral("Firstname")), tr_(QStringLiteral("Surname")), tr_(QStringLiteral("Company")) }));

        // Recording starts here, so only a reload caused by this save is counted.
        NotificationRecorder notes({ QStringLiteral("RELOADCALLINGLIST") });
        QStringList localized;
        for (const QString &token : tokens)
            localized << (token.isEmpty() || token == QLatin1String("Nickname") ? token : tr_(token));
        settings().setContactTokens(localized);
        settings().saveGlobalSettings();
        // Lets any work in the global pool end and delivers queued events before the location is
        // checked.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        const ContactNameFormat expected = { { QStringLiteral("Surname"), surname },
            { QStringLiteral("Firstname"), firstname }, { QStringLiteral("Company"), company } };
        QCOMPARE(location->contactFormat(), expected);
        // Stored with the location, not only in the object being edited.
        auto reread = std::make_shared<QVPreferences>();
        reread->loadPreferencesWithLocationUID(location->uid());
        QCOMPARE(reread->contactFormat(), expected);
        // QTRY waits for a late notification: exactly one when the order changed, none otherwise.
        QTRY_COMPARE(notes.count(QStringLiteral("RELOADCALLINGLIST")), changed ? 1 : 0);
    }

    void calltoApplications()
    {
        const QString sandbox = qEnvironmentVariable("QUORVEL_TEST_SANDBOX");
        // One user entry and four system entries: one in a subfolder, one handling only text, one
        // hidden, and one with the same file name as the user's. The menu is expected to list only
        // callto handlers that are neither hidden nor shadowed, the subfolder entry under the id
        // vendor-dialer.desktop.
        QVERIFY(writeFile(sandbox + QStringLiteral("/data/applications/softphone.desktop"),
            handlerEntry("Softphone") + "Name[de]=Telefon\n"));
        QVERIFY(writeFile(sandbox + QStringLiteral("/system/applications/vendor/dialer.desktop"), handlerEntry("Dialer")));
        QVERIFY(writeFile(sandbox + QStringLiteral("/system/applications/editor.desktop"), handlerEntry("Editor", "text/plain;")));
        QVERIFY(writeFile(sandbox + QStringLiteral("/system/applications/gone.desktop"), handlerEntry("Gone") + "Hidden=true\n"));
        // The same id in the user's folder hides the system's entry.
        QVERIFY(writeFile(sandbox + QStringLiteral("/system/applications/softphone.desktop"), handlerEntry("Old softphone")));

        // Flattens the menu to identifier=title strings so that whole lists compare in one
        // QCOMPARE.
        const auto items = [this] {
            QStringList list;
            for (const auto &item : settings().calltoItems())
                list << item.identifier + QLatin1Char('=') + item.title;
            return list;
        };
        // No default set: ours, not installed here, is added at the end and chosen.
        settings().setDefaultAppMenu();
        // Softphone comes from the user's folder rather than Old softphone, the editor and hidden
        // entries are left out, and the own entry's title is the application name.
        QCOMPARE(items(), strings({ "softphone.desktop=Softphone", "vendor-dialer.desktop=Dialer" })
                << QStringLiteral("quorvel.desktop=") + QCoreApplication::applicationName());
        QCOMPARE(settings().selectedCalltoItem(), 2);

        // A default that is installed is chosen in the list.
        QVERIFY(writeFile(sandbox + QStringLiteral("/config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/callto=vendor-dialer.desktop\n"));
        settings().setDefaultAppMenu();
        // With an installed default the own entry is not appended, leaving two items, and the
        // default's row 1 is selected.
        QCOMPARE(settings().calltoItems().size(), 2);
        QCOMPARE(settings().selectedCalltoItem(), 1);

        // Choosing an item makes it the default.
        settings().toogleDefaultPhoneApp(0);
        QCOMPARE(settings().errorText(), QString());
        QCOMPARE(SchemeHandlers::defaultHandler(QStringLiteral("callto")), QStringLiteral("softphone.desktop"));
        settings().setDefaultAppMenu();
        QCOMPARE(settings().selectedCalltoItem(), 0);
    }

    void noCalltoApplicationListsOursAlone()
    {
        // init removed every handler folder and mimeapps.list, so the menu holds only the
        // program's own entry, selected at row 0.
        settings().setDefaultAppMenu();
        QCOMPARE(settings().calltoItems().size(), 1);
        QCOMPARE(settings().calltoItems().constFirst().identifier, QStringLiteral("quorvel.desktop"));
        QCOMPARE(settings().selectedCalltoItem(), 0);
    }

    void windowOpeningFillsThePane()
    {
        // Opening the window fills the pane without openGlobalSettings or setDefaultAppMenu being
        // called: the stored dock state is read, and the menu holds only the own entry since no
        // handler is installed.
        UserDefaults::standard().setValue(QStringLiteral("MENU_DOCK_STATE"), 1);
        QVERIFY(openWithTwoLocations());
        QCOMPARE(settings().menuDockState(), 1);
        QCOMPARE(settings().calltoItems().size(), 1);
    }

    // Without unsaved location edits, closing the window and changing the row save the pane.
    void savedThroughTheEditCycle()
    {
        QVERIFY(openWithTwoLocations());
        // At open nothing has been written for the hot key, so the later value can only come from
        // a save.
        QVERIFY(!stored("hotkeyCodeNewCall").isValid());
        // Switching rows with no pending edits succeeds and saves the pane once, with one
        // registration.
        QVERIFY(controller().selectRow(1));
        QCOMPARE(stored("hotkeyCodeNewCall").toString(), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(m_journal, strings({ "registerHotKey" }));

        // Removing the key and settling makes the close's save visible: the key comes back and a
        // second registration is journaled, with no question asked.
        UserDefaults::standard().remove(QStringLiteral("hotkeyCodeNewCall"));
        QVERIFY(m_f->settle());
        QVERIFY(controller().windowShouldClose());
        QCOMPARE(stored("hotkeyCodeNewCall").toString(), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(m_journal, strings({ "registerHotKey", "registerHotKey" }));
        QVERIFY(m_f->questions.asked.isEmpty());
    }

    // After a save nothing of the location waits, yet the general pane may still change: closing
    // the window keeps each of its settings.
    void changesAfterASaveAreKeptAtClose_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("list shown at start") << "showOnStart" << "showCallinglistOnStart" << QVariant(false);
        QTest::newRow("list loaded at start") << "loadOnStart" << "ListAtStartup" << QVariant(false);
        QTest::newRow("list loaded after a call") << "loadAfterCall" << "ListAferCall" << QVariant(false);
        QTest::newRow("purge after days") << "deleteList" << "ListDeleteInterval" << QVariant(14);
        QTest::newRow("tray or taskbar") << "menuDockState" << "MENU_DOCK_STATE" << QVariant(1);
        QTest::newRow("dial window hot key") << "newCallKey" << "hotkeyCodeNewCall" << QVariant(QStringLiteral("Ctrl+Shift+D"));
        QTest::newRow("caller list hot key") << "listKey" << "hotkeyCodeList" << QVariant(QStringLiteral("Super+F9"));
        // The name order row has no key: it is checked on the location and its stored entry
        // instead.
        QTest::newRow("name order") << "contactTokens" << "" << QVariant();
    }

    void changesAfterASaveAreKeptAtClose()
    {
        // Each row changes one pane setting after the location was saved, then closes the window;
        // the setting must be stored, the hot keys registered, and the pane left without changes.
        QFETCH(QString, setting);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVERIFY(openWithTwoLocations());
        const auto home = controller().editPreferences();
        // Typing the area code and saving leaves the location with nothing pending, so the close
        // has no location edit to ask about.
        controller().setFieldText(QVPreferencesController::Field::AreaCode, QStringLiteral("69"));
        controller().validateSettings();
        QVERIFY(m_f->settle());
        QVERIFY(!controller().settingsChanged());
        // journalWrites is not called here, so from this point the journal gets only
        // registerHotKey entries.
        m_journal.clear();

        if (setting == QLatin1String("showOnStart"))
            settings().setShowOnStart(false);
        else if (setting == QLatin1String("loadOnStart"))
            settings().setLoadOnStart(false);
        else if (setting == QLatin1String("loadAfterCall"))
            settings().setLoadAfterCall(false);
        else if (setting == QLatin1String("deleteList")) {
            settings().toogleDeleteDays(true);
            settings().setDeleteListDays(QStringLiteral("14"));
        } else if (setting == QLatin1String("menuDockState"))
            settings().changeMenuDockState(1);
        else if (setting == QLatin1String("newCallKey"))
            settings().setNewCallKey({ value.toString() });
        else if (setting == QLatin1String("listKey"))
            settings().setListKey({ value.toString() });
        else
            settings().setContactTokens({ tr_(QStringLiteral("Surname")), tr_(QStringLiteral("Firstname")),
                tr_(QStringLiteral("Company")) });
        // The pane's own change flag is set while the controller reports no unsaved location edit.
        QVERIFY(settings().hasChanges());

        QVERIFY(controller().windowShouldClose());
        QVERIFY(m_f->questions.asked.isEmpty());
        if (key.isEmpty()) {
            // Surname now comes first, both on the location in memory and in its stored
            // contactFormat map.
            QCOMPARE(home->contactFormat().value(QStringLiteral("Surname")), 0);
            QCOMPARE(PreferencesFixture::storedEntry(home->uid()).value(QStringLiteral("contactFormat")).toMap()
                         .value(QStringLiteral("Surname")).toInt(), 0);
        } else {
            QCOMPARE(stored(qPrintable(key)), value);
        }
        QVERIFY(m_journal.contains(QStringLiteral("registerHotKey")));
        // The close saved the pane, clearing its change flag.
        QVERIFY(!settings().hasChanges());
    }

    void loginItemFollowsTheBox()
    {
        // The box creates and removes an autostart entry under XDG_CONFIG_HOME; reopening the pane
        // still shows it ticked, and no error text is left.
        settings().openGlobalSettings();
        QVERIFY(!settings().startupItem());
        settings().toggleStartupItem(true);
        QVERIFY(settings().startupItem());
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/quorvel.desktop")));
        settings().openGlobalSettings();
        QVERIFY(settings().startupItem());
        settings().toggleStartupItem(false);
        QVERIFY(!settings().startupItem());
        QCOMPARE(settings().errorText(), QString());
    }
};

QTEST_MAIN(GlobalSettingsTest)
#include "tst_generalsettings.moc"
