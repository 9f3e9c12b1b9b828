/*
 * Asks through a blocking warning box whether to trust a server's certificate, naming the server
 * as host:port and showing the fingerprint.
 */
#include "MessageBoxCertificateConfirmer.h"

#include "LocalizedStrings.h"

#include <QMessageBox>

namespace quorvel {

bool MessageBoxCertificateConfirmer::confirmCertificate(const QString &host, int port, const QString &fingerprint)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Quorvel"));
    box.setText(tr_(QStringLiteral("certificateConfirmTitle")));
    box.setInformativeText(tr_(QStringLiteral("certificateConfirmBody"))
                               .arg(host + QLatin1Char(':') + QString::number(port), fingerprint));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Return declines; only Yes makes the function return
    // true.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace quorvel
