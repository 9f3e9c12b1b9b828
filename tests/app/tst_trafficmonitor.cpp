// The traffic monitor in the shell: the tray item switched and laid out by each kind of sender,
// the poll against the router simulator on 127.0.0.x, the window and its menu items, the colour
// panel, and the start-up and settings paths through the application controller.
// Tray pictures go to build/test-output/tst_trafficmonitor for a person to look at.
#include "../support/Screenshots.h"
#include "AppController.h"
#include "FakeBox.h"
#include "Keyring.h"
#include "MemoryKeyring.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "QVTrafficChart.h"
#include "RecordingQuestionPresenter.h"
#include "RouterFixture.h"
#include "ShellDoubles.h"
#include "ShellMenuModel.h"
#include "StatusMenuView.h"
#include "Timeouts.h"
#include "TrafficColorPanel.h"
#include "TrafficColors.h"
#include "TrafficLegend.h"
#include "TrafficShell.h"
#include "TrafficStatusItemView.h"
#include "TrafficTrayPicture.h"
#include "TrafficWindow.h"
#include "UserDefaults.h"
#include "WindowRegistrations.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;
using quorvel::fakebox::FailureMode;
using quorvel::fakebox::FakeBox;

Q_DECLARE_METATYPE(quorvel::TrafficFigures)

namespace {

// Both test classes point their router fixtures at this one address. Every fixture is dropped
// before the next one is made: cleanup resets it, and windowAgainstTheDemoRouter resets the old
// one before building the demo one.
const QString kAddress = FakeBox::processLoopbackAddress(33).toString();
// These are the settings keys the tests read back. This one records whether the tray item shows.
const QString kInMenu = QStringLiteral("showTrafficMonitorInMenu");
// This key records whether the traffic window is open. closeButton and windowItemsFollowTheWindow
// check it against the window's state.
const QString kWindow = QStringLiteral("showTrafficMonitorWindow");
// These two keys choose the tray item's layout: rates only, chart only, or both. The layouts rows
// show the length each pair gives.
const QString kLabel = QStringLiteral("showTrafficMonitorMenuLabel");
const QString kGraph = QStringLiteral("showTrafficMonitorMenuGraph");
// The arrows mark the upload and download labels. In the 144x22 tray plan they follow the number;
// in the window they come first.
const QString kUp = QStringLiteral("\u2B06");
const QString kDown = QStringLiteral("\u2B07");

// This is the shared settings store. Each init clears it with resetDomain, so no setting carries
// from one test to the next.
UserDefaults &defaults()
{
    return UserDefaults::standard();
}

// The router's traffic counters, queue 2 first, as the simulator serves them.
void serveCounters(FakeBox &box, const QString &queue2, const QString &queue3, const QString &internet)
{
    // The values are paired with the names by position, so the list must keep the order
    // TrafficSample::variables() gives.
    const QStringList names = TrafficSample::variables();
    // Reading from pollBuildsTheSample's expected sample, the fixed values fill these series in
    // order: important "0,0", default "0", low "0,0,0", max_ds "2000", max_us "4000", then the
    // internet series, and finally the TV series "0".
    const QStringList values { queue2, queue3, QStringLiteral("0,0"), QStringLiteral("0"), QStringLiteral("0,0,0"),
        QStringLiteral("2000"), QStringLiteral("4000"), internet, QStringLiteral("0") };
    for (qsizetype i = 0; i < names.size(); ++i)
        box.setVariable(names[i], values[i]);
}

// This counts the requests the simulator received on /query.lua. The timer tests use it to tell
// whether a tick started a poll.
int queries(const RouterFixture &f)
{
    return f.count(QStringLiteral("/query.lua"));
}

// The plan is read without a has_value check. Callers therefore use this only on a chart that
// already holds a sample.
QStringList labelTexts(const QVTrafficChart &chart, const QSizeF &size)
{
    QStringList texts;
    const std::optional<TrafficChartPlan> plan = chart.planForSize(size);
    for (const TrafficLabel &label : plan->labels)
        texts << label.text;
    return texts;
}

// Counts the paint events a widget gets from its creation on.
struct PaintCounter : QObject
{
    // The counter installs itself as the widget's event filter, so it only sees paints that come
    // after it was built.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false passes every event on, so the widget still paints as usual.
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

} // namespace

// init gives each test a fresh simulator with default counters and a new shell. cleanup lets any
// running poll end first, then drops the shell and then the router.
class TestTrafficMonitor : public QObject
{
    Q_OBJECT

private:
    // This owns the simulator and the location it serves. Most tests set counters on its box
    // before polling.
    std::unique_ptr<RouterFixture> m_router;
    std::unique_ptr<TrafficShell> m_shell;
    // This is the folder where the pictures and screenshots are saved, made once in initTestCase.
    QString m_output;

    TrafficMonitor &monitor() { return m_shell->monitor(); }
    // The tray item counts as on only when the status item view exists and the menu item is
    // ticked. The tests check both together.
    bool trayItemOn() const { return m_shell->statusItemView() && m_shell->trafficMenu()->isChecked(); }

    // Waits for the running poll; true when it brought a sample.
    bool waitForPoll()
    {
        // The spy is made before isPolling is read, so a finish that comes while waiting is not
        // missed.
        QSignalSpy finished(&monitor(), &TrafficMonitor::pollFinished);
        // If no poll is running there is nothing to wait for, and this counts as no sample.
        if (!monitor().isPolling())
            return false;
        // A poll that outlasts hangMs also counts as bringing no sample.
        if (!finished.wait(quorvel::test::hangMs))
            return false;
        // This is the first argument of the first pollFinished emission: true when the answer gave
        // a sample.
        return finished.first().first().toBool();
    }

private slots:
    void initTestCase()
    {
        // English makes the tr_ texts and the menu strings compare the same on every machine.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_trafficmonitor");
        // mkpath also returns true when the folder is already there.
        QVERIFY(QDir().mkpath(m_output));
    }

    void init()
    {
        // Without this, a setting stored by one test, such as the layout keys, would change the
        // next test's tray length.
        defaults().resetDomain();
        m_router = std::make_unique<RouterFixture>(kAddress);
        QVERIFY(m_router->started);
        // This logs in as the first user the simulator knows, so the query is accepted.
        m_router->location->setUserName(m_router->box.config().users.first().name);
        // These defaults make realtime 600+400 = 1000 and internet 1000 first. pollBuildsTheSample
        // shows these as 8.8 kbit/s.
        serveCounters(m_router->box, QStringLiteral("600,100"), QStringLiteral("400"), QStringLiteral("1000,500"));
        // The shell is built after the fixture and its counters. windowAgainstTheDemoRouter keeps
        // the same order.
        m_shell = std::make_unique<TrafficShell>();
    }

    void cleanup()
    {
        // The simulator answers on this thread: a poll still waiting must end before the monitor goes.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
        // The shell, and with it the monitor, goes before the simulator it polls.
        m_shell.reset();
        m_router.reset();
    }

    // Poll

    void pollBuildsTheSample()
    {
        // Number 1 switches the tray item on and starts a poll at once.
        monitor().toogleTrafficState(TrafficSender::number(1));
        QVERIFY(waitForPoll());
        TrafficSample expected;
        // Queue 3 has one sample: from index 1 on, queue 2 stands alone.
        expected.us_realtime = QStringList { QStringLiteral("1000"), QStringLiteral("100") };
        expected.us_important = QStringList { QStringLiteral("0"), QStringLiteral("0") };
        expected.us_default = QStringList { QStringLiteral("0") };
        expected.us_low = QStringList { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") };
        expected.ds_internet = QStringList { QStringLiteral("1000"), QStringLiteral("500") };
        expected.ds_tv = QStringList { QStringLiteral("0") };
        expected.max_ds = QStringLiteral("2000");
        expected.max_us = QStringLiteral("4000");
        // The window chart and the tray chart get the same parsed sample from one poll.
        QCOMPARE(m_shell->trafficChart()->pieData(), std::optional(expected));
        QCOMPARE(m_shell->menuTrafficChart()->pieData(), std::optional(expected));
        // 1000 shown as 8.8 kbit/s in the tray and in both sizes of the window.
        QCOMPARE(labelTexts(*m_shell->menuTrafficChart(), QSizeF(144, 22)),
            QStringList({ QStringLiteral("8.8 ") + kUp, QStringLiteral("8.8 ") + kDown }));
        // At 30 pixels high the window puts the arrow first and leaves out the unit. At 200 high
        // the unit is added.
        QCOMPARE(labelTexts(*m_shell->trafficChart(), QSizeF(300, 30)),
            QStringList({ kUp + QStringLiteral(" 8.8"), kDown + QStringLiteral(" 8.8") }));
        QCOMPARE(labelTexts(*m_shell->trafficChart(), QSizeF(300, 200)),
            QStringList({ kUp + QStringLiteral(" 8.8 kbit/s"), kDown + QStringLiteral(" 8.8 kbit/s") }));
        // The tooltip gives the download rate in full, with its unit, at the end.
        QVERIFY(m_shell->statusItemView()->toolTip().endsWith(kDown + QStringLiteral(" 8.8 kbit/s")));

        // New series between polls reach both charts.
        serveCounters(m_router->box, QStringLiteral("2000"), QStringLiteral("3000,7"), QStringLiteral("0"));
        // loadTrafficData returns true when it starts a poll. heldPollMakesTicksSkip shows it
        // returning false while a poll is held.
        QVERIFY(monitor().loadTrafficData());
        QVERIFY(waitForPoll());
        // Queue 2 now has one value, and it sets the length. Its 2000 plus queue 3's 3000 gives
        // 5000, and queue 3's second value, 7, has nothing to pair with and does not appear.
        QCOMPARE(m_shell->menuTrafficChart()->pieData()->us_realtime, QStringList { QStringLiteral("5000") });
        // 5000 shows as 44.0, five times the 8.8 shown for 1000.
        QCOMPARE(labelTexts(*m_shell->trafficChart(), QSizeF(300, 200)).first(), kUp + QStringLiteral(" 44.0 kbit/s"));
    }

    void answerWithoutValuesChangesNothing_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("missing");

        // This row drops one counter from the simulator's variables, so the router does not know
        // it.
        QTest::newRow("counter unknown to the router") << int(FailureMode::None)
                                                       << QStringLiteral("nqos:settings/stat/mc_current_bps");
        // This row makes the next query come back empty.
        QTest::newRow("empty answer") << int(FailureMode::Empty) << QString();
    }

    void answerWithoutValuesChangesNothing()
    {
        QFETCH(int, failure);
        QFETCH(QString, missing);
        // Opening the window starts the first poll, which gives the sample kept as the baseline.
        monitor().openTrafficPanel();
        QVERIFY(waitForPoll());
        const auto before = m_shell->trafficChart()->pieData();
        QVERIFY(before);

        // The 9s are new values that must not reach either chart, because the answer carrying them
        // is incomplete or empty.
        serveCounters(m_router->box, QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"));
        if (!missing.isEmpty())
            m_router->box.config().variables.remove(missing);
        if (FailureMode(failure) != FailureMode::None)
            m_router->box.failNext(FailureMode(failure), QStringLiteral("query"));
        QVERIFY(monitor().loadTrafficData());
        // The poll finishes but reports no sample.
        QVERIFY(!waitForPoll());
        // Both charts keep the sample from before.
        QCOMPARE(m_shell->trafficChart()->pieData(), before);
        QCOMPARE(m_shell->menuTrafficChart()->pieData(), before);
    }

    // The window against the simulator as scripts/fakebox starts it: its scale and legend from
    // the start, the figures once they come, and the counters moving on from poll to poll.
    void windowAgainstTheDemoRouter_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
    }

    void windowAgainstTheDemoRouter()
    {
        QFETCH(QString, language);
        // The shell and the router go, in that order, before the demo router is built.
        m_shell.reset();
        m_router.reset(); // it lets go of the current location
        m_router = std::make_unique<RouterFixture>(kAddress, fakebox::FakeBoxConfig::demo());
        QVERIFY(m_router->started);
        m_router->location->setUserName(m_router->box.config().users.first().name);
        // After the router fixture, which sets English.
        LocalizedStrings::setLanguage(language);
        // The guard restores English even when a check ends the test early, so later tests compare
        // English texts.
        auto english = qScopeGuard([] { LocalizedStrings::setLanguage(QStringLiteral("en")); });
        m_shell = std::make_unique<TrafficShell>();
        TrafficWindow *window = m_shell->trafficPanel();
        // A fixed size makes the saved screenshots the same size in both languages.
        window->resize(420, 260);

        monitor().openTrafficPanel();
        // Before the router answered (it answers on this thread, once events are handled): the
        // scale, the legend, and what the window waits for.
        QVERIFY(monitor().isPolling());
        QCOMPARE(monitor().figures(), TrafficFigures::Waiting);
        QCOMPARE(window->trafficChart()->statusText(), tr_(QStringLiteral("trafficWaiting")));
        QVERIFY(window->legend()->isVisible());
        // The legend gets at least the width it asks for, in both languages.
        QVERIFY(window->legend()->width() >= window->legend()->sizeHint().width());
        // Grabbed at once: handling events now would let the router answer.
        QVERIFY(window->grab().save(m_output + QStringLiteral("/window-before-first-poll-") + language
            + QStringLiteral(".png")));
        // Still polling shows that grabbing the window handled no events that let the router
        // answer.
        QVERIFY(monitor().isPolling());

        QList<TrafficSample> samples;
        for (int poll = 0; poll < 3; ++poll) {
            if (poll > 0) {
                // Moving the simulator's clock by one poll interval lets the demo router's
                // counters move on. The check below expects four new samples per step.
                m_router->clock.advance(TrafficMonitor::kPollIntervalMs);
                QVERIFY(monitor().loadTrafficData());
            }
            QVERIFY(waitForPoll());
            // The sample is copied, since the next poll replaces it in the chart.
            samples << *window->trafficChart()->pieData();
        }
        QCOMPARE(monitor().figures(), TrafficFigures::Shown);
        QVERIFY(window->trafficChart()->statusText().isEmpty());
        // Four seconds later every list has moved four samples back, with new ones in front.
        for (int poll = 1; poll < 3; ++poll) {
            // One download series and one upload series are enough to check the shift on both
            // sides.
            for (const QString &key : { QStringLiteral("ds_internet"), QStringLiteral("us_low") }) {
                const QStringList before = samples.at(poll - 1).series(key);
                const QStringList after = samples.at(poll).series(key);
                QCOMPARE(after.size(), before.size());
                // The oldest four values drop off the end. For example, a list [a, b, c, d, e,
                // ...] becomes [four new values, a, b, ...] with the same length.
                QCOMPARE(after.mid(4), before.mid(0, before.size() - 4));
                // This guards against a list that stayed the same, which the shift check alone
                // would also pass.
                QVERIFY(after != before);
            }
        }
        QCOMPARE(samples.last().max_ds, QStringLiteral("2500000"));
        const QString error
            = test::saveScreenshot(window, m_output, QStringLiteral("window-after-three-polls-") + language, 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A router whose firmware has no traffic counters answers the query with its "unknown" marks.
    void windowSaysWhenTheRouterHasNoFigures()
    {
        // With every counter gone, the router answers with its unknown marks instead of values.
        for (const QString &name : TrafficSample::variables())
            m_router->box.config().variables.remove(name);
        QSignalSpy figures(&monitor(), &TrafficMonitor::figuresChanged);
        monitor().openTrafficPanel();
        QVERIFY(!waitForPoll());
        // There is exactly one change, from Waiting to NotOffered.
        QCOMPARE(figures.size(), 1);
        QCOMPARE(monitor().figures(), TrafficFigures::NotOffered);
        QCOMPARE(m_shell->trafficChart()->statusText(), tr_(QStringLiteral("trafficNotOffered")));
        // No sample is kept, so the chart shows only the status text.
        QVERIFY(!m_shell->trafficChart()->pieData());
        QString error = test::saveScreenshot(m_shell->trafficPanel(), m_output, QStringLiteral("window-no-figures"), 5);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // A router that does not answer at all leaves the window waiting.
        m_router->box.failNext(FailureMode::Empty, QStringLiteral("query"));
        QVERIFY(monitor().loadTrafficData());
        QVERIFY(!waitForPoll());
        // The count stays at one: the empty answer sends no further figuresChanged.
        QCOMPARE(figures.size(), 1);
    }

    void figuresInTheAnswer_data()
    {
        // Each row is an answer's list of values and the figures state it yields.
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<TrafficFigures>("figures");
        const QStringList nine { QStringLiteral("1,2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("5,6"), QStringLiteral("0") };
        QStringList unknown = nine;
        // The last of the nine values becomes the router's unknown mark.
        unknown[8] = QStringLiteral("er");
        // No values at all, or only five of the nine, keep the state at Waiting. All nine known
        // values give Shown, and a single unknown value among nine gives NotOffered.
        QTest::newRow("no answer") << QStringList() << TrafficFigures::Waiting;
        QTest::newRow("cut short") << nine.mid(0, 5) << TrafficFigures::Waiting;
        QTest::newRow("all nine") << nine << TrafficFigures::Shown;
        QTest::newRow("one unknown") << unknown << TrafficFigures::NotOffered;
    }

    void figuresInTheAnswer()
    {
        QFETCH(QStringList, values);
        QFETCH(TrafficFigures, figures);
        // figuresInAnswer is static and works on the values alone, with no router or poll.
        QCOMPARE(TrafficMonitor::figuresInAnswer(values), figures);
    }

    // Timer

    void timerRunsWhileTheItemOrTheWindowShows()
    {
        // No timer exists until something needs data.
        QVERIFY(!monitor().trafficTimer());
        // Starting polls at once.
        monitor().toogleTrafficState(TrafficSender::number(1));
        const QTimer *timer = monitor().trafficTimer();
        QVERIFY(timer && timer->isActive());
        // The timer ticks every 4000 ms.
        QCOMPARE(timer->interval(), 4000);
        QVERIFY(monitor().isPolling());
        QVERIFY(waitForPoll());
        // The login and the poll both go through queries, so only "more than zero" is checked.
        const int polled = queries(*m_router);
        QVERIFY(polled > 0);

        // Another reason to run keeps the same timer and does not poll again.
        monitor().openTrafficPanel();
        monitor().toogleTrafficTimer();
        // The same timer object stays, and no poll starts, so the query count does not change.
        QCOMPARE(monitor().trafficTimer(), timer);
        QVERIFY(!monitor().isPolling());
        QCOMPARE(queries(*m_router), polled);

        // The tray item goes, the window still needs data.
        monitor().toogleTrafficState(TrafficSender::number(0));
        QCOMPARE(monitor().trafficTimer(), timer);
        // The window goes too.
        monitor().openTrafficPanel();
        QVERIFY(!monitor().trafficTimer());
        QVERIFY(!m_shell->trafficPanel()->isVisible());
        QCOMPARE(defaults().value(kWindow), QVariant(false));
        QCOMPARE(defaults().value(kInMenu), QVariant(false));
    }

    void heldPollMakesTicksSkip()
    {
        // A first poll logs in (the login reads the user list through a query too).
        monitor().toogleTrafficState(TrafficSender::number(1));
        QVERIFY(waitForPoll());
        const auto first = m_shell->menuTrafficChart()->pieData();
        const int before = queries(*m_router);
        // The held query is never answered: a short limit ends it however busy the machine is.
        Timeouts::routerCommandMs = 1500;
        Timeouts::routerAnswerMs = 1500;
        // The next query gets no answer. The simulator sees it, but the poll waits until the
        // limits above end it.
        m_router->box.failNext(FailureMode::NoAnswer, QStringLiteral("query"), 1);
        QVERIFY(monitor().loadTrafficData());
        QVERIFY(monitor().isPolling());
        // QTRY waits until the held query has reached the simulator.
        QTRY_COMPARE(queries(*m_router), before + 1);
        // The router holds the poll: the next ticks start nothing.
        QVERIFY(!monitor().loadTrafficData());
        QVERIFY(!monitor().loadTrafficData());
        QCOMPARE(queries(*m_router), before + 1);
        // Exactly one pool thread is busy, the one running the held poll.
        QCOMPARE(monitor().pollPool().activeThreadCount(), 1);
        // Once it gives up (the charts keep what they had), the next tick polls again.
        QVERIFY(!waitForPoll());
        Timeouts::restoreDefaults();
        // After the failed poll, the tray chart still holds the first sample.
        QCOMPARE(m_shell->menuTrafficChart()->pieData(), first);
        QVERIFY(monitor().loadTrafficData());
        // Once nothing is held, the next tick starts a poll again.
        QVERIFY(monitor().isPolling());
    }

    // Switching the tray item

    void senderKinds_data()
    {
        // onBefore says whether number 1 switched the item on first. kind and value make up the
        // sender. onAfter and stored are the expected item state and stored setting.
        QTest::addColumn<bool>("onBefore");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("onAfter");
        QTest::addColumn<QVariant>("stored");

        const int number = int(TrafficSender::Kind::Number);
        const int button = int(TrafficSender::Kind::Button);
        const int item = int(TrafficSender::Kind::MenuItem);
        const QVariant yes(true);
        const QVariant no(false);
        // A number sender switches on only for 1. Both 0 and 2 switch off, and 1 while already on
        // stays on.
        QTest::newRow("number 1 switches on") << false << number << 1 << true << yes;
        QTest::newRow("number 1 while on stays on") << true << number << 1 << true << yes;
        QTest::newRow("number 0 switches off") << true << number << 0 << false << no;
        QTest::newRow("number 2 switches off") << true << number << 2 << false << no;
        // A menu item sender's value is its tick before the click. The ticked item (1) switches
        // off, and the unticked one (0) switches on.
        QTest::newRow("ticked menu item switches off") << true << item << 1 << false << no;
        QTest::newRow("unticked menu item switches on") << false << item << 0 << true << yes;
        // A button shows the setting; what is stored stays as it was.
        QTest::newRow("button on stores nothing") << false << button << 1 << true << QVariant();
        // In this row yes is what the earlier number 1 stored; the button leaves it as it is.
        QTest::newRow("button off stores nothing") << true << button << 0 << false << yes;
    }

    void senderKinds()
    {
        QFETCH(bool, onBefore);
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(bool, onAfter);
        QFETCH(QVariant, stored);
        if (onBefore) {
            monitor().toogleTrafficState(TrafficSender::number(1));
            QVERIFY(trayItemOn());
        }
        // The sender is built from the row's kind and value in a single braced initialiser.
        monitor().toogleTrafficState({ TrafficSender::Kind(kind), value });
        QCOMPARE(trayItemOn(), onAfter);
        QCOMPARE(m_shell->trafficMenu()->isChecked(), onAfter);
        // The status item view exists only while the item is on.
        QCOMPARE(bool(m_shell->statusItemView()), onAfter);
        QCOMPARE(defaults().value(kInMenu), stored);
        // The timer follows the stored setting, not the item. So "button on" shows the item with
        // no timer, and "button off" hides it with the timer still running.
        QCOMPARE(bool(monitor().trafficTimer()), defaults().value(kInMenu).toBool());
        // Any poll the switch started must end before cleanup.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
    }

    void menuItemToggles()
    {
        // Chosen by the user, the item ticks itself first; the monitor goes by its earlier state.
        m_shell->trafficMenu()->trigger();
        QVERIFY(trayItemOn());
        // A click by the user is stored, unlike a button sender.
        QCOMPARE(defaults().value(kInMenu), QVariant(true));
        m_shell->trafficMenu()->trigger();
        QVERIFY(!trayItemOn());
        QVERIFY(!m_shell->trafficMenu()->isChecked());
        QCOMPARE(defaults().value(kInMenu), QVariant(false));
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
    }

    void layouts_data()
    {
        // label and graph are the stored layout settings. An invalid QVariant marks one as absent.
        QTest::addColumn<QVariant>("label");
        QTest::addColumn<QVariant>("graph");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("alternate");

        const QVariant absent;
        const QVariant yes(true);
        const QVariant no(false);
        // Absent settings count as on. So "settings absent" matches "both" at 144. "neither" also
        // gives the full 144. "graph absent, label off" counts as chart only and gives 92.
        QTest::newRow("settings absent") << absent << absent << 144 << false;
        // The alternate menu item is ticked exactly when one of the two elements shows: rates only
        // at 52, chart only at 92.
        QTest::newRow("label only") << yes << no << 52 << true;
        QTest::newRow("graph only") << no << yes << 92 << true;
        QTest::newRow("both") << yes << yes << 144 << false;
        QTest::newRow("neither") << no << no << 144 << false;
        QTest::newRow("graph absent, label off") << no << absent << 92 << true;
    }

    void layouts()
    {
        QFETCH(QVariant, label);
        QFETCH(QVariant, graph);
        QFETCH(int, length);
        QFETCH(bool, alternate);
        defaults().setValue(kLabel, label);
        defaults().setValue(kGraph, graph);
        monitor().toogleTrafficState(TrafficSender::number(1));
        TrafficStatusItemView *item = m_shell->statusItemView();
        QVERIFY(item);
        QCOMPARE(item->length(), length);
        // Trays show square icons: the picture is square whatever the layout.
        QCOMPARE(item->image().size(), QSize(22, 22));
        // The tray chart takes the item's length as its width and is drawn in status bar mode.
        QCOMPARE(m_shell->menuTrafficChart()->width(), length);
        QVERIFY(m_shell->menuTrafficChart()->inStatusBar());
        QCOMPARE(m_shell->trafficMenuAlternate()->isChecked(), alternate);
        // Absent settings are stored as on.
        QCOMPARE(defaults().value(kLabel), label.isValid() ? label : QVariant(true));
        QCOMPARE(defaults().value(kGraph), graph.isValid() ? graph : QVariant(true));
        // The chart shows labels and graph as the settings say, after the absent ones were stored
        // as on.
        QCOMPARE(m_shell->menuTrafficChart()->showLabels(), defaults().value(kLabel).toBool());
        QCOMPARE(m_shell->menuTrafficChart()->showGraph(), defaults().value(kGraph).toBool());
        // The title is empty, so the length comes from the layout alone.
        QCOMPARE(item->title(), QString());
        QVERIFY(item->toolTip().startsWith(tr_(QStringLiteral("Menubar Countdown"))));

        // The single-element item lays the item out again from the settings.
        m_shell->trafficMenuAlternate()->trigger();
        QVERIFY(m_shell->statusItemView());
        // Laying out again from unchanged settings gives the same length and the same tick.
        QCOMPARE(m_shell->statusItemView()->length(), length);
        QCOMPARE(m_shell->trafficMenuAlternate()->isChecked(), alternate);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
    }

    void titleSetsTheLength()
    {
        monitor().toogleTrafficState(TrafficSender::number(1));
        TrafficStatusItemView *item = m_shell->statusItemView();
        // A title makes the item shorter than the full 144 but longer than 12.
        item->setTitle(QStringLiteral("12"));
        const int withTitle = item->length();
        QVERIFY(withTitle > 12 && withTitle < 144);
        // The tooltip carries the title text.
        QVERIFY(item->toolTip().contains(QStringLiteral("12")));
        // The same text again changes nothing.
        item->setTitle(QStringLiteral("12"));
        QCOMPARE(item->length(), withTitle);
        item->setTitle(QStringLiteral("1234"));
        // A longer title gives a longer item.
        QVERIFY(item->length() > withTitle);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
    }

    // Window

    void windowItemsFollowTheWindow()
    {
        QAction *item = m_shell->trafficPanelMenu();
        // The window menu item opens the window. It is ticked, the setting is stored, and a timer
        // starts.
        item->trigger();
        QVERIFY(monitor().isTrafficWindowOpen());
        QVERIFY(m_shell->trafficPanel()->isVisible());
        QVERIFY(item->isChecked());
        QCOMPARE(defaults().value(kWindow), QVariant(true));
        QVERIFY(monitor().trafficTimer());
        // The poll the window started must end before the window closes.
        QVERIFY(waitForPoll());

        item->trigger();
        QVERIFY(!monitor().isTrafficWindowOpen());
        QVERIFY(!m_shell->trafficPanel()->isVisible());
        QVERIFY(!item->isChecked());
        QCOMPARE(defaults().value(kWindow), QVariant(false));
        // With the tray item off, closing the window removes the only reason for the timer.
        QVERIFY(!monitor().trafficTimer());
    }

    void closeButton_data()
    {
        // The close button is tried with and without the tray item also needing data.
        QTest::addColumn<bool>("trayItem");
        QTest::newRow("tray item off") << false;
        QTest::newRow("tray item on") << true;
    }

    void closeButton()
    {
        QFETCH(bool, trayItem);
        if (trayItem)
            monitor().toogleTrafficState(TrafficSender::number(1));
        monitor().openTrafficPanel();
        // With the tray item on, its own switch-on already started the poll, so the wait's result
        // is not required.
        QVERIFY(waitForPoll() || trayItem);
        QVERIFY(m_shell->trafficPanelMenu()->isChecked());

        // As the window manager's close button does.
        QVERIFY(m_shell->trafficPanel()->close());
        QVERIFY(!monitor().isTrafficWindowOpen());
        QVERIFY(!m_shell->trafficPanelMenu()->isChecked());
        QCOMPARE(defaults().value(kWindow), QVariant(false));
        // After the close, a timer remains only if the tray item needs it.
        QCOMPARE(bool(monitor().trafficTimer()), trayItem);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
    }

    // Colours

    void closingTheColourPanelRedrawsBothCharts()
    {
        // With labels off the tray picture is chart only, so the probe pixel lands on a bar and
        // not on text.
        defaults().setValue(kLabel, false);
        monitor().toogleTrafficState(TrafficSender::number(1));
        QVERIFY(waitForPoll());
        monitor().openTrafficPanel();
        // The tray picture's newest internet reading is the right-most bar of the lower row.
        const TrafficStatusItemView *item = m_shell->statusItemView();
        // This is column 20 of the bottom row, near the right edge of the 22-pixel square.
        const QPoint probe(20, 22 - 1);
        const QRgb before = item->image().pixel(probe);
        QVERIFY(qAlpha(before) > 0);

        // Opened from the window's button, the panel is window-modal.
        m_shell->trafficPanel()->colorsButton()->click();
        TrafficColorPanel *panel = m_shell->trafficPrefsPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->windowModality(), Qt::WindowModal);
        // ds_internet is the key the probe's bar is drawn with.
        panel->selectKey(QStringLiteral("ds_internet"));
        // The colour is stored at once, in #AARRGGBB form: ff for alpha, 00 red, c8 (200) green,
        // 00 blue.
        panel->picker()->setCurrentColor(QColor(0, 200, 0, 255));
        QCOMPARE(defaults().value(QStringLiteral("trafficMonitorColords_internet")).toString(),
            QStringLiteral("#ff00c800"));
        // Nothing is drawn anew until the panel closes.
        QCOMPARE(item->image().pixel(probe), before);
        // Paints are counted from here on, so only the repaint that follows the close is seen.
        PaintCounter windowPaints(m_shell->trafficChart());

        panel->closeButton()->click();
        QVERIFY(!panel->isVisible());
        // On close, the tray picture is drawn again with the new green.
        QCOMPARE(QColor(item->image().pixel(probe)), QColor(0, 200, 0));
        // QTRY is used because the window chart repaints through the event loop.
        QTRY_VERIFY(windowPaints.count > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor().isPolling(), quorvel::test::hangMs);
    }

    void colourPanelFromTheMenuStandsFree()
    {
        // Opened from the menu, the panel has no parent and is not modal.
        m_shell->trafficPrefsMenu()->trigger();
        TrafficColorPanel *panel = m_shell->trafficPrefsPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->windowModality(), Qt::NonModal);
        QVERIFY(!panel->parentWidget());
        // The picker offers an alpha channel; colours are stored with their alpha.
        QVERIFY(panel->picker()->testOption(QColorDialog::ShowAlphaChannel));
        const QString error = test::saveScreenshot(panel, m_output, QStringLiteral("colour-panel"), 8);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        panel->closeButton()->click();
        QVERIFY(!panel->isVisible());
    }

    // Before the router's first answer the item still shows (and can be clicked): two baselines.
    void trayPictureBeforeTheFirstReading()
    {
        // The picture without a sample is checked on both a light panel and a dark one.
        for (const bool dark : { false, true }) {
            TrafficTrayPicture::Options options;
            options.darkPanel = dark;
            // The colour lookup returns red for every key, so any series colour in the picture
            // would be red.
            const QImage image = TrafficTrayPicture::render(
                std::nullopt, 22, options, [](const QString &) { return QColor(Qt::red); });
            int lines = 0;
            for (int y = 0; y < 22; ++y) {
                for (int x = 0; x < 22; ++x) {
                    const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                    // Every visible pixel has equal red and blue, so none of it is the pure red a
                    // series would use.
                    QVERIFY(pixel.alpha() == 0 || pixel.red() == pixel.blue());
                    lines += pixel.alpha() > 0 ? 1 : 0;
                }
            }
            // At least 44 visible pixels, two full 22-pixel lines' worth, must be drawn.
            QVERIFY(lines >= 2 * 22);
        }
    }

    void shortRates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        const QString c = QStringLiteral("C");
        // In the C locale, 0 and 8.8 keep one decimal, while 350.4 and 999 show no decimals. 1234
        // becomes 1.2M with one decimal, and 25300 becomes 25M with none.
        QTest::newRow("0") << c << 0.0 << QStringLiteral("0.0");
        QTest::newRow("8.8") << c << 8.8 << QStringLiteral("8.8");
        QTest::newRow("350") << c << 350.4 << QStringLiteral("350");
        QTest::newRow("999") << c << 999.0 << QStringLiteral("999");
        QTest::newRow("1.2M") << c << 1234.0 << QStringLiteral("1.2M");
        QTest::newRow("25M") << c << 25300.0 << QStringLiteral("25M");
        // The user's number format: a German decimal comma.
        const QString de = QStringLiteral("de_DE");
        // The German rows check that the decimal comma comes from the default locale.
        QTest::newRow("German 8,8") << de << 8.8 << QStringLiteral("8,8");
        QTest::newRow("German 1,2M") << de << 1234.0 << QStringLiteral("1,2M");
        QTest::newRow("German 350") << de << 350.4 << QStringLiteral("350");
    }

    void shortRates()
    {
        QFETCH(QString, locale);
        QFETCH(double, rate);
        QFETCH(QString, text);
        // A default-constructed QLocale copies the current default, so it can be put back.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The guard restores the default locale even when the compare fails, so later tests are
        // not affected.
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        QCOMPARE(TrafficTrayPicture::shortRate(rate), text);
    }

    void trayPictures_data()
    {
        QTest::addColumn<QVariant>("label");
        QTest::addColumn<QVariant>("graph");
        QTest::addColumn<bool>("dark");
        for (const bool dark : { false, true }) {
            const char *theme = dark ? "dark" : "light";
            // Each theme gets three layouts: rates only, chart only, and both. The data tag
            // becomes part of the saved file name.
            QTest::addRow("rates-%s", theme) << QVariant(true) << QVariant(false) << dark;
            QTest::addRow("chart-%s", theme) << QVariant(false) << QVariant(true) << dark;
            QTest::addRow("both-%s", theme) << QVariant(true) << QVariant(true) << dark;
        }
    }

    void trayPictures()
    {
        QFETCH(QVariant, label);
        QFETCH(QVariant, graph);
        QFETCH(bool, dark);
        QStringList download;
        QStringList upload;
        // These are twenty varied samples. Download stays within 20000 to 34999, for example 27919
        // at i = 1 and 20838 at i = 2. Upload stays within 1500 to 3499, for example 3071 at i =
        // 1.
        for (int i = 0; i < 20; ++i) {
            download << QString::number(20000 + (i * 7919) % 15000);
            upload << QString::number(1500 + (i * 3571) % 2000);
        }
        // Upload goes in as queue 2 and download as the internet series, with queue 3 at a single
        // 200.
        serveCounters(m_router->box, upload.join(u','), QStringLiteral("200"), download.join(u','));
        // max_ds is set above every download value, which is at most 34999.
        m_router->box.setVariable(QStringLiteral("nqos:settings/stat/max_ds"), QStringLiteral("50000"));
        defaults().setValue(kLabel, label);
        defaults().setValue(kGraph, graph);
        defaults().setValue(QStringLiteral("trafficMonitorUseMenuColor"), true);
        monitor().toogleTrafficState(TrafficSender::number(1));
        // The theme is set before the poll ends, so the first drawn picture already uses it.
        m_shell->statusItemView()->setTheme(dark ? StatusIcon::Theme::Dark : StatusIcon::Theme::Light);
        QVERIFY(waitForPoll());
        QCOMPARE(m_shell->statusItemView()->image().size(), QSize(22, 22));
        // The common tray size and a large panel's.
        for (const int size : { 22, 48 }) {
            // The picture is drawn at the requested square size, not scaled from the 22-pixel one.
            const QImage image = m_shell->statusItemView()->picture(size);
            QCOMPARE(image.size(), QSize(size, size));
            int opaque = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    // Distinct colours are counted; fewer than three would mean a nearly blank
                    // picture.
                    colours.insert(image.pixel(x, y));
                    opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
                }
            }
            QVERIFY2(colours.size() >= 3, "the tray picture looks blank");
            // Not a speck: the chart or the rates cover a good part of the square.
            QVERIFY2(opaque > size * size / 8, qPrintable(QString::number(opaque)));
            // The two rows: a chart shows bars in the upper (upload) and the lower (download) half.
            if (graph.toBool()) {
                // The expected bar colours are read from the same settings the picture uses.
                const QColor upload = TrafficColors::colorForKey(defaults(), QStringLiteral("us_realtime"));
                const QColor download = TrafficColors::colorForKey(defaults(), QStringLiteral("ds_internet"));
                // A pixel matches a colour when it is fairly opaque and each channel is within 60
                // of it, which allows for smoothed edges.
                const auto near = [](QRgb pixel, const QColor &colour) {
                    const QColor c = QColor::fromRgba(pixel);
                    return c.alpha() > 100 && std::abs(c.red() - colour.red()) < 60
                        && std::abs(c.green() - colour.green()) < 60 && std::abs(c.blue() - colour.blue()) < 60;
                };
                int up = 0;
                int down = 0;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        // The middle row, where y equals size / 2, is counted in neither half.
                        up += y < size / 2 && near(image.pixel(x, y), upload) ? 1 : 0;
                        down += y > size / 2 && near(image.pixel(x, y), download) ? 1 : 0;
                    }
                }
                QVERIFY2(up > 0 && down > 0, qPrintable(QStringLiteral("%1 %2").arg(up).arg(down)));
            }
            // Rates in the panel's colour: light text only on a dark panel.
            if (label.toBool()) {
                int light = 0;
                int darkText = 0;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                        // Pixels that are mostly transparent are skipped, so smoothed edges count
                        // as neither light nor dark.
                        if (pixel.alpha() < 200)
                            continue;
                        if (pixel.lightness() > 230)
                            ++light;
                        else if (pixel.lightness() < 30)
                            ++darkText;
                    }
                }
                // On a dark panel the text is light, and on a light panel it is dark.
                QVERIFY(dark ? light > darkText : darkText > light);
            }
            // The picture is saved four times larger for viewing, under names such as
            // tray-22-rates-light.png.
            QVERIFY(image.scaled(image.size() * 4).save(m_output + QStringLiteral("/tray-%1-").arg(size)
                + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        }
        // The rates in full, as the picture cannot show them.
        QVERIFY(m_shell->statusItemView()->toolTip().contains(QStringLiteral("kbit/s")));
    }
};

// The traffic entries as the shell registers them, reached through the status menu, the
// application controller's settings observer, and a configured start.
class TestTrafficShellEntries : public QObject
{
    Q_OBJECT

private:
    // One in-memory keyring is shared by all tests in this class. cleanupTestCase unsets it before
    // the object goes away.
    MemoryKeyring m_keyring;

    // The shell is found through the action named trafficMenuShowInTray, whose parent it is. This
    // returns nullptr when no such action is registered.
    static TrafficShell *shellOf(const StatusMenuView &menuView)
    {
        for (QAction *action : menuView.menu()->actions()) {
            if (action->objectName() == QLatin1String("trafficMenuShowInTray"))
                return qobject_cast<TrafficShell *>(action->parent());
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        Keyring::setShared(&m_keyring);
    }

    void cleanupTestCase()
    {
        Keyring::setShared(nullptr);
    }

    void init()
    {
        // Only the settings are reset here; each test builds its own fixture and menu objects
        // locally.
        defaults().resetDomain();
    }

    void statusMenuItemsAndSettingsObserver()
    {
        RouterFixture router(kAddress);
        QVERIFY(router.started);
        RecordingQuestionPresenter questions;
        ShellMenuModel model(questions);
        StatusMenuView menuView(model);
        // Registering the windows on the menu view is what adds the traffic shell and its actions.
        WindowRegistrations windows(menuView);
        TrafficShell *shell = shellOf(menuView);
        QVERIFY(shell);
        // The items stand before the preferences item, and in the traffic menu.
        const QList<QAction *> items = menuView.menu()->actions();
        // From this index, five menu actions are compared: the four traffic entries and a
        // separator.
        const qsizetype at = items.indexOf(shell->trafficMenu());
        QCOMPARE(items.mid(at, 5),
            QList<QAction *>({ shell->trafficMenu(), shell->trafficMenuAlternate(), shell->trafficPanelMenu(),
                shell->trafficPrefsMenu(), items.at(at + 4) }));
        QVERIFY(items.at(at + 4)->isSeparator());
        // The preferences item comes right after the separator.
        QCOMPARE(items.at(at + 5), menuView.windowAction(QStringLiteral("menuPreferences")));
        // The traffic submenu holds the same four entries, without the separator.
        QCOMPARE(shell->trafficStatusMenu()->actions(), items.mid(at, 4));

        Journal journal;
        RecordingMenus menus(journal);
        RecordingViews views(journal);
        RecordingReachability reachability;
        // The controller runs against recording doubles for menus, views and reachability.
        AppController controller(menus, views, reachability);
        // awakeFromNib sets up the controller before the registry switches the item on.
        controller.awakeFromNib();
        // The registry takes the plain number form; 1 switches the item on, with both absent
        // settings counting as on (144).
        ShellRegistry::shared().toggleTrafficState(1);
        QCOMPARE(shell->statusItemView()->length(), 144);
        // A layout setting changed elsewhere lays the item out anew.
        defaults().setValue(kLabel, false);
        // QTRY is used because the observer lays the item out after the setting changes, not
        // within setValue. Label off gives chart only, 92.
        QTRY_COMPARE(shell->statusItemView()->length(), 92);
        defaults().setValue(kLabel, true);
        defaults().setValue(kGraph, false);
        // Label on and graph off give rates only, 52, and tick the alternate item.
        QTRY_COMPARE(shell->statusItemView()->length(), 52);
        QVERIFY(shell->trafficMenuAlternate()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!shell->monitor().isPolling(), quorvel::test::hangMs);
    }

    void configuredStartShowsTheItemAndTheWindow()
    {
        RouterFixture router(kAddress);
        QVERIFY(router.started);
        serveCounters(router.box, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
        // The location is saved under a uid, and that uid is made current below, so the configured
        // start finds it.
        router.location->setUid(QStringLiteral("TRAFFIC"));
        router.location->setLocationName(QStringLiteral("Home"));
        router.location->setUserName(router.box.config().users.first().name);
        router.location->setUseCallmonitor(false);
        QVERIFY(router.location->save());
        defaults().setValue(QStringLiteral("CurrentLocation"), QStringLiteral("TRAFFIC"));
        // The value 0 for showCallinglistOnStart is stored before launch. The two settings after
        // it ask for the tray item and the window at start.
        defaults().setValue(QStringLiteral("showCallinglistOnStart"), 0);
        defaults().setValue(kInMenu, true);
        defaults().setValue(kWindow, true);
        // The preferences manager gets the saved location before launch.
        QVPreferencesManager::sharedManager().setLocations({ router.location });

        RecordingQuestionPresenter questions;
        ShellMenuModel model(questions);
        StatusMenuView menuView(model);
        WindowRegistrations windows(menuView);
        Journal journal;
        RecordingMenus menus(journal);
        RecordingViews views(journal);
        RecordingReachability reachability;
        AppController controller(menus, views, reachability);
        controller.awakeFromNib();
        controller.applicationDidFinishLaunching();
        // The configured start's steps follow the activation, which asks the router first.
        QTRY_VERIFY(!controller.isActivating());

        TrafficShell *shell = shellOf(menuView);
        QVERIFY(shell);
        QVERIFY(shell->statusItemView());
        QVERIFY(shell->trafficMenu()->isChecked());
        QVERIFY(shell->trafficPanel()->isVisible());
        QVERIFY(shell->trafficPanelMenu()->isChecked());
        // The first poll of the start fills the window chart.
        QTRY_VERIFY(shell->trafficChart()->pieData().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!shell->monitor().isPolling(), quorvel::test::hangMs);
        // The status item and the location list live in shared singletons. Both are released so
        // they do not carry into later tests.
        QVStatusMenu::sharedInstance().release_status_item();
        QVPreferencesManager::sharedManager().setLocations({});
    }
};

int main(int argc, char *argv[])
{
    // A QApplication is needed because the tests create widgets and grab them.
    QApplication app(argc, argv);
    int status = 0;
    {
        // Each test object sits in its own scope, so the first is destroyed before the second
        // runs.
        TestTrafficMonitor monitor;
        // The exit status is OR-ed, so it is nonzero if any test in either class failed.
        status |= QTest::qExec(&monitor, argc, argv);
    }
    {
        TestTrafficShellEntries entries;
        status |= QTest::qExec(&entries, argc, argv);
    }
    return status;
}

#include "tst_trafficmonitor.moc"
