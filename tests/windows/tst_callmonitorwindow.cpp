// The call-monitor window on the offscreen platform: what it shows of its controller, its
// settings, its buttons and sheets, and screenshots of a ringing, an answered and an ended call.
#include "DesktopFont.h"
#include "FontScale.h"
#include "AddContactSheet.h"
#include "CallDateFormatter.h"
#include "CallmonitorFixture.h"
#include "CustomView.h"
#include "KeyboardWalk.h"
#include "MemoSheet.h"
#include "MessageBoxAlertPresenter.h"
#include "QVCallmonitorWindow.h"
#include "ScrollingTextView.h"
#include "Screenshots.h"
#include "ui_Callmonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::testing;

namespace {
// The caller number most cases ring with. It is also the value expected in the contact sheet's
// phone field, in the call-back hook and in the memo hook.
const QString kNumber = QStringLiteral("0301234");
}

// Each private slot is one test case, and a slot ending in _data supplies the rows for the slot of
// the same name without that suffix. Every case builds its own CallmonitorFixture and window, so
// no call list carries over from one case to the next. Settings written to UserDefaults do carry
// over, which is why each case removes the keys it set.
class TestCallmonitorWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Screenshots from every case go to one directory under the build tree.
        m_output = QStringLiteral(QUORVEL_BINARY_DIR) + QStringLiteral("/test-output/tst_callmonitorwindow");
        // QDir::mkpath also returns true when the directory already exists, so a rerun does not
        // fail here.
        QVERIFY(QDir().mkpath(m_output));
    }

    // Walks one window through ringing, answered and ended. It checks the labels and buttons at
    // each state and saves a screenshot of each.
    void screenshots()
    {
        CallmonitorFixture f;
        // Window animation is switched off for this case. The key is removed at the end so later
        // cases see the default again.
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        QVCallmonitorWindow window(f.controller);
        // The contact name set next ends with "1", the id of this call, so the name lands on the
        // first row. The second ring adds a row that stays unselected.
        f.ring(1, kNumber);
        f.listener.setContactName(QStringLiteral("Anna Berg"), QStringLiteral("mobile"), QString(), QStringLiteral("1"));
        f.ring(2, QStringLiteral("0409876"));
        // Rows follow the order the calls came in, so row 0 is the named caller. The pane below
        // shows the selected row.
        f.controller.selectRow(0);
        QVERIFY(window.isVisible());
        QCOMPARE(window.ui().nameView->string(), QStringLiteral("Anna Berg"));
        QCOMPARE(window.ui().subLineLabel->text(), QStringLiteral("0301234 (mobile)"));
        // No own number was given to ring here, so the expected line text is the one the fixture
        // uses by default.
        QCOMPARE(window.ui().stateLabel->text(), QStringLiteral("Line: 5551"));
        QCOMPARE(window.ui().callsTable->selectionModel()->selectedRows().value(0).row(), 0);
        QVERIFY(window.ui().addContactButton->isVisible());
        // The caller has a name but no address-book id yet. So the add button shows and the show
        // button is disabled.
        QVERIFY(!window.ui().showContactButton->isEnabled());
        // saveScreenshot returns an empty string on success and a message otherwise. QVERIFY2
        // prints that message on failure.
        QString error = test::saveScreenshot(&window, m_output, QStringLiteral("ringing"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        f.connect(1);
        // The fixture clock moves 83 × 1000 ms = 83 s, and refresh makes the controller reread it.
        // 83 s is 1 min 23 s, hence 00:01:23. Once the call is connected, the action button offers
        // a new memo.
        f.clock.advance(83 * 1000);
        f.controller.refresh();
        QCOMPARE(window.ui().stateLabel->text(), QStringLiteral("Connected"));
        QCOMPARE(window.ui().durationLabel->text(), QStringLiteral("Duration: 00:01:23"));
        QCOMPARE(window.ui().actionButton->toolTip(), QStringLiteral("New Memo"));
        error = test::saveScreenshot(&window, m_output, QStringLiteral("answered"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The 83 passed with the disconnect matches the time the clock moved. The duration
        // therefore stays 00:01:23 after the call ends, and the action button turns into call
        // back.
        f.disconnect(1, 83);
        f.disconnect(2);
        QCOMPARE(window.ui().stateLabel->text(), QStringLiteral("Call finished"));
        QCOMPARE(window.ui().durationLabel->text(), QStringLiteral("Duration: 00:01:23"));
        QCOMPARE(window.ui().subLineLabel->text(), QStringLiteral("0301234 (mobile)"));
        QCOMPARE(window.ui().actionButton->toolTip(), QStringLiteral("Call back"));
        error = test::saveScreenshot(&window, m_output, QStringLiteral("ended"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The close button ends the list and hides the window.
        QTest::mouseClick(window.ui().closeButton, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(f.listener.monitorCalls().isEmpty());
        QCOMPARE(window.ui().nameView->string(), QString());
        QCOMPARE(window.ui().stateLabel->text(), QString());
        // This removal runs only when every check above passed. A QVERIFY that fails returns from
        // the slot before reaching it.
        UserDefaults::standard().remove(QStringLiteral("UseWindowAnimation"));
    }

    // A large desktop font: the kind of call is drawn as tall as the text beside it.
    void kindPictureAtALargeFont()
    {
        // DesktopFont holds a 16-point desktop font for the scope of this case.
        test::DesktopFont desktopFont(16);
        CallmonitorFixture f;
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        f.controller.selectRow(0);
        QVERIFY(window.isVisible());
        const QLabel *kind = window.ui().callStateImage;
        // The kind picture is sized from the window font through iconSideForFont. At 16 points it
        // must come out wider than 16 pixels.
        QCOMPARE(kind->width(), iconSideForFont(window.font()));
        QVERIFY(kind->width() > 16);
        // The pixmap's device-independent size must equal the label's size. The picture is then
        // drawn at the label's size rather than scaled into it.
        QCOMPARE(kind->pixmap().deviceIndependentSize().toSize(), kind->size());
        const QString error = test::saveScreenshot(&window, m_output, QStringLiteral("ringing-16pt"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Any desktop font: the name, the number, the line and the duration stand one under the
    // other inside the panel's header, none over another; the header grows with them, and at the
    // usual font keeps the height its drawing is made for. Collapsed and expanded the panel is
    // the header, the list and the bottom strip.
    void detailsAtEveryFont_data()
    {
        QTest::addColumn<qreal>("points");
        // Zero stands for the platform's usual font. Only that row requires the header to be
        // exactly CustomView2::headerHeight; the other rows only require it to be at least that
        // tall.
        QTest::newRow("usual") << 0.0;
        QTest::newRow("9 pt") << 9.0;
        QTest::newRow("16 pt") << 16.0;
        QTest::newRow("24 pt") << 24.0;
    }

    void detailsAtEveryFont()
    {
        QFETCH(qreal, points);
        test::DesktopFont desktopFont(points);
        CallmonitorFixture f;
        // Window animation is switched off for this case.
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        // The scope guard removes both keys on every way out of the slot, including a failed
        // QVERIFY, which returns early. monitorExpanded is removed here too because clicking the
        // list toggle writes it.
        auto defaults = qScopeGuard([] {
            UserDefaults::standard().remove(QStringLiteral("UseWindowAnimation"));
            UserDefaults::standard().remove(QStringLiteral("monitorExpanded"));
        });
        QVCallmonitorWindow window(f.controller);
        // The third argument is the own number. It reappears as "Line: 987654" in the state label.
        f.ring(1, kNumber, QStringLiteral("987654"));
        f.listener.setContactName(QStringLiteral("Erika Mustermann"), QStringLiteral("mobile"), QString(), QStringLiteral("1"));
        f.controller.selectRow(0);
        QCOMPARE(window.ui().nameView->string(), QStringLiteral("Erika Mustermann"));
        QVERIFY(!window.ui().subLineLabel->text().isEmpty());
        // Geometry is read only after the window is exposed, so layouts have settled before the
        // header height is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        const auto &ui = window.ui();
        const int header = ui.detailsArea->height();
        if (points == 0)
            QCOMPARE(header, CustomView2::headerHeight);
        else
            QVERIFY(header >= CustomView2::headerHeight);
        // The header view draws, and the panel lays out, with the same height as the details area.
        // A change to one of the three must keep them equal.
        QCOMPARE(ui.headerView->drawnHeaderHeight(), header);
        QCOMPARE(ui.panelView->headerHeight(), header);

        // Maps a widget's origin into detailsArea coordinates, so every rect compared below is
        // relative to the header.
        const auto inDetails = [&ui](QWidget *widget) {
            return QRect(widget->mapTo(ui.detailsArea, QPoint(0, 0)), widget->size());
        };
        // Each of the four text lines must lie inside the header and be at least one font line
        // tall. No two lines may overlap; each pair is checked once, six pairs for four lines. The
        // message lists all four rects, so a failure shows the whole layout.
        const auto check = [&](const QString &when) {
            const QList<QWidget *> lines { ui.nameView, ui.subLineLabel, ui.stateLabel, ui.durationLabel };
            QStringList rects;
            for (QWidget *line : lines)
                rects << QVariant(inDetails(line)).toString();
            const QString shown = when + QStringLiteral(": ") + rects.join(QStringLiteral(", "));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QRect rect = inDetails(lines[i]);
                QVERIFY2(QRect(QPoint(0, 0), ui.detailsArea->size()).contains(rect), qPrintable(shown));
                // The name is drawn by a custom view whose font comes from fontAttributes rather
                // than from the widget font, so its line height is measured with that font.
                const QFont font = i == 0 ? ui.nameView->fontAttributes().font : lines[i]->font();
                QVERIFY2(rect.height() >= QFontMetrics(font).height(), qPrintable(shown));
                for (qsizetype j = i + 1; j < lines.size(); ++j)
                    QVERIFY2(!rect.intersects(inDetails(lines[j])), qPrintable(shown));
            }
            // The kind picture must also stay clear of the number line beside it.
            QVERIFY2(!inDetails(ui.callStateImage).intersects(inDetails(ui.subLineLabel)), qPrintable(shown));
        };
        QCOMPARE(ui.stateLabel->text(), QStringLiteral("Line: 987654"));
        check(QStringLiteral("ringing"));
        const QString name = points == 0 ? QStringLiteral("ringing-usual-font")
                                         : QStringLiteral("ringing-%1pt").arg(int(points));
        QString error = test::saveScreenshot(&window, m_output, name, 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        f.connect(1);
        // 83 s of connection fills the duration label, which adds a line for check to place.
        f.clock.advance(83 * 1000);
        f.controller.refresh();
        QVERIFY(!ui.durationLabel->text().isEmpty());
        check(QStringLiteral("answered"));

        // Expanded, the panel stacks the header, the call list of listHeight and the bottom strip.
        // The list starts right where the header ends; at the usual font, for example, that is at
        // CustomView2::headerHeight.
        QCOMPARE(ui.panelView->height(), header + CustomView::bottomHeight + QVCallmonitorWindow::listHeight);
        QCOMPARE(ui.listArea->geometry().top(), header);
        QTest::mouseClick(ui.listToggleButton, Qt::LeftButton);
        // Collapsing removes exactly listHeight from the panel.
        QCOMPARE(ui.panelView->height(), header + CustomView::bottomHeight);
        // With the panel collapsed and this header height, both the panel's plan and the header's
        // plan hold a single entry.
        QCOMPARE(CustomView::plan(ui.panelView->palette(), QRectF(ui.panelView->rect()), header).size(), 1);
        QCOMPARE(CustomView2::plan(ui.headerView->palette(), QRectF(ui.headerView->rect()), header).size(), 1);
        check(QStringLiteral("collapsed"));
        QTest::mouseClick(ui.listToggleButton, Qt::LeftButton);
        // Expanding again restores the full height, and the screenshot is taken in that state.
        QCOMPARE(ui.panelView->height(), header + CustomView::bottomHeight + QVCallmonitorWindow::listHeight);
        error = test::saveScreenshot(&window, m_output, name + QStringLiteral("-answered"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void threeCalls_data()
    {
        // Each row sets a language and names the titles expected over the time column and the
        // duration column in that language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("durationTitle");
        QTest::newRow("English") << QStringLiteral("en") << QStringList { QStringLiteral("Time"), QStringLiteral("Duration") };
        QTest::newRow("German") << QStringLiteral("de") << QStringList { QStringLiteral("Uhrzeit"), QStringLiteral("Dauer") };
    }

    // A missed, an answered and an outgoing call: each row names the other party, never the own
    // number or the extension in its place, and keeps the own number, the time the call came and
    // its length in columns of their own.
    void threeCalls()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, durationTitle);
        CallmonitorFixture f;
        // The language is set before the window is built, so its texts and the table headers use
        // it.
        LocalizedStrings::setLanguage(language);
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        // An extension entry whose name is expected later in the answered call's state.
        f.location->setExtensions({ { QStringLiteral("610"), QStringLiteral("Wohnzimmer"), QStringLiteral("DECT"), true } });
        QVCallmonitorWindow window(f.controller);
        // The fed lines carry, in this order, the call id, the other party, and the own number
        // 987654. Call 1 ends after 9 s without being connected, so it stays a missed call with no
        // duration.
        f.feed(QStringLiteral("t;RING;1;01725550123;987654;SIP0;"));
        f.clock.advance(9000);
        f.disconnect(1);
        f.clock.advance(3 * 60 * 1000);
        // Call 2 comes 180 s later, is taken 4 s after it rings and ends after 8 s, which gives
        // 00:00:08.
        f.feed(QStringLiteral("t;RING;2;0301234567;987654;SIP0;"));
        f.clock.advance(4000);
        f.connect(2, QStringLiteral("10"));
        f.clock.advance(8000);
        f.disconnect(2, 8);
        f.clock.advance(60 * 1000);
        // The outgoing call is registered with the listener before its CALL line arrives, as for a
        // dial started here. It lasts 65 s, which gives 00:01:05.
        f.listener.addNewCall(QStringLiteral("0409876"), QStringLiteral("10"), ContactTriple());
        f.feed(QStringLiteral("t;CALL;3;10;987654;0409876;SIP0;"));
        f.connect(3, QStringLiteral("10"));
        f.clock.advance(65 * 1000);
        f.disconnect(3, 65);
        f.controller.selectRow(0);

        // Reads columns 1 to Count − 1, leaving out column 0. That yields four texts per row:
        // other party, own number, time and duration.
        const auto cells = [&f](int row) {
            QStringList texts;
            for (int column = 1; column < int(CallmonitorColumn::Count); ++column)
                texts << f.controller.model().index(row, column).data().toString();
            return texts;
        };
        // Formats a call's creation time in the current locale's short format, so the expected
        // text follows the language set for the row.
        const auto at = [&f](int row) {
            return QLocale().toString(f.call(row).dateCreated.time(), QLocale::ShortFormat);
        };
        // Every row names the other party and keeps the own number in its own column. The missed
        // call has an empty duration.
        QCOMPARE(cells(0), (QStringList { QStringLiteral("01725550123"), QStringLiteral("987654"), at(0), QString() }));
        QCOMPARE(cells(1), (QStringList { QStringLiteral("0301234567"), QStringLiteral("987654"), at(1), QStringLiteral("00:00:08") }));
        QCOMPARE(cells(2), (QStringList { QStringLiteral("0409876"), QStringLiteral("987654"), at(2), QStringLiteral("00:01:05") }));
        // Columns 3 and 4 carry the time and duration titles for the language of this row.
        QCOMPARE((QStringList { f.controller.model().headerData(3, Qt::Horizontal).toString(),
                     f.controller.model().headerData(4, Qt::Horizontal).toString() }),
            durationTitle);
        // The missed call's pane: its caller's number and when it came.
        QCOMPARE(window.ui().nameView->string(), QStringLiteral("01725550123"));
        // A missed call has no duration, so the duration label ends with the time the call came.
        QVERIFY(window.ui().durationLabel->text().endsWith(at(0)));
        QString error = test::saveScreenshot(&window, m_output, QStringLiteral("three-calls-%1").arg(language), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The answered one names the caller, and the extension that took it only in its state.
        f.controller.selectRow(1);
        QCOMPARE(window.ui().nameView->string(), QStringLiteral("0301234567"));
        // The state of the answered call names the extension that took it, in parentheses.
        QVERIFY(window.ui().stateLabel->text().contains(QStringLiteral("(Wohnzimmer)")));
        error = test::saveScreenshot(&window, m_output, QStringLiteral("three-calls-answered-%1").arg(language), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The language is set back to English for the cases that follow.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        UserDefaults::standard().remove(QStringLiteral("UseWindowAnimation"));
    }

    // A dial the router refused ends its row with the reason, which the window shows, and an
    // alert raised meanwhile opens on top of the window that stays on top.
    void failedDialSaysWhy()
    {
        CallmonitorFixture f;
        // Keeping the window on top is set so the alert check below can expect the stay-on-top
        // flag.
        UserDefaults::standard().setValue(QStringLiteral("monitorAlwaysOnTop"), true);
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        f.location->setCallAutoClose(true);
        QVCallmonitorWindow window(f.controller);
        // addNewCall registers an outgoing call and returns its uid, which dialFailed needs. The
        // window opens at once with a connecting state.
        const QString uid = f.listener.addNewCall(kNumber, QStringLiteral("10"), ContactTriple());
        QVERIFY(window.isVisible());
        QCOMPARE(window.ui().stateLabel->text(), QStringLiteral("Connecting …"));
        QVERIFY(!window.problemLabel()->isVisibleTo(&window));
        // Height and top are recorded so the problem label can be shown to grow the window
        // downward only.
        const int height = window.height();
        const int top = window.geometry().top();

        const QString reason = QStringLiteral("The call was not placed: The router user lacks the right for this action "
                                              "(TR-064 error 606).");
        // dialFailed returns whether a call with that uid was found.
        QVERIFY(f.listener.dialFailed(uid, reason));
        // Auto-close leaves it open: the reason is to be read.
        QVERIFY(window.isVisible());
        QCOMPARE(window.ui().stateLabel->text(), QStringLiteral("Not reached"));
        QVERIFY(window.problemLabel()->isVisibleTo(&window));
        QCOMPARE(window.problemLabel()->text(), reason);
        // The reason makes the window taller while its top edge stays put.
        QVERIFY(window.height() > height);
        QCOMPARE(window.geometry().top(), top);
        QCOMPARE(window.ui().actionButton->toolTip(), QStringLiteral("Call back"));
        QString error = test::saveScreenshot(&window, m_output, QStringLiteral("dial-failed"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        MessageBoxAlertPresenter alerts;
        alerts.present(QStringLiteral("Error"), QStringLiteral("Something else"));
        // The box may open only after the event loop runs, so QTRY_COMPARE waits for it.
        QTRY_COMPARE(alerts.openBoxes().size(), 1);
        // With monitorAlwaysOnTop set, the alert box carries the stay-on-top flag as well.
        QVERIFY(alerts.openBoxes().first()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        alerts.openBoxes().first()->accept();

        // The next call's pane has no reason left over.
        f.ring(1, QStringLiteral("0409876"));
        QVERIFY(!window.problemLabel()->isVisibleTo(&window));
        QCOMPARE(window.height(), height);
        // Both keys set by this case are removed.
        UserDefaults::standard().remove(QStringLiteral("monitorAlwaysOnTop"));
        UserDefaults::standard().remove(QStringLiteral("UseWindowAnimation"));
    }

    // A contact name full of markup is shown as the literal text. Only escaped entities reach the
    // tooltip.
    void namesFromOutsideArePlainText()
    {
        CallmonitorFixture f;
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        const QString markup = QStringLiteral("<b>Evil</b> & <i>Co</i>");
        // The label text "<img src=x>" is put into the sub line.
        f.listener.setContactName(markup, QStringLiteral("<img src=x>"), QString(), QStringLiteral("1"));
        QCOMPARE(window.ui().nameView->string(), markup);
        // The sub line is plain text, so the tag appears as characters.
        QCOMPARE(window.ui().subLineLabel->textFormat(), Qt::PlainText);
        QCOMPARE(window.ui().subLineLabel->text(), QStringLiteral("0301234 (<img src=x>)"));
        // The tooltip holds the name with < and > escaped, and never the raw tag.
        QVERIFY(window.ui().nameView->toolTip().contains(QStringLiteral("&lt;b&gt;Evil&lt;/b&gt;")));
        QVERIFY(!window.ui().nameView->toolTip().contains(QStringLiteral("<b>")));
    }

    // With on-top set and monitorExpanded false, the window opens collapsed, stays on top and does
    // not take the focus.
    void onTopAndCollapsed()
    {
        CallmonitorFixture f;
        UserDefaults::standard().setValue(QStringLiteral("monitorAlwaysOnTop"), true);
        UserDefaults::standard().setValue(QStringLiteral("monitorExpanded"), false);
        QVCallmonitorWindow window(f.controller);
        // Read before any call, this is the expanded height. Collapsed, the window is exactly
        // listHeight shorter.
        const int expandedHeight = window.height();
        f.ring(1, kNumber);
        QVERIFY(window.isVisible());
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!window.ui().callsTable->isVisible());
        QCOMPARE(window.height(), expandedHeight - QVCallmonitorWindow::listHeight);
        const int top = window.geometry().top();

        // Expanding keeps the top edge and writes true back to monitorExpanded.
        QTest::mouseClick(window.ui().listToggleButton, Qt::LeftButton);
        QVERIFY(window.ui().callsTable->isVisible());
        QVERIFY(window.ui().listToggleButton->isChecked());
        QCOMPARE(window.height(), expandedHeight);
        QCOMPARE(window.geometry().top(), top);
        QCOMPARE(UserDefaults::standard().value(QStringLiteral("monitorExpanded")), QVariant(true));

        // Without the setting the window is a normal one and takes the focus.
        UserDefaults::standard().remove(QStringLiteral("monitorAlwaysOnTop"));
        f.controller.closeCallmonitor();
        f.ring(2, kNumber);
        QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!window.testAttribute(Qt::WA_ShowWithoutActivating));
    }

    // Checks that the auto-close box mirrors the location setting, and that each button appears
    // only when its hook is set. The calls list records the hooks in the order they fire.
    void autoCloseBoxAndButtons()
    {
        CallmonitorFixture f;
        f.location->setCallAutoClose(true);
        QStringList calls;
        f.controller.setCallBack([&](const QString &number, const ContactTriple &) { calls << number; });
        f.controller.setOpenCallinglistWindow([&] { calls << QStringLiteral("caller list"); });
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        // The box shows the location's setting when the window opens.
        QVERIFY(window.ui().autoCloseCheckBox->isChecked());
        QTest::mouseClick(window.ui().autoCloseCheckBox, Qt::LeftButton);
        QVERIFY(!f.location->callAutoClose());

        // Hooks set: their buttons show; the dial window has none here. The memo button writes
        // the call's memo and needs no other window.
        QVERIFY(window.ui().memoWindowButton->isVisibleTo(&window));
        // No new-call hook is set in this case, so its button stays hidden.
        QVERIFY(!window.ui().newCallButton->isVisibleTo(&window));
        QVERIFY(window.ui().callinglistButton->isVisibleTo(&window));
        QTest::mouseClick(window.ui().callinglistButton, Qt::LeftButton);
        f.disconnect(1);
        // Once the call ends, the action button calls back. The number reaches the call-back hook
        // after the call list entry.
        QTest::mouseClick(window.ui().actionButton, Qt::LeftButton);
        QCOMPARE(calls, (QStringList { QStringLiteral("caller list"), kNumber }));
        // The gear is there from the start, not only under the pointer, with the memo list.
        QVERIFY(!window.ui().gearButton->icon().isNull());
        QVERIFY(window.ui().gearButton->isVisibleTo(&window));
        // The memo hook is set only now, and the window is opened again before its gear menu is
        // read. The Memos item is looked up by its text, is visible, and passes the shown call's
        // number to the hook.
        f.controller.setOpenMemoWindow([&](const QString &number, bool) { calls << QStringLiteral("memos ") + number; });
        f.controller.openCallmonitorWindow();
        const QList<QAction *> items = window.ui().gearButton->menu()->actions();
        const auto memos = std::find_if(items.cbegin(), items.cend(),
            [](const QAction *item) { return item->text() == QStringLiteral("Memos"); });
        QVERIFY(memos != items.cend() && (*memos)->isVisible());
        (*memos)->trigger();
        QCOMPARE(calls.last(), QStringLiteral("memos ") + kNumber);
    }

    // The bar's memo button opens the memo of the call shown, and the sheet says which call.
    void memoButtonWritesTheCallsMemo()
    {
        CallmonitorFixture f;
        QStringList opened;
        // The hook records any opening of the memo window. It must stay unused, because the button
        // uses the sheet inside the window.
        f.controller.setOpenMemoWindow([&](const QString &number, bool) { opened << number; });
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        f.listener.setContactName(QStringLiteral("Anna Berg"), QString(), QString(), QStringLiteral("1"));
        QTest::mouseClick(window.ui().memoWindowButton, Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        QVERIFY(window.memoSheet() && window.memoSheet()->isVisible());
        QVERIFY(window.memoSheet()->callTitleLabel()->isVisibleTo(window.memoSheet()));
        // The sheet title names the caller, the number and the call date as formatted by
        // CallDateFormatter.
        QCOMPARE(window.memoSheet()->callTitleLabel()->text(),
            QStringLiteral("Memo for the call with Anna Berg (0301234), %1")
                .arg(CallDateFormatter::formatCallDate(f.call(0).dateCreated)));
        QCOMPARE(window.memoSheet()->windowTitle(), QStringLiteral("New Memo"));
        QTest::keyClicks(window.memoSheet()->subjectField(), QStringLiteral("Offer"));
        // Escape with a subject typed still stores a memo and links it to the call through memoID.
        QTest::keyClick(window.memoSheet(), Qt::Key_Escape);
        QVERIFY(f.call(0).memoID);
        // Opened again, it is that memo, to be edited.
        QTest::mouseClick(window.ui().memoWindowButton, Qt::LeftButton);
        // The second opening loads that memo, so the subject is back and the title says edit.
        QCOMPARE(window.memoSheet()->subjectField()->text(), QStringLiteral("Offer"));
        QCOMPARE(window.memoSheet()->windowTitle(), QStringLiteral("Edit the memo"));
        QTest::keyClick(window.memoSheet(), Qt::Key_Escape);
    }

    // Every control by Tab alone, the call list included and left again; a screen reader names each
    // control and reads the kind of every call.
    void keyboardAndScreenReader()
    {
        // All four hooks are set so that every button in the bar shows and takes part in the Tab
        // walk.
        CallmonitorFixture f;
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        f.controller.setCallBack([](const QString &, const ContactTriple &) {});
        f.controller.setOpenCallinglistWindow([] {});
        f.controller.setOpenNewCallWindow([] {});
        f.controller.setOpenMemoWindow([](const QString &, bool) {});
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        f.listener.setContactName(QStringLiteral("Anna Berg"), QStringLiteral("mobile"), QString(), QStringLiteral("1"));
        // Call 2 ends without being answered. Its row is read back below as the kind for an absent
        // call.
        f.ring(2, QStringLiteral("0409876"));
        f.disconnect(2);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, quorvel::test::hangMs));
        QVERIFY(window.ui().memoWindowButton->isVisible());
        QVERIFY(window.ui().closeButton->isVisible());
        QVERIFY(QApplication::focusWidget());
        // tabReachesEveryControl returns an empty string when Tab reaches every control, and
        // otherwise a description of what it missed.
        const QString walk = test::tabReachesEveryControl(&window);
        QVERIFY2(walk.isEmpty(), qPrintable(walk));
        // Ctrl+Tab in the list does not hold the focus there either.
        window.ui().callsTable->setFocus();
        QTest::keyClick(window.ui().callsTable, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != window.ui().callsTable);

        // namelessControls lists the controls that have no accessible name; the list must be
        // empty.
        const QStringList nameless = test::namelessControls(&window);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("; "))));
        QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(frame->role(), QAccessible::Window);
        QCOMPARE(frame->text(QAccessible::Name), window.windowTitle());
        // accessibleRow returns a row's cell texts, the kind first. The kinds are compared with
        // the tr_ texts for the current language.
        const QStringList first = test::accessibleRow(window.ui().callsTable, 0);
        const QStringList second = test::accessibleRow(window.ui().callsTable, 1);
        QCOMPARE(first.value(0), tr_(QStringLiteral("incomingcall")));
        QVERIFY2(first.contains(QStringLiteral("Anna Berg")), qPrintable(first.join(QLatin1Char('|'))));
        QCOMPARE(second.value(0), tr_(QStringLiteral("callabsentia")));
        // The caller's name reads as a name, not as markup.
        f.controller.selectRow(0);
        // The name view's accessible name is the plain name. Its description holds no markup.
        QCOMPARE(QAccessible::queryAccessibleInterface(window.ui().nameView)->text(QAccessible::Name), QStringLiteral("Anna Berg"));
        QVERIFY(!QAccessible::queryAccessibleInterface(window.ui().nameView)->text(QAccessible::Description).contains(QLatin1Char('<')));
        UserDefaults::standard().remove(QStringLiteral("UseWindowAnimation"));
    }

    void memoSheetSavesWhenTheWindowCloses()
    {
        CallmonitorFixture f;
        // Auto-close is on, so connecting the call hides the window while the memo sheet is open.
        f.location->setCallAutoClose(true);
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        // On a ringing call, the action button opens the memo sheet, modal to the window.
        QTest::mouseClick(window.ui().actionButton, Qt::LeftButton);
        QVERIFY(window.memoSheet());
        QVERIFY(window.memoSheet()->isVisible());
        QCOMPARE(window.memoSheet()->windowModality(), Qt::WindowModal);
        QTest::keyClicks(window.memoSheet()->subjectField(), QStringLiteral("typed"));
        window.memoSheet()->noteView()->setPlainText(QStringLiteral("note"));
        f.connect(1);
        // Closing the window also closes the sheet. What was typed in it is stored as a memo on
        // the call.
        QVERIFY(!window.isVisible());
        QVERIFY(!window.memoSheet()->isVisible());
        QVERIFY(f.call(0).memoID);
        const MemoDetailRow memo = CallMemos::getDetailMemoWithID(f.calls.store(), *f.call(0).memoID);
        QCOMPARE(memo.subject, QStringLiteral("typed"));
        QCOMPARE(memo.body, QStringLiteral("note"));
    }

    // Kept on top, the monitor leaves the keys where they are for a call that comes, and takes
    // them for a call the user has just dialled here.
    void ownDialTakesTheKeys_data()
    {
        // Each row gives the on-top setting, whether the call was dialled here, and whether the
        // open request must activate the window.
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("dialledHere");
        QTest::addColumn<bool>("activated");
        QTest::newRow("call coming, on top") << true << false << false;
        QTest::newRow("dialled here, on top") << true << true << true;
        QTest::newRow("call coming") << false << false << true;
    }

    void ownDialTakesTheKeys()
    {
        QFETCH(bool, onTop);
        QFETCH(bool, dialledHere);
        QFETCH(bool, activated);
        CallmonitorFixture f;
        UserDefaults::standard().setValue(QStringLiteral("monitorAlwaysOnTop"), onTop);
        // No window is built here. The first argument of openRequested tells whether the window is
        // to be activated.
        QSignalSpy opened(&f.controller, &QVCallmonitorController::openRequested);
        // A call registered through addNewCall counts as dialled here. A ring counts as a call
        // coming in.
        if (dialledHere)
            f.listener.addNewCall(kNumber, QStringLiteral("50"), ContactTriple());
        else
            f.ring(1, kNumber);
        // The request may be emitted only once the event loop runs, so the case waits for it.
        QTRY_VERIFY(!opened.isEmpty());
        QCOMPARE(opened.constLast().at(0).toBool(), activated);
        UserDefaults::standard().remove(QStringLiteral("monitorAlwaysOnTop"));
    }

    // Tab leaves the note for Done, Return starts a new line, Ctrl+Return is Done.
    void memoSheetByKeys()
    {
        CallmonitorFixture f;
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        f.connect(1);
        QTest::mouseClick(window.ui().actionButton, Qt::LeftButton);
        MemoSheet *sheet = window.memoSheet();
        QVERIFY(sheet && sheet->isVisible());
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet, quorvel::test::hangMs));
        // The sheet is checked for a full Tab walk before the note keys are tried.
        const QString walk = test::tabReachesEveryControl(sheet);
        QVERIFY2(walk.isEmpty(), qPrintable(walk));
        sheet->noteView()->setFocus();
        QTRY_VERIFY(sheet->noteView()->hasFocus());
        QTest::keyClicks(sheet->noteView(), QStringLiteral("first"));
        // Return in the note inserts a line break instead of closing the sheet.
        QTest::keyClick(sheet->noteView(), Qt::Key_Return);
        QTest::keyClicks(sheet->noteView(), QStringLiteral("second"));
        QCOMPARE(sheet->noteView()->toPlainText(), QStringLiteral("first\nsecond"));
        // Tab leaves the note for a push button instead of inserting a tab character.
        QTest::keyClick(sheet->noteView(), Qt::Key_Tab);
        QVERIFY(qobject_cast<QPushButton *>(QApplication::focusWidget()));
        sheet->noteView()->setFocus();
        // Ctrl+Return closes the sheet and stores the two-line body.
        QTest::keyClick(sheet->noteView(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(f.call(0).memoID);
        QCOMPARE(CallMemos::getDetailMemoWithID(f.calls.store(), *f.call(0).memoID).body, QStringLiteral("first\nsecond"));
    }

    void contactSheetControls()
    {
        CallmonitorFixture f;
        ContactsFixture contacts;
        // The preferences manager is given the fixture's location before the sheet is opened.
        QVPreferencesManager::sharedManager().setCurrentPreferences(f.location);
        // One card with the id a-1 and a home number, which the search below must find.
        contacts.addCard(QStringLiteral("a.vcf"), QStringLiteral("a-1"), QStringLiteral("Ada"), QStringLiteral("Lind"),
            QString(), { QStringLiteral("HOME:030 1") });
        contacts.book->reload();
        QVCallmonitorWindow window(f.controller);
        f.ring(1, kNumber);
        f.listener.setContactName(QStringLiteral("Lind AG"), QString(), QString(), QStringLiteral("1"));
        QTest::mouseClick(window.ui().addContactButton, Qt::LeftButton);
        AddContactSheet *sheet = window.contactSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->phoneField()->text(), kNumber);
        QCOMPARE(sheet->lastNameField()->text(), QStringLiteral("Lind AG"));
        // The label popup offers eight entries. In new-contact mode the name field is on and the
        // search field is off.
        QCOMPARE(sheet->labelPopUp()->count(), 8);
        QVERIFY(sheet->lastNameField()->isEnabled());
        QVERIFY(!sheet->searchField()->isEnabled());

        // The company box moves the caller's name while it is unchanged, and back.
        sheet->companyBox()->click();
        QCOMPARE(sheet->companyField()->text(), QStringLiteral("Lind AG"));
        QCOMPARE(sheet->lastNameField()->text(), QString());
        sheet->companyBox()->click();
        QCOMPARE(sheet->lastNameField()->text(), QStringLiteral("Lind AG"));
        sheet->lastNameField()->setText(QStringLiteral("Lind"));
        sheet->companyBox()->click();
        QCOMPARE(sheet->companyField()->text(), QString());

        // Choosing an existing contact swaps which of the two fields is enabled.
        sheet->existingChoice()->click();
        QVERIFY(!sheet->lastNameField()->isEnabled());
        QVERIFY(sheet->searchField()->isEnabled());
        // Searching for "lin" finds the one card.
        QTest::keyClicks(sheet->searchField(), QStringLiteral("lin"));
        QCOMPARE(sheet->resultList()->count(), 1);
        sheet->resultList()->setCurrentRow(0);
        // Index 2 of the label popup comes back as AddressBookLabel::mobile on the call's contact.
        sheet->labelPopUp()->setCurrentIndex(2);
        QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
        // Saving links the call to card a-1. The show button turns on and the add button hides.
        QCOMPARE(f.call(0).contact.abid, QStringLiteral("a-1"));
        QCOMPARE(f.call(0).contact.label, AddressBookLabel::mobile);
        QVERIFY(window.ui().showContactButton->isEnabled());
        QVERIFY(!window.ui().addContactButton->isVisibleTo(&window));
    }

private:
    // The screenshot directory, set and created in initTestCase before any case runs.
    QString m_output;
};

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestCallmonitorWindow)
#include "tst_callmonitorwindow.moc"
