#include "MessageBoxAlertPresenter.h"

#include <QMessageBox>

#include <memory>

namespace quorvel {

namespace {

QMessageBox *makeBox(const QString &title, const QString &body, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Quorvel"));
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(body);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

} // namespace

void MessageBoxAlertPresenter::present(const QString &title, const QString &body)
{
    std::unique_ptr<QMessageBox> box(makeBox(title, body, nullptr));
    box->exec();
}

void MessageBoxAlertPresenter::presentAsSheet(const QString &title, const QString &body, QObject *window,
    std::function<void()> completion)
{
    QMessageBox *box = makeBox(title, body, qobject_cast<QWidget *>(window));
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    box->open();
}

} // namespace quorvel
