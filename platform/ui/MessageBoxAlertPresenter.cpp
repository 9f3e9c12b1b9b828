#include "MessageBoxAlertPresenter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAlertBox, "quorvel.ui.alert")

namespace quorvel {

MessageBoxAlertPresenter::~MessageBoxAlertPresenter()
{
    for (const QPointer<QMessageBox> &box : std::as_const(m_boxes))
        delete box.data();
}

void MessageBoxAlertPresenter::present(const QString &title, const QString &body)
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quorvel"));
    // Router and keyring texts end up in here: never guessed as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(body);
    box->setStandardButtons(QMessageBox::Ok);
    m_boxes.removeAll(nullptr);
    m_boxes.append(box);
    // Shown once the caller has returned to the event loop.
    QTimer::singleShot(0, box, [box] {
        if (QCoreApplication::closingDown())
            return;
        qCInfo(lcAlertBox).noquote() << "alert shown:" << box->text() << "-" << box->informativeText();
        box->show();
        box->raise();
        box->activateWindow();
    });
}

QList<QMessageBox *> MessageBoxAlertPresenter::openBoxes() const
{
    QList<QMessageBox *> open;
    for (const QPointer<QMessageBox> &box : m_boxes) {
        if (box && box->isVisible())
            open.append(box);
    }
    return open;
}

} // namespace quorvel
