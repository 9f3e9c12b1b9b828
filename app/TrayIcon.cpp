/*
 * Puts the program's own icon in the tray, with a context menu whose Quit item ends the
 * application. The icon is drawn in code. The menu is owned by TrayIcon and the tray icon is its
 * child, so both go with it.
 */
#include "TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quorvel {

namespace {

QIcon drawIcon()
{
    // Drawn once at 64 by 64 on a transparent background; QIcon scales it to whatever size the
    // tray asks for.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2e, 0x7d, 0x32));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(6, 14, 52, 36), 8, 8);
    painter.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(18 + i * 14, 32), 4, 4);
    return QIcon(pixmap);
}

} // namespace

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    QAction *quit = m_menu->addAction(tr("Quit Quorvel"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    m_tray = new QSystemTrayIcon(drawIcon(), this);
    m_tray->setToolTip(QStringLiteral("Quorvel"));
    m_tray->setContextMenu(m_menu.get());
    m_tray->show();
}

TrayIcon::~TrayIcon() = default;

} // namespace quorvel
