#include "AppController.h"
#include "DesktopShellViews.h"
#include "LauncherEntry.h"
#include "MessageBoxAlertPresenter.h"
#include "MessageBoxCertificateConfirmer.h"
#include "MessageBoxQuestionPresenter.h"
#include "NetworkReachability.h"
#include "QVCallinglist.h"
#include "QVStatusMenu.h"
#include "RVApplicationHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVCertificatePinning.h"
#include "ShellMenuModel.h"
#include "SignalQuit.h"
#include "SingleInstance.h"
#include "SleepWatcher.h"
#include "StartupRegistrations.h"
#include "StatusItemView.h"
#include "StatusMenuView.h"
#include "WindowRegistrations.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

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
    quorvel::StartupRegistrations registrations;

    // The status menu (the tray's menu, also the dock's); the status item shows it.
    quorvel::MessageBoxQuestionPresenter questions;
    quorvel::ShellMenuModel menus(questions);
    quorvel::StatusMenuView menuView(menus);
    QMenu &statusMenu = *menuView.menu();
    quorvel::StatusItemView statusItemView(quorvel::QVStatusMenu::sharedInstance());
    statusItemView.setConnectionEntry(menuView.callMonitorAction());
    quorvel::WindowRegistrations windows(menuView);
    quorvel::DesktopShellViews views(&statusMenu);
    quorvel::NetworkReachability reachability;

    quorvel::AppController controller(menus, views, reachability);
    menus.setActivation([&controller] { controller.activateSettingsAndCallMonitor(); });
    menus.setBringToFront([&views] { views.bringToFront(); });
    QObject::connect(&statusMenu, &QMenu::aboutToShow, &controller,
                     [&controller, &statusMenu] { controller.menuWillOpen(&statusMenu); });
    QObject::connect(&views, &quorvel::DesktopShellViews::welcomeBubbleCloseRequested, &controller,
                     &quorvel::AppController::closeAttachedWindow);
    QObject::connect(&singleInstance, &quorvel::SingleInstance::reopenRequested, &controller,
                     [&controller] { controller.applicationShouldHandleReopen(); });

    quorvel::SleepWatcher sleepWatcher;
    controller.setSleepWatcher(&sleepWatcher);
    controller.awakeFromNib();
    sleepWatcher.start();

    // Up once the tray icon is; the activation that follows may wait on the router or on an alert.
    QObject::connect(&controller, &quorvel::AppController::presenceShown, &controller,
                     [] { qCInfo(lcMain) << "Quorvel started"; });
    // The launch runs inside the event loop, so a termination request that comes while it waits
    // on the router still ends the program.
    QTimer::singleShot(0, &controller, &quorvel::AppController::applicationDidFinishLaunching);

    const int rc = QApplication::exec();
    quorvel::RVCertificatePinning::setConfirmer(nullptr);
    quorvel::RVApplicationHelper::setAlertPresenter(nullptr);
    return rc;
}
