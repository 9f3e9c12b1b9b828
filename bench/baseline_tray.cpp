// The yardstick of bench_startup: the least a Qt tray program does. It connects to the session
// bus and offers an object there under a name of its own (as a program that takes requests from
// later launches does), shows a tray icon drawn from an SVG picture with a context menu from
// inside the event loop and then says so on stderr. The benchmark takes it as started once the
// tray item is registered and its object answers.
// With --window it also shows, beside the tray icon, a window of the kind a first start shows:
// a set-up form of five pages (titles, wrapped texts, buttons, a tab with a two-column table,
// typed fields, progress bars) with the program's picture from the icon theme as its icon (looked
// up as the program does), made by hand, so that a first start is also compared with a program
// that shows such a window.
#include "ThemedAppIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

Q_LOGGING_CATEGORY(lcBaseline, "baseline.main")

namespace {

QLabel *title(const QString &text)
{
    auto *label = new QLabel(text);
    QFont bold = label->font();
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel *wrapped(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QProgressBar *busy()
{
    auto *bar = new QProgressBar;
    bar->setMaximum(0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    return bar;
}

// A page: a title, a text, then the given widgets.
QWidget *page(const QString &heading, const QList<QWidget *> &widgets)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(title(heading));
    layout->addWidget(wrapped(QStringLiteral("A longer text that explains what this step does and what to type, "
                                             "wrapped to the width of the window.")));
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return page;
}

std::unique_ptr<QWidget> setUpWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Set-up"));
    // Looked up with the care the program takes: the theme's picture only where a theme has one.
    window->setWindowIcon(quorvel::themedAppIcon(QStringLiteral("baseline-tray"), QStringLiteral(BASELINE_TRAY_PICTURE)));
    window->setMinimumSize(500, 380);
    auto *pages = new QStackedWidget;
    pages->addWidget(page(QStringLiteral("Welcome"),
        {new QPushButton(QStringLiteral("Start the set-up")), new QPushButton(QStringLiteral("Set up by hand"))}));
    auto *tabs = new QTabWidget;
    auto *found = new QWidget;
    auto *foundLayout = new QVBoxLayout(found);
    auto *table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Name")});
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    foundLayout->addWidget(table);
    foundLayout->addWidget(wrapped(QStringLiteral("Nothing found yet.")));
    foundLayout->addWidget(busy());
    tabs->addTab(found, QStringLiteral("Found"));
    auto *typed = new QWidget;
    auto *typedLayout = new QVBoxLayout(typed);
    typedLayout->addWidget(wrapped(QStringLiteral("The address:")));
    typedLayout->addWidget(new QLineEdit);
    typedLayout->addStretch();
    tabs->addTab(typed, QStringLiteral("Typed"));
    pages->addWidget(page(QStringLiteral("Router"), {tabs}));
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    pages->addWidget(page(QStringLiteral("Login"),
        {wrapped(QString()), new QLabel(QStringLiteral("User")), new QLineEdit, new QLabel(QStringLiteral("Password")),
            password, busy()}));
    auto *remote = new QLineEdit;
    remote->setEchoMode(QLineEdit::Password);
    pages->addWidget(page(QStringLiteral("Remote"), {new QLabel(QStringLiteral("Password")), remote, busy()}));
    auto *saved = new QProgressBar;
    saved->setMaximum(100);
    pages->addWidget(page(QStringLiteral("Done"), {wrapped(QString()), saved}));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QToolButton);
    buttons->addStretch();
    for (const char *text : {"Cancel", "Back", "Next"})
        buttons->addWidget(new QPushButton(QString::fromLatin1(text)));
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(pages);
    layout->addLayout(buttons);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const bool withWindow = QApplication::arguments().contains(QStringLiteral("--window"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool onBus = bus.isConnected();
    QObject service;
    if (onBus) {
        bus.registerObject(QStringLiteral("/org/quorvel/Baseline"), &service);
        bus.registerService(QStringLiteral("org.quorvel.Baseline"));
    }
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    {
        QSvgRenderer svg(QStringLiteral(BASELINE_TRAY_PICTURE));
        QPainter painter(&picture);
        svg.render(&painter, QRectF(0, 0, 22, 22));
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setContextMenu(&menu);
    std::unique_ptr<QWidget> window;
    QTimer::singleShot(0, &tray, [&tray, &window, onBus, withWindow] {
        tray.show();
        if (withWindow) {
            window = setUpWindow();
            window->show();
        }
        qCInfo(lcBaseline) << "Baseline started" << (onBus ? "on the session bus" : "without a session bus");
    });
    return QApplication::exec();
}
