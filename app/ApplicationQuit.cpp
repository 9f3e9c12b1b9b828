#include "ApplicationQuit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcQuit, "quorvel.app.quit")

namespace quorvel {

namespace {

bool isOpenWindow(const QWidget *widget)
{
    if (!widget || !widget->isWindow() || !widget->isVisible())
        return false;
    // A tray icon on an XEmbed tray is a window the window manager never sees; it is not one of
    // the windows to close, and closing it would leave a quit that was given up without a tray.
    if (widget->windowFlags().testFlag(Qt::BypassWindowManagerHint))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The open windows, those without a parent window first: a dialog goes with its window.
QList<QPointer<QWidget>> openWindows()
{
    QList<QPointer<QWidget>> parents;
    QList<QPointer<QWidget>> children;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!isOpenWindow(widget))
            continue;
        (widget->parentWidget() ? children : parents).append(widget);
    }
    return parents + children;
}

} // namespace

ApplicationQuit::ApplicationQuit(std::function<void()> exit, QObject *parent)
    : QObject(parent), m_exit(exit ? std::move(exit) : [] { QCoreApplication::exit(0); })
{
}

ApplicationQuit::~ApplicationQuit() = default;

void ApplicationQuit::request()
{
    if (isWaiting()) {
        // Quit chosen again while a window asks: the question is what needs an answer.
        m_asking->raise();
        m_asking->activateWindow();
        return;
    }
    m_quitting = true;
    for (const QPointer<QWidget> &window : openWindows()) {
        // Closing one window may have closed others with it.
        if (!isOpenWindow(window) || window->close() || !window->isVisible())
            continue;
        QWidget *question = QApplication::activeModalWidget();
        if (!question || question == window || !question->isVisible()) {
            qCInfo(lcQuit) << "a window stays open; not quitting";
            m_quitting = false;
            emit cancelled();
            return;
        }
        qCInfo(lcQuit) << "waiting for the answer of" << window->windowTitle() << "before quitting";
        m_refusing = window;
        m_asking = question;
        // The window acts on the answer first (its own handler was connected earlier), so by
        // the time this runs it has closed or stays open.
        if (auto *dialog = qobject_cast<QDialog *>(question))
            connect(dialog, &QDialog::finished, this, &ApplicationQuit::answered, Qt::SingleShotConnection);
        else
            connect(question, &QObject::destroyed, this, &ApplicationQuit::answered, Qt::SingleShotConnection);
        return;
    }
    qCInfo(lcQuit) << "every window closed; quitting";
    m_exit();
}

void ApplicationQuit::answered()
{
    if (m_asking)
        disconnect(m_asking, nullptr, this, nullptr);
    m_asking = nullptr;
    const bool stays = isOpenWindow(m_refusing);
    m_refusing = nullptr;
    if (stays) {
        qCInfo(lcQuit) << "the window stays open; not quitting";
        m_quitting = false;
        emit cancelled();
        return;
    }
    request();
}

} // namespace quorvel
