/*
 * Shows search results from a PhoneEntriesController in a list window below a control view. Each
 * change to the controller's results calls adjustFrameAndOrdering. It sizes the window from the
 * result view's wanted height and places it under the view. It then shows the window, or hides it
 * when there is nothing to show. While shown, the window watches the control view's top-level
 * window, so moves and resizes of that window move the list with it. Keys that reach the list are
 * sent on to the control view.
 */
#include "ResultChildWindow.h"

#include "WindowPlacement.h"

#include "PhoneEntriesController.h"
#include "SearchResultView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace quorvel {

ResultChildWindow::ResultChildWindow(PhoneEntriesController *arrayController, QWidget *controlView)
    : QWidget(nullptr), m_arrayController(arrayController), m_controlView(controlView)
{
    // Decided once, this flag picks Popup or Tool as the window type and also turns off the
    // reactivation in event().
    m_popup = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    flags |= m_popup ? Qt::Popup : Qt::Tool;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    WindowPlacement::setOpacity(this, 0.9);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->verticalScrollBar()->setAttribute(Qt::WA_MacSmallSize);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    // The result view is not stretched to the scroll area: resizeToFit sets its size, so a list
    // taller than the window scrolls.
    m_scrollArea->setWidgetResizable(false);
    m_resultView = new SearchResultView;
    m_scrollArea->setWidget(m_resultView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);

    // The list takes the scroll area's width whenever its visible part changes size.
    m_scrollArea->viewport()->installEventFilter(this);
    m_resultView->setResultsController(arrayController);
    if (m_arrayController)
        connect(m_arrayController, &PhoneEntriesController::arrangedObjectsChanged, this,
                &ResultChildWindow::adjustFrameAndOrdering);
    // A new desktop font: the rows, and so the window, take their new height.
    connect(m_resultView, &SearchResultView::rowHeightChanged, this, [this] {
        if (isVisible())
            adjustFrameAndOrdering();
    });
    // Only the size is used here; the real position is set in adjustFrameAndOrdering when the
    // window is first shown.
    setGeometry(QRect(QPoint(0, 0), frameForView(controlView, m_resultView->rowHeight()).size()));
}

ResultChildWindow::~ResultChildWindow()
{
    // Removes the event filter from the parent window, so that window's events stop reaching this
    // widget while it is destroyed.
    setParentWindow(nullptr);
}

QRect ResultChildWindow::frameForView(const QWidget *view, int height)
{
    // Without a view the frame has a fixed width of 124 at the origin.
    if (!view)
        return QRect(0, 0, 124, height);
    // Example: a view at global x 100, 200 wide, gives a frame at x 38 that is 324 wide.
    const QPoint bottomLeft = view->mapToGlobal(QPoint(0, view->height()));
    // 30 points on each side beyond the field, widened by another 32 for the shadow.
    return QRect(bottomLeft.x() - 30 - 32, bottomLeft.y(), view->width() + 60 + 64, height);
}

void ResultChildWindow::setParentWindow(QWidget *window)
{
    // Returning early keeps the filter from being installed twice on the same window.
    if (m_parentWindow == window)
        return;
    if (m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    m_parentWindow = window;
    if (m_parentWindow)
        m_parentWindow->installEventFilter(this);
}

void ResultChildWindow::adjustFrameAndOrdering()
{
    // With rows of 20: a list of 120 stays 120, a list of 240 (more than 200) becomes 320, and 0
    // hides the window.
    const int height = windowHeightForListHeight(m_resultView->desiredHeight(), m_resultView->rowHeight());
    if (height > 0 && m_controlView) {
        QWidget *parentWindow = m_controlView->window();
        // Set on every call, since the field may now sit in another window.
        setParentWindow(parentWindow);
        setGeometry(frameForView(m_controlView, height));
        layout()->activate();
        m_resultView->resizeToFit();
        if (!isVisible()) {
            // Over its field also while the window it hangs from stays on top.
            setWindowFlag(Qt::WindowStaysOnTopHint, parentWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            show();
            // The native handle exists only after show(), so the transient parent is set here.
            if (windowHandle() && parentWindow->windowHandle())
                windowHandle()->setTransientParent(parentWindow->windowHandle());
            raise();
        }
        m_resultView->update();
    } else if (isVisible()) {
        hide();
        // Dropping the parent removes the filter, so a hidden list ignores the parent window's
        // moves.
        setParentWindow(nullptr);
    }
}

bool ResultChildWindow::event(QEvent *event)
{
    // Where the window system activates the list anyway, the field's window gets it back.
    if (event->type() == QEvent::WindowActivate && !m_popup && m_parentWindow)
        m_parentWindow->activateWindow();
    return QWidget::event(event);
}

bool ResultChildWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        m_resultView->resizeToFit();
    if (watched == m_parentWindow && isVisible()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        adjustFrameAndOrdering();
    return QWidget::eventFilter(watched, event);
}

void ResultChildWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a pop-up receives keys; they belong to the field, as with a completer's pop-up.
    if (m_controlView) {
        // The copy goes to the field, and the early return keeps the key from also being handled
        // here.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QApplication::sendEvent(m_controlView, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quorvel
