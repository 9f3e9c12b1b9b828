// The panel views in the windows that hold them: the call-monitor panel collapsed and expanded
// with its hover gear, the caller-list side panel with its window active and inactive, and the
// details pane's menu button; each leaves a screenshot.
#include "CallerlistDetailsPane.h"
#include "CallerlistWindowFixture.h"
#include "CallmonitorFixture.h"
#include "CustomView.h"
#include "CustomView2.h"
#include "GradientSideView.h"
#include "GradientTableView.h"
#include "HoverButtonCell.h"
#include "IPhoneTableView.h"
#include "QVCallerlistWindow.h"
#include "QVCallinglistDataSource.h"
#include "QVCallmonitorWindow.h"
#include "QVContextButton.h"
#include "QVHighlightedTextCell.h"
#include "QVTrackingView.h"
#include "Screenshots.h"
#include "ui_Callmonitor.h"

#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::testing;

class TestCustomViewWindows : public QObject
{
    Q_OBJECT

private:
    // Screenshot folder for this run, filled once in initTestCase and used by every test that
    // saves a picture.
    QString m_output;

private slots:
    void initTestCase()
    {
        // English texts are set first, so the menu caption compared in callmonitorPanel matches as
        // written.
        LocalizedStrings::setLanguage(QStringLiteral("en"));
        m_output = test::screenshotFolder(QStringLiteral("tst_customviewwindows"));
        // An empty path stops the run here, before any test tries to save a screenshot into it.
        QVERIFY(!m_output.isEmpty());
    }

    void callmonitorPanel()
    {
        CallmonitorFixture f;
        // With window animation off, the heights compared right after each toggle click below are
        // read without waiting for a transition.
        UserDefaults::standard().setValue(QStringLiteral("UseWindowAnimation"), false);
        QVCallmonitorWindow window(f.controller);
        f.ring(1, QStringLiteral("0301234"));
        f.listener.setContactName(QStringLiteral("Anna Berg"), QStringLiteral("mobile"), QString(), QStringLiteral("1"));
        f.ring(2, QStringLiteral("0409876"));
        f.controller.selectRow(0);
        // The geometry checks and screenshots need the window on screen and laid out; the wait
        // gives up after hangMs.
        QVERIFY(QTest::qWaitForWindowExposed(&window, quorvel::test::hangMs));
        Ui::Callmonitor &ui = window.ui();

        // The panel's heights are the ones its drawing is made for: the body with its middle
        // band and the header's notch expanded, one rounded gradient collapsed.
        QCOMPARE(ui.panelView->height(), CustomView::collapsedHeight + QVCallmonitorWindow::listHeight);
        // The header follows the panel's height, here expanded and again after collapsing.
        QCOMPARE(ui.headerView->height(), ui.panelView->height());
        QVERIFY(ui.panelView->width() >= CustomView::gapEnd);
        // The list area starts right under the header, and the calls table sits 3 pixels into it.
        QCOMPARE(ui.listArea->geometry().top(), CustomView2::headerHeight);
        QCOMPARE(ui.callsTable->geometry().top(), 3);
        QVERIFY(qobject_cast<QVHighlightedTextCell *>(ui.callsTable->itemDelegate()));
        // saveScreenshot returns an error text, empty on success, which becomes the failure
        // message.
        QString error = test::saveScreenshot(&window, m_output, QStringLiteral("callmonitor-expanded"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The gear is always there (a keyboard or touch user has no pointer to bring it); its
        // menu offers the bar's commands.
        QVERIFY(!ui.gearButton->icon().isNull());
        QVERIFY(ui.gearButton->menu());
        QCOMPARE(ui.gearButton->menu()->actions().first()->text(), QStringLiteral("Close automatically"));
        error = test::saveScreenshot(&window, m_output, QStringLiteral("callmonitor-gear"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The image buttons light up under the pointer.
        const qint64 listPicture = ui.listToggleButton->icon().cacheKey();
        // The enter event carries the same point as local and window position plus its global
        // position, so sending it directly needs no real pointer move.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), ui.listToggleButton->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(ui.listToggleButton, &enter);
        // cacheKey identifies the icon's data, so a different key shows that the hover picture was
        // put in.
        QVERIFY(ui.listToggleButton->icon().cacheKey() != listPicture);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(ui.listToggleButton, &leave);
        // After the leave event the key must equal the first one, so the original icon is back
        // rather than a redrawn copy.
        QCOMPARE(ui.listToggleButton->icon().cacheKey(), listPicture);
        QVERIFY(HoverButtonCell::forButton(ui.actionButton));

        QTest::mouseClick(ui.listToggleButton, Qt::LeftButton);
        // One click on the list toggle collapses the panel: the calls table hides and both views
        // shrink to the collapsed height.
        QVERIFY(!ui.callsTable->isVisible());
        QCOMPARE(ui.panelView->height(), CustomView::collapsedHeight);
        QCOMPARE(ui.headerView->height(), CustomView::collapsedHeight);
        // plan gives the pieces a view draws; collapsed, each view draws just one.
        QCOMPARE(CustomView::plan(ui.panelView->palette(), QRectF(ui.panelView->rect())).size(), 1);
        QCOMPARE(CustomView2::plan(ui.headerView->palette(), QRectF(ui.headerView->rect())).size(), 1);
        error = test::saveScreenshot(&window, m_output, QStringLiteral("callmonitor-collapsed"), 20);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // A second click expands to the same height as before, so the toggle works both ways.
        QTest::mouseClick(ui.listToggleButton, Qt::LeftButton);
        QCOMPARE(ui.panelView->height(), CustomView::collapsedHeight + QVCallmonitorWindow::listHeight);
        // Both keys are removed so later tests and runs start from default settings.
        UserDefaults::standard().remove(QStringLiteral("UseWindowAnimation"));
        UserDefaults::standard().remove(QStringLiteral("monitorExpanded"));
    }

    void callerlistSidePanelAndMoreButton()
    {
        CallerlistWindowFixture fixture;
        // Three calls from one number an hour apart, inserted newest first, give the list rows to
        // select.
        for (int hour : { 11, 10, 9 })
            fixture.insertCall(1, 1, fixture.local(2025, 6, 15, hour), QStringLiteral("0301"));
        // The counters are refreshed after the direct inserts so the profile's count includes
        // them.
        fixture.store().refreshCallsCounterForProfile(CallerlistWindowFixture::profile);
        UserDefaults::standard().setValue(QStringLiteral("SelCLGrp"), 3);
        QVCallinglistDataSource source(&fixture.store());
        // Live calls and the voicemail and fax counters are stubbed to empty and zero, so only the
        // stored calls fill the window.
        source.setCurrentCallsSource([] { return QList<MonitorCall>(); });
        source.setVoicemailFaxCounters([] { return 0; }, [] { return 0; });
        QVCallerlistWindow window(source);
        window.resize(1000, 640);
        window.openCallinglistWindow();
        // The first query may still be running; the checks below wait until the source stops
        // querying, up to hangMs.
        QVERIFY(QTest::qWaitFor([&] { return !source.isQuerying(); }, quorvel::test::hangMs));

        // qobject_cast yields null when the side table's parent is not a GradientSideView, which
        // the next check catches.
        auto *panel = qobject_cast<GradientSideView *>(window.sideTable()->parentWidget());
        QVERIFY(panel);
        // The table covers the whole panel, so the pixel sampled below lies inside the table yet
        // shows the panel's gradient.
        QCOMPARE(window.sideTable()->geometry(), panel->rect());
        // A second top-level widget gives the test a window to move activation to later.
        QWidget other;
        other.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, quorvel::test::hangMs));
        QVERIFY(panel->isFocusedLook());
        // Below the last row the panel's own gradient shows through the table.
        const QPoint below(panel->width() / 2, panel->height() - 4);
        // grab renders the panel into an image; the sample is 4 pixels above its bottom edge.
        const QColor active = panel->grab().toImage().pixelColor(below);
        QString error = test::saveScreenshot(panel, m_output, QStringLiteral("side-active"), 4);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Activating the other widget deactivates the caller-list window, which must switch the
        // panel to its unfocused look and change the sampled colour.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, quorvel::test::hangMs));
        QVERIFY(!panel->isFocusedLook());
        const QColor inactive = panel->grab().toImage().pixelColor(below);
        QVERIFY2(active != inactive, qPrintable(active.name() + QLatin1Char(' ') + inactive.name()));
        QVERIFY(active.blue() > active.red());
        error = test::saveScreenshot(panel, m_output, QStringLiteral("side-inactive"), 4);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The details pane's menu button opens its menu on a plain click.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, quorvel::test::hangMs));
        // Selecting the second call brings up the details pane; QTRY_VERIFY polls until it shows.
        window.listTable()->selectRow(1);
        CallerlistDetailsPane *pane = window.detailsPane();
        QTRY_VERIFY(pane->isVisible());
        // findChild returns the first QVContextButton below the pane, or null.
        auto *more = pane->findChild<QVContextButton *>();
        QVERIFY(more);
        QCOMPARE(more->menu(), pane->moreMenu());
        error = test::saveScreenshot(pane, m_output, QStringLiteral("details-pane"), 10);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A right-button press must leave the menu shut; the left press opens it, polled since the
        // menu may appear after the event returns.
        QTest::mousePress(more, Qt::RightButton);
        QVERIFY(!pane->moreMenu()->isVisible());
        QTest::mousePress(more, Qt::LeftButton);
        QTRY_VERIFY(pane->moreMenu()->isVisible());
        // At the button's centre, moved left only where the screen ends.
        const QPoint centre = more->mapToGlobal(more->rect().center());
        // The menu's top edge matches the centre's height exactly, while its left edge may lie at
        // or left of the centre.
        QCOMPARE(pane->moreMenu()->pos().y(), centre.y());
        QVERIFY(pane->moreMenu()->pos().x() <= centre.x());
        error = test::saveScreenshot(pane->moreMenu(), m_output, QStringLiteral("details-more-menu"), 4);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The menu is hidden so no popup stays open while the pane and window are destroyed.
        pane->moreMenu()->hide();
    }
};

// QTEST_MAIN builds a full GUI application, which these windows need; the moc include supplies the
// meta-object code for the class defined in this file.
QTEST_MAIN(TestCustomViewWindows)
#include "tst_customviewwindows.moc"
