/*
 * Shows warning boxes for alerts one at a time from a queue, and window-modal sheets that report
 * back through a callback. present() drops an alert equal to the one on show or to one already
 * waiting, queues it, and starts showNext() only when no alert box is up. Each box's finished
 * signal clears m_shown and starts the next alert. Boxes delete themselves when closed, and
 * m_boxes tracks them through QPointer so the destructor deletes only those still alive.
 */
#include "MessageBoxAlertPresenter.h"

#include "FloatingWindows.h"
#include "MessageBoxQuestionPresenter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAlertBox, "quorvel.ui.alert")

namespace quorvel {

namespace {

QMessageBox *makeBox(const QString &title, const QString &body, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quorvel"));
    // Router and keyring texts end up in here: never guessed as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(body);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box;
}

} // namespace

MessageBoxAlertPresenter::~MessageBoxAlertPresenter()
{
    // QPointer reads null for boxes already closed and deleted, and deleting null does nothing.
    for (const QPointer<QMessageBox> &box : std::as_const(m_boxes))
        delete box.data();
}

void MessageBoxAlertPresenter::present(const QString &title, const QString &body)
{
    const QPair<QString, QString> alert { title, body };
    // The duplicate check compares text and informative text, which is where makeBox put the title
    // and body.
    const bool shownNow = m_shown && m_shown->text() == title && m_shown->informativeText() == body;
    if (shownNow || m_waiting.contains(alert))
        return;
    m_waiting.append(alert);
    if (!m_shown)
        showNext();
}

void MessageBoxAlertPresenter::showNext()
{
    if (m_waiting.isEmpty())
        return;
    const auto [title, body] = m_waiting.takeFirst();
    QMessageBox *box = makeBox(title, body, nullptr);
    // Drops pointers to boxes already deleted, so the list does not grow with every alert.
    m_boxes.removeAll(nullptr);
    m_boxes.append(box);
    m_shown = box;
    QObject::connect(box, &QMessageBox::finished, box, [this, box] {
        if (m_shown == box)
            m_shown = nullptr;
        // The next one in place of this box, which goes once closed.
        if (!m_shown)
            showNext();
    });
    // Shown once the caller has returned to the event loop, and only when no question waits for
    // an answer: an alert on top of it would hide what the user is asked.
    QTimer::singleShot(0, box, [box] {
        MessageBoxQuestionPresenter::whenNoQuestionIsOpen(box, [box] {
            // Skipped while the application is shutting down, so no box appears during exit.
            if (QCoreApplication::closingDown())
                return;
            qCInfo(lcAlertBox).noquote() << "alert shown:" << box->text() << "-" << box->informativeText();
            FloatingWindows::keepAbove(box);
            box->show();
            box->raise();
            box->activateWindow();
        });
    });
}

void MessageBoxAlertPresenter::presentAsSheet(const QString &title, const QString &body, QObject *window,
    std::function<void()> completion)
{
    QMessageBox *box = makeBox(title, body, qobject_cast<QWidget *>(window));
    // Without a parent window the sheet blocks the whole application instead of one window.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    FloatingWindows::keepAbove(box);
    m_boxes.removeAll(nullptr);
    m_boxes.append(box);
    // The completion is moved into the lambda and runs once the sheet is answered; an empty
    // function is allowed.
    QObject::connect(box, &QMessageBox::finished, box, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    // open() returns at once instead of running a local event loop as exec() would.
    box->open();
}

QList<QMessageBox *> MessageBoxAlertPresenter::openBoxes() const
{
    QList<QMessageBox *> open;
    for (const QPointer<QMessageBox> &box : m_boxes) {
        // Deleted boxes read as null, and hidden ones are left out.
        if (box && box->isVisible())
            open.append(box);
    }
    return open;
}

} // namespace quorvel
