// The call-monitor window's controller, driven without widgets against a real store, a real
// vCard folder, the recorded notification service and, for hanging up, the router simulator.
#include "AddressBookLinks.h"
#include "CallDuration.h"
#include "CallmonitorFixture.h"
#include "CallmonitorDetails.h"
#include "LauncherDock.h"
#include "LauncherEntry.h"
#include "PhoneBook.h"
#include "QVStatusMenu.h"
#include "RouterFixture.h"
#include "ScriptLog.h"
#include "methods.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::testing;

// Tests the call-monitor controller in two ways. Its text functions are checked against hand-built
// MonitorCall records, and a CallmonitorFixture is driven through rings, connects and disconnects
// to check selection, durations, hang-up, memos, contact sheets, closing and settings. Each
// behavioural test builds its own fixture, but one ContactsFixture lives for the whole run and is
// shared by the contact tests. Results are read back from the controller, its model, the call
// store, the vCard book, posted notifications and the simulated router's logs. The metatype
// declaration lets MonitorCall serve as a data column read with QFETCH.
Q_DECLARE_METATYPE(quorvel::MonitorCall)

namespace {

// The caller number used by most rows; it reappears in expected texts such as the sub-line
// "0301234 (mobile)".
const QString kNumber = QStringLiteral("0301234");

// Builds a call record with a fixed number, own number "5551", extension "Kitchen" and a start of
// 11:58, so that expected texts can be written out literally.
MonitorCall record(QLatin1String cmd, int calltype, bool connected = false, bool externalStart = false)
{
    MonitorCall call;
    call.cmd = cmd;
    call.calltype = calltype;
    call.connected = connected;
    call.externalStart = externalStart;
    call.number = kNumber;
    call.line = QStringLiteral("5551");
    call.extensionTitle = QStringLiteral("Kitchen");
    call.dateStart = QDateTime(QDate(2025, 6, 15), QTime(11, 58, 0));
    // Only an ended call that was connected gets an end time: 3725 seconds is 1 h 2 min 5 s, the
    // "01:02:05" the table expects. Missed and unreached calls have no end, so their duration cell
    // stays empty.
    if (cmd == CallMonitorCommand::DISCONNECT && connected)
        call.dateEnd = call.dateStart.addSecs(3725);
    // Each built record takes a new id from the listener, as the model keys calls by uid.
    call.uid = StreamListener::uniqueID();
    return call;
}

// Returns a copy with the address-book id, name and label set; an empty abid stands for a name
// that is not in the book.
MonitorCall withContact(MonitorCall call, const QString &abid, const QString &name, const QString &label)
{
    call.contact = ContactTriple { abid, name, label };
    return call;
}

// Replaces both the caller number and the own number; an empty own number leaves the Line cell
// blank.
MonitorCall withNumber(MonitorCall call, const QString &number, const QString &ownNumber)
{
    call.number = number;
    call.line = ownNumber;
    return call;
}

MonitorCall withExtensionTitle(MonitorCall call, const QString &title)
{
    call.extensionTitle = title;
    return call;
}

// Clears both numbers, which the texts treat as a withheld call on no own number.
MonitorCall withoutNumber(MonitorCall call)
{
    call.number.clear();
    call.line.clear();
    return call;
}

// Counts stored memos straight from the call database, independently of the controller.
qint64 memoCount(CallmonitorFixture &f)
{
    return f.calls.count(QStringLiteral("SELECT COUNT(*) FROM memos"));
}


} // namespace

// Each slot that needs a window builds its own CallmonitorFixture; only the address book outlives
// a single test.
class TestCallmonitorController : public QObject
{
    Q_OBJECT

private slots:
    // English is forced so that the literal expected strings such as "Incoming call" match the
    // localized texts.
    void initTestCase()
    {
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        // One address book for the whole run: the dial window's shared index binds to the first.
        m_contacts = std::make_unique<ContactsFixture>();
        QVERIFY(m_contacts->dir.isValid());
    }
    // The address book is dropped only after the last test, because the dial window's index stays
    // bound to it.
    void cleanupTestCase() { m_contacts.reset(); }

    // Each row pairs a record and the "current" flag with the four table cells, the four pane
    // lines, the button mode and the state tool tip expected for it.
    void details_data()
    {
        using namespace CallMonitorCommand;
        QTest::addColumn<MonitorCall>("call");
        QTest::addColumn<bool>("current");
        // party, own number, time and duration cells
        QTest::addColumn<QStringList>("cells");
        // name, sub-line, state line, duration
        QTest::addColumn<QStringList>("pane");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stateToolTip");

        // The time is formatted with the running locale's short format, so the expectation follows
        // whatever locale the test machine has.
        const QString time = QLocale().toString(QTime(11, 58), QLocale::ShortFormat);
        const QString at = QStringLiteral("at ") + time;
        const QString talked = QStringLiteral("01:02:05");
        // Two minutes, because details() evaluates every row at 120 seconds after its start.
        const QString running = QStringLiteral("00:02:00");
        // Every row names the other party and keeps the own number, the time it came and its
        // length apart: never the own number or the extension in place of the caller.
        QTest::newRow("ringing, known with label")
            << withContact(record(RING, 1), QStringLiteral("ab-1"), QStringLiteral("Anna Berg"), QStringLiteral("mobile"))
            << true << QStringList { QStringLiteral("Anna Berg"), QStringLiteral("5551"), time, QString() }
            << QStringList { QStringLiteral("Anna Berg"), QStringLiteral("0301234 (mobile)"), QStringLiteral("Line: 5551"), QString() }
            << 2 << QStringLiteral("Incoming call");
        // With no contact, the number itself is the name and the sub-line stays empty, since there
        // is nothing to add in brackets.
        QTest::newRow("ringing, unknown number")
            << record(RING, 1) << true << QStringList { kNumber, QStringLiteral("5551"), time, QString() }
            << QStringList { kNumber, QString(), QStringLiteral("Line: 5551"), QString() } << 2
            << QStringLiteral("Incoming call");
        // A withheld caller reads "Withheld" in the list but "Number withheld" in the pane; with
        // no own number the state line loses its "Line:" form.
        QTest::newRow("ringing, withheld, no own number")
            << withoutNumber(record(RING, 1)) << true << QStringList { QStringLiteral("Withheld"), QString(), time, QString() }
            << QStringList { QStringLiteral("Number withheld"), QString(), QStringLiteral("Incoming call"), QString() } << 2
            << QStringLiteral("Incoming call");
        QTest::newRow("answered at an extension, current")
            << record(CONNECT, 1, true) << true << QStringList { kNumber, QStringLiteral("5551"), time, running }
            << QStringList { kNumber, QString(), QStringLiteral("Connected (Kitchen)"), QStringLiteral("Duration: ") + running }
            << 2 << QString();
        // An extension titled "unknown" is left out of the state line instead of being shown in
        // brackets; because the row is not current, its duration line is empty as well.
        QTest::newRow("answered at an extension without a name")
            << withExtensionTitle(record(CONNECT, 1, true), QStringLiteral("unknown")) << false
            << QStringList { kNumber, QStringLiteral("5551"), time, running }
            << QStringList { kNumber, QString(), QStringLiteral("Connected"), QString() } << 2 << QString();
        QTest::newRow("answered, not current")
            << record(CONNECT, 1, true) << false << QStringList { kNumber, QStringLiteral("5551"), time, running }
            << QStringList { kNumber, QString(), QStringLiteral("Connected (Kitchen)"), QString() } << 2 << QString();
        QTest::newRow("ended after talking, known")
            << withContact(record(DISCONNECT, 1, true), QStringLiteral("ab-1"), QStringLiteral("Anna"), QStringLiteral("work"))
            << true << QStringList { QStringLiteral("Anna"), QStringLiteral("5551"), time, talked }
            << QStringList { QStringLiteral("Anna"), QStringLiteral("0301234 (work)"), QStringLiteral("Call finished (Kitchen)"),
                   QStringLiteral("Duration: ") + talked }
            << 0 << QString();
        // A missed call shows its own number in the Line cell and the arrival time in the duration
        // line, prefixed "at".
        QTest::newRow("missed from a mobile")
            << withNumber(record(DISCONNECT, 2), QStringLiteral("01725550123"), QStringLiteral("987654")) << true
            << QStringList { QStringLiteral("01725550123"), QStringLiteral("987654"), time, QString() }
            << QStringList { QStringLiteral("01725550123"), QString(), QStringLiteral("Missed call"), at } << 0
            << QString();
        QTest::newRow("outgoing, not reached")
            << record(DISCONNECT, 3) << true << QStringList { kNumber, QStringLiteral("5551"), time, QString() }
            << QStringList { kNumber, QString(), QStringLiteral("Not reached"), at } << 0 << QString();
        // A call started at a telephone (externalStart) keeps the memo button (mode 2), while
        // calls through the headset or dialled here get mode 1, the hang-up button.
        QTest::newRow("call from a telephone")
            << record(CALL, 3, false, true) << true << QStringList { kNumber, QStringLiteral("5551"), time, QString() }
            << QStringList { kNumber, QString(), QStringLiteral("Outgoing call (Kitchen)"), QString() } << 2
            << QStringLiteral("Outgoing call");
        QTest::newRow("call through the headset, known")
            << withContact(record(CALL, 3), QStringLiteral("ab-2"), QStringLiteral("Bob"), QStringLiteral("home"))
            << true << QStringList { QStringLiteral("Bob"), QStringLiteral("5551"), time, QString() }
            << QStringList { QStringLiteral("Bob"), QStringLiteral("0301234 (home)"), QStringLiteral("Pick up the handset"), QString() }
            << 1 << QStringLiteral("Outgoing call");
        QTest::newRow("dialled here")
            << withNumber(record(DIAL, 3), kNumber, QString()) << true << QStringList { kNumber, QString(), time, QString() }
            << QStringList { kNumber, QString(), QStringLiteral("Connecting …"), QString() } << 1 << QStringLiteral("Outgoing call");
    }

    // Checks the pure text functions: nothing here touches a fixture, a store or the event loop.
    void details()
    {
        QFETCH(MonitorCall, call);
        QFETCH(bool, current);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, pane);
        QFETCH(int, mode);
        QFETCH(QString, stateToolTip);
        // A fixed "now" two minutes after the start makes running durations read 00:02:00 no
        // matter when the test runs.
        const QDateTime now = call.dateStart.addSecs(120);

        using CallmonitorTexts::cellText;
        QCOMPARE((QStringList { cellText(call, CallmonitorColumn::Party, now), cellText(call, CallmonitorColumn::Line, now),
                     cellText(call, CallmonitorColumn::Time, now), cellText(call, CallmonitorColumn::Duration, now) }),
            cells);
        // The state column carries the call type as text, for example "1" for a ringing incoming
        // call, which also names its image.
        QCOMPARE(cellText(call, CallmonitorColumn::CallState, now), QString::number(call.calltype));

        const CallmonitorDetails d = CallmonitorTexts::detailsForCall(call, current, now);
        QCOMPARE((QStringList { d.name, d.subLine, d.stateLine, d.duration }), pane);
        QVERIFY(d.problem.isEmpty());
        QCOMPARE(d.buttonMode, mode);
        const QStringList tips { QStringLiteral("Call back"), QStringLiteral("Hang up"), QStringLiteral("New Memo") };
        // The mode indexes this list: 0 is call back for ended calls, 1 is hang up for outgoing
        // calls not yet answered, and 2 is a new memo for ringing, connected and telephone-placed
        // calls.
        QCOMPARE(d.buttonToolTip, tips.at(mode));
        QCOMPARE(d.callStateToolTip, stateToolTip);
        QCOMPARE(d.callStateImage, QString::number(call.calltype));
        // Contact buttons: show for a person of the book, add for a number without one.
        QCOMPARE(d.showContactEnabled, !call.contact.abid.isEmpty());
        QCOMPARE(d.showContactToolTip, call.contact.abid.isEmpty() ? QString() : QStringLiteral("Show in address book"));
        // Adding is offered only when there is a number to store; a withheld call offers neither
        // button.
        QCOMPARE(d.addContactVisible, call.contact.abid.isEmpty() && !call.number.isEmpty());
    }

    // The list's columns are titled, so that a time is not taken for a duration.
    void columnTitles()
    {
        CallmonitorFixture f;
        QStringList titles;
        // Column 0 is skipped; columns 1 up to Count minus 1 must carry the four titles, so Count
        // is expected to be 5.
        for (int column = 1; column < int(CallmonitorColumn::Count); ++column)
            titles << f.controller.model().headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList { QStringLiteral("Name or number"), QStringLiteral("Line"),
                             QStringLiteral("Time"), QStringLiteral("Duration") }));
    }

    // The feed's number and the book's name with direction controls: the window shows them as
    // stored, only without the controls, and the call keeps what came.
    void directionControlsAreNotShown()
    {
        using namespace CallMonitorCommand;
        // U+202E is the right-to-left override and U+2066 the left-to-right isolate; they are
        // injected into the name, the number and the own number.
        MonitorCall call = withContact(record(RING, 1), QString(), QStringLiteral("\u202EAnna"), QString());
        call.number = QStringLiteral("030\u202E1234");
        call.line = QStringLiteral("\u2066") + call.line;
        const QDateTime now = call.dateStart.addSecs(5);
        QCOMPARE(CallmonitorTexts::cellText(call, CallmonitorColumn::Party, now), QStringLiteral("Anna"));
        QCOMPARE(CallmonitorTexts::cellText(call, CallmonitorColumn::Line, now), QStringLiteral("5551"));
        const CallmonitorDetails d = CallmonitorTexts::detailsForCall(call, true, now);
        QCOMPARE(d.name, QStringLiteral("Anna"));
        QCOMPARE(d.subLine, kNumber);
        // The own number closes the state line, here after "Line:", with the isolate stripped.
        QVERIFY(d.stateLine.endsWith(QStringLiteral(" 5551")));
        // The record still holds the raw number with the control character; only the displayed
        // texts are cleaned.
        QCOMPARE(call.number, QStringLiteral("030\u202E1234"));
    }

    // A labelled known call followed by a withheld one must not leave the first call's sub-line or
    // line behind in the pane.
    void previousCallsTextsAreCleared()
    {
        CallmonitorFixture f;
        f.ring(1, kNumber);
        // The name arrives after the ring, as it would from a lookup, and is applied to the
        // ringing call.
        f.listener.setContactName(QStringLiteral("Anna"), QStringLiteral("mobile"), QString(), QStringLiteral("1"));
        QCOMPARE(f.controller.details().subLine, QStringLiteral("0301234 (mobile)"));
        // A withheld call on no own number has no sub-line and no line: nothing of the first
        // call stays.
        f.feed(QStringLiteral("t;RING;2;;;SIP0;"));
        // The new ring is row 1 and becomes current, so the pane now describes the withheld call.
        QCOMPARE(f.controller.currentCall(), 1);
        QCOMPARE(f.controller.details().subLine, QString());
        QCOMPARE(f.controller.details().stateLine, QStringLiteral("Incoming call"));
        QCOMPARE(f.controller.details().name, QStringLiteral("Number withheld"));
    }

    void selectionFollowsNewCallsOnly()
    {
        CallmonitorFixture f;
        // The spy proves the first ring asks for the window exactly once and starts the refresh
        // timer.
        QSignalSpy opened(&f.controller, &QVCallmonitorController::openRequested);
        f.ring(1, kNumber);
        QCOMPARE(opened.count(), 1);
        QVERIFY(f.controller.isOpen());
        QVERIFY(f.controller.isRefreshing());
        f.ring(2, QStringLiteral("0409876"));
        QCOMPARE(f.controller.currentCall(), 1);
        // Answering or ending a call does not move the selection.
        f.connect(1);
        QCOMPARE(f.controller.currentCall(), 1);
        // Call 2 ends without being answered, so the still-selected row reads "Missed call".
        f.disconnect(2);
        QCOMPARE(f.controller.currentCall(), 1);
        QCOMPARE(f.controller.details().stateLine, QStringLiteral("Missed call"));

        // The user picks the first call; a name found for the other one moves nothing.
        f.controller.selectRow(0);
        // The connected first call names its extension in brackets, taken from the record rather
        // than written out.
        QCOMPARE(f.controller.details().stateLine, QStringLiteral("Connected (%1)").arg(f.call(0).extensionTitle));
        f.ring(3, QStringLiteral("0405555"));
        QCOMPARE(f.controller.currentCall(), 2);
        // The user moves back to row 0 before the reverse-search result for call 3 arrives.
        f.controller.selectRow(0);
        // The name is stored as given, markup included; the cell shows it unchanged and the
        // selection stays on the user's row.
        f.listener.setReverseSearchedName(QStringLiteral("<b>Web</b> Name"), QStringLiteral("3"), QStringLiteral("0405555"));
        QCOMPARE(f.controller.currentCall(), 0);
        QCOMPARE(f.controller.model().index(2, int(CallmonitorColumn::Party)).data().toString(),
            QStringLiteral("<b>Web</b> Name"));
        // ... and for the selected ringing call it renames the pane in place.
        f.controller.selectRow(2);
        f.listener.setReverseSearchedName(QStringLiteral("Other"), QStringLiteral("3"), QStringLiteral("0405555"));
        QCOMPARE(f.controller.currentCall(), 2);
        QCOMPARE(f.controller.details().name, QStringLiteral("Other"));

        // A call placed at a telephone is new: it is selected.
        f.callFromTelephone(4, QStringLiteral("0306666"));
        QCOMPARE(f.controller.currentCall(), 3);
        QCOMPARE(f.controller.details().stateLine, QStringLiteral("Outgoing call (%1)").arg(f.call(3).extensionTitle));
        // Rows beyond the list are ignored.
        f.controller.selectRow(9);
        QCOMPARE(f.controller.currentCall(), 3);
    }

    void durationRunsForTheAnsweredCall()
    {
        CallmonitorFixture f;
        f.ring(1, kNumber);
        f.connect(1);
        // The fixture's clock advances 65 000 ms, which is 1 min 5 s and so reads 00:01:05 after
        // an explicit refresh.
        f.clock.advance(65 * 1000);
        f.controller.refresh();
        QCOMPARE(f.controller.details().duration, QStringLiteral("Duration: 00:01:05"));
        QCOMPARE(f.controller.model().index(0, int(CallmonitorColumn::Duration)).data().toString(),
            QStringLiteral("00:01:05"));
        // The timer drives the same refresh.
        f.clock.advance(1000);
        // One more second, with no manual refresh, must show up within the hang timeout, proving
        // the window's timer calls the same refresh.
        QTRY_COMPARE_WITH_TIMEOUT(f.controller.details().duration, QStringLiteral("Duration: 00:01:06"), quorvel::test::hangMs);
    }

    // Only the two outgoing states whose button is hang up, mode 1, may reach the router; ringing,
    // answered and ended calls must leave it untouched.
    void hangUp_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("hangsUp");
        QTest::newRow("dialled here") << QStringLiteral("dial") << true;
        QTest::newRow("through the headset") << QStringLiteral("call") << true;
        QTest::newRow("ringing") << QStringLiteral("ring") << false;
        QTest::newRow("answered") << QStringLiteral("connect") << false;
        QTest::newRow("ended") << QStringLiteral("disconnect") << false;
    }

    void hangUp()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, hangsUp);
        fakebox::FakeBoxConfig config;
        // The older web interface hangs up on the dial port it is given, so the port shows.
        config.firmware = fakebox::FirmwareKind::Webcm;
        // A simulated router on its own loopback address; the fixture is then built on the
        // router's location so the hang-up goes there.
        RouterFixture router(QStringLiteral("127.0.0.71"), config);
        QVERIFY(router.started);
        router.location->setDialPort(QStringLiteral("61"));
        CallmonitorFixture f(router.location);

        // Incoming states are built up in steps: ring, then connect, then disconnect, each on
        // connection 1.
        if (setUp == QLatin1String("ring") || setUp == QLatin1String("connect") || setUp == QLatin1String("disconnect")) {
            f.ring(1, kNumber);
            if (setUp != QLatin1String("ring"))
                f.connect(1);
            if (setUp == QLatin1String("disconnect"))
                f.disconnect(1);
        } else {
            // A call dialled here from device "10"; for the headset case the router then reports
            // the call starting on connection 1 from that device.
            f.listener.addNewCall(kNumber, QStringLiteral("10"), ContactTriple());
            if (setUp == QLatin1String("call"))
                f.feed(QStringLiteral("t;CALL;1;10;5551;0301234;SIP0;"));
        }
        QCOMPARE(f.controller.currentCall(), 0);
        // Keeps the command as it was so the no-op cases can prove it did not change.
        const QString before = f.call(0).cmd;

        // The row ends before the router is asked; a second click meanwhile is ignored.
        QString cmdBeforeRouter;
        int hangupsBeforeRouter = -1;
        // Counts every UPDATECALLMONITORDETAILS post, so the no-op cases can require zero.
        PostCounter updates(QStringLiteral("UPDATECALLMONITORDETAILS"));
        const quint64 observer = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("UPDATECALLMONITORDETAILS"), &f.controller, [&](QObject *) {
                // Only the first post is recorded; later posts from the router's answer must not
                // overwrite the snapshot.
                if (!cmdBeforeRouter.isEmpty())
                    return;
                cmdBeforeRouter = f.call(0).cmd;
                hangupsBeforeRouter = int(eventsOf(router, QStringLiteral("hangup")).size());
                // Queued with a zero timer, so cancelCall runs only once the event loop turns
                // while the hang-up waits on the router; the single hang-up event checked below
                // shows it was ignored.
                QTimer::singleShot(0, &f.controller, [&f] { f.controller.cancelCall(); });
            });
        f.controller.actionButtonClicked();
        // The observer captures locals by reference, so it is removed as soon as the click
        // returns.
        NotificationCenter::defaultCenter().removeObserver(observer);

        if (!hangsUp) {
            QCOMPARE(f.call(0).cmd, before);
            QCOMPARE(updates.count, 0);
            // No web-interface request at all, not even a login, is made for a call that cannot be
            // hung up.
            QCOMPARE(router.count(QStringLiteral("/cgi-bin/webcm")), 0);
            QVERIFY(eventsOf(router, QStringLiteral("hangup")).isEmpty());
            return;
        }
        // At the first update the row already read DISCONNECT while the router had seen no
        // hang-up, so the pane changes before the network answers.
        QCOMPARE(cmdBeforeRouter, QStringLiteral("DISCONNECT"));
        QCOMPARE(hangupsBeforeRouter, 0);
        QVERIFY(f.controller.details().stateLine.startsWith(QStringLiteral("Not reached")));
        // Device 10 is the router's extension 610.
        QCOMPARE(f.listener.extensions().value(QStringLiteral("610")), int(ExtensionFree));
        // A login, then the hang-up.
        const auto requests = router.requestsFor(QStringLiteral("/cgi-bin/webcm"));
        QVERIFY(requests.size() >= 2);
        // The first request is the login page; the hang-up comes after it.
        QCOMPARE(requests.first().fields.value(QStringLiteral("getpage")), QStringLiteral("../html/login_sid.xml"));
        QCOMPARE(eventsOf(router, QStringLiteral("hangup")).size(), 1);
        // Dereferencing is valid here because exactly one hangup event was just confirmed.
        const auto hangup = std::find_if(router.box.events().cbegin(), router.box.events().cend(),
            [](const fakebox::BoxEvent &event) { return event.kind == QLatin1String("hangup"); });
        // The port given to the location, "61", is the one the router received.
        QCOMPARE(hangup->port, QStringLiteral("61"));
        // No error alert was shown on the router's side of the fixture.
        QVERIFY(router.alerts.shown.isEmpty());
    }

    void memoSheet()
    {
        CallmonitorFixture f;
        PostCounter reloads(QStringLiteral("RELOADMEMOS"));
        f.ring(1, kNumber);
        // A ringing call offers a new memo, so the action button opens the memo sheet.
        QCOMPARE(f.controller.details().buttonMode, int(CallmonitorNewMemo));

        // An empty memo stores nothing.
        f.controller.actionButtonClicked();
        QVERIFY(f.controller.isMemoSheetOpen());
        f.controller.closeMemo();
        QCOMPARE(memoCount(f), 0);
        QVERIFY(!f.call(0).memoID);
        // Even an empty close posts RELOADMEMOS; each of the four closes in this test posts one,
        // which is why the final count is 4.
        QCOMPARE(reloads.count, 1);

        // A new memo, then the same one edited.
        f.controller.openMemo();
        f.controller.memoSheet().setSubject(QStringLiteral("Offer"));
        f.controller.memoSheet().setBody(QStringLiteral("call back <tomorrow>"));
        f.controller.closeMemo();
        QVERIFY(f.call(0).memoID);
        // The id is kept so the second close can be shown to update that memo, not add another.
        const qint64 id = *f.call(0).memoID;
        f.controller.openMemo();
        QCOMPARE(f.controller.memoSheet().subject(), QStringLiteral("Offer"));
        QCOMPARE(f.controller.memoSheet().body(), QStringLiteral("call back <tomorrow>"));
        f.controller.memoSheet().setBody(QStringLiteral("done"));
        f.controller.closeMemo();
        QCOMPARE(memoCount(f), 1);
        QCOMPARE(*f.call(0).memoID, id);
        // The stored memo carries the call's number along with the edited body.
        const MemoDetailRow stored = CallMemos::getDetailMemoWithID(f.calls.store(), id);
        QCOMPARE(stored.body, QStringLiteral("done"));
        QCOMPARE(stored.phoneNumber, kNumber);

        // Deleted elsewhere: the id is dropped at opening and the next save makes a new memo.
        QVERIFY(CallMemos::deleteMemoWithID(f.calls.store(), id));
        f.controller.openMemo();
        QVERIFY(!f.call(0).memoID);
        QCOMPARE(f.controller.memoSheet().subject(), QString());
        f.controller.memoSheet().setSubject(QStringLiteral("again"));
        f.controller.closeMemo();
        QVERIFY(f.call(0).memoID);
        QCOMPARE(CallMemos::getDetailMemoWithID(f.calls.store(), *f.call(0).memoID).subject, QStringLiteral("again"));
        // Still one memo: the old one was deleted and the new save replaced it.
        QCOMPARE(memoCount(f), 1);
        QCOMPARE(reloads.count, 4);
    }

    void memoWrittenWhileRingingReachesTheEndScripts()
    {
        CallmonitorFixture f;
        // The process id keeps this log apart from other runs writing to the same temporary
        // folder.
        const QString log = QDir(QDir::tempPath()).filePath(QStringLiteral("monitor-scripts-%1").arg(QCoreApplication::applicationPid()));
        QFile::remove(log);
        test::writeScript(QStringLiteral("logger"), test::logScriptBody(log));
        // One script named "logger" is attached with a single trigger flag set.
        f.location->setAppleScripts({ ScriptTriggerRow { QStringLiteral("logger"), { false, true, false, false } } });

        f.ring(1, kNumber);
        f.controller.openMemo();
        f.controller.memoSheet().setSubject(QStringLiteral("Subject line"));
        f.controller.memoSheet().setBody(QStringLiteral("Body text"));
        f.controller.closeMemo();
        f.connect(1);
        // The call ends after 30 seconds of talk; the script run for it must receive the memo
        // written while it rang.
        f.disconnect(1, 30);
        // Scripts run asynchronously; this waits up to 20 seconds for them to finish before the
        // log is read.
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        const QList<QStringList> runs = test::readLog(log);
        // Exactly one run: ringing and connecting started no script of their own.
        QCOMPARE(runs.size(), 1);
        // do_action, number, name, id, own number, label, connection, bundle, subject, body
        QCOMPARE(runs.first().value(8), QStringLiteral("Subject line"));
        QCOMPARE(runs.first().value(9), QStringLiteral("Body text"));
        QFile::remove(log);
    }

    // A memo opened for an ended call stays tied to that call even when a new ring moves the
    // selection.
    void memoAfterTheEndLandsInThatCall()
    {
        CallmonitorFixture f;
        f.ring(1, kNumber);
        f.disconnect(1);
        f.ring(2, QStringLiteral("0409876"));
        // Row 0 is the missed first call; the memo sheet opens for it.
        f.controller.selectRow(0);
        f.controller.openMemo();
        // Another call rings while the sheet is open; the memo still belongs to the first.
        f.ring(3, QStringLiteral("0405555"));
        // The third ring took the selection to row 2 while the sheet stayed open.
        QCOMPARE(f.controller.currentCall(), 2);
        f.controller.memoSheet().setSubject(QStringLiteral("missed"));
        f.controller.closeMemo();
        QVERIFY(f.call(0).memoID);
        QVERIFY(!f.call(2).memoID);
        const MemoDetailRow memo = CallMemos::getDetailMemoWithID(f.calls.store(), *f.call(0).memoID);
        QCOMPARE(memo.phoneNumber, kNumber);
        // The memo records the call's start as its call date, so it can be matched to the call
        // later.
        QCOMPARE(memo.callDate, f.call(0).dateStart);

        // With its call gone the memo is still saved, into no record.
        f.controller.selectRow(1);
        f.controller.openMemo();
        // Clearing the listener's calls and posting the reload removes the call the open sheet
        // belongs to.
        f.listener.resetMonitorCalls();
        NotificationCenter::defaultCenter().post(QStringLiteral("RELOADCURRENTCALLS"), &f.listener);
        QVERIFY(f.controller.isMemoSheetOpen());
        f.controller.memoSheet().setSubject(QStringLiteral("kept"));
        f.controller.closeMemo();
        // The memo is still written to the store even without a call record to hold its id, giving
        // two memos.
        QCOMPARE(memoCount(f), 2);
    }

    // Each row gives the typed first name, last name and company, the company box, then the
    // expected display name, stored last name, stored organization and the phone as typed.
    void newPerson_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("companyBox");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lastStored");
        QTest::addColumn<QString>("companyStored");
        QTest::addColumn<QString>("number");
        // The caller's name "Berg GmbH" starts in the last-name field.
        QTest::newRow("first and last") << QStringLiteral("Anna") << QStringLiteral("Berg") << QString() << false
                                        << QStringLiteral("Anna Berg") << QStringLiteral("Berg") << QString() << QStringLiteral("0171 5551");
        QTest::newRow("first and company") << QStringLiteral("Anna") << QString() << QStringLiteral("ACME") << false
                                           << QStringLiteral("Anna - ACME") << QString() << QStringLiteral("ACME") << QStringLiteral("0171 5552");
        QTest::newRow("last and company") << QString() << QStringLiteral("Berg") << QStringLiteral("ACME") << false
                                          << QStringLiteral("Berg - ACME") << QStringLiteral("Berg") << QStringLiteral("ACME") << QStringLiteral("(0171) 5553");
        // "(keep)" leaves the prefilled "Berg GmbH" in the last-name field; the company box then
        // moves it to the organization and empties the last name.
        QTest::newRow("company box moves the name") << QString() << QStringLiteral("(keep)") << QString() << true
                                                    << QStringLiteral("Berg GmbH") << QString() << QStringLiteral("Berg GmbH") << QStringLiteral("0171 5554");
    }

    void newPerson()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, company);
        QFETCH(bool, companyBox);
        QFETCH(QString, name);
        QFETCH(QString, lastStored);
        QFETCH(QString, companyStored);
        QFETCH(QString, number);
        CallmonitorFixture f;
        f.ring(1, kNumber);
        // The caller's name arrives without an abid, so the pane offers to add the person rather
        // than show them.
        f.listener.setContactName(QStringLiteral("Berg GmbH"), QString(), QString(), QStringLiteral("1"));
        QVERIFY(f.controller.details().addContactVisible);
        f.controller.openContact();
        QVERIFY(f.controller.isContactSheetOpen());
        AddContactSheetController &sheet = f.controller.contactSheet();
        QCOMPARE(sheet.phoneNumber(), kNumber);
        QCOMPARE(sheet.lastName(), QStringLiteral("Berg GmbH"));
        // The sheet opens prefilled with the call's number and name and set to create a new
        // person.
        QVERIFY(sheet.isNewContact());
        sheet.setPhoneNumber(number);
        sheet.setFirstName(first);
        if (last != QLatin1String("(keep)"))
            sheet.setLastName(last);
        sheet.setCompany(company);
        sheet.setIsCompany(companyBox);
        // Label index 2 is the mobile label, as the checks on the contact and the stored phone
        // show.
        sheet.setLabelIndex(2);
        // Saving closes the sheet and links the call to the new card.
        f.controller.addContactToAddressbook();
        QVERIFY(!f.controller.isContactSheetOpen());

        const ContactTriple contact = f.call(0).contact;
        QCOMPARE(contact.name, name);
        QCOMPARE(contact.label, AddressBookLabel::mobile);
        QVERIFY(!contact.abid.isEmpty());
        // The vCard file holds what was typed.
        m_contacts->book->reload();
        const auto person = m_contacts->book->personWithUniqueId(contact.abid);
        QVERIFY(person);
        QCOMPARE(person->firstName, first);
        QCOMPARE(person->lastName, lastStored);
        QCOMPARE(person->organization, companyStored);
        QCOMPARE(person->isCompany, companyBox);
        QCOMPARE(person->phones.size(), 1);
        QCOMPARE(person->phones.first().value, number);
        QCOMPARE(person->phones.first().label, AddressBookLabel::mobile);
        // The name cache uses the number as typed; the card opens; the dial window finds it now.
        QCOMPARE(f.calls.store().searchCallerNameForPhoneNumber(number), std::optional<ContactTriple>(contact));
        QCOMPARE(f.openedLinks, QStringList { AddressBookLinks::linkForUniqueId(contact.abid) });
        // The shared phone book index finds the new card by abid at once, with no restart.
        const auto found = PhoneBook::sharedInstance().filteredEntriesUsingPredicate(
            [&](const PhoneBookEntry &entry) { return entry.ABRecordID == contact.abid; });
        QCOMPARE(found.size(), 1);
        // The pane now offers the card instead of adding.
        QVERIFY(f.controller.details().showContactEnabled);
        QVERIFY(!f.controller.details().addContactVisible);
        // With an abid now set, opening the contact opens the card link instead of the sheet,
        // making two links in all.
        f.controller.openContact();
        QVERIFY(!f.controller.isContactSheetOpen());
        QCOMPARE(f.openedLinks.size(), 2);
    }

    void numberForAnExistingPerson()
    {
        CallmonitorFixture f;
        // The card is added straight to the shared vCard folder with one home number.
        m_contacts->addCard(QStringLiteral("zoe.vcf"), QStringLiteral("zoe-1"), QStringLiteral("Zoe"),
            QStringLiteral("Quist"), QString(), { QStringLiteral("HOME:030 111") });
        m_contacts->book->reload();
        f.ring(1, QStringLiteral("0409999"));
        f.controller.openContact();
        AddContactSheetController &sheet = f.controller.contactSheet();
        sheet.setNewContact(false);
        // The search "quis" finds "Quist", so matching ignores case and works on part of a name.
        sheet.search(QStringLiteral("quis"));
        QCOMPARE(sheet.results().size(), 1);

        // Without a chosen person nothing changes.
        f.controller.addContactToAddressbook();
        QVERIFY(!f.controller.isContactSheetOpen());
        QVERIFY(f.call(0).contact.isEmpty());
        QVERIFY(!f.calls.store().searchCallerNameForPhoneNumber(QStringLiteral("0409999")));
        QCOMPARE(m_contacts->book->personWithUniqueId(QStringLiteral("zoe-1"))->phones.size(), 1);

        f.controller.openContact();
        sheet.setNewContact(false);
        sheet.search(QStringLiteral("quis"));
        sheet.setSelectedRow(0);
        // Label index 1 is the work label, as the expected triple shows.
        sheet.setLabelIndex(1);
        f.controller.addContactToAddressbook();
        // The name stored on the call is the search result's display name, not the vCard's
        // separate fields.
        const ContactTriple expected { QStringLiteral("zoe-1"), sheet.results().first().displayName, AddressBookLabel::work };
        QCOMPARE(f.call(0).contact, expected);
        QCOMPARE(f.calls.store().searchCallerNameForPhoneNumber(QStringLiteral("0409999")), std::optional(expected));
        m_contacts->book->reload();
        const auto zoe = m_contacts->book->personWithUniqueId(QStringLiteral("zoe-1"));
        QCOMPARE(zoe->phones.size(), 2);
        // The new number is appended as the card's second phone with the chosen label.
        QCOMPARE(zoe->phones.last().value, QStringLiteral("0409999"));
        QCOMPARE(zoe->phones.last().label, AddressBookLabel::work);
    }

    void contactSheetClosesWhenItsCallGoes()
    {
        CallmonitorFixture f;
        f.ring(1, kNumber);
        // The call has ended, so closing the window removes it and must take its contact sheet
        // with it.
        f.disconnect(1);
        QSignalSpy closed(&f.controller, &QVCallmonitorController::contactSheetClosed);
        f.controller.openContact();
        QVERIFY(f.controller.isContactSheetOpen());
        f.controller.closeCallmonitor();
        QVERIFY(!f.controller.isContactSheetOpen());
        // The sheet closed with the window and announced this once.
        QCOMPARE(closed.count(), 1);
        // Saving now finds no sheet and writes nothing.
        f.controller.addContactToAddressbook();
        QVERIFY(!f.calls.store().searchCallerNameForPhoneNumber(kNumber));
    }

    void closing()
    {
        CallmonitorFixture f;
        // A non-empty status title stands in for pending new calls; closing the window must clear
        // it.
        QVStatusMenu::sharedInstance().setStatusItemTitle(QStringLiteral("3"));
        QCOMPARE(QVStatusMenu::sharedInstance().statusItem()->title, QStringLiteral("3"));
        f.calls.insertCall(1, 2, QDateTime(QDate(2025, 6, 15), QTime(11, 0)), QStringLiteral("0301111"));
        f.calls.store().setLastDateForNewCallsForProfile(QStringLiteral("1"));
        // The clock moves an hour past the new-calls mark, so only the later call counts as new
        // and the counter reads 1.
        f.clock.advance(3600 * 1000);
        f.calls.insertCall(1, 2, QDateTime(QDate(2025, 6, 15), QTime(12, 30)), QStringLiteral("0302222"));
        QCOMPARE(f.calls.store().getNewCallsCounterFromListForProfile(QStringLiteral("1")), 1);

        f.ring(1, kNumber);
        f.connect(1);
        f.ring(2, QStringLiteral("0409876"));
        f.disconnect(2);
        // The connected call's uid shows that the call kept after closing is the same one.
        const QString live = f.call(0).uid;
        PostCounter sideTable(QStringLiteral("UPDATESIDETABLE"));
        QSignalSpy closeRequests(&f.controller, &QVCallmonitorController::closeRequested);
        // A launcher dock listener on the session bus receives the badge update sent on close.
        quorvel::test::LauncherDock dock;
        QVERIFY(dock.listen());
        QSignalSpy badge(&dock, &quorvel::test::LauncherDock::updated);
        // Closing hides the window, stops the refresh, drops ended calls, refreshes the side table
        // once and resets the new-calls state.
        f.controller.closeCallmonitor();

        QCOMPARE(closeRequests.count(), 1);
        QCOMPARE(sideTable.count, 1);
        QVERIFY(!f.controller.isOpen());
        QVERIFY(!f.controller.isRefreshing());
        // Only the ended call goes; the answered one stays current.
        QCOMPARE(f.listener.monitorCalls().size(), 1);
        QCOMPARE(f.call(0).uid, live);
        QCOMPARE(f.controller.currentCall(), 0);
        QCOMPARE(f.controller.model().rowCount(), 1);
        QCOMPARE(QVStatusMenu::sharedInstance().statusItem()->title, QString());
        QVERIFY(badge.wait(quorvel::test::hangMs));
        // The badge update hides the count, matching the counter reset to 0.
        QCOMPARE(badge.first().at(1).toMap().value(QStringLiteral("count-visible")).toBool(), false);
        QCOMPARE(f.calls.store().getNewCallsCounterFromListForProfile(QStringLiteral("1")), 0);
    }

    void autoCloseAtConnect()
    {
        CallmonitorFixture f;
        const QString log = QDir(QDir::tempPath()).filePath(QStringLiteral("monitor-autoclose-%1").arg(QCoreApplication::applicationPid()));
        QFile::remove(log);
        test::writeScript(QStringLiteral("ender"), test::logScriptBody(log));
        f.location->setAppleScripts({ ScriptTriggerRow { QStringLiteral("ender"), { false, true, false, false } } });
        // With auto-close on, connecting a call closes the window on its own.
        f.location->setCallAutoClose(true);
        PostCounter sideTable(QStringLiteral("UPDATESIDETABLE"));
        f.ring(1, kNumber);
        QVERIFY(f.controller.isOpen());
        f.controller.openMemo();
        f.controller.memoSheet().setSubject(QStringLiteral("during the call"));
        QSignalSpy memoClosed(&f.controller, &QVCallmonitorController::memoSheetClosed);

        // The connect closes the window, first saving and closing the open memo sheet.
        f.connect(1);
        QVERIFY(!f.controller.isOpen());
        QCOMPARE(sideTable.count, 1);
        // The open memo was saved into the live call, which stays for its end.
        QCOMPARE(memoClosed.count(), 1);
        QCOMPARE(f.listener.monitorCalls().size(), 1);
        QVERIFY(f.call(0).memoID);

        // Earlier notifications are cleared so that the next one checked is the one for the call's
        // end.
        f.server.clear();
        f.clock.advance(30 * 1000);
        // The end of the call after 30 seconds must post a "Call finished" notification and run
        // the script with the memo saved at connect.
        f.disconnect(1, 30);
        QTRY_VERIFY(!f.server.notifications().isEmpty());
        QCOMPARE(f.server.notifications().last().summary, QStringLiteral("Call finished"));
        QVERIFY(QVScriptManager::sharedManager().waitForIdle(20000));
        const QList<QStringList> runs = test::readLog(log);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().value(8), QStringLiteral("during the call"));
        QFile::remove(log);
        // The end opened the window again and closed it at once, with the ended call.
        QCOMPARE(sideTable.count, 2);
        QVERIFY(f.listener.monitorCalls().isEmpty());
    }

    void nothingClosesWhileHidden()
    {
        CallmonitorFixture f;
        // Reverse search is off, so the only name change is the one set by hand below.
        f.location->setUseReverseSearch(false);
        f.ring(1, kNumber);
        f.connect(1);
        f.controller.closeCallmonitor();
        // Auto-close is switched on only after the window was hidden, so it cannot act on the
        // connect that already happened.
        f.location->setCallAutoClose(true);
        PostCounter sideTable(QStringLiteral("UPDATESIDETABLE"));
        QSignalSpy closeRequests(&f.controller, &QVCallmonitorController::closeRequested);
        // A contact change of the hidden window's call announces new details.
        f.listener.setContactName(QStringLiteral("Anna"), QString(), QString(), QStringLiteral("1"));
        QCOMPARE(closeRequests.count(), 0);
        QCOMPARE(sideTable.count, 0);
        // The hidden window still updates its details for the call without asking to open or
        // close.
        QCOMPARE(f.controller.details().name, QStringLiteral("Anna"));
    }

    void settingsAndHooks()
    {
        CallmonitorFixture f;
        // The location and the preferences share one uid, so toggling auto-close writes into that
        // location's stored entry.
        f.location->setUid(QStringLiteral("loc-1"));
        QVPreferencesManager::sharedManager().setCurrentUID(QStringLiteral("loc-1"));
        UserDefaults::standard().setValue(QStringLiteral("monitorAlwaysOnTop"), true);
        UserDefaults::standard().setValue(QStringLiteral("monitorExpanded"), false);
        QSignalSpy opened(&f.controller, &QVCallmonitorController::openRequested);
        QSignalSpy expanded(&f.controller, &QVCallmonitorController::expandedChanged);
        f.ring(1, kNumber);
        QCOMPARE(opened.count(), 1);
        // The first argument says the window is not activated and the second that it fades in.
        QCOMPARE(opened.first().at(0).toBool(), false); // not activated
        QCOMPARE(opened.first().at(1).toBool(), true);  // fades in
        QVERIFY(f.controller.alwaysOnTop());
        QVERIFY(!f.controller.isExpanded());
        // expandedChanged reported the collapsed state read from the defaults when the window
        // opened.
        QCOMPARE(expanded.last().at(0).toBool(), false);
        f.controller.toggleExpanded();
        QVERIFY(f.controller.isExpanded());
        // Toggling stores the new state at once under "monitorExpanded".
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("monitorExpanded")), QVariant(true));

        f.controller.toggleAutoclose(true);
        QVERIFY(f.location->callAutoClose());
        const QVariantMap stored = UserDefaults::standard().value(QStringLiteral("Locations")).toMap();
        QCOMPARE(stored.value(QStringLiteral("loc-1")).toMap().value(QStringLiteral("CallAutoClose")), QVariant(true));
        f.controller.toggleAutoclose(false);
        // Clears the current uid again so that later tests do not find this location selected.
        QVPreferencesManager::sharedManager().setCurrentUID(QString());

        QStringList calls;
        QVERIFY(!f.controller.hasMemoWindow());
        // The hooks stand in for the other windows; each appends to the list so their calls and
        // order can be compared.
        f.controller.setCallBack([&](const QString &number, const ContactTriple &) { calls << number; });
        f.controller.setOpenNewCallWindow([&] { calls << QStringLiteral("dial window"); });
        f.controller.setOpenCallinglistWindow([&] { calls << QStringLiteral("caller list"); });
        f.controller.setOpenMemoWindow([&](const QString &text, bool ifEmpty) {
            calls << QStringLiteral("memos %1 %2").arg(text).arg(ifEmpty);
        });
        // After the disconnect the button is call back, so the click passes the call's number to
        // the callback hook.
        f.disconnect(1);
        f.controller.actionButtonClicked();
        f.controller.openNewCallWindow();
        f.controller.openCallinglistWindow();
        f.controller.openMemoWindow();
        QCOMPARE(calls, (QStringList { kNumber, QStringLiteral("dial window"), QStringLiteral("caller list"),
                            QStringLiteral("memos 0301234 1") }));
        UserDefaults::standard().remove(QStringLiteral("monitorAlwaysOnTop"));
    }

private:
    // Created once in initTestCase and shared by every contact test, so cards added by one test
    // stay for the later ones.
    std::unique_ptr<ContactsFixture> m_contacts;
};

QTEST_MAIN(TestCallmonitorController)
#include "tst_callmonitorcontroller.moc"
