#include "MessageBoxAlertPresenter.h"

#include <QMessageBox>

namespace quorvel {

void MessageBoxAlertPresenter::present(const QString &title, const QString &body)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Quorvel"));
    box.setText(title);
    box.setInformativeText(body);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace quorvel
