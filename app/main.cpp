#include "AppController.h"
#include "ApplicationQuit.h"
#include "ColorSchemePalette.h"
#include "CommandLine.h"
#include "DataProblems.h"
#include "DataReports.h"
#include "DesktopColorScheme.h"
#include "DesktopPieces.h"
#include "DesktopShellViews.h"
#include "ExternalCommands.h"
#include "LastWindowClose.h"
#include "LauncherEntry.h"
#include "LocalizedStrings.h"
#include "MessageBoxAlertPresenter.h"
#include "MessageBoxCertificateConfirmer.h"
#include "MessageBoxQuestionPresenter.h"
#include "NetworkReachability.h"
#include "QVCallinglist.h"
#include "QVPreferencesManager.h"
#include "QVStatusMenu.h"
#include "QtTranslations.h"
#include "RVApplicationHelper.h"
#include "RVBoxSystemHelper.h"
#include "RVCertificatePinning.h"
#include "ShellMenuModel.h"
#include "Shutdown.h"
#include "SignalQuit.h"
#include "SingleInstance.h"
#include "SleepWatcher.h"
#include "StartupRegistrations.h"
#include "StatusItemView.h"
#include "StatusMenuView.h"
#include "StatusToolTip.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"
#include "WindowRegistrations.h"
#include "Workspace.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <malloc.h>

Q_LOGGING_CATEGORY(lcMain, "quorvel.app.main")
// The main thread's longest pause (start-up and store measurements); off unless asked for.
Q_LOGGING_CATEGORY(lcMainPauses, "quorvel.app.pauses", QtInfoMsg)

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    {
        // --help and --version need no display and no other instance.
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw.append(QString::fromLocal8Bit(argv[i]));
        const auto early = quorvel::CommandLine::parse(raw);
        if (early.action == quorvel::CommandLine::Action::Help || early.action == quorvel::CommandLine::Action::Version) {
            quorvel::CommandLine::handle(early);
            return early.exitCode;
        }
    }

    QApplication app(argc, argv);
    quorvel::QtTranslations::install(app, quorvel::LocalizedStrings::language());
    // Qt's own options are gone from the arguments now; anything else unknown is refused.
    const auto commandLine = quorvel::CommandLine::parse(QCoreApplication::arguments());
    if (quorvel::CommandLine::handle(commandLine))
        return commandLine.exitCode;

    // One Quorvel per user: a later launch hands its "callto:"/"dial:" address, its selection to
    // dial, or a reopen, to the running one and ends.
    quorvel::SingleInstance singleInstance;
    switch (singleInstance.start(QCoreApplication::arguments())) {
    case quorvel::SingleInstance::Role::Forwarded:
        return 0;
    case quorvel::SingleInstance::Role::ForwardFailed:
        return 1;
    case quorvel::SingleInstance::Role::Refused:
        std::fputs(qPrintable(singleInstance.refusal() + QLatin1Char('\n')), stderr);
        return 1;
    case quorvel::SingleInstance::Role::Primary:
    case quorvel::SingleInstance::Role::Alone:
        break;
    }

    QApplication::setDesktopFileName(quorvel::LauncherEntry::desktopEntry());
    // The desktop's light or dark look, followed while Quorvel runs (the platform's own theme
    // gives the look at start only).
    quorvel::DesktopColorScheme colorScheme(QDBusConnection::sessionBus());
    quorvel::ColorSchemePalette schemePalette(colorScheme);
    colorScheme.start();
    // Quorvel lives in the tray; closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Quit from the menu ends router exchanges first, as a signal does.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { quorvel::Shutdown::begin(); });

    quorvel::SignalQuit signalQuit;
    quorvel::MessageBoxAlertPresenter alerts;
    quorvel::RVApplicationHelper::setAlertPresenter(&alerts);
    // Files and the store that could not be kept are told, in an alert where no notification
    // service is.
    quorvel::DataProblems::setAlertPresenter(&alerts);
    quorvel::DataProblems::holdUntilLaunched();
    quorvel::DataReports::watch(quorvel::UserDefaults::standard());
    quorvel::DataReports::watchDataFolder(quorvel::RVApplicationHelper::applicationSupportFolder());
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
    // The tray's tool tip names the current location and its state; asking for them loads the
    // locations, which the launch does once the tray icon is up. Until then the tip is empty.
    bool launched = false;
    quorvel::StatusItemView statusItemView(quorvel::QVStatusMenu::sharedInstance(), nullptr,
        [&launched](const QString &newCalls) { return launched ? quorvel::StatusToolTip::currentText(newCalls) : QString(); });
    statusItemView.setConnectionEntry(menuView.callMonitorAction());
    // Quit asks the open windows first, so unsaved edits can be kept or dropped.
    quorvel::ApplicationQuit quit;
    QObject::connect(menuView.quitAction(), &QAction::triggered, &quit, &quorvel::ApplicationQuit::request);
    quorvel::WindowRegistrations windows(menuView);
    quorvel::DesktopShellViews views(&statusMenu);
    views.setTrayFrame([&statusItemView] { return statusItemView.trayIcon()->geometry(); });
    quorvel::NetworkReachability reachability;

    quorvel::AppController controller(menus, views, reachability);
    // Without a tray, the last window closing asks once whether to quit with it.
    quorvel::LastWindowClose lastWindow(
        questions, [&controller] { return controller.menuDockState().statusItem; }, [&quit] { quit.request(); },
        [] {
            auto &notifications = quorvel::UserNotificationCenter::defaultCenter();
            if (!notifications.isAvailable())
                return;
            quorvel::UserNotification notice;
            notice.title = quorvel::tr_(QStringLiteral("lastWindowRunningTitle"));
            notice.informativeText = quorvel::tr_(QStringLiteral("lastWindowRunningText"));
            notifications.deliverNotification(notice);
        });
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &lastWindow, [&lastWindow, &quit] {
        // Looked at once the closing is over: a quit closes every window, and a window may
        // close only to open another.
        QTimer::singleShot(0, &lastWindow, [&lastWindow, &quit] {
            if (quit.isQuitting() || quit.isWaiting())
                return;
            for (const QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip
                    && !window->windowFlags().testFlag(Qt::BypassWindowManagerHint))
                    return;
            }
            lastWindow.lastWindowClosed();
        });
    });
    menus.setActivation([&controller] { controller.activateSettingsAndCallMonitor(); });
    menus.setBringToFront([&views] { return views.bringToFront(); });
    QObject::connect(&statusMenu, &QMenu::aboutToShow, &controller,
                     [&controller, &statusMenu] { controller.menuWillOpen(&statusMenu); });
    QObject::connect(&views, &quorvel::DesktopShellViews::welcomeBubbleCloseRequested, &controller,
                     &quorvel::AppController::closeAttachedWindow);
    // Told after the launch cleared the notifications of the last run (the signal comes just
    // before that, so the telling waits for the event loop).
    QObject::connect(&controller, &quorvel::AppController::presenceShown, &controller, [] {
        QTimer::singleShot(0, [] { quorvel::DataProblems::launched(); });
    });
    // A click on a tray icon that the panel draws: the caller list, or the set-up assistant until
    // a router is set up (the right button shows the menu).
    statusItemView.setPrimaryAction([&menus] {
        if (quorvel::QVPreferencesManager::sharedManager().isConfigured())
            menus.openCallinglistWindow();
        else
            menus.openPreferenceWindow();
    });
    QObject::connect(&singleInstance, &quorvel::SingleInstance::reopenRequested, &controller,
                     [&controller] { controller.applicationShouldHandleReopen(); });

    // Links, the selection to dial and scripts' commands; links and the selection of this launch
    // and of later ones wait until the launch has finished.
    quorvel::ExternalCommands external(menus);
    singleInstance.setScriptingCommands(&external);
    QObject::connect(&singleInstance, &quorvel::SingleInstance::urlReceived, &external,
                     &quorvel::ExternalCommands::openURLWhenLaunched);
    quorvel::Workspace::setURLOpener(&quorvel::ExternalCommands::openURL);
    if (const QString url = quorvel::SingleInstance::urlArgument(QCoreApplication::arguments()); !url.isEmpty())
        external.openURLWhenLaunched(url);
    if (commandLine.dialSelection)
        external.dialSelectionWhenLaunched();
    // The desktop entry's actions: a window of this launch, or of a later one.
    QObject::connect(&singleInstance, &quorvel::SingleInstance::windowRequested, &external,
                     &quorvel::ExternalCommands::openWindowWhenLaunched);
    if (!commandLine.window.isEmpty())
        external.openWindowWhenLaunched(commandLine.window);

    quorvel::SleepWatcher sleepWatcher;
    controller.setSleepWatcher(&sleepWatcher);
    controller.awakeFromNib();
    sleepWatcher.start();

    // Up once the tray icon is; the activation that follows may wait on the router or on an alert.
    QObject::connect(&controller, &quorvel::AppController::presenceShown, &controller, [&views, &statusItemView, &launched] {
        qCInfo(lcMain) << "Quorvel started";
        launched = true;
        QTimer::singleShot(0, &statusItemView, &quorvel::StatusItemView::refreshToolTip);
        // Only windows show it, and none is open before this.
        QApplication::setWindowIcon(quorvel::StatusMenuView::applicationIcon());
        // The missing pieces are told once the bus has answered; the start does not wait for it.
        auto &notifications = quorvel::UserNotificationCenter::defaultCenter();
        quorvel::DesktopPieces::probeLater(views, notifications, QDBusConnection::sessionBus(), &views,
            [&notifications](const quorvel::DesktopPieces::Facts &facts) {
                quorvel::DesktopPieces::report(facts, notifications);
            });
    });
    // The first activation's work (the login and its keyring session, on threads of their own)
    // leaves memory freed in the threads' malloc arenas; given back to the system once it is over,
    // so that the idle program does not keep it.
    QObject::connect(&controller, &quorvel::AppController::activated, &controller,
        [] { QTimer::singleShot(0, [] { ::malloc_trim(0); }); }, Qt::SingleShotConnection);
    // The launch runs inside the event loop, so a termination request that comes while it waits
    // on the router still ends the program.
    QTimer::singleShot(0, &controller, [&controller, &external] {
        controller.applicationDidFinishLaunching();
        external.launchHasFinished();
    });

    // Asked for, a timer on the main thread notes how late it comes: the longest gap between
    // two of its ticks is the longest time the thread did not answer.
    QTimer pauseProbe;
    QElapsedTimer sinceTick;
    qint64 longestPauseMs = 0;
    if (lcMainPauses().isDebugEnabled()) {
        pauseProbe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pauseProbe, &QTimer::timeout, &pauseProbe, [&sinceTick, &longestPauseMs] {
            const qint64 gap = sinceTick.restart();
            if (gap > longestPauseMs) {
                longestPauseMs = gap;
                qCDebug(lcMainPauses) << "longest pause of the main thread so far:" << gap << "ms";
            }
        });
        sinceTick.start();
        pauseProbe.start(5);
    }

    const int rc = QApplication::exec();
    singleInstance.setScriptingCommands(nullptr);
    quorvel::Workspace::setURLOpener({});
    quorvel::Shutdown::finish(rc);
    quorvel::RVCertificatePinning::setConfirmer(nullptr);
    quorvel::DataProblems::setAlertPresenter(nullptr);
    quorvel::RVApplicationHelper::setAlertPresenter(nullptr);
    return rc;
}
