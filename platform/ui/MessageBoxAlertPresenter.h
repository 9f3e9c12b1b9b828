#pragma once

#include "AlertPresenter.h"

#include <QList>
#include <QPair>
#include <QPointer>

class QMessageBox;

namespace quorvel {

// Message boxes with the warning icon: the title as their text, the body as informative text.
// An alert is opened from the event loop and never waits in a loop of its own, so whatever asked
// for it (a login during start-up) carries on and the program can still be ended while the box
// is open. A sheet is a window-modal box that does not block the caller either.
//
// One alert box at a time: an alert raised while another is open waits for it to close (the
// same text twice is shown once), so boxes never stack. Return and Escape close a box.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    ~MessageBoxAlertPresenter() override;

    void present(const QString &title, const QString &body) override;
    void presentAsSheet(const QString &title, const QString &body, QObject *window,
        std::function<void()> completion) override;

    // The boxes open now (for tests).
    QList<QMessageBox *> openBoxes() const;

private:
    void showNext();

    QList<QPointer<QMessageBox>> m_boxes;
    // The alert box on show (of present()), and the alerts waiting for it to close.
    QPointer<QMessageBox> m_shown;
    QList<QPair<QString, QString>> m_waiting;
};

} // namespace quorvel
