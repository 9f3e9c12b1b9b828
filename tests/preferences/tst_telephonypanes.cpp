/*
 * Drives the real PreferencesWindow on the offscreen platform for three panes: extensions, call
 * monitor and call-by-call. openWithLocation sets router variables for two ports, a handset, a
 * fixed number and an internet number, stores a location with dial port 2, the call monitor on and
 * three call-by-call rules, then opens the window and waits for the router. Each test picks a pane
 * by triggering its named QAction, finds widgets by object name through child<T>, saves
 * screenshots into m_output, then edits through the widgets. It checks that the location and the
 * window's modified mark follow. cleanup destroys the window before finishing the fixture.
 */
#include "CallByCallSheet.h"
#include "PreferencesFixture.h"
#include "PreferencesWindow.h"
#include "Screenshots.h"
#include "TelephonySettings.h"
#include "TelephonyTableModels.h"
#include "ui_NewPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

// The extension, call-monitor and call-by-call panes in the preferences window on the offscreen
// platform, with pictures for people to look at (build/test-output/tst_telephonypanes).
class TestTelephonyPanes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreferencesFixture> m_f;
    std::unique_ptr<PreferencesWindow> m_window;
    QString m_output;

    // The window's own TelephonySettings, which settle() also waits on.
    TelephonySettings &settings() { return m_window->telephony(); }

    // Looks a widget up by object name anywhere under the window. When it is not found, a warning
    // names it and null is returned.
    template<typename T> T *child(const char *name)
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no child %s", name);
        return found;
    }

    // Polls, for at most hangMs, until neither the controller nor the window's settings has a
    // running job.
    bool settle()
    {
        return QTest::qWaitFor(
            [this] { return m_f->controller->runningJobs() == 0 && settings().runningJobs() == 0; }, quorvel::test::hangMs);
    }

    // A location with telephones, own numbers and call-by-call rules, the window open on it.
    std::shared_ptr<QVPreferences> openWithLocation()
    {
        m_f->box.setVariable(QStringLiteral("telcfg:settings/MSN/Port0/Name"), QStringLiteral("Kitchen"));
        // A title written as HTML, so the extensions pane can show it is displayed as text.
        m_f->box.setVariable(QStringLiteral("telcfg:settings/MSN/Port1/Name"), QStringLiteral("<b>Office</b>"));
        m_f->box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User1/Name"), QStringLiteral("Handset"));
        m_f->box.setVariable(QStringLiteral("telcfg:settings/Foncontrol/User1/Intern"), QStringLiteral("610"));
        m_f->box.setVariable(QStringLiteral("telcfg:settings/MSN/MSN0"), QStringLiteral("5551234"));
        m_f->box.setVariable(QStringLiteral("sip:settings/sip0/displayname"), QStringLiteral("030777888"));
        const auto location = m_f->addLocation(QStringLiteral("Home"));
        location->setDialPort(QStringLiteral("2"));
        location->setUseCallmonitor(true);
        // Each rule reads from hour, to hour, day kind, zone, prefix. Going by the texts the tests
        // check, this gives: 8–18 Mon–Fri long distance; 18–8 daily mobile; 0–24 Sat–Sun abroad.
        location->setCbcNumbers({ { 8, 18, 2, 2, QStringLiteral("01013") }, { 18, 8, 1, 3, QStringLiteral("01070") },
            { 0, 24, 3, 4, QStringLiteral("01088") } });
        if (!location->save())
            return nullptr;
        m_window = std::make_unique<PreferencesWindow>(*m_f->controller);
        // A fixed size keeps the saved pictures the same from run to run.
        m_window->resize(820, 560);
        m_f->controller->openPreferenceWindow();
        // Returns null when the window is not exposed in time or the router's loaders do not
        // finish.
        if (!QTest::qWaitForWindowExposed(m_window.get(), quorvel::test::hangMs) || !settle())
            return nullptr;
        return location;
    }

    void savePicture(QWidget *widget, const QString &name)
    {
        // An empty error text means the picture was written.
        const QString error = test::saveScreenshot(widget, m_output, name, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<PreferencesFixture>(52);
        QVERIFY2(m_f->started, qPrintable(m_f->box.errorString()));
        // Pictures go under the build folder; mkpath creates any missing levels.
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_telephonypanes");
        QVERIFY(QDir().mkpath(m_output));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init() { m_f->reset(); }

    void cleanup()
    {
        // The window is destroyed before the fixture it was built on is finished.
        m_window.reset();
        m_f->finish();
    }

    void extensionsPane()
    {
        const auto location = openWithLocation();
        QVERIFY(location);
        m_window->findChild<QAction *>(QStringLiteral("extensions"))->trigger();
        auto *table = child<QTableView>("extensionTable");
        QVERIFY(table);
        // Four rows: the two ports, the router's third entry and the handset. Row 1 is the port
        // titled with HTML and row 3 is the handset.
        QCOMPARE(table->model()->rowCount(), 4);
        // Router titles are text, not markup.
        QCOMPARE(table->model()->index(1, ExtensionTableModel::Extension).data().toString(),
            QStringLiteral("<b>Office</b>"));
        // The field shows the location's stored dial port.
        QCOMPARE(child<QLineEdit>("standardExtension")->text(), QStringLiteral("2"));
        savePicture(m_window.get(), QStringLiteral("extensions"));

        // Choosing the handset as default shows its number in the field.
        QVERIFY(table->model()->setData(
            table->model()->index(3, ExtensionTableModel::DefaultExtension), Qt::Checked, Qt::CheckStateRole));
        // Checking the handset row as default puts its internal number 610 in the field and marks
        // the window modified.
        QCOMPARE(child<QLineEdit>("standardExtension")->text(), QStringLiteral("610"));
        QVERIFY(m_window->isWindowModified());
    }

    void callMonitorPane()
    {
        const auto location = openWithLocation();
        QVERIFY(location);
        m_window->findChild<QAction *>(QStringLiteral("callmon"))->trigger();
        // No session bus here: neither notifier can be chosen.
        QVERIFY(child<QRadioButton>("callmonitorType0")->isChecked());
        QVERIFY(child<QRadioButton>("callmonitorType0")->isEnabled());
        QVERIFY(!child<QRadioButton>("callmonitorType1")->isEnabled());
        QVERIFY(!child<QRadioButton>("callmonitorType2")->isEnabled());
        auto *hide = child<QTableView>("hideCallsTable");
        // Two rows, one for each online number from the router: the fixed number and the SIP
        // display name.
        QCOMPARE(hide->model()->rowCount(), 2);
        QVERIFY(hide->isEnabled());
        QVERIFY(child<QCheckBox>("useCallmonitor")->isChecked());
        // The second switch shows the same call-monitor setting as useCallmonitor.
        QVERIFY(child<QCheckBox>("callmonitorSwitch")->isChecked());
        QCOMPARE(child<QTableView>("settingsFilter")->model()->rowCount(), 2);
        savePicture(m_window.get(), QStringLiteral("callmon"));

        // Clicking the box off disables the hide table, unchecks the second switch and clears the
        // location's flag at once.
        child<QCheckBox>("useCallmonitor")->click();
        QVERIFY(!hide->isEnabled());
        QVERIFY(!child<QCheckBox>("callmonitorSwitch")->isChecked());
        QVERIFY(!location->useCallmonitor());
        QVERIFY(m_window->isWindowModified());
    }

    void callByCallPaneAndSheet()
    {
        const auto location = openWithLocation();
        QVERIFY(location);
        m_window->findChild<QAction *>(QStringLiteral("Call-by-Call"))->trigger();
        auto *table = child<QTableView>("callbycallTable");
        QCOMPARE(table->model()->rowCount(), 3);
        // Without a selected rule, neither delete nor edit can be pressed.
        QVERIFY(!child<QPushButton>("deleteCallByCall")->isEnabled());
        QVERIFY(!child<QPushButton>("editCallByCall")->isEnabled());
        // Selecting the second row moves the settings' selection to index 1 and enables delete.
        table->selectRow(1);
        QCOMPARE(settings().selectedCallByCall(), 1);
        QVERIFY(child<QPushButton>("deleteCallByCall")->isEnabled());
        savePicture(m_window.get(), QStringLiteral("call-by-call"));

        // Adding appends a fourth rule and selects it. The sheet opens window-modal with the
        // defaults 0 to 12, daily, local and an empty prefix.
        child<QPushButton>("addCallByCall")->click();
        auto *sheet = child<CallByCallSheet>("cbcPanel");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table->selectionModel()->selectedRows().first().row(), 3);
        auto *from = sheet->findChild<QLineEdit *>(QStringLiteral("cbcFrom"));
        auto *prefix = sheet->findChild<QLineEdit *>(QStringLiteral("cbcNumber"));
        QCOMPARE(from->text(), QStringLiteral("0"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("cbcTo"))->text(), QStringLiteral("12"));
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("cbcDay"))->currentText(), QStringLiteral("daily"));
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("cbcTyp"))->currentText(), QStringLiteral("local"));
        QCOMPARE(prefix->text(), QString());

        // Letters never reach the prefix.
        prefix->setFocus();
        // Of the typed keys, only the letter is refused; digits and # are kept, so "01a0#7"
        // becomes "010#7".
        QTest::keyClicks(prefix, QStringLiteral("01a0#7"));
        QCOMPARE(prefix->text(), QStringLiteral("010#7"));
        from->clear();
        QTest::keyClicks(from, QStringLiteral("7"));
        // Item 2 of the zone box is mobile, which is stored as zone 3.
        sheet->findChild<QComboBox *>(QStringLiteral("cbcTyp"))->setCurrentIndex(2);
        savePicture(sheet, QStringLiteral("call-by-call-sheet"));

        sheet->findChild<QPushButton *>(QStringLiteral("cbcSave"))->click();
        QVERIFY(!sheet->isVisible());
        // The new rule keeps the default end hour 12 and day kind 1 (daily), with from hour 7,
        // zone 3 and the filtered prefix.
        QCOMPARE(location->cbcNumbers().at(3), (CallByCallRow { 7, 12, 1, 3, QStringLiteral("010#7") }));
        QCOMPARE(table->model()->index(3, CallByCallTableModel::CbcTyp).data().toString(), QStringLiteral("mobile"));
        QVERIFY(m_window->isWindowModified());

        // A double click edits; cancel keeps the rule.
        table->selectRow(0);
        // Editing the first rule loads it into the sheet, from hour 8 and Mon–Fri. Cancelling
        // closes the sheet and leaves the rule unchanged.
        child<QPushButton>("editCallByCall")->click();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(from->text(), QStringLiteral("8"));
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("cbcDay"))->currentText(), QStringLiteral("Mon–Fri"));
        sheet->findChild<QPushButton *>(QStringLiteral("cbcCancel"))->click();
        QVERIFY(!sheet->isVisible());
        QVERIFY(!settings().isCallByCallSheetOpen());
        QCOMPARE(location->cbcNumbers().at(0), (CallByCallRow { 8, 18, 2, 2, QStringLiteral("01013") }));

        // Row 0 is still selected, so delete removes the first rule. Four rows become three and
        // the former second rule, prefix 01070, moves to the front.
        child<QPushButton>("deleteCallByCall")->click();
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(location->cbcNumbers().first().prefix, QStringLiteral("01070"));
    }
};

QTEST_MAIN(TestTelephonyPanes)
#include "tst_telephonypanes.moc"
