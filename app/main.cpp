#include "LauncherEntry.h"
#include "MessageBoxAlertPresenter.h"
#include "MessageBoxCertificateConfirmer.h"
#include "QVCallinglist.h"
#include "QVStatusMenu.h"
#include "RVApplicationHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVCertificatePinning.h"
#include "SignalQuit.h"
#include "SingleInstance.h"
#include "StatusItemView.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcMain, "quorvel.app.main")

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // One Quorvel per user: a later launch hands its "callto:"/"dial:" address, or a reopen, to
    // the running one and ends.
    quorvel::SingleInstance singleInstance;
    switch (singleInstance.start(QCoreApplication::arguments())) {
    case quorvel::SingleInstance::Role::Forwarded:
        return 0;
    case quorvel::SingleInstance::Role::ForwardFailed:
        return 1;
    case quorvel::SingleInstance::Role::Primary:
    case quorvel::SingleInstance::Role::Alone:
        break;
    }

    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(quorvel::LauncherEntry::desktopEntry());
    // Quorvel lives in the tray; closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    quorvel::SignalQuit signalQuit;
    quorvel::MessageBoxAlertPresenter alerts;
    quorvel::RVApplicationHelper::setAlertPresenter(&alerts);
    quorvel::MessageBoxCertificateConfirmer certificates;
    quorvel::RVCertificatePinning::setConfirmer(&certificates);
    quorvel::RVBoxSystemHelper::registerServices();
    // Adding and removing locations reach the caller-list store through this registration.
    quorvel::QVCallinglist::registerSharedStore();

    // The status menu; the shell keeps it, the status item shows it.
    QMenu statusMenu;
    QObject::connect(
        statusMenu.addAction(QObject::tr("Quit Quorvel")), &QAction::triggered, &app, &QCoreApplication::quit);
    quorvel::QVStatusMenu &statusItem = quorvel::QVStatusMenu::sharedInstance();
    quorvel::StatusItemView statusItemView(statusItem);
    statusItem.alloc_status_item(&statusMenu);
    qCInfo(lcMain) << "Quorvel started";

    const int rc = QApplication::exec();
    quorvel::RVCertificatePinning::setConfirmer(nullptr);
    quorvel::RVApplicationHelper::setAlertPresenter(nullptr);
    return rc;
}
